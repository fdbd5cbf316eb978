// Rows, the table structure and the CSV text format.
#include "textdata/csv_db.h"

#include <algorithm>
#include <array>
#include <cstring>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

const std::string kEmpty;

// A cell in memory and the comma that follows it in the table's text.
constexpr size_t kCellBytes = sizeof(std::string) + 1;

bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimBlankBytes(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankByte(s[b])) ++b;
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return s.substr(b, e - b);
}

[[noreturn]] void ThrowListIndex(int index) {
  throw ETextError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")");
}

// Appends one cell as CSV: quoted when it holds a double quote (each one
// doubled), a comma, CR, LF or the letters "ID" (a file that starts with ID
// is taken for another format by spreadsheets). Characters are stepped whole,
// so a trail byte never counts.
void AppendCsvCell(std::string& out, std::string_view cell) {
  bool quote = false, needsQuotes = false;
  for (size_t p = 0; p < cell.size();) {
    size_t len = CharLen(cell, p);
    if (len == 1) {
      char c = cell[p];
      if (c == '"') {
        quote = true;
        break;
      }
      if (c == ',' || c == '\r' || c == '\n' || (c == 'I' && p + 1 < cell.size() && cell[p + 1] == 'D')) {
        needsQuotes = true;
      }
    }
    p += len;
  }
  if (quote) {
    out += '"';
    for (size_t p = 0; p < cell.size();) {
      size_t len = CharLen(cell, p);
      if (len == 1 && cell[p] == '"') out += '"';
      out.append(cell.substr(p, len));
      p += len;
    }
    out += '"';
  } else if (needsQuotes) {
    out += '"';
    out.append(cell);
    out += '"';
  } else {
    out.append(cell);
  }
}

// A text of many megabytes is about to be filled from end to end. Its pages
// are asked for as huge pages where the system has them, and faulted in with
// one call rather than one trap per page: the first touch of fresh memory is
// most of the cost of writing a large table.
void PrefaultBuffer(char* data, size_t size) {
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
  constexpr size_t kLarge = size_t{1} << 22;
  if (size < kLarge) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (end <= begin) return;
  // Both are advice: a kernel without them answers EINVAL and nothing changes.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

// --- CSV reading -------------------------------------------------------------
//
// A field: spaces before it are skipped; a double quote there opens a quoted
// field, in which commas and line breaks are text. Inside any field "" is one
// quote, and a quote followed (after spaces) by a comma, a line break or the
// end closes the field (spaces after it stay for the next field); any other
// quote is text. A comma after the field is taken with it. The cell is the
// field's text trimmed of bytes <= 0x20. Double-byte characters are stepped
// whole: a lead byte takes the byte after it, whatever it is.

// Byte classes of the scan: text, lead byte, or one of the four bytes a
// field stops at (trail bytes are 0x40 and up, so never one of them).
enum : uint8_t { kText = 0, kLead = 1, kStop = 2 };

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) t[b] = kLead;
  }
  t['"'] = t[','] = t['\r'] = t['\n'] = kStop;
  return t;
}
constexpr std::array<uint8_t, 256> kByteClass = MakeByteClasses();

// From p (a character start) to the first stop byte, the end, or a lead byte
// that is the text's last byte.
inline size_t SkipText(const char* t, size_t p, size_t n) {
  for (;;) {
    // Eight bytes at a time while none is a stop byte or has the high bit:
    // most cells are ASCII runs.
    while (p + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, t + p, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
      auto hasByte = [&](unsigned char b) {
        const uint64_t x = w ^ (kOnes * b);
        return (x - kOnes) & ~x & kHigh;
      };
      if ((w & kHigh) | hasByte('"') | hasByte(',') | hasByte('\r') | hasByte('\n')) break;
      p += 8;
    }
    while (p < n && kByteClass[static_cast<unsigned char>(t[p])] == kText) ++p;
    if (p >= n) return n;
    const uint8_t cls = kByteClass[static_cast<unsigned char>(t[p])];
    if (cls == kStop) return p;
    if (p + 1 >= n) return p;
    p += 2;
  }
}

