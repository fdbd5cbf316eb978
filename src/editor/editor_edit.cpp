// The editor's text-changing operations, row marks, search, the keyboard,
// mouse and scroll-bar handlers, the Edit-control protocol, the clipboard
// and dragging a selection.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "editor/editor.h"
#include "editor/parser.h"

namespace pino {

namespace {

constexpr int kMaxCol = 1000;
constexpr int kChunk = 8192;

char CellAt(std::string_view attr, int col) {
  return col >= 0 && col < static_cast<int>(attr.size()) ? attr[static_cast<size_t>(col)] : '0';
}

// The lines of a text as a string list splits them (a final break makes no
// extra line).
std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < s.size()) {
    size_t e = p;
    while (e < s.size() && s[e] != '\r' && s[e] != '\n') ++e;
    lines.emplace_back(s.substr(p, e - p));
    if (e < s.size() && s[e] == '\r') ++e;
    if (e < s.size() && s[e] == '\n') ++e;
    p = e;
  }
  return lines;
}

}  // namespace

// --- Measures -------------------------------------------------------------------------

int TEditor::GetTextLen() const { return static_cast<int>(store_->OffsetOfRow(RowCount())); }

std::string TEditor::RowsToText(const TEditorStringList& list) {
  size_t n = 0;
  for (int i = 0; i < list.Count(); ++i) n += list[i].size() + 2;
  std::string text;
  text.reserve(n);
  for (int i = 0; i < list.Count(); ++i) {
    text += list[i];
    if (list.RowKind(i) == rkLineEnd) text += "\r\n";
  }
  return text;
}

int TEditor::LineOfRow(int row) const {
  if (!store_->WordWrap()) return row;
  int line = 0;
  for (int r = 0; r < row && r < RowCount(); ++r)
    if (GetRowKind(r) == rkLineEnd) ++line;
  return line;
}

// --- Insertion --------------------------------------------------------------------------

void TEditor::ReplaceRows(int first, int last, const std::string& text, int caretRow, int caretOffset) {
  const int count = first >= RowCount() ? 0 : std::min(last, RowCount() - 1) - first + 1;
  store_->UpdateList(std::min(first, RowCount()), count, text);
  SetCaretFromOffset(caretRow, caretOffset);
}

void TEditor::InsertText(std::string_view s) {
  if (readOnly_) return;
  InsertTextCore(s, false);
}

void TEditor::InsertChars(std::string_view s) { InsertTextCore(s, true); }

void TEditor::InsertTextCore(std::string_view s, bool typed) {
  if (s.empty()) {
    // Replacing a selection with nothing deletes it.
    if (Selected()) DeleteSelection();
    return;
  }
  TEditorOperation operation(*this);
  int first, last, baseRow, offset;
  std::string text;
  if (Selected()) {
    baseRow = std::max(store_->LineHead(selStr_.StartRow), selStr_.StartRow - 1);
    // A selection may start right of the column limit: its string index
    // places the caret.
    offset = selectionMode_ == smBox ? RowsToOffset(baseRow, selDraw_.StartRow, selDraw_.StartCol)
                                     : RowsToOffset(baseRow, selStr_.StartRow, 0) + selStr_.StartIndex;
    TEditorStringList list;
    RowsWithoutSelection(list);
    const size_t join = static_cast<size_t>(std::max(1, list.RowData(0))) - 1;
    std::string row = list[0];
    row.insert(std::min(join, row.size()), s);
    list.Put(0, row);
    text = RowsToText(list);
    first = selStr_.StartRow;
    last = selStr_.EndRow;
  } else {
    baseRow = std::max(store_->LineHead(std::min(row_, RowCount())), row_ - 1);
    baseRow = std::max(0, baseRow);
    offset = RowsToOffset(baseRow, row_, col_);
    const std::string& row = GetRowText(row_);
    const int index = ColToIndex(row_, col_);
    const int pad = std::max(0, col_ - RowWidth(row_));
    text = row.substr(0, static_cast<size_t>(index)) + std::string(static_cast<size_t>(pad), ' ');
    text += s;
    text += row.substr(static_cast<size_t>(index));
    store_->AppendRowBreak(row_, text);
    offset += pad;
    first = last = row_;
  }
  const bool lines = typed || s.find('\r') != std::string_view::npos;
  if (lines) {
    CaretBeginUpdate();
    if (!typed) HideUnderline();
  }
  CleanSelection();
  ReplaceRows(first, last, text, baseRow, offset + static_cast<int>(s.size()));
  if (lines) {
    if (!typed) ShowUnderline();
    CaretEndUpdate();
  }
}

