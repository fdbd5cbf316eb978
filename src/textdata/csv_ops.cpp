// Table operations: tab-separated text, HTML output, searches, pickups,
// sorts, transposition, key merge, duplicate removal and trimming.
#include <algorithm>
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
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    const TCsvCells* row = GetRow(r);
    if (!row) continue;
    if (column >= 0) {
      if (row->GetCellText(column) == key) return r;
    } else {
      for (const std::string& cell : row->Cells()) {
        if (cell == key) return r;
      }
    }
  }
  return -1;
}

// Character-aware, as everywhere else: a key never matches at a trail byte.
int TCsvDb::FindRowContaining(std::string_view key, int column, int start) const {
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    const TCsvCells* row = GetRow(r);
    if (!row) continue;
    if (column >= 0 ? Contains(row->GetCellText(column), key) : Contains(row->GetRowText(), key)) return r;
  }
  return -1;
}

int TCsvDb::FindRowWild(std::string_view pattern, int column, int start) const {
  TWString compiled(pattern);
  for (int r = std::max(start, 0); r < RowCount(); ++r) {
    const TCsvCells* row = GetRow(r);
    if (!row) continue;
    if (column >= 0 ? compiled.Match(row->GetCellText(column)) : compiled.Match(row->GetRowText())) return r;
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
  const TCsvCells* row = GetRow(0);
  return row ? row->IndexOf(name) : -1;
}

// --- Pickups -------------------------------------------------------------------

TCsvDb TCsvDb::HeaderCopy() const {
  TCsvDb out;
  if (HasFieldNames && !rows_.empty()) out.rows_.push_back(rows_[0]);
  return out;
}

TCsvDb TCsvDb::PickupImpl(int column, std::string_view key, bool exact) const {
  TCsvDb out = HeaderCopy();
  if (column < 0) return out;
  const bool wild = HasWildcardChars(key);
  TWString pattern;
  if (wild) pattern.Compile(key);
  for (int r = FirstDataRow(); r < RowCount(); ++r) {
    const TCsvCells* row = GetRow(r);
    if (!row) continue;
    const std::string& cell = row->GetCellText(column);
    bool keep = wild ? pattern.Match(cell) : exact ? cell == key : Contains(cell, key);
    if (keep) out.rows_.emplace_back(*row);
  }
  return out;
}

TCsvDb TCsvDb::Pickup(int column, std::string_view key) const { return PickupImpl(column, key, false); }

TCsvDb TCsvDb::PickupExact(int column, std::string_view key) const { return PickupImpl(column, key, true); }

// --- Sorting -------------------------------------------------------------------

namespace {

template <class Key>
struct SortItem {
  Key key;
  int row;
};

// Merge sort over ranges of more than 20 entries, selection sort below (which
// is why equal keys in a short range may change order). The first minimum
// wins the selection unless lastMinimum; then the last one does, and the
// merge puts the right entry first on equal keys.
template <class Key, class Less>
class RangeSorter {
 public:
  // items[0] stands for table row base; ranges are given as table rows, so
  // the halves fall where they would on the table itself.
  RangeSorter(std::vector<SortItem<Key>>& items, int base, Less less, bool lastMinimum)
      : items_(items), scratch_(items.size()), base_(base), less_(less), lastMinimum_(lastMinimum) {}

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
      if (TakeRight(At(i).key, At(j).key)) {
        Scratch(k++) = std::move(At(j++));
      } else {
        Scratch(k++) = std::move(At(i++));
      }
    }
    while (i <= mid) Scratch(k++) = std::move(At(i++));
    while (j <= last) Scratch(k++) = std::move(At(j++));
    for (int x = first; x <= last; ++x) At(x) = std::move(Scratch(x));
  }

 private:
  bool TakeRight(const Key& left, const Key& right) const {
    return lastMinimum_ ? !less_(left, right) : less_(right, left);
  }

  void Select(int first, int last) {
    for (int i = first; i < last; ++i) {
      int m = i;
      for (int j = i + 1; j <= last; ++j) {
        const Key& key = At(m).key;
        if (lastMinimum_ ? !less_(key, At(j).key) : less_(At(j).key, key)) m = j;
      }
      if (m != i) std::swap(At(i), At(m));
    }
  }

  SortItem<Key>& At(int row) { return items_[row - base_]; }
  SortItem<Key>& Scratch(int row) { return scratch_[row - base_]; }

  std::vector<SortItem<Key>>& items_;
  std::vector<SortItem<Key>> scratch_;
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
  std::vector<SortItem<Key>> items;
  items.reserve(static_cast<size_t>(last - first + 1));
  for (int r = first; r <= last; ++r) items.push_back({makeKey(GetCell(column, r)), r});
  RangeSorter<Key, Less> sorter(items, first, less, lastMinimum);
  sorter.Sort(first, last);
  std::vector<std::optional<TCsvCells>> sorted;
  sorted.reserve(items.size());
  for (auto& item : items) sorted.push_back(std::move(rows_[item.row]));
  std::move(sorted.begin(), sorted.end(), rows_.begin() + first);
}

