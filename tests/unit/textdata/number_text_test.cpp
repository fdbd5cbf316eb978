#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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
    double quickDouble = -1;
    if (pino::TryPlainDecimal(text, quickDouble)) {
      EXPECT_EQ(quickDouble, pino::StrToNumber(full)) << text;
    }
  }
  long double untouched = 5;
  double untouchedDouble = 5;
  const std::string longZeros = std::string(300, '0') + "1";
  for (const char* text : {"", "-", ".", "1,000", " 1", "1E", "1E400", "12345678901234567890", "$10", "1x",
                           longZeros.c_str()}) {
    EXPECT_FALSE(pino::TryPlainDecimal(text, untouched)) << text;
    EXPECT_FALSE(pino::TryPlainDecimal(text, untouchedDouble)) << text;
  }
  EXPECT_EQ(untouched, 5);
  // Beyond what one operation reads exactly as a double: left to the reader.
  for (const char* text : {"9007199254740993", "1.5E24", "1E-23", "12345678901234567.8"})
    EXPECT_FALSE(pino::TryPlainDecimal(text, untouchedDouble)) << text;
  EXPECT_EQ(untouchedDouble, 5);
}

namespace {

// The notation written from the text of "%.14e" the slow, obvious way.
std::string ReferenceText(double value) {
  if (value == 0) return "0";
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string text(buf);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (digits.size() <= static_cast<size_t>(exponent) + 1) {
    out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
  }
  return out;
}

}  // namespace

// Fractions are written from their 15 digits without a detour through
// printf's text: the same text, across the range, at the edges of the
// notations, at ties of the 16th digit and where 999...9 rounds up.
TEST(NumberText, FractionsWrittenAsPrintfRoundsThem) {
  std::vector<double> values = {0.1 + 0.2, 1e-5, 9.999999999999995e-6, 0.0000100000000000005, 1e15, 1e16,
                                9.9999999999999995e14, 999999999999999.5, 99999999999999.95, 100000000000000.5,
                                1e-8, 9.99999999999999e-9, 1e28, 9.9999999999999995e27, 1e-300, 5e-324,
                                2.2250738585072014e-308, 1.7976931348623157e308, 123456789012.3125,
                                0.000123, 1.5e-7, 2.5e21, 1.0 / 3};
  std::mt19937_64 random(78);
  for (int i = 0; i < 200000; ++i) {
    const double d = std::bit_cast<double>(random());
    if (!std::isnan(d) && !std::isinf(d)) values.push_back(d);
    values.push_back(static_cast<double>(random() % 2000000) / 1000 - static_cast<double>(random() % 100000) / 7);
    values.push_back(std::ldexp(static_cast<double>(random() % 900000000000000ULL + 100000000000000ULL) + 0.5,
                                static_cast<int>(random() % 120) - 60));
  }
  for (int e = -12; e <= 30; ++e) {
    double p = std::pow(10.0, e);
    for (int i = 0; i < 8; ++i) {
      values.insert(values.end(), {p, -p});
      p = std::nextafter(p, 0.0);
    }
  }
  for (const double v : values) {
    for (const double x : {v, -v}) {
      std::string out = "reused room";
      pino::FormatNumberTo(out, x);
      ASSERT_EQ(out, ReferenceText(x)) << std::hexfloat << x;
      ASSERT_EQ(pino::FormatExtended(x), out);
      // Read back as a double, the quick reader gives what the reader gives.
      std::string full = out;
      if (const size_t e = full.find('E'); e != std::string::npos && full.find('.') == std::string::npos)
        full.insert(e, ".0");
      if (double quick; pino::TryPlainDecimal(out, quick)) {
        ASSERT_EQ(quick, pino::StrToNumber(full)) << out;
      }
    }
  }
}
