/*
 * Implements the 1-based byte helpers, a row list of records whose edits fire OnChanging and
 * OnChange, and a lazily built table of byte offsets per row block. Every edit calls Changing,
 * then changes the rows, then calls RowChanged or RowsInserted/RowsDeleted to keep the offset
 * blocks in step, and finally calls Changed. BeginUpdate/EndUpdate nest, and they fold the
 * notifications of a whole batch into one pair. The attribute code turns a row into one character
 * per display cell, and TEditorAttributeArray walks those cells while tracking the matching byte.
 */
#include "editor/row_strings.h"

#include <algorithm>
#include <utility>

namespace pino {

EListError::EListError(int index)
    : EEditorError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")"), Index(index) {}

// --- Shift_JIS byte helpers ----------------------------------------------

int CountChar(std::string_view s, char c, int limit) {
  // A negative limit counts nothing, and a limit past the end is clipped to the string's size.
  const size_t n = std::min(s.size(), static_cast<size_t>(std::max(limit, 0)));
  return static_cast<int>(std::count(s.begin(), s.begin() + n, c));
}

namespace {
// 0 for a single byte, 1 for a first byte, 2 for a second byte (1-based i).
int ByteKindAt(std::string_view s, int i) {
  // Out-of-range indices give -1. The walk goes one character at a time from the start, because a
  // byte can only be classed as a second byte in context. When the first two bytes form a pair,
  // i=2 gives target 1, and p=0 with len 2 passes 1, so the result is 2.
  if (i < 1 || static_cast<size_t>(i) > s.size()) return -1;
  size_t p = 0;
  const size_t target = static_cast<size_t>(i - 1);
  while (p < target) {
    const size_t len = EditorCharLen(s, p);
    if (p + len > target) return 2;
    p += len;
  }
  // The target is a character start here, so it is a first byte only when a pair begins there.
  return IsDbcsPair(s, p) ? 1 : 0;
}
}  // namespace

bool IsLeadByteAt(std::string_view s, int i) { return ByteKindAt(s, i) == 1; }
bool IsTrailByteAt(std::string_view s, int i) { return ByteKindAt(s, i) == 2; }

unsigned char ByteAt(std::string_view s, int i) {
  // The index is 1-based, and any index outside 1..size gives 0.
  if (i < 1 || static_cast<size_t>(i) > s.size()) return 0;
  return static_cast<unsigned char>(s[i - 1]);
}

bool ContainsChar(std::string_view chars, std::string_view c) {
  // The match is made only at character starts and against a whole character. So a byte that is
  // the second half of a pair in chars never matches a single-byte c.
  if (c.empty() || c.size() > chars.size()) return false;
  for (size_t p = 0; p < chars.size();) {
    const size_t len = EditorCharLen(chars, p);
    if (chars.substr(p, len) == c) return true;
    p += len;
  }
  return false;
}

// --- TRowStringList ---------------------------------------------------------

size_t TRowStringList::CheckIndex(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return static_cast<size_t>(i);
}

// The capacity never drops below Count(). The rows are moved into a fresh vector reserved for n.
void TRowStringList::SetCapacity(int n) {
  if (n < Count()) n = Count();
  std::vector<TRowRecord> rows;
  rows.reserve(static_cast<size_t>(n));
  for (TRowRecord& r : rows_) rows.push_back(std::move(r));
  rows_ = std::move(rows);
  capacity_ = n;
}

void TRowStringList::Grow() {
  if (Count() < capacity_) return;
  // The capacity grows only when full. Above 64 it grows by a quarter, above 8 by 16, else by 4:
  // 100 becomes 125, 10 becomes 26, and 0 becomes 4.
  const int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
  capacity_ += delta;
  rows_.reserve(static_cast<size_t>(capacity_));
}

const std::string& TRowStringList::Get(int i) const { return rows_[CheckIndex(i)].Strings; }

void TRowStringList::Put(int i, std::string_view s) {
  const size_t k = CheckIndex(i);
  // Changing fires before the edit. RowChanged then marks the row's offset block for a recount
  // before Changed fires.
  Changing();
  rows_[k].Strings.assign(s);
  RowChanged(i);
  Changed();
}

