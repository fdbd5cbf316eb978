#include "gui/model/mag_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pino;

namespace {

void Put16(std::vector<uint8_t>& f, size_t at, unsigned v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An 8 x 1 picture at 16 colours, pixels 1 2 1 2 1 2 1 2, worked out by
// hand: the first unit (bytes 12 12) is pixel data, the second copies the
// unit one to the left (flag 1), so flag A has its first bit set and flag B
// holds 0x01.
std::vector<uint8_t> HandMadeFile() {
  std::string head = "MAKI02  roqP " + std::string("hand") + std::string(14, ' ') + " ";
  head += "note";  // the comment
  head += '\x1A';
  std::vector<uint8_t> f(head.begin(), head.end());
  const size_t base = f.size();
  f.resize(base + 32 + 48 + 4, 0);
  Put16(f, base + 8, 7);    // right
  Put16(f, base + 10, 0);   // bottom
  Put32(f, base + 12, 80);  // flag A
  Put32(f, base + 16, 81);  // flag B
  Put32(f, base + 20, 1);
  Put32(f, base + 24, 82);  // pixel data
  Put32(f, base + 28, 2);
  f[base + 32 + 3 * 1 + 1] = 255;  // colour 1: red (stored green, red, blue)
  f[base + 32 + 3 * 2 + 0] = 200;  // colour 2: green 200, red 10, blue 20
  f[base + 32 + 3 * 2 + 1] = 10;
  f[base + 32 + 3 * 2 + 2] = 20;
  f[base + 80] = 0x80;
  f[base + 81] = 0x01;
  f[base + 82] = 0x12;
  f[base + 83] = 0x12;
  return f;
}

std::string MessageOf(const std::vector<uint8_t>& bytes) {
  try {
    TMagImage image;
    image.Load(bytes);
  } catch (const EMagError& e) {
    return e.what();
  }
  return "loaded";
}

}  // namespace

TEST(MagImageTest, DecodesAHandMadeFile) {
  TMagImage image;
  image.Load(HandMadeFile());
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.Height(), 1);
  EXPECT_EQ(image.colors, TMagColors::k16);
  EXPECT_EQ(image.Indices(), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 2}));
  ASSERT_EQ(image.Palette().size(), 16u);
  EXPECT_EQ(image.Palette()[1].r, 255);
  EXPECT_EQ(image.Palette()[1].g, 0);
  EXPECT_EQ(image.Palette()[2].r, 10);
  EXPECT_EQ(image.Palette()[2].g, 200);
  EXPECT_EQ(image.Palette()[2].b, 20);
  EXPECT_EQ(image.userName, "hand");
  EXPECT_EQ(image.comment, "note");
  // Nothing changed: the loaded bytes go back out as they came.
  EXPECT_EQ(image.Save(), HandMadeFile());
}

TEST(MagImageTest, RoundTripKeepsPictureAndFields) {
  struct Case {
    int bits, width, storedWidth;
  };
  for (const Case c : {Case{4, 10, 16}, Case{8, 10, 12}, Case{4, 8, 8}, Case{8, 37, 40}}) {
    const int height = 5, colours = 1 << c.bits;
    std::vector<TRgb> palette(colours);
    for (int i = 0; i < colours; ++i)
      palette[i] = TRgb{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)};
    std::vector<uint8_t> indices(static_cast<size_t>(c.width) * height);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i * i / 3 + i / 7) % colours);
    TMagImage out;
    out.Assign(c.width, height, c.bits, palette, indices);
    out.userName = "ユーザー名ソ";
    out.comment = "odd";  // written with a space added
    out.line200 = true;
    out.top = 3;
    out.left = 16;
    const std::vector<uint8_t> file = out.Save();

    TMagImage in;
    in.Load(file);
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " wide");
    ASSERT_EQ(in.Width(), c.storedWidth);
    ASSERT_EQ(in.Height(), height);
    EXPECT_EQ(in.Bits(), c.bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < c.storedWidth; ++x)
        ASSERT_EQ(in.Indices()[y * c.storedWidth + x], x < c.width ? indices[y * c.width + x] : 0) << x << "," << y;
    for (int i = 0; i < colours; ++i) {
      EXPECT_EQ(in.Palette()[i].r, palette[i].r);
      EXPECT_EQ(in.Palette()[i].g, palette[i].g);
      EXPECT_EQ(in.Palette()[i].b, palette[i].b);
    }
    EXPECT_EQ(in.userName, "ユーザー名ソ");
    EXPECT_EQ(in.comment, "odd ");
    EXPECT_TRUE(in.line200);
    EXPECT_EQ(in.top, 3);
    EXPECT_EQ(in.left, 16);
    EXPECT_EQ(in.Save(), file);
  }
}

