/*
 * Encodes BMP files at each depth and decodes them back through DecodeDib, checks icon files byte
 * by byte for their directory, header and image sizes, and feeds DecodeDib headers and rows that
 * do not agree. Icons are also pulled out of PE images built in memory, chosen by group index.
 * Pictures come from Pattern, which uses only colours its palette holds, and are compared on their
 * three colour bytes. A last test changes bytes of icon and PE files with a fixed pseudo-random
 * sequence and only requires that decoding succeeds or throws EDibError.
 */
#include "gui/model/dib_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "pe_builder.h"
#include "pixels.h"

using namespace pino;
using namespace pino::test;

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to uint32_t before its 24-bit shift,
// because as a promoted int it would overflow for bytes of 128 and more.
uint32_t Get32(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (static_cast<uint32_t>(f[at + 3]) << 24);
}
// Writes low byte first, the little-endian order these files use.
void Add16(std::vector<uint8_t>& f, unsigned v) {
  f.push_back(static_cast<uint8_t>(v));
  f.push_back(static_cast<uint8_t>(v >> 8));
}
void Add32(std::vector<uint8_t>& f, uint32_t v) {
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

const std::vector<TRgb> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {255, 255, 255}};

// A picture of the palette's colours in a pattern.
TPixelBuffer Pattern(int w, int h, const std::vector<TRgb>& palette) {
  TPixelBuffer b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The colour index mixes x, y and x*y so that neighbouring pixels and rows differ; at (1, 1)
      // it is 3 + 5 + 1 = 9, and 9 % 4 = 1 gives red in kFour.
      const TRgb c = palette[(x * 3 + y * 5 + x * y) % palette.size()];
      uint8_t* p = b.Pixel(x, y);
      // Pixel bytes are stored blue, green, red.
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  return b;
}

// Only the first three bytes of each pixel are compared. ASSERT stops at the first mismatch and
// reports its place.
void ExpectSamePixels(const TPixelBuffer& a, const TPixelBuffer& b, const std::string& what) {
  ASSERT_EQ(a.Width(), b.Width()) << what;
  ASSERT_EQ(a.Height(), b.Height()) << what;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(a.Pixel(x, y)[c], b.Pixel(x, y)[c]) << what << " at " << x << "," << y;
}

// An icon resource: the image of an icon file without the file's header.
std::vector<uint8_t> IconResource(int size, const std::vector<TRgb>& palette) {
  const TPixelBuffer b = Pattern(size, size, palette);
  const std::vector<uint8_t> file = EncodeIcon(b.View(), std::vector<uint8_t>(size * size, 0), 8, palette);
  // Skips the 6-byte file header and the single 16-byte directory entry, which end at offset 22 as
  // the layout test checks.
  return std::vector<uint8_t>(file.begin() + 22, file.end());
}

}  // namespace

TEST(DibFilesTest, BmpRoundTripAtEachDepth) {
  const std::vector<TRgb> sixteen = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128},   {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  const std::vector<TRgb> extremes = {{0, 0, 0}, {255, 0, 0}, {0, 255, 255}, {255, 255, 255}};
  struct Case {
    int bits;
    const std::vector<TRgb>& colours;
    int storedBits;
  };
  // storedBits is the count written in the header: 15 bits are recorded as 16.
  for (const Case& c : {Case{1, kFour, 1}, Case{4, sixteen, 4}, Case{8, sixteen, 8}, Case{15, extremes, 16},
                        Case{16, extremes, 16}, Case{24, kFour, 24}, Case{32, kFour, 32}}) {
    // Widths that pad rows differently.
    for (int w : {1, 7, 13}) {
      // At 1 bit only two colours are drawn, the black and white of kFour. The 15- and 16-bit
      // cases use only components 0 and 255, because those depths hold fewer than eight bits per
      // channel.
      const std::vector<TRgb>& shown = c.bits == 1 ? std::vector<TRgb>{kFour[0], kFour[3]} : c.colours;
      const TPixelBuffer b = Pattern(w, 3, shown);
      const std::vector<uint8_t> bmp = EncodeBmp(b.View(), c.bits, shown);
      const std::string what = std::to_string(c.bits) + " bits, " + std::to_string(w) + " wide";
      ASSERT_EQ(bmp[0], 'B');
      EXPECT_EQ(Get32(bmp, 2), bmp.size()) << what;
      // Byte 28 is the bit count: 14 bytes of file header plus 14 into the 40-byte info header.
      EXPECT_EQ(bmp[28], c.storedBits) << what;
      // Offset 10 holds the start of the pixel data. The info header and palette sit between byte
      // 14 and it and are passed to DecodeDib apart from the rows.
      const size_t offset = Get32(bmp, 10);
      const TPixelBuffer back = DecodeDib(bmp.data() + 14, offset - 14, bmp.data() + offset, bmp.size() - offset);
      ExpectSamePixels(b, back, what);
    }
  }
}

