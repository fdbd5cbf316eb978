/*
 * Implements a text editor control that draws through an IEditorView window and keeps its rows in
 * a TEditorScreenStrings store, which other editors may share. Positions exist in two forms:
 * display columns, read from each row's attribute string (one character per cell, from
 * StrToAttributes), and byte indexes into the row text. ColToIndex, StrWidth and the
 * ColToIndexForward/Backward pair convert between them. A store change flows through DoChange into
 * TEditorScreen::Update, which repaints or scrolls only the touched rows, and FinishChange reports
 * it once the store's edit depth is back to zero. A selection is held both as byte ranges
 * (selStr_) and as drawn columns (selDraw_), and selOld_ keeps what was last painted so
 * PaintSelection redraws only the difference.
 */
#include "editor/editor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "editor/parser.h"

namespace pino {

namespace {

// Highest column the caret and horizontal scrolling reach; UpdateScrollBars and SetTopCol keep
// topCol_ at most kMaxCol minus half the visible columns.
constexpr int kMaxCol = 1000;
// A column right of every row: "to the end of the row".
constexpr int kFarCol = kMaxCol + 2;

// Any column outside the row reads as '0', so callers may probe one cell before the start or past
// the end without a bounds check.
char CellAt(std::string_view attr, int col) {
  return col >= 0 && col < static_cast<int>(attr.size()) ? attr[static_cast<size_t>(col)] : '0';
}

// Counts the decimal digits of a non-negative number: 1234 passes through 123, 12 and 1, giving 4;
// 0 gives 1.
int Digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

}  // namespace

// --- Construction ---------------------------------------------------------------

TEditor::TEditor(IEditorView* view) {
  // With no view given, the editor makes its own NullEditorView and owns it, so window_ is never
  // null afterwards.
  if (!view) {
    ownWindow_ = std::make_unique<NullEditorView>();
    view = ownWindow_.get();
  }
  window_ = view;
  delimiters_ = DefaultEditorDelimiters();
  // A new editor starts with a store of its own and registers with it; ShareScreenStrings can
  // later swap it for another editor's store.
  store_ = std::make_shared<TEditorScreenStrings>();
  store_->AddEditor(this);
  lines_ = std::make_unique<TEditorStrings>(store_.get(), this);
  screen_ = std::make_unique<TEditorScreen>(*this);
  view_ = std::make_unique<TEditorViewInfo>(this);
  font_.SetName("FixedSys");
  font_.SetColor(clBlack);
  caret_ = std::make_unique<TEditorCaret>();
  marks_ = std::make_unique<TEditorMarks>();
  margin_ = std::make_unique<TEditorMargin>();
  imagebar_ = std::make_unique<TEditorImagebar>();
  leftbar_ = std::make_unique<TEditorLeftbar>();
  ruler_ = std::make_unique<TEditorRuler>();
  // Every settings object reports through the same handler, and ViewChanged tells them apart by
  // sender.
  const TNotifyEvent changed = [this](TPersistent* sender) { ViewChanged(sender); };
  for (TNotifyPersistent* o : std::initializer_list<TNotifyPersistent*>{
           view_.get(), caret_.get(), marks_.get(), margin_.get(), imagebar_.get(), leftbar_.get(), ruler_.get()})
    o->OnChange = changed;
  speed_ = std::make_unique<TEditorSpeed>();
  ownClipboard_ = std::make_unique<TMemoryClipboard>();
  clipboard_ = ownClipboard_.get();
  // Remembered so that ViewChanged can tell when the tab width, and with it the wrapped row
  // layout, has changed.
  lastTabSpaceCount_ = caret_->TabSpaceCount();
  // Sizes are measured before the scroll bars are set, because UpdateScrollBars reads visibleRows_
  // and visibleCols_.
  InitDrawInfo();
  UpdateScrollBars();
}

// Detaches from the scheme first, which drops its listener and free notification. It then clears
// the handlers so none calls into this editor, and leaves the store last.
TEditor::~TEditor() {
  SetFountain(nullptr);
  for (TNotifyPersistent* o : std::initializer_list<TNotifyPersistent*>{
           view_.get(), caret_.get(), marks_.get(), margin_.get(), imagebar_.get(), leftbar_.get(), ruler_.get()})
    o->OnChange = nullptr;
  store_->RemoveEditor(this);
}

void TEditor::SetView(const TEditorViewInfo& v) {
  view_->Assign(v);
  MakeCaretVisible();
  SetCaretPosition();
}

// Makes this editor show another editor's store. A null source, or one that already shares this
// store, changes nothing. The selection is dropped because its rows belong to the old text.
void TEditor::ShareScreenStrings(TEditor* source) {
  if (!source || source->store_ == store_) return;
  CleanSelection();
  selState_ = sstNone;
  store_->RemoveEditor(this);
  // The text left may be reporting a change right now (this is called from
  // a change handler) and this editor may be all that holds it: it is kept
  // until the editor moves again or goes.
  retiredStore_ = std::move(store_);
  store_ = source->store_;
  store_->AddEditor(this);
  lines_->SetStore(store_.get());
  // The caret and top row are pulled into the new text's row range before sizes and scroll bars
  // are recomputed.
  ClampRows(RowCount());
  InitDrawInfo();
  UpdateScrollBars();
  Invalidate();
}

// Runs when loading ends: wrapping and bracket state are built once for the whole text, and the
// load itself does not count as a modification.
void TEditor::Loaded() {
  loading_ = false;
  if (store_->WordWrap()) store_->WrapAll();
  store_->InitBrackets();
  Modified = false;
}

// --- Events -------------------------------------------------------------------------

void TEditor::DoCaretMoved() {
  if (OnCaretMoved) OnCaretMoved(*this);
}

void TEditor::DoDrawLine(const TRect& rect, int x, int y, const std::string& lineStr, int index, bool selected) {
  if (OnDrawLine) OnDrawLine(*this, lineStr, x, y, index, rect, selected);
}

void TEditor::DoSelectionChange(bool selected) {
  if (OnSelectionChange) OnSelectionChange(*this, selected);
}

void TEditor::DoSelectionModeChange() {
  if (OnSelectionModeChange) OnSelectionModeChange(*this);
}

void TEditor::DoTopColChange() {
  if (OnTopColChange) OnTopColChange(*this);
}

void TEditor::DoTopRowChange() {
  if (OnTopRowChange) OnTopRowChange(*this);
}

// Runs on each store change. The number bar is measured again only when its digit count changes,
// and the text area is then scrolled sideways by the width difference.
void TEditor::DoChange() {
  screen_->Update();
  if (leftbar_->Visible() && leftbar_->ShowNumber() && CalcLeftbarColumn()) {
    const int old = leftbarWidth_;
    CalcLeftbarWidth();
    LeftbarWidthChanged(old, leftbarWidth_);
    CalcVisibleCols();
  }
  UpdateScrollBars();
  if (store_->ChangeRecord().Pending) {
    // Reported when the operation that made the change has finished, so a
    // handler that changes the text again works on a finished state.
    changePending_ = true;
    // While an edit operation is still open (EditDepth above zero), the report waits for
    // EditFinished.
    if (store_->EditDepth() == 0) FinishChange();
  }
}

// Delivers a change that DoChange held back while the store's edit operation was open.
void TEditor::EditFinished() { FinishChange(); }

// Reports one pending change. Modified is set even when no handler exists, and a handler that
// throws leaves both flags cleared so that later changes are still reported.
void TEditor::FinishChange() {
  if (!changePending_ || reporting_) return;
  changePending_ = false;
  Modified = true;
  if (!OnChange) return;
  // A change the handler makes itself is not reported back into it: a
  // handler that edits the text would otherwise be called again from
  // inside itself, without end.
  reporting_ = true;
  try {
    OnChange(*this);
  } catch (...) {
    reporting_ = false;
    changePending_ = false;
    throw;
  }
  reporting_ = false;
  changePending_ = false;
}

// Handles a change from any settings object or from the colour scheme. Marks move the underline
// margin, and the view or a scheme re-reads brackets. Sizes, scroll bars and the whole window are
// refreshed in every case.
void TEditor::ViewChanged(TPersistent* sender) {
  if (sender == marks_.get())
    margin_->SetUnderlineMargin(marks_->Underline().Visible() ? 1 : 0);
  else if (sender == view_.get() || dynamic_cast<TFountain*>(sender))
    store_->InitBrackets();
  InitDrawInfo();
  UpdateScrollBars();
  Invalidate();
  if (sender == caret_.get()) {
    // Any change to the caret settings clears the store's undo list.
    store_->UndoObj().ClearUndo();
    // Rows are wrapped by display width, and a tab's width is part of it.
    if (caret_->TabSpaceCount() != lastTabSpaceCount_) {
      lastTabSpaceCount_ = caret_->TabSpaceCount();
      // Only the store's reference editor rewraps, so editors that share one store do not each
      // rewrap it.
      if (store_->WordWrap() && store_->ReferenceEditor() == this) store_->Rewrap();
    }
    // ResetCaret also recreates the system caret, whose size depends on caret settings such as the
    // style.
    ResetCaret();
  } else {
    MakeCaretVisible();
    SetCaretPosition();
  }
}

// --- Layout -------------------------------------------------------------------------

int TEditor::TextTop() const { return margin_->Top() + (ruler_->Visible() ? rulerHeight_ : 0); }

// Text starts right of the margin and of whichever of the image bar and number bar are visible;
// their widths come from CalcImagebarWidth and CalcLeftbarWidth.
int TEditor::TextLeft() const {
  return margin_->Left() + (imagebar_->Visible() ? imagebarWidth_ : 0) + (leftbar_->Visible() ? leftbarWidth_ : 0);
}

// Measures the font and the bars, then the rows and columns that fit. Font height and column width
// are kept at least 1, so later divisions by them are defined.
void TEditor::InitDrawInfo() {
  fontHeight_ = std::max(1, window_->FontHeight());
  colWidth_ = std::max(1, window_->CharWidth() + margin_->Character());
  TFountain& f = ActiveFountain();
  // Italic drawing is on when either the font or the active scheme uses italics.
  italicDraw_ = (font_.Style() & fsItalic) != 0 || f.HasItalic(f);
  CalcRulerHeight();
  if (leftbar_->Visible()) CalcLeftbarColumn();
  CalcLeftbarWidth();
  CalcImagebarWidth();
  // The rows and columns that fit follow from the bars' sizes.
  CalcVisibleRows();
  CalcVisibleCols();
}

void TEditor::SizeChanged() {
  InitDrawInfo();
  UpdateScrollBars();
  Invalidate();
}

void TEditor::CalcImagebarWidth() {
  const TEditorImagebar& b = *imagebar_;
  imagebarWidth_ = b.Visible() ? b.DigitWidth() + b.LeftMargin() + b.MarkWidth() + b.RightMargin() : 0;
}

void TEditor::CalcLeftbarWidth() {
  const TEditorLeftbar& b = *leftbar_;
  // The bar holds leftbarColumn_ digit columns plus its margins and 2 pixels: 3 digits of 8 pixels
  // with margins of 4 and 4 give 24 + 4 + 4 + 2 = 34.
  leftbarWidth_ = b.Visible() ? leftbarColumn_ * colWidth_ + b.LeftMargin() + b.RightMargin() + 2 : 0;
}

void TEditor::CalcRulerHeight() { rulerHeight_ = ruler_->Visible() ? (ruler_->Edge() ? 11 : 10) : 0; }

void TEditor::CalcVisibleRows() {
  // The height of a shown horizontal scroll bar is subtracted. Example: client height 400, TextTop
  // 10, bar 17 and row height 16 give (400 - 10 - 5 - 17) / 16 = 23 rows.
  const int h = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth ? window_->HScrollBarHeight() : 0;
  visibleRows_ = std::max(1, (window_->ClientHeight() - TextTop() - 5 - h) / RowHeight());
}

void TEditor::CalcVisibleCols() {
  const int w = scrollBars_ == ssVertical || scrollBars_ == ssBoth ? window_->VScrollBarWidth() : 0;
  // Half a column is held back on the right. Example: width 640, TextLeft 40, colWidth 8 and a
  // 17-pixel bar give (640 - 40 - 4 - 17) / 8 = 72 columns.
  visibleCols_ = std::max(1, (window_->ClientWidth() - TextLeft() - colWidth_ / 2 - w) / colWidth_);
}

// Digits needed for n, never fewer than the configured column count and never more than 8.
// Example: n 999 with column 2 gives 3, and n 5 with column 2 gives 2.
int TEditor::LeftbarDigits(int n, int column) { return std::min(8, std::max(column, Digits(std::max(0, n)))); }

// Sets leftbarColumn_ and returns whether it changed, which DoChange uses to decide whether to
// re-measure. When no numbers are shown it takes the configured column and reports no change.
bool TEditor::CalcLeftbarColumn() {
  if (!leftbar_->Visible() || !leftbar_->ShowNumber()) {
    leftbarColumn_ = leftbar_->Column();
    return false;
  }
  int n = RowCount() - 1;
  // In line mode only rows that end in a line break are counted, so the wrapped continuations of a
  // line share its number.
  if (leftbar_->ShowNumberMode() == nmLine && n > 0) {
    int line = 0;
    for (int r = 0; r < n; ++r)
      if (store_->RowKind(r) == rkLineEnd) ++line;
    n = line;
  }
  // Example: 10 rows, the last one rkEof, one-based numbering: n is 9, then 10, which needs 2
  // digits.
  if (!leftbar_->ZeroBase()) ++n;
  // A final line break: one more numbered row follows.
  if (RowCount() > 0 && GetRowKind(RowCount() - 1) != rkEof) ++n;
  const int column = LeftbarDigits(n, leftbar_->Column());
  const bool changed = column != leftbarColumn_;
  leftbarColumn_ = column;
  return changed;
}

// Scrolls everything right of the image bar by the width change and repaints the strip that opens.
// When the change is as wide as the area, the whole area is repainted. The number bar itself is
// always repainted.
void TEditor::LeftbarWidthChanged(int oldWidth, int newWidth) {
  const int d = newWidth - oldWidth;
  const int cw = window_->ClientWidth(), ch = window_->ClientHeight();
  const TRect area{imagebarWidth_, 0, cw, ch};
  if (d != 0 && !area.Empty()) {
    if (std::abs(d) >= area.Width()) {
      window_->Invalidate(area);
    } else {
      window_->ScrollPixels(d, 0, area);
      window_->Invalidate(d > 0 ? TRect{area.Left, 0, area.Left + d, ch} : TRect{cw + d, 0, cw, ch});
    }
  }
  window_->Invalidate({imagebarWidth_, 0, imagebarWidth_ + newWidth, ch});
  window_->UpdateNow();
}

// Repaints the number bar for rows a..b, given in either order, cut to the visible rows; nothing
// happens when none of them is visible.
void TEditor::InvalidateLeftbar(int a, int b) {
  const int first = std::max(std::min(a, b), topRow_);
  const int last = std::min(std::max(a, b), topRow_ + visibleRows_);
  if (first > last) return;
  window_->Invalidate({imagebarWidth_, RowY(first), imagebarWidth_ + leftbarWidth_, RowY(last) + fontHeight_});
  window_->UpdateNow();
}

// Repaints the text part of one row, only if it is on screen (the partly shown row under the last
// full one counts).
void TEditor::InvalidateRow(int row) {
  if (row < topRow_ || row > topRow_ + visibleRows_) return;
  window_->Invalidate({TextLeft(), RowY(row), window_->ClientWidth(), RowY(row) + fontHeight_});
}

// Like InvalidateLeftbar but over the full window width, and painted at once.
void TEditor::InvalidateRows(int a, int b) {
  const int first = std::max(std::min(a, b), topRow_);
  const int last = std::min(std::max(a, b), topRow_ + visibleRows_);
  if (first > last) return;
  window_->Invalidate({0, RowY(first), window_->ClientWidth(), RowY(last) + fontHeight_});
  window_->UpdateNow();
}

void TEditor::Invalidate() { window_->Invalidate({0, 0, window_->ClientWidth(), window_->ClientHeight()}); }

// The editor's own scheme when one is set, otherwise the view's.
TFountain& TEditor::ActiveFountain() const { return fountain_ ? *fountain_ : static_cast<TFountain&>(view_->Fountain()); }

// Moves the listener and the free notification from the old scheme to the new one. When the scheme
// is freed, the notification only clears the fields here and makes no call back into the scheme.
void TEditor::SetFountain(TFountain* value) {
  if (value == fountain_) return;
  if (fountain_) {
    fountain_->NotifyEventList().Remove(fountainListener_);
    fountain_->RemoveFreeNotification(fountainFreeHandle_);
  }
  fountain_ = value;
  fountainListener_ = 0;
  fountainFreeHandle_ = 0;
  if (value) {
    fountainListener_ = value->NotifyEventList().Add([this](TPersistent* sender) { ViewChanged(sender); });
    fountainFreeHandle_ = value->AddFreeNotification([this] {
      // The scheme is going away: the view's own one takes over.
      fountain_ = nullptr;
      fountainListener_ = 0;
      fountainFreeHandle_ = 0;
      store_->InitBrackets();
      Invalidate();
    });
  }
  store_->InitBrackets();
  Invalidate();
}

// Repaints after a store change, using the store's record of the first changed row and the counts
// of deleted, inserted and re-parsed rows. A merged change, or a shift in row count larger than a
// screen, repaints everything below the ruler.
void TEditorScreen::Update() {
  TEditor& e = editor_;
  const TStoreChange& c = e.store_->ChangeRecord();
  if (!c.Pending) return;
  const int start = c.ChangeRow, oldRows = c.DeletedRows, newRows = c.InsertedRows, parsed = c.ParsedRows;
  IEditorView& w = *e.window_;
  if (c.Merged || std::abs(newRows - oldRows) > e.VisibleRows()) {
    w.Invalidate({0, e.TextTop(), w.ClientWidth(), w.ClientHeight()});
    w.UpdateNow();
    return;
  }
  // The first row after the ones the change touched.
  const int last = start + newRows + std::max(0, parsed - newRows);
  // When the row count changed, the rows below the change are moved by pixel scrolling rather than
  // repainted. When the change reaches the last row, the rows at last and after it are repainted
  // as well.
  if (oldRows != newRows) {
    e.InvalidateRows(start, last - 1);
    if (e.Imagebar().Visible()) e.ScrollImagebarRows(last, newRows - oldRows);
    e.ScrollTextRows(last, newRows - oldRows);
    if (last > e.RowCount() - 1) e.InvalidateRows(last, last + 1);
  } else if (last > e.RowCount() - 1) {
    e.InvalidateRows(start, last + 1);
  } else {
    e.InvalidateRows(start, last - 1);
  }
  const TEditorLeftbar& bar = e.Leftbar();
  // Line numbers below the change can shift: in line mode always, and in row mode only when the
  // row count changed and the text ends on screen.
  if (bar.Visible() && bar.ShowNumber()) {
    if (bar.ShowNumberMode() == nmLine)
      e.InvalidateLeftbar(last, start + e.VisibleRows());
    else if (oldRows != newRows && e.RowCount() <= e.TopRow() + e.VisibleRows())
      e.InvalidateLeftbar(last, start + e.VisibleRows());
  }
}

// --- Scrolling -------------------------------------------------------------------------

void TEditor::ScrollView(int dx, int dy, const TRect& clip, const TRect* scrollRect) {
  HideUnderline();
  // With a scrollRect, pending paints are finished before any pixels are moved.
  if (scrollRect) window_->UpdateNow();
  // scrollX_ follows the horizontal pixel shift; SetTopCol sets it exactly afterwards.
  scrollX_ -= dx;
  const TRect r = scrollRect ? Intersect(*scrollRect, clip) : clip;
  if (!r.Empty() && (dx != 0 || dy != 0)) {
    // A shift at least as large as the area repaints all of it; otherwise the pixels move and only
    // the uncovered strip is repainted.
    if (std::abs(dx) >= r.Width() || std::abs(dy) >= r.Height()) {
      window_->Invalidate(r);
    } else {
      window_->ScrollPixels(dx, dy, r);
      if (dy > 0) window_->Invalidate({r.Left, r.Top, r.Right, r.Top + dy});
      if (dy < 0) window_->Invalidate({r.Left, r.Bottom + dy, r.Right, r.Bottom});
      if (dx > 0) window_->Invalidate({r.Left, r.Top, r.Left + dx, r.Bottom});
      if (dx < 0) window_->Invalidate({r.Right + dx, r.Top, r.Right, r.Bottom});
    }
    window_->UpdateNow();
  }
  ShowUnderline();
}

void TEditor::UpdateScrollBars() {
  // maxTopRow_ goes past RowCount and sets the scroll range, while SetTopRow stops at RowCount, so
  // the text can scroll until only the row after its last is at the top.
  maxTopRow_ = std::max(0, RowCount() + visibleRows_ - 1);
  topRow_ = std::min(topRow_, maxTopRow_);
  // Example: with 80 visible columns, topCol_ reaches at most 1000 - 40 = 960, and the horizontal
  // bar ranges over 40 + 1000 = 1040 with a page of 80.
  topCol_ = std::max(0, std::min(topCol_, kMaxCol - visibleCols_ / 2));
  scrollX_ = topCol_ * colWidth_;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
    window_->SetScrollBar(sbVertical, std::max(visibleRows_, maxTopRow_), visibleRows_, topRow_);
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
    window_->SetScrollBar(sbHorizontal, visibleCols_ / 2 + kMaxCol, visibleCols_, topCol_);
}

// Moves the text rows from fromRow on by delta rows, down for a positive delta. The start row is
// held to the visible rows, and delta to one more than a screen, which ScrollView then repaints
// whole.
void TEditor::ScrollTextRows(int fromRow, int delta) {
  const int r = std::min(std::max(topRow_, fromRow), topRow_ + visibleRows_);
  const TRect region{TextLeft(), RowY(r), window_->ClientWidth(), window_->ClientHeight()};
  delta = std::clamp(delta, -(visibleRows_ + 1), visibleRows_ + 1);
  CaretBeginUpdate();
  HideUnderline();
  ScrollView(0, delta * RowHeight(), region);
  ShowUnderline();
  CaretEndUpdate();
}

// The same move for the image bar column, without touching the caret.
void TEditor::ScrollImagebarRows(int fromRow, int delta) {
  const int r = std::min(std::max(topRow_, fromRow), topRow_ + visibleRows_);
  const TRect region{0, RowY(r), imagebarWidth_, window_->ClientHeight()};
  delta = std::clamp(delta, -(visibleRows_ + 1), visibleRows_ + 1);
  ScrollView(0, delta * RowHeight(), region);
}

// The value is clamped to 0..RowCount. rows is how far the content moves: going from top row 10 to
// 7 gives rows 3, which scrolls the pixels down by 3 row heights.
void TEditor::SetTopRow(int value) {
  value = std::clamp(value, 0, RowCount());
  if (value == topRow_) return;
  CaretBeginUpdate();
  HideUnderline();
  const int rows = topRow_ - value;
  topRow_ = value;
  const TRect clip{0, TextTop(), window_->ClientWidth(), window_->ClientHeight()};
  if (std::abs(rows) > visibleRows_) {
    // Nothing on the screen stays: every row is repainted.
    window_->Invalidate(clip);
    window_->UpdateNow();
  } else {
    ScrollView(0, rows * RowHeight(), clip);
  }
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) window_->SetScrollPos(sbVertical, topRow_);
  // While a key repeats, moving the IME window is put off and only flagged in imeWindowPending_.
  if (KeyRepeating)
    imeWindowPending_ = true;
  else
    SetImeWindowToCaret();
  DoTopRowChange();
  ShowUnderline();
  CaretEndUpdate();
}

