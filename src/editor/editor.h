// The editor core: one editor over a (possibly shared) text store, with its
// option objects, caret, selection and scroll position. It computes its
// whole pixel layout from the metrics of its IEditorView and reaches the
// window only through that view, so it has no window-system dependency;
// the Qt widget turns events into calls of this core and paints what it
// is asked to repaint.
//
// Geometry: rows are screen rows of the store (0-based), columns display
// cells (a tab takes several, a double-byte character two). Row y is
// TextTop + (row - TopRow) x RowHeight, column x TextLeft + (col - TopCol) x
// ColWidth.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor_strings.h"
#include "editor/editor_view.h"
#include "editor/fountain.h"
#include "editor/options.h"
#include "editor/screen_strings.h"
#include "editor/search.h"

namespace pino {

class TEditor;

// The clipboard as the editor sees it: CP932 text, marked as a box (a
// rectangular block) or as a stream.
class IEditorClipboard {
 public:
  virtual ~IEditorClipboard() = default;
  virtual bool HasText() const = 0;
  virtual std::string Text() const = 0;
  virtual bool IsBox() const = 0;
  virtual void SetText(const std::string& text, bool box) = 0;
};

// A clipboard in memory, for an editor without a window system.
class TMemoryClipboard : public IEditorClipboard {
 public:
  bool HasText() const override { return has_; }
  std::string Text() const override { return text_; }
  bool IsBox() const override { return box_; }
  void SetText(const std::string& text, bool box) override {
    text_ = text;
    box_ = box;
    has_ = true;
  }

 private:
  std::string text_;
  bool box_ = false;
  bool has_ = false;
};

// Key codes as the keyboard handlers take them.
enum : int {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_CONTROL = 17,
  VK_ESCAPE = 27,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_DELETE = 46,
};
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;
// Scroll-bar actions.
enum TScrollCode : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
};

// Turns the store's record of its last change into the smallest repaint.
class TEditorScreen {
 public:
  explicit TEditorScreen(TEditor& editor) : editor_(editor) {}
  virtual ~TEditorScreen() = default;
  virtual void Update();

 protected:
  TEditor& editor_;
};

enum TSelState : uint8_t { sstNone, sstInit, sstSelected, sstHitSelected };
enum TSelDragState : uint8_t { sdNone, sdInit, sdDragging };
enum TEditorSelectionMode : uint8_t { smNormal, smBox };

// Row and string positions of a selection (EndIndex inclusive), and the
// painted cells (EndCol exclusive).
struct TSelStr {
  int StartRow = 0, EndRow = 0, StartIndex = 0, EndIndex = -1;
};
struct TSelDraw {
  int StartRow = 0, EndRow = 0, StartCol = 0, EndCol = 0;
  bool operator==(const TSelDraw&) const = default;
};

class TEditor : public TPersistent, public IEditorStoreClient {
 public:
  using TEditorEvent = std::function<void(TEditor&)>;

  // view: the window (kept, not owned); null: a NullEditorView of its own.
  explicit TEditor(IEditorView* view = nullptr);
  ~TEditor() override;
  TEditor(const TEditor&) = delete;
  TEditor& operator=(const TEditor&) = delete;
  const char* ClassName() const override { return "TEditor"; }

  // --- Owned objects ---
  TEditorScreenStrings& Store() const { return *store_; }
  TEditorStrings& Lines() const { return *lines_; }
  TEditorViewInfo& View() const { return *view_; }
  TEditorCaret& Caret() const { return *caret_; }
  TEditorMarks& Marks() const { return *marks_; }
  TEditorMargin& Margin() const { return *margin_; }
  TEditorImagebar& Imagebar() const { return *imagebar_; }
  TEditorLeftbar& Leftbar() const { return *leftbar_; }
  TEditorRuler& Ruler() const { return *ruler_; }
  TEditorSpeed& Speed() const { return *speed_; }
  TEditorWrapOption& WrapOption() const { return store_->WrapOption(); }
  TEditorFont& Font() { return font_; }
  IEditorView& Window() const { return *window_; }
  const TCharSet& Delimiters() const override { return delimiters_; }