// True when "ID" starts at a character of text[from, to) (from is one).
bool HasLettersID(std::string_view text, size_t from, size_t to) {
  const std::string_view s = text.substr(from, to - from);
  for (size_t k = s.find("ID"); k != std::string_view::npos; k = s.find("ID", k + 1)) {
    // "I" starts a character unless an odd run of lead-range bytes is
    // right before it: bytes outside that range always end a character.
    size_t run = 0;
    while (run < k && IsLeadByte(static_cast<unsigned char>(s[k - 1 - run]))) ++run;
    if (run % 2 == 0) return true;
  }
  return false;
}

struct Field {
  size_t begin = 0, end = 0;  // the cell's bytes, trimmed
  bool pairs = false;         // "" inside: each pair stands for one quote
  bool plain = false;         // the writer gives back the field's bytes as they are
  bool comma = false;         // a comma after the field was taken
};

// Reads the field at p (not the end of the text); returns where the next one
// starts.
size_t ReadField(std::string_view text, size_t p, Field& f) {
  const char* t = text.data();
  const size_t n = text.size();
  const size_t rawBegin = p;
  while (p < n && t[p] == ' ') ++p;
  bool quoted = false;
  if (p < n && t[p] == '"') {
    quoted = true;
    ++p;
  }
  const size_t start = p;
  size_t stop = n;
  bool pairs = false, lone = false, closed = false, breaks = false, leadAtEnd = false;
  for (;;) {
    p = SkipText(t, p, n);
    if (p >= n) break;
    const char c = t[p];
    if (c == '"') {
      if (p + 1 < n && t[p + 1] == '"') {
        pairs = true;
        p += 2;
        continue;
      }
      size_t q = p + 1;
      while (q < n && t[q] == ' ') ++q;
      if (q == n || t[q] == '\n' || t[q] == '\r' || t[q] == ',') {
        stop = p++;  // the closing quote; spaces after it stay
        closed = true;
        break;
      }
      lone = true;
      ++p;
    } else if (c == ',' || c == '\r' || c == '\n') {
      if (!quoted) {
        stop = p;
        break;
      }
      breaks = true;
      ++p;
    } else {
      leadAtEnd = true;  // a lead byte as the last byte ends the field
      p = n;
      break;
    }
  }
  const size_t after = p;
  f.comma = p < n && t[p] == ',';
  if (f.comma) ++p;
  size_t b = start, e = stop;
  while (b < e && IsBlankByte(t[b])) ++b;
  while (e > b && IsBlankByte(t[e - 1])) --e;
  f.begin = b;
  f.end = e;
  f.pairs = pairs;
  // Plain: nothing skipped or trimmed, and the writer would quote the cell
  // exactly when it is quoted here.
  bool plain = !leadAtEnd && !lone && b == start && e == stop && start == rawBegin + (quoted ? 1 : 0);
  if (plain) {
    if (quoted) {
      plain = closed && after == stop + 1 && (pairs || breaks || HasLettersID(text, start, stop));
    } else {
      plain = !pairs && !closed && !HasLettersID(text, start, stop);
    }
  }
  f.plain = plain;
  return p;
}

// Reads the row at p (not the end of the text) up to its line break.
size_t ReadRow(std::string_view text, size_t p, uint32_t& count, bool& plain) {
  count = 0;
  plain = true;
  bool comma = false;
  const size_t n = text.size();
  while (p < n) {
    Field f;
    p = ReadField(text, p, f);
    ++count;
    plain = plain && f.plain;
    comma = f.comma;
    if (p < n && (text[p] == '\n' || text[p] == '\r')) break;
  }
  // A comma before the line break ends the row without a cell after it.
  if (comma) plain = false;
  return p;
}

// After a row: a "," or CR, then an LF, end the line.
size_t SkipLineEnd(std::string_view text, size_t p) {
  if (p < text.size() && (text[p] == ',' || text[p] == '\r')) ++p;
  if (p < text.size() && text[p] == '\n') ++p;
  return p;
}