// The value is held to 0..kMaxCol minus half the visible columns. ScrollView shifts scrollX_ by
// the pixel amount, and it is then set exactly from topCol_.
void TEditor::SetTopCol(int value) {
  value = std::clamp(value, 0, std::max(0, kMaxCol - visibleCols_ / 2));
  if (value == topCol_) return;
  CaretBeginUpdate();
  const int cols = topCol_ - value;
  topCol_ = value;
  ScrollView(cols * colWidth_, 0, {TextLeft(), 0, window_->ClientWidth(), window_->ClientHeight()});
  scrollX_ = topCol_ * colWidth_;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) window_->SetScrollPos(sbHorizontal, topCol_);
  if (KeyRepeating)
    imeWindowPending_ = true;
  else
    SetImeWindowToCaret();
  DoTopColChange();
  CaretEndUpdate();
}

// Scrolls by delta rows and keeps the caret the same number of rows below the top. Paging up from
// the top moves the caret to row 0, and paging down does nothing when the top row is already the
// end row.
void TEditor::PageMove(int delta) {
  if (topRow_ == 0 && delta < 0) {
    SetRow(0);
    return;
  }
  if (GetRowKind(topRow_) == rkEof && delta > 0) return;
  CaretBeginUpdate();
  const int d = row_ - topRow_;
  SetTopRow(std::max(0, std::min(topRow_ + delta, RowCount())));
  SetRow(topRow_ + d);
  CaretEndUpdate();
}

