/*
 * Keeps the screen rows that several editors share, wraps logical lines into rows of WrapByte
 * cells, records undo and redo, and stores a lexer start state for each row. An edit flows from
 * UpdateList: the logical lines around the change are rebuilt as text, StrToWrapList wraps that
 * text into a scratch list, and ReplaceRows copies it in while carrying the row marks. Then
 * UpdateBrackets reparses downward, and RecordChange merges the edit into change_. Every row below
 * parsedEnd_ holds a stored start state, and the row-changing methods keep parsedEnd_ in step.
 * TStoreEdit brackets each edit, so EditFinished reaches the editors once, when the outermost edit
 * ends.
 */
#include "editor/screen_strings.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "editor/parser.h"

namespace pino {

// Built once, on the first call. Bytes 0-32, the listed high bytes and all ASCII punctuation are
// delimiters; digits, letters and the underscore are not, and neither is any other byte from 128
// up.
const TCharSet& DefaultEditorDelimiters() {
  static const TCharSet set = [] {
    TCharSet s;
    for (int c = 0; c <= 32; ++c) s.set(static_cast<size_t>(c));
    for (int c : {127, 128, 160, 161, 162, 163, 164, 165, 253, 254, 255}) s.set(static_cast<size_t>(c));
    for (int c = 33; c < 127; ++c) {
      const bool word = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      if (!word) s.set(static_cast<size_t>(c));
    }
    return s;
  }();
  return set;
}

namespace {

// Evaluates to 135 rows; ReparseWindow uses it when no reference editor exists.
constexpr int kDefaultReparseRows = 2 * (1080 / 16);

// The rows that follow from a text, split at CR, LF or CR LF; a final
// break makes no extra row.
template <class Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
  // Example: "a\r\nb\n" yields "a" and "b". "a\n\nb" yields "a", "" and "b". "\r\r" yields two
  // empty lines, because a CR is joined only with an LF that directly follows it. An empty text
  // calls fn not at all.
  size_t p = 0;
  while (p < text.size()) {
    size_t e = p;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    fn(text.substr(p, e - p));
    if (e < text.size() && text[e] == '\r') ++e;
    if (e < text.size() && text[e] == '\n') ++e;
    p = e;
  }
}

// Compares every carried field except RowKind, which describes the row itself and not the state it
// starts in. UpdateBrackets stops on a match.
bool SameStartState(const TRowParseState& a, const TRowParseState& b) {
  return a.PrevRowKind == b.PrevRowKind && a.BracketIndex == b.BracketIndex && a.ElementState == b.ElementState &&
         a.CarriedBytes == b.CarriedBytes && a.ExtraState == b.ExtraState && a.CarriedToken == b.CarriedToken &&
         a.SubState == b.SubState && a.RowDataStr == b.RowDataStr;
}

// These read and write the record directly (marks in the high 16 bits of Attribute2, kind in the
// low 2 bits of Attribute1). This avoids the list accessors and their change bookkeeping on rows
// that are being rebuilt.
uint16_t MarksOf(const TRowRecord& r) { return static_cast<uint16_t>(r.Attribute2 >> 16); }
void OrMarks(TRowRecord& r, uint16_t marks) { r.Attribute2 |= static_cast<uint32_t>(marks) << 16; }
void SetKind(TRowRecord& r, int kind) { r.Attribute1 = (r.Attribute1 & ~3u) | static_cast<uint32_t>(kind & 3); }
int KindOf(const TRowRecord& r) { return static_cast<int>(r.Attribute1 & 3); }

}  // namespace

// --- Store ------------------------------------------------------------------------

TEditorScreenStrings::TEditorScreenStrings() {
  // From now on a change of the wrap options rewraps the text, and each change announcement of the
  // list reaches the editors.
  undoObj_ = CreateUndoObj();
  wrapOption_ = CreateWrapOption();
  wrapOption_->OnChange = [this](TPersistent*) { WrapOptionChanged(); };
  OnChange = [this](TRowStringList*) { NotifyEditors(); };
}

// Releases the handler that captures this before the members are torn down.
TEditorScreenStrings::~TEditorScreenStrings() { OnChange = nullptr; }

void TEditorScreenStrings::AddEditor(IEditorStoreClient* editor) {
  // Null pointers and editors already registered are ignored.
  if (editor && std::find(editors_.begin(), editors_.end(), editor) == editors_.end()) editors_.push_back(editor);
}

void TEditorScreenStrings::RemoveEditor(IEditorStoreClient* editor) {
  editors_.erase(std::remove(editors_.begin(), editors_.end(), editor), editors_.end());
}

IEditorStoreClient* TEditorScreenStrings::ActiveEditor() const {
  // The first focused editor in registration order wins. Otherwise the reference editor is used,
  // which may itself be null.
  for (IEditorStoreClient* e : editors_)
    if (e->Focused()) return e;
  return ReferenceEditor();
}

void TEditorScreenStrings::NotifyEditors() {
  // A copy: an editor may leave while it is told (and is then told no more).
  const std::vector<IEditorStoreClient*> editors = editors_;
  // Each editor is checked against the live list right before it is told.
  for (IEditorStoreClient* e : editors)
    if (std::find(editors_.begin(), editors_.end(), e) != editors_.end()) e->DoChange();
}