void TEditor::PasteBox(std::string_view s) {
  if (readOnly_) return;
  if (s.empty()) {
    if (Selected()) DeleteSelection();
    return;
  }
  TEditorOperation operation(*this);
  const std::vector<std::string> lines = SplitLines(s);
  const int n = static_cast<int>(lines.size());
  const bool hasSel = Selected();
  TEditorStringList sel;
  int first, k, lastSel;
  if (hasSel) {
    first = selStr_.StartRow;
    k = selDraw_.StartCol + 1;
    lastSel = selStr_.EndRow;
    RowsWithoutSelection(sel);
  } else {
    first = row_;
    k = col_ + 1;
    lastSel = first;
  }
  const bool textEndsOpen = RowCount() > 0 && GetRowKind(RowCount() - 1) == rkEof;
  TEditorStringList built;
  int lastPos = 0;
  const int rows = std::max(n, hasSel ? sel.Count() : 0);
  for (int i = 0; i < rows; ++i) {
    const int r = first + i;
    std::string row;
    int pos;
    int kind;
    if (hasSel && i < sel.Count()) {
      row = sel[i];
      pos = sel.RowData(i);
      kind = sel.RowKind(i);
    } else if (r < RowCount()) {
      row = GetRowText(r);
      pos = ColToIndexForward(RowAttributes(r), k);
      kind = GetRowKind(r);
    } else {
      row = std::string(static_cast<size_t>(k - 1), ' ');
      pos = k;
      kind = rkEof;
    }
    if (i < n) {
      if (static_cast<int>(row.size()) < pos - 1) row.append(static_cast<size_t>(pos - 1) - row.size(), ' ');
      row.insert(static_cast<size_t>(pos - 1), lines[static_cast<size_t>(i)]);
      if (i == n - 1) lastPos = pos - 1 + static_cast<int>(lines[static_cast<size_t>(i)].size());
    }
    const int idx = built.Add(row);
    built.SetRowKind(idx, kind == rkEof ? rkLineEnd : kind);
  }
  // The block ends the text: it keeps the text's own end (no line break
  // that was not there).
  const int lastRow = std::max(first + n - 1, lastSel);
  if (textEndsOpen && lastRow >= RowCount() - 1) built.SetRowKind(built.Count() - 1, rkEof);
  CaretBeginUpdate();
  HideUnderline();
  CleanSelection();
  const int count = first >= RowCount() ? 0 : std::min(RowCount() - 1, lastRow) - first + 1;
  store_->UpdateList(std::min(first, RowCount()), count, RowsToText(built));
  const int caretRow = first + n - 1;
  SetRow(caretRow);
  SetCol(StrWidth(GetRowText(caretRow), lastPos));
  ShowUnderline();
  CaretEndUpdate();
}

void TEditor::DeleteRow(int index) {
  if (readOnly_ || index < 0 || index >= RowCount()) return;
  TEditorOperation operation(*this);
  if (SelectionVisible()) CleanSelection();
  CaretBeginUpdate();
  HideUnderline();
  if (index > 0 && index == RowCount() - 1 && GetRowKind(index) == rkEof && GetRowKind(index - 1) == rkLineEnd)
    // The last line goes with the break before it: the row above becomes
    // the end of a text that still has no final break.
    store_->UpdateList(index - 1, 2, GetRowText(index - 1));
  else
    store_->UpdateList(index, 1, "");
  if (index > 0 && GetRowKind(index - 1) == rkEof && index - 1 == RowCount() - 1)
    SetRowCol(index - 1, RowWidth(index - 1));
  else
    SetRowCol(index, 0);
  ShowUnderline();
  CaretEndUpdate();
}

void TEditor::Clear() {
  TEditorOperation operation(*this);
  lines_->Clear();
}

void TEditor::Undo() {
  TEditorOperation operation(*this);
  if (SelectionVisible()) CleanSelection();
  store_->Undo();
}

void TEditor::Redo() {
  TEditorOperation operation(*this);
  if (SelectionVisible()) CleanSelection();
  store_->Redo();
}

// --- Row marks --------------------------------------------------------------------------

uint16_t TEditor::RowMarks(int index) const { return index >= 0 && index < RowCount() ? store_->RowMarks(index) : 0; }

void TEditor::SetRowMarks(int index, uint16_t marks) {
  if (index < 0 || index >= RowCount()) return;
  const uint16_t old = store_->RowMarks(index);
  if (old == marks) return;
  store_->IncludeUsedMarks(static_cast<uint16_t>(marks & ~old));
  store_->ExcludeUsedMarks(static_cast<uint16_t>(old & ~marks));
  store_->SetRowMarks(index, marks);
  if (imagebar_->Visible()) {
    window_->Invalidate({0, RowY(index), imagebarWidth_, RowY(index) + RowHeight()});
    window_->UpdateNow();
  }
}

void TEditor::PutRowMark(int index, int mark) {
  if (mark < 0 || mark > 15) return;
  const uint16_t bit = static_cast<uint16_t>(1u << mark);
  if (mark < 10)
    for (int r = 0; r < RowCount(); ++r)
      if (store_->RowMarks(r) & bit) {
        SetRowMarks(r, static_cast<uint16_t>(store_->RowMarks(r) & ~bit));
        break;
      }
  if (index >= 0 && index < RowCount()) SetRowMarks(index, static_cast<uint16_t>(store_->RowMarks(index) | bit));
}

void TEditor::DeleteRowMark(int index, int mark) {
  if (mark < 0 || mark > 15 || index < 0 || index >= RowCount()) return;
  SetRowMarks(index, static_cast<uint16_t>(store_->RowMarks(index) & ~(1u << mark)));
}