  // Assigning settings into the owned objects.
  void SetCaret(const TEditorCaret& v) { caret_->Assign(v); }
  void SetMarks(const TEditorMarks& v) { marks_->Assign(v); }
  void SetMargin(const TEditorMargin& v) { margin_->Assign(v); }
  void SetImagebar(const TEditorImagebar& v) { imagebar_->Assign(v); }
  void SetLeftbar(const TEditorLeftbar& v) { leftbar_->Assign(v); }
  void SetRuler(const TEditorRuler& v) { ruler_->Assign(v); }
  void SetSpeed(const TEditorSpeed& v) { speed_->Assign(v); }
  void SetWrapOption(const TEditorWrapOption& v) { store_->WrapOption().Assign(v); }
  void SetView(const TEditorViewInfo& v);

  // Takes the store of another editor (the two then show one text).
  void ShareScreenStrings(TEditor* source);
  // After the settings were read: re-wrap, re-parse, not modified.
  void Loaded();
  void SetLoading(bool v) { loading_ = v; }

  // --- Events ---
  TEditorEvent OnCaretMoved, OnChange, OnSelectionModeChange, OnTopColChange, OnTopRowChange;
  std::function<void(TEditor&, bool selected)> OnSelectionChange;
  std::function<void(TEditor&, const std::string& lineStr, int x, int y, int index, const TRect& rect,
                     bool selected)>
      OnDrawLine;
  void DoCaretMoved();
  void DoChange() override;
  void DoDrawLine(const TRect& rect, int x, int y, const std::string& lineStr, int index, bool selected);
  void DoSelectionChange(bool selected);
  void DoSelectionModeChange();
  void DoTopColChange();
  void DoTopRowChange();
  // The change handler of every option object.
  void ViewChanged(TPersistent* sender);

  // --- Layout ---
  void InitDrawInfo();
  // The window was resized.
  void SizeChanged();
  int FontHeight() const { return fontHeight_; }
  int ColWidth() const { return colWidth_; }
  int RowHeight() const { return fontHeight_ + margin_->Line() + margin_->UnderlineMargin(); }
  int ImagebarWidth() const { return imagebarWidth_; }
  int LeftbarColumn() const { return leftbarColumn_; }
  int LeftbarWidth() const { return leftbarWidth_; }
  int RulerHeight() const { return rulerHeight_; }
  int TextTop() const;
  int TextLeft() const;
  int VisibleRows() const { return visibleRows_; }
  int VisibleCols() const { return visibleCols_; }
  bool ItalicDraw() const { return italicDraw_; }
  void CalcImagebarWidth();
  void CalcLeftbarWidth();
  void CalcRulerHeight();
  void CalcVisibleRows();
  void CalcVisibleCols();
  // Digits of the line numbers; answers whether they changed.
  bool CalcLeftbarColumn();
  // Digits for a highest line number n: at least column, at most 8.
  static int LeftbarDigits(int n, int column);
  void LeftbarWidthChanged(int oldWidth, int newWidth);
  void InvalidateLeftbar(int a, int b);
  void InvalidateRow(int row) override;
  void InvalidateRows(int a, int b);
  void Invalidate();
  TFountain& ActiveFountain() const;
  TFountain& Fountain() override { return ActiveFountain(); }
  TFountain* OutsideFountain() const { return fountain_; }
  // An outside scheme (null: the view's own one).
  void SetFountain(TFountain* value);

