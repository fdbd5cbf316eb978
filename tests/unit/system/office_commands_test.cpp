// The spreadsheet and word-processor commands against an in-memory fake
// automation backend: cells by coordinate, block reads and writes, the
// quit sequences, and coordinates checked before any member call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "office_fake.h"
#include "system/commands/commands.h"

namespace pino {
namespace {

using testing::FakeAutomation;

class OfficeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterOfficeCommands);
      registered = true;
    }
    frm.platform = &values;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.errorMode = 0;  // errors are ignored: the run goes on
    SetOfficeAutomation(&fake);
  }
  void TearDown() override { SetOfficeAutomation(nullptr); }
  std::string Run(const std::string& statements) {
    ErrorLog().Clear();
    std::string source = statements + "\r\n";
    PreprocessSource(frm.base, source);
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
    return frm.Sore().GetValue();
  }
  std::string Error() { return ErrorLog().Text(); }
  std::string Cell(int row, int column) { return fake.office.cells[{row, column}]; }

  FixedPlatformValues values;
  FakeAutomation fake;
  TfrmPino frm;
};

TEST_F(OfficeCommands, CellsByCoordinateAndBlocks) {
  Run("エクセル起動。");
  ASSERT_EQ(Error(), "");
  EXPECT_EQ(fake.office.log, (std::vector<std::string>{"GetOrCreateOleObject(Excel.Application)",
                                                       "application.Visible=True", "Workbooks.Add()"}));
  Run("「(0,0)」を「左上」にエクセル設定。「(2,1)」を「C2」にエクセル設定。");
  EXPECT_EQ(Cell(1, 1), "左上");
  EXPECT_EQ(Cell(2, 3), "C2");
  Run("「(2,1)」をAにエクセル得る。");
  EXPECT_EQ(frm.base.words.Global().GetValue("A", false), "C2");
  fake.office.cells[{1, 2}] = "a,b";
  EXPECT_EQ(Run("「(0,0)」から「(1,1)」をエクセル一括取得。"), "左上,\"a,b\"\r\n,\r\n");
  EXPECT_EQ(Run("「(1,1)」から「(0,0)」をエクセル一括取得。"), "");
  EXPECT_EQ(Error(), "");

  fake.office.cells[{3, 3}] = "old";
  fake.office.cells[{3, 4}] = "old";
  Run("「x,y,z{改行}w」を「(1,1)」へエクセル一括設定。");
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(Cell(2, 2) + Cell(2, 3) + Cell(2, 4) + Cell(3, 2), "xyzw");
  EXPECT_EQ(Cell(3, 3) + Cell(3, 4), "");

  // A malformed coordinate fails before any member is called.
  const size_t calls = fake.office.log.size();
  Run("「(1,2,3)」を「x」にエクセル設定。");
  EXPECT_NE(Error().find("座標の指定エラー"), std::string::npos) << Error();
  EXPECT_EQ(fake.office.log.size(), calls);
}

TEST_F(OfficeCommands, QuitSequencesAndServerFailures) {
  Run("エクセル起動。エクセル終了。");
  ASSERT_EQ(Error(), "");
  const std::vector<std::string> tail(fake.office.log.end() - 4, fake.office.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"book.Saved=True", "Workbooks.Close()", "application.Quit()",
                                            "application.Quit()"}));
  Run("「missing」をエクセルマクロ実行。");
  EXPECT_NE(Error().find("Excelのエラー。no macro"), std::string::npos) << Error();

  Run("ワード印刷。");
  EXPECT_NE(Error().find("Wordのエラー。自動操作サーバーが起動されていません。"), std::string::npos) << Error();
  Run("ワード起動。「本文」をワード文字挿入。「名前」を「山田」にワードブックマーク設定。");
  EXPECT_EQ(Run("ワード本文を得る。"), "本文");
  EXPECT_EQ(fake.office.bookmarks["名前"], "山田");
  Run("ワード終了。");
  EXPECT_EQ(Error(), "");
  const std::vector<std::string> wordTail(fake.office.log.end() - 2, fake.office.log.end());
  EXPECT_EQ(wordTail, (std::vector<std::string>{"Documents.Close(False)", "application.Quit()"}));
}

}  // namespace
}  // namespace pino