void TEditor::GotoRowMark(int mark) {
  if (mark < 0 || mark > 15) return;
  for (int r = 0; r < RowCount(); ++r)
    if (store_->RowMarks(r) & (1u << mark)) {
      if (r < topRow_ || r > topRow_ + visibleRows_ - 1) SetTopRow(r - visibleRows_ / 2);
      SetRow(r);
      return;
    }
}

// --- Search -------------------------------------------------------------------------------

bool TEditor::Search(std::string_view value, TSearchOptions options) {
  if (RowCount() == 0) return false;
  auto rowText = [this](int r) {
    std::string t = GetRowText(r);
    store_->AppendRowBreak(r, t);
    return t;
  };
  auto found = [this](int chunkRow, const TSearchInfo& info) {
    CleanSelection();
    SetCaretFromOffset(chunkRow, info.Start);
    SetHitSelLength(info.Length);
    EmScrollCaret();
    return true;
  };
  if (options & sfrDown) {
    int first, pos;
    if (SelectionVisible()) {
      // Right after the shown hit: the hit is skipped once.
      first = selStr_.EndRow;
      pos = selStr_.EndIndex + 1;
    } else {
      first = row_;
      pos = CaretIndex();
    }
    if (first >= RowCount()) return false;
    for (;;) {
      // A chunk ends only where a logical line ends, so a whole-word
      // search never sees a word cut by a wrap.
      std::string chunk;
      int r = first;
      while (r < RowCount() && (static_cast<int>(chunk.size()) < kChunk || GetRowKind(r - 1) == rkWrapped)) {
        chunk += rowText(r);
        ++r;
      }
      TSearchInfo info{pos, 0};
      if (SearchText(chunk, info, value, options)) return found(first, info);
      if (r >= RowCount()) return false;
      const int next = r - first >= 2 ? store_->LineHead(r - 1) : r;
      first = next > first ? next : r;
      pos = 0;
    }
  }
  int last, pos;
  if (SelectionVisible()) {
    last = selStr_.StartRow;
    pos = selStr_.StartIndex;
  } else if (row_ >= RowCount()) {
    last = RowCount() - 1;
    pos = static_cast<int>(rowText(last).size());
  } else {
    last = row_;
    pos = ColToIndex(row_, col_);
  }
  for (;;) {
    std::string chunk = rowText(last);
    int r = last;
    int start = pos;
    while (r > 0 && (static_cast<int>(chunk.size()) < kChunk || GetRowKind(r - 1) == rkWrapped)) {
      --r;
      const std::string t = rowText(r);
      chunk.insert(0, t);
      start += static_cast<int>(t.size());
    }
    TSearchInfo info{start, 0};
    if (SearchText(chunk, info, value, options)) return found(r, info);
    if (r == 0) return false;
    last = last - r + 1 >= 2 ? r : r - 1;
    pos = static_cast<int>(rowText(last).size());
  }
}

// --- Points and tokens ----------------------------------------------------------------------

bool TEditor::PosToRowCol(int x, int y, int& row, int& index) const {
  row = index = -1;
  if (RowCount() == 0 || colWidth_ == 0 || x < TextLeft() || y < TextTop()) return false;
  int r, c;
  PosToRowColRaw(x, y, false, r, c);
  if (r < 0 || r >= RowCount()) return false;
  row = r;
  const std::string attr = RowAttributes(r);
  if (c >= static_cast<int>(attr.size())) return false;
  if (c < 0) return true;
  if (CellAt(attr, c) == '5') --c;
  while (c > 0 && CellAt(attr, c) == '3') --c;
  index = ColToIndex(r, c);
  return true;
}

bool TEditor::TokenFromPos(int x, int y, bool useFountain, bool keepState, std::string& token, int& kind) {
  token.clear();
  kind = 0;
  int row, index;
  if (!PosToRowCol(x, y, row, index) || index < 0) return false;
  const int head = store_->LineHead(row);
  int offset = index;
  for (int r = head; r < row; ++r) offset += static_cast<int>(GetRowText(r).size());
  std::string line;
  for (int r = head; r <= store_->LineTail(row); ++r) line += GetRowText(r);
  std::unique_ptr<TFountainParser> parser;
  TRowParseState state;
  if (useFountain) {
    store_->EnsureParsed(head);
    parser = ActiveFountain().CreateParser();
    state = store_->GetRowParseState(head);
  } else {
    parser = std::make_unique<TTokenParser>();
  }
  if (!keepState) state.BracketIndex = -2;
  parser->NewData(line, state);
  for (int t = parser->Next(); t != tokEnd; t = parser->Next()) {
    const int s = static_cast<int>(parser->SourcePos());
    const int e = s + static_cast<int>(parser->TokenLength());
    if (offset >= s && offset < e) {
      token.assign(parser->TokenString());
      kind = t;
      return true;
    }
  }
  return false;
}

