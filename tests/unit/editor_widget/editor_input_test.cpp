// Input into the editor widget (keys, the input method, the wheel), the
// desktop clipboard and the context menu with its shortcuts.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/widget/editor_clipboard.h"
#include "editor/widget/editor_popup_menu.h"
#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_text.h"

using namespace pino;

namespace {

// Japanese literals here are CP932 already (the build's execution character
// set); Q turns one into Qt's text.
QString Q(const char* sjis) { return platform::ToQString(sjis); }

// An editor in a window with a line edit after it, shown and focused.
struct Window {
  QWidget top;
  TEditorWidget* w = new TEditorWidget;
  QLineEdit* next = new QLineEdit;
  TEditor& ed = w->Editor();
  explicit Window(const std::string& text = "") {
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(w);
    layout->addWidget(next);
    top.resize(500, 300);
    if (!text.empty()) ed.SetLinesText(text);
    ed.SetRowCol(0, 0);
    top.show();
    top.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
    w->setFocus();
    QApplication::processEvents();
  }
  std::string Text() const { return ed.GetText(); }
};

TEST(EditorWidgetInputTest, KeysEditThroughTheCore) {
  Window t("abc");
  ASSERT_TRUE(t.w->hasFocus());
  QTest::keyClick(t.w, Qt::Key_End);
  QTest::keyClicks(t.w, "de");
  QTest::keyClick(t.w, Qt::Key_Left);
  QTest::keyClick(t.w, Qt::Key_Backspace);
  QTest::keyClick(t.w, Qt::Key_Return);
  EXPECT_EQ(t.Text(), "abc\r\ne");
  QTest::keyClick(t.w, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(t.w, Qt::Key_Delete);
  QTest::keyClick(t.w, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(t.ed.GetSelText(), "b");
  // Japanese typed as text arrives as its CP932 bytes (表 ends in a
  // backslash byte) and replaces the selection.
  QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, Q("表"));
  QApplication::sendEvent(t.w, &key);
  EXPECT_EQ(t.Text(), std::string("表c\r\ne"));
}

TEST(EditorWidgetInputTest, TypingWinsOverTheWindowsPlainKeyShortcuts) {
  Window t("");
  int fired = 0;
  QAction* a = new QAction(&t.top);
  a->setShortcut(QKeySequence(Qt::Key_A));
  QObject::connect(a, &QAction::triggered, [&] { ++fired; });
  t.top.addAction(a);
  QTest::keyClicks(t.w, "aa");
  QTest::keyClick(t.w, Qt::Key_Left);
  EXPECT_EQ(t.Text(), "aa");
  EXPECT_EQ(t.ed.Col(), 1);
  EXPECT_EQ(fired, 0);
}

TEST(EditorWidgetInputTest, InputMethodCommitAndPreedit) {
  Window t("ab");
  t.ed.SetRowCol(0, 1);
  QInputMethodEvent preedit(Q("にほん"), {});
  QApplication::sendEvent(t.w, &preedit);
  EXPECT_EQ(t.Text(), "ab");
  EXPECT_EQ(t.w->Preedit(), Q("にほん"));
  QInputMethodEvent commit;
  commit.setCommitString(Q("日本ソ"));
  QApplication::sendEvent(t.w, &commit);
  EXPECT_EQ(t.Text(), std::string("a日本ソb"));
  EXPECT_TRUE(t.w->Preedit().isEmpty());
  // The next typed characters are not swallowed as the input method's.
  QTest::keyClicks(t.w, "xy");
  EXPECT_EQ(t.Text(), std::string("a日本ソxyb"));
  // The input method asks where the caret is.
  const QRect r = t.w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(r.left(), t.ed.TextLeft() + t.ed.Col() * t.ed.ColWidth());
  t.ed.SetReadOnly(true);
  QApplication::sendEvent(t.w, &commit);
  EXPECT_EQ(t.Text(), std::string("a日本ソxyb"));
}

TEST(EditorWidgetInputTest, TabAndEnterAsTheEditorWantsThem) {
  Window t("ab");
  QTest::keyClick(t.w, Qt::Key_Tab);
  EXPECT_EQ(t.Text(), "\tab");
  EXPECT_TRUE(t.w->hasFocus());
  t.ed.WantTabs = false;
  QTest::keyClick(t.w, Qt::Key_Tab);
  EXPECT_EQ(t.Text(), "\tab");
  EXPECT_TRUE(t.next->hasFocus());
  t.w->setFocus();
  t.ed.WantReturns = false;
  QTest::keyClick(t.w, Qt::Key_Return);
  EXPECT_EQ(t.Text(), "\tab");
}

TEST(EditorWidgetInputTest, OneWheelNotchScrollsOneRow) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "row\r\n";
  Window t(text);
  auto wheel = [&](int delta) {
    const QPointF at(20, 20);
    QWheelEvent e(at, t.w->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.w->viewport(), &e);
  };
  wheel(-120);
  EXPECT_EQ(t.ed.TopRow(), 1);
  wheel(-120 * 3);
  EXPECT_EQ(t.ed.TopRow(), 4);
  wheel(120);
  EXPECT_EQ(t.ed.TopRow(), 3);
  // Half notches add up.
  wheel(-60);
  EXPECT_EQ(t.ed.TopRow(), 3);
  wheel(-60);
  EXPECT_EQ(t.ed.TopRow(), 4);
  EXPECT_EQ(t.w->verticalScrollBar()->value(), 4);
}

TEST(EditorWidgetInputTest, ScrollBarsShowTheCoreRanges) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "row\r\n";
  Window t(text);
  QScrollBar* v = t.w->verticalScrollBar();
  const int rows = t.ed.VisibleRows();
  EXPECT_EQ(v->pageStep(), rows);
  EXPECT_EQ(v->maximum(), t.ed.MaxTopRow() - rows + 1);
  v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(t.ed.TopRow(), 1);
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(t.ed.TopRow(), 1 + rows);
  EXPECT_EQ(v->value(), 1 + rows);
  v->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(t.ed.TopRow(), 0);
  QScrollBar* h = t.w->horizontalScrollBar();
  h->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(t.ed.TopCol(), t.ed.VisibleCols());
}

