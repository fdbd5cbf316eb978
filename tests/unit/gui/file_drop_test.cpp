// Files dropped on parts: QDropEvents as the desktop delivers them, through
// the ファイルドロップ property.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <string>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "gui/file_drop.h"
#include "../support/run_script.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "gui_test_util.h"

using namespace pino;

namespace {

class FileDropTest : public ::testing::Test {
 protected:
  TfrmPino frm;
  TMainWindow window{[] { return true; }};

  void SetUp() override {
    test::AttachMainWindow(frm, window);
    ErrorLog().Clear();
  }
  QWidget* WidgetOf(const std::string& name) { return window.Parts().WidgetOf(frm.base.parts.FindByName(name)); }
  void Label(const std::string& name, const std::string& code) {
    frm.base.words.Add(THashNode::Create(name, true, ProgPos(MakeProgText(code)), kWordLabel, 0, "", "", ""));
  }
  std::string Value(const std::string& name) {
    return test::WordValue(frm, name);
  }
  // Drags the files over the widget and drops them; whether the drop was
  // taken.
  bool Drop(QWidget* target, const std::vector<std::string>& files, QPoint at = QPoint(4, 4)) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(platform::ToQString(f));
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
};

TEST_F(FileDropTest, FilesOnAMemoBecomeLinesUntilDropsAreSwitchedOff) {
  window.CreatePart("記録メモ", "メモ", TPartPosition{false, 0, 0});
  auto* memo = qobject_cast<QPlainTextEdit*>(WidgetOf("記録メモ"));
  ASSERT_NE(memo, nullptr);
  window.WritePartProperty("記録メモ", "ファイルドロップ", "\"1\"");
  EXPECT_TRUE(memo->viewport()->acceptDrops());
  // The desktop drops on the memo's viewport.
  EXPECT_TRUE(Drop(memo->viewport(), {"/tmp/a.txt", "/tmp/表.txt"}));
  EXPECT_EQ(platform::FromQStringLines(memo->toPlainText()), "/tmp/a.txt\r\n/tmp/表.txt");
  window.WritePartProperty("記録メモ", "ファイルドロップ", "\"0\"");
  EXPECT_FALSE(memo->viewport()->acceptDrops());
  EXPECT_FALSE(Drop(memo->viewport(), {"/tmp/b.txt"}));
  EXPECT_EQ(platform::FromQStringLines(memo->toPlainText()), "/tmp/a.txt\r\n/tmp/表.txt");
  // Switched off twice, or on a part that never took drops: nothing happens.
  window.WritePartProperty("記録メモ", "ファイルドロップ", "\"0\"");
  window.CreatePart("無縁メモ", "メモ", TPartPosition{false, 0, 0});
  window.WritePartProperty("無縁メモ", "ファイルドロップ", "\"0\"");
  // On again: one component, one report per drop.
  window.WritePartProperty("記録メモ", "ファイルドロップ", "\"1\"");
  window.WritePartProperty("記録メモ", "ファイルドロップ", "\"1\"");
  EXPECT_TRUE(Drop(memo, {"/tmp/c.txt"}));
  EXPECT_EQ(platform::FromQStringLines(memo->toPlainText()), "/tmp/a.txt\r\n/tmp/表.txt\r\n/tmp/c.txt");
}

TEST_F(FileDropTest, ALongNameArrivesWholeAtTheDropEvent) {
  window.CreatePart("受け口", "ボタン", TPartPosition{false, 0, 0});
  Label("落下", "受=イベントの値;");
  window.WritePartProperty("受け口", "ファイルドロップした時", "落下");
  window.WritePartProperty("受け口", "ファイルドロップ", "\"1\"");
  // 300 bytes: a folder of wide letters and a long plain name.
  std::string name = "/tmp/";
  for (int i = 0; i < 50; ++i) name += "表";
  name += "/" + std::string(300 - name.size() - 5, 'n') + ".txt";
  ASSERT_EQ(name.size(), 300u);
  EXPECT_TRUE(Drop(WidgetOf("受け口"), {name, "/tmp/b.txt"}));
  EXPECT_EQ(Value("受"), name + "\r\n/tmp/b.txt");
}

TEST_F(FileDropTest, TheDropPointIsInTheControlsCoordinates) {
  window.CreatePart("記録メモ", "メモ", TPartPosition{false, 0, 0});
  auto* memo = qobject_cast<QPlainTextEdit*>(WidgetOf("記録メモ"));
  window.WritePartProperty("記録メモ", "ファイルドロップ", "\"1\"");
  TFileDrop* drop = TFileDrop::Of(memo);
  ASSERT_NE(drop, nullptr);
  QPoint seen(-1, -1);
  int count = 0;
  drop->onFileDrop = [&](int n, QPoint at, const std::vector<std::string>&) {
    count = n;
    seen = at;
  };
  Drop(memo->viewport(), {"/tmp/a.txt", "/tmp/b.txt"}, QPoint(10, 7));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(seen, memo->viewport()->mapTo(memo, QPoint(10, 7)));
}

TEST_F(FileDropTest, AMenuHasNoWindowToTakeFiles) {
  window.CreatePart("右メニュー", "ポップアップ", TPartPosition{false, 0, 0});
  try {
    window.WritePartProperty("右メニュー", "ファイルドロップ", "\"1\"");
    ADD_FAILURE() << "no error";
  } catch (const EPino& e) {
    EXPECT_NE(std::string(e.what()).find("Invalidate Window Handle in FileDrop"), std::string::npos) << e.what();
  }
}

}  // namespace
