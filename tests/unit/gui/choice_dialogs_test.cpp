// The list dialog and the button dialog.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "gui/frm_msg_box.h"
#include "gui/frm_select_button.h"
#include "gui/frm_select_dialog.h"
#include "gui/qt_dialog_host.h"
#include "gui_test_util.h"

namespace pino {
namespace {

using test::OnModal;
using test::S;

// Two items start with b, banana at row 1 and blue at row 3, so typing b must pick the first
// match. The non-ASCII third item checks that converted text reaches the list intact.
const std::vector<std::string> kFruit = {"apple", "banana", "ポテト", "blue"};

// Builds the request shared by the list tests. Its message and initial text are checked against
// the label and the answer field, and kFruit fixes rows 0 to 3.
DialogRequest ListRequest(DialogKind kind) {
  DialogRequest r;
  r.kind = kind;
  r.message = "どれ？";
  r.items = kFruit;
  r.initialText = "初期";
  return r;
}

// QTest mouse events must go to the viewport at a point inside the row, so this takes the centre
// of the row's visual rectangle.
QPoint ItemCentre(QListWidget* list, int row) {
  return list->visualItemRect(list->item(row)).center();
}

// Sends a press that has no key code and carries only the converted text, so the list treats it as
// a typed character. No release follows it.
void TypeChar(QWidget* w, const std::string& sjis) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, S(sjis));
  QApplication::sendEvent(w, &press);
}

// Checks that the form shows the request's message, items and initial text, and that the answer
// field can be edited in ListEditable. A single click on row 1 copies banana into the field, and
// the answer's index is the clicked row.
TEST(SelectDialog, FillsTheFormAndClickCopiesTheItem) {
  QtDialogHost host;
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmSelectDialog&>(*w);
    EXPECT_EQ(f.Label1->text(), S("どれ？"));
    ASSERT_EQ(f.ListBox->count(), 4);
    EXPECT_EQ(f.ListBox->item(2)->text(), S("ポテト"));
    EXPECT_EQ(f.EditResult->text(), S("初期"));
    EXPECT_FALSE(f.EditResult->isReadOnly());
    // The list's top is twice the label's top plus the label's height, so the gap below the label
    // equals the gap above it: a label at y 8 with height 16 puts the list at 32.
    EXPECT_EQ(f.ListBox->y(), 2 * f.Label1->y() + f.Label1->height());
    QTest::mouseClick(f.ListBox->viewport(), Qt::LeftButton, {}, ItemCentre(f.ListBox, 1));
    EXPECT_EQ(f.EditResult->text(), S("banana"));
    f.btnOk->click();
  });
  // Show opens the dialog that the OnModal callback acts on, and returns what the callback left
  // when btnOk closed it.
  DialogAnswer a = host.Show(ListRequest(DialogKind::ListEditable));
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, "banana");
  EXPECT_EQ(a.index, 1);
}

TEST(SelectDialog, DoubleClickIsOk) {
  QtDialogHost host;
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmSelectDialog&>(*w);
    // A double click as the window system delivers it: click, then the
    // second press as a double click, then its release.
    QWidget* vp = f.ListBox->viewport();
    const QPoint at = ItemCentre(f.ListBox, 2);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
    // The double click closes the form, so the release is sent only while the form is still shown.
    if (f.isVisible()) QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
  });
  DialogAnswer a = host.Show(ListRequest(DialogKind::ListSelect));
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, "ポテト");
  EXPECT_EQ(a.index, 2);
}

TEST(SelectDialog, KeyboardChoiceIsTheAnswer) {
  // Typing selects the first item that starts with the character; arrow
  // keys move on; the answer follows both, and Enter takes it.
  QtDialogHost host;
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmSelectDialog&>(*w);
    // ListSelect makes the answer field read-only, unlike the ListEditable form in the first test.
    EXPECT_TRUE(f.EditResult->isReadOnly());
    f.ListBox->setFocus();
    TypeChar(f.ListBox, "b");
    EXPECT_EQ(f.ListBox->currentRow(), 1);
    EXPECT_EQ(f.EditResult->text(), S("banana"));
    // Down moves from banana at row 1 to row 2, and the answer follows.
    QTest::keyClick(f.ListBox, Qt::Key_Down);
    EXPECT_EQ(f.EditResult->text(), S("ポテト"));
    // From row 2, typing a goes back to apple at row 0, and typing ポ then returns to row 2.
    TypeChar(f.ListBox, "a");
    EXPECT_EQ(f.EditResult->text(), S("apple"));
    TypeChar(f.ListBox, "ポ");
    EXPECT_EQ(f.EditResult->text(), S("ポテト"));
    // Return accepts the current row, so the answer is row 2 and its text.
    QTest::keyClick(f.ListBox, Qt::Key_Return);
  });
  DialogAnswer a = host.Show(ListRequest(DialogKind::ListSelect));
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.text, "ポテト");
  EXPECT_EQ(a.index, 2);
}