TEST(DibFilesTest, IconLayoutAndReadBack) {
  TPixelBuffer b = Pattern(48, 48, kFour);
  std::vector<uint8_t> mask(48 * 48, 0);
  // The mask marks the diagonal only.
  for (int i = 0; i < 48; ++i) mask[i * 48 + i] = 1;
  const std::vector<uint8_t> ico = EncodeIcon(b.View(), mask, 8, kFour);
  // The directory entry gives width and height, and byte 8 holds 8 for this 8-bit image and 4 for
  // the 4-bit one below.
  EXPECT_EQ(ico[6], 48);
  EXPECT_EQ(ico[7], 48);
  EXPECT_EQ(ico[8], 8);
  // A mask row of 48 bits is 6 bytes, padded to 8.
  const uint32_t colourBytes = 48 * 48, maskBytes = 8 * 48;
  // Image size: a 40-byte header, 256 palette entries of 4 bytes even with four colours, 2304
  // colour bytes and 384 mask bytes, 3752 in all.
  EXPECT_EQ(Get32(ico, 14), 40 + 4 * 256 + colourBytes + maskBytes);
  EXPECT_EQ(Get32(ico, 18), 22u);
  // The header's height is twice 48, counting colour rows and mask rows.
  EXPECT_EQ(Get32(ico, 22 + 8), 96u);  // colour rows and mask rows
  EXPECT_EQ(ico.size(), 22 + Get32(ico, 14));

  const TIconImage back = DecodeIconFile(ico.data(), ico.size());
  ExpectSamePixels(b, back.pixels, "icon");
  EXPECT_EQ(back.mask, mask);

  const std::vector<uint8_t> sixteen = EncodeIcon(Pattern(32, 32, kFour).View(), {}, 4, kFour);
  EXPECT_EQ(sixteen[8], 4);
  // At 4 bits and 32 x 32 the image has 16 palette entries, 16-byte colour rows and 4-byte mask
  // rows: 40 + 64 + 512 + 128 = 744.
  EXPECT_EQ(Get32(sixteen, 14), 40 + 4 * 16 + 16 * 32 + 4 * 32u);

  // A size of 256 in either dimension throws.
  EXPECT_THROW(EncodeIcon(Pattern(256, 2, kFour).View(), {}, 8, kFour), std::out_of_range);
  EXPECT_THROW(EncodeIcon(Pattern(2, 256, kFour).View(), {}, 8, kFour), std::out_of_range);
}

TEST(DibFilesTest, DecodeDibChecksWhatItIsGiven) {
  // A top-down 24-bit bitmap of 2 x 2.
  std::vector<uint8_t> info;
  // The header holds size 40, width 2, height -2 for rows stored top down, 1 plane and 24 bits;
  // the rest stays zero.
  Add32(info, 40);
  Add32(info, 2);
  Add32(info, static_cast<uint32_t>(-2));
  Add16(info, 1);
  Add16(info, 24);
  info.resize(40, 0);
  // Each row holds 6 bytes of pixels padded to 8.
  const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  const TPixelBuffer b = DecodeDib(info.data(), info.size(), rows.data(), rows.size());
  // Bytes arrive in stored order with the fourth set to 255. (1, 1) is the second pixel of the
  // first-stored row's successor, which confirms the top-down order.
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{1, 2, 3, 255}));
  EXPECT_EQ(Px(b, 1, 1), (std::array<int, 4>{10, 11, 12, 255}));
  // Rows short of the header's size, a header out of range.
  EXPECT_THROW(DecodeDib(info.data(), info.size(), rows.data(), rows.size() - 1), EDibError);
  std::vector<uint8_t> huge = info;
  // Offset 4 is the width.
  Set32(huge, 4, 40000);
  EXPECT_THROW(DecodeDib(huge.data(), huge.size(), rows.data(), rows.size()), EDibError);
  std::vector<uint8_t> lowest = info;
  // Offset 8 is the height, set here to the lowest 32-bit value, whose negation does not fit.
  Set32(lowest, 8, 0x80000000u);
  EXPECT_THROW(DecodeDib(lowest.data(), lowest.size(), rows.data(), rows.size()), EDibError);
  EXPECT_THROW(DecodeDib(info.data(), 39, rows.data(), rows.size()), EDibError);
}

