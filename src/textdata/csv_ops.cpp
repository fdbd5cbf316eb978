// Table operations: tab-separated text, HTML output, searches, pickups,
// sorts, transposition, key merge, duplicate removal and trimming.
#include <algorithm>
#include <charconv>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "platform/text.h"
#include "textdata/csv_db.h"
#include "textdata/date_value.h"
#include "textdata/sjis_string.h"
#include "textdata/wildcard.h"

namespace pino {

namespace {

// Position of the next "sep" at or after pos, stepping whole characters (a
// delimiter byte right after a lead byte belongs to that character).
size_t FindSeparator(std::string_view text, size_t pos, std::string_view sep) {
  while (pos < text.size()) {
    if (text.compare(pos, sep.size(), sep) == 0) return pos;
    pos += CharLen(text, pos);
  }
  return std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view key) { return JPosEx(key, text, 1) > 0; }

// A cell that is no number counts as 0, the lone "." that the number reader
// rejects included: one odd cell must not stop a sort.
double CellNumber(std::string_view text) {
  // Most cells are plain ASCII decimals ("-123.45"): read them as the number
  // reader would, without its copies (same digits, same conversion).
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  const size_t begin = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  if (i == text.size() && i - begin >= 2 && i <= 254) {
    double v = 0;
    const auto res = std::from_chars(text.data() + begin, text.data() + i, v, std::chars_format::general);
    if (res.ec == std::errc() && res.ptr == text.data() + i) return (negative && v != 0) ? -v : v;
  }
  try {
    return StrToNumber(text);
  } catch (const ETextError&) {
    return 0;
  }
}

}  // namespace

// --- Tab-separated text and HTML ----------------------------------------------

void TCsvDb::SetTsvText(std::string_view text) {
  Clear();
  size_t pos = 0;
  int row = 0;
  while (pos < text.size()) {
    size_t end = FindSeparator(text, pos, "\r\n");
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 2;
    size_t cp = 0;
    int col = 0;
    while (cp < line.size()) {
      size_t tab = FindSeparator(line, cp, "\t");
      std::string_view cell = line.substr(cp, tab == std::string_view::npos ? std::string_view::npos : tab - cp);
      cp = tab == std::string_view::npos ? line.size() : tab + 1;
      SetCell(col++, row, cell);
    }
    ++row;
  }
}

std::string TCsvDb::GetTsvText() const {
  const int n = MaxColCount();
  std::string out;
  for (int r = 0; r < RowCount(); ++r) {
    for (int c = 0; c < n; ++c) {
      if (c) out += '\t';
      out += GetCell(c, r);
    }
    out += "\r\n";
  }
  return out;
}

std::string TCsvDb::ToHtmlTable(std::string_view options) const {
  const int n = MaxColCount();
  std::string out = "<TABLE ";
  out.append(options);
  out += ">\r\n";
  for (int r = 0; r < RowCount(); ++r) {
    out += "<TR>";
    for (int c = 0; c < n; ++c) {
      out += "<TD>";
      out += GetCell(c, r);
      out += "</TD>";
    }
    out += "</TR>\r\n";
  }
  out += "</TABLE>";
  return out;
}

// --- Searches ------------------------------------------------------------------

int TCsvDb::FindRowEqual(std::string_view key, int column, int start) const {
  std::string scratch;
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    if (!Present(r)) continue;
    if (column >= 0) {
      if (CellView(column, r, scratch) == key) return r;
    } else {
      bool found = false;
      ForEachCell(rows_[r], [&](std::string_view cell) { found = found || cell == key; });
      if (found) return r;
    }
  }
  return -1;
}

// Character-aware, as everywhere else: a key never matches at a trail byte.
int TCsvDb::FindRowContaining(std::string_view key, int column, int start) const {
  std::string scratch;
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    if (!Present(r)) continue;
    if (column >= 0 ? Contains(CellView(column, r, scratch), key) : Contains(GetRowText(r), key)) return r;
  }
  return -1;
}

int TCsvDb::FindRowWild(std::string_view pattern, int column, int start) const {
  TWString compiled(pattern);
  std::string scratch;
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    if (!Present(r)) continue;
    if (column >= 0 ? compiled.Match(CellView(column, r, scratch)) : compiled.Match(GetRowText(r))) return r;
  }
  return -1;
}

int TCsvDb::FindRowByText(std::string_view line, int start) const {
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    if (GetRowText(r) == line) return r;
  }
  return -1;
}

int TCsvDb::FieldIndex(std::string_view name) const {
  if (name.empty() || !HasRow(0)) return -1;
  int index = 0, found = -1;
  ForEachCell(rows_[0], [&](std::string_view cell) {
    if (found < 0 && cell == name) found = index;
    ++index;
  });
  return found;
}

// --- Pickups -------------------------------------------------------------------

TCsvDb TCsvDb::HeaderCopy() const {
  TCsvDb out;
  out.text_ = text_;
  if (HasFieldNames && !rows_.empty()) out.rows_.push_back(rows_[0]);
  return out;
}

