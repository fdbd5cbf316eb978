// The command-line builder and the wrapper's file-list pieces.
#include "archive/cmd_opt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "archive_fakes.h"
#include "platform/text.h"

namespace pino {
namespace {

using test::TempFolder;

// The file is read in binary mode so that the "\r\n" line ends reach the comparison unchanged.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CmdOpt, Pieces) {
  struct Case {
    const char* what;
    std::function<void(TCmdOpt&)> add;
    std::string text;
  };
  // Each case runs on a fresh builder. Together they show that every piece starts with one blank,
  // that values are quoted, that a value of kNulText or -1 adds nothing, and that folders get a
  // backslash unless they already end in a backslash or "/".
  const Case cases[] = {
      {"text, also the first piece, after one blank", [](TCmdOpt& b) { b.AddText("x"); }, " x"},
      {"empty text still adds its blank", [](TCmdOpt& b) { b.AddText(""); }, " "},
      {"switch and value in one pair of quotes", [](TCmdOpt& b) { b.AddSwitch("w", "C:\\tmp\\"); }, " \"-wC:\\tmp\\\""},
      {"separate value",
       [](TCmdOpt& b) {
         // With SeparateValue the switch stays unquoted and only the value is quoted after a
         // blank.
         b.SeparateValue = true;
         b.AddSwitch("w", "C:\\tmp\\");
       },
       " -w \"C:\\tmp\\\""},
      {"a name starting with a blank is the switch itself", [](TCmdOpt& b) { b.AddSwitch(" --x=", "1"); },
       " \"--x=1\""},
      {"no name: the quoted value", [](TCmdOpt& b) { b.AddSwitch("", "a b.lzh"); }, " \"a b.lzh\""},
      {"NUL text: nothing", [](TCmdOpt& b) { b.AddSwitch("w", kNulText); }, ""},
      {"empty text: two quotes", [](TCmdOpt& b) { b.AddSwitch("", ""); }, " \"\""},
      {"number not given", [](TCmdOpt& b) { b.AddNumSwitch("r", -1); }, ""},
      {"number", [](TCmdOpt& b) { b.AddNumSwitch("r", 2); }, " -r2"},
      {"number zero", [](TCmdOpt& b) { b.AddNumSwitch("x", 0); }, " -x0"},
      {"long number switch", [](TCmdOpt& b) { b.AddNumSwitch("-check-all-path=", 1); }, " --check-all-path=1"},
      {"bool", [](TCmdOpt& b) { b.AddBoolSwitch("a", true), b.AddBoolSwitch("b", false); }, " -a"},
      {"folder gets a backslash", [](TCmdOpt& b) { b.AddFolder("", "C:\\out"); }, " \"C:\\out\\\""},
      {"folder ending in 表 gets one too", [](TCmdOpt& b) { b.AddFolder("", "C:\\表"); }, " \"C:\\表\\\""},
      {"folder ending in ソ\\ keeps its own", [](TCmdOpt& b) { b.AddFolder("", "C:\\ソ\\"); }, " \"C:\\ソ\\\""},
      {"folder ending in / gets nothing", [](TCmdOpt& b) { b.AddFolder("o", "/tmp/out/"); }, " \"-o/tmp/out/\""},
      {"empty and NUL folders", [](TCmdOpt& b) { b.AddFolder("w", ""), b.AddFolder("w", kNulText); }, ""},
      {"file names through the converter",
       [](TCmdOpt& b) {
         b.NameConverter = [](const std::string& s) { return "[" + s + "]"; };
         b.AddFileName("", "a.txt");
       },
       " \"[a.txt]\""},
      {"exclusions inline as switches",
       [](TCmdOpt& b) {
         // The empty name is skipped, so two switches are added and 2 is returned.
         EXPECT_EQ(b.AddFilesInline({std::vector<std::string>{"*.bak", "", "表*"}}, "jx"), 2);
       },
       " \"-jx*.bak\" \"-jx表*\""},
  };
  for (const Case& c : cases) {
    TCmdOpt builder;
    EXPECT_EQ(builder.Text, "");
    c.add(builder);
    EXPECT_EQ(builder.Text, c.text) << c.what;
  }
}

TEST(CmdOpt, ToStringListFlattensAndDropsEmptyNames) {
  // The arguments mix single names with a list, including empty names at both levels.
  const TFileNameArgs files{std::string("a.txt"), std::string(""), std::vector<std::string>{"b", "", "表"}};
  EXPECT_EQ(TCmdOpt::ToStringList(files), (std::vector<std::string>{"a.txt", "b", "表"}));
  // Passing true keeps the empty names in their places instead of dropping them.
  EXPECT_EQ(TCmdOpt::ToStringList(files, true), (std::vector<std::string>{"a.txt", "", "b", "", "表"}));
}

TEST(CmdOpt, ResponseFileBytesAndPiece) {
  TempFolder tmp;
  const std::string list = tmp.path() + "/リスト.txt";
  {
    // The list path is held in CP932 and converted to UTF-8 to reach the file. The old content
    // checks that the list file is overwritten, not appended to.
    std::ofstream old(platform::Cp932ToUtf8(list), std::ios::binary);
    old << "old content that must go";
  }
  TCmdOpt builder;
  builder.NameConverter = [](const std::string& s) { return s + "!"; };
  // Each name passes through the converter, is quoted, and ends in "\r\n". The return value counts
  // the names written.
  EXPECT_EQ(builder.WriteResponseFile({std::string("a b.txt"), std::vector<std::string>{"表.txt"}}, list), 2);
  EXPECT_EQ(ReadAll(platform::Cp932ToUtf8(list)), "\"a b.txt!\"\r\n\"表.txt!\"\r\n");
  // The builder gains one quoted "@" piece with the list path in its CP932 form.
  EXPECT_EQ(builder.Text, " \"@" + list + "\"");
  // A list file that cannot be written.
  const std::string bad = tmp.path() + "/none/list.txt";
  // The folder does not exist, so writing fails and an EArchiver naming the path is expected.
  try {
    builder.WriteResponseFile({std::string("a")}, bad);
    FAIL();
  } catch (const EArchiver& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル\"" + bad + "\"の、読み込みか書き込みに、失敗しました。");
  }
}

TEST(ArchiverFileList, InlineOrResponseFileThenUserFileList) {
  TempFolder tmp;
  TArchiverOptions options;
  const TFileNameArgs files{std::string("a.txt"), std::string("b.txt")};
  {
    TCmdOpt b;  // the flag without a response-file name: inline
    EXPECT_EQ(test::FakeArchiver::AddFileList(true, files, b, options), 2);
    EXPECT_EQ(b.Text, " \"a.txt\" \"b.txt\" ");
  }
  options.ResFileName = tmp.path() + "/r.txt";
  options.UserFileList = "c.txt";
  {
    TCmdOpt b;
    // With ResFileName set, the names go to that file, the builder gets the "@" piece, and
    // UserFileList is appended unquoted after a blank.
    EXPECT_EQ(test::FakeArchiver::AddFileList(true, files, b, options), 2);
    EXPECT_EQ(b.Text, " \"@" + options.ResFileName + "\" c.txt");
    EXPECT_EQ(ReadAll(options.ResFileName), "\"a.txt\"\r\n\"b.txt\"\r\n");
  }
  {
    TCmdOpt b;  // the flag not set: inline
    // Without the flag the names are inlined even though ResFileName is set, while UserFileList is
    // still appended.
    test::FakeArchiver::AddFileList(false, files, b, options);
    EXPECT_EQ(b.Text, " \"a.txt\" \"b.txt\" c.txt");
  }
}

}  // namespace
}  // namespace pino