void TEditor::SelectTokenFromPos(int x, int y, bool useFountain, bool keepState) {
  std::string token;
  int kind;
  if (!TokenFromPos(x, y, useFountain, keepState, token, kind)) return;
  int row, index;
  PosToRowCol(x, y, row, index);
  // The token's start: back from the point over the token's bytes.
  const int head = store_->LineHead(row);
  int offset = index;
  for (int r = head; r < row; ++r) offset += static_cast<int>(GetRowText(r).size());
  std::string line;
  for (int r = head; r <= store_->LineTail(row); ++r) line += GetRowText(r);
  size_t start = line.rfind(token, static_cast<size_t>(offset));
  if (start == std::string::npos) return;
  if (SelectionVisible()) CleanSelection();
  SetCaretFromOffset(head, static_cast<int>(start));
  SetSelLength(static_cast<int>(token.size()));
}

// --- Keyboard -------------------------------------------------------------------------------

void TEditor::KeyDown(int key, TShiftState shift, bool repeating) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
  if (key == 0) return;
  // While the mouse selects or drags, keys do not edit: Ctrl switches a
  // drag between moving and copying, Escape cancels it.
  if (selDragState_ != sdNone || LeftButtonDown) {
    if (SelDragging() && key == VK_CONTROL) SetCursorState(5);
    if (SelDragging() && key == VK_ESCAPE) CancelSelDrag();
    return;
  }
  KeyRepeating = repeating;
  if (key < VK_PRIOR || key > VK_DELETE || (key >= 41 && key <= 45)) return;
  if (key == VK_DELETE) {
    DeleteKey();
    return;
  }
  const bool sh = (shift & ssShift) != 0, ctrl = (shift & ssCtrl) != 0;
  if (HitSelected()) CleanSelection();
  // A Shift move starts its selection at the caret: the anchor a click left
  // (a press that selected nothing) is not where the caret is once a key or
  // typing has moved it. A plain move ends the selection and that anchor.
  if (sh && !SelectionVisible())
    InitSelection();
  else if (!sh && SelectionVisible())
    CleanSelection();
  else if (!sh)
    selState_ = sstNone;
  CaretBeginUpdate();
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
      const int step = (visibleRows_ - 1) / 2 * (repeating ? speed_->PageVerticalRangeAc : speed_->PageVerticalRange);
      PageMove(key == VK_PRIOR ? -step : step);
      break;
    }
    case VK_END:
      if (ctrl) SetRow(RowCount());
      SetCol(row_ >= RowCount() ? 0 : RowWidth(row_));
      break;
    case VK_HOME:
      if (ctrl) SetRow(0);
      SetCol(0);
      break;
    case VK_LEFT:
      if (ctrl) {
        int r = row_, c = col_;
        if (WordMove(r, c, -1)) SetRowCol(r, c);
      } else if (col_ == 0) {
        if (row_ > 0 && (caret_->NextLine || GetRowKind(row_ - 1) == rkWrapped))
          SetRowCol(row_ - 1, RowWidth(row_ - 1));
      } else {
        SetCol(col_ - 1);
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        int r = row_, c = col_;
        if (WordMove(r, c, 1)) SetRowCol(r, c);
      } else {
        const int old = col_;
        SetCol(col_ + 1);
        const bool nextRow = row_ + 1 < RowCount() || (row_ + 1 == RowCount() && GetRowKind(row_) == rkLineEnd);
        if (col_ == old && nextRow && GetRowKind(row_) != rkEof &&
            (caret_->NextLine || GetRowKind(row_) == rkWrapped))
          SetRowCol(row_ + 1, 0);
      }
      break;
    case VK_UP:
      if (ctrl) {
        const int step = repeating ? speed_->CaretVerticalAc : 1;
        SetTopRow(topRow_ - step);
        if (row_ > topRow_ + visibleRows_ - 1) SetRow(row_ - step);
      } else if (row_ > 0) {
        SetRow(row_ - (repeating && row_ == topRow_ ? speed_->CaretVerticalAc : 1));
      }
      break;
    case VK_DOWN:
      if (ctrl) {
        const int step = repeating ? speed_->CaretVerticalAc : 1;
        SetTopRow(topRow_ + step);
        if (row_ < topRow_) SetRow(row_ + step);
      } else if (GetRowKind(row_) != rkEof) {
        SetRow(row_ + (repeating && row_ == topRow_ + visibleRows_ - 1 ? speed_->CaretVerticalAc : 1));
      }
      break;
  }
  CaretEndUpdate();
  if (sh) SelectionChanged();
}

void TEditor::KeyUp(int key) {
  if (SelDragging()) {
    if (key == VK_CONTROL) SetCursorState(4);
    return;
  }
  KeyRepeating = false;
  if (imeWindowPending_) SetImeWindowToCaret();
}

void TEditor::KeyPress(std::string ch, TShiftState shift) {
  if (OnKeyPress) OnKeyPress(*this, ch);
  if (ch.empty() || ch[0] == '\0' || selDragState_ != sdNone || LeftButtonDown) return;
  const unsigned char c = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 1) {
    if (c == VK_BACK) {
      BackspaceKey();
      return;
    }
    if (c == VK_TAB) {
      TabKey(shift);
      return;
    }
    if (c == VK_RETURN) {
      EnterKey((shift & ssShift) != 0);
      return;
    }
    if (!((c >= 32 && c <= 126) || c >= 160)) return;
  } else if (ch.size() != 2 || !IsDbcsPair(ch, 0)) {
    return;
  }
  if (readOnly_) return;
  if (imeWindowPending_) SetImeWindowToCaret();
  InsertChars(ch);
}

