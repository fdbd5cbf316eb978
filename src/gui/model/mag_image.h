// MAG pictures: 16 or 256 palette colours, compressed by describing each
// 2-byte unit of pixels as a copy of a unit at one of 15 fixed places above
// or to the left, or as literal pixel data.
//
// A picture keeps the bytes it was loaded from until it changes, so saving
// an unchanged picture writes them back as they were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/model/pixel_view.h"

namespace pino {

// A file that is no MAG picture, or one whose data is broken.
class EMagError : public std::runtime_error {
 public:
  explicit EMagError(const std::string& reason) : std::runtime_error("MAG image error:" + reason) {}
};

// An operation the picture cannot do (a size beyond the 16-bit coordinates,
// saving without a picture).
class EInvalidMagOperation : public std::runtime_error {
 public:
  explicit EInvalidMagOperation(const std::string& reason) : std::runtime_error("MAG invaild operation:" + reason) {}
};

enum class TMagColors : uint8_t { k16 = 0, k256 = 1 };

class TMagImage {
 public:
  // The largest width or height a picture may have; a header asking for
  // more is refused before anything is allocated.
  static constexpr int kMaxSide = 32768;

  TMagImage() { SetDefaults(); }

  // Comment, user name, colour mode, flags and position as a new picture has
  // them.
  void SetDefaults();

  // Reads a whole file; raises EMagError for a wrong signature or broken
  // data (every offset and size is checked against the file).
  void Load(const uint8_t* data, size_t size);
  void Load(const std::vector<uint8_t>& bytes) { Load(bytes.data(), bytes.size()); }
  // The file: the loaded bytes when nothing changed since, else a fresh
  // encoding. Raises EInvalidMagOperation "not have DIB" without a picture.
  std::vector<uint8_t> Save();

  // Replaces the picture with palette indices (one per pixel, rows from the
  // top) at 4 or 8 bits a pixel; the width is rounded up to the unit
  // alignment (8 pixels at 16 colours, 4 at 256) with index 0.
  void Assign(int width, int height, int bits, std::vector<TRgb> palette, std::vector<uint8_t> indices);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bits() const { return colors == TMagColors::k16 ? 4 : 8; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  const std::vector<TRgb>& Palette() const { return palette_; }
  // Palette indices, one per pixel, rows from the top.
  const std::vector<uint8_t>& Indices() const { return indices_; }
  bool Modified() const { return modified_; }

  // Sizes: the width rounds up to the unit alignment; left + width or
  // top + height beyond 65535 raises EInvalidMagOperation "range over".
  void SetWidth(int width);
  void SetHeight(int height);
  void SetPalette(std::vector<TRgb> palette);

  // Kept with the picture and written with it.
  TMagColors colors = TMagColors::k16;
  std::string userName;
  std::string comment;
  bool line200 = false;
  int top = 0;
  int left = 0;

 private:
  int Align() const { return colors == TMagColors::k16 ? 8 : 4; }
  void Resize(int width, int height);
  void Decode(const uint8_t* data, size_t size, size_t base, const uint8_t* header);
  std::vector<uint8_t> Encode();

  int width_ = 0;
  int height_ = 0;
  std::vector<TRgb> palette_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> raw_;
  bool modified_ = false;
};

}  // namespace pino
