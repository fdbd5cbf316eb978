#include "textdata/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

using pino::FormatNumber;

TEST(NumberText, Formats) {
  struct Case { double value; const char* text; } cases[] = {
      {0, "0"}, {-0.0, "0"}, {3, "3"}, {-2, "-2"}, {0.5, "0.5"},
      {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {std::sqrt(2.0), "1.4142135623731"},
      {1e20, "1E20"}, {1e-7, "1E-7"}, {1.5e-7, "1.5E-7"}, {-2.5e21, "-2.5E21"},
      {1e-5, "0.00001"}, {0.000123, "0.000123"}, {999999999999999, "999999999999999"},
      {1e15, "1E15"}, {9.9999999999999999e14, "1E15"}, {123456.789, "123456.789"},
      {-1234567890123.25, "-1234567890123.25"}, {1e300, "1E300"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

// Integers are written digit pairs at a time; the extremes and the pair
// boundaries, and writing over a longer or a heap-held text.
TEST(NumberText, IntegersInPlace) {
  struct Case { int64_t value; const char* text; } cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {-5, "-5"}, {-10, "-10"},
      {1000000, "1000000"}, {-123456789, "-123456789"},
      {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
  };
  std::string out(100, 'x');
  for (const auto& c : cases) {
    pino::FormatIntegerTo(out, c.value);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(pino::FormatInteger(c.value), c.text);
    std::string after = "行";
    pino::AppendInteger(after, c.value);
    EXPECT_EQ(after, std::string("行") + c.text);
  }
  pino::FormatNumberTo(out, 0.25);
  EXPECT_EQ(out, "0.25");
  pino::FormatNumberTo(out, -1e20);
  EXPECT_EQ(out, "-1E20");
}

// Extended precision: the same 15 digits, over a range beyond a double's,
// and the reader takes what the writer wrote (as StrToNumber, it reads an
// exponent only after a fraction) and the lenient forms.
TEST(NumberText, ExtendedFormatsAndReads) {
  struct Case { long double value; const char* text; } cases[] = {
      {0.1L + 0.2L, "0.3"}, {1.0L / 3, "0.333333333333333"}, {1e400L, "1E400"},
      {-2.5e-4000L, "-2.5E-4000"}, {9223372036854775807.0L, "9.22337203685478E18"}, {42, "42"},
      {1e15L, "1E15"}, {123456.789L, "123456.789"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pino::FormatExtended(c.value), c.text);
    if (std::string_view(c.text).find('.') != std::string_view::npos || std::string_view(c.text).find('E') == std::string_view::npos) {
      EXPECT_EQ(pino::FormatExtended(pino::StrToExtended(c.text)), c.text);
    }
  }
  EXPECT_EQ(pino::FormatExtended(pino::StrToExtended("1.0E400")), "1E400");
  EXPECT_EQ(pino::StrToExtended("9223372036854775807"), 9223372036854775807.0L);
  EXPECT_EQ(pino::StrToExtended(" １,２３4.5 "), 1234.5L);
  EXPECT_EQ(pino::StrToExtended("$FF"), 255.0L);
  EXPECT_EQ(pino::StrToExtended("abc"), 0.0L);
  EXPECT_EQ(pino::StrToExtended(""), 0.0L);
  // The first character decides before any conversion: in full width a
  // blank, a comma, a sign or "$" still starts a number.
  struct { const char* text; long double want; } firsts[] = {
      {"金", 0}, {"ｱ1", 0}, {"表1", 0}, {"\x82", 0}, {"　５", 5}, {"，５", 5}, {"＄１Ａ", 26}, {"－．５", -0.5}, {"x1", 0},
  };
  for (const auto& f : firsts) EXPECT_EQ(pino::StrToExtended(f.text), f.want) << f.text;
  EXPECT_TRUE(std::isinf(pino::StrToExtended("1.0E5000")));
  EXPECT_EQ(pino::StrToExtended("1.0E-5000"), 0.0L);
}

// The quick reader gives what the full reader gives, and leaves what it
// cannot read exactly to it.
TEST(NumberText, PlainDecimalsReadExactly) {
  for (const char* text : {"0.1", "-0.25", "123456.789", "1E20", "2.5E-7", "9223372036854775807",
                           "0.333333333333333", "1.79769313486232E-12", "-0"}) {
    long double quick = -1;
    ASSERT_TRUE(pino::TryPlainDecimal(text, quick)) << text;
    std::string full(text);
    if (const size_t e = full.find('E'); e != std::string::npos && full.find('.') == std::string::npos)
      full.insert(e, ".0");
    EXPECT_EQ(quick, pino::StrToExtended(full)) << text;
  }
  long double untouched = 5;
  for (const char* text : {"", "-", ".", "1,000", " 1", "1E", "1E400", "12345678901234567890", "$10", "1x"})
    EXPECT_FALSE(pino::TryPlainDecimal(text, untouched)) << text;
  EXPECT_EQ(untouched, 5);
}