void TEditor::ImeResult(std::string_view text) {
  if (readOnly_ || text.empty()) return;
  InsertChars(text);
}

void TEditor::TabKey(TShiftState shift) {
  if ((shift & (ssShift | ssCtrl)) || readOnly_ || !WantTabs) return;
  const int t = caret_->TabSpaceCount();
  int d = t - col_ % t;
  if (store_->WordWrap()) {
    const int w = store_->WrapOption().WrapByte();
    d = std::min(d, w - col_ % w);
  }
  InsertChars(caret_->SoftTab ? std::string(static_cast<size_t>(std::max(1, d)), ' ') : std::string("\t"));
}

void TEditor::DeleteKey() {
  if (readOnly_) return;
  if (Selected()) {
    DeleteSelection();
    return;
  }
  if (HitSelected()) CleanSelection();
  if (row_ < 0 || row_ >= RowCount()) return;
  TEditorOperation operation(*this);
  const std::string s = GetRowText(row_);
  const std::string attr = RowAttributes(row_);
  const int width = static_cast<int>(attr.size());
  const int kind = GetRowKind(row_);
  const int base = std::max(0, std::max(store_->LineHead(row_), row_ - 1));
  CaretBeginUpdate();
  HideUnderline();
  // The cells stop at the column limit; a longer row still has characters
  // at and after the caret there.
  const int caretIndex = CaretIndex();
  if (col_ >= width && static_cast<size_t>(caretIndex) >= s.size()) {
    if (kind != rkEof) {
      const int offset = RowsToOffset(base, row_, col_) + (col_ - width);
      std::string text = s + std::string(static_cast<size_t>(col_ - width), ' ');
      if (row_ + 1 < RowCount()) {
        text += GetRowText(row_ + 1);
        store_->AppendRowBreak(row_ + 1, text);
        ReplaceRows(row_, row_ + 1, text, base, offset);
      } else {
        ReplaceRows(row_, row_, text, base, offset);
      }
    }
  } else {
    int c = col_;
    while (c > 0 && CellAt(attr, c) == '3') --c;
    const int index = c == col_ ? caretIndex : ColToIndex(row_, c);
    const size_t n = EditorCharLen(s, static_cast<size_t>(index));
    std::string text = s;
    text.erase(static_cast<size_t>(index), n);
    store_->AppendRowBreak(row_, text);
    ReplaceRows(row_, row_, text, base, RowsToOffset(base, row_, 0) + index);
  }
  ShowUnderline();
  CaretEndUpdate();
}

void TEditor::BackspaceKey() {
  if (readOnly_) return;
  if (Selected()) {
    DeleteSelection();
    return;
  }
  if (HitSelected()) CleanSelection();
  if (RowCount() == 0) {
    SetCol(col_ - 1);
    return;
  }
  TEditorOperation operation(*this);
  const std::string s = GetRowText(row_);
  const std::string attr = RowAttributes(row_);
  const int i = col_ - CountChar(attr, '3', col_ + 1);
  if (i < 1 || col_ == 0) {
    if (row_ == 0) return;
    const int above = row_ - 1;
    const int head = store_->LineHead(above);
    std::string text, a = GetRowText(above);
    int offset;
    if (GetRowKind(above) == rkLineEnd) {
      offset = RowsToOffset(head, above, 0) + static_cast<int>(a.size());
      text = a;
    } else {
      const std::string attrA = RowAttributes(above);
      size_t n = 1;
      if (!attrA.empty() && attrA.back() == '5') n = 2;
      a.erase(a.size() - std::min(n, a.size()));
      offset = RowsToOffset(head, above, 0) + static_cast<int>(a.size());
      text = a;
    }
    const bool caretRowExists = row_ < RowCount();
    if (caretRowExists) {
      text += s;
      store_->AppendRowBreak(row_, text);
    }
    CaretBeginUpdate();
    HideUnderline();
    ReplaceRows(above, caretRowExists ? row_ : above, text, head, offset);
    ShowUnderline();
    CaretEndUpdate();
    return;
  }
  const int indent = IndentWidth(row_);
  if (caret_->BackSpaceUnIndent && (indent < 0 || col_ == indent)) {
    const int head = store_->LineHead(row_);
    int target = 0;
    for (int r = row_ - 1; r >= 0; --r) {
      const int ind = std::max(0, IndentWidth(r));
      const bool taken = r >= head ? ind != 0 && ind < col_ : ind < col_;
      if (taken) {
        target = ind;
        break;
      }
    }
    if (target >= col_) target = 0;
    if (RowWidth(row_) <= target) {
      SetCol(target);
      return;
    }
    std::string text(static_cast<size_t>(target), ' ');
    text += s.substr(static_cast<size_t>(std::min(ColToIndex(row_, col_), static_cast<int>(s.size()))));
    store_->AppendRowBreak(row_, text);
    store_->UpdateList(row_, 1, text);
    SetRowCol(row_, target);
    return;
  }
  if (i > static_cast<int>(s.size())) {
    SetCol(col_ - 1);
    return;
  }
  int from;
  size_t n = 1;
  if (CellAt(attr, col_ - 1) == '5') {
    from = ColToIndex(row_, col_) - 2;
    n = 2;
  } else if (CellAt(attr, col_ - 1) == '3') {
    int c = col_ - 1;
    while (c > 0 && CellAt(attr, c) == '3') --c;
    from = ColToIndex(row_, c);
  } else {
    from = ColToIndex(row_, col_) - 1;
  }
  const int base = std::max(0, std::max(store_->LineHead(row_), row_ - 1));
  const int offset = RowsToOffset(base, row_, 0) + from;
  std::string text = s;
  text.erase(static_cast<size_t>(from), n);
  store_->AppendRowBreak(row_, text);
  CaretBeginUpdate();
  ReplaceRows(row_, row_, text, base, offset);
  CaretEndUpdate();
}