// --- Caret -------------------------------------------------------------------------------

void TEditor::RememberCaretCol(int col, bool vertical) {
  // The column is stored only once per run of vertical moves, so moving across short rows returns
  // to the first column. A horizontal move clears caretColKept_ in AdjustCaretCol.
  if (vertical && !caretColKept_) {
    keptCol_ = col;
    caretColKept_ = true;
  }
}

// Moves col_ to a place in row_ where the caret may stand. A vertical move restores a kept column.
// Past the row end the caret snaps back, unless FreeCaret is set, or FreeRow is set for a vertical
// move without the left button. It then steps off a '5' cell and off '3' cells, keeps to a wrapped
// row, and is capped at kMaxCol.
void TEditor::AdjustCaretCol(bool vertical, int direction) {
  const std::string attr = RowAttributes(row_);
  const int len = static_cast<int>(attr.size());
  if (!vertical)
    caretColKept_ = false;
  else if (caretColKept_)
    col_ = keptCol_;
  if (!caret_->FreeCaret && col_ > len) {
    if (caret_->KeepCaret) RememberCaretCol(LeftButtonDown ? len : col_, vertical);
    if (!(caret_->FreeRow && vertical && !LeftButtonDown)) col_ = len;
  }
  // The caret never stands on a '5' cell; it steps one cell in the direction of the move.
  if (CellAt(attr, col_) == '5') {
    RememberCaretCol(col_, vertical);
    col_ += direction;
  }
  // Tab fill cells are passed over in the direction of the move, unless the caret may stand inside
  // a tab.
  if (!caret_->InTab && CellAt(attr, col_) == '3') {
    RememberCaretCol(col_, vertical);
    while (col_ > 0 && CellAt(attr, col_) == '3') col_ += direction;
  }
  // With wrapping, a wrapped row keeps the caret one cell before its end. An unwrapped row at or
  // past the wrap width is held to max(len, wrap - 1).
  if (store_->WordWrap() && col_ >= len) {
    RememberCaretCol(col_, vertical);
    const int wrap = store_->WrapOption().WrapByte();
    if (GetRowKind(row_) == rkWrapped)
      col_ = len - 1;
    else if (col_ >= wrap)
      col_ = std::max(len, wrap - 1);
    if (CellAt(attr, col_) == '5') --col_;
    if (!caret_->InTab)
      while (col_ > 0 && CellAt(attr, col_) == '3') --col_;
  }
  if (col_ > kMaxCol && CellAt(attr, kMaxCol - 1) != '4') col_ = kMaxCol;
  col_ = std::max(0, col_);
  // During SetRowCol the caret is reset only once, at the end.
  if (!settingRowCol_) ResetCaret();
}

