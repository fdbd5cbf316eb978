/*
 * Table-driven tests for three parsers of drawing-settings text: ReadIntegerText for 32-bit
 * integers in decimal or hex, ParseColorValue for "#RRGGBB" or numeric colors, and ParseFontSpec
 * for "face|style|size" text.
 */
#include "core/drawing_settings.h"

#include <gtest/gtest.h>

using namespace pino;

namespace {

TEST(ReadIntegerTextTest, Forms) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},         {"  -7", true, -7},        {"+3", true, 3},
      {"$1F", true, 31},        {"x1f", true, 31},         {"0X10", true, 16},
      {"-$10", true, -16},      {"$FFFFFFFF", true, -1},   {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
      {"$100000000", false, 0}, {"", false, 0},           {"$", false, 0},
      {"12 ", false, 0},        {"1.5", false, 0},         {"abc", false, 0},
      {"１２", false, 0},        {"0x", false, 0},
  };
  for (const Case& c : cases) {
    int value = 99;
    EXPECT_EQ(ReadIntegerText(c.text, value), c.ok) << c.text;
    // A rejected text leaves the preset 99 untouched. Hex forms ("$", "x", "0X") fill 32 bits, so
    // "$FFFFFFFF" reads as -1, while decimal 2147483648 is refused.
    EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
  }
}

TEST(ParseColorValueTest, HashFormAndNumbers) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"#FF0000", 0x0000FF}, {"#00ff00", 0x00FF00}, {"#0000FF", 0xFF0000}, {"#123456", 0x563412},
      {"#FF", 0x0000FF},     {"#F", 0x00000F},      {"#GG00FF", 0xFF0000}, {"#", 0},
      {"255", 255},          {"$FF0000", 0xFF0000}, {" 16", 16},           {"赤", 0},
      {"", 0},
  };
  // "#RRGGBB" is reversed into 0xBBGGRR, so "#123456" gives 0x563412. "#FF" gives 0x0000FF and
  // "#F" gives 0x00000F, and "GG" reads as 00. Other texts are read as integers, or 0 when that
  // fails.
  for (const Case& c : cases) EXPECT_EQ(ParseColorValue(c.text), c.value) << c.text;
}

TEST(ParseFontSpecTest, FieldsStylesAndSizes) {
  struct Case {
    const char* text;
    const char* face;
    bool bold, italic, underline;
    int size;
  } cases[] = {
      {"ＭＳ 明朝|太字下線|12", "ＭＳ 明朝", true, false, true, 12},
      {"ＭＳ 明朝||12", "ＭＳ 明朝", false, false, false, 12},
      {"ＭＳ 明朝", "ＭＳ 明朝", false, false, false, 0},
      {"　ＭＳ　明朝 ｜斜体ボールド｜１０．７", "ＭＳ 明朝", true, true, false, 10},
      {"Arial|ﾎﾞｰﾙﾄﾞ ｱﾝﾀﾞｰﾗｲﾝ|8", "Arial", true, false, true, 8},
      {"Arial|イタリック|-3", "Arial", false, true, false, 0},
      {"Arial|普通|x", "Arial", false, false, false, 0},
      {"", "ＭＳ ゴシック", false, false, false, 0},
      {"|罫線|9", "ＭＳ ゴシック", false, false, true, 9},
  };
  // Full-width spaces, bars and digits are accepted, and "１０．７" gives size 10. Negative or
  // non-numeric sizes give 0, and an empty face falls back to ＭＳ ゴシック. Words such as 斜体, ボールド,
  // ﾎﾞｰﾙﾄﾞ and 罫線 set the styles.
  for (const Case& c : cases) {
    const FontSpec f = ParseFontSpec(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(f.face, c.face);
    EXPECT_EQ(f.bold, c.bold);
    EXPECT_EQ(f.italic, c.italic);
    EXPECT_EQ(f.underline, c.underline);
    EXPECT_EQ(f.size, c.size);
  }
}

}  // namespace