// --- Clipboard -------------------------------------------------------------------------------

TEST(EditorWidgetClipboardTest, BoxCopyCarriesTheBoxTypeAndPastesBackAsABox) {
  Window t(std::string("abcd\r\nef表h\r\nijkl"));
  t.ed.SetSelectionMode(smBox);
  t.ed.SetRowCol(0, 1);
  t.ed.InitSelection();
  t.ed.SetRowCol(1, 4);
  t.ed.SelectionChanged();
  t.ed.CopyToClipboard();
  const QMimeData* d = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(d->hasFormat(kBoxMimeType));
  const QByteArray box = d->data(kBoxMimeType);
  EXPECT_EQ(std::string(box.constData(), static_cast<size_t>(box.size())), std::string("bcd\r\nf表\r\n"));
  EXPECT_EQ(d->text(), Q("bcd\nf表\n"));
  // Pasted at the start of the last row: a box over the rows from there.
  t.ed.SetSelectionMode(smNormal);
  t.ed.CleanSelection();
  t.ed.SetRowCol(2, 0);
  t.ed.PasteFromClipboard();
  EXPECT_EQ(t.Text(), std::string("abcd\r\nef表h\r\nbcdijkl\r\nf表"));
  // Text from another program goes in as a stream.
  QApplication::clipboard()->setText(Q("x\ny"));
  t.ed.SetRowCol(0, 0);
  t.ed.PasteFromClipboard();
  EXPECT_EQ(t.Text(), std::string("x\r\nyabcd\r\nef表h\r\nbcdijkl\r\nf表"));
}

// --- Context menu ----------------------------------------------------------------------------

TEST(EditorWidgetMenuTest, CaptionsAndShortcuts) {
  TEditorWidget w;
  TEditorPopupMenu& m = w.PopupMenu();
  const struct {
    TEditorPopupMenu::Item item;
    const char* caption;
    const char* shortcut;
  } items[] = {
      {TEditorPopupMenu::kUndo, "元に戻す(&U)", "Ctrl+Z"},     {TEditorPopupMenu::kRedo, "やり直し(&R)", "Ctrl+A"},
      {TEditorPopupMenu::kCut, "切り取り(&T)", "Ctrl+X"},      {TEditorPopupMenu::kCopy, "コピー(&C)", "Ctrl+C"},
      {TEditorPopupMenu::kPaste, "貼り付け(&P)", "Ctrl+V"},    {TEditorPopupMenu::kBoxPaste, "Box貼り付け(&B)", "Ctrl+B"},
      {TEditorPopupMenu::kDelete, "削除(&D)", ""},             {TEditorPopupMenu::kSelectAll, "すべて選択(&A)", ""},
      {TEditorPopupMenu::kBoxSelMode, "Box選択モード(&K)", "Ctrl+K"},
  };
  for (const auto& i : items) {
    EXPECT_EQ(m.ItemAction(i.item)->text(), Q(i.caption));
    EXPECT_EQ(m.ItemAction(i.item)->shortcut(), QKeySequence(QString::fromLatin1(i.shortcut))) << i.caption;
  }
  EXPECT_EQ(m.MarkSetMenu()->title(), Q("マーク設定"));
  EXPECT_EQ(m.MarkJumpMenu()->title(), Q("マークジャンプ"));
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(m.MarkSetAction(n)->text(), QString::number(n));
    EXPECT_EQ(m.MarkSetAction(n)->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+%1").arg(n)));
    EXPECT_EQ(m.MarkJumpAction(n)->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(n)));
  }
  // The top level: two submenus, separators where the menu has them.
  const QList<QAction*> top = m.actions();
  ASSERT_EQ(top.size(), 15);
  for (int i : {2, 5, 11, 13}) EXPECT_TRUE(top[i]->isSeparator()) << i;
}