TEST(SelectDialog, UnmatchedCharacterClearsTheChoice) {
  QtDialogHost host;
  for (DialogKind kind : {DialogKind::ListSelect, DialogKind::ListEditable}) {
    OnModal([kind](QWidget* w) {
      auto& f = static_cast<TfrmSelectDialog&>(*w);
      TypeChar(f.ListBox, "b");
      // b first selects banana, then z matches nothing and clears the selection.
      TypeChar(f.ListBox, "z");
      EXPECT_TRUE(f.ListBox->selectedItems().isEmpty());
      // A read-only answer holds only a chosen item; a typed one stays.
      EXPECT_EQ(f.EditResult->text(), kind == DialogKind::ListSelect ? QString() : S("banana"));
      f.btnOk->click();
    });
    DialogAnswer a = host.Show(ListRequest(kind));
    // No row is chosen in either kind, so the index is -1 even when the editable field still holds
    // text.
    EXPECT_EQ(a.text, kind == DialogKind::ListSelect ? "" : "banana");
    EXPECT_EQ(a.index, -1);
  }
}

TEST(SelectDialog, TypedAnswerAndCancelKeys) {
  QtDialogHost host;
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmSelectDialog&>(*w);
    // Text that matches no item is answered as typed, with index -1. Return in the field accepts
    // it.
    f.EditResult->setText(S("自由入力"));
    QTest::keyClick(f.EditResult, Qt::Key_Return);
  });
  DialogAnswer typed = host.Show(ListRequest(DialogKind::ListEditable));
  EXPECT_FALSE(typed.cancelled);
  EXPECT_EQ(typed.text, "自由入力");
  EXPECT_EQ(typed.index, -1);

  // Values 0 and 1 send Escape to the list and to the answer field, and 2 clicks Cancel. Each way
  // must cancel the dialog.
  for (int how = 0; how < 3; ++how) {
    OnModal([how](QWidget* w) {
      auto& f = static_cast<TfrmSelectDialog&>(*w);
      TypeChar(f.ListBox, "b");
      if (how == 0) QTest::keyClick(f.ListBox, Qt::Key_Escape);
      if (how == 1) QTest::keyClick(f.EditResult, Qt::Key_Escape);
      if (how == 2) f.btnCancel->click();
      // The b typed earlier had filled the field, and it is empty again once the dialog is
      // cancelled.
      EXPECT_TRUE(f.EditResult->text().isEmpty());
    });
    EXPECT_TRUE(host.Show(ListRequest(DialogKind::ListEditable)).cancelled);
  }
}

// Tops of the buttons of the form, in slot order.
std::vector<QPoint> ButtonPositions(const TfrmSelectButton& f) {
  std::vector<QPoint> at;
  // Slots without a button give nullptr and are skipped, so the vector has one entry per shown
  // button.
  for (size_t i = 0; i < kMaxSelectButtons; ++i)
    if (QPushButton* b = f.Button(i)) at.push_back(b->pos());
  return at;
}

// Gives the captions 選1 to 選n, so a button's caption is its slot number plus one.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("選" + std::to_string(i));
  return v;
}

