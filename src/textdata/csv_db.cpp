// Rows, the table structure and the CSV text format.
#include "textdata/csv_db.h"

#include <algorithm>

#include "textdata/sjis_string.h"

namespace pino {

namespace {

const std::string kEmpty;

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

// CSV reading. p walks the text; fields are trimmed of bytes <= 0x20.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : t_(text) {}

  bool AtEnd() const { return p_ >= t_.size(); }

  // One line's cells; the line break stays for the caller.
  TCsvCells ReadRow() {
    TCsvCells row;
    row.Cells().reserve(lastCount_);
    while (!AtEnd()) {
      ReadField();
      row.Cells().emplace_back(TrimBlankBytes(field_));
      if (!AtEnd() && (t_[p_] == '\n' || t_[p_] == '\r')) break;
    }
    lastCount_ = row.Cells().size();
    return row;
  }

  // After a row: a "," or CR, then an LF, end the line.
  void SkipLineEnd() {
    if (!AtEnd() && (t_[p_] == ',' || t_[p_] == '\r')) ++p_;
    if (!AtEnd() && t_[p_] == '\n') ++p_;
  }

 private:
  void ReadField() {
    field_.clear();
    if (AtEnd()) return;
    while (!AtEnd() && t_[p_] == ' ') ++p_;
    bool quoted = false;
    if (!AtEnd() && t_[p_] == '"') {
      quoted = true;
      ++p_;
    }
    const size_t n = t_.size();
    while (p_ < n) {
      // Ordinary bytes and whole double-byte characters go over in one run.
      size_t run = p_;
      while (run < n) {
        unsigned char b = static_cast<unsigned char>(t_[run]);
        if (IsLeadByte(b)) {
          if (run + 1 >= n) break;
          run += 2;
        } else if (b == '"' || b == ',' || b == '\r' || b == '\n') {
          break;
        } else {
          ++run;
        }
      }
      if (run > p_) {
        field_.append(t_.data() + p_, run - p_);
        p_ = run;
        continue;
      }
      char c = t_[p_];
      if (IsLeadByte(static_cast<unsigned char>(c))) {
        size_t len = p_ + 1 < n ? 2 : 1;
        field_.append(t_.substr(p_, len));
        p_ += len;
        if (len == 1) break;  // a lead byte at the very end ends the field
      } else if (c == '"') {
        if (p_ + 1 < n && t_[p_ + 1] == '"') {
          field_ += '"';
          p_ += 2;
          continue;
        }
        size_t q = p_ + 1;
        while (q < n && t_[q] == ' ') ++q;
        if (q == n || t_[q] == '\n' || t_[q] == '\r' || t_[q] == ',') {
          ++p_;  // the closing quote; spaces after it stay
          break;
        }
        field_ += '"';
        ++p_;
      } else if (c == ',' || c == '\r' || c == '\n') {
        if (!quoted) break;
        field_ += c;
        ++p_;
      } else {
        field_ += c;
        ++p_;
      }
    }
    if (!AtEnd() && t_[p_] == ',') ++p_;
  }

  std::string_view t_;
  size_t p_ = 0;
  std::string field_;
  size_t lastCount_ = 0;
};

}  // namespace

// --- TCsvCells ---------------------------------------------------------------

const std::string& TCsvCells::GetCellText(int index) const {
  if (index < 0 || index >= Count()) return kEmpty;
  return cells_[index];
}

void TCsvCells::SetCellText(int index, std::string_view text) {
  if (index < 0) return;
  if (index >= Count()) cells_.resize(static_cast<size_t>(index) + 1);
  cells_[index].assign(text);
}

void TCsvCells::InsertCell(int index, std::string_view text) {
  if (index < 0) return;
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

// --- TCsvDbBase --------------------------------------------------------------

int TCsvDbBase::MaxColCount() const {
  int n = 0;
  for (const auto& row : rows_) {
    if (row) n = std::max(n, row->Count());
  }
  return n;
}

const TCsvCells* TCsvDbBase::GetRow(int index) const {
  if (index < 0 || index >= RowCount() || !rows_[index]) return nullptr;
  return &*rows_[index];
}

TCsvCells* TCsvDbBase::GetRow(int index) {
  if (index < 0 || index >= RowCount() || !rows_[index]) return nullptr;
  return &*rows_[index];
}

void TCsvDbBase::SetRow(int index, TCsvCells row) {
  if (index < 0) return;
  if (index >= RowCount()) rows_.resize(static_cast<size_t>(index) + 1);
  rows_[index] = std::move(row);
}

const std::string& TCsvDbBase::GetCell(int column, int row) const {
  const TCsvCells* r = GetRow(row);
  return r ? r->GetCellText(column) : kEmpty;
}

void TCsvDbBase::SetCell(int column, int row, std::string_view text) {
  if (row < 0) return;
  if (row >= RowCount()) rows_.resize(static_cast<size_t>(row) + 1);
  if (!rows_[row]) rows_[row].emplace();
  rows_[row]->SetCellText(column, text);
}

std::string TCsvDbBase::GetRowText(int index) const {
  const TCsvCells* r = GetRow(index);
  return r ? r->GetRowText() : std::string();
}

void TCsvDbBase::SetRowText(int index, std::string_view line) {
  CsvReader reader(line);
  SetRow(index, reader.ReadRow());
}

std::string TCsvDbBase::GetCsvText() const {
  const int n = MaxColCount();
  std::string out;
  size_t estimate = 0;
  for (const auto& row : rows_) {
    estimate += 2 + static_cast<size_t>(n);
    if (row) {
      for (const std::string& cell : row->Cells()) estimate += cell.size();
    }
  }
  out.reserve(estimate + estimate / 16);
  for (const auto& row : rows_) {
    if (row) {
      for (int c = 0; c < n; ++c) {
        if (c) out += ',';
        AppendCsvCell(out, row->GetCellText(c));
      }
    }
    out += "\r\n";
  }
  return out;
}

void TCsvDbBase::SetCsvText(std::string_view text) {
  rows_.clear();
  CsvReader reader(text);
  while (!reader.AtEnd()) {
    rows_.emplace_back(reader.ReadRow());
    reader.SkipLineEnd();
  }
}

void TCsvDbBase::DeleteRow(int index) {
  if (index < 0 || index >= RowCount()) return;
  rows_.erase(rows_.begin() + index);
}

void TCsvDbBase::DeleteColumn(int column) {
  for (auto& row : rows_) {
    if (row) row->DeleteCell(column);
  }
}

void TCsvDbBase::InsertColumn(int column, const TCsvCells* values) {
  if (column < 0) return;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i]) continue;
    rows_[i]->InsertCell(column, values ? values->GetCellText(static_cast<int>(i)) : kEmpty);
  }
}

void TCsvDbBase::MoveColumn(int from, int to) {
  for (auto& row : rows_) {
    if (row) row->MoveCell(from, to);
  }
}

void TCsvDbBase::ReverseRows() {
  if (rows_.empty()) return;
  std::reverse(rows_.begin() + std::min<size_t>(FirstDataRow(), rows_.size()), rows_.end());
}

void TCsvDbBase::Assign(const TCsvDbBase& source) {
  if (&source == this) {
    for (auto& row : rows_) {
      if (!row) row.emplace();
    }
    return;
  }
  rows_.clear();
  rows_.reserve(source.rows_.size());
  for (const auto& row : source.rows_) rows_.emplace_back(row ? *row : TCsvCells());
}

}  // namespace pino
