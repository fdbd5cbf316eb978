#include "core/errors.h"

#include <gtest/gtest.h>

#include "core/pino_base.h"

namespace pino {
namespace {

class ErrorCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorLog().Clear();
    base.Held(HeldWord::ErrorLine) = THashNode::CreateVariable("エラー行", true, -1, "");
    // Converted text: line 1, line 2, a two-line string on lines 3-4, line 5
    // without a final line break.
    text = MakeProgText("A=1\r\n1:B=2\r\n2:C=\"x\r\ny\"\r\n4:D");
  }
  void At(std::string_view marker) { base.pc = ProgPos(text, text->find(marker)); }

  TPinoBase base;
  ProgText text;
};

TEST_F(ErrorCore, CurrentLineNumberReadsTheNextLineMark) {
  struct Case {
    const char* marker;
    int line;
  } cases[] = {
      {"A=1", 1},
      {"B=2", 2},
      {"\r\n1:", 1},  // at the line break that ends line 1
      {"x\r\n", 99},  // the next break is inside the string (no mark): kept
      {"y\"", 4},
      {"D", 5},       // last line, no line break after it
  };
  for (const auto& c : cases) {
    base.currentLine = 99;
    At(c.marker);
    EXPECT_EQ(CurrentLineNumber(base), c.line) << c.marker;
    EXPECT_EQ(base.currentLine, c.line);
  }
  base.pc = ProgPos();
  base.currentLine = 7;
  EXPECT_EQ(CurrentLineNumber(base), 7);
  // A text without any line mark keeps the previous line.
  base.pc = ProgPos(MakeProgText("A=1"), 1);
  EXPECT_EQ(CurrentLineNumber(base), 7);
}

TEST_F(ErrorCore, ErrorLineNeverUsesUserTextAsFormat) {
  base.fileName = "C:\\50%s\\100%d.pnt";
  At("B=2");
  EXPECT_EQ(FormatErrorMsg(base, "%s%d%% done"), "[エラー] 100%d.pnt(2行目): %s%d%% done");
  EXPECT_EQ(base.Held(HeldWord::ErrorLine)->Text(), "2");

  At("D");
  EXPECT_EQ(FormatErrorMsg(base, "\"%s\"は未定義の命令です。(%d)", "a%s", 3),
            "[エラー] 100%d.pnt(5行目): \"a%s\"は未定義の命令です。(3)");
  EXPECT_EQ(base.Held(HeldWord::ErrorLine)->Text(), "5");
  EXPECT_EQ(FormatText("%s,%d,%x,%%,%s", {"1%", 2}), "1%,2,%x,%,%s");
}

TEST_F(ErrorCore, EPinoAndWarningsGoToTheLog) {
  base.fileName = "dir/t.pnt";
  At("B=2");
  try {
    throw EPino(FormatErrorMsg(base, "ラベル\"%s\"はありません。", "x"));
  } catch (const EPino& e) {
    EXPECT_STREQ(e.what(), "[エラー] t.pnt(2行目): ラベル\"x\"はありません。");
  }
  int shown = 0;
  base.showWarningWindow = [&] { ++shown; };
  ReportWarning(base, "\"%s,%s\"は、未定義です。", "ボタン1", "ソート");
  EXPECT_EQ(shown, 0);
  base.debugFlag = true;
  ReportWarning(base, "w");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ErrorLog().Text(),
            "[エラー] t.pnt(2行目): ラベル\"x\"はありません。\r\n"
            "[注　意] t.pnt(2行目): \"ボタン1,ソート\"は、未定義です。\r\n"
            "[注　意] t.pnt(2行目): w\r\n");
}

TEST(ExtractFileNamePart, TrailByteIsNoSeparator) {
  EXPECT_EQ(ExtractFileNamePart("C:\\表\\a.pnt"), "a.pnt");
  EXPECT_EQ(ExtractFileNamePart("表.pnt"), "表.pnt");  // 表 ends in 0x5C
  EXPECT_EQ(ExtractFileNamePart("d/ソ.pnt"), "ソ.pnt");
  EXPECT_EQ(ExtractFileNamePart("X.pntの5行目のぴのたる"), "X.pntの5行目のぴのたる");
}

}  // namespace
}  // namespace pino