// Asking for the same row still runs when the row is RowCount, so the clamp below applies.
void TEditor::SetRow(int value) {
  if (value == row_ && row_ != RowCount()) return;
  HideUnderline();
  row_ = std::clamp(value, 0, RowCount());
  // Only a text that ends with a line break has a row after its last.
  if (row_ == RowCount() && RowCount() >= 1 && GetRowKind(RowCount() - 1) == rkEof) row_ = RowCount() - 1;
  AdjustCaretCol(true, -1);
  ShowUnderline();
}

// The column is clamped to 0..kMaxCol+1. The direction passed to AdjustCaretCol comes from
// comparing with the old column; the same column counts as leftward.
void TEditor::SetCol(int value) {
  value = std::clamp(value, 0, kMaxCol + 1);
  const int direction = value > col_ ? 1 : -1;
  col_ = value;
  AdjustCaretCol(false, direction);
}

// Sets both values with a single caret reset. The target column is first moved left off a '5' cell
// and off tab fill cells, so that it lands on the start of a character or tab instead of being
// pushed right by SetCol.
void TEditor::SetRowCol(int row, int col) {
  if (row == row_ && col == col_) return;
  settingRowCol_ = true;
  try {
    SetRow(row);
    const std::string attr = RowAttributes(row_);
    if (CellAt(attr, col) == '5') --col;
    if (!caret_->InTab)
      while (col > 0 && CellAt(attr, col) == '3') --col;
    SetCol(col);
  } catch (...) {
    settingRowCol_ = false;
    ResetCaret();
    throw;
  }
  settingRowCol_ = false;
  ResetCaret();
}

// Calls nest: only the first Begin hides the system caret, and only the End that brings the count
// back to 0 shows it. An unmatched End does nothing.
void TEditor::CaretBeginUpdate() {
  if (++caretLockCount_ == 1) HideSystemCaret();
}

void TEditor::CaretEndUpdate() {
  if (caretLockCount_ > 0 && --caretLockCount_ == 0) ShowSystemCaret();
}

void TEditor::HideSystemCaret() {
  if (!caretShown_) return;
  caretShown_ = false;
  window_->HideCaret();
}

void TEditor::ShowSystemCaret() {
  // Shown only when the editor is focused, the caret is not locked or already shown, and the caret
  // lies inside the visible rows and columns.
  if (!Focused() || caretLockCount_ != 0 || caretShown_ || IsCaretOutOfView()) return;
  caretShown_ = true;
  window_->ShowCaret();
}

bool TEditor::IsCaretOutOfView() const {
  return row_ < topRow_ || row_ > topRow_ + visibleRows_ || col_ < topCol_ || col_ > topCol_ + visibleCols_;
}

// Recreates the system caret. A brief-style caret is one column wide (two on a '4' cell) and 2
// pixels high, and GetCaretPoint places it at the bottom of the row.
void TEditor::CreateSystemCaret() {
  if (!Focused()) return;
  int w = 2, h = fontHeight_;
  if (caret_->Style() == csBrief) {
    w = colWidth_ - margin_->Character();
    if (CellAt(RowAttributes(row_), col_) == '4') w *= 2;
    h = 2;
  }
  HideSystemCaret();
  window_->DestroyCaret();
  window_->CreateCaret(w, h);
}

TPoint TEditor::GetCaretPoint() const {
  TPoint p{ColX(col_), RowY(row_)};
  if (caret_->Style() == csBrief) p.Y += fontHeight_ - 2;
  return p;
}

// The system caret moves only when the editor is focused, but the IME window and OnCaretMoved
// follow every call.
void TEditor::SetCaretPosition() {
  if (Focused()) {
    const TPoint p = GetCaretPoint();
    window_->MoveCaret(p.X, p.Y);
  }
  if (KeyRepeating)
    imeWindowPending_ = true;
  else
    SetImeWindowToCaret();
  DoCaretMoved();
}

// Scrolls the caret into view. Sideways, the view moves at least a quarter of the visible columns:
// with 80 columns, top column 100 and caret column 90, the top column becomes min(90, 80) = 80.
void TEditor::MakeCaretVisible() {
  if (topRow_ > row_)
    SetTopRow(row_);
  else if (row_ > topRow_ + visibleRows_ - 1)
    SetTopRow(row_ - (visibleRows_ - 1));
  if (topCol_ > col_)
    SetTopCol(std::max(0, std::min(col_, topCol_ - visibleCols_ / 4)));
  else if (col_ > topCol_ + visibleCols_ - 1)
    SetTopCol(std::min(std::max(col_ - (visibleCols_ - 1), topCol_ + visibleCols_ / 4), kMaxCol - visibleCols_ / 2));
}

// The order matters: the caret is created for the current style, the view is scrolled, and then
// the caret is placed and shown. ShowSystemCaret checks that the caret is inside the scrolled
// view.
void TEditor::ResetCaret() {
  CreateSystemCaret();
  MakeCaretVisible();
  SetCaretPosition();
  ShowSystemCaret();
}