void TEditorScreenStrings::SetUpdateState(bool updating) {
  TEditorStringList::SetUpdateState(updating);
  // Only when the outermost update closes: change_ then describes just the changes made inside
  // that one update.
  if (!updating) {
    change_ = TStoreChange{};
    AdjustEditorRows();
  }
}

void TEditorScreenStrings::AdjustEditorRows() {
  // A final row of kind 2 is not counted. With 10 rows and the last of kind 2, editors are clamped
  // to 9; otherwise they are clamped to 10.
  const int maxRow = Count() > 0 && RowKind(Count() - 1) == rkEof ? Count() - 1 : Count();
  const std::vector<IEditorStoreClient*> editors = editors_;
  for (IEditorStoreClient* e : editors) e->ClampRows(maxRow);
}

void TEditorScreenStrings::RecordChange(int row, int deleted, int parsed, int inserted) {
  // Later changes in the same update merge into one record. Example: (row 5, deleted 1, parsed 3,
  // inserted 2) and then (3, 2, 4, 0) give row 3, deleted 3, parsed 4, inserted 2, with Merged
  // set.
  if (change_.Pending) {
    change_.ChangeRow = std::min(change_.ChangeRow, row);
    change_.Merged = true;
    change_.ParsedRows = std::max(change_.ParsedRows, parsed);
    change_.DeletedRows += deleted;
    change_.InsertedRows += inserted;
    return;
  }
  change_ = TStoreChange{row, deleted, parsed, inserted, true, false};
}

TFountain& TEditorScreenStrings::ParseFountain() {
  if (IEditorStoreClient* e = ReferenceEditor()) return e->Fountain();
  // With no reference editor, the store makes its own fountain the first time one is needed and
  // keeps it.
  if (!ownFountain_) ownFountain_ = std::make_unique<TEditorFountain>();
  return *ownFountain_;
}

int TEditorScreenStrings::ReparseWindow() const {
  const IEditorStoreClient* e = ReferenceEditor();
  // At least 1, so a reparse always covers the row it starts at.
  return std::max(e ? e->ReparseRows() : kDefaultReparseRows, 1);
}

TAttributeOptions TEditorScreenStrings::WrapAttributeOptions() const {
  TAttributeOptions o;
  const IEditorStoreClient* e = ReferenceEditor();
  o.Delimiters = e ? e->Delimiters() : DefaultEditorDelimiters();
  o.TabSpaceCount = e ? e->TabSpaceCount() : 8;
  // Always wrap options, whatever wordWrap_ holds. The delimiters and tab width come from the
  // reference editor when there is one.
  o.WordWrap = true;
  o.WrapByte = wrapOption_->WrapByte();
  return o;
}

int TEditorScreenStrings::TextCells(std::string_view text) const {
  TAttributeOptions o = WrapAttributeOptions();
  // The store's own wrap flag is used here. Without wrap, the attribute string stops at 1000 cells
  // instead of WrapByte + 3.
  o.WordWrap = wordWrap_;
  return static_cast<int>(StrToAttributes(text, o).size());
}

// --- Wrapping ---------------------------------------------------------------------------

namespace {

// The cell walker of the wrap, over views of a row text and its attribute
// string (which ends with the '0' sentinel): the same steps as
// TEditorAttributeArray without copying either.
struct CellWalker {
  std::string_view text, attr;
  char Cur = '0';
  int Cell = 0, ByteIndex = 0;
  // The walker starts on cell 1.
  CellWalker(std::string_view t, std::string_view a) : text(t), attr(a) { Next(); }
  int CellCount() const { return static_cast<int>(attr.size()) - 1; }
  void Next() {
    // After the '0' sentinel has been read, Next does nothing. A '3' cell leaves ByteIndex alone,
    // because tab fill cells belong to the tab's byte.
    if (Cur == '0' && Cell > 0) return;
    if (Cell >= static_cast<int>(attr.size())) return;
    ++Cell;
    Cur = attr[static_cast<size_t>(Cell - 1)];
    if (Cur != '3') ++ByteIndex;
  }
  void Prev() {
    // Never moves before cell 1. ByteIndex falls only when the cell being left was not a fill
    // cell.
    if (Cell <= 1) return;
    const char old = Cur;
    --Cell;
    Cur = attr[static_cast<size_t>(Cell - 1)];
    if (old != '3') --ByteIndex;
  }
  void MoveTo(int n) {
    while (Cur != '0' && Cell < n) Next();
    while (Cell >= 2 && Cell > n) Prev();
  }
  std::string_view CurChar() const {
    auto at = [this](int i, int n) -> std::string_view {
      if (i < 1 || static_cast<size_t>(i + n - 1) > text.size()) return {};
      return text.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n));
    };
    switch (Cur) {
      case '0': return {};
      case '4': return at(ByteIndex, 2);
      // A trail cell reads the pair from its lead byte, one byte back. Positions outside the text
      // give an empty view.
      case '5': return at(ByteIndex - 1, 2);
      default: return at(ByteIndex, 1);
    }
  }
  std::string_view NextChar() {
    // Works on a copy, so the walker itself does not move.
    CellWalker w = *this;
    w.Next();
    return w.CurChar();
  }
};