int TRowStringList::Add(std::string_view s) {
  const int i = Count();
  Insert(i, s);
  return i;
}

// i may equal Count(), which appends.
void TRowStringList::Insert(int i, std::string_view s) {
  if (i < 0 || i > Count()) throw EListError(i);
  Changing();
  Grow();
  TRowRecord r;
  r.Strings.assign(s);
  rows_.insert(rows_.begin() + i, std::move(r));
  RowsInserted(i, 1);
  Changed();
}

void TRowStringList::InsertBlank(int i, int n) {
  if (i < 0 || i > Count()) throw EListError(i);
  // A non-positive n does nothing, but only after the index check.
  if (n <= 0) return;
  Changing();
  while (Count() + n > capacity_) capacity_ += capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
  rows_.reserve(static_cast<size_t>(capacity_));
  rows_.insert(rows_.begin() + i, static_cast<size_t>(n), TRowRecord{});
  RowsInserted(i, n);
  Changed();
}

void TRowStringList::DeleteRange(int i, int n) {
  if (n <= 0) return;
  // n of zero or less returns before the index is checked. The reported index is i when it is
  // negative, otherwise the last index asked for.
  if (i < 0 || i + n > Count()) throw EListError(i < 0 ? i : i + n - 1);
  Changing();
  rows_.erase(rows_.begin() + i, rows_.begin() + i + n);
  RowsDeleted(i, n);
  Changed();
}

void TRowStringList::Delete(int i) {
  const size_t k = CheckIndex(i);
  Changing();
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(k));
  RowsDeleted(i, 1);
  Changed();
}

void TRowStringList::Clear() {
  // An empty list with no capacity fires no notifications.
  if (rows_.empty() && capacity_ == 0) return;
  Changing();
  // Swapping with an empty vector releases the storage as well as the rows.
  std::vector<TRowRecord>().swap(rows_);
  capacity_ = 0;
  DropOffsets();
  Changed();
}

void TRowStringList::Exchange(int i, int j) {
  const size_t a = CheckIndex(i), b = CheckIndex(j);
  Changing();
  std::swap(rows_[a], rows_[b]);
  // Both rows now hold other text, so the offset blocks of both are marked for a recount.
  RowChanged(i);
  RowChanged(j);
  Changed();
}

std::string TRowStringList::Text() const {
  size_t n = 0;
  // Every row, the last included, is followed by CR LF, and the reserve matches the final length
  // exactly.
  for (const TRowRecord& r : rows_) n += r.Strings.size() + 2;
  std::string out;
  out.reserve(n);
  for (const TRowRecord& r : rows_) {
    out += r.Strings;
    out += "\r\n";
  }
  return out;
}

// CR LF, a lone CR and a lone LF each end a row, and a break at the very end adds no empty row.
// "a\r\nb" and "a\r\nb\r\n" both give the rows "a" and "b".
void TRowStringList::SetText(std::string_view text) {
  // Inside the batch every Clear and Add notification is held back, so only one
  // OnChanging/OnChange pair fires.
  BeginUpdate();
  Clear();
  size_t p = 0;
  while (p < text.size()) {
    size_t e = p;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    Add(text.substr(p, e - p));
    if (e < text.size() && text[e] == '\r') ++e;
    if (e < text.size() && text[e] == '\n') ++e;
    p = e;
  }
  EndUpdate();
}