void TEditor::EnterKey(bool shift) {
  if (readOnly_) return;
  if (Selected()) {
    if (shift) return;
    DeleteSelection();
  }
  if (HitSelected()) CleanSelection();
  TEditorOperation operation(*this);
  CaretBeginUpdate();
  HideUnderline();
  if (row_ >= RowCount()) {
    store_->UpdateList(RowCount(), 0, "\r\n");
    SetRowCol(RowCount(), 0);
  } else {
    const int head = store_->LineHead(row_);
    int n = 0;
    if (caret_->AutoIndent) {
      const int own = IndentWidth(head);
      n = own;
      if (n < 1 && caret_->PrevSpaceIndent && row_ == head && GetRowText(head).empty()) n = IndentOfLineAbove(row_);
      // Left of the line's own indentation: only what is left of the caret.
      if (row_ == head && col_ < own) n = col_;
      n = std::max(0, n);
    }
    const int t = caret_->TabSpaceCount();
    const std::string indent = caret_->TabIndent
                                   ? std::string(static_cast<size_t>(n / t), '\t') + std::string(static_cast<size_t>(n % t), ' ')
                                   : std::string(static_cast<size_t>(n), ' ');
    if (!shift) {
      const std::string& s = GetRowText(row_);
      const int index = ColToIndex(row_, col_);
      const int base = std::max(0, std::max(head, row_ - 1));
      const int offset = RowsToOffset(base, row_, 0) + index + 2 + static_cast<int>(indent.size());
      std::string text = s.substr(0, static_cast<size_t>(index)) + "\r\n" + indent + s.substr(static_cast<size_t>(index));
      store_->AppendRowBreak(row_, text);
      ReplaceRows(row_, row_, text, base, offset);
    } else {
      store_->UpdateList(head, 0, indent + "\r\n");
      SetRowCol(head, StrWidth(indent, static_cast<int>(indent.size())));
    }
  }
  ShowUnderline();
  CaretEndUpdate();
}

// --- Scroll bars ------------------------------------------------------------------------------

void TEditor::HScroll(int code, int pos) {
  const int range = visibleCols_ / 2 + kMaxCol;
  int delta;
  switch (code) {
    case SB_LINEUP: delta = -1; break;
    case SB_LINEDOWN: delta = 1; break;
    case SB_PAGEUP: delta = -std::max(1, visibleCols_); break;
    case SB_PAGEDOWN: delta = std::max(1, visibleCols_); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: delta = (pos & 0xFFFF) - topCol_; break;
    case SB_TOP: delta = -topCol_; break;
    case SB_BOTTOM: delta = range - topCol_; break;
    default: return;
  }
  delta = std::clamp(delta, -topCol_, range - topCol_);
  if (delta != 0) SetTopCol(topCol_ + delta);
}

void TEditor::VScroll(int code, int pos) {
  const int largest = maxTopRow_;
  int delta;
  switch (code) {
    case SB_LINEUP: delta = -1; break;
    case SB_LINEDOWN: delta = 1; break;
    case SB_PAGEUP: delta = -std::max(1, visibleRows_); break;
    case SB_PAGEDOWN: delta = std::max(1, visibleRows_); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: delta = pos - topRow_; break;
    case SB_TOP: delta = -topRow_; break;
    case SB_BOTTOM: delta = largest - topRow_; break;
    default: return;
  }
  delta = std::clamp(delta, -topRow_, std::max(0, largest - topRow_));
  if (delta == 0) return;
  const int before = topRow_;
  SetTopRow(topRow_ + delta);
  if (caret_->LockScroll) SetRow(row_ + (topRow_ - before));
}

// --- Mouse ---------------------------------------------------------------------------------------

void TEditor::MouseDown(int x, int y, TShiftState shift) {
  LeftButtonDown = true;
  pressPoint_ = {x, y};
  int r, c;
  if (!(shift & ssShift)) {
    PosToRowColRaw(x, y, false, r, c);
    if (CanSelMove() && x >= TextLeft() && IsInSelection(r, c)) {
      SetRowCol(r, c);
      if (caret_->SelDragMode == dmAutomatic) LeftButtonDown = false;
      BeginSelDrag();
      return;
    }
    PosToRowColRaw(x, y, true, r, c);
    if (x < TextLeft() && caret_->RowSelect) {
      if (SelectionVisible()) CleanSelection();
      StartRowSelection(r);
    } else {
      CaretBeginUpdate();
      SetRowCol(r, c);
      InitSelection();
      CaretEndUpdate();
    }
    return;
  }
  if (!Selected()) InitSelection();
  PosToRowColRaw(x, y, true, r, c);
  SetRowCol(r, c);
  SelectionChanged();
}

