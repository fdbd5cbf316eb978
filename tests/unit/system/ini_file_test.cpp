// Private-profile files: what is read and written where, the lines that
// stay as they were, and sections too large for a scan per key.
#include "system/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "mix_test_util.h"

namespace pino {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(IniFileTest, ReadsAndWritesInPlaceKeepingEverythingElse) {
  TempFolder tmp;
  const std::string path = tmp / "a.ini";
  WriteFile(path,
            "; head\r\n"
            "[One]\r\n"
            "Key = \"quoted\" \r\n"
            "; note=no key\r\n"
            "\r\n"
            "other=1\r\n"
            "key=second of the name\r\n"
            "\r\n"
            "\r\n"
            "[\x83\x61]\r\n"
            "a=\x95\x5c\r\n"
            "[one]\r\n"
            "later=hidden\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("ONE", "KEY", "d"), "quoted");
  EXPECT_EQ(ini.ReadString(" one ", "note", "d"), "d");
  EXPECT_EQ(ini.ReadString("one", "later", "d"), "d");  // only the first section of a name is seen
  EXPECT_EQ(ini.ReadString("\x83\x61", "A", "d"), "\x95\x5c");
  EXPECT_FALSE(ini.SectionExists("\x83\x41"));  // a trail byte is no letter to fold
  EXPECT_EQ(ini.ReadSection("one"), (std::vector<std::string>{"Key", "other", "key"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "\x83\x61", "one"}));
  EXPECT_EQ(ini.KeyCount("One"), 3u);

  ini.WriteString("one", "key", "new");   // the first line of the name
  ini.WriteString("one", "added", "x");   // before the blank lines that part the sections
  ini.DeleteKey("one", "other");
  ini.WriteString("Two", "b", "2");       // a new section at the end
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ini.KeyCount("One"), 3u);
  ASSERT_TRUE(ini.UpdateFile());
  const std::string expected =
      "; head\r\n"
      "[One]\r\n"
      "key=new\r\n"
      "; note=no key\r\n"
      "\r\n"
      "key=second of the name\r\n"
      "added=x\r\n"
      "\r\n"
      "\r\n"
      "[\x83\x61]\r\n"
      "a=\x95\x5c\r\n"
      "[one]\r\n"
      "later=hidden\r\n"
      "[Two]\r\n"
      "b=2\r\n";
  EXPECT_EQ(ReadFile(path), expected);

  // A deleted key's next line of the same name is the key now; one added
  // again goes at the end.
  TIniFile again(path);
  again.DeleteKey("one", "key");
  EXPECT_EQ(again.ReadString("one", "key", "d"), "second of the name");
  again.DeleteKey("one", "key");
  EXPECT_FALSE(again.ValueExists("one", "key"));
  again.WriteString("one", "KEY", "back");
  EXPECT_EQ(again.ReadString("one", "key", "d"), "back");
  // Erasing the first section of a name shows the second.
  again.EraseSection("ONE");
  EXPECT_EQ(again.ReadString("one", "later", "d"), "hidden");
  EXPECT_EQ(again.Text(), "; head\r\n[\x83\x61]\r\na=\x95\x5c\r\n[one]\r\nlater=hidden\r\n[Two]\r\nb=2\r\n");
}

// A section of 200,000 keys written one key at a time, read back key by key,
// rewritten and cut down: with a scan of the section per key this is
// 10^10 line comparisons, with the index it is a moment.
TEST(IniFileTest, LargeSectionIsWrittenAndReadKeyByKey) {
  TempFolder tmp;
  const std::string path = tmp / "big.ini";
  WriteFile(path, "[before]\r\nx=1\r\n\r\n[after]\r\ny=2\r\n");
  constexpr int kKeys = 200000;
  {
    TIniFile ini(path);
    for (int i = 0; i < kKeys; ++i) ini.WriteString("before", "k" + std::to_string(i), std::to_string(i));
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile ini(path);
  EXPECT_EQ(ini.KeyCount("before"), static_cast<size_t>(kKeys) + 1);
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_TRUE(ini.ValueExists("BEFORE", "K" + std::to_string(i)));
    ASSERT_EQ(ini.ReadString("before", "k" + std::to_string(i), ""), std::to_string(i));
  }
  for (int i = 0; i < kKeys; ++i) ini.WriteString("before", "k" + std::to_string(i), "v");
  for (int i = kKeys - 1; i >= 10; --i) ini.DeleteKey("before", "k" + std::to_string(i));
  EXPECT_EQ(ini.KeyCount("before"), 11u);
  EXPECT_EQ(ini.ReadString("after", "y", ""), "2");
  const std::string text = ini.Text();
  const std::string start = "[before]\r\nx=1\r\nk0=v\r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  const std::string end = "k9=v\r\n\r\n[after]\r\ny=2\r\n";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

}  // namespace
}  // namespace pino