void TCsvDb::SortByCode(int column) {
  SortRows<std::string_view>(
      column, [](const std::string& s) { return std::string_view(s); },
      [](std::string_view a, std::string_view b) { return a < b; }, false);
}

void TCsvDb::SortByNumber(int column) {
  SortRows<double>(
      column, [](const std::string& s) { return CellNumber(s); }, [](double a, double b) { return a < b; }, false);
}

void TCsvDb::SortByDate(int column) {
  SortRows<double>(
      column, [](const std::string& s) { return DateValue(s); }, [](double a, double b) { return a < b; }, false);
}

void TCsvDb::SortDictionary(int column) {
  SortRows<std::u16string>(
      column, [](const std::string& s) { return DictionaryForm(s); },
      [](const std::u16string& a, const std::u16string& b) { return a < b; }, true);
}

// --- Reshaping -----------------------------------------------------------------

void TCsvDb::Transpose() {
  const int r = RowCount();
  const int c = MaxColCount();
  std::vector<std::optional<TCsvCells>> out(static_cast<size_t>(c));
  for (int col = 0; col < c; ++col) {
    TCsvCells& row = out[col].emplace();
    row.Cells().reserve(static_cast<size_t>(r));
    for (int i = 0; i < r; ++i) row.Add(GetCell(col, i));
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
  auto appendCells = [&](int row, const TCsvCells& source) {
    int col = n;
    for (int k = 0; k < source.Count(); ++k) {
      if (k == keyColumnB) continue;
      SetCell(col++, row, source.GetCellText(k));
    }
  };
  if (HasFieldNames && other.HasFieldNames && GetRow(0) && other.GetRow(0)) {
    const TCsvCells header = *other.GetRow(0);
    appendCells(0, header);
  }
  // B's rows by key, first row of each key; B's field-name row takes no part.
  std::unordered_map<std::string_view, int> index;
  for (int j = other.RowCount() - 1; j >= other.FirstDataRow(); --j) {
    const TCsvCells* row = other.GetRow(j);
    if (!row) continue;
    if (keyColumnB >= 0) {
      index[row->GetCellText(keyColumnB)] = j;
    } else {
      for (const std::string& cell : row->Cells()) index[cell] = j;
    }
  }
  for (int i = FirstDataRow(); i < RowCount(); ++i) {
    if (!GetRow(i)) continue;
    auto found = index.find(GetCell(keyColumnA, i));
    if (found != index.end()) appendCells(i, *other.GetRow(found->second));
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
      keep = seen.insert(GetCell(column, static_cast<int>(i))).second || !rows_[i];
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
    auto& row = rows_[front];
    if (row) {
      row->TrimTrailingBlankCells();
      if (row->Count() > 0) break;
    }
    ++front;
  }
  rows_.erase(rows_.begin(), rows_.begin() + front);
  while (!rows_.empty()) {
    auto& row = rows_.back();
    if (row) {
      row->TrimTrailingBlankCells();
      if (row->Count() > 0) break;
    }
    rows_.pop_back();
  }
}

}  // namespace pino