// The cells of a text, counted up to cap.
int CellCount(std::string_view s, const TAttributeOptions& o, int cap) {
  int cells = 0;
  // A tab fills up to the nearer of the next tab stop and the wrap margin. Example: tab 8, wrap
  // 10, at cell 6 it takes min(2, 4) = 2 cells. Counting stops once cap is reached, so the result
  // is only meaningful as "below cap" or not.
  const int tab = std::max(o.TabSpaceCount, 1), wrap = std::max(o.WrapByte, 1);
  for (size_t i = 0; i < s.size() && cells < cap;) {
    if (IsDbcsPair(s, i)) {
      cells += 2;
      i += 2;
    } else {
      if (s[i] == '\t')
        cells += std::min(tab - cells % tab, wrap - cells % wrap);
      else
        ++cells;
      ++i;
    }
  }
  return cells;
}

}  // namespace

template <class Emit>
void TEditorScreenStrings::WrapLine(std::string_view line, const TAttributeOptions& options, Emit&& emit) const {
  const TEditorWrapOption& wo = *wrapOption_;
  const int w = options.WrapByte;
  // The walker needs no more than the bytes of W + 3 cells (a cell has at
  // least one byte; a double-byte character is kept whole).
  const size_t window = static_cast<size_t>(w) + 8;
  auto inStr = [](const std::string& chars, std::string_view c) { return ContainsChar(chars, c); };
  // Most lines fit: no attribute string is built for them.
  if (CellCount(line, options, w) < w) {
    emit(line, rkLineEnd);
    return;
  }
  std::string attr;
  bool emitted = false;
  for (;;) {
    const std::string_view head = line.substr(0, std::min(line.size(), window));
    StrToAttributes(head, options, attr);
    // Fewer than w cells are left, so the remainder fits on one row.
    if (static_cast<int>(attr.size()) < w) break;
    // The sentinel the walker needs in order to stop.
    attr += '0';
    CellWalker a(head, attr);
    a.MoveTo(w);
    if (a.Cur == '0') break;
    // The cell count of the head, which can run up to w + 3.
    const int cells = a.CellCount();
    // Steps back by one character: from a trail cell it lands on that character's lead cell.
    auto back = [&a] {
      a.Prev();
      if (a.Cur == '4') a.Prev();
    };
    // A pair starting at cell w would straddle the margin, so it moves to the next row. Otherwise,
    // with word break, the break moves back to a delimiter, tab fill or pair end, but never below
    // cell w/3 (26 for w = 80).
    if (a.Cur == '4') {
      a.Prev();
    } else if (wo.WordBreak() && cells > w) {
      while (a.Cur != '2' && a.Cur != '3' && a.Cur != '5' && a.Cell > w / 3) back();
    }
    // Punctuation right after the break is pulled onto this row, up to cell w + 1. A pair is
    // stepped over as a whole.
    if (wo.FollowPunctuation()) {
      while (a.Cell < w + 2 && inStr(wo.PunctuationStr(), a.NextChar())) {
        a.Next();
        if (a.Cur == '4') a.Next();
      }
    }
    if (wo.Leading() && cells > a.Cell) {
      // Characters from LeadStr may not end a row, and a FollowStr character may not start the
      // next one. The break moves back to satisfy this, but not below the floor (64 for w = 80).
      const int floor = (w / 5) * 4;
      while (floor < a.Cell && inStr(wo.LeadStr(), a.CurChar())) back();
      if (cells > a.Cell + 1 && inStr(wo.FollowStr(), a.NextChar())) {
        while (floor < a.Cell && (inStr(wo.LeadStr(), a.CurChar()) || inStr(wo.FollowStr(), a.NextChar()))) back();
      }
    }
    // ByteIndex is 1-based, so it equals the number of bytes up to and including the current cell.
    // The minimum of 1 makes every pass consume text.
    const size_t n = static_cast<size_t>(std::max(a.ByteIndex, 1));
    emit(line.substr(0, n), rkWrapped);
    emitted = true;
    line.remove_prefix(n);
  }
  // A remainder, or a line that was never split, becomes a kind-0 row. If the wrapped rows used up
  // the whole line, the break either hangs on the last row (-1) or gets an empty kind-0 row of its
  // own.
  if (!line.empty() || !emitted) {
    emit(line, rkLineEnd);
  } else if (wo.FollowRetMark()) {
    // The line exactly filled its rows: the break hangs behind the last.
    emit(std::string_view(), -1);
  } else {
    emit(line, rkLineEnd);
  }
}

void TEditorScreenStrings::StrToWrapList(std::string_view s, TRowAttributeStringList& dest) {
  dest.BeginUpdate();
  dest.Clear();
  // An empty text still gives one empty row.
  if (s.empty()) {
    dest.Add("");
  } else if (!wordWrap_) {
    SetRowsFromText(s, dest);
  } else {
    const TAttributeOptions options = WrapAttributeOptions();
    auto emit = [&dest](std::string_view text, int kind) {
      if (kind < 0) {
        // WrapLine sends -1 only after it has emitted at least one row, so there is always a row
        // to change.
        dest.SetRowKind(dest.Count() - 1, rkLineEnd);
        return;
      }
      const int i = dest.Add(text);
      dest.SetRowKind(i, kind);
    };
    ForEachLine(s, [&](std::string_view line) { WrapLine(line, options, emit); });
  }
  dest.EndUpdate();
}

