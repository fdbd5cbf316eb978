/*
 * Makes owned pictures and copies between pictures. A sized buffer starts black with X = 255, a
 * buffer made from a view copies it row by row, and CopyPixels clips the source to the target
 * before moving whole row spans.
 */
#include "gui/model/pixel_view.h"

#include <algorithm>
#include <cstring>

namespace pino {

TPixelBuffer::TPixelBuffer(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  data_.assign(static_cast<std::size_t>(width) * height * kPixelBytes, 0);
  // Bytes 3, 7, 11, … are the X bytes; the rest stay 0.
  for (std::size_t i = 3; i < data_.size(); i += kPixelBytes) data_[i] = 255;
}

TPixelBuffer::TPixelBuffer(TConstPixelView source) {
  if (source.Empty()) return;
  width_ = source.width;
  height_ = source.height;
  data_.resize(static_cast<std::size_t>(width_) * height_ * kPixelBytes);
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * kPixelBytes;
  // Row by row, since the source stride may be wider than a packed row.
  for (int y = 0; y < height_; ++y) std::memcpy(data_.data() + y * rowBytes, source.Row(y), rowBytes);
}

void CopyPixels(TPixelView target, int x, int y, TConstPixelView source) {
  if (target.Empty() || source.Empty()) return;
  const long long left = std::max<long long>(x, 0);
  const long long top = std::max<long long>(y, 0);
  // The sums are in long long so x + width cannot overflow int. Example: x = -3, source 10 wide,
  // target 5 wide gives left 0 and right 5, so source columns 3..7 land on target columns 0..4.
  const long long right = std::min<long long>(static_cast<long long>(x) + source.width, target.width);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + source.height, target.height);
  if (left >= right || top >= bottom) return;
  const std::size_t bytes = static_cast<std::size_t>(right - left) * kPixelBytes;
  for (long long r = top; r < bottom; ++r) {
    // memmove still copies correctly when a row span overlaps its own source.
    std::memmove(target.Pixel(static_cast<int>(left), static_cast<int>(r)),
                 source.Pixel(static_cast<int>(left - x), static_cast<int>(r - y)), bytes);
  }
}

}  // namespace pino