void TRowStringList::BeginUpdate() {
  // Only the outermost BeginUpdate and EndUpdate change the state.
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TRowStringList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TRowStringList::SetUpdateState(bool updating) {
  if (updating) {
    // Changing fires before the lock is taken and Changed fires after it is released, so the batch
    // itself is still reported once.
    Changing();
    ++changeLock_;
  } else {
    --changeLock_;
    Changed();
  }
}

void TRowStringList::Changed() {
  if (changeLock_ == 0 && OnChange) OnChange(this);
}

void TRowStringList::Changing() {
  if (changeLock_ == 0 && OnChanging) OnChanging(this);
}

const std::string& TRowStringList::RowDataStr(int i) const { return rows_[CheckIndex(i)].RowDataStr; }
void TRowStringList::SetRowDataStr(int i, std::string_view s) { rows_[CheckIndex(i)].RowDataStr.assign(s); }
int32_t TRowStringList::RowData(int i) const { return rows_[CheckIndex(i)].RowData; }
void TRowStringList::SetRowData(int i, int32_t v) { rows_[CheckIndex(i)].RowData = v; }
uint32_t TRowStringList::RowAttribute1(int i) const { return rows_[CheckIndex(i)].Attribute1; }
void TRowStringList::SetRowAttribute1(int i, uint32_t v) {
  uint32_t& a = rows_[CheckIndex(i)].Attribute1;
  // Only a change in the low two bits marks the row's offset block for a recount. Other bits are
  // stored without notice.
  if (((a ^ v) & 3u) != 0) RowChanged(i);
  a = v;
}
uint32_t TRowStringList::RowAttribute2(int i) const { return rows_[CheckIndex(i)].Attribute2; }

// --- Offsets ------------------------------------------------------------------------------

namespace {
// Rows per block when the blocks are built; a block that grows past twice
// this is split.
constexpr int kOffsetBlockRows = 512;
}  // namespace

// Blocks are cut at 512 rows each and start dirty, so their lengths are computed on first use.
// 1100 rows give blocks of 512, 512 and 76.
void TRowStringList::BuildOffsets() const {
  blocks_.clear();
  for (int first = 0; first < Count(); first += kOffsetBlockRows)
    blocks_.push_back({std::min(kOffsetBlockRows, Count() - first), 0, true});
  offsetsBuilt_ = true;
}

// The sum of RowLength is cached until the block is dirtied. first must be the block's own first
// row.
int64_t TRowStringList::BlockLength(size_t block, int first) const {
  OffsetBlock& b = blocks_[block];
  if (b.dirty) {
    b.length = 0;
    for (int r = first; r < first + b.rows; ++r) b.length += RowLength(r);
    b.dirty = false;
  }
  return b.length;
}

// The scan is linear. A row past the end maps to the last block. With no blocks, 0 is returned and
// first stays 0.
size_t TRowStringList::BlockOf(int row, int& first) const {
  first = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    if (row < first + blocks_[b].rows || b + 1 == blocks_.size()) return b;
    first += blocks_[b].rows;
  }
  return 0;
}

// Nothing is tracked before the offsets are first built.
void TRowStringList::RowChanged(int i) const {
  if (!offsetsBuilt_ || blocks_.empty()) return;
  int first;
  blocks_[BlockOf(i, first)].dirty = true;
}

void TRowStringList::RowsInserted(int i, int n) {
  if (!offsetsBuilt_) return;
  // Offsets were built for an empty list. Dropping them lets the next query rebuild them.
  if (blocks_.empty()) {
    DropOffsets();
    return;
  }
  int first;
  const size_t b = BlockOf(i, first);
  OffsetBlock& block = blocks_[b];
  block.rows += n;
  block.dirty = true;
  // An oversized block is split into 512-row parts, so 1030 rows become 512, 512 and 6.
  if (block.rows > 2 * kOffsetBlockRows) {
    std::vector<OffsetBlock> parts;
    for (int left = block.rows; left > 0; left -= kOffsetBlockRows)
      parts.push_back({std::min(kOffsetBlockRows, left), 0, true});
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b), parts.begin(), parts.end());
  }
}

void TRowStringList::RowsDeleted(int i, int n) {
  if (!offsetsBuilt_) return;
  int first;
  size_t b = BlockOf(i, first);
  // A deletion may span blocks. It takes rows from the first block starting at offset at, then
  // from the start of each following block, and emptied blocks are removed.
  int at = i - first;
  while (n > 0 && b < blocks_.size()) {
    const int take = std::min(n, blocks_[b].rows - at);
    blocks_[b].rows -= take;
    blocks_[b].dirty = true;
    n -= take;
    at = 0;
    ++b;
  }
  std::erase_if(blocks_, [](const OffsetBlock& x) { return x.rows <= 0; });
  // Rows left over mean the blocks did not cover the range, so the offsets are rebuilt on the next
  // query.
  if (n > 0) DropOffsets();
}