int TEditorScreenStrings::WrapCount(std::string_view line) {
  int n = 0;
  WrapLine(line, WrapAttributeOptions(), [&n](std::string_view, int kind) {
    // The -1 call adds no row and is not counted.
    if (kind >= 0) ++n;
  });
  return n;
}

// Rebuilds all rows in a new vector from the logical lines. The new records carry text, kind and
// marks only, so every lexer state is dropped (parsedEnd_ = 0). OnChange is detached during the
// rebuild and put back after EndUpdate, so NotifyEditors does not run; callers inform the editors
// through WrapChanged.
void TEditorScreenStrings::WrapAll() {
  if (Count() == 0) return;
  if (IEditorStoreClient* e = ReferenceEditor(); e && e->Loading()) return;
  for (IEditorStoreClient* e : editors_) e->ClearSelection();
  TRowListEvent saved = std::move(OnChange);
  OnChange = nullptr;
  BeginUpdate();
  // The last new row takes over the old last row's kind, so a text without a final break keeps
  // kind 2 on its last row.
  const int lastKind = RowKind(Count() - 1);
  const TAttributeOptions options = WrapAttributeOptions();
  // RowVector drops the offset blocks, which the wholesale rebuild makes stale.
  std::vector<TRowRecord>& rows = RowVector();
  std::vector<TRowRecord> out;
  out.reserve(rows.size() * 2 + 16);
  std::string line;
  std::vector<uint16_t> marks;
  for (size_t i = 0; i < rows.size();) {
    // One logical line: rows of kind 1 and the row that ends it.
    line.clear();
    marks.clear();
    size_t j = i;
    for (;; ++j) {
      line += rows[j].Strings;
      marks.push_back(MarksOf(rows[j]));
      // Stops at a row that is not of kind 1, or at the last row even if it is of kind 1.
      if (KindOf(rows[j]) != rkWrapped || j + 1 == rows.size()) break;
    }
    const size_t first = out.size();
    if (j == i && CellCount(rows[i].Strings, options, options.WrapByte) < options.WrapByte) {
      // A row that stays one row keeps its string.
      TRowRecord r;
      r.Strings = std::move(rows[i].Strings);
      OrMarks(r, MarksOf(rows[i]));
      out.push_back(std::move(r));
      i = j + 1;
      continue;
    }
    WrapLine(line, options, [&out](std::string_view text, int kind) {
      if (kind < 0) {
        SetKind(out.back(), rkLineEnd);
        return;
      }
      TRowRecord r;
      r.Strings.assign(text);
      SetKind(r, kind);
      out.push_back(std::move(r));
    });
    const size_t made = out.size() - first;
    // Marks follow their row's position, and any surplus goes to the last new row. Example: 3 old
    // rows that become 2 new rows put marks 0 → row 0 and marks 1 and 2 → row 1.
    for (size_t k = 0; k < marks.size(); ++k) OrMarks(out[first + std::min(k, made - 1)], marks[k]);
    i = j + 1;
  }
  // out is not empty here, because Count() was above 0.
  SetKind(out.back(), lastKind);
  rows.swap(out);
  SyncCapacity();
  parsedEnd_ = 0;
  EndUpdate();
  OnChange = std::move(saved);
}

// Joins each logical line back into a single row and ORs the marks of all its rows into it. Lexer
// states are dropped just as in WrapAll.
void TEditorScreenStrings::UnWrapAll() {
  if (Count() == 0) return;
  TRowListEvent saved = std::move(OnChange);
  OnChange = nullptr;
  BeginUpdate();
  const int lastKind = RowKind(Count() - 1);
  std::vector<TRowRecord>& rows = RowVector();
  std::vector<TRowRecord> out;
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size();) {
    TRowRecord r;
    uint16_t marks = 0;
    size_t j = i;
    for (;; ++j) {
      r.Strings += rows[j].Strings;
      marks |= MarksOf(rows[j]);
      if (KindOf(rows[j]) != rkWrapped || j + 1 == rows.size()) break;
    }
    OrMarks(r, marks);
    out.push_back(std::move(r));
    i = j + 1;
  }
  // A text that did not end with a break keeps its last row's kind 2.
  SetKind(out.back(), lastKind == rkEof || lastKind == rkWrapped ? rkEof : rkLineEnd);
  rows.swap(out);
  SyncCapacity();
  parsedEnd_ = 0;
  EndUpdate();
  OnChange = std::move(saved);
}

void TEditorScreenStrings::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  // While the reference editor is loading, only the flag changes; the rows are left as they are.
  if (IEditorStoreClient* e = ReferenceEditor(); e && e->Loading()) {
    wordWrap_ = value;
    return;
  }
  // Undo records refer to rows by index, and the rewrap moves rows, so the records are cleared
  // before the rows change.
  undoObj_->ClearUndo();
  wordWrap_ = value;
  if (value)
    WrapAll();
  else
    UnWrapAll();
  InitBrackets();
  const std::vector<IEditorStoreClient*> editors = editors_;
  for (IEditorStoreClient* e : editors) e->WrapChanged();
}