  // --- Caret and scrolling ---
  int Row() const { return row_; }
  int Col() const { return col_; }
  int TopRow() const override { return topRow_; }
  int TopCol() const { return topCol_; }
  int ScrollX() const { return scrollX_; }
  int MaxTopRow() const { return maxTopRow_; }
  void SetRow(int value);
  void SetCol(int value);
  void SetTopRow(int value);
  void SetTopCol(int value);
  void SetRowCol(int row, int col);
  void AdjustCaretCol(bool vertical, int direction);
  void PageMove(int delta);
  void ScrollView(int dx, int dy, const TRect& clip, const TRect* scrollRect = nullptr);
  void UpdateScrollBars();
  void ScrollTextRows(int fromRow, int delta);
  void ScrollImagebarRows(int fromRow, int delta);
  void CaretBeginUpdate();
  void CaretEndUpdate();
  void HideSystemCaret();
  void ShowSystemCaret();
  bool IsCaretOutOfView() const;
  void SetCaretPosition();
  void CreateSystemCaret();
  void MakeCaretVisible();
  TPoint GetCaretPoint() const;
  void ResetCaret();
  void SetImeWindowToCaret();
  void PosToRowColRaw(int x, int y, bool rounded, int& row, int& col) const;
  int RowsToOffset(int startRow, int row, int col) const;
  // The row a character offset from a row falls in, and the offset within
  // it (a row's line break belongs to it; past the text: the row after the
  // last, or the last row when it has no line break).
  std::pair<int, int> RowOfOffset(int startRow, int offset) const;
  void SetCaretFromOffset(int startRow, int offset);
  bool WordMove(int& row, int& col, int direction);
  int IndentOfLineAbove(int row);
  bool CaretShown() const { return caretShown_; }
  bool CaretColKept() const { return caretColKept_; }
  int KeptCol() const { return keptCol_; }
  // Set by the key and mouse handling.
  bool KeyRepeating = false;
  bool LeftButtonDown = false;
  bool ImeWindowPending() const { return imeWindowPending_; }

  // --- Rows ---
  int RowCount() const { return store_->Count(); }
  const std::string& GetRowText(int row) const;
  int GetRowKind(int row) const { return store_->GetRowKind(row); }
  // The cell attributes of a row (empty outside the rows), and of a text.
  std::string RowAttributes(int row) const;
  std::string TextAttributes(std::string_view s) const;
  // Display cells of a row, and of the first n bytes of a text.
  int RowWidth(int row) const;
  int StrWidth(std::string_view s, int n) const;
  // The row with its tabs expanded to blanks.
  std::string ExpandTabs(int row) const;
  // The string index of a column of the row, limited to the row's length.
  int ColToIndex(int row, int col) const;
  // Cells before the first non-blank character of a row; -1 for an empty
  // or all-blank row.
  int IndentWidth(int row) const;

  // --- Selection ---
  TSelState SelState() const { return selState_; }
  TSelDragState SelDragState() const { return selDragState_; }
  void SetSelDragState(TSelDragState v) { selDragState_ = v; }
  TEditorSelectionMode SelectionMode() const { return selectionMode_; }
  void SetSelectionMode(TEditorSelectionMode value);
  const TSelStr& SelStr() const { return selStr_; }
  const TSelDraw& SelDraw() const { return selDraw_; }
  const TSelDraw& SelOld() const { return selOld_; }
  bool Selected() const { return selState_ == sstSelected; }
  bool SelectionVisible() const { return selState_ == sstSelected || selState_ == sstHitSelected; }
  bool HitSelected() const { return selState_ == sstHitSelected; }
  bool SelectionPainted() const { return Selected() || (HitSelected() && hitStyle_ == hsDraw); }
  bool SelDragging() const { return selDragState_ == sdDragging; }
  bool CleaningSelection() const { return cleaningSelection_; }
  bool RowSelecting() const { return rowSelecting_; }
  void SetRowSelecting(bool v) { rowSelecting_ = v; }
  void InitSelection();
  void StartSelection();
  void SelectionChanged();
  void UpdateSelection();
  void CleanSelection();
  void DeleteSelection();
  void StartRowSelection(int row);
  void UpdateRowSelection(int row);
  void RowsWithoutSelection(TEditorStringList& list) const;
  void PaintSelection();
  // 1-based cell position to 1-based string position, rounded forward or
  // backward to a character boundary.
  static int ColToIndexForward(std::string_view attr, int pos);
  static int ColToIndexBackward(std::string_view attr, int pos);