void TEditor::SetImeWindowToCaret() {
  const int x = ColX(col_), y = RowY(row_);
  window_->SetImeCaretRect({x, y, x + colWidth_, y + fontHeight_});
  imeWindowPending_ = false;
}

// Turns pixels into a row and column without applying caret rules. Left of the text, x is lowered
// by colWidth - 1 so the division rounds down rather than toward zero. rounded picks the nearer
// column boundary. Negative columns become 0, and rows are not clamped.
void TEditor::PosToRowColRaw(int x, int y, bool rounded, int& row, int& col) const {
  const int left = TextLeft();
  if (x < left) x -= colWidth_ - 1;
  const int c = rounded ? (x + colWidth_ / 2 - 1 - left) / colWidth_ + topCol_ : (x - left) / colWidth_ + topCol_;
  col = std::max(0, c);
  row = (y - TextTop()) / RowHeight() + topRow_;
}

// Counts characters from the start of startRow to (row, col), using the store's row offsets plus
// the byte index within row; row is held to RowCount.
int TEditor::RowsToOffset(int startRow, int row, int col) const {
  const int from = std::max(0, startRow), to = std::min(row, RowCount());
  int offset = 0;
  if (from < to) {
    offset = static_cast<int>(store_->OffsetOfRow(to) - store_->OffsetOfRow(from));
    // The last row, without a line break, counts one.
    if (to == RowCount() && GetRowKind(to - 1) == rkEof) ++offset;
  }
  return offset + ColToIndex(row, col);
}

// The inverse of RowsToOffset: returns the row, and the index within it, for an offset counted
// from startRow. A negative offset, or a start past the last row, is returned unchanged.
std::pair<int, int> TEditor::RowOfOffset(int startRow, int offset) const {
  const int from = std::max(0, startRow);
  if (offset < 0 || from >= RowCount()) return {from, offset};
  int64_t rest = 0;
  int r = store_->RowAtOffset(store_->OffsetOfRow(from) + offset, rest);
  // A walk over the rows ends on the last row when it has no line break.
  if (r >= RowCount() && GetRowKind(RowCount() - 1) == rkEof) {
    r = RowCount() - 1;
    rest = store_->OffsetOfRow(from) + offset - store_->OffsetOfRow(r);
  }
  return {r, static_cast<int>(rest)};
}

// Past the last row, the caret goes to the end of whichever row SetRow settles on.
void TEditor::SetCaretFromOffset(int startRow, int offset) {
  const auto [r, rest] = RowOfOffset(startRow, offset);
  if (r >= RowCount()) {
    SetRow(r);
    SetCol(RowWidth(row_));
    return;
  }
  SetCaretToIndex(r, rest);
}

// Places the caret at a byte index of a row. When the column reached maps back to a smaller index,
// the exact index is kept, and CaretIndex returns it while the caret stays on that row and column.
void TEditor::SetCaretToIndex(int row, int index) {
  SetRow(row);
  SetCol(std::min(StrWidth(GetRowText(row), index), RowWidth(row)));
  exactRow_ = -1;
  if (row_ == row && row_ < RowCount() && index > ColToIndex(row_, col_)) {
    exactRow_ = row_;
    exactCol_ = col_;
    exactIndex_ = index;
  }
}

// Byte index at the caret. The exact index kept by SetCaretToIndex wins while the row and column
// are unchanged, capped at the row length.
int TEditor::CaretIndex() const {
  const int index = ColToIndex(row_, col_);
  if (exactRow_ != row_ || exactCol_ != col_ || row_ >= RowCount()) return index;
  return std::max(index, std::min(exactIndex_, static_cast<int>(GetRowText(row_).size())));
}

// Moves (row, col) to the next or previous word start. Word starts are the start positions of the
// scheme parser's tokens, except tabs, in the tab-expanded row. Returns whether the position
// changed, and false for rows outside the text.
bool TEditor::WordMove(int& row, int& col, int direction) {
  if (row < 0 || row > RowCount() || (row == RowCount() && GetRowKind(row) == rkEof)) return false;
  const int row0 = row, col0 = col;
  // Word starts of a row, in columns: tokens of its display text.
  auto starts = [this](int r) {
    std::vector<int> result;
    if (r < 0 || r >= RowCount()) return result;
    store_->EnsureParsed(r);
    std::unique_ptr<TFountainParser> parser = ActiveFountain().CreateParser();
    TRowParseState state = store_->GetRowParseState(r);
    if (state.BracketIndex == -2) state.BracketIndex = -1;
    parser->NewData(ExpandTabs(r), state);
    for (int t = parser->Next(); t != tokEnd; t = parser->Next()) {
      if (t == tokTab) continue;
      result.push_back(static_cast<int>(parser->SourcePos()));
    }
    return result;
  };
  const bool nextRowExists =
      row + 1 < RowCount() || (row + 1 == RowCount() && GetRowKind(row) == rkLineEnd);
  if (direction > 0) {
    int from = col;
    // At or past a row's end, the search goes on from the start of the next row if there is one;
    // from = -1 makes that row's first token a match.
    if (col >= RowWidth(row) && nextRowExists) {
      ++row;
      from = -1;
    }
    for (int s : starts(row))
      if (s > from) {
        col = s;
        return row != row0 || col != col0;
      }
    // When no later token exists, the caret goes to the row end, or for a wrapped row to the start
    // of the next row.
    if (GetRowKind(row) != rkWrapped) {
      col = RowWidth(row);
    } else {
      ++row;
      col = 0;
    }
    return row != row0 || col != col0;
  }
  // At column 0 the move goes to the end of the row above; when that row ends in a line break, its
  // end is the stop.
  if (col == 0) {
    if (row == 0) return false;
    --row;
    col = RowWidth(row);
    if (GetRowKind(row) == rkLineEnd) return true;
  }
  const std::vector<int> s = starts(row);
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (*it < col) {
      col = *it;
      return row != row0 || col != col0;
    }
  if (row >= 1) {
    --row;
    col = RowWidth(row);
  } else {
    col = 0;
  }
  return row != row0 || col != col0;
}

// Indent width of the nearest non-blank line that starts before row's line. Only rows that begin a
// line (row 0, or a row after a line end) are checked, and the result is 0 when none is found.
int TEditor::IndentOfLineAbove(int row) {
  for (int r = store_->LineHead(std::min(row, RowCount())) - 1; r >= 0; --r) {
    if (r > 0 && GetRowKind(r - 1) != rkLineEnd) continue;
    const int w = IndentWidth(r);
    if (w >= 0) return w;
  }
  return 0;
}

// --- Rows ---------------------------------------------------------------------------------

const std::string& TEditor::GetRowText(int row) const {
  // Rows out of range return one shared empty string, so the returned reference stays valid.
  static const std::string empty;
  return row >= 0 && row < RowCount() ? store_->Get(row) : empty;
}

TAttributeOptions TEditor::AttributeOptions() const {
  TAttributeOptions o;
  o.Delimiters = delimiters_;
  o.TabSpaceCount = caret_->TabSpaceCount();
  o.WordWrap = store_->WordWrap();
  o.WrapByte = store_->WrapOption().WrapByte();
  return o;
}

// Holds one attribute character per display cell, so a row's width in columns is the size of this
// string.
std::string TEditor::RowAttributes(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return StrToAttributes(GetRowText(row), AttributeOptions());
}

std::string TEditor::TextAttributes(std::string_view s) const { return StrToAttributes(s, AttributeOptions()); }

int TEditor::RowWidth(int row) const { return static_cast<int>(RowAttributes(row).size()); }

// Display width of the first n bytes of s, with n clamped to 0..size.
int TEditor::StrWidth(std::string_view s, int n) const {
  n = std::clamp(n, 0, static_cast<int>(s.size()));
  return static_cast<int>(TextAttributes(s.substr(0, static_cast<size_t>(n))).size());
}

