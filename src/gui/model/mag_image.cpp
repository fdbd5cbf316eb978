/*
 * Reads and writes MAG pictures held as palette indices. Load checks the signature, finds the
 * comment's terminator and hands the 32-byte header after it to Decode. Decode rebuilds each row
 * from flag bits, flag bytes and literal 2-byte units and sets no member until every check has
 * passed, so a broken file throws and leaves the picture as it was. Assign, SetWidth and SetHeight
 * reshape the index buffer through Resize and mark it modified. Save returns the loaded bytes
 * until then; otherwise Encode picks a copy position or a literal for each unit and writes the
 * header, palette, flag areas and pixels.
 */
#include "gui/model/mag_image.h"

#include <algorithm>
#include <cstring>

#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Only the first 8 characters are compared, trailing blanks included; the array's closing zero is
// not compared.
constexpr char kSignature[] = "MAKI02  ";
constexpr size_t kFileHeaderSize = 32;
constexpr size_t kMagHeaderSize = 32;
constexpr size_t kUserNameOffset = 13;
constexpr size_t kUserNameSize = 18;
// Header coordinates are 16-bit, so left + width and top + height must stay within this.
constexpr int kMaxCoordinate = 65535;

// Copy positions by flag value: rows up and units to the left.
constexpr int kDy[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
// Index 0 means a literal unit. For example, flag 5 copies the unit one row up and one unit left,
// and flag 15 copies the unit 16 rows straight up.
constexpr int kDx[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void Broken() { throw EMagError("data is broken."); }

// The user name as its fixed field holds it: cut at a character boundary,
// padded with spaces.
std::string UserNameField(const std::string& name) {
  std::string field;
  for (size_t i = 0; i < name.size();) {
    const size_t len = CharLen(name, i);
    // Stops before a character that would not fit whole, so a two-byte character is never split at
    // byte 18.
    if (field.size() + len > kUserNameSize) break;
    field.append(name, i, len);
    i += len;
  }
  field.resize(kUserNameSize, ' ');
  return field;
}

}  // namespace

void TMagImage::SetDefaults() {
  colors = TMagColors::k16;
  comment = "roq's TMAGImage Ver 1.01";
  userName = ">?" "?<";  // split so it reads as no trigraph
  line200 = false;
  top = 0;
  left = 0;
}

// The user name and comment are read before Decode but stored only after it succeeds.
void TMagImage::Load(const uint8_t* data, size_t size) {
  if (size < kFileHeaderSize || std::memcmp(data, kSignature, 8) != 0) throw EMagError("is not MAG.");
  const uint8_t* end = data + size;
  // The comment runs from byte 32 up to the first 0x1A; a file without one is broken.
  const uint8_t* terminator = std::find(data + kFileHeaderSize, end, 0x1A);
  if (terminator == end) Broken();
  // The header follows the comment's terminator; its offsets count from its
  // first byte.
  const size_t base = static_cast<size_t>(terminator - data) + 1;
  // This cannot underflow, because terminator < end gives base <= size.
  if (size - base < kMagHeaderSize) Broken();
  std::string name(reinterpret_cast<const char*>(data) + kUserNameOffset, kUserNameSize);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string text(reinterpret_cast<const char*>(data) + kFileHeaderSize,
                   static_cast<size_t>(terminator - data) - kFileHeaderSize);
  Decode(data, size, base, data + base);
  userName = std::move(name);
  comment = std::move(text);
  // Kept so that Save can return these exact bytes while nothing changes.
  raw_.assign(data, data + size);
  modified_ = false;
}

void TMagImage::Decode(const uint8_t* data, size_t size, size_t base, const uint8_t* header) {
  const uint8_t mode = header[3];
  // Bit 7 of the mode byte selects 256 colours, and bit 0 holds the 200-line flag stored below.
  const TMagColors mode256 = (mode & 0x80) ? TMagColors::k256 : TMagColors::k16;
  // a is the number of pixels one flag byte covers: two 2-byte units, which is 8 four-bit pixels
  // or 4 eight-bit ones.
  const int a = mode256 == TMagColors::k16 ? 8 : 4;
  const int x1 = Read16(header + 4), y1 = Read16(header + 6);
  const int x2 = Read16(header + 8), y2 = Read16(header + 10);
  if (x2 < x1 || y2 < y1) Broken();
  // Widens to whole flag bytes: x1 rounds down and x2 rounds up to multiples of a. For example, x1
  // = 3 and x2 = 10 at 16 colours give (10 - 2 + 7) - 0 + 1 = 16.
  const int width = (x2 - x2 % a + a - 1) - (x1 - x1 % a) + 1;
  const int height = y2 - y1 + 1;
  if (width > kMaxSide || height > kMaxSide) Broken();
  // Offsets count from base. The ends of flag B and the pixel area are cut at the file's end, so
  // reads past them fail the checks in the loop.
  const size_t flagA = base + Read32(header + 12);
  const size_t flagB = base + Read32(header + 16);
  const size_t flagBEnd = std::min<size_t>(size, flagB + Read32(header + 20));
  const size_t pixels = base + Read32(header + 24);
  const size_t pixelsEnd = std::min<size_t>(size, pixels + Read32(header + 28));
  const int colours = mode256 == TMagColors::k256 ? 256 : 16;
  // The palette, 3 bytes per colour, follows the 32-byte header.
  if (base + 32 + static_cast<size_t>(colours) * 3 > size) Broken();

  // Two units of two bytes to a flag byte, one flag bit per flag byte: the
  // file must hold every flag bit before the picture is made.
  const int rowBytes = mode256 == TMagColors::k256 ? width : width / 2;
  const int units = rowBytes / 2;
  // There are n flag bytes per row, each holding one 4-bit code per unit. With width 16 at 16
  // colours, rowBytes is 8, units is 4 and n is 2.
  const int n = units / 2;
  const size_t flagBits = static_cast<size_t>(n) * static_cast<size_t>(height);
  if (flagA > size || (flagBits + 7) / 8 > size - flagA) Broken();

  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * height);
  std::vector<uint8_t> flags(static_cast<size_t>(n), 0);
  // mask walks the flag A bits from the high bit down, and flags keeps each column's codes from
  // row to row.
  size_t a_pos = flagA, b_pos = flagB, p_pos = pixels;
  uint8_t mask = 0x80;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + static_cast<size_t>(y) * rowBytes;
    for (int i = 0; i < n; ++i) {
      // A set flag A bit XORs this column's flag byte with the next flag B byte; a clear bit
      // repeats the codes of the row above.
      if (data[a_pos] & mask) {
        if (b_pos >= flagBEnd) Broken();
        flags[i] ^= data[b_pos++];
      }
      mask >>= 1;
      if (!mask) {
        mask = 0x80;
        ++a_pos;
      }
      for (int half = 0; half < 2; ++half) {
        // The high nibble codes the left unit and the low nibble the right one.
        const int v = half ? (flags[i] & 0x0F) : (flags[i] >> 4);
        const int u = 2 * i + half;
        uint8_t* dst = row + 2 * u;
        if (v == 0) {
          if (p_pos > pixelsEnd || pixelsEnd - p_pos < 2) Broken();
          dst[0] = data[p_pos];
          dst[1] = data[p_pos + 1];
          p_pos += 2;
        } else {
          // The source unit lies in an earlier row or further left in this row, so it is already
          // decoded. A position off the top or left edge is broken data.
          const int sy = y - kDy[v], su = u - kDx[v];
          if (sy < 0 || su < 0) Broken();
          const uint8_t* src = rows.data() + static_cast<size_t>(sy) * rowBytes + 2 * su;
          dst[0] = src[0];
          dst[1] = src[1];
        }
      }
    }
  }

  std::vector<TRgb> palette(static_cast<size_t>(colours));
  const uint8_t* pal = data + base + 32;
  // Each file entry is stored as green, red, blue.
  for (int c = 0; c < colours; ++c) palette[c] = TRgb{pal[3 * c + 1], pal[3 * c], pal[3 * c + 2]};

  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  if (mode256 == TMagColors::k256) {
    indices = std::move(rows);
  } else {
    for (size_t i = 0; i < rows.size(); ++i) {
      // The high nibble is the left pixel.
      indices[2 * i] = rows[i] >> 4;
      indices[2 * i + 1] = rows[i] & 0x0F;
    }
  }
  colors = mode256;
  line200 = (mode & 1) != 0;
  top = y1;
  // Rounded the same way as the width, so left + width_ - 1 in Encode is the widened right edge.
  left = x1 - x1 % a;
  width_ = width;
  height_ = height;
  palette_ = std::move(palette);
  indices_ = std::move(indices);
}