  // --- Properties ---
  int GetSelStart() const;
  void SetSelStart(int value);
  int GetSelLength() const;
  void SetSelLength(int value);
  std::string GetSelText() const;
  int HitSelLength() const { return hitSelLength_; }
  void SetHitSelLength(int value);
  TEditorHitStyle HitStyle() const { return hitStyle_; }
  void SetHitStyle(TEditorHitStyle value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  // The background colour (clWhite by default); option colours of clNone
  // stand for it as a background.
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  int UndoListMax() const { return store_->UndoObj().UndoListMax(); }
  void SetUndoListMax(int value) { store_->UndoObj().SetUndoListMax(value); }
  bool WordWrap() const { return store_->WordWrap(); }
  void SetWordWrap(bool value) { store_->SetWordWrap(value); }
  const std::vector<std::string>& ReserveWordList() const { return view_->Fountain().ReserveWordList(); }
  void SetReserveWordList(const std::vector<std::string>& value);
  // Lines := another text: every editor of the store refreshes.
  void SetLinesText(std::string_view text);
  int CursorState() const { return cursorState_; }
  void SetCursorState(int value);
  bool Modified = false;
  bool WantReturns = true;
  bool WantTabs = true;

  // --- Edit operations ---
  // Replaces the selection with s, or inserts s at the caret (a caret
  // right of the row's end pads the row with blanks). Refused when read-only.
  void InsertText(std::string_view s);
  // The same for typed input (the caller tests ReadOnly).
  void InsertChars(std::string_view s);
  // The lines of s as a block at the selection's start or at the caret.
  void PasteBox(std::string_view s);
  void DeleteRow(int index);
  void Clear();
  void Undo();
  void Redo();
  bool CanUndo() const { return store_->UndoObj().CanUndo(); }
  bool CanRedo() const { return store_->UndoObj().CanRedo(); }
  uint16_t RowMarks(int index) const;
  void SetRowMarks(int index, uint16_t marks);
  void PutRowMark(int index, int mark);
  void DeleteRowMark(int index, int mark);
  void GotoRowMark(int mark);
  bool Search(std::string_view value, TSearchOptions options);
  // Client point to row and string index.
  bool PosToRowCol(int x, int y, int& row, int& index) const;
  bool TokenFromPos(int x, int y, bool useFountain, bool keepState, std::string& token, int& kind);
  void SelectTokenFromPos(int x, int y, bool useFountain, bool keepState);
  int GetTextLen() const;
  static std::string RowsToText(const TEditorStringList& list);
  int LineOfRow(int row) const;

  // --- Keyboard, mouse, scroll bars ---
  // Hooks that run first; setting the key or the character to 0 or empty
  // suppresses it.
  std::function<void(TEditor&, int& key, TShiftState shift)> OnKeyDown;
  std::function<void(TEditor&, std::string& ch)> OnKeyPress;
  void KeyDown(int key, TShiftState shift, bool repeating = false);
  void KeyUp(int key);
  // A typed character (one byte, or both bytes of a double-byte one), or
  // the control characters 8, 9 and 13.
  void KeyPress(std::string ch, TShiftState shift = 0);
  // The result of an input method, inserted as typed text.
  void ImeResult(std::string_view text);
  void HScroll(int code, int pos = 0);
  void VScroll(int code, int pos = 0);
  void MouseDown(int x, int y, TShiftState shift);
  void MouseMove(int x, int y, TShiftState shift, bool leftDown);
  void MouseUp(int x, int y, TShiftState shift);
  void FocusIn();
  void FocusOut();

  // --- Edit-control protocol ---
  void EmSetSel(int start, int end);
  // (start, end) of the selection as offsets.
  std::pair<int, int> EmGetSel() const;
  int EmLineIndex(int row) const;
  int EmLineFromChar(int offset) const;
  int EmLineLength(int offset) const;
  // Offset and row of the character under a point; -1 outside the client.
  bool EmCharFromPos(int x, int y, int& offset, int& row) const;
  TPoint EmPosFromChar(int offset) const;
  // Up to maxBytes of a row; empty for a row at or beyond RowCount.
  std::string EmGetLine(int row, int maxBytes) const;
  void EmReplaceSel(std::string_view text);
  bool EmUndo();
  bool EmCanUndo() const { return !readOnly_ && CanUndo(); }
  void EmEmptyUndoBuffer();
  bool EmGetModify() const { return Modified; }
  void EmSetModify(bool value);
  void EmScrollCaret();
  // Copy, cut, clear and paste as the protocol has them: copying or
  // cutting without a selection (or cutting a read-only text) leaves an
  // empty text on the clipboard.
  void EmCopy();
  void EmCut();
  void EmClear() { DeleteSelection(); }
  void EmPaste() { PasteFromClipboard(); }
  std::string GetText() const { return store_->Text(); }
  int GetTextLength() const { return GetTextLen(); }
  void SetText(std::string_view text);

  // --- Clipboard and dragging ---
  void SetClipboard(IEditorClipboard* clipboard) { clipboard_ = clipboard ? clipboard : ownClipboard_.get(); }
  IEditorClipboard& Clipboard() const { return *clipboard_; }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void SelectAll();
  bool CanSelMove() const;
  bool IsInSelection(int row, int col) const;
  void CopySelection(int row, int col);
  void MoveSelection(int row, int col);
  void BeginSelDrag();
  void CheckSelDrag(bool ctrl);
  void EndSelDrag(int x, int y, bool ctrl);
  void CancelSelDrag();

  // --- Underline suppression (painting reads it) ---
  void HideUnderline() { ++underlineHidden_; }
  void ShowUnderline() {
    if (underlineHidden_ > 0) --underlineHidden_;
  }
  bool UnderlineHidden() const { return underlineHidden_ > 0; }

  // --- IEditorStoreClient ---
  void ClearSelection() override;
  void ClampRows(int maxRow) override;
  void WrapChanged() override;
  void Refresh() override;
  int CaretRow() const override { return row_; }
  int CaretCol() const override { return col_; }
  void SetCaret(int row, int col) override { SetRowCol(row, col); }
  void HideCaret() override { CaretBeginUpdate(); }
  void ShowCaret() override { CaretEndUpdate(); }
  bool Focused() const override { return window_->Focused(); }
  bool Loading() const override { return loading_; }
  void LinesUpdateState(bool) override {}
  void EditFinished() override;
  int ReparseRows() const override;
  bool InitBracketsFull() const override { return speed_->InitBracketsFull; }
  int TabSpaceCount() const override { return caret_->TabSpaceCount(); }

 private:
  friend class TEditorScreen;
  void RememberCaretCol(int col, bool vertical);
  // The caret at a string index of a row. Columns stop at the column limit,
  // so a position further right in a longer row is kept as an index while
  // the caret stays where it was put; CaretIndex answers it.
  void SetCaretToIndex(int row, int index);
  int CaretIndex() const;
  TAttributeOptions AttributeOptions() const;
  int RowY(int row) const { return TextTop() + (row - topRow_) * RowHeight(); }
  int ColX(int col) const { return TextLeft() + (col - topCol_) * colWidth_; }
  void SetSelDrawFromAnchor();
  // The selected columns of one row in a selection area (empty: none).
  std::pair<int, int> RowSelCols(const TSelDraw& d, int row) const;
  void FinishChange();
  void InsertTextCore(std::string_view s, bool typed);
  // Replaces rows first..last (none when first is beyond the rows) by a
  // text, then puts the caret at an offset from a row.
  void ReplaceRows(int first, int last, const std::string& text, int caretRow, int caretOffset);
  void DeleteKey();
  void BackspaceKey();
  void EnterKey(bool shift);
  void TabKey(TShiftState shift);
  std::unique_ptr<TMemoryClipboard> ownClipboard_;
  IEditorClipboard* clipboard_ = nullptr;
  TPoint pressPoint_;

  std::unique_ptr<NullEditorView> ownWindow_;
  IEditorView* window_;
  std::shared_ptr<TEditorScreenStrings> store_;
  std::unique_ptr<TEditorStrings> lines_;
  std::unique_ptr<TEditorScreen> screen_;
  std::unique_ptr<TEditorViewInfo> view_;
  std::unique_ptr<TEditorCaret> caret_;
  std::unique_ptr<TEditorMarks> marks_;
  std::unique_ptr<TEditorMargin> margin_;
  std::unique_ptr<TEditorImagebar> imagebar_;
  std::unique_ptr<TEditorLeftbar> leftbar_;
  std::unique_ptr<TEditorRuler> ruler_;
  std::unique_ptr<TEditorSpeed> speed_;
  TEditorFont font_;
  TCharSet delimiters_;
  TFountain* fountain_ = nullptr;
  TNotifyEventList::Handle fountainListener_ = 0;
  int fountainFreeHandle_ = 0;
  bool loading_ = false;
  bool changePending_ = false;
  bool reporting_ = false;  // OnChange is running
  // The text ShareScreenStrings left last (see there).
  std::shared_ptr<TEditorScreenStrings> retiredStore_;
  int lastTabSpaceCount_ = 8;

  // Layout.
  int fontHeight_ = 0, colWidth_ = 1, imagebarWidth_ = 0, leftbarColumn_ = 4, leftbarWidth_ = 0;
  int rulerHeight_ = 0, visibleRows_ = 1, visibleCols_ = 1;
  bool italicDraw_ = false;

  // Caret and scrolling.
  int row_ = 0, col_ = 0, topRow_ = 0, topCol_ = 0, scrollX_ = 0, maxTopRow_ = 0;
  int caretLockCount_ = 0;
  bool caretShown_ = false;
  int keptCol_ = 0;
  bool caretColKept_ = false;
  bool settingRowCol_ = false;
  bool imeWindowPending_ = false;
  int underlineHidden_ = 0;
  int exactRow_ = -1, exactCol_ = 0, exactIndex_ = 0;

  // Selection.
  TEditorSelectionMode selectionMode_ = smNormal;
  TSelState selState_ = sstNone;
  TSelDragState selDragState_ = sdNone;
  int selAnchorRow_ = 0, selAnchorIndex_ = 0, selAnchorCol_ = 0;
  TSelStr selStr_;
  TSelDraw selDraw_, selOld_;
  bool rowSelecting_ = false;
  int rowSelAnchor_ = 0, rowSelCurrent_ = 0;
  bool rowSelAtEnd_ = false;
  int hitSelLength_ = 0;
  bool hitSelecting_ = false;
  bool cleaningSelection_ = false;

  // Properties.
  TEditorHitStyle hitStyle_ = hsSelect;
  bool readOnly_ = false;
  TColor color_ = clWhite;
  TScrollStyle scrollBars_ = ssBoth;
  int cursorState_ = 0;
};

// Brackets one editor operation: a change it makes is reported (Modified,
// OnChange) once, after it has finished.
class TEditorOperation {
 public:
  explicit TEditorOperation(TEditor& editor) : store_(editor.Store()) { store_.BeginEdit(); }
  ~TEditorOperation() { store_.EndEdit(); }
  TEditorOperation(const TEditorOperation&) = delete;
  TEditorOperation& operator=(const TEditorOperation&) = delete;

 private:
  TEditorScreenStrings& store_;
};

}  // namespace pino