// Builds the row as it is shown. Each tab becomes a space for its own cell plus one space for each
// '3' cell after it, and a two-byte pair takes two cells. Output stops at the row's cell count.
std::string TEditor::ExpandTabs(int row) const {
  const std::string& s = GetRowText(row);
  const std::string attr = RowAttributes(row);
  std::string out;
  int cell = 0;
  const int cells = static_cast<int>(attr.size());
  for (size_t i = 0; i < s.size() && cell < cells; ++i) {
    if (s[i] == '\t') {
      out += ' ';
      ++cell;
      while (cell < cells && attr[static_cast<size_t>(cell)] == '3') {
        out += ' ';
        ++cell;
      }
    } else if (IsDbcsPair(s, i)) {
      out.append(s, i, 2);
      ++i;
      cell += 2;
    } else {
      out += s[i];
      ++cell;
    }
  }
  return out;
}

// Byte index of a column: the '3' cells that CountChar finds up to col are tab columns with no
// byte of their own, so they are subtracted. The result is held to 0..row length.
int TEditor::ColToIndex(int row, int col) const {
  const std::string attr = RowAttributes(row);
  const int i = col - CountChar(attr, '3', col + 1);
  return std::clamp(i, 0, static_cast<int>(GetRowText(row).size()));
}

// Width in columns of the row's leading spaces, tabs and the two-byte pair tested below. Returns
// -1 when the row holds nothing else, and IndentOfLineAbove skips those rows.
int TEditor::IndentWidth(int row) const {
  const std::string& s = GetRowText(row);
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t')
      ++i;
    else if (i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x81 && s[i + 1] == 0x40)
      i += 2;
    else
      break;
  }
  if (i >= s.size()) return -1;
  return StrWidth(s, static_cast<int>(i));
}

// --- Selection -----------------------------------------------------------------------------

int TEditor::ColToIndexForward(std::string_view attr, int pos) {
  // pos is a 1-based cell, used as a selection's first cell. A '5' cell moves one cell on, past
  // the character it belongs to, and tab fill cells are passed over. The '3' cells before the
  // result are then removed to give a 1-based byte position.
  auto at = [attr](int i) { return CellAt(attr, i - 1); };
  if (at(pos) == '5') return pos + 1 - CountChar(attr, '3', pos + 1);
  while (at(pos) == '3') ++pos;
  return pos - CountChar(attr, '3', pos);
}

// pos is a 1-based cell, used as a selection's last cell. On a '4' cell it moves one on so the
// whole character is included, and on tab fill it moves back toward the tab. The result is a
// 1-based byte position.
int TEditor::ColToIndexBackward(std::string_view attr, int pos) {
  auto at = [attr](int i) { return CellAt(attr, i - 1); };
  if (at(pos) == '4') return pos + 1 - CountChar(attr, '3', pos + 1);
  while (pos > 1 && at(pos) == '3') --pos;
  return pos - CountChar(attr, '3', pos);
}

// Starts a pending selection at the caret (sstInit); nothing is drawn until StartSelection. In
// normal mode the anchor column is held to the row width, while in box mode it may lie past the
// row end.
void TEditor::InitSelection() {
  if (SelectionVisible()) CleanSelection();
  if (RowCount() == 0) return;
  selState_ = sstInit;
  selAnchorRow_ = row_;
  selAnchorIndex_ = CaretIndex();
  selAnchorCol_ = selectionMode_ == smBox ? col_ : std::min(col_, RowWidth(row_));
  selStr_ = {row_, row_, selAnchorIndex_, selAnchorIndex_};
  selDraw_ = {row_, row_, selAnchorCol_, selAnchorCol_};
  selOld_ = selDraw_;
}

// Makes a pending selection live; a selection made through SetHitSelLength gets its own state.
void TEditor::StartSelection() {
  if (selState_ != sstInit) return;
  HideUnderline();
  selState_ = hitSelecting_ ? sstHitSelected : sstSelected;
  UpdateSelection();
}

// Only sstSelected follows the caret here, so a hit selection is not updated.
void TEditor::SelectionChanged() {
  if (selState_ == sstInit)
    StartSelection();
  else if (selState_ == sstSelected)
    UpdateSelection();
}

// Recomputes both ranges from the anchor and the caret. EndIndex is inclusive: anchor index 5 and
// caret index 3 on one row give StartIndex 3 and EndIndex 4, the two bytes between them.
void TEditor::UpdateSelection() {
  if (!SelectionVisible()) return;
  const int index = CaretIndex();
  selStr_.StartRow = std::min(selAnchorRow_, row_);
  selStr_.EndRow = std::max(selAnchorRow_, row_);
  if (selAnchorRow_ < row_) {
    selStr_.StartIndex = selAnchorIndex_;
    selStr_.EndIndex = index - 1;
  } else if (selAnchorRow_ > row_) {
    selStr_.StartIndex = index;
    selStr_.EndIndex = selAnchorIndex_ - 1;
  } else if (index <= selAnchorIndex_) {
    selStr_.StartIndex = index;
    selStr_.EndIndex = selAnchorIndex_ - 1;
  } else {
    selStr_.StartIndex = selAnchorIndex_;
    selStr_.EndIndex = index - 1;
  }
  selDraw_.StartRow = selStr_.StartRow;
  selDraw_.EndRow = selStr_.EndRow;
  // Box mode uses the raw columns. Otherwise columns are held to each row's width, so a caret past
  // a row's end draws no selection beyond it.
  if (selectionMode_ == smBox) {
    selDraw_.StartCol = std::min(selAnchorCol_, col_);
    selDraw_.EndCol = std::max(selAnchorCol_, col_);
  } else if (selAnchorRow_ == row_) {
    const int w = RowWidth(row_);
    const int a = std::min(selAnchorCol_, w), c = std::min(col_, w);
    selDraw_.StartCol = std::min(a, c);
    selDraw_.EndCol = std::max(a, c);
  } else if (selAnchorRow_ > row_) {
    selDraw_.StartCol = std::min(col_, RowWidth(row_));
    selDraw_.EndCol = std::min(selAnchorCol_, RowWidth(selAnchorRow_));
  } else {
    selDraw_.StartCol = std::min(selAnchorCol_, RowWidth(selAnchorRow_));
    selDraw_.EndCol = std::min(col_, RowWidth(row_));
  }
  if (SelectionPainted()) PaintSelection();
  DoSelectionChange(selState_ != sstNone);
}

// Drops the selection and repaints the visible rows it covered, painting at once while
// cleaningSelection_ is set.
void TEditor::CleanSelection() {
  if (!SelectionVisible()) return;
  selState_ = sstNone;
  hitSelLength_ = 0;
  if (selDraw_.StartRow != selDraw_.EndRow || selDraw_.StartCol != selDraw_.EndCol) {
    const int first = std::max(selDraw_.StartRow, topRow_);
    const int last = std::min(selDraw_.EndRow, topRow_ + visibleRows_);
    if (first <= last) {
      window_->Invalidate({0, RowY(first), window_->ClientWidth(), RowY(last) + RowHeight()});
      cleaningSelection_ = true;
      window_->UpdateNow();
      cleaningSelection_ = false;
    }
  }
  ShowUnderline();
  // Also ends any column kept from vertical moves.
  caretColKept_ = false;
  DoSelectionChange(false);
}

// Fills list with what remains of the selected rows once the selection is cut out, keeping each
// row's kind. The row data is the 1-based byte position where the cut began. Box mode gives one
// entry per row, and normal mode gives one entry joining the start row's head to the end row's
// tail.
void TEditor::RowsWithoutSelection(TEditorStringList& list) const {
  list.Clear();
  if (!SelectionVisible()) return;
  if (selectionMode_ == smBox) {
    for (int r = selDraw_.StartRow; r <= std::min(selDraw_.EndRow, RowCount() - 1); ++r) {
      const std::string& s = GetRowText(r);
      const std::string attr = RowAttributes(r);
      const int len = static_cast<int>(s.size());
      // Example: drawn columns 2 to 5 of "abcdef" with no tabs give start 3 and end 5, leaving
      // "ab" + "f" with row data 3.
      const int start = std::clamp(ColToIndexForward(attr, selDraw_.StartCol + 1), 1, len + 1);
      const int end = std::clamp(ColToIndexBackward(attr, selDraw_.EndCol), start - 1, len);
      const int i = list.Add(s.substr(0, static_cast<size_t>(start - 1)) + s.substr(static_cast<size_t>(end)));
      list.SetRowKind(i, GetRowKind(r));
      list.SetRowData(i, start);
    }
    return;
  }
  const std::string& first = GetRowText(selStr_.StartRow);
  std::string row = first.substr(0, std::min(first.size(), static_cast<size_t>(std::max(0, selStr_.StartIndex))));
  if (selStr_.EndRow < RowCount()) {
    const std::string& last = GetRowText(selStr_.EndRow);
    const size_t after = static_cast<size_t>(std::max(0, selStr_.EndIndex + 1));
    if (after < last.size()) row += last.substr(after);
  }
  const int i = list.Add(row);
  list.SetRowKind(i, GetRowKind(selStr_.EndRow));
  list.SetRowData(i, selStr_.StartIndex + 1);
}

