// The table view of a word's value is the table engine's TCsvDb.
#include "core/pino.h"
#include "textdata/csv_db.h"

namespace pino {

namespace {

class TCsvWordTable : public TWordTable {
 public:
  std::unique_ptr<TWordObject> Clone() const override { return std::make_unique<TCsvWordTable>(*this); }
  std::string GetCsvText() const override { return db_.GetCsvText(); }
  void SetCsvText(std::string_view text) override { db_.SetCsvText(text); }
  std::string GetRowText(int row) const override { return db_.GetRowText(row); }
  void SetRowText(int row, std::string_view line) override { db_.SetRowText(row, line); }
  std::string GetCell(int col, int row) const override { return db_.GetCell(col, row); }
  void SetCell(int col, int row, std::string_view text) override { db_.SetCell(col, row, text); }
  void SetRowWhole(int row, int64_t whole) override { db_.SetRowWhole(row, whole); }
  bool RowWhole(int row, int64_t& out) const override { return db_.RowWhole(row, out); }
  int RowCount() const override { return db_.RowCount(); }

 private:
  TCsvDb db_;
};

std::unique_ptr<TWordTable> NewCsvWordTable() { return std::make_unique<TCsvWordTable>(); }

}  // namespace

void InstallCsvWordTables() { SetWordTableFactory(&NewCsvWordTable); }

}  // namespace pino
