// Pictures as the pixel routines see them: rows of 4-byte pixels in the
// memory order blue, green, red, X (the layout of a 32-bit RGB QImage), so a
// canvas hands its image over without a copy.
//
// Routines that only recolour touch the first three bytes of a pixel; pixels
// that a routine makes from nothing (a new picture, a background) get X = 255,
// which is what an opaque 32-bit RGB image holds there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pino {

constexpr int kPixelBytes = 4;

struct TRgb {
  uint8_t r = 0, g = 0, b = 0;
};

// A picture owned elsewhere. stride is the distance in bytes from one row to
// the next (at least width * 4).
struct TPixelView {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;

  bool Empty() const { return bits == nullptr || width <= 0 || height <= 0; }
  uint8_t* Row(int y) const { return bits + y * stride; }
  uint8_t* Pixel(int x, int y) const { return Row(y) + x * kPixelBytes; }
};

struct TConstPixelView {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;

  TConstPixelView() = default;
  TConstPixelView(const uint8_t* b, int w, int h, std::ptrdiff_t s) : bits(b), width(w), height(h), stride(s) {}
  TConstPixelView(const TPixelView& v) : bits(v.bits), width(v.width), height(v.height), stride(v.stride) {}

  bool Empty() const { return bits == nullptr || width <= 0 || height <= 0; }
  const uint8_t* Row(int y) const { return bits + y * stride; }
  const uint8_t* Pixel(int x, int y) const { return Row(y) + x * kPixelBytes; }
};

// A picture of its own, rows packed (stride = width * 4). A new buffer is
// black with X = 255; a size below 1 either way gives an empty buffer.
class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  TPixelBuffer(int width, int height);
  explicit TPixelBuffer(TConstPixelView source);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  TPixelView View() { return {data_.data(), width_, height_, Stride()}; }
  TConstPixelView View() const { return {data_.data(), width_, height_, Stride()}; }
  std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(width_) * kPixelBytes; }
  uint8_t* Pixel(int x, int y) { return data_.data() + (static_cast<std::ptrdiff_t>(y) * width_ + x) * kPixelBytes; }
  const uint8_t* Pixel(int x, int y) const {
    return data_.data() + (static_cast<std::ptrdiff_t>(y) * width_ + x) * kPixelBytes;
  }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> data_;
};

// Copies source onto target with its top-left corner at (x, y), clipped to
// the target on every side.
void CopyPixels(TPixelView target, int x, int y, TConstPixelView source);

}  // namespace pino
