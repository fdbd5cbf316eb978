// The error and debug windows, offscreen: each is opened modally through
// QtDebugWindows, inspected and closed by pressing its buttons from a timer
// that runs inside the window's own event loop.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "core/debug_model.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/ui/frm_debug.h"
#include "core/ui/frm_error.h"
#include "core/ui/qt_debug_windows.h"
#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_text.h"

namespace pino {
namespace {

using platform::ToQString;

// Runs `inspect` once the modal window is open; the window is closed
// afterwards if `inspect` left it open, so a failing test never hangs.
void WhenOpen(QDialog* window, std::function<void()> inspect) {
  // The zero-delay timer can only fire once the modal call has started its own event loop, so
  // `inspect` runs while the window is on screen. Parenting the timer to the window drops the
  // callback if the window is destroyed first. `inspect` is captured by value because WhenOpen
  // returns long before the timer fires.
  QTimer::singleShot(0, window, [window, inspect] {
    EXPECT_TRUE(window->isVisible());
    inspect();
    if (window->isVisible()) window->reject();
  });
}

// Finds a named child of type W and records a failure that carries the name when none exists; the
// pointer is returned either way, so existence checks can simply discard it.
template <class W>
W* Child(QWidget* form, const char* name) {
  W* w = form->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Builds one interpreter state in `base` that every debug-window test shows. The state has a
// three-line program, variables at several levels, a GUI part, a dictionary, a label, a local
// scope and two run-control records.
class DebugWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorLog().Clear();
    const std::string text = "A=1\r\n1:B=2\r\n2:C=3\r\n3:";
    base.source = MakeProgText(text);
    base.pc = ProgPos(base.source, text.find("C=3"));
    base.Held(HeldWord::Sore) = Var("それ", -1, "42");
    Var("タブ文字の個数", -1, "8");
    Var("A", 0, "1");
    Var("B", 1, "2");
    PHashNode part = Var("ボタン1", 0, "");
    part->kind = kWordPart;
    PHashNode dict = Var("D", 0, "");
    dict->kind = kWordDictionary;
    dict->dict = std::make_unique<TDictionary>();
    dict->dict->LoadFromText("k=v");
    base.words.Add(THashNode::Create("L", true, ProgPos(), kWordLabel, 0, "", "", ""));
    base.words.PushScope();
    base.words.AddLocal(THashNode::CreateVariable("ローカル", false, 1, "z"));
    // Pushed in this order, the records are listed as "1:呼ぶ" then "2:繰り返す", and the last one is
    // selected.
    for (uint8_t kind : {kRcCall, kRcFor}) {
      TRunControl record;
      record.kind = kind;
      base.runControl.Push(record);
    }
  }

  // Adds a variable node to the global words and returns it so the caller can change its kind
  // afterwards.
  PHashNode Var(const char* name, int level, const char* value) {
    PHashNode node = THashNode::CreateVariable(name, false, level, value);
    base.words.Add(node);
    return node;
  }

  // Reads column 0 of each grid row and checks it against form.Rows() at the same index, so the
  // grid and the form's row model stay in step while the test reads the display order.
  std::vector<std::string> GridNames(TfrmDebug& form) {
    std::vector<std::string> names;
    for (int r = 0; r < form.grdVar->rowCount(); ++r) {
      names.push_back(platform::FromQString(form.grdVar->item(r, 0)->text()));
      EXPECT_EQ(names.back(), form.Rows()[static_cast<size_t>(r)].name);
    }
    return names;
  }
  // Sorting compares which names are shown regardless of the grid's current order.
  std::vector<std::string> SortedGridNames(TfrmDebug& form) {
    auto names = GridNames(form);
    std::sort(names.begin(), names.end());
    return names;
  }