void TEditor::MouseMove(int x, int y, TShiftState shift, bool leftDown) {
  const bool moved = std::abs(x - pressPoint_.X) >= colWidth_ / 2 || std::abs(y - pressPoint_.Y) >= colWidth_ / 2;
  int r, c;
  if (leftDown && LeftButtonDown) {
    PosToRowColRaw(x, y, true, r, c);
    if (y < TextTop()) r = std::max(0, r - 1);
    if (rowSelecting_) {
      UpdateRowSelection(r);
      return;
    }
    SetRowCol(r, c);
    if (Selected())
      UpdateSelection();
    else if (selState_ == sstInit && moved)
      StartSelection();
    return;
  }
  if (selDragState_ == sdInit && moved) CheckSelDrag((shift & ssCtrl) != 0);
  if (SelDragging()) {
    PosToRowColRaw(x, y, false, r, c);
    SetRowCol(r, c);
    return;
  }
  PosToRowColRaw(x, y, false, r, c);
  if (x < TextLeft())
    SetCursorState(1);
  else if (y < TextTop())
    SetCursorState(2);
  else if (CanSelMove() && IsInSelection(r, c))
    SetCursorState(3);
  else
    SetCursorState(0);
}

void TEditor::MouseUp(int x, int y, TShiftState shift) {
  LeftButtonDown = false;
  if (SelDragging())
    EndSelDrag(x, y, (shift & ssCtrl) != 0);
  else if (selDragState_ == sdInit)
    CancelSelDrag();
  rowSelecting_ = false;
}

void TEditor::FocusIn() {
  CreateSystemCaret();
  SetCaretPosition();
  ShowSystemCaret();
}

void TEditor::FocusOut() {
  HideSystemCaret();
  window_->DestroyCaret();
}

// --- Edit-control protocol ----------------------------------------------------------------------

void TEditor::EmSetSel(int start, int end) {
  if (start == 0 && end == -1) {
    SelectAll();
  } else if (start == -1) {
    CleanSelection();
  } else {
    SetSelStart(std::min(start, end));
    SetSelLength(std::max(start, end) - std::min(start, end));
  }
}

std::pair<int, int> TEditor::EmGetSel() const {
  const int start = GetSelStart();
  return {start, start + GetSelLength()};
}

int TEditor::EmLineIndex(int row) const {
  if (row == -1) row = row_;
  if (row < 0 || row >= RowCount()) return -1;
  return static_cast<int>(store_->OffsetOfRow(row));
}

int TEditor::EmLineFromChar(int offset) const {
  if (offset == -1) return SelectionVisible() ? selStr_.StartRow : row_;
  return RowOfOffset(0, offset).first;
}

int TEditor::EmLineLength(int offset) const {
  if (offset == -1) {
    if (!SelectionVisible()) return static_cast<int>(GetRowText(row_).size());
    const int end = static_cast<int>(GetRowText(selStr_.EndRow).size()) - (selStr_.EndIndex + 1);
    return selStr_.StartIndex + std::max(0, end);
  }
  return static_cast<int>(GetRowText(EmLineFromChar(offset)).size());
}

bool TEditor::EmCharFromPos(int x, int y, int& offset, int& row) const {
  offset = row = -1;
  if (x < 0 || y < 0 || x >= window_->ClientWidth() || y >= window_->ClientHeight()) return false;
  int c;
  PosToRowColRaw(x, y, true, row, c);
  const std::string attr = RowAttributes(row);
  if (CellAt(attr, c) == '5') --c;
  offset = EmLineIndex(std::min(row, RowCount() - 1));
  if (row >= RowCount()) offset = GetTextLen();
  else offset = std::max(0, offset) + ColToIndex(row, c);
  return true;
}

TPoint TEditor::EmPosFromChar(int offset) const {
  const int row = EmLineFromChar(offset);
  const int start = row < RowCount() ? EmLineIndex(row) : GetTextLen();
  const int index = std::max(0, offset - std::max(0, start));
  const int col = StrWidth(GetRowText(row), index);
  return {ColX(col), RowY(row)};
}

std::string TEditor::EmGetLine(int row, int maxBytes) const {
  if (row < 0 || row >= RowCount() || maxBytes <= 0) return {};
  const std::string& s = GetRowText(row);
  return s.substr(0, std::min(s.size(), static_cast<size_t>(maxBytes)));
}

void TEditor::EmReplaceSel(std::string_view text) {
  if (readOnly_) return;
  InsertText(text);
}

bool TEditor::EmUndo() {
  if (readOnly_ || !CanUndo()) return false;
  Undo();
  return true;
}

void TEditor::EmEmptyUndoBuffer() {
  if (!readOnly_) store_->UndoObj().ClearUndo();
}

void TEditor::EmSetModify(bool value) {
  if (!readOnly_) Modified = value;
}

