// The message box, the input box and the Yes/No boxes.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "gui/frm_input_box.h"
#include "gui/frm_msg_box.h"
#include "gui/qt_dialog_host.h"
#include "gui_test_util.h"
#include "platform/text.h"

namespace pino {
namespace {

using test::Child;
using test::OnModal;
using test::S;

// Return, Enter and Escape each close the box, and none of the three reports the box as cancelled.
TEST(MsgBox, ShowsTheTextAndClosesOnEnterOrEscape) {
  QtDialogHost host;
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    DialogRequest r;
    r.caption = "アプリ";
    r.message = "一行目\r\n二行目";
    bool seen = false;
    // The callback checks the modal widget while Show below is waiting on it, and seen proves that
    // it ran.
    OnModal([&](QWidget* w) {
      seen = true;
      EXPECT_EQ(w, &host.MsgBox());
      EXPECT_EQ(w->windowTitle(), S("アプリ"));
      QLabel* lbl = Child<QLabel>(w, "lblMsg");
      QPushButton* ok = Child<QPushButton>(w, "btnOk");
      ASSERT_TRUE(lbl && ok);
      // The "\r\n" in the message becomes a single "\n" in the label.
      EXPECT_EQ(lbl->text(), S("一行目\n二行目"));
      // OK sits below the text, centred.
      EXPECT_EQ(ok->y(), 2 * lbl->y() + lbl->height());
      // OK is centred: in a form 200 wide with an 80-wide button, x is (200 - 80) / 2 = 60.
      EXPECT_EQ(ok->x(), (w->width() - ok->width()) / 2);
      EXPECT_GE(w->width(), 100);
      // The form sees the key before its focused button does.
      QTest::keyClick(ok, key);
    });
    DialogAnswer a = host.Show(r);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(a.cancelled);
  }
}

// An error shown in its window is told on standard error too (as UTF-8
// lines, as a headless run tells it); a plain message is not.
TEST(MsgBox, AnErrorAlsoGoesToStandardError) {
  QtDialogHost host;
  // Both kinds are shown and closed the same way, so only the kind decides what standard error
  // gets.
  for (DialogKind kind : {DialogKind::Error, DialogKind::Message}) {
    DialogRequest r;
    r.kind = kind;
    r.message = "[エラー] t.pnt(3行目): 止まりました\r\n";
    OnModal([&](QWidget* w) { QTest::keyClick(Child<QPushButton>(w, "btnOk"), Qt::Key_Return); });
    // Capture starts after the callback is set and before Show, so it holds only what showing the
    // box wrote.
    testing::internal::CaptureStderr();
    host.Show(r);
    const std::string err = testing::internal::GetCapturedStderr();
    // (Qt may add notes of its own around it.)
    const std::string line = platform::Cp932ToUtf8("[エラー] t.pnt(3行目): 止まりました") + "\n";
    // The line must be found for Error and must be absent for Message.
    EXPECT_EQ(err.find(line) != std::string::npos, kind == DialogKind::Error) << err;
  }
}

TEST(MsgBox, TextTallerThanSeventyPercentOfTheScreenIsCut) {
  TfrmMsgBox f;
  const int screenH = QGuiApplication::primaryScreen()->geometry().height();
  // The cut height is 70% of the primary screen, truncated: a screen 1080 high gives 756.
  EXPECT_EQ(f.MaxTextHeight(), static_cast<int>(screenH * 0.7));
  // This is how many whole lines fit, so fits just reaches the limit and one line more goes past
  // it.
  const int lines = f.MaxTextHeight() / f.LineHeight();
  ASSERT_GT(lines, 1);

  std::string fits;
  for (int i = 0; i < lines; ++i) fits += "行" + std::to_string(i) + "\r\n";
  f.SetMessageText(fits);
  EXPECT_EQ(f.MessageText(), fits);

  std::string tall = fits + "あふれる\r\n";
  f.SetMessageText(tall);
  // Overflowing text keeps the lines that fit and ends with "...".
  EXPECT_EQ(f.MessageText(), fits + "...");
  EXPECT_EQ(f.lblMsg->text(), platform::ToQStringLines(fits + "..."));

  // Shown, the button never goes below the cut height.
  OnModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  // The callback accepts at once; exec only serves to lay the form out.
  f.exec();
  EXPECT_LE(f.btnOk->y(), f.MaxTextHeight());
}

// close is how the case dismisses the form, and cancelled is the answer expected from doing it.
struct InputCase {
  const char* name;
  std::function<void(TfrmInputBox&)> close;
  bool cancelled;
};

TEST(InputBox, OkEnterCancelEscapeAndFrame) {
  // The first two cases accept; the Cancel button, Escape and closing the frame all cancel.
  const InputCase cases[] = {
      {"OK button", [](TfrmInputBox& f) { f.btnOk->click(); }, false},
      {"Enter", [](TfrmInputBox& f) { QTest::keyClick(f.edtInput, Qt::Key_Return); }, false},
      {"Cancel button", [](TfrmInputBox& f) { f.btnCancel->click(); }, true},
      {"Escape", [](TfrmInputBox& f) { QTest::keyClick(f.edtInput, Qt::Key_Escape); }, true},
      {"frame", [](TfrmInputBox& f) { f.close(); }, true},
  };
  QtDialogHost host;
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.message = "名前は？";
    r.initialText = "初期値";
    r.ime = ImeMode::Hiragana;
    OnModal([&](QWidget* w) {
      auto& f = static_cast<TfrmInputBox&>(*w);
      EXPECT_EQ(f.lblMsg->text(), S("名前は？"));
      EXPECT_EQ(f.edtInput->text(), S("初期値"));
      EXPECT_EQ(f.edtInput->property("imeMode").toInt(), static_cast<int>(ImeMode::Hiragana));
      // The initial text is cleared, then typed keys and inserted text together become the answer.
      f.edtInput->clear();
      QTest::keyClicks(f.edtInput, "$1F");
      f.edtInput->insert(S("円"));
      c.close(f);
    });
    DialogAnswer a = host.Show(r);
    EXPECT_EQ(a.cancelled, c.cancelled);
    // A cancelled answer carries no text, even though the edit box was filled.
    EXPECT_EQ(a.text, c.cancelled ? "" : "$1F円");
  }
}