// The cell of a field: its bytes when it holds no "", else a copy in scratch
// with each pair made one quote.
std::string_view CellOf(std::string_view text, const Field& f, std::string& scratch) {
  const std::string_view raw = text.substr(f.begin, f.end - f.begin);
  if (!f.pairs) return raw;
  scratch.clear();
  scratch.reserve(raw.size());
  for (size_t p = 0; p < raw.size();) {
    if (raw[p] == '"' && p + 1 < raw.size() && raw[p + 1] == '"') {
      scratch += '"';
      p += 2;
      continue;
    }
    const size_t len = CharLen(raw, p);
    scratch.append(raw.data() + p, len);
    p += len;
  }
  return scratch;
}

// The digits of a row kept as a whole number.
std::string_view WholeDigits(int64_t whole, std::string& scratch) {
  FormatIntegerTo(scratch, whole);
  return scratch;
}

// The cells of the first line of a text, as their own row.
TCsvCells ReadLineCells(std::string_view line) {
  TCsvCells row;
  std::string scratch;
  size_t p = 0;
  while (p < line.size()) {
    Field f;
    p = ReadField(line, p, f);
    row.Add(CellOf(line, f, scratch));
    if (p < line.size() && (line[p] == '\n' || line[p] == '\r')) break;
  }
  return row;
}

}  // namespace

namespace {

// Bytes the process can have at most: physical memory, or its address-space
// or data limit where that is lower.
uint64_t MemoryLimit() {
  static const uint64_t limit = [] {
    uint64_t bytes = UINT64_MAX;
#if __has_include(<sys/mman.h>)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      struct rlimit lim {};
      if (getrlimit(resource, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) bytes = std::min<uint64_t>(bytes, lim.rlim_cur);
    }
#endif
    return bytes;
  }();
  return limit;
}

}  // namespace

void AppendCsvCellText(std::string& out, std::string_view cell) { AppendCsvCell(out, cell); }

void CheckIndexFits(int64_t index, uint64_t entries, size_t entryBytes) {
  if (entryBytes == 0 || entries <= MemoryLimit() / entryBytes) return;
  throw ETextError("インデックスが大きすぎて、メモリに収まりません (" + std::to_string(index) + ")");
}

// --- TCsvCells ---------------------------------------------------------------

const std::string& TCsvCells::GetCellText(int index) const {
  if (index < 0 || index >= Count()) return kEmpty;
  return cells_[index];
}

void TCsvCells::SetCellText(int index, std::string_view text) {
  if (index < 0) return;
  if (index >= Count()) {
    CheckIndexFits(index, static_cast<uint64_t>(index) + 1, kCellBytes);
    cells_.resize(static_cast<size_t>(index) + 1);
  }
  cells_[index].assign(text);
}

void TCsvCells::InsertCell(int index, std::string_view text) {
  if (index < 0) return;
  CheckIndexFits(index, static_cast<uint64_t>(index) + 1, kCellBytes);
  if (index > Count()) cells_.resize(index);
  cells_.insert(cells_.begin() + index, std::string(text));
}

void TCsvCells::DeleteCell(int index) {
  if (index < 0 || index >= Count()) return;
  cells_.erase(cells_.begin() + index);
}

void TCsvCells::MoveCell(int from, int to) {
  if (from == to) return;
  if (from < 0 || from >= Count()) ThrowListIndex(from);
  if (to < 0 || to >= Count()) ThrowListIndex(to);
  if (from < to) {
    std::rotate(cells_.begin() + from, cells_.begin() + from + 1, cells_.begin() + to + 1);
  } else {
    std::rotate(cells_.begin() + to, cells_.begin() + from, cells_.begin() + from + 1);
  }
}

int TCsvCells::IndexOf(std::string_view text) const {
  if (text.empty()) return -1;
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i] == text) return static_cast<int>(i);
  }
  return -1;
}

void TCsvCells::TrimTrailingBlankCells() {
  while (!cells_.empty() && TrimBlankBytes(cells_.back()).empty()) cells_.pop_back();
}

std::string TCsvCells::GetRowText() const {
  std::string out;
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (i) out += ',';
    AppendCsvCell(out, cells_[i]);
  }
  return out;
}

