#include "textdata/value_format.h"

#include <gtest/gtest.h>

#include <string>

#include "textdata/sjis_string.h"

namespace pino {
namespace {

TEST(ValueFormat, OneConversion) {
  struct Case {
    const char* format;
    const char* value;
    const char* expected;
  } cases[] = {
      // "f" or "m" anywhere: a number with decimals.
      {"%.2f", "3.14159", "3.14"},
      {"%f", "2", "2.000000"},
      {"%08.3f", "-3.14159", "-003.142"},
      {"%+.1f", "2", "+2.0"},
      {"%.3e|m", "12345", "1.234e+04|m"},
      {"%g f", "0.0001", "0.0001 f"},
      // else "d": an integer cut toward zero.
      {"%.3d", "7", "007"},
      {"%3d", "7", "  7"},
      {"%-4d|", "7", "7   |"},
      {"%05d", "-42", "-0042"},
      {"%d", "-3.9", "-3"},
      {"%x d", "255", "ff d"},
      {"%#X d", "255", "0XFF d"},
      {"%o d", "8", "10 d"},
      {"%u d", "-1", "18446744073709551615 d"},
      {"%d", "abc", "0"},
      // else a text; the precision cuts whole characters.
      {"[%5s]", "ab", "[   ab]"},
      {"[%-5s]", "ab", "[ab   ]"},
      {"%.3s", "表ソ", "表"},
      {"%s", "100%", "100%"},
      {"100%% %s", "x", "100% x"},
      {"no conversion", "x", "no conversion"},
      // A "%" that is the trail byte of a double-byte character is literal
      // text (0x8125 is no character, but 表 then "%" shows the stepping).
      {"表%s", "x", "表x"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValueText(c.format, c.value), c.expected) << c.format;
}

TEST(ValueFormat, BadFormats) {
  const char* bad[] = {
      "of %s",      // the "f" makes the value a number: %s does not fit
      "%d %d",      // two conversions
      "%s %s",
      "%x",         // no "d": the value is a text
      "%",          // nothing after "%"
      "%5",
      "%q d",       // unknown letter
      "%*d",        // no width from arguments
      "%99999999d", // width beyond reason
      "%.2f %d",
  };
  for (const char* f : bad) EXPECT_THROW(FormatValueText(f, "1"), ETextError) << f;
}

TEST(ValueFormat, IntegerOutOfRange) {
  EXPECT_THROW(FormatValueText("%d", "99999999999999999999"), ETextError);
  EXPECT_EQ(FormatValueText("%d", "-9223372036854775808"), "-9223372036854775808");
}

}  // namespace
}  // namespace pino