TEST(SelectButtons, RowOnAWideMainWindowColumnOtherwise) {
  TfrmSelectButton f;
  QWidget mainWindow;
  mainWindow.resize(800, 400);

  ShowSelectButtons(f, "題", "どれにしますか", Numbered(4), mainWindow.width());
  std::vector<QPoint> row = ButtonPositions(f);
  ASSERT_EQ(row.size(), 4u);
  const int w = f.Button(0)->width();
  // Buttons start below the label by the same rule the list dialog uses.
  const int top = 2 * f.Label1->y() + f.Label1->height();
  for (size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(row[i].y(), top);
    // Each button is shifted by 1.1 button widths from a left margin of 8, and the result is
    // truncated. With width 75 the x values are 8, 90, 173 and 255.
    EXPECT_EQ(row[i].x(), static_cast<int>(w * static_cast<double>(i) * 1.1 + 8));
  }
  EXPECT_EQ(f.windowTitle(), S("題"));
  EXPECT_EQ(f.Button(3)->text(), S("選4"));

  // Thirty buttons on the same 800-wide window go into a column under the same top, at an even
  // pitch.
  ShowSelectButtons(f, "題", "どれにしますか", Numbered(30), mainWindow.width());
  std::vector<QPoint> column = ButtonPositions(f);
  ASSERT_EQ(column.size(), 30u);
  const int pitch = column[1].y() - column[0].y();
  EXPECT_GT(pitch, 0);
  for (size_t i = 0; i < column.size(); ++i) {
    EXPECT_EQ(column[i].x(), column[0].x());
    EXPECT_EQ(column[i].y(), top + static_cast<int>(i) * pitch);
  }
  // Taller than the screen: the form starts at its top.
  EXPECT_EQ(f.y(), 0);

  // The same four on a narrow main window lie in a column.
  ShowSelectButtons(f, "題", "どれにしますか", Numbered(4), 100);
  std::vector<QPoint> narrow = ButtonPositions(f);
  ASSERT_EQ(narrow.size(), 4u);
  EXPECT_EQ(narrow[0].x(), narrow[3].x());
  EXPECT_LT(narrow[0].y(), narrow[3].y());
}

TEST(SelectButtons, AtMostFiftyButtons) {
  TfrmSelectButton f;
  // Sixty choices produce only fifty buttons, and the last of them carries the fiftieth caption.
  ShowSelectButtons(f, "", "", Numbered(60), 800);
  EXPECT_EQ(f.ButtonCount(), 50);
  EXPECT_EQ(f.Button(49)->text(), S("選50"));
  // A later call with fewer choices frees the rest.
  ShowSelectButtons(f, "", "", Numbered(2), 800);
  EXPECT_EQ(f.ButtonCount(), 2);
  EXPECT_EQ(f.Button(2), nullptr);
}

TEST(SelectButtons, PressedCaptionAndAFreshAnswerEachTime) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::Buttons;
  r.message = "どれ？";
  r.items = {"はい", "いいえ", "A&B"};
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmSelectButton&>(*w);
    // Before any button is pressed the form reports cancelled, so closing it some other way gives
    // a cancel.
    EXPECT_TRUE(f.Cancelled());
    f.Button(2)->click();
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  // The answer keeps the ampersand of A&B, even though Qt reads & in a button caption as a
  // shortcut marker.
  EXPECT_EQ(a.text, "A&B");
  EXPECT_EQ(a.index, 2);

  // Shown again and closed by the frame: cancelled, the earlier answer gone.
  OnModal([](QWidget* w) {
    auto& f = static_cast<TfrmSelectButton&>(*w);
    EXPECT_TRUE(f.Result().empty());
    f.close();
  });
  a = host.Show(r);
  EXPECT_TRUE(a.cancelled);
  // After the frame closes the form, the host's button form has no result, so a cancelled Show
  // leaves no earlier answer behind.
  EXPECT_TRUE(host.SelectButton().Result().empty());
  EXPECT_TRUE(a.text.empty());
}

TEST(SelectButtons, NoChoicesShowsTheMessage) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::Buttons;
  r.message = "お知らせ";
  OnModal([&](QWidget* w) {
    // A Buttons request with no items shows the host's message box instead of the button form. Its
    // OK is not a cancel and gives empty text.
    EXPECT_EQ(w, &host.MsgBox());
    EXPECT_EQ(host.MsgBox().lblMsg->text(), S("お知らせ"));
    host.MsgBox().btnOk->click();
  });
  DialogAnswer a = host.Show(r);
  EXPECT_FALSE(a.cancelled);
  EXPECT_TRUE(a.text.empty());
}

}  // namespace
}  // namespace pino