// row is clamped, so Count() gives the total length. Whole blocks before the row use their cached
// lengths, and only the rows of the row's own block are summed one by one. Row 600 with blocks of
// 512 takes block 0's length plus rows 512 to 599.
int64_t TRowStringList::OffsetOfRow(int row) const {
  row = std::clamp(row, 0, Count());
  if (!offsetsBuilt_) BuildOffsets();
  int64_t offset = 0;
  int first = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const int rows = blocks_[b].rows;
    if (row < first + rows) {
      for (int r = first; r < row; ++r) offset += RowLength(r);
      return offset;
    }
    offset += BlockLength(b, first);
    first += rows;
  }
  return offset;
}

// rest receives the offset inside the returned row. Rows of length zero can never be returned. An
// offset at or past the total gives Count(), with rest holding the excess.
int TRowStringList::RowAtOffset(int64_t offset, int64_t& rest) const {
  if (!offsetsBuilt_) BuildOffsets();
  int first = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const int64_t length = BlockLength(b, first);
    if (offset < length) {
      for (int r = first; r < first + blocks_[b].rows; ++r) {
        const int64_t w = RowLength(r);
        if (offset < w) {
          rest = offset;
          return r;
        }
        offset -= w;
      }
    } else {
      offset -= length;
    }
    first += blocks_[b].rows;
  }
  rest = offset;
  return Count();
}
void TRowStringList::SetRowAttribute2(int i, uint32_t v) { rows_[CheckIndex(i)].Attribute2 = v; }

// --- TRowAttributeStringList --------------------------------------------------

TRowParseState TRowAttributeStringList::GetRowParseState(int i) const {
  // Some fields are narrowed to bytes on the way into the state.
  TRowParseState s;
  s.RowKind = static_cast<uint8_t>(RowKind(i));
  s.PrevRowKind = static_cast<uint8_t>(PrevRowKind(i));
  s.BracketIndex = BracketIndex(i);
  s.ElementState = ElementState(i);
  s.CarriedBytes = CarriedBytes(i);
  s.ExtraState = ExtraState(i);
  s.CarriedToken = static_cast<uint8_t>(CarriedToken(i));
  s.SubState = static_cast<uint8_t>(SubState(i));
  s.RowDataStr = RowDataStr(i);
  return s;
}

void TRowAttributeStringList::PutRowParseState(int i, const TRowParseState& s) {
  SetPrevRowKind(i, s.PrevRowKind);
  SetBracketIndex(i, s.BracketIndex);
  SetElementState(i, s.ElementState);
  SetCarriedBytes(i, s.CarriedBytes);
  SetExtraState(i, s.ExtraState);
  SetCarriedToken(i, s.CarriedToken);
  SetSubState(i, s.SubState);
  SetRowDataStr(i, s.RowDataStr);
}

// Rows are first added blank, one per LF plus one when the text does not end in LF, and are then
// filled with Put. "a\nb\n" counts 2 rows. Extra rows from lone CRs are appended with Add.
void SetRowsFromText(std::string_view text, TRowStringList& strings) {
  strings.BeginUpdate();
  strings.Clear();
  if (!text.empty()) {
    const int rows = CountChar(text, '\n', static_cast<int>(text.size())) + (text.back() != '\n' ? 1 : 0);
    for (int i = 0; i < rows; ++i) strings.Add("");
    int row = 0;
    size_t p = 0;
    while (p < text.size()) {
      size_t e = p;
      while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
      if (row < strings.Count())
        strings.Put(row, text.substr(p, e - p));
      else
        strings.Add(text.substr(p, e - p));
      ++row;
      if (e < text.size() && text[e] == '\r') ++e;
      if (e < text.size() && text[e] == '\n') ++e;
      p = e;
    }
  }
  strings.EndUpdate();
}

// --- Cell attribute strings ---------------------------------------------------