// Header fields not passed here return to their defaults, the loaded bytes are dropped, and the
// picture counts as modified.
void TMagImage::Assign(int width, int height, int bits, std::vector<TRgb> palette, std::vector<uint8_t> indices) {
  SetDefaults();
  colors = bits <= 4 ? TMagColors::k16 : TMagColors::k256;
  palette.resize(colors == TMagColors::k16 ? 16 : 256);
  palette_ = std::move(palette);
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  indices.resize(static_cast<size_t>(width_) * height_, 0);
  indices_ = std::move(indices);
  raw_.clear();
  modified_ = true;
  // SetWidth rounds the width up to the alignment and pads each row with index 0. Both calls raise
  // "range over" for sizes the header cannot hold.
  if (width_ > 0) SetWidth(width_);
  if (height_ > 0) SetHeight(height_);
}

void TMagImage::Resize(int width, int height) {
  // Keeps the overlapping top-left block and fills new pixels with index 0. For example, resizing
  // width_ 10 to 16 copies 10 indices per row and adds 6 zeros.
  std::vector<uint8_t> grown(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < std::min(height, height_); ++y)
    std::copy_n(indices_.begin() + static_cast<size_t>(y) * width_, std::min(width, width_),
                grown.begin() + static_cast<size_t>(y) * width);
  indices_ = std::move(grown);
  width_ = width;
  height_ = height;
  modified_ = true;
}