void TEditor::DeleteSelection() {
  // However it is reached (keys, menu, protocol, script), a read-only
  // text keeps its selected part.
  if (!Selected() || readOnly_) return;
  // The remains are joined, with "\r\n" after line-end rows, and handed to UpdateList, which
  // rebuilds those rows. The caret is then found again by its character offset.
  const TSelStr sel = selStr_;
  const int lastRow = std::min(sel.EndRow, RowCount() - 1);
  const bool empty = selectionMode_ == smBox ? selDraw_.StartCol == selDraw_.EndCol
                                             : sel.StartRow == sel.EndRow && sel.EndIndex < sel.StartIndex;
  // An empty selection, or one starting past the last row, is only cleared.
  if (empty || lastRow < sel.StartRow) {
    CleanSelection();
    return;
  }
  TEditorOperation operation(*this);
  // The caret's place is counted as an offset from a row no later than the first replaced row, so
  // it can be found again after the rows are rebuilt.
  const int baseRow = std::max(store_->LineHead(sel.StartRow), sel.StartRow - 1);
  const int offset = RowsToOffset(baseRow, selDraw_.StartRow, selDraw_.StartCol);
  TEditorStringList list;
  RowsWithoutSelection(list);
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    text += list[i];
    if (list.RowKind(i) == rkLineEnd) text += "\r\n";
  }
  const bool multi = sel.StartRow != sel.EndRow;
  // Across a multi-row delete, the caret and underline stay hidden until the caret is placed
  // again.
  if (multi) {
    CaretBeginUpdate();
    HideUnderline();
  }
  CleanSelection();
  store_->UpdateList(sel.StartRow, lastRow - sel.StartRow + 1, text);
  SetCaretFromOffset(baseRow, offset);
  if (multi) {
    ShowUnderline();
    CaretEndUpdate();
  }
}

// Ignored while a selection is being dragged. A live selection is recomputed and the whole window
// repainted, because the two modes cover different cells.
void TEditor::SetSelectionMode(TEditorSelectionMode value) {
  if (value == selectionMode_ || SelDragging()) return;
  selectionMode_ = value;
  if (Selected()) {
    if (value == smBox) window_->SetCursor(caret_->Cursors().DefaultCursor);
    UpdateSelection();
    Invalidate();
  }
  DoSelectionModeChange();
}

// Starts a whole-row selection at row r, held to RowCount and to the last row when that row has no
// line break. A row with a line break is selected from its start to the next row's start. A last
// row without one is selected from its end back to its start, which rowSelAtEnd_ records.
void TEditor::StartRowSelection(int r) {
  if (RowCount() == 0) return;
  r = std::min(r, RowCount());
  if (r == RowCount() && GetRowKind(RowCount() - 1) == rkEof) r = RowCount() - 1;
  if (GetRowKind(r) != rkEof || r >= RowCount()) {
    SetRowCol(r, 0);
    InitSelection();
    SetRowCol(r + 1, 0);
    StartSelection();
    rowSelAnchor_ = r;
    rowSelCurrent_ = r + 1;
    rowSelAtEnd_ = false;
  } else {
    SetRowCol(r, RowWidth(r));
    InitSelection();
    SetRowCol(r, 0);
    StartSelection();
    rowSelAnchor_ = rowSelCurrent_ = r;
    rowSelAtEnd_ = true;
  }
  SetRowCol(r, 0);
  rowSelecting_ = true;
}

// Extends a row selection to row r. When the selection crosses the anchor, the anchor moves one
// row and the selection restarts there, so the anchor row stays selected. Going down, the caret
// moves to the start of the row after r, or to the end of a last row that has no line break.
void TEditor::UpdateRowSelection(int r) {
  if (!rowSelecting_ || RowCount() == 0) return;
  r = std::max(0, std::min(r, RowCount()));
  if (r == RowCount() && GetRowKind(RowCount() - 1) == rkEof) r = RowCount() - 1;
  if (r < rowSelAnchor_) {
    if (rowSelAnchor_ < rowSelCurrent_) {
      ++rowSelAnchor_;
      SetRowCol(rowSelAnchor_, 0);
      InitSelection();
    }
    SetRowCol(r, 0);
  } else {
    if (rowSelCurrent_ < rowSelAnchor_ && !rowSelAtEnd_) {
      --rowSelAnchor_;
      SetRowCol(rowSelAnchor_, 0);
      InitSelection();
    }
    if (GetRowKind(r) != rkEof) {
      ++r;
      SetRowCol(r, 0);
    } else {
      SetRowCol(r, rowSelAtEnd_ ? 0 : RowWidth(r));
    }
  }
  rowSelCurrent_ = r;
  SelectionChanged();
}

// Selected columns of a row, end exclusive; kFarCol marks "to the row end" on the first and middle
// rows of a normal selection. Rows outside the selection give {0, 0}, which counts as empty.
std::pair<int, int> TEditor::RowSelCols(const TSelDraw& d, int row) const {
  if (row < d.StartRow || row > d.EndRow) return {0, 0};
  if (selectionMode_ == smBox || d.StartRow == d.EndRow) return {d.StartCol, d.EndCol};
  if (row == d.StartRow) return {d.StartCol, kFarCol};
  if (row == d.EndRow) return {0, d.EndCol};
  return {0, kFarCol};
}

// Repaints only the cells whose selected state differs between selOld_ and selDraw_ on the visible
// rows. A row newly selected or cleared gets its whole range. A row that changed gets the strip
// between the old and new starts and the strip between the old and new ends.
void TEditor::PaintSelection() {
  CaretBeginUpdate();
  const int first = std::max(std::min(selOld_.StartRow, selDraw_.StartRow), topRow_);
  const int last = std::min(std::max(selOld_.EndRow, selDraw_.EndRow), topRow_ + visibleRows_);
  const int cw = window_->ClientWidth();
  for (int r = first; r <= last; ++r) {
    auto a = RowSelCols(selOld_, r), b = RowSelCols(selDraw_, r);
    const bool aEmpty = a.first >= a.second, bEmpty = b.first >= b.second;
    if (aEmpty && bEmpty) continue;
    if (!aEmpty && !bEmpty && a == b) continue;
    const std::string attr = RowAttributes(r);
    auto invalidate = [&](int c1, int c2) {
      // A range that starts on a '5' cell or ends right after a '4' cell is widened by one, so a
      // two-cell character is repainted whole.
      if (CellAt(attr, c1) == '5') --c1;
      if (c2 < kFarCol && CellAt(attr, c2 - 1) == '4') ++c2;
      const int x1 = std::max(TextLeft(), ColX(c1));
      const int x2 = c2 >= kFarCol ? cw : std::min(cw, ColX(c2));
      if (x1 < x2) window_->Invalidate({x1, RowY(r), x2, RowY(r) + RowHeight()});
    };
    if (aEmpty || bEmpty) {
      const auto& c = aEmpty ? b : a;
      invalidate(c.first, c.second);
      continue;
    }
    if (a.first != b.first) invalidate(std::min(a.first, b.first), std::max(a.first, b.first));
    if (a.second != b.second) invalidate(std::min(a.second, b.second), std::max(a.second, b.second));
  }
  // What was just painted becomes the base for the next call.
  selOld_ = selDraw_;
  CaretEndUpdate();
}

// --- Properties ------------------------------------------------------------------------------

int TEditor::GetSelStart() const {
  // Returns 0 for an empty text. The start is the store's offset of the row plus the byte index;
  // without a selection the caret's position is used.
  if (RowCount() == 0) return 0;
  int row, index;
  if (SelectionVisible()) {
    row = selStr_.StartRow;
    index = selStr_.StartIndex;
  } else {
    row = row_;
    index = ColToIndex(row_, col_);
  }
  return static_cast<int>(store_->OffsetOfRow(row)) + index;
}

