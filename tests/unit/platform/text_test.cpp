#include "platform/text.h"

#include <gtest/gtest.h>

using pino::platform::Cp932ToUtf8;
using pino::platform::IsValidUtf8;
using pino::platform::Utf8ToCp932;

// Expected bytes were taken from Python's cp932 codec.
TEST(PlatformText, Cp932ToUtf8KnownCharacters) {
  struct Case { std::string sjis, utf8; } cases[] = {
      {"abc", "abc"},
      {"\x5c", "\x5c"},                     // backslash stays a backslash under CP932
      {"\x7e", "\x7e"},
      {"\x82\xa0", "\xe3\x81\x82"},         // あ
      {"\x81\x60", "\xef\xbd\x9e"},         // ～ (full-width tilde in CP932)
      {"\x87\x40", "\xe2\x91\xa0"},         // ①
      {"\xfa\x40", "\xe2\x85\xb0"},         // ⅰ (IBM extension row)
      {"\xb1", "\xef\xbd\xb1"},             // ｱ
      {"\x95\x5c", "\xe8\xa1\xa8"},         // 表: trail byte 0x5C
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(c.sjis), c.utf8) << c.sjis;
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.sjis) << c.utf8;
  }
}

// Rows 0xED/0xEE repeat IBM extensions; like Windows, the way back picks the
// IBM row.
TEST(PlatformText, NecSelectedRowsDecodeAndReturnAsIbmRow) {
  EXPECT_EQ(Cp932ToUtf8("\xed\x40"), "\xe7\xba\x8a");  // 纊
  EXPECT_EQ(Utf8ToCp932("\xe7\xba\x8a"), "\xfa\x5c");
}

// String literals are compiled to CP932.
TEST(PlatformText, LiteralsAreCp932) {
  EXPECT_EQ(std::string("表「あ」"), "\x95\x5c\x81\x75\x82\xa0\x81\x76");
}

TEST(PlatformText, RejectedBytesRoundTrip) {
  const std::string cases[] = {
      std::string("\x80", 1), std::string("\xa0", 1), std::string("\xfd\xfe\xff", 3),
      std::string("a\x81", 2),        // lead byte at the end
      std::string("\x81\x20x", 3),    // broken pair
      std::string("\x82\xa0\x80\x82\xa2", 5),
      std::string("\xee\xed\x41", 3),  // unassigned pair; 0xED 0x41 alone is a character
  };
  for (const auto& s : cases) {
    std::string u = Cp932ToUtf8(s);
    EXPECT_TRUE(IsValidUtf8(u));
    EXPECT_EQ(Utf8ToCp932(u), s);
  }
}

TEST(PlatformText, Utf8ToCp932Unencodable) {
  EXPECT_EQ(Utf8ToCp932("a\xf0\x9f\x98\x80" "b"), "a?b");  // emoji
  EXPECT_EQ(Utf8ToCp932("a\xff" "b"), "a?b");               // invalid UTF-8
  EXPECT_FALSE(IsValidUtf8("\xe3\x81"));
  EXPECT_TRUE(IsValidUtf8("\xe3\x81\x82"));
}

// An ASCII text, or the ASCII run before the first other byte, crosses as
// it is, at every length around the eight bytes read at a time; what
// follows converts as before.
TEST(PlatformText, AsciiRunsCrossAsTheyAre) {
  for (size_t n = 0; n < 20; ++n) {
    const std::string ascii = std::string(n, 'a') + std::string("\x00\\~\x7f", 4);
    EXPECT_EQ(Cp932ToUtf8(ascii), ascii) << n;
    EXPECT_EQ(Utf8ToCp932(ascii), ascii) << n;
    EXPECT_EQ(Cp932ToUtf8(ascii + "\x95\x5c" "x\x80"), ascii + "\xe8\xa1\xa8" "x\xef\x9e\x80") << n;
    EXPECT_EQ(Utf8ToCp932(ascii + "\xe8\xa1\xa8" "\\\xff"), ascii + "\x95\x5c\\?") << n;
  }
}