TEST(MagImageTest, OneColourStoresOnlyTheFirstUnit) {
  TMagImage image;
  image.Assign(16, 4, 4, std::vector<TRgb>(16), std::vector<uint8_t>(64, 5));
  const std::vector<uint8_t> file = image.Save();
  size_t base = 32;
  while (file[base] != 0x1A) ++base;
  ++base;
  const auto at = [&](size_t offset) { return file[base + offset] | (file[base + offset + 1] << 8); };
  // Pixel data: one unit, bytes 55 55.
  EXPECT_EQ(at(28), 2);
  EXPECT_EQ(file[base + at(24)], 0x55);
  EXPECT_EQ(file[base + at(24) + 1], 0x55);
  // Flag B: the first row's second unit copies position 1 (one unit to the
  // left) and so do the third and fourth (flags 0x01, 0x11); on the second
  // row the first unit copies the row above (flag 4), a change of 0x40 in
  // the first flag byte; nothing changes after that.
  EXPECT_EQ(at(20), 3);
  EXPECT_EQ(file[base + at(16)], 0x01);
  EXPECT_EQ(file[base + at(16) + 1], 0x11);
  EXPECT_EQ(file[base + at(16) + 2], 0x40);
  // Flag A: 8 flag bits, in 2 bytes (an even count); bits for changes only.
  EXPECT_EQ(at(16) - at(12), 2);
  EXPECT_EQ(file[base + at(12)], 0xE0);
  EXPECT_EQ(file[base + at(12) + 1], 0);
}

TEST(MagImageTest, BadFilesFailCleanly) {
  std::vector<uint8_t> wrong = HandMadeFile();
  wrong[5] = '3';
  EXPECT_EQ(MessageOf(wrong), "MAG image error:is not MAG.");
  EXPECT_EQ(MessageOf({}), "MAG image error:is not MAG.");

  // Every shorter piece of a real file fails with an error, never reads
  // past what it has.
  TMagImage image;
  std::vector<uint8_t> pixels(24 * 6);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 13);
  image.Assign(24, 6, 8, std::vector<TRgb>(256), pixels);
  const std::vector<uint8_t> file = image.Save();
  for (size_t n = 0; n < file.size(); ++n) {
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
    EXPECT_NE(MessageOf(cut), "loaded") << n;
  }

  // A copy from above the first row, and one from left of the row start.
  std::vector<uint8_t> above = HandMadeFile();
  above[above.size() - 3] = 0x40;  // flag 4: one row up
  EXPECT_EQ(MessageOf(above), "MAG image error:data is broken.");
  std::vector<uint8_t> left = HandMadeFile();
  left[left.size() - 3] = 0x10;  // the first unit copies one unit to its left
  EXPECT_EQ(MessageOf(left), "MAG image error:data is broken.");

  // A header asking for a huge picture in a small file is refused before
  // anything is made.
  std::vector<uint8_t> huge = HandMadeFile();
  const size_t base = 32 + 4 + 1;
  Put16(huge, base + 8, 30000);
  Put16(huge, base + 10, 30000);
  EXPECT_EQ(MessageOf(huge), "MAG image error:data is broken.");
}

TEST(MagImageTest, InvalidOperations) {
  TMagImage image;
  try {
    image.Save();
    FAIL() << "saved an empty picture";
  } catch (const EInvalidMagOperation& e) {
    EXPECT_STREQ(e.what(), "MAG invaild operation:not have DIB");
  }
  image.Assign(8, 8, 4, {}, {});
  image.left = 65530;
  EXPECT_THROW(image.SetWidth(8), EInvalidMagOperation);
  image.top = 65530;
  try {
    image.SetHeight(8);
    FAIL() << "height beyond the coordinates";
  } catch (const EInvalidMagOperation& e) {
    EXPECT_STREQ(e.what(), "MAG invaild operation:range over");
  }
  image.left = image.top = 0;
  image.SetWidth(10);
  EXPECT_EQ(image.Width(), 16);
}

// Files with bytes changed at random (a fixed sequence) load or fail with
// an error; the sanitizer build catches any read outside them.
TEST(MagImageTest, MutatedFilesNeverReadOutside) {
  TMagImage source;
  std::vector<uint8_t> pixels(16 * 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  source.Assign(16, 8, 4, std::vector<TRgb>(16), pixels);
  const std::vector<uint8_t> file = source.Save();
  uint32_t seed = 777;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = file;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1103515245u + 12345u;
      const size_t at = (seed >> 8) % bytes.size();
      seed = seed * 1103515245u + 12345u;
      bytes[at] = static_cast<uint8_t>(seed >> 16);
    }
    TMagImage image;
    try {
      image.Load(bytes);
      EXPECT_EQ(image.Indices().size(), static_cast<size_t>(image.Width()) * image.Height());
    } catch (const EMagError&) {
    }
  }
}
