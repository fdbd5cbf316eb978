#include "core/dialog_commands.h"

#include <gtest/gtest.h>

using namespace pino;

TEST(SayTextTest, LongTextsAreCutOnACharacterBoundary) {
  EXPECT_EQ(SayText(std::string(4095, 'a'), 8), std::string(4095, 'a'));
  EXPECT_EQ(SayText(std::string(5000, 'a'), 8), std::string(4095, 'a') + "...");
  // 2048 double-byte characters are 4096 bytes: the one that would straddle
  // byte 4095 is left out whole.
  std::string wide;
  for (int i = 0; i < 2048; ++i) wide += "\x82\xA0";
  const std::string shown = SayText(wide, 8);
  EXPECT_EQ(shown.size(), 4094u + 3u);
  EXPECT_EQ(shown.substr(4092), "\x82\xA0...");
  // "a" then 2048 of them: the cut lands exactly on a boundary.
  EXPECT_EQ(SayText("a" + wide, 8).size(), 4095u + 3u);
}

TEST(SayTextTest, TabsAndLineBreaks) {
  EXPECT_EQ(SayText("a\tb\nc", 4), "a   b\r\nc");
  EXPECT_EQ(SayText("a\n\nb", 4), "a\r\n\r\nb");
}
