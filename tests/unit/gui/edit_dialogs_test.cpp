// The memo dialog, the key/value dialog and the progress form.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "gui/frm_input_list.h"
#include "gui/frm_memo_dialog.h"
#include "gui/frm_prog.h"
#include "gui/qt_dialog_host.h"
#include "gui_test_util.h"

namespace pino {
namespace {

using test::OnModal;
using test::S;

// Builds a Memo request whose initial text has two lines joined by CRLF; both memo tests use it,
// so every Show starts from the same text.
DialogRequest MemoRequest() {
  DialogRequest r;
  r.kind = DialogKind::Memo;
  r.initialText = "一行目\r\n二行目";
  return r;
}

TEST(MemoDialog, OkGivesTheEditedLines) {
  QtDialogHost host;
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmMemoDialog&>(*w);
    // The widget shows the CRLF of the request as a plain "\n", and the answer at the end converts
    // line ends back to CRLF.
    EXPECT_EQ(f.Memo->toPlainText(), S("一行目\n二行目"));
    // Escape does not close the memo.
    QTest::keyClick(f.Memo, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    f.Memo->moveCursor(QTextCursor::End);
    f.Memo->insertPlainText(S("\n三行目"));
    f.btnOK->click();
  });
  // Show blocks in the modal loop until the OnModal callback clicks OK; the answer holds the
  // memo's lines, the appended third one included, joined by "\r\n".
  DialogAnswer a = host.Show(MemoRequest());
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, "一行目\r\n二行目\r\n三行目");
}

TEST(MemoDialog, CancelClearsButTheFrameKeeps) {
  QtDialogHost host;
  OnModal([](QWidget* w) { static_cast<TfrmMemoDialog*>(w)->btnCancel->click(); });
  DialogAnswer a = host.Show(MemoRequest());
  EXPECT_TRUE(a.cancelled);
  // After a cancel the host's memo dialog widget is left empty, which host.MemoDialog() lets the
  // test see directly.
  EXPECT_TRUE(host.MemoDialog().Memo->toPlainText().isEmpty());

  // After a cancel the next show starts uncancelled; the frame keeps the text.
  OnModal([](QWidget* w) { w->close(); });
  // Closing through the frame gives an uncancelled answer with the request's text loaded again, so
  // the cancelled flag of the earlier Show does not carry over.
  a = host.Show(MemoRequest());
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, "一行目\r\n二行目");
}

TEST(MemoDialog, PopupMenuItems) {
  TfrmMemoDialog f;
  // Index i of names, captions and keys describes one action, so the three arrays must stay in the
  // same order and hold five entries each.
  const char* names[] = {"mnuUndo", "mnuCopy", "mnuCut", "mnuPaste", "mnuSelectAll"};
  const char* captions[] = {"元に戻す", "コピー", "切り取り", "貼り付け", "全て選択"};
  const QKeySequence keys[] = {QKeySequence("Ctrl+Z"), QKeySequence("Ctrl+C"), QKeySequence("Ctrl+X"),
                               QKeySequence("Ctrl+V"), QKeySequence("Ctrl+A")};
  for (int i = 0; i < 5; ++i) {
    // findChild matches objectName, so renaming an action's object makes the lookup return null
    // even if its caption is unchanged.
    QAction* a = f.PopupMenu1->findChild<QAction*>(names[i]);
    ASSERT_NE(a, nullptr) << names[i];
    EXPECT_EQ(a->text(), S(captions[i]));
    EXPECT_EQ(a->shortcut(), keys[i]);
  }
  f.Memo->setPlainText("abc");
  // Triggering the member action directly checks that select-all is connected to the memo, with no
  // menu shown.
  f.mnuSelectAll->trigger();
  EXPECT_EQ(f.Memo->textCursor().selectedText(), QString("abc"));
}

TEST(MemoDialog, FilesHoldCp932LinesEndingInCrLf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TfrmMemoDialog f;
  f.Memo->setPlainText(S("表\nソ"));
  const QString path = dir.filePath("memo.txt");
  // SaveToFile ends every line with CRLF, the last one included: two lines give two "\r\n" pairs
  // in the file.
  ASSERT_TRUE(f.SaveToFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // 表 = 95 5C, ソ = 83 5C in CP932.
  EXPECT_EQ(file.readAll(), QByteArray("\x95\x5C\r\n\x83\x5C\r\n"));

  f.Memo->clear();
  ASSERT_TRUE(f.LoadFromFile(path));
  // Loading drops the final line end: Text() gives the lines joined by "\r\n" with nothing after
  // the last.
  EXPECT_EQ(f.Text(), "表\r\nソ");
  // A failed load returns false and leaves the memo's content as it was, as the next line checks.
  EXPECT_FALSE(f.LoadFromFile(dir.filePath("missing.txt")));
  EXPECT_EQ(f.Text(), "表\r\nソ");
  // Saving into a folder that does not exist returns false.
  EXPECT_FALSE(f.SaveToFile(dir.filePath("no/such/folder.txt")));
}

TEST(InputList, ItemsRoundTripWithPickLists) {
  TfrmInputList f;
  // Rows are CRLF-separated "key=value"; a value like "?(赤|青)青" becomes a combo box with the
  // bracketed items and the trailing one selected, and a plain value loses its surrounding spaces.
  f.SetItems("色=?(赤|青)青\r\n名前= 太郎 ");
  QTableWidget* t = f.veList;
  ASSERT_EQ(t->rowCount(), 2);
  EXPECT_EQ(t->horizontalHeaderItem(0)->text(), S("項目"));
  EXPECT_EQ(t->horizontalHeaderItem(1)->text(), S("値"));
  auto* combo = qobject_cast<QComboBox*>(t->cellWidget(0, 1));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), S("赤"));
  EXPECT_EQ(combo->itemText(1), S("青"));
  EXPECT_EQ(combo->currentText(), S("青"));
  EXPECT_EQ(t->item(1, 1)->text(), S("太郎"));
  // The key column is read-only; only the value cells can be edited.
  EXPECT_FALSE(t->item(0, 0)->flags() & Qt::ItemIsEditable);
  // GetItems writes each row as key=current value, drops the pick-list syntax and puts CRLF only
  // between rows.
  EXPECT_EQ(f.GetItems(), "色=青\r\n名前=太郎");

  // The keys' column is as wide as the widest key and a little.
  f.SetItems("a=1\r\n" + std::string(40, 'W') + "=2");
  // Only a lower bound on the width is checked, so the exact margin added to the widest key may
  // change.
  EXPECT_GT(t->columnWidth(0), 118);
  // Empty input clears every row, and GetItems then gives an empty string.
  f.SetItems("");
  EXPECT_EQ(t->rowCount(), 0);
  EXPECT_EQ(f.GetItems(), "");
}

