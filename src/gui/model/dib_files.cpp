/*
 * Encodes pixel views into .bmp files and single-image .ico files, and decodes uncompressed
 * bitmaps, icon images, icon files and the icon resources of PE files. Every multi-byte field is
 * little-endian and goes through the Get and Add helpers. Writing runs EncodeBmp or EncodeIcon
 * through AddInfoHeader, AddColourTable and AddRows, with PaletteIndices supplying the indices at
 * 8 bits or fewer. DecodeIconFile picks the directory image nearest 32 x 32 and passes it to
 * DecodeIconImage, which splits the colour rows from the mask and hands the colour part to
 * DecodeDib. ExtractPeIcon makes the same choice inside a PE icon group and returns the raw image
 * bytes. Decoding failures throw EDibError, while ExtractPeIcon returns false instead.
 */
#include "gui/model/dib_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace pino {

namespace {

// The size of BITMAPINFOHEADER. The decoders accept any larger header a file declares and look for
// the colour table or masks right after it.
constexpr size_t kInfoHeaderSize = 40;
// Compression 0 stores rows plainly. Compression 3 adds three 32-bit channel masks after the
// header.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitFields = 3;
// The eight bytes every PNG file starts with. An icon image that begins with them is passed on
// undecoded.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Little-endian readers: the lowest byte comes first, so the bytes 34 12 read as 0x1234.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

// Little-endian writers that mirror Get16 and Get32. Add16 keeps only the low 16 bits of v.
void Add16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Add32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 40-byte header of a bottom-up bitmap; `heightField` is what the
// height field holds (icons double it).
void AddInfoHeader(std::vector<uint8_t>& out, int width, int heightField, int bits, uint32_t compression,
                   uint32_t imageSize) {
  // Fields in BITMAPINFOHEADER order: size, width, height, planes (always 1), bit count,
  // compression and image size. Horizontal and vertical resolution, colours used and colours
  // important are all written as 0. A colours-used of 0 means the table has 2^bits entries.
  Add32(out, kInfoHeaderSize);
  Add32(out, static_cast<uint32_t>(width));
  Add32(out, static_cast<uint32_t>(heightField));
  Add16(out, 1);
  Add16(out, static_cast<unsigned>(bits));
  Add32(out, compression);
  Add32(out, imageSize);
  Add32(out, 0);
  Add32(out, 0);
  Add32(out, 0);
  Add32(out, 0);
}

// Writes exactly `entries` four-byte entries in blue, green, red, zero order. Palette entries past
// `entries` are dropped, and missing ones become TRgb{}.
void AddColourTable(std::vector<uint8_t>& out, const std::vector<TRgb>& palette, int entries) {
  for (int i = 0; i < entries; ++i) {
    const TRgb c = i < static_cast<int>(palette.size()) ? palette[i] : TRgb{};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
}

// Colour rows bottom-up at `bits` bits a pixel (indices used at 8 or fewer).
void AddRows(std::vector<uint8_t>& out, TConstPixelView pixels, int bits, const std::vector<uint8_t>& indices) {
  const size_t rowBytes = DibRowBytes(pixels.width, bits);
  std::vector<uint8_t> row(rowBytes);
  for (int y = pixels.height - 1; y >= 0; --y) {
    // Each row is cleared first because the 1- and 4-bit cases OR bits into it rather than storing
    // whole bytes. The padding bytes past the last pixel stay zero.
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* src = pixels.Row(y);
    // index is null when indices is empty, so at 1, 4 and 8 bits the caller must pass one index
    // per pixel.
    const uint8_t* index = indices.empty() ? nullptr : indices.data() + static_cast<size_t>(y) * pixels.width;
    for (int x = 0; x < pixels.width; ++x) {
      const uint8_t* p = src + x * kPixelBytes;
      switch (bits) {
        // At 1 bit the leftmost pixel is the high bit, so x = 0 lands on 0x80 of byte 0. At 4 bits
        // an even x takes the high nibble.
        case 1: row[x / 8] |= static_cast<uint8_t>((index[x] & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<uint8_t>((index[x] & 0x0F) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = index[x]; break;
        case 15: {
          // 5-5-5 keeps the top five bits of each channel. Pixels are stored blue, green, red, so
          // p[2] is red, and the low byte is written first.
          const unsigned v = ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 16: {
          // 5-6-5 gives green six bits. For example, r 255, g 128, b 0 becomes (31 << 11) | (32 <<
          // 5) = 0xFC00.
          const unsigned v = ((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        // At 24 bits blue, green and red are copied as they are. The default case serves 32 bits
        // and writes a zero fourth byte instead of the pixel's own.
        case 24: std::memcpy(&row[3 * x], p, 3); break;
        default:
          std::memcpy(&row[4 * x], p, 3);
          row[4 * x + 3] = 0;
          break;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// A channel under a bit mask, scaled to 0-255.
struct TChannel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // The mask's lowest set bit gives shift, and the mask shifted down gives the channel's largest
  // raw value. A zero mask leaves max at 0, so Of gives 0. For 0x07E0, shift is 5 and max is 63,
  // so a raw 63 becomes 255 and a raw 32 becomes 8160 / 63 = 129.
  explicit TChannel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint8_t Of(uint32_t v) const {
    if (!max) return 0;
    return static_cast<uint8_t>(((v & mask) >> shift) * 255u / max);
  }
};

// Manhattan distance of a size from 32 x 32: 16 x 16 and 48 x 48 both score 32, and 32 x 32 scores
// 0. Callers pass 256 for a directory size byte of 0.
int Nearness(int w, int h) { return std::abs(w - 32) + std::abs(h - 32); }

}  // namespace

// The bits of a row are rounded up to a multiple of 32 before being turned into bytes, and 15 bits
// are stored as 16. Width 10 at 4 bits gives 40 bits, rounded to 64, so 8 bytes. Width 3 at 15
// bits gives 48 bits, also rounded to 64, so 8 bytes.
size_t DibRowBytes(int width, int bits) {
  const int stored = bits == 15 ? 16 : bits;
  return ((static_cast<size_t>(width) * stored + 31) & ~static_cast<size_t>(31)) / 8;
}

// The result starts zero-filled, so an empty palette gives an all-zero index for every pixel.
std::vector<uint8_t> PaletteIndices(TConstPixelView pixels, const std::vector<TRgb>& palette) {
  std::vector<uint8_t> indices(static_cast<size_t>(std::max(0, pixels.width)) * std::max(0, pixels.height));
  if (palette.empty()) return indices;
  // Colours already matched are cached under their blue, green and red bytes packed into one key,
  // so each distinct colour scans the palette only once.
  std::unordered_map<uint32_t, uint8_t> seen;
  for (int y = 0; y < pixels.height; ++y) {
    const uint8_t* row = pixels.Row(y);
    for (int x = 0; x < pixels.width; ++x) {
      const uint8_t* p = row + x * kPixelBytes;
      const uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
      auto it = seen.find(key);
      if (it == seen.end()) {
        size_t best = 0;
        long bestDistance = -1;
        // Only the first 256 entries are candidates, since an index must fit in a byte. A strictly
        // smaller distance is needed to replace the best, so the first of equal entries wins, and
        // an exact match ends the scan.
        for (size_t i = 0; i < palette.size() && i < 256; ++i) {
          const long dr = p[2] - palette[i].r, dg = p[1] - palette[i].g, db = p[0] - palette[i].b;
          const long d = dr * dr + dg * dg + db * db;
          if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
          }
          if (d == 0) break;
        }
        it = seen.emplace(key, static_cast<uint8_t>(best)).first;
      }
      indices[static_cast<size_t>(y) * pixels.width + x] = it->second;
    }
  }
  return indices;
}

std::vector<uint8_t> EncodeBmp(TConstPixelView pixels, int bits, const std::vector<TRgb>& palette) {
  // Any depth other than 1, 4, 8, 15, 16 or 32 is written as 24.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 32) bits = 24;
  const int width = std::max(0, pixels.width), height = std::max(0, pixels.height);
  // Indexed depths always get a full 2^bits table, and 16 bits gets three 4-byte masks under bit
  // fields. 15, 24 and 32 bits get neither; 15 is written as 16-bit BI_RGB, whose default layout
  // is 5-5-5.
  const int tableEntries = bits <= 8 ? 1 << bits : 0;
  const uint32_t compression = bits == 16 ? kBiBitFields : kBiRgb;
  const size_t tableBytes = bits <= 8 ? 4u * tableEntries : (compression == kBiBitFields ? 12 : 0);
  const size_t imageSize = DibRowBytes(width, bits) * height;
  // Pixel data starts after the 14-byte file header, the info header and the table. At 8 bits that
  // is 14 + 40 + 1024 = 1078.
  const size_t offset = 14 + kInfoHeaderSize + tableBytes;
  std::vector<uint8_t> out;
  out.reserve(offset + imageSize);
  out.push_back('B');
  out.push_back('M');
  // The file header holds "BM", the total file size, two reserved zero words and then the offset
  // of the pixel data.
  Add32(out, static_cast<uint32_t>(offset + imageSize));
  Add32(out, 0);
  Add32(out, static_cast<uint32_t>(offset));
  AddInfoHeader(out, width, height, bits == 15 ? 16 : bits, compression, static_cast<uint32_t>(imageSize));
  if (bits <= 8) AddColourTable(out, palette, tableEntries);
  if (compression == kBiBitFields) {
    // The red, green and blue masks of the 5-6-5 layout that AddRows writes at 16 bits.
    Add32(out, 0xF800);
    Add32(out, 0x07E0);
    Add32(out, 0x001F);
  }
  const std::vector<uint8_t> indices = bits <= 8 ? PaletteIndices(pixels, palette) : std::vector<uint8_t>();
  AddRows(out, pixels, bits, indices);
  return out;
}

std::vector<uint8_t> EncodeIcon(TConstPixelView pixels, const std::vector<uint8_t>& mask, int bits,
                                const std::vector<TRgb>& palette) {
  // A side above 255 throws, since the directory entry holds each side in a single byte.
  if (pixels.width > 255 || pixels.height > 255) throw std::out_of_range("範囲チェックエラー");
  // Only 4 and 8 bits are written: depths up to 4 become 4, and every other depth becomes 8.
  bits = bits <= 4 ? 4 : 8;
  const int width = std::max(0, pixels.width), height = std::max(0, pixels.height);
  const int tableEntries = 1 << bits;
  const size_t colourBytes = DibRowBytes(width, bits) * height;
  const size_t maskRow = DibRowBytes(width, 1);
  const size_t maskBytes = maskRow * height;
  std::vector<uint8_t> out;
  // File header and the one directory entry.
  Add16(out, 0);
  Add16(out, 1);
  Add16(out, 1);
  out.push_back(static_cast<uint8_t>(width));
  out.push_back(static_cast<uint8_t>(height));
  Add16(out, static_cast<unsigned>(bits));
  Add16(out, 0);
  Add16(out, 0);
  // The image's byte count covers the info header, the table, the colour rows and the mask rows.
  // 22 is its offset: the 6-byte header plus one 16-byte entry.
  Add32(out, static_cast<uint32_t>(kInfoHeaderSize + 4 * tableEntries + colourBytes + maskBytes));
  Add32(out, 22);
  // The height field is doubled because the colour rows are followed by as many mask rows, which
  // is what DecodeIconImage expects when reading.
  AddInfoHeader(out, width, height * 2, bits, kBiRgb, static_cast<uint32_t>(colourBytes));
  AddColourTable(out, palette, tableEntries);
  AddRows(out, pixels, bits, PaletteIndices(pixels, palette));
  // Mask rows are bottom-up and padded like any 1-bit row. A non-zero mask byte sets its pixel's
  // bit, high bit first. Pixels past the end of mask stay clear, which means opaque.
  std::vector<uint8_t> row(maskRow);
  for (int y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (i < mask.size() && mask[i]) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// headerSize counts from the start of info, and any colour table or masks are read from right
// after it, within infoSize.
TPixelBuffer DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
  if (!info || infoSize < kInfoHeaderSize) throw EDibError("bitmap header is missing.");
  const uint32_t headerSize = Get32(info);
  if (headerSize < kInfoHeaderSize || headerSize > infoSize) throw EDibError("bitmap header is broken.");
  const int32_t width = GetI32(info + 4);
  const int32_t heightField = GetI32(info + 8);
  const int bitCount = Get16(info + 14);
  const uint32_t compression = Get32(info + 16);
  const uint32_t coloursUsed = Get32(info + 32);
  // Width must be positive and height non-zero, with each side at most kMaxDibSide; a negative
  // height marks top-down rows.
  if (width <= 0 || width > kMaxDibSide || heightField == 0 || heightField < -kMaxDibSide ||
      heightField > kMaxDibSide)
    throw EDibError("bitmap size is out of range.");
  const bool topDown = heightField < 0;
  const int height = topDown ? -heightField : heightField;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    throw EDibError("bitmap depth is not supported.");
  // Only uncompressed data is decoded. Bit fields are accepted at 16 and 32 bits only.
  if (compression != kBiRgb && !(compression == kBiBitFields && (bitCount == 16 || bitCount == 32)))
    throw EDibError("bitmap compression is not supported.");

  std::vector<TRgb> table;
  // These masks apply when none are given: 5-5-5 at 16 bits and 8-8-8 at 32 bits. Other depths do
  // not use them.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bitCount == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  if (bitCount <= 8) {
    const uint32_t most = 1u << bitCount;
    // A coloursUsed of 0 or above 2^bits means a full table. For example, at 8 bits with
    // coloursUsed 16 only indices 0 to 15 get colours.
    const uint32_t entries = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    // A table cut short leaves its missing entries black.
    const size_t available = (infoSize - headerSize) / 4;
    table.resize(entries);
    for (uint32_t i = 0; i < entries && i < available; ++i) {
      const uint8_t* e = info + headerSize + 4 * i;
      table[i] = TRgb{e[2], e[1], e[0]};
    }
  } else if (compression == kBiBitFields) {
    // A header of at least 52 bytes holds the three masks itself, at offset 40. A shorter header
    // is followed by them.
    const size_t at = headerSize >= 52 ? 40 : headerSize;
    if (at + 12 > infoSize) throw EDibError("bitmap header is broken.");
    for (int i = 0; i < 3; ++i) masks[i] = Get32(info + at + 4 * i);
  }

  const size_t rowBytes = DibRowBytes(width, bitCount);
  // Every row must be present in full, and this is checked before any pixel is read.
  if (!bits || rowBytes * static_cast<size_t>(height) > bitsSize) throw EDibError("bitmap data is short.");
  const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
  TPixelBuffer out(width, height);
  for (int y = 0; y < height; ++y) {
    // Output row y reads file row y when top-down and file row height - 1 - y otherwise, so output
    // row 0 is always the top.
    const uint8_t* src = bits + rowBytes * static_cast<size_t>(topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = out.Pixel(x, y);
      TRgb c;
      if (bitCount <= 8) {
        unsigned index = 0;
        if (bitCount == 1) index = (src[x / 8] >> (7 - x % 8)) & 1;
        else if (bitCount == 4) index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        else index = src[x];
        // An index past a short table leaves c at its default-constructed colour.
        if (index < table.size()) c = table[index];
      } else if (bitCount == 24) {
        c = TRgb{src[3 * x + 2], src[3 * x + 1], src[3 * x]};
      } else {
        const uint32_t v = bitCount == 16 ? Get16(src + 2 * x) : Get32(src + 4 * x);
        // 16 and 32 bits go through the channel masks, so each channel is scaled to 0-255 whatever
        // its bit width.
        c = TRgb{red.Of(v), green.Of(v), blue.Of(v)};
      }
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      // Output alpha is always 255; any fourth byte in the file is ignored here.
      p[3] = 255;
    }
  }
  return out;
}

// A PNG image fills only png, leaving pixels and mask empty for the caller, which must decode the
// bytes itself.
TIconImage DecodeIconImage(const uint8_t* data, size_t size) {
  TIconImage icon;
  if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
    icon.png.assign(data, data + size);
    return icon;
  }
  if (size < kInfoHeaderSize) throw EDibError("icon image is broken.");
  const uint32_t headerSize = Get32(data);
  if (headerSize < kInfoHeaderSize || headerSize > size) throw EDibError("icon image is broken.");
  const int bitCount = Get16(data + 14);
  const uint32_t coloursUsed = Get32(data + 32);
  const int32_t doubled = GetI32(data + 8);
  if (doubled <= 0 || doubled % 2) throw EDibError("icon image is broken.");
  // The header describes colour rows and mask rows together.
  std::vector<uint8_t> header(data, data + headerSize);
  // The copy's height field is overwritten with half the stored height, so DecodeDib reads only
  // the colour rows. A 32 x 32 icon stores 64 and is decoded as 32.
  const int32_t height = doubled / 2;
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
  size_t tableBytes = 0;
  // The colour table, or the 12 mask bytes of a 40-byte bit-fields header, is appended to the
  // copied header so that DecodeDib finds it right after headerSize. A larger bit-fields header
  // already holds its masks.
  if (bitCount <= 8 && bitCount > 0) {
    const uint32_t most = 1u << bitCount;
    tableBytes = 4u * (coloursUsed == 0 || coloursUsed > most ? most : coloursUsed);
  } else if (Get32(data + 16) == kBiBitFields && headerSize == kInfoHeaderSize) {
    tableBytes = 12;
  }
  // The table must lie within size. Comparing against size - headerSize cannot wrap because
  // headerSize <= size was checked above.
  if (tableBytes > size - headerSize) throw EDibError("icon image is broken.");
  header.insert(header.end(), data + headerSize, data + headerSize + tableBytes);
  const size_t colourAt = headerSize + tableBytes;
  icon.pixels = DecodeDib(header.data(), header.size(), data + colourAt, size - colourAt);
  const int width = icon.pixels.Width();
  icon.mask.assign(static_cast<size_t>(width) * height, 0);
  // The mask follows the colour rows, whose length is worked out at the depth the header declared.
  const size_t colourBytes = DibRowBytes(width, bitCount) * height;
  const size_t maskRow = DibRowBytes(width, 1);
  const uint8_t* maskAt = data + colourAt + colourBytes;
  // A mask cut short is ignored as a whole, and then every pixel is opaque unless alpha decides
  // otherwise.
  const bool haveMask = size - colourAt - colourBytes >= maskRow * height;
  // 32-bit icons carry their transparency in the fourth byte when it is used.
  bool alphaUsed = false;
  if (bitCount == 32) {
    // Alpha counts as used when any fourth byte of the colour rows is non-zero. If all are zero,
    // the 1-bit mask decides instead.
    for (size_t i = 3; i < colourBytes && !alphaUsed; i += 4) alphaUsed = data[colourAt + i] != 0;
  }
  for (int y = 0; y < height; ++y) {
    const int fileRow = height - 1 - y;
    for (int x = 0; x < width; ++x) {
      // A mask bit of 1 means transparent, and file rows run bottom-up. When alpha is used it
      // replaces the mask bit, and alpha below 128 is transparent.
      bool transparent = haveMask && ((maskAt[maskRow * fileRow + x / 8] >> (7 - x % 8)) & 1);
      if (alphaUsed) transparent = data[colourAt + DibRowBytes(width, 32) * fileRow + 4 * x + 3] < 128;
      icon.mask[static_cast<size_t>(y) * width + x] = transparent ? 1 : 0;
    }
  }
  return icon;
}

TIconImage DecodeIconFile(const uint8_t* data, size_t size) {
  // The header is a zero word, a type of 1 or 2, and the image count. 16-byte directory entries
  // follow it.
  if (size < 6 || Get16(data) != 0 || (Get16(data + 2) != 1 && Get16(data + 2) != 2))
    throw EDibError("icon file is broken.");
  const size_t count = Get16(data + 4);
  if (count == 0 || 6 + 16 * count > size) throw EDibError("icon file is broken.");
  size_t best = 0;
  int bestScore = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    // A size byte of 0 stands for 256. The first entry with the lowest Nearness wins, so of 16, 32
    // and 48 pixel squares the 32 one is taken.
    const int score = Nearness(e[0] ? e[0] : 256, e[1] ? e[1] : 256);
    if (bestScore < 0 || score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  const uint8_t* e = data + 6 + 16 * best;
  // Bytes 8 and 12 of the entry give the image's length and file offset. The check compares length
  // with size - offset, so no sum can wrap.
  const size_t length = Get32(e + 8), offset = Get32(e + 12);
  if (offset > size || length > size - offset) throw EDibError("icon file is broken.");
  return DecodeIconImage(data + offset, length);
}

namespace {

// The resource section of a PE image: file offsets from virtual addresses.
class TPeResources {
 public:
  // Keeps a pointer to the caller's bytes, which must outlive the object. Open must succeed before
  // Entry or Data is called, since it sets the section table and resource root they use. Offsets
  // inside the resource directories count from root_.
  TPeResources(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Checks the "MZ" signature, follows the 32-bit pointer at 0x3C to the "PE\0\0" signature, then
  // reads the section count and the optional header size from the 20-byte COFF header that
  // follows.
  bool Open() {
    if (size_ < 0x40 || data_[0] != 'M' || data_[1] != 'Z') return false;
    const size_t pe = Get32(data_ + 0x3C);
    if (!Has(pe, 24) || std::memcmp(data_ + pe, "PE\0\0", 4) != 0) return false;
    const size_t sections = Get16(data_ + pe + 6);
    const size_t optionalSize = Get16(data_ + pe + 20);
    const size_t opt = pe + 24;
    if (!Has(opt, 2)) return false;
    const uint16_t magic = Get16(data_ + opt);
    size_t dirs, countAt;
    // Magic 0x10B is PE32 and 0x20B is PE32+. They keep the data directory count and the data
    // directories at different offsets.
    if (magic == 0x10B) {
      countAt = opt + 92;
      dirs = opt + 96;
    } else if (magic == 0x20B) {
      countAt = opt + 108;
      dirs = opt + 112;
    } else {
      return false;
    }
    // The resource table is data directory 2, and each directory is 8 bytes, so it sits at dirs +
    // 16. The count must be at least 3 for it to exist.
    if (!Has(countAt, 4) || Get32(data_ + countAt) < 3 || !Has(dirs + 16, 8)) return false;
    const uint32_t rootRva = Get32(data_ + dirs + 16);
    sectionTable_ = opt + optionalSize;
    sectionCount_ = sections;
    // Section headers are 40 bytes each, and the whole table must lie within the file.
    if (!Has(sectionTable_, 40 * sectionCount_)) return false;
    return rootRva != 0 && ToOffset(rootRva, root_);
  }

  // The entry of a directory whose id is `id` (or the n-th entry when id is
  // negative and n is given); its target as an offset from the root.
  bool Entry(size_t dir, long id, size_t nth, uint32_t& target) const {
    // A directory is 16 bytes whose last two words count the named entries and then the id
    // entries; all 8-byte entries follow it. When matching by id, a name with the high bit set is
    // a string and never matches. When picking the n-th, named entries count too.
    const size_t at = root_ + dir;
    if (!Has(at, 16)) return false;
    const size_t entries = static_cast<size_t>(Get16(data_ + at + 12)) + Get16(data_ + at + 14);
    if (!Has(at + 16, 8 * entries)) return false;
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = data_ + at + 16 + 8 * i;
      const uint32_t name = Get32(e);
      const bool match = id < 0 ? i == nth : (!(name & 0x80000000u) && name == static_cast<uint32_t>(id));
      if (match) {
        target = Get32(e + 4);
        return true;
      }
    }
    return false;
  }

  // The data of the first language of a named resource: type, then a name
  // entry (by id, or the n-th), then language.
  bool Data(long type, long id, size_t nth, const uint8_t*& bytes, size_t& length) const {
    // The first two targets must have the high bit set, marking a subdirectory. The third must
    // not, because it points at a 16-byte data entry that holds the data's virtual address and
    // size.
    uint32_t names, langs, leaf;
    if (!Entry(0, type, 0, names) || !(names & 0x80000000u)) return false;
    if (!Entry(names & 0x7FFFFFFFu, id, nth, langs) || !(langs & 0x80000000u)) return false;
    if (!Entry(langs & 0x7FFFFFFFu, -1, 0, leaf) || (leaf & 0x80000000u)) return false;
    if (!Has(root_ + leaf, 16)) return false;
    const uint32_t rva = Get32(data_ + root_ + leaf);
    length = Get32(data_ + root_ + leaf + 4);
    size_t offset;
    if (!ToOffset(rva, offset) || !Has(offset, length)) return false;
    bytes = data_ + offset;
    return true;
  }

 private:
  // Written so that at + length is never computed, since that sum could wrap.
  bool Has(size_t at, size_t length) const { return at <= size_ && length <= size_ - at; }
  // Maps a virtual address through the first section that spans it. The span is the larger of the
  // virtual size and the raw size, and the distance into the section is added to its raw data
  // pointer. Only the start offset is checked here; Data checks the length.
  bool ToOffset(uint32_t rva, size_t& offset) const {
    for (size_t i = 0; i < sectionCount_; ++i) {
      const uint8_t* s = data_ + sectionTable_ + 40 * i;
      const uint32_t va = Get32(s + 12), span = std::max(Get32(s + 8), Get32(s + 16));
      if (rva >= va && rva - va < span) {
        offset = static_cast<size_t>(Get32(s + 20)) + (rva - va);
        return offset <= size_;
      }
    }
    return false;
  }

  const uint8_t* data_;
  size_t size_;
  size_t sectionTable_ = 0;
  size_t sectionCount_ = 0;
  size_t root_ = 0;
};

// Resource type ids for single icon images and for icon groups.
constexpr long kIconType = 3;
constexpr long kIconGroupType = 14;

}  // namespace

bool ExtractPeIcon(const uint8_t* data, size_t size, int index, std::vector<uint8_t>& image) {
  if (index < 0) return false;
  TPeResources resources(data, size);
  if (!resources.Open()) return false;
  const uint8_t* group;
  size_t groupLength;
  if (!resources.Data(kIconGroupType, -1, static_cast<size_t>(index), group, groupLength)) return false;
  // A group holds a 6-byte header with the count at offset 4, then one 14-byte entry per image.
  if (groupLength < 6) return false;
  const size_t count = Get16(group + 4);
  if (count == 0 || 6 + 14 * count > groupLength) return false;
  size_t best = 0;
  int bestScore = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = group + 6 + 14 * i;
    const int score = Nearness(e[0] ? e[0] : 256, e[1] ? e[1] : 256);
    if (bestScore < 0 || score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  // The last two bytes of the chosen entry give the id of the icon resource that holds the image.
  const long id = Get16(group + 6 + 14 * best + 12);
  const uint8_t* bytes;
  size_t length;
  // The image is looked up by that id, not by position, in the icon type's directory.
  if (!resources.Data(kIconType, id, 0, bytes, length)) return false;
  image.assign(bytes, bytes + length);
  return true;
}

}  // namespace pino