TEST(EditorWidgetMenuTest, StatesWhenItPopsUp) {
  using M = TEditorPopupMenu;
  TEditorWidget w;
  TEditor& ed = w.Editor();
  TEditorPopupMenu& m = w.PopupMenu();
  // What the open menu shows.
  bool open = false;
  auto enabled = [&](M::Item i) {
    if (!open) {
      m.popup(QPoint(0, 0));
      open = true;
    }
    return m.ItemAction(i)->isEnabled();
  };
  auto close = [&] {
    m.hide();
    open = false;
  };
  ed.SetLinesText("abc abc\r\nxyz");
  ed.SetRowCol(1, 3);
  ed.InsertText("!");
  QApplication::clipboard()->setText("clip");
  EXPECT_FALSE(enabled(M::kCut));
  EXPECT_FALSE(enabled(M::kCopy));
  EXPECT_FALSE(enabled(M::kDelete));
  EXPECT_TRUE(enabled(M::kPaste));
  EXPECT_TRUE(enabled(M::kBoxPaste));
  EXPECT_TRUE(enabled(M::kSelectAll));
  EXPECT_TRUE(enabled(M::kUndo));
  EXPECT_FALSE(enabled(M::kRedo));
  // A search hit drawn as a selection is no selection.
  ed.SetHitStyle(hsDraw);
  ed.SetRowCol(0, 0);
  close();
  ASSERT_TRUE(ed.Search("abc", sfrDown));
  EXPECT_FALSE(enabled(M::kCut));
  EXPECT_FALSE(enabled(M::kCopy));
  EXPECT_FALSE(enabled(M::kDelete));
  // A real selection.
  close();
  ed.EmSetSel(0, 3);
  EXPECT_TRUE(enabled(M::kCut));
  EXPECT_TRUE(enabled(M::kCopy));
  EXPECT_TRUE(enabled(M::kDelete));
  // Read-only: copy, select all, the marks and the box mode remain.
  close();
  ed.SetReadOnly(true);
  for (M::Item i : {M::kUndo, M::kRedo, M::kCut, M::kPaste, M::kBoxPaste, M::kDelete}) EXPECT_FALSE(enabled(i)) << i;
  for (M::Item i : {M::kCopy, M::kSelectAll, M::kBoxSelMode}) EXPECT_TRUE(enabled(i)) << i;
  EXPECT_TRUE(m.MarkSetAction(3)->isEnabled());
  EXPECT_TRUE(m.MarkJumpAction(3)->isEnabled());
  // Closed, every action is enabled again for its shortcut.
  close();
  for (int i = 0; i < M::kItemCount; ++i) EXPECT_TRUE(m.ItemAction(static_cast<M::Item>(i))->isEnabled());
}