// Ties BeginEdit and EndEdit to the scope, which also holds when an exception leaves it.
TStoreEdit::TStoreEdit(TEditorScreenStrings& store) : store_(store) { store_.BeginEdit(); }
TStoreEdit::~TStoreEdit() { store_.EndEdit(); }

void TEditorScreenStrings::EndEdit() {
  // A call at depth 0 does nothing. Only the end of the outermost edit tells the editors.
  if (editDepth_ == 0 || --editDepth_ > 0) return;
  // A copy: a listener may leave, or start a new edit.
  const std::vector<IEditorStoreClient*> editors = editors_;
  for (IEditorStoreClient* e : editors)
    if (std::find(editors_.begin(), editors_.end(), e) != editors_.end()) e->EditFinished();
}

void TEditorScreenStrings::WrapOptionChanged() { Rewrap(); }

// Does nothing without word wrap or while loading. Otherwise it works as SetWordWrap does for a
// change to true.
void TEditorScreenStrings::Rewrap() {
  if (!wordWrap_) return;
  if (IEditorStoreClient* e = ReferenceEditor(); e && e->Loading()) return;
  undoObj_->ClearUndo();
  WrapAll();
  InitBrackets();
  const std::vector<IEditorStoreClient*> editors = editors_;
  for (IEditorStoreClient* e : editors) e->WrapChanged();
}

// --- Text ranges ------------------------------------------------------------------------------

void TEditorScreenStrings::GetRangeText(int row, int count, int& lastKind, int& rowCount, std::string& text) const {
  // lastKind 3 means no rows were taken; Replay reads it as "nothing to put back". A negative
  // count runs to the end of the logical line. Row or count out of range leaves the outputs empty.
  text.clear();
  rowCount = 0;
  lastKind = 3;
  if (row < 0 || row >= Count() || count == 0) return;
  const int last = count < 0 ? LineTail(row) : std::min(Count() - 1, row + count - 1);
  size_t n = 0;
  // Two extra bytes per row cover a possible CR LF.
  for (int r = row; r <= last; ++r) n += Get(r).size() + 2;
  text.reserve(n);
  for (int r = row; r <= last; ++r) {
    text += Get(r);
    AppendRowBreak(r, text);
  }
  rowCount = last - row + 1;
  lastKind = RowKind(last);
}

std::string TEditorScreenStrings::GetRangeText(int row, int count) const {
  int kind, rows;
  std::string text;
  GetRangeText(row, count, kind, rows, text);
  return text;
}

std::string TEditorScreenStrings::Text() const { return GetRangeText(0, Count()); }

void TEditorScreenStrings::AppendRowBreak(int row, std::string& s) const {
  // Only a row of kind 0 ends with CR LF. Rows of kind 1 and 2 add nothing.
  if (row >= 0 && row < Count() && RowKind(row) == rkLineEnd) s += "\r\n";
}

int TEditorScreenStrings::LineHead(int row) const {
  while (row > 0 && row - 1 < Count() && RowKind(row - 1) == rkWrapped) --row;
  return row;
}

int TEditorScreenStrings::LineTail(int row) const {
  if (row < 0) return row;
  while (row < Count() - 1 && RowKind(row) == rkWrapped) ++row;
  return row;
}

// --- Changes ------------------------------------------------------------------------------------

void TEditorScreenStrings::UpdateList(int index, int count, std::string_view s) {
  // Replaces rows index..index+count-1 with the text s. With count 0, s is inserted at index,
  // which may be Count().
  if (index < 0 || count < 0 || index + count - 1 > Count() - 1 || (count == 0 && s.empty())) return;
  TStoreEdit edit(*this);
  // The whole logical line is wrapped again: where a row breaks depends on
  // the text after it (word breaks, line-breaking rules), so a change can
  // move the breaks of any earlier row of its line.
  int start = LineHead(index);
  // At the very end of a text without a final break the new text joins
  // its last line: rows never follow a row of kind 2.
  if (index == Count() && Count() > 0 && RowKind(Count() - 1) != rkLineEnd) start = LineHead(Count() - 1);
  const int last = index + count - 1;
  int tail = LineTail(last);
  BeginUpdate();

  // Whole logical lines removed and nothing inserted: the rows are deleted outright, with no
  // rewrap.
  if (index == start && tail == last && s.empty() && count > 0) {
    TUndoRecord& r = undoObj_->NewUndoRecord();
    r.UndoRow = index;
    GetRangeText(index, count, r.LastKind, r.InsertedRows, r.DeletedText);
    // The record put rows back with the deletion undone: it replaced none.
    r.InsertedRows = 0;
    // The marks of the removed rows go to the row now at index, or to the new last row. With no
    // rows left they go to ExcludeUsedMarks.
    const uint16_t marks = DeleteRows(index, count);
    if (Count() > 0)
      OrMarks(RowKeepingLength(std::min(index, Count() - 1)), marks);
    else
      ExcludeUsedMarks(marks);
    const int parsed = UpdateBrackets(index, true);
    RecordChange(index, count, parsed, 0);
    EndUpdate();
    return;
  }

  // The replaced rows end their line and more rows follow: the next line
  // is taken in, so the new rows end where a line ends.
  if (last == tail && tail < Count() - 1) tail = LineTail(tail + 1);

  // The undo record keeps the full text of rows start..tail, so undo puts back every row that the
  // rewrap replaced.
  TUndoRecord& r = undoObj_->NewUndoRecord();
  r.UndoRow = start;
  int rowsTaken = 0;
  GetRangeText(start, tail - start + 1, r.LastKind, rowsTaken, r.DeletedText);

  std::string text;
  // The new text is the rows of the line before index, then s, then the rows after last up to
  // tail. A kind-1 row adds no break, so text that was wrapped is joined again.
  for (int i = start; i < index && i < Count(); ++i) {
    text += Get(i);
    AppendRowBreak(i, text);
  }
  text += s;
  for (int i = last + 1; i <= tail; ++i) {
    text += Get(i);
    AppendRowBreak(i, text);
  }
  // The kind of the new last row follows from the new text itself: before
  // further rows a line ends there (kind 0); at the end of the store the
  // text ends with a break or not. An empty text at the end leaves no row,
  // so no empty row of kind 2 is left behind a line break.
  TEditorStringList list;
  if (tail < Count() - 1 || !text.empty()) {
    StrToWrapList(text, list);
    const bool endsWithBreak = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    list.SetRowKind(list.Count() - 1, tail < Count() - 1 || endsWithBreak ? rkLineEnd : rkEof);
  }
  // Undo takes out exactly these rows before it puts the old text back.
  r.InsertedRows = list.Count();
  const int replaced = tail - start + 1;
  ReplaceRows(start, replaced, list);
  const int parsed = UpdateBrackets(start, true);
  RecordChange(start, replaced, parsed, list.Count());
  EndUpdate();
}

