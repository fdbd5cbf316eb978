// The table of text cells behind every table command and table-valued word:
// rows of cells read from and written to CSV text, with searches, pickups,
// sorts and the other table operations.
//
// Indexes are 0-based ints, as scripts give them. Reading operations accept
// any index (outside the table reads as empty); only MoveCell / MoveColumn
// fail on a bad index. A row entry may be missing: it reads as a row without
// cells and is written as an empty line. A cell never holds an empty string
// apart from "no text", so empty and absent cells read the same.
//
// Storage: a table read from CSV text keeps that text in one shared, never
// changed buffer; each row it read is a span of it (its start, its cell
// count) and its cells are found again when they are read. A row turns into
// its own cells (TCsvCells) only when one of them changes, when it is taken
// as a row object (GetRow) or when it comes from elsewhere (SetRow,
// SetRowText, SetCell on a new row). Copying a table copies the row entries
// and shares the buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// Raises ETextError naming the index when `entries` entries of `entryBytes`
// bytes each are more than the machine's memory can hold (its physical
// memory, or less where the process is limited): an index far past the end of
// a table, a row or a list fails at once instead of trying to allocate.
void CheckIndexFits(int64_t index, uint64_t entries, size_t entryBytes);

// Appends one cell as a row of one cell is written (quoted where needed).
void AppendCsvCellText(std::string& out, std::string_view cell);

// One row: cells in column order.
class TCsvCells {
 public:
  int Count() const { return static_cast<int>(cells_.size()); }
  void Add(std::string_view text) { cells_.emplace_back(text); }
  // Empty for an index outside the row.
  const std::string& GetCellText(int index) const;
  // Negative index: nothing. Otherwise the row grows to hold the index.
  void SetCellText(int index, std::string_view text);
  // Inserts at the index (the row first grows to it); later cells move right.
  void InsertCell(int index, std::string_view text);
  void DeleteCell(int index);
  // Removes the cell at from and inserts it at to. Raises ETextError when
  // either index is outside the row (unless from = to).
  void MoveCell(int from, int to);
  // First cell equal to the text; an empty text is never found. -1 when none.
  int IndexOf(std::string_view text) const;
  void AssignCells(const TCsvCells& source) { cells_ = source.cells_; }
  // Drops cells from the end while they are blank (only bytes <= 0x20).
  void TrimTrailingBlankCells();
  // The row as one CSV line of its own cell count, without a line break.
  std::string GetRowText() const;
  void Clear() { cells_.clear(); }

  const std::vector<std::string>& Cells() const { return cells_; }
  std::vector<std::string>& Cells() { return cells_; }

 private:
  std::vector<std::string> cells_;
};

class TCsvDbBase {
 public:
  // Row 0 holds field names: searches, pickups, sorts, reversal, duplicate
  // removal, statistics and the condition filter leave it in place.
  bool HasFieldNames = false;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int MaxColCount() const;
  // False for a missing row or an index outside the table.
  bool HasRow(int index) const;
  // Cells of the row (0 for a missing row or an index outside the table).
  int CellCount(int index) const;
  // Null for a missing row or an index outside the table. A row still read
  // from the buffer becomes its own cells first (its cells stay the same).
  const TCsvCells* GetRow(int index) const;
  TCsvCells* GetRow(int index);
  // Negative index: nothing. Otherwise missing rows are added up to the index.
  void SetRow(int index, TCsvCells row);
  std::string GetCell(int column, int row) const;
  // The cell without copying it where it can: a view into the table (valid
  // until the table changes) or into scratch.
  std::string_view CellView(int column, int row, std::string& scratch) const;
  void SetCell(int column, int row, std::string_view text);
  std::string GetRowText(int index) const;
  void SetRowText(int index, std::string_view line);
  // The row made one cell of the digits of a whole number (what SetRowText
  // with those digits makes), kept as the number: a script that fills a
  // table with numbers row by row neither parses nor allocates a row, and
  // reads the number back without reading its digits.
  void SetRowWhole(int index, int64_t whole);
  // The number of a row set by SetRowWhole and not changed since; false
  // for any other row.
  bool RowWhole(int index, int64_t& out) const;
  std::string GetCsvText() const;
  void SetCsvText(std::string_view text);
  // SetCsvText on a text the table may keep as its buffer (no copy).
  void TakeCsvText(std::string text);
  void DeleteRow(int index);
  void DeleteColumn(int column);
  // Inserts a column into every present row; row i gets cell i of values
  // (indexed by table row, field-name row included), or an empty cell.
  void InsertColumn(int column, const TCsvCells* values);
  // MoveCell on every present row; raises ETextError at the first row that
  // lacks either column (earlier rows are already changed).
  void MoveColumn(int from, int to);
  void ReverseRows();
  // Copies every row (a missing row becomes a row without cells). The
  // field-name flag is not copied.
  void Assign(const TCsvDbBase& source);
  void Clear() { rows_.clear(); }