// --- Row entries -------------------------------------------------------------

TCsvDbBase::RowSlot::RowSlot(TCsvCells cells) : own(new TCsvCells(std::move(cells))), kind(kOwned) {}

TCsvDbBase::RowSlot::RowSlot(const RowSlot& other) : span(other.span), count(other.count), kind(other.kind), plain(other.plain) {
  if (kind == kOwned) own = new TCsvCells(*other.own);
  if (kind == kWhole) whole = other.whole;
}

TCsvDbBase::RowSlot::RowSlot(RowSlot&& other) noexcept
    : span(other.span), count(other.count), kind(other.kind), plain(other.plain) {
  if (kind == kOwned) own = other.own;
  if (kind == kWhole) whole = other.whole;
  other.kind = kMissing;
}

TCsvDbBase::RowSlot& TCsvDbBase::RowSlot::operator=(const RowSlot& other) {
  if (this != &other) *this = RowSlot(other);
  return *this;
}

TCsvDbBase::RowSlot& TCsvDbBase::RowSlot::operator=(RowSlot&& other) noexcept {
  if (this != &other) {
    if (kind == kOwned) delete own;
    span = other.span;
    if (other.kind == kOwned) own = other.own;
    if (other.kind == kWhole) whole = other.whole;
    count = other.count;
    kind = other.kind;
    plain = other.plain;
    other.kind = kMissing;
  }
  return *this;
}

TCsvDbBase::RowSlot::~RowSlot() {
  if (kind == kOwned) delete own;
}

void TCsvDbBase::RowSlot::MakeOwned(TCsvCells* cells) {
  if (kind == kOwned) delete own;
  own = cells;
  kind = kOwned;
  count = 0;
  plain = false;
}

void TCsvDbBase::VisitCells(const RowSlot& row, void (*visit)(void*, std::string_view), void* fn) const {
  if (row.kind == RowSlot::kOwned) {
    for (const std::string& cell : row.own->Cells()) visit(fn, cell);
  } else if (row.kind == RowSlot::kView) {
    const std::string_view text = *text_;
    std::string scratch;
    size_t p = row.span.begin;
    for (uint32_t i = 0; i < row.count; ++i) {
      Field f;
      p = ReadField(text, p, f);
      visit(fn, CellOf(text, f, scratch));
    }
  } else if (row.kind == RowSlot::kWhole) {
    std::string scratch;
    visit(fn, WholeDigits(row.whole, scratch));
  }
}

TCsvCells& TCsvDbBase::OwnRow(size_t index) const {
  RowSlot& row = rows_[index];
  if (row.kind != RowSlot::kOwned) {
    auto cells = std::make_unique<TCsvCells>();
    if (row.kind == RowSlot::kView || row.kind == RowSlot::kWhole) {
      cells->Cells().reserve(row.kind == RowSlot::kView ? row.count : 1);
      ForEachCell(row, [&](std::string_view cell) { cells->Add(cell); });
    }
    row.MakeOwned(cells.release());
  }
  return *row.own;
}

void TCsvDbBase::TrimTrailingBlankCells(size_t index) {
  RowSlot& row = rows_[index];
  if (row.kind == RowSlot::kOwned) {
    row.own->TrimTrailingBlankCells();
  } else if (row.kind == RowSlot::kView) {
    // Cells read from text are trimmed already: blank means empty, and the
    // row simply reads fewer of them.
    uint32_t kept = 0, i = 0;
    ForEachCell(row, [&](std::string_view cell) {
      ++i;
      if (!cell.empty()) kept = i;
    });
    if (kept != row.count) {
      row.count = kept;
      row.plain = false;
    }
  }
}

// --- TCsvDbBase --------------------------------------------------------------

int TCsvDbBase::MaxColCount() const {
  int n = 0;
  for (size_t r = 0; r < rows_.size(); ++r) n = std::max(n, CellCount(static_cast<int>(r)));
  return n;
}

bool TCsvDbBase::HasRow(int index) const { return index >= 0 && index < RowCount() && Present(index); }