void TEditorScreenStrings::ReplaceRows(int index, int count, const TRowAttributeStringList& source) {
  // Copies the source records whole (text, kind and lexer state) over rows index..index+count-1.
  // The number of rows is first adjusted by inserting or deleting rows, and the marks are carried
  // over. Throws EListError when the range runs past the rows.
  const int oldCount = count, newCount = source.Count();
  if (index < 0 || count < 0 || index + count > Count()) throw EListError(index);
  BeginUpdate();
  std::vector<uint16_t> marks(static_cast<size_t>(newCount), 0);
  auto oldMarks = [this, index](int i) { return RowMarks(index + i); };
  if (newCount == oldCount) {
    for (int i = 0; i < oldCount; ++i) marks[static_cast<size_t>(i)] = oldMarks(i);
  } else if (newCount > oldCount) {
    // Old rows keep their marks aligned to the bottom. Example: 2 old rows and 5 new ones put the
    // second old row's marks on new row 4. The first old row's marks go to new row 3 when the
    // active caret is at column 0, and to new row 0 otherwise.
    if (oldCount > 0) {
      const IEditorStoreClient* active = ActiveEditor();
      const int firstTo = active && active->CaretCol() == 0 ? newCount - oldCount : 0;
      marks[static_cast<size_t>(firstTo)] |= oldMarks(0);
      for (int i = 1; i < oldCount; ++i) marks[static_cast<size_t>(newCount - oldCount + i)] |= oldMarks(i);
    }
    InsertBlank(index + oldCount, newCount - oldCount);
    // Rows inserted above parsedEnd_ push it down by the same number of rows.
    if (index + oldCount < parsedEnd_) parsedEnd_ += newCount - oldCount;
  } else {
    // The first old rows are deleted, and the remaining ones line up with the new rows. The marks
    // of the deleted rows join those of the first new row.
    const uint16_t gone = DeleteRows(index, oldCount - newCount);
    for (int i = 0; i < newCount; ++i) marks[static_cast<size_t>(i)] = oldMarks(i);
    if (newCount > 0)
      marks[0] |= gone;
    else if (Count() > 0)
      OrMarks(RowKeepingLength(std::min(index, Count() - 1)), gone);
    else
      ExcludeUsedMarks(gone);
  }
  bool parsed = false;
  for (int i = 0; i < newCount; ++i) {
    const TRowRecord& from = source.Row(i);
    TRowRecord& to = Row(index + i);
    to = from;
    OrMarks(to, marks[static_cast<size_t>(i)]);
    // A bracket field of 0 is the stored -2, meaning not parsed. A copied row with any other value
    // brings a state with it, so parsedEnd_ is extended over it.
    if (((from.Attribute1 >> 4) & 15) != 0) parsed = true;
  }
  if (parsed) parsedEnd_ = std::max(parsedEnd_, index + newCount);
  // Announces the copy. Inside the open update only the outermost pair actually fires.
  Changing();
  Changed();
  EndUpdate();
}

// Returns the OR of the removed rows' marks. parsedEnd_ moves up with the rows: with parsedEnd_
// 10, deleting 3 rows at 5 gives 7, and deleting 8 rows at 5 gives 5.
uint16_t TEditorScreenStrings::DeleteRows(int index, int count) {
  if (count <= 0) return 0;
  if (index < 0 || index + count > Count()) throw EListError(index);
  uint16_t marks = 0;
  for (int i = index; i < index + count; ++i) marks |= RowMarks(i);
  DeleteRange(index, count);
  if (index < parsedEnd_) parsedEnd_ = std::max(index, parsedEnd_ - count);
  return marks;
}

