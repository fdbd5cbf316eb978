// Table commands of the script: searches, pickups, sorts, statistics of a
// column, column edits, reshaping and format conversion. A table argument is
// CSV text parsed into a fresh table; results are written back as CSV text.
#include <vector>

#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "library/commands.h"
#include "library/value_args.h"
#include "textdata/csv_db.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"
#include "textdata/table_condition.h"
#include "textdata/wildcard.h"

namespace pino {

namespace {

using namespace cmdargs;

// The table keeps the text as its buffer: pass a text that is not needed
// afterwards as a temporary.
TCsvDb ParseTable(std::string text, bool fieldNames) {
  TCsvDb db;
  db.TakeCsvText(std::move(text));
  db.HasFieldNames = fieldNames;
  return db;
}

// A column given as a strict integer text; anything else is -1.
int ColumnOfText(std::string_view text) {
  long long v = 0;
  return ReadDecimalInt(text, v) ? static_cast<int>(v) : -1;
}

// A column or line given as a number (expressions allowed), cut toward zero.
int NumberArg(TfrmPino& frm) { return CutToInt32(frm.GetArgNum()); }
// The same read with the plain number reader.
int PlainNumberArg(TfrmPino& frm) { return CutToInt32(StrToNumber(frm.GetArgStr())); }

// A cell as a number: empty and unreadable cells count as 0.
Real CellNumber(std::string_view text) {
  try {
    return StrToNumber(text);
  } catch (const ETextError&) {
    return 0;
  }
}

// The column of the statistics and sorts: a strict integer of 0 or more.
int StrictColumn(TfrmPino& frm, const char* word) {
  const int column = ColumnOfText(frm.GetArgStr());
  if (column < 0) throw EPino(ArgumentErrorText(word));
  return column;
}

// 表条件抽出: the rows of a table whose cells satisfy a condition.
void CmdTableConditionExtract(TfrmPino& frm) {
  std::string condition = frm.GetArgStr();
  std::string table = frm.GetArgStr();
  const TConvToHalf& conv = ConvToHalf();
  condition = ConvTextToHalf(conv, condition);
  table = ConvTextToHalf(conv, table);
  frm.Sore().SetValue("");
  std::string result;
  try {
    result = FilterTableText(table, condition);
  } catch (const ETextError& e) {
    throw EPino(e.what());
  }
  frm.SetResult(std::move(result), "s");
}

// --- pickups and searches -------------------------------------------------------

// The lines of a table text (from the data rows on) that hold the key, or
// that match it whole when it is a pattern.
std::string PickupLines(std::string_view tableText, std::string_view key, bool fieldNames) {
  const std::vector<std::string> lines = SplitLines(tableText);
  const bool wild = HasWildcardChars(key);
  std::vector<std::string> kept;
  for (size_t i = fieldNames ? 1 : 0; i < lines.size(); ++i) {
    const bool keep = wild ? WildMatch(lines[i], key) : PosDBCS(key, lines[i]) > 0;
    if (keep) kept.push_back(lines[i]);
  }
  return JoinLines(kept);
}

// 表ピックアップ: the rows whose cell in the column holds the key; column -1
// picks whole lines. An empty key picks nothing.
void CmdTablePickup(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const int column = ColumnOfText(frm.GetArgStr());
  const std::string text = frm.GetArgStr();
  const bool fieldNames = FieldNamesOn(frm);
  std::string result;
  if (column == -1) {
    if (!key.empty()) result = PickupLines(text, key, fieldNames);
  } else {
    const TCsvDb db = ParseTable(text, fieldNames);
    // With an empty key no row is picked: the result is the field-name row
    // alone, as for a key that is found nowhere.
    result = db.Pickup(key.empty() ? -1 : column, key).GetCsvText();
  }
  SetSoreDirect(frm, std::move(result), "s");
}

// 表完全一致ピックアップ: the rows whose cell equals the key (or matches it as
// a pattern). A variable that holds a parsed table is read as it is.
void CmdTablePickupExact(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const int column = NumberArg(frm);
  const std::string raw = frm.PopArgText();
  if (column < 0) {
    throw EPino(FormatErrorMsg(frm.base, ArgumentErrorText("表完全一致ピックアップ")) +
                "列の指定は、0以上を指定する必要があります。");
  }
  std::string text;
  const PHashNode node = frm.base.words.Find(raw, false);
  if (node && node->table) {
    text = node->table->GetCsvText();
  } else {
    text = frm.EvalArgText(raw);
  }
  const TCsvDb db = ParseTable(text, FieldNamesOn(frm));
  const std::string result = db.PickupExact(column, key).GetCsvText();
  std::unique_ptr<TWordTable> table = NewWordTable();
  table->SetCsvText(result);
  THashNode& sore = frm.Sore();
  sore.AssignTable(table.get());
  sore.typeTag.assign(1, 's');
}

// 表検索次の値: the next row of the stored search, -1 when there is none.
void CmdTableFindNext(TfrmPino& frm) {
  TFindCsv& find = frm.base.findCsv;
  SetSoreDirect(frm, "-1", "e");
  if (find.table.RowCount() == 0) return;
  int row = -1;
  if (find.searchText.empty()) {
    row = -1;  // an empty key is found nowhere
  } else if (find.exact) {
    row = find.table.FindRowEqual(find.searchText, find.column, find.nextRow);
  } else if (find.searchText.find_first_of("*?") != std::string::npos) {
    // Only "*" and "?" make a pattern here; "[" is searched for as it stands.
    row = find.table.FindRowWild(find.searchText, find.column, find.nextRow);
  } else {
    row = find.table.FindRowContaining(find.searchText, find.column, find.nextRow);
  }
  find.nextRow = row == -1 ? find.table.RowCount() : row + 1;
  SetSoreDirect(frm, FormatInteger(row), "e");
}

void StartSearch(TfrmPino& frm, bool exact) {
  std::string key = frm.GetArgStr();
  const int column = ColumnOfText(frm.GetArgStr());
  const std::string text = frm.GetArgStr();
  TFindCsv& find = frm.base.findCsv;
  find.table.SetCsvText(text);
  find.searchText = std::move(key);
  find.column = column;
  find.exact = exact;
  find.nextRow = FieldNamesOn(frm) ? 1 : 0;
  CmdTableFindNext(frm);
}

void CmdTableFind(TfrmPino& frm) { StartSearch(frm, true); }
void CmdTableFindFuzzy(TfrmPino& frm) { StartSearch(frm, false); }

void CmdTableFindClear(TfrmPino& frm) {
  TFindCsv& find = frm.base.findCsv;
  find.searchText.clear();
  find.column = -1;
  find.table.Clear();
  find.nextRow = 0;
}

// --- statistics of a column ------------------------------------------------------

struct ColumnArgs {
  TCsvDb db;
  int column;
  int first;  // first data row
};

ColumnArgs ReadColumnArgs(TfrmPino& frm, const char* word) {
  const int column = StrictColumn(frm, word);
  ColumnArgs a{ParseTable(frm.GetArgStr(), FieldNamesOn(frm)), column, FieldNamesOn(frm) ? 1 : 0};
  return a;
}

void CmdTableMax(TfrmPino& frm) {
  const ColumnArgs a = ReadColumnArgs(frm, "表最大値");
  Real m = CellNumber(a.db.GetCell(a.column, a.first));
  for (int r = a.first; r < a.db.RowCount(); ++r) {
    const Real x = CellNumber(a.db.GetCell(a.column, r));
    if (x > m) m = x;
  }
  SetSoreDirect(frm, FormatNumber(Checked(m)), "e");
}

// Empty cells take no part, but the first data row gives the starting value
// (0 when it is empty).
void CmdTableMin(TfrmPino& frm) {
  const ColumnArgs a = ReadColumnArgs(frm, "表最小値");
  Real m = CellNumber(a.db.GetCell(a.column, a.first));
  for (int r = a.first; r < a.db.RowCount(); ++r) {
    const std::string& cell = a.db.GetCell(a.column, r);
    if (cell.empty()) continue;
    const Real x = CellNumber(cell);
    if (x < m) m = x;
  }
  SetSoreDirect(frm, FormatNumber(Checked(m)), "e");
}

Real ColumnSum(const ColumnArgs& a) {
  Real sum = 0;
  for (int r = a.first; r < a.db.RowCount(); ++r) sum += CellNumber(a.db.GetCell(a.column, r));
  return sum;
}

void CmdTableSum(TfrmPino& frm) {
  const ColumnArgs a = ReadColumnArgs(frm, "表合計");
  SetSoreDirect(frm, FormatNumber(Checked(ColumnSum(a))), "e");
}

void CmdTableAverage(TfrmPino& frm) {
  const ColumnArgs a = ReadColumnArgs(frm, "表平均値");
  const int rows = a.db.RowCount() - a.first;
  SetSoreDirect(frm, FormatNumber(Checked(rows > 0 ? ColumnSum(a) / rows : 0)), "e");
}

// --- sorts --------------------------------------------------------------------------

template <void (TCsvDb::*Sort)(int)>
std::string SortedTable(TfrmPino& frm, const char* word) {
  const int column = StrictColumn(frm, word);
  TCsvDb db = ParseTable(frm.GetArgStr(), FieldNamesOn(frm));
  (db.*Sort)(column);
  return db.GetCsvText();
}

void CmdTableSort(TfrmPino& frm) { SetSoreDirect(frm, SortedTable<&TCsvDb::SortByCode>(frm, "表ソート"), "s"); }
void CmdTableSortDictionary(TfrmPino& frm) {
  SetSoreDirect(frm, SortedTable<&TCsvDb::SortDictionary>(frm, "表辞書順ソート"), "s");
}
void CmdTableSortNumber(TfrmPino& frm) { frm.SetResult(SortedTable<&TCsvDb::SortByNumber>(frm, "表数値ソート"), "s"); }
void CmdTableSortDate(TfrmPino& frm) { frm.SetResult(SortedTable<&TCsvDb::SortByDate>(frm, "表日付ソート"), "s"); }

// --- reshaping and columns ------------------------------------------------------------

void CmdTableReverse(TfrmPino& frm) {
  TCsvDb db = ParseTable(frm.GetArgStr(), FieldNamesOn(frm));
  db.ReverseRows();
  frm.SetResult(db.GetCsvText(), "s");
}

void CmdTableKeyMerge(TfrmPino& frm) {
  const int keyB = NumberArg(frm);
  const std::string textB = frm.GetArgStr();
  const int keyA = NumberArg(frm);
  const std::string textA = frm.GetArgStr();
  const bool fieldNames = FieldNamesOn(frm);
  TCsvDb a = ParseTable(textA, fieldNames);
  const TCsvDb b = ParseTable(textB, fieldNames);
  a.KeyMerge(keyA, b, keyB);
  SetSoreDirect(frm, a.GetCsvText(), "s");
}

void CmdTableTranspose(TfrmPino& frm) {
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  db.Transpose();
  SetSoreDirect(frm, db.GetCsvText(), "s");
}

// 要素数 / 表行数: the rows, the field-name row not counted.
void CmdTableRowCount(TfrmPino& frm) {
  const TCsvDb db = ParseTable(frm.GetArgStr(), false);
  int rows = db.RowCount();
  if (FieldNamesOn(frm) && rows > 0) --rows;
  SetSoreDirect(frm, FormatInteger(rows), "e");
}

void CmdTableColCount(TfrmPino& frm) {
  const TCsvDb db = ParseTable(frm.GetArgStr(), false);
  SetSoreDirect(frm, FormatInteger(db.MaxColCount()), "e");
}

void CmdTableColumnReplace(TfrmPino& frm) {
  const std::string replacement = frm.GetArgStr();
  const std::string find = frm.GetArgStr();
  const int column = NumberArg(frm);
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  if (column >= 0) {
    for (int r = 0; r < db.RowCount(); ++r) db.SetCell(column, r, JReplace(db.GetCell(column, r), find, replacement, true));
  }
  SetSoreDirect(frm, db.GetCsvText(), "s");
}

void CmdTableColumnMove(TfrmPino& frm) {
  const int to = NumberArg(frm);
  const int from = NumberArg(frm);
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  db.MoveColumn(from, to);
  SetSoreDirect(frm, db.GetCsvText(), "s");
}

void CmdTableColumnInsert(TfrmPino& frm) {
  const int column = PlainNumberArg(frm);
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  if (column < 0) return;
  db.InsertColumn(column, nullptr);
  SetValueOnly(frm, db.GetCsvText());
}

void CmdTableColumnDelete(TfrmPino& frm) {
  const int column = PlainNumberArg(frm);
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  if (column < 0) return;
  db.DeleteColumn(column);
  SetValueOnly(frm, db.GetCsvText());
}

// 表列コピー: the column's cells as an array (unquoted).
void CmdTableColumnCopy(TfrmPino& frm) {
  const int column = PlainNumberArg(frm);
  const TCsvDb db = ParseTable(frm.GetArgStr(), false);
  if (column < 0) return;
  std::string out;
  for (int r = 0; r < db.RowCount(); ++r) {
    out += db.GetCell(column, r);
    out += "\r\n";
  }
  SetValueOnly(frm, std::move(out));
}

// 表列貼付け: row r of the table gets line r of the array as a new cell.
void CmdTableColumnPaste(TfrmPino& frm) {
  const std::string values = frm.GetArgStr();
  const int column = PlainNumberArg(frm);
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  if (column < 0) return;
  TCsvCells cells;
  for (const std::string& line : SplitLines(values)) cells.Add(line);
  db.InsertColumn(column, &cells);
  SetValueOnly(frm, db.GetCsvText());
}

void CmdTableRemoveDuplicates(TfrmPino& frm) {
  const int column = PlainNumberArg(frm);
  TCsvDb db = ParseTable(frm.GetArgStr(), false);
  db.RemoveDuplicates(column);
  SetValueOnly(frm, db.GetCsvText());
}

// --- conversions ------------------------------------------------------------------------

void CmdTableToHtml(TfrmPino& frm) {
  const std::string options = frm.GetArgStr();
  const TCsvDb db = ParseTable(frm.GetArgStr(), false);
  SetSoreDirect(frm, db.ToHtmlTable(options), "s");
}

void CmdCsvToTsv(TfrmPino& frm) {
  const TCsvDb db = ParseTable(frm.GetArgStr(), false);
  frm.SetResult(db.GetTsvText(), "s");
}

void CmdTsvToCsv(TfrmPino& frm) {
  TCsvDb db;
  db.SetTsvText(frm.GetArgStr());
  frm.SetResult(db.GetCsvText(), "s");
}

}  // namespace

void RegisterTableCommands(HandlerTable& table) {
  table.Set(82, CmdTablePickup);
  table.Set(83, CmdTableFind);
  table.Set(84, CmdTableFindNext);
  table.Set(85, CmdTableFindClear);
  table.Set(86, CmdTableFindFuzzy);
  table.Set(93, CmdTableMax);
  table.Set(94, CmdTableMin);
  table.Set(95, CmdTableAverage);
  table.Set(96, CmdTableSort);
  table.Set(97, CmdTableSortNumber);
  table.Set(98, CmdTableSum);
  table.Set(107, CmdTableColumnInsert);
  table.Set(108, CmdTableColumnDelete);
  table.Set(196, CmdTableRemoveDuplicates);
  table.Set(237, CmdTableColumnCopy);
  table.Set(238, CmdTableColumnPaste);
  table.Set(298, CmdTableSortDate);
  table.Set(310, CmdTableConditionExtract);
  table.Set(311, CmdTableKeyMerge);
  table.Set(317, CmdTableRowCount);
  table.Set(349, CmdTableTranspose);
  table.Set(350, CmdTableRowCount);
  table.Set(351, CmdTableColCount);
  table.Set(391, CmdTableColumnReplace);
  table.Set(392, CmdTableColumnMove);
  table.Set(394, CmdTableToHtml);
  table.Set(500, CmdTablePickupExact);
  table.Set(501, CmdCsvToTsv);
  table.Set(502, CmdTsvToCsv);
  table.Set(514, CmdTableReverse);
  table.Set(522, CmdTableSortDictionary);
}

}  // namespace pino