void TEditor::EmScrollCaret() {
  if (row_ < topRow_ || row_ > topRow_ + visibleRows_ - 1) SetTopRow(row_ - visibleRows_ / 3);
  if (col_ < topCol_ || col_ > topCol_ + visibleCols_ - 1) SetTopCol(col_ - visibleCols_ / 3);
}

void TEditor::EmCopy() {
  if (Selected())
    CopyToClipboard();
  else
    clipboard_->SetText("", false);
}

void TEditor::EmCut() {
  if (Selected() && !readOnly_)
    CutToClipboard();
  else
    clipboard_->SetText("", false);
}

void TEditor::SetText(std::string_view text) {
  if (readOnly_) return;
  SetLinesText(text);
}

// --- Clipboard and dragging -----------------------------------------------------------------------

void TEditor::CopyToClipboard() {
  if (!Selected()) return;
  clipboard_->SetText(GetSelText(), selectionMode_ == smBox);
}

void TEditor::CutToClipboard() {
  if (!Selected() || readOnly_) return;
  TEditorOperation operation(*this);
  CopyToClipboard();
  DeleteSelection();
}

void TEditor::PasteFromClipboard() {
  if (readOnly_ || !clipboard_->HasText()) return;
  const std::string text = clipboard_->Text();
  if (clipboard_->IsBox())
    PasteBox(text);
  else
    InsertText(text);
}

void TEditor::SelectAll() {
  CaretBeginUpdate();
  SetSelStart(0);
  SetSelLength(GetTextLen());
  CaretEndUpdate();
}

bool TEditor::CanSelMove() const { return !readOnly_ && Selected() && selectionMode_ == smNormal && caret_->SelMove; }

bool TEditor::IsInSelection(int row, int col) const {
  if (!Selected() || row < selDraw_.StartRow || row > selDraw_.EndRow) return false;
  if (selectionMode_ == smBox) {
    const std::string attr = RowAttributes(row);
    const int s = ColToIndexForward(attr, selDraw_.StartCol + 1) - 1;
    const int e = ColToIndexBackward(attr, selDraw_.EndCol - 1);
    return s <= col && col <= e;
  }
  if (row == selDraw_.StartRow && col < selDraw_.StartCol) return false;
  if (row != selDraw_.EndRow) return true;
  return col < selDraw_.EndCol;
}

void TEditor::CopySelection(int row, int col) {
  if (!CanSelMove() || IsInSelection(row, col)) {
    CleanSelection();
    return;
  }
  TEditorOperation operation(*this);
  const std::string text = GetSelText();
  CleanSelection();
  SetRowCol(row, col);
  InsertText(text);
}

void TEditor::MoveSelection(int row, int col) {
  if (!CanSelMove() || IsInSelection(row, col)) {
    CleanSelection();
    return;
  }
  TEditorOperation operation(*this);
  const TSelStr sel = selStr_;
  const std::string moved = GetSelText();
  row = std::clamp(row, 0, RowCount());
  const int top = std::min(sel.StartRow, row);
  const int first = std::max(0, std::max(store_->LineHead(std::min(top, RowCount() - 1)), top - 1));
  const int last = std::min(RowCount() - 1, std::max(sel.EndRow, row));
  std::string text = store_->GetRangeText(first, last - first + 1);
  const int selStart = RowsToOffset(first, sel.StartRow, 0) + sel.StartIndex;
  int drop;
  int pad = 0;
  if (row >= RowCount()) {
    drop = static_cast<int>(text.size());
  } else {
    pad = std::max(0, col - RowWidth(row));
    drop = RowsToOffset(first, row, 0) + ColToIndex(row, col);
  }
  // The drop point padded, then the selection removed and put at the drop.
  text.insert(static_cast<size_t>(drop), std::string(static_cast<size_t>(pad), ' '));
  if (drop <= selStart) {
    const int s = selStart + pad;
    text.erase(static_cast<size_t>(s), moved.size());
    drop += pad;
  } else {
    text.erase(static_cast<size_t>(selStart), moved.size());
    drop += pad - static_cast<int>(moved.size());
  }
  text.insert(static_cast<size_t>(drop), moved);
  CleanSelection();
  CaretBeginUpdate();
  store_->UpdateList(first, last - first + 1, text);
  SetCaretFromOffset(first, drop + static_cast<int>(moved.size()));
  CaretEndUpdate();
}

void TEditor::BeginSelDrag() { selDragState_ = sdInit; }

void TEditor::CheckSelDrag(bool ctrl) {
  if (selDragState_ != sdInit) return;
  selDragState_ = sdDragging;
  SetCursorState(ctrl ? 5 : 4);
}

void TEditor::EndSelDrag(int x, int y, bool ctrl) {
  if (selDragState_ != sdDragging) return;
  selDragState_ = sdNone;
  const bool inside = x >= 0 && y >= 0 && x < window_->ClientWidth() && y < window_->ClientHeight();
  if (inside && !IsInSelection(row_, col_)) {
    if (ctrl)
      CopySelection(row_, col_);
    else
      MoveSelection(row_, col_);
  } else {
    CleanSelection();
  }
  SetCursorState(0);
}

void TEditor::CancelSelDrag() {
  selDragState_ = sdNone;
  SetCursorState(0);
  CleanSelection();
}

}  // namespace pino