int TCsvDbBase::CellCount(int index) const {
  if (index < 0 || index >= RowCount()) return 0;
  const RowSlot& row = rows_[index];
  if (row.kind == RowSlot::kView) return static_cast<int>(row.count);
  if (row.kind == RowSlot::kWhole) return 1;
  return row.kind == RowSlot::kOwned ? row.own->Count() : 0;
}

const TCsvCells* TCsvDbBase::GetRow(int index) const {
  if (!HasRow(index)) return nullptr;
  return &OwnRow(index);
}

TCsvCells* TCsvDbBase::GetRow(int index) {
  if (!HasRow(index)) return nullptr;
  return &OwnRow(index);
}

void TCsvDbBase::GrowRows(int index) {
  CheckIndexFits(index, static_cast<uint64_t>(index) + 1, sizeof(RowSlot) + 2);
  rows_.resize(static_cast<size_t>(index) + 1);
}

void TCsvDbBase::SetRow(int index, TCsvCells row) {
  if (index < 0) return;
  if (index >= RowCount()) GrowRows(index);
  rows_[index] = RowSlot(std::move(row));
}

std::string TCsvDbBase::GetCell(int column, int row) const {
  std::string scratch;
  const std::string_view cell = CellView(column, row, scratch);
  return cell.data() == scratch.data() ? std::move(scratch) : std::string(cell);
}

std::string_view TCsvDbBase::CellView(int column, int row, std::string& scratch) const {
  if (column < 0 || row < 0 || row >= RowCount()) return {};
  const RowSlot& slot = rows_[row];
  if (slot.kind == RowSlot::kOwned) return slot.own->GetCellText(column);
  if (slot.kind == RowSlot::kWhole) return column == 0 ? WholeDigits(slot.whole, scratch) : std::string_view();
  if (slot.kind != RowSlot::kView || column >= static_cast<int>(slot.count)) return {};
  const std::string_view text = *text_;
  size_t p = slot.span.begin;
  Field f;
  for (int i = 0; i <= column; ++i) p = ReadField(text, p, f);
  return CellOf(text, f, scratch);
}

void TCsvDbBase::SetCell(int column, int row, std::string_view text) {
  if (row < 0) return;
  if (row >= RowCount()) GrowRows(row);
  if (column >= 0 && rows_[row].kind == RowSlot::kView && column < static_cast<int>(rows_[row].count)) {
    // Writing what the cell holds already keeps the row in the buffer.
    std::string scratch;
    if (CellView(column, row, scratch) == text) return;
  }
  OwnRow(row).SetCellText(column, text);
}

std::string TCsvDbBase::GetRowText(int index) const {
  if (!HasRow(index)) return std::string();
  const RowSlot& row = rows_[index];
  if (row.kind == RowSlot::kOwned) return row.own->GetRowText();
  if (row.kind == RowSlot::kWhole) {
    std::string digits;
    FormatIntegerTo(digits, row.whole);
    return digits;
  }
  if (row.plain) return text_->substr(row.span.begin, row.span.length);
  std::string out;
  bool first = true;
  ForEachCell(row, [&](std::string_view cell) {
    if (!first) out += ',';
    first = false;
    AppendCsvCell(out, cell);
  });
  return out;
}

void TCsvDbBase::SetRowText(int index, std::string_view line) { SetRow(index, ReadLineCells(line)); }

void TCsvDbBase::SetRowWhole(int index, int64_t whole) {
  if (index < 0) return;
  if (index >= RowCount()) GrowRows(index);
  RowSlot& row = rows_[index];
  if (row.kind == RowSlot::kOwned) delete row.own;
  row.whole = whole;
  row.kind = RowSlot::kWhole;
  row.count = 1;
  row.plain = false;
}

bool TCsvDbBase::RowWhole(int index, int64_t& out) const {
  if (index < 0 || index >= RowCount() || rows_[index].kind != RowSlot::kWhole) return false;
  out = rows_[index].whole;
  return true;
}

