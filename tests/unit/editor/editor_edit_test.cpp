/*
 * Unit tests for TEditor running against a TRecordingView. They cover key and character input, the
 * edit-control style Em* calls, scrolling, row marks, search, box paste, clipboards, dragging a
 * selection with the mouse, and a change handler that clears the text in the middle of a
 * keystroke. Every test starts from a Fixture, which loads the text, puts the caret at the origin
 * and empties the undo list, so undo counts begin at zero. Table-driven cases replay Inputs
 * through Play. Pixel positions are built from TextLeft and TextTop with 8-pixel columns and
 * 16-pixel rows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "recording_view.h"

using namespace pino;

namespace {

// Two bytes that the editor treats as one double-byte character. "\x82" on its own is used
// elsewhere as a lone lead byte.
const std::string A = "\x82\xa0";  // あ

// SetLinesText is skipped for empty text. ClearUndo keeps the loading of the text from counting as
// an undoable step, which the UndoCount checks depend on.
struct Fixture {
  TRecordingView view;
  TEditor editor{&view};
  explicit Fixture(const std::string& text = "") {
    if (!text.empty()) editor.SetLinesText(text);
    editor.SetRowCol(0, 0);
    editor.Store().UndoObj().ClearUndo();
  }
  std::string Text() const { return editor.GetText(); }
};

// One key or typed character.
struct Input {
  // Because 0 marks a typed character, no key with code 0 can be sent through Play.
  int key = 0;  // a key, or 0 for a typed character
  TShiftState shift = 0;
  std::string ch;
};
Input K(int key, TShiftState shift = 0) { return {key, shift, ""}; }
Input C(std::string ch, TShiftState shift = 0) { return {0, shift, std::move(ch)}; }

// Nonzero key codes go to KeyDown and characters to KeyPress, each with its shift state, in the
// order given.
void Play(TEditor& e, const std::vector<Input>& inputs) {
  for (const Input& in : inputs) {
    if (in.key)
      e.KeyDown(in.key, in.shift);
    else
      e.KeyPress(in.ch, in.shift);
  }
}

// --- Keys -----------------------------------------------------------------------------

TEST(EditorKeysTest, Scenarios) {
  // Each case gives the text, the starting caret position, optional option changes, the inputs,
  // and the expected text, caret and selected text. For example, "Delete joining with padding"
  // starts at column 4 past "ab", so the row is padded to four cells before "cd" is joined: "ab
  // cd".
  struct Case {
    const char* name;
    std::string text;
    int row, col;
    std::function<void(TEditor&)> setup;
    std::vector<Input> inputs;
    std::string after;
    int afterRow, afterCol;
    std::string selText;
  } cases[] = {
      {"Enter with AutoIndent", "  ab", 0, 4, nullptr, {C("\r")}, "  ab\r\n  ", 1, 2, ""},
      {"Enter left of the indentation", "    ab", 0, 2, nullptr, {C("\r")}, "  \r\n    ab", 1, 2, ""},
      {"Enter with PrevSpaceIndent", "    x\r\n\r\ny", 1, 0,
       [](TEditor& e) { e.Caret().PrevSpaceIndent = true; }, {C("\r")}, "    x\r\n\r\n    \r\ny", 2, 4, ""},
      {"Enter with TabIndent", "      ab", 0, 8,
       [](TEditor& e) {
         // With TabIndent and a tab width of 4, the copied six-cell indent becomes one tab plus
         // two spaces, and the caret stays at display column 6.
         e.Caret().TabIndent = true;
         e.Caret().SetTabSpaceCount(4);
       },
       {C("\r")}, "      ab\r\n\t  ", 1, 6, ""},
      {"Shift+Enter", "  ab", 0, 3, nullptr, {C("\r", ssShift)}, "  \r\n  ab", 0, 2, ""},
      {"Enter below the last row", "ab\r\n", 1, 0, nullptr, {C("\r")}, "ab\r\n\r\n", 2, 0, ""},
      {"Backspace joining rows", "ab\r\ncd", 1, 0, nullptr, {C("\b")}, "abcd", 0, 2, ""},
      {"Backspace unindenting", "    x\r\n        y", 1, 8, nullptr, {C("\b")}, "    x\r\n    y", 1, 4, ""},
      {"Backspace on a double-byte character", "a" + A + "b", 0, 3, nullptr, {C("\b")}, "ab", 0, 1, ""},
      {"Backspace after a lone lead byte", "ab\x82\r\ncd", 0, 3, nullptr, {C("\b")}, "ab\r\ncd", 0, 2, ""},
      {"Backspace on an empty text", "", 0, 0, nullptr, {C("\b")}, "", 0, 0, ""},
      {"Delete joining with padding", "ab\r\ncd", 0, 4, nullptr, {K(VK_DELETE)}, "ab  cd", 0, 4, ""},
      {"Delete on a double-byte character", "a" + A + "b", 0, 1, nullptr, {K(VK_DELETE)}, "ab", 0, 1, ""},
      {"Delete on a tab", "\tx", 0, 0, nullptr, {K(VK_DELETE)}, "x", 0, 0, ""},
      {"Delete of a lone lead byte", "ab\x82\r\ncd", 0, 2, nullptr, {K(VK_DELETE)}, "ab\r\ncd", 0, 2, ""},
      {"soft Tab", "abcdef", 0, 6,
       [](TEditor& e) {
         // From column 6, the next stop at width 4 is column 8, so a soft tab writes two spaces.
         e.Caret().SoftTab = true;
         e.Caret().SetTabSpaceCount(4);
       },
       {C("\t")}, "abcdef  ", 0, 8, ""},
      {"hard Tab", "ab", 0, 2, nullptr, {C("\t")}, "ab\t", 0, 8, ""},
      {"typed double-byte character", "ab", 0, 1, nullptr, {C(A)}, "a" + A + "b", 0, 3, ""},
      {"Ctrl+End then End", "ab\r\ncd\r\n", 0, 0, nullptr, {K(VK_END, ssCtrl), K(VK_END)}, "ab\r\ncd\r\n", 2, 0, ""},
      {"Right across rows with NextLine", "ab\r\ncd", 0, 2,
       [](TEditor& e) {
         // With FreeCaret off and NextLine on, Right at the end of "ab" moves to the start of the
         // next row instead of past the text.
         e.Caret().FreeCaret = false;
         e.Caret().NextLine = true;
       },
       {K(VK_RIGHT)}, "ab\r\ncd", 1, 0, ""},
      {"Left across rows with NextLine", "ab\r\ncd", 1, 0, [](TEditor& e) { e.Caret().NextLine = true; },
       {K(VK_LEFT)}, "ab\r\ncd", 0, 2, ""},
      {"Left at a row start without NextLine", "ab\r\ncd", 1, 0, nullptr, {K(VK_LEFT)}, "ab\r\ncd", 1, 0, ""},
      {"Ctrl+Right", "foo bar", 0, 0, nullptr, {K(VK_RIGHT, ssCtrl)}, "foo bar", 0, 4, ""},
      {"Ctrl+Left", "foo bar", 0, 6, nullptr, {K(VK_LEFT, ssCtrl)}, "foo bar", 0, 4, ""},
      {"Shift+Right twice", "abcdef", 0, 1, nullptr, {K(VK_RIGHT, ssShift), K(VK_RIGHT, ssShift)}, "abcdef", 0, 3,
       "bc"},
      {"Shift+Down", "abc\r\ndef", 0, 1, nullptr, {K(VK_DOWN, ssShift)}, "abc\r\ndef", 1, 1, "bc\r\nd"},
      {"typing replaces the selection", "abcdef", 0, 1, nullptr, {K(VK_RIGHT, ssShift), C("X")}, "aXcdef", 0, 2,
       ""},
  };
  // Each case gets a fresh Fixture. The setup runs before the caret is placed, so the starting
  // position is set under the case's caret options.
  for (const Case& c : cases) {
    Fixture f(c.text);
    TEditor& e = f.editor;
    if (c.setup) c.setup(e);
    e.SetRowCol(c.row, c.col);
    Play(e, c.inputs);
    EXPECT_EQ(f.Text(), c.after) << c.name;
    EXPECT_EQ(e.Row(), c.afterRow) << c.name;
    EXPECT_EQ(e.Col(), c.afterCol) << c.name;
    EXPECT_EQ(e.GetSelText(), c.selText) << c.name;
  }
}

// A 20-byte wrap splits the 25 letters into rows of 20 and 5. Backspace at the start of row 1
// deletes 't' at offset 19, not a line break, because both rows are one line of text.
TEST(EditorKeysTest, BackspaceOverAWrap) {
  Fixture f;
  TEditor& e = f.editor;
  e.WrapOption().SetWrapByte(20);
  e.SetWordWrap(true);
  e.SetLinesText("abcdefghijklmnopqrstuvwxy");
  ASSERT_EQ(e.RowCount(), 2);
  e.SetRowCol(1, 0);
  e.KeyPress("\b");
  EXPECT_EQ(e.GetText(), "abcdefghijklmnopqrsuvwxy");
  EXPECT_EQ(e.GetSelStart(), 19);
}

// The caret is at column 78 with the wrap at 80; the soft tab adds two spaces and the text reaches
// the wrap width.
TEST(EditorKeysTest, TabLimitedByTheWrap) {
  Fixture f;
  TEditor& e = f.editor;
  e.Caret().SoftTab = true;
  e.WrapOption().SetWrapByte(80);
  e.SetWordWrap(true);
  e.SetLinesText(std::string(78, 'x'));
  e.SetRowCol(0, 78);
  e.KeyPress("\t");
  EXPECT_EQ(e.GetText(), std::string(78, 'x') + "  ");
}

// A client height of 21*16+23 gives 21 visible rows. PageDown from row 3 with the top at 0 moves
// the top by 20 and keeps the caret three rows below it, at 23. Ctrl+Down scrolls one row and
// leaves the caret alone. Ctrl+Up with the caret at row 41, the last visible row, scrolls the top
// to 20 and pulls the caret to 40 to keep it in view.
TEST(EditorKeysTest, PageDownOnA21RowView) {
  Fixture f;
  f.view.clientHeight = 21 * 16 + 23;
  TEditor& e = f.editor;
  e.SizeChanged();
  ASSERT_EQ(e.VisibleRows(), 21);
  std::string text;
  for (int i = 0; i < 100; ++i) text += "x\r\n";
  e.SetLinesText(text);
  e.SetRowCol(3, 0);
  e.SetTopRow(0);
  e.KeyDown(VK_NEXT, 0);
  EXPECT_EQ(e.TopRow(), 20);
  EXPECT_EQ(e.Row(), 23);
  e.KeyDown(VK_DOWN, ssCtrl);
  EXPECT_EQ(e.TopRow(), 21);
  EXPECT_EQ(e.Row(), 23);
  e.SetRowCol(41, 0);
  e.KeyDown(VK_UP, ssCtrl);
  EXPECT_EQ(e.TopRow(), 20);
  EXPECT_EQ(e.Row(), 40);
}

// Keys, IME input, cut, delete, box paste and EmReplaceSel all leave the text and the selection as
// they were.
TEST(EditorKeysTest, ReadOnlyRefusesEveryEditKey) {
  Fixture f("ab\r\ncd");
  TEditor& e = f.editor;
  e.SetRowCol(0, 1);
  e.SetSelLength(2);
  e.SetReadOnly(true);
  Play(e, {K(VK_DELETE), C("\b"), C("\r"), C("\t"), C("x"), C(A)});
  e.ImeResult(A);
  e.CutToClipboard();
  e.DeleteSelection();
  e.PasteBox("zz");
  e.EmReplaceSel("q");
  EXPECT_EQ(f.Text(), "ab\r\ncd");
  EXPECT_EQ(e.GetSelText(), "b");
  e.CopyToClipboard();  // copying still works
  EXPECT_EQ(e.Clipboard().Text(), "b");
}

// A hook suppresses input by zeroing the key or emptying the character. Only "y" is inserted, at
// the caret at column 0, which gives "yab".
TEST(EditorKeysTest, HooksSuppressKeysAndCharacters) {
  Fixture f("ab");
  TEditor& e = f.editor;
  e.OnKeyDown = [](TEditor&, int& key, TShiftState) {
    if (key == VK_DELETE) key = 0;
  };
  e.OnKeyPress = [](TEditor&, std::string& ch) {
    if (ch == "x") ch.clear();
  };
  Play(e, {K(VK_DELETE), C("x"), C("y")});
  EXPECT_EQ(f.Text(), "yab");
}

// --- Edit-control protocol and scroll bars ------------------------------------------------

TEST(EditorProtocolTest, Selection) {
  // The text "abc\r\ndefgh" is 10 bytes, so an end of -1 selects all 10. A reversed range (5,2) is
  // normalised to start 2 with length 3. A start of -1 hides the selection.
  struct Case {
    int start, end;
    int selStart, selLength;
  } cases[] = {{0, -1, 0, 10}, {5, 2, 2, 3}, {2, 5, 2, 3}};
  for (const Case& c : cases) {
    Fixture f("abc\r\ndefgh");
    f.editor.EmSetSel(c.start, c.end);
    EXPECT_EQ(f.editor.GetSelStart(), c.selStart) << c.start;
    EXPECT_EQ(f.editor.GetSelLength(), c.selLength) << c.start;
    EXPECT_EQ(f.editor.EmGetSel(), std::make_pair(c.selStart, c.selStart + c.selLength));
    f.editor.EmSetSel(-1, 3);
    EXPECT_FALSE(f.editor.SelectionVisible());
  }
}

// Offsets count each CRLF as two bytes, so row 1 starts at 5 and row 2 at 9. An index of -1 means
// the caret's row, and an offset past the end maps to the last row. EmCharFromPos one column and
// one row into the text area gives row 1 at offset 5+1=6.
TEST(EditorProtocolTest, Lines) {
  Fixture f("abc\r\nde\r\nfgh");
  TEditor& e = f.editor;
  EXPECT_EQ(e.EmLineIndex(1), 5);
  EXPECT_EQ(e.EmLineIndex(e.RowCount()), -1);
  e.SetRowCol(2, 1);
  EXPECT_EQ(e.EmLineIndex(-1), 9);
  EXPECT_EQ(e.EmLineFromChar(4), 0);
  EXPECT_EQ(e.EmLineFromChar(5), 1);
  EXPECT_EQ(e.EmLineFromChar(100), 2);
  EXPECT_EQ(e.EmLineLength(6), 2);
  EXPECT_EQ(e.EmGetLine(0, 2), "ab");
  EXPECT_EQ(e.EmGetLine(3, 10), "");
  int offset, row;
  EXPECT_TRUE(e.EmCharFromPos(e.TextLeft() + 8 + 1, e.TextTop() + 16 + 1, offset, row));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(offset, 6);
  EXPECT_FALSE(e.EmCharFromPos(-1, 0, offset, row));
  EXPECT_EQ(e.EmPosFromChar(6), (TPoint{e.TextLeft() + 8, e.TextTop() + 16}));
}

// Undo restores "abc". While the editor is read-only, EmSetModify(true), undo, cut and clear leave
// the text and the modify flag as they were. Once it is writable again, cut and paste of "b"
// round-trip.
TEST(EditorProtocolTest, ReplaceUndoModify) {
  Fixture f("abc");
  TEditor& e = f.editor;
  e.Modified = false;
  e.EmSetSel(1, 2);
  e.EmReplaceSel("XY");
  EXPECT_EQ(f.Text(), "aXYc");
  EXPECT_TRUE(e.EmGetModify());
  EXPECT_TRUE(e.EmCanUndo());
  EXPECT_TRUE(e.EmUndo());
  EXPECT_EQ(f.Text(), "abc");
  e.EmSetModify(false);
  EXPECT_FALSE(e.EmGetModify());
  e.EmSetSel(0, 1);
  e.EmCopy();
  EXPECT_EQ(e.Clipboard().Text(), "a");
  e.SetReadOnly(true);
  e.EmSetModify(true);
  EXPECT_FALSE(e.EmGetModify());
  EXPECT_FALSE(e.EmUndo());
  e.EmCut();
  e.EmClear();
  EXPECT_EQ(f.Text(), "abc");
  EXPECT_EQ(e.Clipboard().Text(), "");
  e.SetReadOnly(false);
  e.EmSetSel(1, 2);
  e.EmCut();
  EXPECT_EQ(f.Text(), "ac");
  EXPECT_EQ(e.Clipboard().Text(), "b");
  e.EmPaste();
  EXPECT_EQ(f.Text(), "abc");
}

// These numbers assume 28 visible rows. EmScrollCaret places row 50 a third of the way down,
// giving a top of 50-9=41. PageUp at the top stays at 0. A thumb position of 1000 is clamped to
// RowCount. With LockScroll, a line-down moves the caret along with the view, from 5 to 6.
TEST(EditorProtocolTest, ScrollCaretAndScrollCodes) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "x\r\n";
  Fixture f(text);
  TEditor& e = f.editor;
  e.SetRowCol(50, 0);
  e.SetTopRow(0);
  e.EmScrollCaret();
  EXPECT_EQ(e.TopRow(), 50 - 28 / 3);
  e.VScroll(SB_TOP);
  EXPECT_EQ(e.TopRow(), 0);
  e.VScroll(SB_PAGEUP);
  EXPECT_EQ(e.TopRow(), 0);
  e.VScroll(SB_PAGEDOWN);
  EXPECT_EQ(e.TopRow(), 28);
  e.VScroll(SB_THUMBTRACK, 1000);
  EXPECT_EQ(e.TopRow(), e.RowCount());
  e.VScroll(SB_TOP);
  e.Caret().LockScroll = true;
  e.SetRowCol(5, 0);
  e.VScroll(SB_LINEDOWN);
  EXPECT_EQ(e.TopRow(), 1);
  EXPECT_EQ(e.Row(), 6);
  e.HScroll(SB_THUMBPOSITION, 5000);
  EXPECT_EQ(e.TopCol(), 1000 - e.VisibleCols() / 2);
  e.HScroll(SB_PAGEUP);
  EXPECT_EQ(e.TopCol(), 1000 - e.VisibleCols() / 2 - e.VisibleCols());
  e.HScroll(SB_TOP);
  EXPECT_EQ(e.TopCol(), 0);
}

// --- Edit operations ---------------------------------------------------------------------

TEST(EditorEditTest, RowMarks) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "x\r\n";
  Fixture f(text);
  TEditor& e = f.editor;
  e.PutRowMark(2, 3);
  e.PutRowMark(5, 3);
  EXPECT_EQ(e.RowMarks(2), 0);
  EXPECT_EQ(e.RowMarks(5), 1 << 3);
  e.PutRowMark(2, 12);
  e.PutRowMark(7, 12);
  EXPECT_EQ(e.RowMarks(2), 1 << 12);
  EXPECT_EQ(e.RowMarks(7), 1 << 12);
  EXPECT_EQ(e.Store().GetUsedMarks(), (1 << 3) | (1 << 12));
  e.PutRowMark(80, 4);
  e.GotoRowMark(4);
  EXPECT_EQ(e.Row(), 80);
  EXPECT_EQ(e.TopRow(), 80 - 28 / 2);
  e.GotoRowMark(3);  // visible: no scrolling
  EXPECT_EQ(e.Row(), 5);
  e.DeleteRowMark(5, 3);
  EXPECT_EQ(e.RowMarks(5), 0);
}

// With hsCaret, each search starts after the previous hit, so the three matches are found at
// offsets 0, 3 and 6, and a fourth search fails.
TEST(EditorEditTest, SearchForwardWithACaretHit) {
  Fixture f("ab,ab,ab");
  TEditor& e = f.editor;
  e.SetHitStyle(hsCaret);
  ASSERT_TRUE(e.Search("ab", sfrDown));
  EXPECT_EQ(e.GetSelStart(), 0);
  ASSERT_TRUE(e.Search("ab", sfrDown));
  EXPECT_EQ(e.GetSelStart(), 3);
  ASSERT_TRUE(e.Search("ab", sfrDown));
  EXPECT_EQ(e.GetSelStart(), 6);
  EXPECT_FALSE(e.Search("ab", sfrDown));
}

// The trailing CRLF makes RowCount 2, so the caret starts on the empty row below the text. Flags
// without sfrDown search backward and find "ab" on row 1 at offset 4+3=7.
TEST(EditorEditTest, SearchBackwardFromBelowTheLastRow) {
  Fixture f("ab\r\ncd ab\r\n");
  TEditor& e = f.editor;
  e.SetRow(e.RowCount());
  ASSERT_TRUE(e.Search("ab", 0));
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.GetSelText(), "ab");
  EXPECT_EQ(e.GetSelStart(), 7);
}

TEST(EditorEditTest, WholeWordSearchDoesNotSeeAWordCutByAWrap) {
  Fixture f;
  TEditor& e = f.editor;
  e.WrapOption().SetWrapByte(20);
  e.SetWordWrap(true);
  std::string text;
  // Rows of 20 cells: a chunk fills up to 8192 bytes; "concat" then wraps
  // with "enate" on the next row.
  for (int i = 0; i < 409; ++i) text += std::string(19, 'x') + " ";
  // Fourteen z's plus "concat" fill one 20-cell row, so "cat" ends that row. The whole-word search
  // must skip it and hit the final " cat" at size-3.
  text += "zzzzzzzzzzzzzzconcatenate cat";
  e.SetLinesText(text);
  ASSERT_TRUE(e.Search("cat", sfrDown | sfrWholeWord));
  EXPECT_EQ(e.GetSelStart(), static_cast<int>(text.size()) - 3);
}

// Inserting at column 5 past "ab" pads the row with three spaces. The box paste at (1,10) pads
// "cd" to column 10, creates rows 2 and 3 indented by ten spaces, and leaves the caret after the
// last character, at (3,11). An empty box paste deletes the selection; with nothing selected it
// adds no undo step.
TEST(EditorEditTest, InsertionPadsAndBoxPaste) {
  Fixture f("ab\r\ncd");
  TEditor& e = f.editor;
  e.SetRowCol(0, 5);
  e.InsertText("X");
  EXPECT_EQ(f.Text(), "ab   X\r\ncd");
  EXPECT_EQ(e.Col(), 6);

  e.SetRowCol(1, 10);
  e.PasteBox("1\r\n2\r\n3");
  EXPECT_EQ(f.Text(), "ab   X\r\ncd        1\r\n          2\r\n          3");
  EXPECT_EQ(e.Row(), 3);
  EXPECT_EQ(e.Col(), 11);

  e.SetRowCol(0, 0);
  e.SetSelLength(2);
  e.PasteBox("");
  EXPECT_EQ(f.Text(), "   X\r\ncd        1\r\n          2\r\n          3");
  const int undo = e.Store().UndoObj().UndoCount();
  e.PasteBox("");
  EXPECT_EQ(e.Store().UndoObj().UndoCount(), undo);
}

// Deleting the last row moves the caret to the end of the new last row, (1,2). Deleting row 0
// leaves it at the origin.
TEST(EditorEditTest, DeleteRow) {
  Fixture f("ab\r\ncd\r\nef");
  TEditor& e = f.editor;
  e.DeleteRow(2);
  EXPECT_EQ(f.Text(), "ab\r\ncd");
  EXPECT_EQ(e.Row(), 1);
  EXPECT_EQ(e.Col(), 2);
  e.DeleteRow(0);
  EXPECT_EQ(f.Text(), "cd");
  EXPECT_EQ(e.Row(), 0);
  EXPECT_EQ(e.Col(), 0);
}

TEST(EditorEditTest, TokenUnderAPoint) {
  Fixture f("foo bar(baz)");
  TEditor& e = f.editor;
  std::string token;
  int kind;
  // Column 5 falls inside "bar", which spans columns 4 to 6. x = 0 is left of the text area, so no
  // token is found there. Column 9 lies in "baz".
  ASSERT_TRUE(e.TokenFromPos(e.TextLeft() + 5 * 8 + 1, e.TextTop() + 1, true, false, token, kind));
  EXPECT_EQ(token, "bar");
  EXPECT_FALSE(e.TokenFromPos(0, e.TextTop(), true, false, token, kind));
  e.SelectTokenFromPos(e.TextLeft() + 9 * 8 + 1, e.TextTop() + 1, false, false);
  EXPECT_EQ(e.GetSelText(), "baz");
}

// --- Clipboard and dragging -----------------------------------------------------------------

TEST(EditorClipboardTest, BoxAndStream) {
  Fixture f("abcd\r\nefgh\r\nijkl");
  TEditor& e = f.editor;
  // A box from (0,1) to (1,3) copies columns 1 and 2 of rows 0 and 1, with a CRLF after each.
  // Pasting it in normal mode at (2,4) appends "bc" to row 2 and puts "fg" on a new row padded to
  // column 4.
  e.SetSelectionMode(smBox);
  e.SetRowCol(0, 1);
  e.InitSelection();
  e.SetRowCol(1, 3);
  e.SelectionChanged();
  e.CopyToClipboard();
  EXPECT_TRUE(e.Clipboard().IsBox());
  EXPECT_EQ(e.Clipboard().Text(), "bc\r\nfg\r\n");
  e.CleanSelection();
  e.SetSelectionMode(smNormal);
  e.SetRowCol(2, 4);
  e.PasteFromClipboard();
  EXPECT_EQ(f.Text(), "abcd\r\nefgh\r\nijklbc\r\n    fg");

  TMemoryClipboard other;
  other.SetText("X\r\nY", false);
  e.SetClipboard(&other);
  e.SetRowCol(0, 0);
  e.PasteFromClipboard();
  EXPECT_EQ(e.GetText().substr(0, 9), "X\r\nYabcd\r");
  // Detaches the local clipboard before it goes out of scope.
  e.SetClipboard(nullptr);
}

// Select all on empty text shows no selection. Cutting a normal selection fills the clipboard with
// the whole text as a non-box item.
TEST(EditorClipboardTest, SelectAllAndCut) {
  Fixture empty;
  empty.editor.SelectAll();
  EXPECT_FALSE(empty.editor.SelectionVisible());

  Fixture f("ab\r\ncd");
  f.editor.SelectAll();
  EXPECT_EQ(f.editor.GetSelText(), "ab\r\ncd");
  f.editor.CutToClipboard();
  EXPECT_EQ(f.Text(), "");
  EXPECT_EQ(f.editor.Clipboard().Text(), "ab\r\ncd");
  EXPECT_FALSE(f.editor.Clipboard().IsBox());
}

// Presses inside the selection at (row, col), moves to (toRow, toCol) and
// releases there.
void Drag(TEditor& e, int row, int col, int toRow, int toCol, TShiftState shift = 0) {
  auto x = [&e](int c) { return e.TextLeft() + c * e.ColWidth() + 1; };
  auto y = [&e](int r) { return e.TextTop() + r * e.RowHeight() + 1; };
  e.MouseDown(x(col), y(row), 0);
  e.MouseMove(x(toCol), y(toRow), shift, false);
  e.MouseUp(x(toCol), y(toRow), shift);
}

// Moving "def" (columns 4 to 6) to (1,1) gives "xdefy" as a single undo step. With Ctrl the source
// stays. A drop at column 6 of "xy" pads that row with four spaces.
TEST(EditorDragTest, MoveAndCopy) {
  {
    Fixture f("abc def\r\nxy");
    TEditor& e = f.editor;
    e.SetRowCol(0, 4);
    e.SetSelLength(3);
    Drag(e, 0, 5, 1, 1);
    EXPECT_EQ(f.Text(), "abc \r\nxdefy");
    EXPECT_EQ(e.Store().UndoObj().UndoCount(), 1);
    e.Undo();
    EXPECT_EQ(f.Text(), "abc def\r\nxy");
  }
  {
    Fixture f("abc def\r\nxy");
    TEditor& e = f.editor;
    e.SetRowCol(0, 4);
    e.SetSelLength(3);
    Drag(e, 0, 5, 1, 1, ssCtrl);
    EXPECT_EQ(f.Text(), "abc def\r\nxdefy");
  }
  {
    Fixture f("abc def\r\nxy");
    TEditor& e = f.editor;
    e.SetRowCol(0, 0);
    e.SetSelLength(3);
    Drag(e, 0, 1, 1, 6);  // right of the short row: padded
    EXPECT_EQ(f.Text(), " def\r\nxy    abc");
  }
}

// During the drag, Ctrl changes the cursor state and the typed "z" is not inserted. Escape ends
// the drag and drops the selection without changing the text.
TEST(EditorDragTest, EscapeCancelsAndKeysWaitForTheMouse) {
  Fixture f("abc def\r\nxy");
  TEditor& e = f.editor;
  e.SetRowCol(0, 4);
  e.SetSelLength(3);
  const int x = e.TextLeft() + 5 * 8 + 1, y = e.TextTop() + 1;
  e.MouseDown(x, y, 0);
  e.MouseMove(x + 20, y + 16, 0, false);
  ASSERT_TRUE(e.SelDragging());
  e.KeyDown(VK_CONTROL, ssCtrl);
  EXPECT_EQ(e.CursorState(), 5);
  e.KeyPress("z");
  e.KeyDown(VK_ESCAPE, 0);
  EXPECT_EQ(e.SelDragState(), sdNone);
  EXPECT_FALSE(e.Selected());
  EXPECT_EQ(f.Text(), "abc def\r\nxy");
}

// The first case releases at column 6, still inside the selection. The others drop on row 1 but
// their setup blocks the move. Every case ends with the text unchanged, nothing selected and no
// drag state.
TEST(EditorDragTest, CasesThatOnlyRemoveTheSelection) {
  struct Case {
    const char* name;
    std::function<void(TEditor&)> setup;
  } cases[] = {
      {"release inside the selection", nullptr},
      {"read-only", [](TEditor& e) { e.SetReadOnly(true); }},
      {"box selection", [](TEditor& e) { e.SetSelectionMode(smBox); }},
      {"SelMove off", [](TEditor& e) { e.Caret().SelMove = false; }},
  };
  for (const Case& c : cases) {
    Fixture f("abc def\r\nxy");
    TEditor& e = f.editor;
    e.SetRowCol(0, 4);
    e.SetSelLength(3);
    if (c.setup) c.setup(e);
    if (c.setup)
      Drag(e, 0, 5, 1, 1);
    else
      Drag(e, 0, 5, 0, 6);
    EXPECT_EQ(f.Text(), "abc def\r\nxy") << c.name;
    EXPECT_FALSE(e.Selected()) << c.name;
    EXPECT_EQ(e.SelDragState(), sdNone) << c.name;
  }
}

// --- Re-entrancy ---------------------------------------------------------------------------

TEST(EditorEditTest, ChangeHandlerClearingDuringTyping) {
  Fixture f("abc\r\ndef");
  TEditor& e = f.editor;
  e.SetRowCol(1, 2);
  // The handler clears the text while KeyPress is still running, and the caret must end at the
  // origin. The RowCount guard keeps the handler from clearing again if Clear itself raises
  // OnChange.
  e.OnChange = [](TEditor& ed) {
    if (ed.RowCount() > 0) ed.Clear();
  };
  e.KeyPress("x");
  EXPECT_EQ(f.Text(), "");
  EXPECT_EQ(e.Row(), 0);
  EXPECT_EQ(e.Col(), 0);
  // With the handler removed, typing into the now empty text works normally.
  e.OnChange = nullptr;
  e.KeyPress("y");
  EXPECT_EQ(f.Text(), "y");
  EXPECT_EQ(e.Col(), 1);
}

}  // namespace