std::string StrToAttributes(std::string_view s, const TAttributeOptions& options) {
  std::string attr;
  StrToAttributes(s, options, attr);
  return attr;
}

void StrToAttributes(std::string_view s, const TAttributeOptions& options, std::string& attr) {
  // When wrapping, at most WrapByte plus 3 cells are made, else 1000. Tab fill may go past the
  // limit. tab and wrap are at least 1, so the modulo never divides by zero.
  const size_t limit = options.WordWrap ? static_cast<size_t>(std::max(options.WrapByte, 0)) + 3 : 1000;
  const int tab = std::max(options.TabSpaceCount, 1);
  const int wrap = std::max(options.WrapByte, 1);
  attr.clear();
  attr.reserve(std::min(limit, s.size() + 8));
  for (size_t i = 0; i < s.size() && attr.size() < limit;) {
    // A pair gives the cells 4 and 5. A single byte gives 2 if it is a delimiter, else 1. A tab
    // also gets 3 cells that fill to the next tab stop, clipped at the wrap edge. With a tab width
    // of 4 and a tab at cell 1, width is 3, so the tab cell is followed by two fill cells.
    if (IsDbcsPair(s, i)) {
      attr += "45";
      i += 2;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int pos = static_cast<int>(attr.size());
    attr += options.Delimiters.test(c) ? '2' : '1';
    if (c == '\t') {
      int width = tab - pos % tab;
      if (options.WordWrap) width = std::min(width, wrap - pos % wrap);
      attr.append(static_cast<size_t>(std::max(width - 1, 0)), '3');
    }
    ++i;
  }
}

TEditorAttributeArray::TEditorAttributeArray(std::string_view text, std::string_view attr)
    : text_(text), attr_(attr) {
  // The appended 0 is the end sentinel. Next moves onto the first cell.
  attr_ += '0';
  Next();
}

void TEditorAttributeArray::Next() {
  // Once on the sentinel, the cursor stays there.
  if (Cur == '0' && Cell > 0) return;
  if (Cell >= static_cast<int>(attr_.size())) return;
  ++Cell;
  Cur = attr_[static_cast<size_t>(Cell - 1)];
  // Fill cells share the tab's byte, so ByteIndex (1-based) stays put on them. On a 5 cell it
  // points at the pair's second byte.
  if (Cur != '3') ++ByteIndex;
}

void TEditorAttributeArray::Prev() {
  // Cell 1 is the first cell, and nothing lies before it.
  if (Cell <= 1) return;
  // A step back leaves a byte only when the cell being left has one: fill
  // cells of a tab share the tab's byte, so moving from the first fill cell
  // onto the tab keeps the index on the tab.
  const char old = Cur;
  --Cell;
  Cur = attr_[static_cast<size_t>(Cell - 1)];
  if (old != '3') --ByteIndex;
}

void TEditorAttributeArray::MoveTo(int n) {
  while (Cur != '0' && Cell < n) Next();
  while (Cell >= 2 && Cell > n) Prev();
}

std::string TEditorAttributeArray::CurChar() const {
  auto byteAt = [&](int i) -> std::string {
    if (i < 1 || static_cast<size_t>(i) > text_.size()) return {};
    return std::string(1, text_[static_cast<size_t>(i - 1)]);
  };
  // Bytes outside the text read as empty. A 4 cell returns the pair that starts at ByteIndex, and
  // a 5 cell returns the pair that ends there.
  switch (Cur) {
    case '0':
      return {};
    case '4':
      return byteAt(ByteIndex) + byteAt(ByteIndex + 1);
    case '5':
      return byteAt(ByteIndex - 1) + byteAt(ByteIndex);
    default:
      return byteAt(ByteIndex);
  }
}

std::string TEditorAttributeArray::NextChar() {
  // The cursor is saved and restored, so peeking never moves it.
  const char cur = Cur;
  const int cell = Cell, byteIndex = ByteIndex;
  Next();
  std::string c = CurChar();
  Cur = cur;
  Cell = cell;
  ByteIndex = byteIndex;
  return c;
}

}  // namespace pino