  TPinoBase base;
  // Declared before `windows`, so it is constructed first and exists when its address is taken.
  ScriptedDialogHost dialogs;
  QtDebugWindows windows{&dialogs};
};

// The same form is reopened for every case. In the null-button case nothing is clicked and
// WhenOpen rejects the window, which ShowError reports as Quit. btnDebug must be visible only when
// ShowError is given the debug option.
TEST_F(DebugWindows, ErrorWindowButtons) {
  TfrmError& form = windows.ErrorForm();
  const std::string log = "[エラー] t.pnt(3行目): 失敗\r\n[エラー] t.pnt(3行目): 『言』命令の実行中にエラー。\r\n";
  EXPECT_EQ(form.windowTitle(), ToQString("実行中にエラーが発生しました。"));
  for (const char* name : {"memMsg", "btnDebug", "btnOk", "btnCancel"}) Child<QWidget>(&form, name);

  struct Case {
    bool debugOption;
    const char* button;
    ErrorWindowChoice choice;
  } cases[] = {
      {false, "btnOk", ErrorWindowChoice::Continue},
      {false, "btnCancel", ErrorWindowChoice::Quit},
      {false, nullptr, ErrorWindowChoice::Quit},  // closed otherwise
      {true, "btnDebug", ErrorWindowChoice::Debug},
      {true, "btnOk", ErrorWindowChoice::Continue},
  };
  for (const auto& c : cases) {
    WhenOpen(&form, [&] {
      auto* debug = Child<QPushButton>(&form, "btnDebug");
      EXPECT_EQ(debug->isVisible(), c.debugOption);
      EXPECT_EQ(Child<QPlainTextEdit>(&form, "memMsg")->toPlainText(), platform::ToQStringLines(log));
      EXPECT_EQ(Child<QPushButton>(&form, "btnOk")->text(), ToQString("実行を続ける(&O)"));
      if (c.button) Child<QPushButton>(&form, c.button)->click();
    });
    // WhenOpen has to be queued before this call, because ShowError blocks in the modal loop until
    // the window closes.
    EXPECT_EQ(windows.ShowError(log, c.debugOption), c.choice) << (c.button ? c.button : "close");
  }
}

// A single modal session walks through the filters, sorting, search and buttons. The dialogs they
// raise are checked afterwards through the ScriptedDialogHost log.
TEST_F(DebugWindows, DebugWindowShowsTheStateAndFilters) {
  TfrmDebug& form = windows.DebugForm();
  EXPECT_EQ(form.windowTitle(), ToQString("デバッグダイアログ"));
  for (const char* name : {"lblLineNo", "btnEditorSync", "memLine", "edtFind", "btnSerch", "chkViewIniVar",
                           "chkViewGuiObject", "cmbRunControl", "edtTagLevel", "chkLocal", "grdVar", "btnOK",
                           "btnEveryLineStop", "btnClose", "btnHelp"})
    Child<QWidget>(&form, name);
  std::vector<std::string> synced;
  // Collects every string that the editor-sync button passes to the callback; after the session
  // the test expects only "row 3".
  windows.SetEditorSync([&](const std::string& macro) { synced.push_back(macro); });

  using V = std::vector<std::string>;
  WhenOpen(&form, [&] {
    // The current line, counted from 1, and the caret on its row.
    EXPECT_EQ(form.lblLineNo->text(), ToQString("現在の実行行:3"));
    const TEditor& source = form.memLine->Editor();
    EXPECT_EQ(source.Row(), 2);
    EXPECT_EQ(source.GetRowText(2), "3:C=3");
    EXPECT_EQ(source.Col(), 5);
    EXPECT_TRUE(source.ReadOnly());
    EXPECT_FALSE(source.WordWrap());
    EXPECT_EQ(source.ScrollBars(), ssBoth);
    EXPECT_EQ(source.Caret().TabSpaceCount(), 8);

    ASSERT_EQ(form.cmbRunControl->count(), 2);
    EXPECT_EQ(form.cmbRunControl->itemText(0), ToQString("1:呼ぶ"));
    EXPECT_EQ(form.cmbRunControl->currentText(), ToQString("2:繰り返す"));

    EXPECT_EQ(form.edtTagLevel->text(), QStringLiteral("0"));
    EXPECT_TRUE(form.chkLocal->isChecked());
    EXPECT_EQ(SortedGridNames(form), (V{"A", "B", "D", "それ", "ローカル"}));
    EXPECT_EQ(form.grdVar->currentRow(), 0);

    // Turning on every level clears the level box and adds the level -1 タブ文字の個数. Clicking again
    // restores the level "0".
    form.chkViewIniVar->click();  // every level
    EXPECT_TRUE(form.edtTagLevel->text().isEmpty());
    EXPECT_EQ(SortedGridNames(form), (V{"A", "B", "D", "それ", "タブ文字の個数", "ローカル"}));
    form.chkViewIniVar->click();
    EXPECT_EQ(form.edtTagLevel->text(), QStringLiteral("0"));
    // Showing GUI objects and hiding locals swaps ローカル for ボタン1.
    form.chkViewGuiObject->click();
    form.chkLocal->click();
    EXPECT_EQ(SortedGridNames(form), (V{"A", "B", "D", "それ", "ボタン1"}));
    // selectAll makes the typed digit replace the level instead of being appended; at level 1 only
    // B and それ remain.
    form.edtTagLevel->selectAll();
    QTest::keyClicks(form.edtTagLevel, "1");
    EXPECT_EQ(SortedGridNames(form), (V{"B", "それ"}));
    // The level goes back to 0 so that the sort and search steps see the five-name list.
    form.edtTagLevel->selectAll();
    QTest::keyClicks(form.edtTagLevel, "0");

    // Sorting by a title click: ascending first, then descending.
    emit form.grdVar->horizontalHeader()->sectionClicked(0);
    // Ascending order puts the ASCII names before the Japanese ones; the second click reverses the
    // whole list.
    EXPECT_EQ(GridNames(form), (V{"A", "B", "D", "それ", "ボタン1"}));
    emit form.grdVar->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(GridNames(form), (V{"ボタン1", "それ", "D", "B", "A"}));

    // Search as the text is typed; no match keeps the selection.
    QTest::keyClicks(form.edtFind, "D");
    EXPECT_EQ(form.Rows()[static_cast<size_t>(form.grdVar->currentRow())].name, "D");
    // "Dx" matches no name, so the current row stays on D.
    QTest::keyClicks(form.edtFind, "x");
    EXPECT_EQ(form.Rows()[static_cast<size_t>(form.grdVar->currentRow())].name, "D");

    // A row's value in the memo: by double click and by Enter.
    emit form.grdVar->cellDoubleClicked(form.grdVar->currentRow(), 0);
    QTest::keyClick(form.grdVar, Qt::Key_Return);
    form.btnHelp->click();
    form.btnEditorSync->click();
    // This click closes the window, and ShowDebug reports it as LineStop.
    form.btnEveryLineStop->click();
  });
  // An empty search word opens the window without searching.
  EXPECT_EQ(windows.ShowDebug(base, ""), DebugWindowChoice::LineStop);

  // Exactly three dialogs are expected: two memos from the value views and one message from
  // btnHelp.
  ASSERT_EQ(dialogs.Log().size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(dialogs.Log()[i].kind, DialogKind::Memo);
    EXPECT_EQ(dialogs.Log()[i].caption, "D");
    EXPECT_EQ(dialogs.Log()[i].initialText, "k=v");
  }
  EXPECT_EQ(dialogs.Log()[2].kind, DialogKind::Message);
  EXPECT_EQ(dialogs.Log()[2].message, DebugHelpText());
  EXPECT_EQ(synced, (V{"row 3"}));
  // Closing empties the window.
  EXPECT_EQ(form.grdVar->rowCount(), 0);
  EXPECT_TRUE(form.memLine->Editor().GetText().empty());
  EXPECT_EQ(form.cmbRunControl->count(), 0);
}

// Each case opens the window with "ローカル" as the search word. The find box and the current row must
// already show it before any button is pressed. When no button is pressed, the window is rejected
// and the result is Closed.
TEST_F(DebugWindows, DebugWindowButtonsAndSearchOnShow) {
  TfrmDebug& form = windows.DebugForm();
  struct Case {
    const char* button;
    DebugWindowChoice choice;
  } cases[] = {
      {"btnOK", DebugWindowChoice::Continue},
      {"btnEveryLineStop", DebugWindowChoice::LineStop},
      {"btnClose", DebugWindowChoice::Abort},
      {nullptr, DebugWindowChoice::Closed},
  };
  for (const auto& c : cases) {
    WhenOpen(&form, [&] {
      // _P opens the window searching for a word.
      EXPECT_EQ(form.edtFind->text(), ToQString("ローカル"));
      EXPECT_EQ(form.Rows()[static_cast<size_t>(form.grdVar->currentRow())].name, "ローカル");
      if (c.button) Child<QPushButton>(&form, c.button)->click();
    });
    EXPECT_EQ(windows.ShowDebug(base, "ローカル"), c.choice);
  }
}

// The interpreter's error path through the real windows: デバッグする on
// the error window, then 連続実行 on the debug window.
TEST_F(DebugWindows, ErrorThenDebugThroughTheInterpreter) {
  TfrmPino frm;
  frm.base.source = base.source;
  frm.base.fileName = "t.pnt";
  // With debugFlag set, the error window offers btnDebug. lineStopFlag starts true so the test can
  // see continuing clear it.
  frm.base.debugFlag = true;
  frm.base.lineStopFlag = true;
  frm.debugWindows = &windows;
  // A separate copy of the position made from the same offset, used to check that the pc is
  // unchanged after the error is handled.
  const ProgPos at(base.source, base.pc.offset);
  frm.base.pc = at;

  TfrmError& error = windows.ErrorForm();
  TfrmDebug& debug = windows.DebugForm();
  bool debugShown = false;
  // The debug window's timer is queued inside the error window's loop before btnDebug is clicked,
  // so it fires when the debug window opens its own nested loop.
  WhenOpen(&error, [&] {
    WhenOpen(&debug, [&] {
      debugShown = true;
      EXPECT_EQ(debug.lblLineNo->text(), ToQString("現在の実行行:3"));
      debug.btnOK->click();
    });
    error.btnDebug->click();
  });
  std::string line;
  // The error line is taken from an EPino built by FormatErrorMsg and read back through what().
  try {
    throw EPino(FormatErrorMsg(frm.base, "失敗"));
  } catch (const EPino& e) {
    line = e.what();
  }
  // This call shows the error window; choosing デバッグする then opens the debug window, where btnOK
  // continues the run. Afterwards line stopping is off, the run is not marked as stopped by the
  // error, and the pc is where it was.
  frm.HandleRunError(line, true, ProgPos());
  EXPECT_TRUE(debugShown);
  EXPECT_FALSE(frm.base.lineStopFlag);
  EXPECT_FALSE(frm.stoppedByError);
  EXPECT_EQ(frm.base.pc, at);
}

}  // namespace
}  // namespace pino