TEST(InputBox, LongMessageWidensTheForm) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::Input;
  r.message = std::string(120, 'W');
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmInputBox&>(*w);
    // The label sets the width: a label 700 wide gives a form 716 wide and an edit box 700 wide.
    EXPECT_EQ(f.width(), f.lblMsg->width() + 16);
    EXPECT_EQ(f.edtInput->width(), f.width() - 16);
    EXPECT_EQ(f.panel->x(), (f.width() - f.panel->width()) / 2);
    // The form ends 8 below the panel's bottom edge.
    EXPECT_EQ(f.height(), f.panel->y() + f.panel->height() + 8);
    f.btnOk->click();
  });
  EXPECT_FALSE(host.Show(r).cancelled);
}

struct YesNoCase {
  DialogKind kind;
  int press;  // a QMessageBox::StandardButton, or 0 for Escape
  bool cancelled;
  DialogButton button;
};

TEST(YesNo, ButtonsAndEscape) {
  // Escape gives No without cancelling in a Yes/No box, but gives Cancel, cancelled, in a
  // Yes/No/Cancel box.
  const YesNoCase cases[] = {
      {DialogKind::YesNo, QMessageBox::Yes, false, DialogButton::Yes},
      {DialogKind::YesNo, QMessageBox::No, false, DialogButton::No},
      {DialogKind::YesNo, 0, false, DialogButton::No},
      {DialogKind::YesNoCancel, QMessageBox::Yes, false, DialogButton::Yes},
      {DialogKind::YesNoCancel, QMessageBox::No, false, DialogButton::No},
      {DialogKind::YesNoCancel, QMessageBox::Cancel, true, DialogButton::Cancel},
      {DialogKind::YesNoCancel, 0, true, DialogButton::Cancel},
  };
  QtDialogHost host;
  for (const YesNoCase& c : cases) {
    // Failures are labelled with the pressed button's value, or 0 for Escape.
    SCOPED_TRACE(c.press);
    DialogRequest r;
    r.kind = c.kind;
    r.caption = "題";
    r.message = "続けますか？";
    OnModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), S("続けますか？"));
      EXPECT_EQ(box->windowTitle(), S("題"));
      // A Cancel button exists only in the Yes/No/Cancel kind.
      EXPECT_EQ(box->button(QMessageBox::Cancel) != nullptr, c.kind == DialogKind::YesNoCancel);
      if (c.press)
        box->button(static_cast<QMessageBox::StandardButton>(c.press))->click();
      else
        QTest::keyClick(box, Qt::Key_Escape);
    });
    DialogAnswer a = host.Show(r);
    EXPECT_EQ(a.cancelled, c.cancelled);
    EXPECT_EQ(a.button, c.button);
  }
}

}  // namespace
}  // namespace pino