// Drops any selection and puts the caret at offset value from the start of the text; values below
// 1 go to the very start.
void TEditor::SetSelStart(int value) {
  if (SelectionVisible()) CleanSelection();
  if (RowCount() == 0) return;
  if (value < 1) {
    SetRow(0);
    SetCol(0);
    return;
  }
  SetCaretFromOffset(0, value);
}

// Box selections are copied from the tab-expanded rows, one line each ending in "\r\n". Normal
// selections take the rows' bytes and add "\r\n" only after rows that end in a line break. part
// takes an inclusive range: part("hello", 1, 3) gives "ell".
std::string TEditor::GetSelText() const {
  if (!Selected()) return {};
  const TSelStr& s = selStr_;
  auto part = [](const std::string& row, int from, int to) {
    from = std::max(0, from);
    to = std::min(to, static_cast<int>(row.size()) - 1);
    return from <= to ? row.substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1)) : std::string();
  };
  if (s.StartRow == s.EndRow) return part(GetRowText(s.StartRow), s.StartIndex, s.EndIndex);
  std::string text;
  if (selectionMode_ == smBox) {
    for (int r = s.StartRow; r <= s.EndRow; ++r) {
      const std::string shown = ExpandTabs(r);
      const std::string attr = TextAttributes(shown);
      const int from = ColToIndexForward(attr, selDraw_.StartCol + 1);
      const int to = ColToIndexBackward(attr, selDraw_.EndCol);
      text += part(shown, from - 1, to - 1);
      text += "\r\n";
    }
    return text;
  }
  for (int r = s.StartRow; r <= s.EndRow; ++r) {
    const std::string& row = GetRowText(r);
    if (r == s.StartRow)
      text += part(row, s.StartIndex, INT_MAX);
    else if (r == s.EndRow)
      text += part(row, 0, s.EndIndex);
    else
      text += row;
    if (r < s.EndRow && GetRowKind(r) == rkLineEnd) text += "\r\n";
  }
  return text;
}

// Length in bytes of the selected text.
int TEditor::GetSelLength() const { return Selected() ? static_cast<int>(GetSelText().size()) : 0; }

// Selects value characters from the selection start (or the caret), always in normal mode. Each
// row counts its bytes plus 2 for a line break or 1 for the end row. Example: rows "ab" with a
// line break and "cd" at the end, caret at index 0 and value 5: row 0 weighs 4 and leaves 1, so
// the caret goes to index 1 of row 1, after "c".
void TEditor::SetSelLength(int value) {
  if (RowCount() == 0) return;
  if (selectionMode_ == smBox) SetSelectionMode(smNormal);
  if (value < 1) {
    if (SelectionVisible()) {
      const int row = selDraw_.StartRow, col = selDraw_.StartCol;
      SetRow(row);
      SetCol(col);
      CleanSelection();
    }
    return;
  }
  if (SelectionVisible()) {
    const int row = selDraw_.StartRow, col = selDraw_.StartCol;
    SetRow(row);
    SetCol(col);
  }
  InitSelection();
  const int startOffset = CaretIndex();
  int rest = value;
  int r = row_;
  bool first = true;
  for (; r < RowCount(); ++r) {
    const int kind = GetRowKind(r);
    const int weight = static_cast<int>(GetRowText(r).size()) + (kind == rkLineEnd ? 2 : kind == rkEof ? 1 : 0) -
                       (first ? startOffset : 0);
    // The end row always stops the walk, and a weight above what is left means the selection ends
    // inside this row.
    if (weight > rest || kind == rkEof) break;
    rest -= weight;
    first = false;
  }
  if (r < RowCount()) {
    SetCaretToIndex(r, rest + (first ? startOffset : 0));
  } else {
    SetRow(RowCount());
    SetCol(RowWidth(row_));
  }
  ResetCaret();
  SelectionChanged();
}

// In hsDraw, and in hsCaret with a positive length, the selection is made as a hit selection.
// hsCaret then puts the caret back and widens it over the hit's columns, at least 2 pixels.
// hitSelLength_ keeps the length in every case.
void TEditor::SetHitSelLength(int value) {
  if (hitStyle_ == hsDraw || (hitStyle_ == hsCaret && value > 0)) {
    const int row = row_, col = col_;
    hitSelecting_ = true;
    SetSelLength(value);
    hitSelecting_ = false;
    if (hitStyle_ == hsCaret && Focused()) {
      SetRowCol(row, col);
      const int cols = selStr_.StartRow == selStr_.EndRow ? selDraw_.EndCol - selDraw_.StartCol
                                                          : RowWidth(row_) - selDraw_.StartCol;
      HideSystemCaret();
      window_->DestroyCaret();
      window_->CreateCaret(std::max(2, cols * colWidth_), fontHeight_);
      ShowSystemCaret();
    }
  } else {
    SetSelLength(value);
  }
  hitSelLength_ = value;
}

// Changing the style drops the current selection.
void TEditor::SetHitStyle(TEditorHitStyle value) {
  if (value == hitStyle_) return;
  if (SelectionVisible()) CleanSelection();
  hitStyle_ = value;
}

// Ignored while a selection is being dragged. Turning read-only on over a selection resets the
// cursor.
void TEditor::SetReadOnly(bool value) {
  if (value == readOnly_ || SelDragging()) return;
  readOnly_ = value;
  if (Selected() && value) window_->SetCursor(caret_->Cursors().DefaultCursor);
}

void TEditor::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Invalidate();
}

// Showing or hiding the bars changes the space text may use, so sizes are measured again.
void TEditor::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  window_->ShowScrollBar(sbHorizontal, value == ssHorizontal || value == ssBoth);
  window_->ShowScrollBar(sbVertical, value == ssVertical || value == ssBoth);
  InitDrawInfo();
  UpdateScrollBars();
}

// Unchanged lists are ignored.
void TEditor::SetReserveWordList(const std::vector<std::string>& value) {
  if (value == view_->Fountain().ReserveWordList().Items()) return;
  // The scheme tells its listeners: the view, and through it this editor,
  // re-parses and repaints.
  view_->Fountain().SetReserveWordList(value);
}

// Replaces the whole text inside a TEditorOperation, then re-measures, resets the caret and
// repaints.
void TEditor::SetLinesText(std::string_view text) {
  TEditorOperation operation(*this);
  lines_->Assign(text);
  Refresh();
}

// The cursor state indexes the six cursors below. Values outside 0..5 are stored but set no
// cursor, and nothing is set unless AutoCursor is on.
void TEditor::SetCursorState(int value) {
  if (value == cursorState_) return;
  cursorState_ = value;
  if (!caret_->AutoCursor) return;
  const TEditorCursors& c = caret_->Cursors();
  const TCursor cursors[] = {c.DefaultCursor, c.LeftMarginCursor, c.TopMarginCursor,
                             c.InSelCursor,   c.DragSelCursor,    c.DragSelCopyCursor};
  if (value >= 0 && value < 6) window_->SetCursor(cursors[value]);
}

// --- Store client ---------------------------------------------------------------------------------

void TEditor::ClearSelection() {
  // CleanSelection returns early when no selection is shown; this still resets the state and ends
  // row selection.
  CleanSelection();
  selState_ = sstNone;
  rowSelecting_ = false;
}

// Holds the caret row and the top row to 0..maxRow.
void TEditor::ClampRows(int maxRow) {
  row_ = std::max(0, std::min(row_, maxRow));
  topRow_ = std::max(0, std::min(topRow_, maxRow));
}

// After rewrapping, the rows change: sizes are measured again, rows clamped, and the caret column
// adjusted as a leftward horizontal move.
void TEditor::WrapChanged() {
  InitDrawInfo();
  UpdateScrollBars();
  ClampRows(RowCount());
  AdjustCaretCol(false, -1);
  Invalidate();
}

void TEditor::Refresh() {
  InitDrawInfo();
  UpdateScrollBars();
  ResetCaret();
  Invalidate();
}

// Twice the rows one screen height holds: a 1080-pixel screen with 18-pixel rows gives 2 × 60 =
// 120.
int TEditor::ReparseRows() const { return 2 * (window_->ScreenHeight() / std::max(1, RowHeight())); }

}  // namespace pino
