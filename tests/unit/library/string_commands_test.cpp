// The string commands at the edges of their texts, run from program text
// through the executor: positions at the last byte, lone lead bytes at the
// end, escapes as the last byte. These also run under the sanitizers, where
// a read past a text's end shows. The script cases in tests/scripts cover
// the commands' main paths.
#include <gtest/gtest.h>

#include <string>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "library/commands.h"

using namespace std::string_literals;

namespace pino {
namespace {

class StringCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterStringCommands);
      return true;
    }();
    (void)registered;
    frm.platform = &values;
    frm.dialogs = &dialogs;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    ErrorLog().Clear();
  }

  // Runs the lines (joined with CR LF); false when the run stopped with an
  // error.
  bool Run(std::initializer_list<std::string> lines) {
    frm.stoppedByError = false;
    frm.base.quitRequested = false;
    std::string source;
    for (const std::string& line : lines) source += line + "\r\n";
    PreprocessSource(frm.base, source);
    ProgText text = MakeProgText(source);
    frm.base.source = text;
    DefineLabels(frm.base, text, frm.base.fileName);
    frm.base.pc = ProgPos(text, 0);
    frm.RunProgram();
    return !frm.stoppedByError;
  }

  std::string Value(const char* name) { return frm.base.words.Global().GetValue(name, false); }
  std::string Sore() { return frm.Sore().GetValue(); }

  FixedPlatformValues values;
  ScriptedDialogHost dialogs;
  TfrmPino frm;
};

TEST_F(StringCommands, EdgesOfTheText) {
  struct Case {
    std::string statement;
    std::string value;
    const char* tag;
  } cases[] = {
      // X holds "a", 表 (0x95 0x5C) and a lone lead byte 0x95.
      {"Xの文字数", "3", "e"},
      {"Xのバイト数", "4", "e"},
      {"X,1のRIGHT", "\x95", "s"},
      {"X,2147483647のLEFT", "a表\x95", "s"},
      {"Xの中で3から9つ切り出す", "\x95", "s"},
      {"X=MIDB(X,4,2)", "", ""},
      {"Xの4を「CHAR」形式でバイナリ取得", "\x95", "s"},
      {"Xの1を「INT」形式でバイナリ取得", "-1789094559", "e"},
      {"Xの4を「CHAR*」形式でバイナリ取得", "\x95", "s"},
      {"Xのキーコード", "97", "e"},
      {"Xから2文字右端削除", "a", "s"},
      {"Xで『\\』の出現回数", "0", "e"},
      {"Xの『\\』を「/」に置換", "a表\x95", "s"},
      {"Xを『\\』で区切る", "a表\x95\r\n", "s"},
      {"Xから1番目の段落を切り出す", "a表\x95", "s"},
      {"Xを大文字変換", "A表\x95", "s"},
      {"Xを半角変換", "a表\x95", "s"},
      {"Xが全角か", "0", "e"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Run({"X=「a表」&CHR(149)", c.statement})) << c.statement << "\n" << ErrorLog().Text();
    if (c.statement.rfind("X=", 0) == 0) continue;
    EXPECT_EQ(Sore(), c.value) << c.statement;
    EXPECT_EQ(frm.Sore().typeTag, c.tag) << c.statement;
  }
}

// The cutters with the delimiter or escape character as the last byte, and
// a lone lead byte that would otherwise swallow it.
TEST_F(StringCommands, CuttersAtTheLastByte) {
  ASSERT_TRUE(Run({"A=『a\\』", "Aの「,」までを『\\』で判別して切り取る"}));
  EXPECT_EQ(Sore(), "a\\");
  EXPECT_EQ(Value("A"), "");
  ASSERT_TRUE(Run({"A=「x,」", "Aの「,」までを切り取る"}));
  EXPECT_EQ(Sore(), "x");
  EXPECT_EQ(Value("A"), "");
  ASSERT_TRUE(Run({"A=「<b>」", "Aの「<b>」から「<b>」までの範囲を切り取る"}));
  EXPECT_EQ(Sore(), "<b>");
  EXPECT_EQ(Value("A"), "");
  ASSERT_TRUE(Run({"A=「ab」&CHR(149)", "Aから5文字右端を切り取る"}));
  EXPECT_EQ(Sore(), "ab\x95");
  ASSERT_TRUE(Run({"P=「x{改行}」", "Pから1番目の段落を切り出す"}));
  EXPECT_EQ(Sore(), "x\r\n");
}

// A cut from a system constant leaves the constant as it is.
TEST_F(StringCommands, CuttersNeverWriteIntoConstants) {
  ASSERT_TRUE(Run({"属性なしの「2」までを切り取る"}));
  EXPECT_EQ(Sore(), "1");
  ASSERT_TRUE(Run({"属性なしから1文字左端を切り取る"}));
  EXPECT_EQ(Sore(), "1");
  EXPECT_EQ(Value("属性なし"), "128");
  EXPECT_FALSE(Run({"属性なしに2バイトを確保"}));
  EXPECT_FALSE(Run({"65を属性なしの1に「BYTE」形式でバイナリ設定"}));
  EXPECT_EQ(Value("属性なし"), "128");
}

// Byte access outside the text writes nothing and reads nothing.
TEST_F(StringCommands, BinaryOutsideTheText) {
  ASSERT_TRUE(Run({"Bに4バイトを確保"}));
  EXPECT_EQ(Value("B"), "\0\0\0\0"s);
  for (const char* bad : {"1をBの2に「DWORD」形式でバイナリ設定", "「abcd」をBの1に「CHAR*」形式でバイナリ設定",
                          "1をBの0に「BYTE」形式でバイナリ設定", "Bの4を「WORD」形式でバイナリ取得",
                          "Bの5を「CHAR*」形式でバイナリ取得", "Bの-2147483648を「DWORD」形式でバイナリ設定"}) {
    EXPECT_FALSE(Run({bad})) << bad;
    EXPECT_EQ(Value("B"), "\0\0\0\0"s) << bad;
  }
  ASSERT_TRUE(Run({"「abc」をBの1に「CHAR*」形式でバイナリ設定", "4294967295をBの1に「DWORD」形式でバイナリ設定"}));
  EXPECT_EQ(Value("B"), "\xff\xff\xff\xff"s);
}

}  // namespace
}  // namespace pino
