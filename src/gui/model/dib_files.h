// Device-independent bitmaps: the .bmp and .ico files we write (at an exact
// depth and palette), the uncompressed bitmaps that icons and picture
// plug-ins hand over, icon files, and the icons inside PE executables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/model/pixel_view.h"

namespace pino {

// Broken or unsupported bitmap data; the message says what.
class EDibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest width or height a decoded picture may have.
constexpr int kMaxDibSide = 32768;

// Bytes of one row of `bits` bits a pixel, padded to 4 bytes.
size_t DibRowBytes(int width, int bits);

// Index of each pixel in the palette: an exact match, else the nearest
// (squared distance, the first of equals). One index per pixel, rows from
// the top.
std::vector<uint8_t> PaletteIndices(TConstPixelView pixels, const std::vector<TRgb>& palette);

// A .bmp file of `bits` bits a pixel: 1, 4 and 8 with the palette (2^bits
// entries, missing ones black), 15 as 16-bit 5-5-5, 16 as 5-6-5 with bit
// fields, 24 and 32.
std::vector<uint8_t> EncodeBmp(TConstPixelView pixels, int bits, const std::vector<TRgb>& palette);

// A .ico file holding one image at 4 or 8 bits a pixel with its palette;
// mask holds one byte a pixel (rows from the top), non-zero = transparent.
// A side above 255 raises std::out_of_range.
std::vector<uint8_t> EncodeIcon(TConstPixelView pixels, const std::vector<uint8_t>& mask, int bits,
                                const std::vector<TRgb>& palette);

// An uncompressed bitmap as a BITMAPINFO block (the 40-byte header and its
// colour table or bit masks) and its rows: bottom-up, or top-down for a
// negative height. Raises EDibError for anything it cannot decode or that
// does not fit the blocks.
TPixelBuffer DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);

// A decoded icon image: its pixels and mask (one byte a pixel, non-zero =
// transparent), or, for an image stored as PNG, the PNG bytes for the
// caller to decode.
struct TIconImage {
  TPixelBuffer pixels;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> png;
};

// One icon image as icon files and icon resources hold it: a bitmap of
// twice the icon's height (colour rows, then a 1-bit mask), or a PNG file.
TIconImage DecodeIconImage(const uint8_t* data, size_t size);

// An icon file (.ico): the image nearest 32 x 32 of its directory.
TIconImage DecodeIconFile(const uint8_t* data, size_t size);

// The image data of the icon group `index` (from 0) of a PE executable or
// library, the image nearest 32 x 32; false when the file is no PE file or
// has no such group.
bool ExtractPeIcon(const uint8_t* data, size_t size, int index, std::vector<uint8_t>& image);

}  // namespace pino
