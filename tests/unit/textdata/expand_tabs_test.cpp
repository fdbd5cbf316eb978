#include "textdata/expand_tabs.h"

#include <gtest/gtest.h>

using namespace pino;

namespace {

struct Case {
  const char* text;
  int width;
  const char* expected;
};

// "\x82\xa0" is あ: two bytes, two columns.
const Case kCases[] = {
    {"", 8, ""},
    {"\tx", 8, "        x"},
    {"ab\tx", 4, "ab  x"},
    {"abcd\tx", 4, "abcd    x"},
    {"\x82\xa0\tx", 4, "\x82\xa0  x"},           // a double-byte character counts two
    {"\x82\x09\tx", 4, "\x82\x09  x"},            // a trail byte 0x09 is no tab
    {"a\tb\r\n\tc", 4, "a   b\r\n    c"},          // the column restarts after a break
    {"a\nb", 8, "a\r\nb"},
    {"a\rb", 8, "a\r\nb"},
    {"a\r\nb", 8, "a\r\nb"},
    {"a\n\nb", 8, "a\r\n\r\nb"},                 // a blank line survives
    {"a\r\rb", 8, "a\r\n\r\nb"},
    {"a\n\rb", 8, "a\r\n\r\nb"},                 // LF CR is two breaks
    {"a\r\n\r\nb", 8, "a\r\n\r\nb"},
    {"a\t", 0, "a "},                            // no usable width: one space
    {"x\x82", 8, "x\x82"},                       // a lead byte at the end stays
};

TEST(ExpandTabsTest, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ExpandTabs(c.text, c.width), c.expected) << "text: " << c.text << " width " << c.width;
  }
}

}  // namespace