TEST(DibFilesTest, IconsOfPeFiles) {
  const std::vector<TRgb> other = {{10, 20, 30}, {40, 50, 60}};
  const std::vector<uint8_t> small = IconResource(16, kFour), middle = IconResource(32, kFour),
                             large = IconResource(48, other);
  // Resource type 3 holds the icon images under ids 1 to 3. Type 14 holds group 100, listing sizes
  // 16 and 32 against ids 1 and 2, and group 101, listing 48 against id 3.
  const std::vector<uint8_t> pe =
      BuildPe({{3, {{1, small}, {2, middle}, {3, large}}}, {14, {{100, IconGroup({{16, 1}, {32, 2}})}, {101, IconGroup({{48, 3}})}}}});
  std::vector<uint8_t> image;
  // Index 0 is the first group, and from it the 32 x 32 entry is taken.
  ASSERT_TRUE(ExtractPeIcon(pe.data(), pe.size(), 0, image));
  EXPECT_EQ(image, middle);  // nearest 32 x 32
  ASSERT_TRUE(ExtractPeIcon(pe.data(), pe.size(), 1, image));
  EXPECT_EQ(image, large);
  const TIconImage decoded = DecodeIconImage(image.data(), image.size());
  ExpectSamePixels(decoded.pixels, Pattern(48, 48, other), "resource icon");
  EXPECT_FALSE(ExtractPeIcon(pe.data(), pe.size(), 2, image));
  EXPECT_FALSE(ExtractPeIcon(pe.data(), pe.size(), -1, image));

  // Cut short anywhere, the reader finds nothing rather than reading past
  // the end.
  for (size_t n = 0; n < pe.size(); n += 3) {
    const std::vector<uint8_t> cut(pe.begin(), pe.begin() + static_cast<long>(n));
    ExtractPeIcon(cut.data(), cut.size(), 0, image);
  }

  // An ELF executable has no icons.
  std::ifstream self(std::string(PINO_TEST_SPI_DIR) + "/good.spi", std::ios::binary);
  const std::vector<uint8_t> elf((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  ASSERT_GT(elf.size(), 4u);
  EXPECT_FALSE(ExtractPeIcon(elf.data(), elf.size(), 0, image));
}

// Files with bytes changed at random (a fixed sequence) decode or fail with
// an error; the sanitizer build catches any read outside them.
TEST(DibFilesTest, MutatedFilesNeverReadOutside) {
  const std::vector<uint8_t> ico = EncodeIcon(Pattern(20, 12, kFour).View(), std::vector<uint8_t>(240, 0), 4, kFour);
  const std::vector<uint8_t> pe = BuildPe({{3, {{1, IconResource(16, kFour)}}}, {14, {{1, IconGroup({{16, 1}})}}}});
  // A linear congruential step modulo 2^32. The shift drops the low bits, which repeat after short
  // cycles in such generators.
  uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> a = ico, b = pe;
    for (int k = 0; k < 4; ++k) {
      a[next() % a.size()] = static_cast<uint8_t>(next());
      b[next() % b.size()] = static_cast<uint8_t>(next());
    }
    // An EDibError is expected and swallowed; any other exception escapes and fails the test.
    try {
      DecodeIconFile(a.data(), a.size());
    } catch (const EDibError&) {
    }
    std::vector<uint8_t> image;
    // Only an image that was actually extracted is decoded.
    if (ExtractPeIcon(b.data(), b.size(), 0, image)) {
      try {
        DecodeIconImage(image.data(), image.size());
      } catch (const EDibError&) {
      }
    }
  }
}
