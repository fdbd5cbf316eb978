// The table view of a word's value is the table engine's TCsvDb.
#include <climits>
#include <vector>

#include "core/pino.h"
#include "textdata/csv_db.h"
#include "textdata/number_text.h"

namespace pino {

namespace {

// A table that has only ever been written row by row with whole numbers that
// fit 32 bits (an array of flags or counters, as a script fills one with
// T#I) keeps just those numbers, 4 bytes a row, instead of a row entry each.
// It reads exactly as the rows would: a row is one cell of the number's
// digits. Anything else asked of it turns it into the table engine's rows
// first, once, and the table goes on from there as any other.
class TCsvWordTable : public TWordTable {
 public:
  std::unique_ptr<TWordObject> Clone() const override { return std::make_unique<TCsvWordTable>(*this); }
  std::string GetCsvText() const override { return Rows().GetCsvText(); }
  void SetCsvText(std::string_view text) override {
    if (packed_ && text.empty()) {
      numbers_.clear();
      return;
    }
    Unpack();
    db_.SetCsvText(text);
  }
  std::string GetRowText(int row) const override {
    if (!packed_) return db_.GetRowText(row);
    int32_t n;
    return Number(row, n) ? FormatInteger(n) : std::string();
  }
  void SetRowText(int row, std::string_view line) override {
    if (int32_t n; packed_ && Fits(row) && DigitsOf(line, n)) {
      Put(row, n);
      return;
    }
    Unpack();
    db_.SetRowText(row, line);
  }
  std::string GetCell(int col, int row) const override {
    if (!packed_) return db_.GetCell(col, row);
    int32_t n;
    return col == 0 && Number(row, n) ? FormatInteger(n) : std::string();
  }
  void SetCell(int col, int row, std::string_view text) override {
    Unpack();
    db_.SetCell(col, row, text);
  }
  void SetRowWhole(int row, int64_t whole) override {
    if (packed_ && Fits(row) && whole > kMissing && whole <= INT32_MAX) {
      Put(row, static_cast<int32_t>(whole));
      return;
    }
    Unpack();
    db_.SetRowWhole(row, whole);
  }
  bool SetRowWholeNear(int row, int64_t whole, int ahead) override {
    // A row written over or the next one, as a loop fills an array.
    const auto at = static_cast<size_t>(row);
    if (packed_ && row >= 0 && at <= numbers_.size() && whole > kMissing && whole <= INT32_MAX) {
      if (at == numbers_.size())
        numbers_.push_back(static_cast<int32_t>(whole));
      else
        numbers_[at] = static_cast<int32_t>(whole);
      return true;
    }
    return TWordTable::SetRowWholeNear(row, whole, ahead);
  }
  bool RowWhole(int row, int64_t& out) const override {
    if (!packed_) return db_.RowWhole(row, out);
    int32_t n;
    if (!Number(row, n)) return false;
    out = n;
    return true;
  }
  int RowCount() const override { return packed_ ? static_cast<int>(numbers_.size()) : db_.RowCount(); }

 private:
  static constexpr int32_t kMissing = INT32_MIN;  // a row never written
  // Rows a little past the end are made here; far past it, the table
  // engine makes them (and refuses an index memory cannot hold).
  static constexpr size_t kRowsAhead = 1 << 16;

  bool Fits(int row) const { return row >= 0 && static_cast<size_t>(row) <= numbers_.size() + kRowsAhead; }
  void Put(int row, int32_t n) {
    const auto at = static_cast<size_t>(row);
    // The next row (a table filled in order) is added as the list grows.
    if (at == numbers_.size()) {
      numbers_.push_back(n);
      return;
    }
    if (at > numbers_.size()) numbers_.resize(at + 1, kMissing);
    numbers_[at] = n;
  }
  bool Number(int row, int32_t& n) const {
    if (row < 0 || static_cast<size_t>(row) >= numbers_.size() || numbers_[static_cast<size_t>(row)] == kMissing)
      return false;
    n = numbers_[static_cast<size_t>(row)];
    return true;
  }
  // A line that is exactly the digits FormatInteger writes for a number that
  // fits (no sign but "-", no leading zero, no "-0"), so that it reads back
  // as the same text.
  static bool DigitsOf(std::string_view line, int32_t& n) {
    const bool negative = !line.empty() && line[0] == '-';
    const std::string_view digits = line.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && (digits.size() > 1 || negative))) return false;
    int64_t v = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v <= kMissing || v > INT32_MAX) return false;
    n = static_cast<int32_t>(v);
    return true;
  }
  const TCsvDb& Rows() const {
    Unpack();
    return db_;
  }
  void Unpack() const {
    if (!packed_) return;
    packed_ = false;
    for (size_t i = 0; i < numbers_.size(); ++i)
      if (numbers_[i] != kMissing) db_.SetRowWhole(static_cast<int>(i), numbers_[i]);
    numbers_.clear();
    numbers_.shrink_to_fit();
  }

  // Reading the whole table turns it into rows even through const access:
  // what it reads does not change.
  mutable bool packed_ = true;
  mutable std::vector<int32_t> numbers_;
  mutable TCsvDb db_;
};

std::unique_ptr<TWordTable> NewCsvWordTable() { return std::make_unique<TCsvWordTable>(); }

}  // namespace

void InstallCsvWordTables() { SetWordTableFactory(&NewCsvWordTable); }

}  // namespace pino