TCsvDb TCsvDb::PickupImpl(int column, std::string_view key, bool exact) const {
  TCsvDb out = HeaderCopy();
  if (column < 0) return out;
  const bool wild = HasWildcardChars(key);
  TWString pattern;
  if (wild) pattern.Compile(key);
  std::string scratch;
  for (int r = FirstDataRow(); r < RowCount(); ++r) {
    if (!Present(r)) continue;
    const std::string_view cell = CellView(column, r, scratch);
    bool keep = wild ? pattern.Match(cell) : exact ? cell == key : Contains(cell, key);
    if (keep) out.rows_.push_back(rows_[r]);
  }
  return out;
}

TCsvDb TCsvDb::Pickup(int column, std::string_view key) const { return PickupImpl(column, key, false); }

TCsvDb TCsvDb::PickupExact(int column, std::string_view key) const { return PickupImpl(column, key, true); }

// --- Sorting -------------------------------------------------------------------

namespace {

// Merge sort over ranges of more than 20 entries, selection sort below (which
// is why equal keys in a short range may change order). The first minimum
// wins the selection unless lastMinimum; then the last one does, and the
// merge puts the right entry first on equal keys. What moves is the entry
// numbers (into keys); the keys stay where they were made.
template <class Key, class Less>
class RangeSorter {
 public:
  // order[0] stands for table row base; ranges are given as table rows, so
  // the halves fall where they would on the table itself.
  RangeSorter(const std::vector<Key>& keys, std::vector<uint32_t>& order, int base, Less less, bool lastMinimum)
      : keys_(keys), order_(order), scratch_(order.size()), base_(base), less_(less), lastMinimum_(lastMinimum) {}

  void Sort(int first, int last) {
    if (last - first < 20) {
      Select(first, last);
      return;
    }
    int mid = first / 2 + last / 2;
    Sort(first, mid);
    Sort(mid + 1, last);
    int i = first, j = mid + 1, k = first;
    while (i <= mid && j <= last) {
      if (TakeRight(KeyAt(i), KeyAt(j))) {
        Scratch(k++) = At(j++);
      } else {
        Scratch(k++) = At(i++);
      }
    }
    while (i <= mid) Scratch(k++) = At(i++);
    while (j <= last) Scratch(k++) = At(j++);
    std::copy(scratch_.begin() + (first - base_), scratch_.begin() + (last - base_ + 1),
              order_.begin() + (first - base_));
  }

 private:
  bool TakeRight(const Key& left, const Key& right) const {
    return lastMinimum_ ? !less_(left, right) : less_(right, left);
  }

  void Select(int first, int last) {
    for (int i = first; i < last; ++i) {
      int m = i;
      for (int j = i + 1; j <= last; ++j) {
        const Key& key = KeyAt(m);
        if (lastMinimum_ ? !less_(key, KeyAt(j)) : less_(KeyAt(j), key)) m = j;
      }
      if (m != i) std::swap(At(i), At(m));
    }
  }

  uint32_t& At(int row) { return order_[row - base_]; }
  const Key& KeyAt(int row) const { return keys_[order_[row - base_]]; }
  uint32_t& Scratch(int row) { return scratch_[row - base_]; }