std::string TCsvDbBase::GetCsvText() const {
  const int n = MaxColCount();
  std::string out;
  // Exact for rows written as they were read; room for quotes elsewhere.
  size_t estimate = 0, slack = 0;
  for (const RowSlot& row : rows_) {
    estimate += 2;
    if (row.kind == RowSlot::kView && row.plain && static_cast<int>(row.count) == n) {
      estimate += row.span.length;
    } else if (row.kind == RowSlot::kView) {
      slack += row.span.length + static_cast<size_t>(n);
    } else {
      slack += static_cast<size_t>(n);
      if (row.kind == RowSlot::kWhole) slack += 20;
      if (row.kind == RowSlot::kOwned) {
        for (const std::string& cell : row.own->Cells()) slack += cell.size();
      }
    }
  }
  out.reserve(estimate + slack + slack / 16);
  PrefaultBuffer(out.data(), out.capacity());
  for (const RowSlot& row : rows_) {
    if (row.kind == RowSlot::kView && row.plain && static_cast<int>(row.count) == n) {
      // The row's bytes are its written form already.
      out.append(text_->data() + row.span.begin, row.span.length);
    } else if (row.kind != RowSlot::kMissing) {
      int c = 0;
      ForEachCell(row, [&](std::string_view cell) {
        if (c >= n) return;
        if (c++) out += ',';
        AppendCsvCell(out, cell);
      });
      for (; c < n; ++c) {
        if (c) out += ',';
      }
    }
    out += "\r\n";
  }
  return out;
}

void TCsvDbBase::SetCsvText(std::string_view text) { TakeCsvText(std::string(text)); }

void TCsvDbBase::TakeCsvText(std::string text) {
  rows_.clear();
  text_ = std::make_shared<const std::string>(std::move(text));
  ParseText();
}

void TCsvDbBase::ParseText() {
  const std::string_view text = *text_;
  // Room for one entry per line: a few more than needed when cells hold
  // line breaks, never a reallocation.
  size_t lines = 1;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
       ++p) {
    ++lines;
  }
  rows_.reserve(lines);
  // Spans are 32-bit: the rows of a text beyond that get their own cells.
  const bool views = text.size() <= UINT32_MAX;
  size_t p = 0;
  while (p < text.size()) {
    const size_t start = p;
    uint32_t count = 0;
    bool plain = false;
    p = ReadRow(text, p, count, plain);
    RowSlot& row = rows_.emplace_back();
    if (views) {
      row.kind = RowSlot::kView;
      row.span = {static_cast<uint32_t>(start), static_cast<uint32_t>(p - start)};
      row.count = count;
      row.plain = plain;
    } else {
      row.MakeOwned(new TCsvCells(ReadLineCells(text.substr(start))));
    }
    p = SkipLineEnd(text, p);
  }
}

void TCsvDbBase::DeleteRow(int index) {
  if (index < 0 || index >= RowCount()) return;
  rows_.erase(rows_.begin() + index);
}

void TCsvDbBase::DeleteColumn(int column) {
  if (column < 0) return;
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (column < CellCount(static_cast<int>(r))) OwnRow(r).DeleteCell(column);
  }
}

void TCsvDbBase::InsertColumn(int column, const TCsvCells* values) {
  if (column < 0) return;
  uint64_t present = 0;
  for (size_t i = 0; i < rows_.size(); ++i) present += Present(i) ? 1 : 0;
  CheckIndexFits(column, (static_cast<uint64_t>(column) + 1) * present, kCellBytes);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!Present(i)) continue;
    OwnRow(i).InsertCell(column, values ? values->GetCellText(static_cast<int>(i)) : kEmpty);
  }
}

void TCsvDbBase::MoveColumn(int from, int to) {
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (Present(r) && from != to) OwnRow(r).MoveCell(from, to);
  }
}

void TCsvDbBase::ReverseRows() {
  if (rows_.empty()) return;
  std::reverse(rows_.begin() + std::min<size_t>(FirstDataRow(), rows_.size()), rows_.end());
}

void TCsvDbBase::Assign(const TCsvDbBase& source) {
  if (&source != this) {
    rows_ = source.rows_;
    text_ = source.text_;
  }
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (!Present(r)) OwnRow(r);
  }
}

}  // namespace pino
