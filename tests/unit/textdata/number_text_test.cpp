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
  }
  pino::FormatNumberTo(out, 0.25);
  EXPECT_EQ(out, "0.25");
  pino::FormatNumberTo(out, -1e20);
  EXPECT_EQ(out, "-1E20");
}