TEST(InputList, OkGivesTheEditedRowsCancelAndFrameDoNot) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::KeyValueList;
  r.initialText = "色=?(赤|青)青\r\n名前=太郎";
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmInputList&>(*w);
    // Picking index 0 selects the first pick-list item; the answer takes the combo's current text,
    // not the initial selection.
    qobject_cast<QComboBox*>(f.veList->cellWidget(0, 1))->setCurrentIndex(0);
    f.veList->item(1, 1)->setText(S("花子"));
    f.btnOK->click();
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, "色=赤\r\n名前=花子");

  // Both a Cancel click and a frame close give a cancelled answer here, unlike the memo, where a
  // frame close is uncancelled.
  for (bool frame : {false, true}) {
    OnModal([frame](QWidget* w) {
      auto& f = static_cast<TfrmInputList&>(*w);
      if (frame)
        f.close();
      else
        f.btnCancel->click();
    });
    EXPECT_TRUE(host.Show(r).cancelled);
  }
}

TEST(InputList, ButtonsStayCentredWhenResized) {
  TfrmInputList f;
  f.show();
  for (int width : {346, 700}) {
    f.resize(width, 328);
    // Posted resize events and the layout are processed first, otherwise the geometry read below
    // may still be the old one.
    QApplication::sendPostedEvents();
    f.layout()->activate();
    const int centre = f.panelButton->x() + f.panelButton->width() / 2;
    // A tolerance of 1 pixel allows for integer halving, e.g. an odd panel width whose half rounds
    // down.
    EXPECT_NEAR(centre, f.panelBase->width() / 2, 1) << width;
  }
  f.hide();
}

TEST(Progress, StopButtonIsEnabledExactlyWhenAStopActionIsSet) {
  QtDialogHost host;
  IProgressForm& p = host.Progress();
  TfrmProg& f = host.Prog();
  // Before the first Show the label reads "---" and the title is already set.
  EXPECT_EQ(f.lblMsg->text(), QString("---"));
  EXPECT_EQ(f.windowTitle(), S("進行度表示"));

  p.Show();
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.btnStop->isEnabled());
  f.btnStop->click();  // disabled: nothing to do

  int stops = 0;
  // Setting an action enables the button at once, and each click calls the action exactly once.
  p.SetOnStop([&] { ++stops; });
  EXPECT_TRUE(f.btnStop->isEnabled());
  f.btnStop->click();
  EXPECT_EQ(stops, 1);

  // A null action disables the button again.
  p.SetOnStop(nullptr);
  EXPECT_FALSE(f.btnStop->isEnabled());
  p.Hide();
  EXPECT_FALSE(f.isVisible());

  // Set while hidden: enabled when shown again.
  p.SetOnStop([] { throw std::runtime_error("stop failed"); });
  p.Show();
  EXPECT_TRUE(f.btnStop->isEnabled());
  f.btnStop->click();  // the failure stays inside the click
  p.Hide();
}

TEST(Progress, BarLabelAndStopVisibility) {
  QtDialogHost host;
  IProgressForm& p = host.Progress();
  TfrmProg& f = host.Prog();
  p.SetMax(200);
  p.SetPosition(50);
  EXPECT_EQ(f.progBar->maximum(), 200);
  EXPECT_EQ(f.progBar->value(), 50);
  // A position beyond the maximum is clamped: 500 with a maximum of 200 gives 200.
  p.SetPosition(500);
  EXPECT_EQ(f.progBar->value(), 200);
  p.SetMessage("サーバーに接続中");
  EXPECT_EQ(f.lblMsg->text(), S("サーバーに接続中"));
  p.SetStopVisible(false);
  // isVisible is true only for a shown form, so the form must be shown before the stop button's
  // visibility can be checked.
  p.Show();
  EXPECT_FALSE(f.btnStop->isVisible());
  p.SetStopVisible(true);
  EXPECT_TRUE(f.btnStop->isVisible());
  p.Hide();
}

}  // namespace
}  // namespace pino