  const std::vector<Key>& keys_;
  std::vector<uint32_t>& order_;
  std::vector<uint32_t> scratch_;
  int base_;
  Less less_;
  bool lastMinimum_;
};

// The key of dictionary order: the text in UTF-16 with ASCII letters in
// lower case, so letters compare without case and Japanese text in Unicode
// order.
std::u16string DictionaryForm(std::string_view text) {
  std::string lowered(text);
  for (size_t p = 0; p < lowered.size(); p += CharLen(lowered, p)) {
    char& c = lowered[p];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::u16string out;
  if (std::all_of(lowered.begin(), lowered.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.assign(lowered.begin(), lowered.end());
    return out;
  }
  const std::string utf8 = platform::Cp932ToUtf8(lowered);
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b, len = 1;
    } else if (b < 0xE0) {
      cp = b & 0x1F, len = 2;
    } else if (b < 0xF0) {
      cp = b & 0x0F, len = 3;
    } else {
      cp = b & 0x07, len = 4;
    }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace

// Keys are computed once per row; the rows themselves are moved once, at the
// end, into the sorted order.
template <class Key, class MakeKey, class Less>
void TCsvDb::SortRows(int column, MakeKey makeKey, Less less, bool lastMinimum) {
  TrimEmptyRows();
  const int first = FirstDataRow();
  const int last = RowCount() - 1;
  if (last - first < 1) return;
  const size_t count = static_cast<size_t>(last - first + 1);
  std::vector<Key> keys;
  keys.reserve(count);
  std::string scratch;
  std::deque<std::string> decoded;  // cells read into scratch, kept for keys that view them
  for (int r = first; r <= last; ++r) {
    std::string_view cell = CellView(column, r, scratch);
    if (!scratch.empty() && cell.data() == scratch.data()) cell = decoded.emplace_back(std::move(scratch));
    keys.push_back(makeKey(cell));
  }
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
  RangeSorter<Key, Less> sorter(keys, order, first, less, lastMinimum);
  sorter.Sort(first, last);
  // Rows go to their places along the cycles of the order, each moved once;
  // a placed entry is marked with the top bit.
  constexpr uint32_t kPlaced = 0x80000000u;
  RowSlot* rows = rows_.data() + first;
  for (size_t i = 0; i < count; ++i) {
    if (order[i] & kPlaced) continue;
    RowSlot held = std::move(rows[i]);
    size_t at = i;
    while (order[at] != i) {
      const size_t from = order[at];
      rows[at] = std::move(rows[from]);
      order[at] |= kPlaced;
      at = from;
    }
    rows[at] = std::move(held);
    order[at] |= kPlaced;
  }
}

void TCsvDb::SortByCode(int column) {
  SortRows<std::string_view>(
      column, [](std::string_view s) { return s; },
      [](std::string_view a, std::string_view b) { return a < b; }, false);
}

void TCsvDb::SortByNumber(int column) {
  SortRows<double>(
      column, [](std::string_view s) { return CellNumber(s); }, [](double a, double b) { return a < b; }, false);
}

void TCsvDb::SortByDate(int column) {
  SortRows<double>(
      column, [](std::string_view s) { return DateValue(s); }, [](double a, double b) { return a < b; }, false);
}

void TCsvDb::SortDictionary(int column) {
  SortRows<std::u16string>(
      column, [](std::string_view s) { return DictionaryForm(s); },
      [](const std::u16string& a, const std::u16string& b) { return a < b; }, true);
}

// --- Reshaping -----------------------------------------------------------------

void TCsvDb::Transpose() {
  const int r = RowCount();
  const int c = MaxColCount();
  std::vector<RowSlot> out(static_cast<size_t>(c));
  std::string scratch;
  for (int col = 0; col < c; ++col) {
    TCsvCells row;
    row.Cells().reserve(static_cast<size_t>(r));
    for (int i = 0; i < r; ++i) row.Add(CellView(col, i, scratch));
    out[col] = RowSlot(std::move(row));
  }
  rows_ = std::move(out);
  TrimEmptyRows();
}

void TCsvDb::KeyMerge(int keyColumnA, const TCsvDb& other, int keyColumnB) {
  if (&other == this) {
    const TCsvDb copy = other;
    KeyMerge(keyColumnA, copy, keyColumnB);
    return;
  }
  const int n = MaxColCount();
  auto appendCells = [&](int row, int sourceRow) {
    int col = n, k = 0;
    other.ForEachCell(other.rows_[sourceRow], [&](std::string_view cell) {
      if (k++ != keyColumnB) SetCell(col++, row, cell);
    });
  };
  if (HasFieldNames && other.HasFieldNames && HasRow(0) && other.HasRow(0)) appendCells(0, 0);
  // B's rows by key, first row of each key; B's field-name row takes no part.
  std::unordered_map<std::string, int> index;
  for (int j = other.RowCount() - 1; j >= other.FirstDataRow(); --j) {
    if (!other.Present(j)) continue;
    if (keyColumnB >= 0) {
      index[other.GetCell(keyColumnB, j)] = j;
    } else {
      other.ForEachCell(other.rows_[j], [&](std::string_view cell) { index[std::string(cell)] = j; });
    }
  }
  for (int i = FirstDataRow(); i < RowCount(); ++i) {
    if (!Present(i)) continue;
    auto found = index.find(GetCell(keyColumnA, i));
    if (found != index.end()) appendCells(i, found->second);
  }
}

void TCsvDb::RemoveDuplicates(int column) {
  const size_t first = std::min<size_t>(FirstDataRow(), rows_.size());
  std::unordered_set<std::string> seen;
  size_t out = first;
  for (size_t i = first; i < rows_.size(); ++i) {
    bool keep;
    if (column >= 0) {
      // A missing row is never taken for a duplicate, but its (empty) key
      // counts as seen.
      keep = seen.insert(GetCell(column, static_cast<int>(i))).second || !Present(i);
    } else {
      keep = seen.insert(GetRowText(static_cast<int>(i))).second;
    }
    if (keep) {
      if (out != i) rows_[out] = std::move(rows_[i]);
      ++out;
    }
  }
  rows_.resize(out);
}

void TCsvDb::TrimEmptyRows() {
  size_t front = 0;
  while (front < rows_.size()) {
    if (Present(front)) {
      TrimTrailingBlankCells(front);
      if (CellCount(static_cast<int>(front)) > 0) break;
    }
    ++front;
  }
  rows_.erase(rows_.begin(), rows_.begin() + front);
  while (!rows_.empty()) {
    if (Present(rows_.size() - 1)) {
      TrimTrailingBlankCells(rows_.size() - 1);
      if (CellCount(RowCount() - 1) > 0) break;
    }
    rows_.pop_back();
  }
}

}  // namespace pino