void TMagImage::SetWidth(int width) {
  const int a = Align();
  // For example, 10 at 16 colours gives (10 + 7) / 8 * 8 = 16, and a negative width becomes 0.
  width = (std::max(0, width) + a - 1) / a * a;
  // Checked before Resize, so a refused size changes nothing.
  if (static_cast<long long>(left) + width > kMaxCoordinate || width > kMaxSide)
    throw EInvalidMagOperation("range over");
  Resize(width, height_);
}

void TMagImage::SetHeight(int height) {
  height = std::max(0, height);
  if (static_cast<long long>(top) + height > kMaxCoordinate || height > kMaxSide)
    throw EInvalidMagOperation("range over");
  Resize(width_, height);
}

void TMagImage::SetPalette(std::vector<TRgb> palette) {
  palette.resize(colors == TMagColors::k16 ? 16 : 256);
  palette_ = std::move(palette);
  modified_ = true;
}

std::vector<uint8_t> TMagImage::Save() {
  if (!modified_ && !raw_.empty()) return raw_;
  raw_ = Encode();
  modified_ = false;
  return raw_;
}

std::vector<uint8_t> TMagImage::Encode() {
  if (Empty()) throw EInvalidMagOperation("not have DIB");
  const int colours = colors == TMagColors::k256 ? 256 : 16;
  // Rows as the file stores them: two pixels a byte at 16 colours.
  const int rowBytes = colors == TMagColors::k256 ? width_ : width_ / 2;
  const int units = rowBytes / 2;
  const int n = units / 2;
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * height_);
  if (colors == TMagColors::k256) {
    rows = indices_;
  } else {
    // Packs two indices per byte with the left pixel in the high nibble, as Decode unpacks them;
    // only the low 4 bits of each index are kept.
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i] = static_cast<uint8_t>(((indices_[2 * i] & 0x0F) << 4) | (indices_[2 * i + 1] & 0x0F));
  }
  const auto unitAt = [&](int y, int u) { return rows.data() + static_cast<size_t>(y) * rowBytes + 2 * u; };
  const auto matches = [&](int y, int u, int v) {
    const int sy = y - kDy[v], su = u - kDx[v];
    if (sy < 0 || su < 0) return false;
    const uint8_t* a = unitAt(y, u);
    const uint8_t* b = unitAt(sy, su);
    return a[0] == b[0] && a[1] == b[1];
  };
  // Tries the column's previous code first, because keeping it leaves the flag byte unchanged and
  // costs no flag B byte. Otherwise it takes the first matching position from 1 to 15, or 0 for a
  // literal.
  const auto choose = [&](int y, int u, int hint) {
    if (hint != 0 && matches(y, u, hint)) return hint;
    for (int v = 1; v < 16; ++v)
      if (matches(y, u, v)) return v;
    return 0;
  };

  size_t flagASize = (static_cast<size_t>(n) * height_ + 7) / 8;
  flagASize += flagASize & 1;
  std::vector<uint8_t> flagA(flagASize, 0), flagB, pixels;
  std::vector<uint8_t> flags(static_cast<size_t>(n), 0);
  size_t a_pos = 0;
  uint8_t mask = 0x80;
  for (int y = 0; y < height_; ++y) {
    for (int i = 0; i < n; ++i) {
      int chosen[2];
      for (int half = 0; half < 2; ++half) {
        const int u = 2 * i + half;
        // Literal units are appended in the order Decode consumes them.
        chosen[half] = choose(y, u, half ? (flags[i] & 0x0F) : (flags[i] >> 4));
        if (chosen[half] == 0) pixels.insert(pixels.end(), unitAt(y, u), unitAt(y, u) + 2);
      }
      const uint8_t now = static_cast<uint8_t>((chosen[0] << 4) | chosen[1]);
      // Only a changed flag byte sets its flag A bit and adds the XOR difference to flag B, which
      // is the inverse of Decode's step.
      const uint8_t d = flags[i] ^ now;
      flags[i] = now;
      if (d) {
        flagA[a_pos] |= mask;
        flagB.push_back(d);
      }
      mask >>= 1;
      if (!mask) {
        mask = 0x80;
        ++a_pos;
      }
    }
  }

  std::vector<uint8_t> out;
  std::string fileHeader(kFileHeaderSize, ' ');
  fileHeader.replace(0, 8, kSignature);
  fileHeader.replace(8, 4, "roqP");
  fileHeader.replace(kUserNameOffset, kUserNameSize, UserNameField(userName));
  out.insert(out.end(), fileHeader.begin(), fileHeader.end());
  std::string text = comment;
  if (text.size() % 2) text += ' ';
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x1A);

  uint8_t header[kMagHeaderSize] = {};
  header[3] = static_cast<uint8_t>((colors == TMagColors::k256 ? 0x80 : 0) | (line200 ? 1 : 0));
  Put16(header + 4, static_cast<unsigned>(left));
  Put16(header + 6, static_cast<unsigned>(top));
  Put16(header + 8, static_cast<unsigned>(left + width_ - 1));
  Put16(header + 10, static_cast<unsigned>(top + height_ - 1));
  // Offsets count from the MAG header: the palette fills 32 up to 32 + 3 × colours, then flag A,
  // flag B and the pixels follow back to back. At 16 colours, flag A starts at 80.
  const uint32_t flagAOffset = 32 + 3 * colours;
  const uint32_t flagBOffset = flagAOffset + static_cast<uint32_t>(flagASize);
  const uint32_t pixelOffset = flagBOffset + static_cast<uint32_t>(flagB.size());
  Put32(header + 12, flagAOffset);
  Put32(header + 16, flagBOffset);
  Put32(header + 20, static_cast<uint32_t>(flagB.size()));
  Put32(header + 24, pixelOffset);
  Put32(header + 28, static_cast<uint32_t>(pixels.size()));
  out.insert(out.end(), header, header + kMagHeaderSize);
  for (int c = 0; c < colours; ++c) {
    // Entries missing from palette_ are written as a default TRgb, in the green, red, blue order
    // that Decode reads.
    const TRgb p = c < static_cast<int>(palette_.size()) ? palette_[c] : TRgb{};
    out.push_back(p.g);
    out.push_back(p.r);
    out.push_back(p.b);
  }
  out.insert(out.end(), flagA.begin(), flagA.end());
  out.insert(out.end(), flagB.begin(), flagB.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace pino