void TEditorScreenStrings::Clear() {
  TStoreEdit edit(*this);
  const std::vector<IEditorStoreClient*> editors = editors_;
  for (IEditorStoreClient* e : editors) e->ClearSelection();
  undoObj_->ClearUndo();
  if (Count() == 0) {
    // Nothing to take away, so no change to report: a change handler that
    // clears the text is not told of its own clearing again and again.
    for (IEditorStoreClient* e : editors) e->SetCaret(0, 0);
    return;
  }
  BeginUpdate();
  RecordChange(0, Count(), 0, 0);
  TEditorStringList::Clear();
  // The marks in use and the parse end go with the rows.
  usedMarks_ = 0;
  parsedEnd_ = 0;
  EndUpdate();
  change_ = TStoreChange{};
  for (IEditorStoreClient* e : editors) e->SetCaret(0, 0);
}

// Counts the lines first, so all rows arrive in one InsertBlank change, and then fills in their
// text. Blank rows are all zero, so every row, the last one included, has kind 0.
void TEditorScreenStrings::SetTextStr(std::string_view text) {
  BeginUpdate();
  TEditorStringList::Clear();
  parsedEnd_ = 0;
  int n = 0;
  ForEachLine(text, [&n](std::string_view) { ++n; });
  InsertBlank(0, n);
  int i = 0;
  ForEachLine(text, [&](std::string_view line) { Row(i++).Strings.assign(line); });
  EndUpdate();
}

// --- Lexer states -----------------------------------------------------------------------------------

void TEditorScreenStrings::StoreState(int row, const TRowParseState& state) {
  PutRowParseState(row, state);
  // Any row stored at or past parsedEnd_ extends the parsed range over it.
  if (row >= parsedEnd_) parsedEnd_ = row + 1;
}

void TEditorScreenStrings::ResetUnparsed(int row) {
  // Keeps the kind and the marks. BracketIndex then reads -2, not parsed. RowKeepingLength leaves
  // the offset blocks valid, because text and kind do not change.
  TRowRecord& r = RowKeepingLength(row);
  r.Attribute1 &= 3u;  // the kind stays
  r.Attribute2 &= 0xFFFF0000u;  // the marks stay
  r.RowDataStr.clear();
}

int TEditorScreenStrings::StateBefore(int row, TFountainParser& parser, TRowParseState& state) {
  // The last parsed row above: its stored state parsed once more gives the
  // state the next row starts in.
  for (int r = std::min(row, parsedEnd_) - 1; r >= 0; --r) {
    // Rows that read -2 have no stored state and are skipped.
    if (BracketIndex(r) == -2) continue;
    state = GetRowParseState(r);
    parser.ParseRowState(r, *this, state);
    state.PrevRowKind = static_cast<uint8_t>(RowKind(r));
    return r + 1;
  }
  return 0;
}

// Reparses from the last parsed row above row. It stops at the first row whose stored start state
// already equals the new one, since every later state then still holds. Otherwise it runs to row +
// window. Returns the number of rows restored, counted only when invalidate is set.
int TEditorScreenStrings::UpdateBrackets(int row, bool invalidate) {
  if (row < 0 || row >= Count()) return 0;
  std::unique_ptr<TFountainParser> parser = ParseFountain().CreateParser();
  TRowParseState state;
  const int start = StateBefore(row, *parser, state);
  const int limit = std::min(Count() - 1, row + ReparseWindow());
  int changed = 0;
  bool stopped = false;
  const std::vector<IEditorStoreClient*> editors = editors_;
  for (int r = start; r <= limit; ++r) {
    if (SameStartState(GetRowParseState(r), state)) {
      stopped = true;
      break;
    }
    StoreState(r, state);
    if (invalidate) {
      ++changed;
      for (IEditorStoreClient* e : editors) e->InvalidateRow(r);
    }
    parser->ParseRowState(r, *this, state);
    state.PrevRowKind = static_cast<uint8_t>(RowKind(r));
  }
  if (!stopped) {
    // The window ran out before the states matched again, so the states below it may be stale.
    // They are reset, and the parsed range ends at the window.
    for (int r = limit + 1; r < std::min(parsedEnd_, Count()); ++r) ResetUnparsed(r);
    parsedEnd_ = std::min(parsedEnd_, limit + 1);
  }
  return changed;
}

// Drops every stored state and parses from row 0, either through the last row or through TopRow
// plus the window.
void TEditorScreenStrings::InitBrackets() {
  IEditorStoreClient* ref = ReferenceEditor();
  if (ref && ref->Loading()) return;
  for (int r = 0; r < std::min(parsedEnd_, Count()); ++r) ResetUnparsed(r);
  parsedEnd_ = 0;
  if (Count() == 0) return;
  const bool full = ref && ref->InitBracketsFull();
  const int limit = full ? Count() - 1 : std::min(Count() - 1, (ref ? ref->TopRow() : 0) + ReparseWindow());
  std::unique_ptr<TFountainParser> parser = ParseFountain().CreateParser();
  TRowParseState state;
  for (int r = 0; r <= limit; ++r) {
    StoreState(r, state);
    parser->ParseRowState(r, *this, state);
    state.PrevRowKind = static_cast<uint8_t>(RowKind(r));
  }
}