 protected:
  // One row entry (16 bytes: most tables are many short rows): missing, a
  // span of the buffer, its own cells, or one cell holding a whole number's
  // digits kept as the number.
  struct RowSlot {
    enum Kind : uint8_t { kMissing, kView, kOwned, kWhole };
    struct Span {
      uint32_t begin;   // first byte of the row in the buffer
      uint32_t length;  // up to its line break
    };
    union {
      Span span;        // view
      TCsvCells* own;   // owned (the slot's)
      int64_t whole;    // whole
    };
    uint32_t count = 0;  // view: cells
    Kind kind = kMissing;
    // View: the span is exactly what the writer makes of its cells.
    bool plain = false;

    RowSlot() : span{0, 0} {}
    explicit RowSlot(TCsvCells cells);
    RowSlot(const RowSlot& other);
    RowSlot& operator=(const RowSlot& other);
    RowSlot(RowSlot&& other) noexcept;
    RowSlot& operator=(RowSlot&& other) noexcept;
    ~RowSlot();
    void MakeOwned(TCsvCells* cells);
  };

  int FirstDataRow() const { return HasFieldNames ? 1 : 0; }
  // Adds missing rows up to the index (CheckIndexFits first).
  void GrowRows(int index);
  bool Present(size_t index) const { return rows_[index].kind != RowSlot::kMissing; }
  // Calls fn(cell) for each cell of a present row, in order.
  template <class Fn>
  void ForEachCell(const RowSlot& row, Fn fn) const {
    VisitCells(row, [](void* f, std::string_view cell) { (*static_cast<Fn*>(f))(cell); }, &fn);
  }
  void VisitCells(const RowSlot& row, void (*visit)(void*, std::string_view), void* fn) const;
  // The row's own cells (a view row is read into them; a missing one is made).
  TCsvCells& OwnRow(size_t index) const;
  // Drops cells from the end of a present row while they are blank.
  void TrimTrailingBlankCells(size_t index);
  void ParseText();

  std::shared_ptr<const std::string> text_;  // the buffer view rows read
  // Rows turn into their own cells even through const access (GetRow):
  // what they read does not change.
  mutable std::vector<RowSlot> rows_;
};

class TCsvDb : public TCsvDbBase {
 public:
  int Count() const { return RowCount(); }

  // Tab-separated text: lines at CR LF, cells at TAB, no quoting.
  void SetTsvText(std::string_view text);
  std::string GetTsvText() const;
  // "<TABLE options>" … "</TABLE>", cells inserted as they are.
  std::string ToHtmlTable(std::string_view options) const;

  // Row searches from row start on; a negative column searches the whole row
  // (Equal: any cell; Containing / Wild: the row's CSV line). -1 when none.
  int FindRowEqual(std::string_view key, int column, int start) const;
  int FindRowContaining(std::string_view key, int column, int start) const;
  int FindRowWild(std::string_view pattern, int column, int start) const;
  int FindRowByText(std::string_view line, int start) const;
  // Column of the field name in row 0, or -1.
  int FieldIndex(std::string_view name) const;

  // Copies of the rows whose cell in the column holds the key (or matches it
  // as a wildcard pattern when it has "*", "?" or "["), after a copy of the
  // field-name row. Raises ETextError for a bad pattern.
  TCsvDb Pickup(int column, std::string_view key) const;
  // As Pickup, but without wildcards the cell must equal the key.
  TCsvDb PickupExact(int column, std::string_view key) const;

  // Sort the data rows by the column (blank rows at both ends are dropped
  // first). Code: byte order; Number: StrToNumber; Date: DateValue;
  // Dictionary: Unicode order with ASCII letters ignoring case.
  void SortByCode(int column);
  void SortByNumber(int column);
  void SortByDate(int column);
  void SortDictionary(int column);

  // Rows become columns; the field-name flag plays no part.
  void Transpose();
  // Appends the cells of B's row whose keyColumnB cell equals the key cell of
  // each row of this table (B's key cell itself left out).
  void KeyMerge(int keyColumnA, const TCsvDb& b, int keyColumnB);
  // Keeps the first row of each key (a negative column compares whole lines).
  void RemoveDuplicates(int column);
  // Drops blank rows at both ends and blank trailing cells of the rows that
  // end up first and last.
  void TrimEmptyRows();

  // The rows that satisfy a table condition (see table_condition.h); row 0
  // holds the field names. Raises ETextError with the condition's message.
  TCsvDb FilterByCondition(std::string_view condition) const;

 private:
  template <class Key, class MakeKey, class Less>
  void SortRows(int column, MakeKey makeKey, Less less, bool lastMinimum);
  TCsvDb PickupImpl(int column, std::string_view key, bool exact) const;
  TCsvDb HeaderCopy() const;
};

}  // namespace pino
