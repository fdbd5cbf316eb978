/*
 * Exercises the editor's layout, screen updates, caret moves, properties, selection and change
 * reports against a recording view that logs scrolls, invalidated rectangles, caret size and
 * cursor. Each test builds a Fixture, which loads the text, puts the caret at row 0 column 0 and
 * then clears the view's record, so only the test's own calls show up in it. Rows turns every
 * screen row into its text and kind, which lets one string compare a whole layout. The pixel
 * numbers throughout assume a row height of 16, a column width of 8 and a 640 by 480 client.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "recording_view.h"

using namespace pino;

namespace {

// Shift_JIS あ い う (two bytes, two cells each).
const std::string A = "\x82\xa0";
const std::string I = "\x82\xa2";
const std::string U = "\x82\xa4";

// Kinds appear as numbers: in these tests 0 marks a row ended by a line break, 1 a row cut by
// wrapping and 2 the last row without a break, so "ab\r\ncd" reads "ab:0|cd:2".
std::string Rows(const TEditor& e) {
  std::string out;
  for (int i = 0; i < e.RowCount(); ++i) {
    if (i) out += '|';
    out += e.GetRowText(i) + ":" + std::to_string(e.GetRowKind(i));
  }
  return out;
}

std::string NumberedLines(int n, bool finalBreak = true) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "line " + std::to_string(i);
    if (finalBreak || i + 1 < n) text += "\r\n";
  }
  return text;
}

struct Fixture {
  TRecordingView view;
  TEditor editor{&view};
  // Empty text skips SetLinesText, so the editor stays as constructed. ClearRecord runs last so
  // that the repaints and caret updates of the setup count in no test.
  explicit Fixture(const std::string& text = "") {
    if (!text.empty()) editor.SetLinesText(text);
    editor.SetRowCol(0, 0);
    view.ClearRecord();
  }
};

// --- Layout ------------------------------------------------------------------------

TEST(EditorLayoutTest, RulerHeightAndTextTop) {
  Fixture f;
  TEditor& e = f.editor;
  EXPECT_EQ(e.RulerHeight(), 0);
  // With the ruler hidden the text still starts 2 pixels down. Showing the ruler adds its 11
  // pixels, so 2 + 11 = 13.
  EXPECT_EQ(e.TextTop(), 2);
  e.Ruler().SetVisible(true);
  EXPECT_EQ(e.RulerHeight(), 11);
  EXPECT_EQ(e.TextTop(), 13);
  // Dropping the edge takes one pixel off the ruler, from 11 to 10.
  e.Ruler().SetEdge(false);
  EXPECT_EQ(e.RulerHeight(), 10);
  e.Ruler().SetVisible(false);
  EXPECT_EQ(e.RulerHeight(), 0);
}

TEST(EditorLayoutTest, LeftbarDigits) {
  struct Case {
    int n, column, digits;
  } cases[] = {{12, 4, 4}, {123456, 4, 6}, {999999999, 4, 8}, {0, 1, 1}, {-1, 1, 1}, {99, 8, 8}};
  // The cases give at least the column and at least the digits of n: 12 keeps the column's 4,
  // 123456 needs 6, 999999999 gets 8 although it has 9 digits, and 0 and -1 still get 1.
  for (const Case& c : cases) EXPECT_EQ(TEditor::LeftbarDigits(c.n, c.column), c.digits) << c.n;
}

TEST(EditorLayoutTest, LeftbarCountsTheRowAfterAFinalBreak) {
  Fixture f;
  TEditor& e = f.editor;
  e.Leftbar().SetColumn(1);
  e.Leftbar().SetVisible(true);
  e.SetLinesText(NumberedLines(9, false));
  EXPECT_EQ(e.LeftbarColumn(), 1);
  const int width1 = e.LeftbarWidth();
  e.SetLinesText(NumberedLines(9, true));  // rows 1..9 and an empty 10th
  // Ten rows need two digits, so the column grows from 1 to 2 and the bar widens by exactly one
  // ColWidth.
  EXPECT_EQ(e.LeftbarColumn(), 2);
  EXPECT_EQ(e.LeftbarWidth(), width1 + e.ColWidth());
  // TextLeft is the fixed 19 pixels plus the image bar and the left bar, so it follows the widened
  // bar.
  EXPECT_EQ(e.TextLeft(), 19 + e.ImagebarWidth() + e.LeftbarWidth());
}

TEST(EditorLayoutTest, LeftbarOfManyRows) {
  Fixture f;
  TEditor& e = f.editor;
  e.Leftbar().SetVisible(true);
  e.SetLinesText(NumberedLines(12));
  // Twelve lines with a final break make 13 rows, within the default 4 digits. "x\r\n" repeated
  // 123456 times makes 123457 rows, which need 6.
  EXPECT_EQ(e.LeftbarColumn(), 4);
  std::string big;
  for (int i = 0; i < 123456; ++i) big += "x\r\n";
  e.SetLinesText(big);
  EXPECT_EQ(e.LeftbarColumn(), 6);
}

TEST(EditorLayoutTest, UnderlineMarkMakesRowsTaller) {
  Fixture f;
  TEditor& e = f.editor;
  EXPECT_EQ(e.RowHeight(), 16);
  e.Marks().Underline().SetVisible(true);
  // The visible underline mark adds one pixel to every row, from 16 to 17, and hiding it takes the
  // pixel back.
  EXPECT_EQ(e.RowHeight(), 17);
  e.Marks().Underline().SetVisible(false);
  EXPECT_EQ(e.RowHeight(), 16);
}

TEST(EditorLayoutTest, VisibleRowsAndCols) {
  Fixture f;
  TEditor& e = f.editor;
  // (480 - 2 - 5 - 16) / 16 and (640 - 31 - 4 - 16) / 8.
  EXPECT_EQ(e.VisibleRows(), 28);
  EXPECT_EQ(e.VisibleCols(), 73);
  // SizeChanged is called after the height is set so the editor rereads it. A 10-pixel height, too
  // short for one whole row, still gives 1.
  f.view.clientHeight = 10;
  e.SizeChanged();
  EXPECT_EQ(e.VisibleRows(), 1);
}

// --- Screen updates ----------------------------------------------------------------

TEST(EditorScreenTest, InsertedLineScrollsTheRowsBelow) {
  Fixture f(NumberedLines(40));
  TEditor& e = f.editor;
  e.Lines().Insert(5, "new");
  // Rows 5 and 6 are the edited ones; row 7 on moves down one row.
  const int y5 = e.TextTop() + 5 * 16, y7 = e.TextTop() + 7 * 16;
  bool textScrolled = false;
  // Every recorded scroll moves down by one row height and is clipped from the top of row 7. One
  // of them must be the text area itself, found by its left edge at TextLeft.
  for (const auto& s : f.view.scrolls) {
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.dy, 16);
    EXPECT_EQ(s.clip.Top, y7);
    if (s.clip.Left == e.TextLeft()) textScrolled = true;
  }
  EXPECT_TRUE(textScrolled);
  const TRect b = f.view.InvalidatedBounds();
  EXPECT_EQ(b.Top, y5);
  EXPECT_EQ(b.Bottom, y7 + 16);  // the strip the scroll uncovered
  EXPECT_EQ(e.GetRowText(5), "new");
}

TEST(EditorScreenTest, ManyLinesRepaintTheWholeTextArea) {
  Fixture f(NumberedLines(40));
  TEditor& e = f.editor;
  std::string many;
  for (int i = 0; i < 40; ++i) many += "x\r\n";
  e.Store().UpdateList(5, 0, many);  // the caret stays where it is
  // Forty new rows at row 5 change every visible row from there down, so nothing is scrolled.
  // Instead the whole text area, from TextTop to the foot of the 640 by 480 client, is
  // invalidated.
  EXPECT_TRUE(f.view.scrolls.empty());
  const TRect whole{0, e.TextTop(), 640, 480};
  EXPECT_NE(std::find(f.view.invalidated.begin(), f.view.invalidated.end(), whole), f.view.invalidated.end());
}

TEST(EditorScreenTest, ScrollingFarRepaintsInsteadOfMovingPixels) {
  Fixture f(NumberedLines(100));
  TEditor& e = f.editor;
  // Moving the top row by 3 scrolls the pixels up by 3 * 16 = 48.
  e.SetTopRow(3);
  ASSERT_EQ(f.view.scrolls.size(), 1u);
  EXPECT_EQ(f.view.scrolls[0].dy, -48);
  f.view.ClearRecord();
  // A jump of 29 rows is more than the 28 rows on screen, so no pixels can be reused and the whole
  // text area is repainted.
  e.SetTopRow(3 + 29);
  EXPECT_TRUE(f.view.scrolls.empty());
  EXPECT_EQ(f.view.invalidated.back(), (TRect{0, e.TextTop(), 640, 480}));
  EXPECT_EQ(e.TopRow(), 32);
}

// --- Caret ----------------------------------------------------------------------------

TEST(EditorCaretTest, VerticalMovesAndKeptColumn) {
  struct Case {
    const char* name;
    bool freeCaret, keepCaret;
    int shortCol, backCol;  // after Down into the short row, after Down again
  } cases[] = {
      {"keep", false, true, 2, 8},
      {"no keep", false, false, 2, 2},
      {"free", true, false, 8, 8},
  };
  // From column 8 of row 0 the caret goes down into "ab" and then into a long row again. KeepCaret
  // lands at 2 but brings back 8 on the next row. Without it the 2 sticks, and FreeCaret lets the
  // caret stay at 8 past the end of "ab".
  for (const Case& c : cases) {
    Fixture f("0123456789\r\nab\r\n0123456789");
    TEditor& e = f.editor;
    // Both flags are set in every case because FreeCaret is on by default (see ColumnLimits).
    e.Caret().FreeCaret = c.freeCaret;
    e.Caret().KeepCaret = c.keepCaret;
    e.SetRowCol(0, 8);
    e.SetRow(1);
    EXPECT_EQ(e.Col(), c.shortCol) << c.name;
    e.SetRow(2);
    EXPECT_EQ(e.Col(), c.backCol) << c.name;
  }
}

TEST(EditorCaretTest, HorizontalNormalisation) {
  struct Case {
    const char* name;
    std::string text;
    bool inTab, freeCaret;
    int from, to, expected;
  } cases[] = {
      {"right onto a second byte", "a" + A + "b", false, false, 0, 2, 3},
      {"left onto a second byte", "a" + A + "b", false, false, 3, 2, 1},
      {"right into a tab", "\tx", false, false, 0, 3, 8},
      {"left into a tab", "\tx", false, false, 8, 3, 0},
      {"inside a tab with InTab", "\tx", true, false, 0, 3, 3},
      {"beyond the row end", "abc", false, false, 0, 10, 3},
      {"beyond the row end, free", "abc", false, true, 0, 10, 10},
      {"beyond column 1000", "abc", false, true, 0, 5000, 1000},
      {"below column 0", "abc", false, true, 2, -3, 0},
  };
  // SetCol first places the caret at from and then moves to to, so the direction picks where a
  // column the caret cannot hold snaps to. On the second byte of あ (column 2 of "a" + A + "b") it
  // goes to 3 moving right and to 1 moving left. Inside a tab it goes to the tab's end, 8, or
  // start, 0, unless InTab allows column 3.
  for (const Case& c : cases) {
    Fixture f(c.text);
    TEditor& e = f.editor;
    e.Caret().InTab = c.inTab;
    e.Caret().FreeCaret = c.freeCaret;
    // Columns clamp to 0..1000 even with FreeCaret. Without it they clamp to the row end, 3 for
    // "abc".
    e.SetCol(c.from);
    e.SetCol(c.to);
    EXPECT_EQ(e.Col(), c.expected) << c.name;
  }
}

TEST(EditorCaretTest, SetRowColOntoASecondByte) {
  Fixture f("xx\r\na" + A + "b");
  TEditor& e = f.editor;
  // Column 2 of row 1 is the second byte of あ, and SetRowCol puts the caret at the start of that
  // character, column 1.
  e.SetRowCol(1, 2);
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.Col(), 1);
}

TEST(EditorCaretTest, BriefCaretIsWiderOnADoubleByteCharacter) {
  Fixture f("a" + A);
  f.view.focused = true;
  TEditor& e = f.editor;
  // The Brief caret is 2 pixels high and as wide as the character under it: 16 over the two-cell あ
  // at column 1 and 8 over "a". Its point sits 14 pixels down, in the bottom 2 pixels of the
  // 16-pixel row.
  e.Caret().SetStyle(csBrief);
  e.SetRowCol(0, 1);
  EXPECT_EQ(f.view.caretWidth, 16);
  EXPECT_EQ(f.view.caretHeight, 2);
  e.SetRowCol(0, 0);
  EXPECT_EQ(f.view.caretWidth, 8);
  EXPECT_EQ(e.GetCaretPoint(), (TPoint{e.TextLeft(), e.TextTop() + 14}));
  // Back in the default style the caret is a bar 2 pixels wide and the full 16-pixel row high.
  e.Caret().SetStyle(csDefault);
  EXPECT_EQ(f.view.caretWidth, 2);
  EXPECT_EQ(f.view.caretHeight, 16);
}

TEST(EditorCaretTest, PageMovesAtTheEnds) {
  Fixture f(NumberedLines(50, false));
  TEditor& e = f.editor;
  e.SetRowCol(5, 0);
  // A page up from row 5 cannot scroll above row 0, so both the top row and the caret stop at 0.
  e.PageMove(-13);
  EXPECT_EQ(e.Row(), 0);
  EXPECT_EQ(e.TopRow(), 0);
  e.SetRowCol(10, 0);
  // From row 10 with the top at 0, a page of 13 moves both by 13: the top goes to 13 and the caret
  // to 23.
  e.PageMove(13);
  EXPECT_EQ(e.TopRow(), 13);
  EXPECT_EQ(e.Row(), 23);
  // At the last row with the top already there, a further page down leaves both at 49.
  e.SetTopRow(49);
  e.SetRowCol(49, 0);
  e.PageMove(13);
  EXPECT_EQ(e.TopRow(), 49);
  EXPECT_EQ(e.Row(), 49);
}

TEST(EditorCaretTest, PointsAndOffsets) {
  Fixture f("ab\r\n\tc" + A + "\r\nend");
  TEditor& e = f.editor;
  int row, col;
  // The point lies 5 pixels into cell 3 of row 1, inside the tab. Passing false leaves column 3,
  // and passing true gives 4, the cell edge nearer to the point.
  e.PosToRowColRaw(e.TextLeft() + 8 * 3 + 5, e.TextTop() + 16 + 3, false, row, col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 3);
  e.PosToRowColRaw(e.TextLeft() + 8 * 3 + 5, e.TextTop() + 16 + 3, true, row, col);
  EXPECT_EQ(col, 4);
  // An x of 0 lies left of the text area and gives column 0.
  e.PosToRowColRaw(0, e.TextTop(), false, row, col);
  EXPECT_EQ(col, 0);
  // "ab" CR LF, then the tab and "c": column 9 of row 1 is string index 2.
  EXPECT_EQ(e.RowsToOffset(0, 1, 9), 6);
  // Offset 6 maps back to row 1, column 9, after the tab's 8 cells and "c".
  e.SetCaretFromOffset(0, 6);
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.Col(), 9);
  // An offset past the end stops at the end of the last row: "end", column 3.
  e.SetCaretFromOffset(0, 1000);
  EXPECT_EQ(e.Row(), 2);
  EXPECT_EQ(e.Col(), 3);
}

TEST(EditorCaretTest, WordMoves) {
  Fixture f("foo bar.baz\r\nqux");
  TEditor& e = f.editor;
  int row = 0, col = 0;
  std::vector<std::pair<int, int>> right;
  while (e.WordMove(row, col, 1)) right.emplace_back(row, col);
  EXPECT_EQ(right, (std::vector<std::pair<int, int>>{{0, 4}, {0, 7}, {0, 8}, {0, 11}, {1, 0}, {1, 3}}));
  std::vector<std::pair<int, int>> left;
  while (e.WordMove(row, col, -1)) left.emplace_back(row, col);
  EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{1, 0}, {0, 11}, {0, 8}, {0, 7}, {0, 4}, {0, 0}}));
}

// --- Properties ----------------------------------------------------------------------

TEST(EditorPropertiesTest, SelStart) {
  struct Case {
    int value, row, col;
  } cases[] = {{4, 1, 0}, {3, 0, 2}, {100, 1, 2}, {0, 0, 0}, {-5, 0, 0}, {1, 0, 1}};
  // SetSelStart takes a byte offset into "ab\r\ncd". Offset 4 is just past the CR LF, row 1 column
  // 0, and 3 falls between CR and LF and lands at the end of row 0. 100 and -5 clamp to the end
  // and the start of the text.
  for (const Case& c : cases) {
    Fixture f("ab\r\ncd");
    TEditor& e = f.editor;
    e.SetRowCol(1, 1);
    e.SetSelStart(c.value);
    EXPECT_EQ(e.Row(), c.row) << c.value;
    EXPECT_EQ(e.Col(), c.col) << c.value;
  }
  // The caret at row 1 column 1 reads back as offset 4 + 1 = 5.
  Fixture f("ab\r\ncd");
  f.editor.SetRowCol(1, 1);
  EXPECT_EQ(f.editor.GetSelStart(), 5);
}

TEST(EditorPropertiesTest, SelLengthAndText) {
  Fixture f("ab\r\ncd");
  TEditor& e = f.editor;
  e.SetRowCol(0, 1);
  // A length of 3 from offset 1 covers "b" and the break. The caret moves to the selection's end,
  // row 1 column 0, while GetSelStart still reports the start.
  e.SetSelLength(3);
  EXPECT_TRUE(e.Selected());
  EXPECT_EQ(e.GetSelText(), "b\r\n");
  EXPECT_EQ(e.GetSelLength(), 3);
  EXPECT_EQ(e.GetSelStart(), 1);
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.Col(), 0);
  // Length 0 drops the selection and puts the caret back at the start, (0, 1).
  e.SetSelLength(0);
  EXPECT_FALSE(e.SelectionVisible());
  EXPECT_EQ(e.Row(), 0);
  EXPECT_EQ(e.Col(), 1);
  // A length past the end is cut at the end of the text, giving "b\r\ncd".
  e.SetSelLength(100);
  EXPECT_EQ(e.GetSelText(), "b\r\ncd");
}

TEST(EditorPropertiesTest, RowAfterTheLast) {
  Fixture withBreak("ab\r\ncd\r\n");
  // After a final break, RowCount() lands on the empty row 2 past it. Without a final break the
  // row clamps to the last row, 1.
  withBreak.editor.SetRow(withBreak.editor.RowCount());
  EXPECT_EQ(withBreak.editor.Row(), 2);
  Fixture without("ab\r\ncd");
  without.editor.SetRow(without.editor.RowCount());
  EXPECT_EQ(without.editor.Row(), 1);
}

TEST(EditorPropertiesTest, ColumnLimits) {
  Fixture f("ab\r\ncd");
  TEditor& e = f.editor;
  // With FreeCaret on by default the column may pass the row end but still clamps to 0..1000.
  // Turning FreeCaret off clamps to the row end, 2.
  e.SetCol(5000);
  EXPECT_EQ(e.Col(), 1000);
  e.SetCol(-3);
  EXPECT_EQ(e.Col(), 0);
  e.Caret().FreeCaret = false;
  e.SetCol(5000);
  EXPECT_EQ(e.Col(), 2);
}

TEST(EditorPropertiesTest, UndoListMax) {
  Fixture f;
  // A maximum of 10 is raised to 64, while 100 is kept.
  f.editor.SetUndoListMax(10);
  EXPECT_EQ(f.editor.UndoListMax(), 64);
  f.editor.SetUndoListMax(100);
  EXPECT_EQ(f.editor.UndoListMax(), 100);
}

TEST(EditorPropertiesTest, EqualReserveWordListDoesNothing) {
  Fixture f("if x then y");
  TEditor& e = f.editor;
  e.SetReserveWordList({"if", "then"});
  EXPECT_FALSE(f.view.invalidated.empty());
  f.view.ClearRecord();
  // A list equal to the current one triggers no repaint. The first call changed the list and did
  // repaint.
  e.SetReserveWordList({"if", "then"});
  EXPECT_TRUE(f.view.invalidated.empty());
  EXPECT_EQ(e.ReserveWordList(), (std::vector<std::string>{"if", "then"}));
}

TEST(EditorPropertiesTest, ReadOnlyAndCursorState) {
  Fixture f("abc");
  TEditor& e = f.editor;
  e.SetSelLength(2);
  e.SetSelDragState(sdDragging);
  // While a selection is being dragged SetReadOnly(true) is ignored. After the drag ends the call
  // takes.
  e.SetReadOnly(true);
  EXPECT_FALSE(e.ReadOnly());
  e.SetSelDragState(sdNone);
  e.SetReadOnly(true);
  EXPECT_TRUE(e.ReadOnly());
  e.SetCursorState(5);
  EXPECT_EQ(f.view.cursor, crDragSelCopy);
  // With AutoCursor off, SetCursorState leaves the cursor the earlier call showed.
  e.Caret().AutoCursor = false;
  e.SetCursorState(4);
  EXPECT_EQ(f.view.cursor, crDragSelCopy);
}

// --- Selection -------------------------------------------------------------------------

TEST(EditorSelectionTest, CaretLeftOfTheAnchorAndEmptySelection) {
  Fixture f("abcdef");
  TEditor& e = f.editor;
  e.SetRowCol(0, 4);
  e.InitSelection();
  // With the anchor at 4 and the caret moved to 1, the selection runs over indexes 1 to 3
  // inclusive. EndIndex names the last selected byte, and the text is "bcd".
  e.SetCol(1);
  e.SelectionChanged();
  EXPECT_EQ(e.SelStr().StartIndex, 1);
  EXPECT_EQ(e.SelStr().EndIndex, 3);
  EXPECT_EQ(e.GetSelText(), "bcd");

  e.SetRowCol(0, 2);  // a plain move leaves the selection shown until cleaned
  e.CleanSelection();
  // An anchor equal to the caret gives an EndIndex one below the StartIndex, the empty case.
  // Selected() is still true but the text is empty, and deleting it changes neither the text nor
  // the undo count.
  e.InitSelection();
  e.SelectionChanged();
  EXPECT_TRUE(e.Selected());
  EXPECT_EQ(e.SelStr().StartIndex, 2);
  EXPECT_EQ(e.SelStr().EndIndex, 1);
  EXPECT_EQ(e.GetSelText(), "");
  const int undo = e.Store().UndoObj().UndoCount();
  e.DeleteSelection();
  EXPECT_EQ(Rows(e), "abcdef:2");
  EXPECT_EQ(e.Store().UndoObj().UndoCount(), undo);
}

TEST(EditorSelectionTest, BoxEdgesOnDoubleByteCharactersAndShortRows) {
  Fixture f("0123456\r\n" + A + I + U + "\r\na");
  TEditor& e = f.editor;
  // Box mode takes columns 1 up to 5 on every row between the anchor (0, 1) and the caret (2, 5).
  e.SetSelectionMode(smBox);
  e.SetRowCol(0, 1);
  e.InitSelection();
  e.SetRowCol(2, 5);  // the caret is free beyond the short row
  e.SelectionChanged();
  // The left edge falls on the second byte of あ, the right one on the
  // first byte of う.
  EXPECT_EQ(e.GetSelText(), "1234\r\n" + I + U + "\r\n\r\n");
  // Each row's piece plus CR LF: "1234" is 4 + 2, I + U is 4 + 2, and the empty piece of "a" is 0
  // + 2.
  EXPECT_EQ(e.GetSelLength(), 4 + 4 + 6);
  e.DeleteSelection();
  // Deletion leaves each row's rest: "0" with "56", あ alone, and "a", which lies wholly left of
  // column 1.
  EXPECT_EQ(Rows(e), "056:0|" + A + ":0|a:2");
}

TEST(EditorSelectionTest, SingleRowBoxReadsLikeANormalSelection) {
  Fixture f("abcdef");
  TEditor& e = f.editor;
  e.SetSelectionMode(smBox);
  e.SetRowCol(0, 1);
  e.InitSelection();
  e.SetCol(4);
  e.SelectionChanged();
  // A box on a single row gives its text with no trailing CR LF.
  EXPECT_EQ(e.GetSelText(), "bcd");
}

TEST(EditorSelectionTest, LeftbarSelection) {
  Fixture f("ab\r\ncd\r\nef");
  TEditor& e = f.editor;
  // Pressing row 1 in the left bar selects the whole row with its break and puts the caret at the
  // row's start.
  e.StartRowSelection(1);
  EXPECT_EQ(e.GetSelText(), "cd\r\n");
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.Col(), 0);
  e.UpdateRowSelection(0);  // the pressed row stays selected
  EXPECT_EQ(e.GetSelText(), "ab\r\ncd\r\n");
  e.SetRowSelecting(false);
  e.CleanSelection();
  e.StartRowSelection(2);  // the last row, without a line break
  EXPECT_EQ(e.GetSelText(), "ef");
  EXPECT_EQ(e.Row(), 2);
  EXPECT_EQ(e.Col(), 0);
}

TEST(EditorSelectionTest, NoModeSwitchWhileDragging) {
  Fixture f("abc");
  TEditor& e = f.editor;
  int changes = 0;
  e.OnSelectionModeChange = [&changes](TEditor&) { ++changes; };
  e.SetSelDragState(sdDragging);
  // During a drag the switch is refused and OnSelectionModeChange is not called, so the later
  // switch is the only change counted.
  e.SetSelectionMode(smBox);
  EXPECT_EQ(e.SelectionMode(), smNormal);
  e.SetSelDragState(sdNone);
  e.SetSelectionMode(smBox);
  EXPECT_EQ(e.SelectionMode(), smBox);
  EXPECT_EQ(changes, 1);
}

TEST(EditorSelectionTest, MultiRowDeletionJoinsItsRows) {
  Fixture f("abc\r\ndef\r\nghi\r\njkl");
  TEditor& e = f.editor;
  e.SetRowCol(0, 1);
  e.InitSelection();
  e.SetRowCol(2, 2);
  e.SelectionChanged();
  EXPECT_EQ(e.GetSelText(), "bc\r\ndef\r\ngh");
  // Deletion joins "a" and "i", puts the caret at the selection's start (0, 1) and hides the
  // selection. One undo then restores all three rows.
  e.DeleteSelection();
  EXPECT_EQ(Rows(e), "ai:0|jkl:2");
  EXPECT_EQ(e.Row(), 0);
  EXPECT_EQ(e.Col(), 1);
  EXPECT_FALSE(e.SelectionVisible());
  e.Store().Undo();
  EXPECT_EQ(Rows(e), "abc:0|def:0|ghi:0|jkl:2");
}

TEST(EditorSelectionTest, ShownHitHasNoSelectedLength) {
  Fixture f("abcdef");
  TEditor& e = f.editor;
  e.SetHitStyle(hsDraw);
  e.SetRowCol(0, 1);
  // With hsDraw the hit is only drawn: it has no selected text or length, and GetSelStart stays at
  // the caret's offset 1. CleanSelection drops the hit.
  e.SetHitSelLength(3);
  EXPECT_TRUE(e.HitSelected());
  EXPECT_EQ(e.GetSelLength(), 0);
  EXPECT_EQ(e.GetSelText(), "");
  EXPECT_EQ(e.HitSelLength(), 3);
  EXPECT_EQ(e.GetSelStart(), 1);
  e.CleanSelection();
  EXPECT_EQ(e.HitSelLength(), 0);
}

TEST(EditorSelectionTest, CaretHitKeepsTheCaretAndShowsABlock) {
  Fixture f("abcdef");
  f.view.focused = true;
  TEditor& e = f.editor;
  e.SetHitStyle(hsCaret);
  e.SetRowCol(0, 1);
  e.SetHitSelLength(3);
  // With hsCaret the caret stays at column 1 and widens over the 3 hit cells: 3 * 8 = 24 pixels.
  EXPECT_EQ(e.Col(), 1);
  EXPECT_EQ(f.view.caretWidth, 24);
}

TEST(EditorSelectionTest, ChangingSelectionRepaintsOnlyTheChangedCells) {
  Fixture f("abcdef\r\nghijkl");
  TEditor& e = f.editor;
  e.SetRowCol(0, 1);
  e.InitSelection();
  e.SetCol(3);
  e.SelectionChanged();
  f.view.ClearRecord();
  // Growing the selection from column 3 to 5 repaints only cells 3 and 4 of row 0, from TextLeft +
  // 24 to TextLeft + 40.
  e.SetCol(5);
  e.SelectionChanged();
  const TRect b = f.view.InvalidatedBounds();
  EXPECT_EQ(b.Left, e.TextLeft() + 3 * 8);
  EXPECT_EQ(b.Right, e.TextLeft() + 5 * 8);
  EXPECT_EQ(b.Top, e.TextTop());
  EXPECT_EQ(b.Bottom, e.TextTop() + 16);
}

// --- Change reports --------------------------------------------------------------------

TEST(EditorChangeTest, OneReportPerOperation) {
  Fixture f("ab\r\ncd");
  TEditor& e = f.editor;
  e.Modified = false;
  int changes = 0;
  e.OnChange = [&changes](TEditor& ed) {
    ++changes;
    EXPECT_TRUE(ed.Modified);
  };
  // Between BeginUpdate and EndUpdate the two adds are held back and reported as one change.
  // Modified is already true when the handler runs, and Loaded() clears it.
  e.Lines().BeginUpdate();
  e.Lines().Add("x");
  e.Lines().Add("y");
  EXPECT_EQ(changes, 0);
  e.Lines().EndUpdate();
  EXPECT_EQ(changes, 1);
  e.Lines().Delete(0);
  EXPECT_EQ(changes, 2);
  e.Loaded();
  EXPECT_FALSE(e.Modified);
}

TEST(EditorChangeTest, HandlerThatClearsTheText) {
  // The handler runs after the operation has placed its caret, so clearing
  // the text leaves nothing behind that the operation still works on.
  auto clearing = [](TEditor& e) {
    if (e.RowCount() > 0) e.Lines().Clear();
  };
  {
    Fixture f(NumberedLines(30));
    TEditor& e = f.editor;
    e.SetRowCol(29, 3);
    e.OnChange = clearing;
    e.Lines().Add("more");
    EXPECT_EQ(e.RowCount(), 0);
    EXPECT_EQ(e.Row(), 0);
    EXPECT_EQ(e.Col(), 0);
  }
  {
    Fixture f(NumberedLines(30));
    TEditor& e = f.editor;
    e.SetRowCol(3, 2);
    e.InitSelection();
    e.SetRowCol(20, 1);
    e.SelectionChanged();
    e.OnChange = clearing;
    e.DeleteSelection();
    EXPECT_EQ(e.RowCount(), 0);
    EXPECT_EQ(e.Row(), 0);
    EXPECT_EQ(e.Col(), 0);
    EXPECT_FALSE(e.SelectionVisible());
  }
}

// A handler that clears the text whatever it holds: clearing an empty text
// changes nothing and is not reported, and a change the handler makes
// itself is not reported back into it while it runs.
TEST(EditorChangeTest, HandlerThatAlwaysClearsRunsOnce) {
  Fixture f("ab\r\ncd");
  TEditor& e = f.editor;
  int calls = 0;
  e.OnChange = [&calls](TEditor& ed) {
    if (++calls > 50) return;  // a loop shows as more than one call
    ed.Lines().Clear();
  };
  e.Lines().Add("x");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.RowCount(), 0);
  // Clearing a text that is already empty is no change, so the count stays at 1.
  e.Lines().Clear();
  EXPECT_EQ(calls, 1);
  e.Lines().Add("y");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(e.RowCount(), 0);
}

// A handler that moves its editor onto another editor's text while its own
// text (held by nothing else) is still reporting the change.
TEST(EditorChangeTest, HandlerThatSharesAnotherText) {
  Fixture a("one"), b("two\r\nthree");
  int calls = 0;
  a.editor.OnChange = [&](TEditor& ed) {
    ++calls;
    ed.ShareScreenStrings(&b.editor);
  };
  a.editor.Lines().Add("more");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Rows(a.editor), Rows(b.editor));
  // After the switch, edits to b's text reach a's handler, and a shows b's 3 rows.
  b.editor.Lines().Add("four");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(a.editor.RowCount(), 3);
}

TEST(EditorChangeTest, TabWidthChangeRewraps) {
  const std::string text = "a\tb\tc\td\te\tf\tg\th\r\n\tx\ty\tz\tw";
  auto wrapped = [&text](int tab, TEditor& e) {
    e.WrapOption().SetWrapByte(20);
    e.Caret().SetTabSpaceCount(tab);
    e.SetWordWrap(true);
    e.SetLinesText(text);
  };
  Fixture changed, fresh;
  wrapped(8, changed.editor);
  const std::string at8 = Rows(changed.editor);
  // Changing the tab width on text already wrapped at 8 must give the same rows as wrapping fresh
  // at 4, and the rewrap adds no undo step.
  changed.editor.Caret().SetTabSpaceCount(4);
  wrapped(4, fresh.editor);
  EXPECT_NE(Rows(fresh.editor), at8);
  EXPECT_EQ(Rows(changed.editor), Rows(fresh.editor));
  EXPECT_EQ(changed.editor.Store().UndoObj().UndoCount(), 0);
}

TEST(EditorChangeTest, OutsideFountainGoingAway) {
  Fixture f("abc");
  TEditor& e = f.editor;
  {
    TEditorFountain scheme;
    // A fountain set from outside becomes the active one, and its word-list changes repaint the
    // editor. When it is destroyed at the end of the block, the editor forgets it and falls back
    // to its view's own fountain.
    e.SetFountain(&scheme);
    EXPECT_EQ(&e.ActiveFountain(), &scheme);
    f.view.ClearRecord();
    scheme.SetReserveWordList({"abc"});
    EXPECT_FALSE(f.view.invalidated.empty());
  }
  EXPECT_EQ(e.OutsideFountain(), nullptr);
  EXPECT_EQ(&e.ActiveFountain(), &e.View().Fountain());
}

TEST(EditorChangeTest, SharedStore) {
  Fixture a("one\r\ntwo"), b;
  // b joins a's store, so it shows a's rows at once. A later edit through a reaches b's row count
  // and b's OnChange.
  b.editor.ShareScreenStrings(&a.editor);
  EXPECT_EQ(Rows(b.editor), "one:0|two:2");
  int changesB = 0;
  b.editor.OnChange = [&changesB](TEditor&) { ++changesB; };
  a.editor.Lines().Add("three");
  EXPECT_EQ(b.editor.RowCount(), 3);
  EXPECT_EQ(changesB, 1);
}

}  // namespace