TEST(EditorWidgetMenuTest, ShortcutsWorkWithoutTheMenuAndTestTheirState) {
  Window t("hello world");
  t.ed.EmSetSel(0, 5);
  QApplication::clipboard()->clear();
  QTest::keyClick(t.w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  // Cut on an editor made read-only after the menu showed Cut usable.
  t.w->PopupMenu().popup(QPoint(0, 0));
  EXPECT_TRUE(t.w->PopupMenu().ItemAction(TEditorPopupMenu::kCut)->isEnabled());
  t.w->PopupMenu().hide();
  t.ed.SetReadOnly(true);
  t.ed.EmSetSel(6, 11);
  QTest::keyClick(t.w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(t.Text(), "hello world");
  t.w->PopupMenu().ItemAction(TEditorPopupMenu::kCut)->trigger();
  EXPECT_EQ(t.Text(), "hello world");
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  t.ed.SetReadOnly(false);
  QTest::keyClick(t.w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(t.Text(), "hello ");
  QTest::keyClick(t.w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(t.Text(), "hello world");
  // Ctrl+K switches the box selection mode.
  QTest::keyClick(t.w, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(t.ed.SelectionMode(), smBox);
  QTest::keyClick(t.w, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(t.ed.SelectionMode(), smNormal);
}

TEST(EditorWidgetMenuTest, MarkToggledShowsInBothSubmenus) {
  Window t("a\r\nb\r\nc");
  TEditorPopupMenu& m = t.w->PopupMenu();
  t.ed.SetRowCol(1, 0);
  m.MarkSetAction(5)->trigger();
  EXPECT_EQ(t.ed.RowMarks(1), 1u << 5);
  m.DoPopup();
  EXPECT_TRUE(m.MarkSetAction(5)->isChecked());
  EXPECT_TRUE(m.MarkJumpAction(5)->isChecked());
  EXPECT_FALSE(m.MarkSetAction(4)->isChecked());
  t.ed.SetRowCol(2, 0);
  m.MarkJumpAction(5)->trigger();
  EXPECT_EQ(t.ed.Row(), 1);
  m.MarkSetAction(5)->trigger();
  EXPECT_EQ(t.ed.RowMarks(1), 0u);
  m.DoPopup();
  EXPECT_FALSE(m.MarkSetAction(5)->isChecked());
  EXPECT_FALSE(m.MarkJumpAction(5)->isChecked());
  // The keys do the same.
  QTest::keyClick(t.w, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(t.ed.RowMarks(1), 1u << 2);
}

}  // namespace

namespace {

// --- Caret, mouse and cursors ----------------------------------------------------------------

TEST(EditorWidgetCaretTest, DrawnInvertedAtTheCaretAndABlockForACaretHit) {
  Window t("abcdef abc");
  ASSERT_TRUE(t.w->hasFocus());
  t.ed.SetRowCol(0, 2);
  ASSERT_TRUE(t.w->CaretVisible());
  const QRect r = t.w->CaretRect();
  EXPECT_EQ(r.topLeft(), QPoint(t.ed.TextLeft() + 2 * t.ed.ColWidth(), t.ed.TextTop()));
  EXPECT_EQ(r.size(), QSize(2, t.ed.FontHeight()));
  // The caret inverts what is under it (in one of its blink phases).
  auto blackAt = [&] {
    const QImage img = t.w->viewport()->grab().toImage();
    return img.pixelColor(r.left(), r.top() + r.height() - 2) == Qt::black;
  };
  bool seen = false;
  for (int i = 0; i < 6 && !seen; ++i) {
    seen = blackAt();
    if (!seen) QTest::qWait(QApplication::cursorFlashTime() / 4 + 10);
  }
  EXPECT_TRUE(seen);
  // Losing the focus hides it.
  t.next->setFocus();
  EXPECT_FALSE(t.w->CaretVisible());
  t.w->setFocus();
  EXPECT_TRUE(t.w->CaretVisible());
  // A search hit shown as the caret: a block over the hit's cells.
  t.ed.SetHitStyle(hsCaret);
  t.ed.SetRowCol(0, 0);
  ASSERT_TRUE(t.ed.Search("abc", sfrDown));
  ASSERT_TRUE(t.ed.Search("abc", sfrDown));
  EXPECT_EQ(t.w->CaretRect(), QRect(t.ed.TextLeft() + 7 * t.ed.ColWidth(), t.ed.TextTop(), 3 * t.ed.ColWidth(),
                                    t.ed.FontHeight()));
}

TEST(EditorWidgetMouseTest, DraggingASelectionMovesItWithTheDragCursors) {
  Window t("hello world");
  QWidget* vp = t.w->viewport();
  auto at = [&](int col) { return QPoint(t.ed.TextLeft() + col * t.ed.ColWidth() + 1, t.ed.TextTop() + 3); };
  // Over the left margin the editor's own right arrow, over text the I-beam.
  QTest::mouseMove(vp, QPoint(2, t.ed.TextTop() + 3));
  EXPECT_EQ(vp->cursor().shape(), Qt::BitmapCursor);
  QTest::mouseMove(vp, at(3));
  EXPECT_EQ(vp->cursor().shape(), Qt::IBeamCursor);
  // Select "hello" with the mouse.
  QTest::mousePress(vp, Qt::LeftButton, {}, at(0));
  QTest::mouseMove(vp, at(5));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at(5));
  ASSERT_EQ(t.ed.GetSelText(), "hello");
  // Pressed inside it and moved: a drag, shown by the drag cursor; released
  // at the end of the text, the word moves there.
  QTest::mousePress(vp, Qt::LeftButton, {}, at(2));
  QTest::mouseMove(vp, at(4));
  QTest::mouseMove(vp, at(11));
  EXPECT_TRUE(t.ed.SelDragging());
  EXPECT_EQ(vp->cursor().shape(), Qt::DragMoveCursor);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at(11));
  EXPECT_EQ(t.Text(), " worldhello");
  EXPECT_FALSE(t.ed.SelDragging());
}

}  // namespace
