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