void TEditorScreenStrings::EnsureParsed(int row) {
  // Does nothing for an empty list or a row already parsed. Otherwise it parses from the last
  // parsed row above down to row.
  row = std::min(row, Count() - 1);
  if (row < 0 || row < parsedEnd_) return;
  std::unique_ptr<TFountainParser> parser = ParseFountain().CreateParser();
  TRowParseState state;
  const int start = StateBefore(row, *parser, state);
  for (int r = start; r <= row; ++r) {
    StoreState(r, state);
    parser->ParseRowState(r, *this, state);
    state.PrevRowKind = static_cast<uint8_t>(RowKind(r));
  }
}

// --- Undo -----------------------------------------------------------------------------------------------

TUndoRecord& TEditorUndoObj::NewUndoRecord() {
  // The caret of the active editor at the time of the edit is stored; Undo returns the caret
  // there.
  TUndoRecord r;
  if (const IEditorStoreClient* e = owner_.ActiveEditor()) {
    r.CaretRow = e->CaretRow();
    r.CaretCol = e->CaretCol();
  }
  undoList_.push_back(std::move(r));
  // Above undoListMax_ the oldest record is dropped.
  if (static_cast<int>(undoList_.size()) > undoListMax_) undoList_.erase(undoList_.begin());
  // A new edit empties the redo list. During a redo replay it must not, or the rest of the redo
  // list would be lost.
  if (!replaying_) redoList_.clear();
  return undoList_.back();
}

void TEditorUndoObj::PushRedoRecord(const TUndoRecord& record) {
  // The caret is taken before Undo moves it, so Redo returns the caret to where it was before the
  // undo.
  TUndoRecord r = record;
  if (const IEditorStoreClient* e = owner_.ActiveEditor()) {
    r.CaretRow = e->CaretRow();
    r.CaretCol = e->CaretCol();
  } else {
    r.CaretRow = r.CaretCol = 0;
  }
  redoList_.push_back(std::move(r));
}

void TEditorUndoObj::ClearUndo() {
  undoList_.clear();
  redoList_.clear();
}

// Puts back DeletedText (of LastKind) in place of InsertedRows rows at UndoRow, after first saving
// those rows as text. The saved text and the number of rows put back then form the inverse record.
// An undo pushes that record to the redo list, and a redo stores it as a new undo record.
void TEditorUndoObj::Replay(TUndoRecord& r, bool redo) {
  TEditorScreenStrings& s = owner_;
  int nowKind = 3, nowRows = 0;
  std::string nowText;
  if (r.InsertedRows > 0) s.GetRangeText(r.UndoRow, r.InsertedRows, nowKind, nowRows, nowText);
  int putBack = 0;
  if (r.LastKind != 3) {
    TEditorStringList list;
    s.StrToWrapList(r.DeletedText, list);
    // When the restored rows end in kind 1, StrToWrapList may add an empty last row, which is
    // dropped here.
    if (r.LastKind == rkWrapped && list.Count() > 1 && list[list.Count() - 1].empty()) list.Delete(list.Count() - 1);
    list.SetRowKind(list.Count() - 1, r.LastKind);
    // nowRows may be 0, in which case the rows are only inserted.
    s.ReplaceRows(r.UndoRow, nowRows, list);
    putBack = list.Count();
  } else if (nowRows > 0) {
    const uint16_t marks = s.DeleteRows(r.UndoRow, nowRows);
    if (s.Count() > 0)
      OrMarks(s.Row(std::min(r.UndoRow, s.Count() - 1)), marks);
    else
      s.ExcludeUsedMarks(marks);
  }
  const int parsed = s.UpdateBrackets(r.UndoRow, true);
  s.RecordChange(r.UndoRow, nowRows, parsed, putBack);
  if (redo) {
    replaying_ = true;
    TUndoRecord& u = NewUndoRecord();
    replaying_ = false;
    u.UndoRow = r.UndoRow;
    u.InsertedRows = putBack;
    u.LastKind = nowKind;
    u.DeletedText = std::move(nowText);
  } else {
    r.InsertedRows = putBack;
    r.LastKind = nowKind;
    r.DeletedText = std::move(nowText);
    PushRedoRecord(r);
  }
}

void TEditorUndoObj::Undo() {
  if (undoList_.empty()) return;
  TStoreEdit edit(owner_);
  IEditorStoreClient* e = owner_.ActiveEditor();
  if (e) e->HideCaret();
  // The record is taken off the list before the replay; Replay then fills it as the redo record.
  TUndoRecord r = std::move(undoList_.back());
  undoList_.pop_back();
  owner_.BeginUpdate();
  Replay(r, false);
  owner_.EndUpdate();
  if (e) {
    e->SetCaret(r.CaretRow, r.CaretCol);
    e->ShowCaret();
  }
}

void TEditorUndoObj::Redo() {
  if (redoList_.empty()) return;
  TStoreEdit edit(owner_);
  IEditorStoreClient* e = owner_.ActiveEditor();
  if (e) e->HideCaret();
  // The record leaves the redo list first. The replay's NewUndoRecord runs with replaying_ set, so
  // the rest of the redo list stays.
  TUndoRecord r = std::move(redoList_.back());
  redoList_.pop_back();
  owner_.BeginUpdate();
  Replay(r, true);
  owner_.EndUpdate();
  if (e) {
    e->SetCaret(r.CaretRow, r.CaretCol);
    e->ShowCaret();
  }
}

}  // namespace pino
