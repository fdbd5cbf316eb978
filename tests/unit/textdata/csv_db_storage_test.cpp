// The table's storage: rows read from CSV text stay spans of one shared
// buffer until they change. Whatever a table does, a table whose rows are
// spans must behave as one whose rows hold their own cells.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "textdata/csv_db.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

// Lines that the reader takes apart in every way it can: quotes, doubled
// quotes, quoted line breaks, CR LF, LF and CR alone, blanks at the edges,
// a comma before the line break, ragged rows, "ID", and double-byte
// characters whose second byte is "\" (表, ソ), "I" (オ) or "`" (チ), or a
// lead byte that takes a quote or a comma with it.
const char* const kTricky =
    "名前,数,日付,メモ\r\n"
    "表,10,2004/01/02,\"東京都,港区\"\r\n"
    "ソ\\, -1.5 ,2003/12/31,\"say \"\"hi\"\"\"\n"
    "オD,3,x,\"a\r\nb\"\r"
    "ID,007.50,,オID\r\n"
    "\"xID\",.25,38000,\x82\"q\",\x82,z\r\n"
    "チ,+2,  \"in\"  ,ab\"c,\r\n"
    "\r\n"
    "\"open,1\r\n,\"\"x\"\"\" ,9\r\n"
    ",,,\r\n"
    "末尾,1e2,2004-01-01 12:00,最後,余り\r\n";

// The same text read twice: once left as spans, once with every row turned
// into its own cells.
struct Pair {
  TCsvDb views, owned;
  explicit Pair(std::string_view text, bool fieldNames = true) {
    views.SetCsvText(text);
    owned.SetCsvText(text);
    for (int r = 0; r < owned.RowCount(); ++r) owned.GetRow(r);
    views.HasFieldNames = owned.HasFieldNames = fieldNames;
  }
};

std::string Dump(const TCsvDb& db) {
  std::string out;
  for (int r = 0; r < db.RowCount(); ++r) {
    out += db.HasRow(r) ? "[" + std::to_string(db.CellCount(r)) + "]" : "[missing]";
    for (int c = 0; c < db.CellCount(r); ++c) out += "|" + db.GetCell(c, r);
    out += "\n";
  }
  return out + db.GetCsvText();
}

// Every operation a table has, with arguments that fit kTricky.
struct Operation {
  const char* name;
  std::function<void(TCsvDb&)> op;
};
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> cases = {
      {"read", [](TCsvDb&) {}},
      {"sort by code", [](TCsvDb& db) { db.SortByCode(0); }},
      {"sort by number", [](TCsvDb& db) { db.SortByNumber(1); }},
      {"sort by date", [](TCsvDb& db) { db.SortByDate(2); }},
      {"sort by dictionary", [](TCsvDb& db) { db.SortDictionary(3); }},
      {"reverse", [](TCsvDb& db) { db.ReverseRows(); }},
      {"transpose", [](TCsvDb& db) { db.Transpose(); }},
      {"duplicates by cell", [](TCsvDb& db) { db.RemoveDuplicates(2); }},
      {"duplicates by line", [](TCsvDb& db) { db.RemoveDuplicates(-1); }},
      {"trim", [](TCsvDb& db) { db.TrimEmptyRows(); }},
      {"delete column", [](TCsvDb& db) { db.DeleteColumn(1); }},
      {"insert column", [](TCsvDb& db) { db.InsertColumn(2, nullptr); }},
      {"move column", [](TCsvDb& db) { EXPECT_THROW(db.MoveColumn(3, 0), ETextError); }},
      {"pickup", [](TCsvDb& db) { db = db.Pickup(0, "*D*"); }},
      {"pickup exact", [](TCsvDb& db) { db = db.PickupExact(3, "say \"hi\""); }},
      {"condition", [](TCsvDb& db) { db = db.FilterByCondition("数 > 0"); }},
      {"key merge", [](TCsvDb& db) { db.KeyMerge(0, db, 0); }},
      {"assign", [](TCsvDb& db) { TCsvDb copy; copy.Assign(db); db = copy; }},
      {"row text", [](TCsvDb& db) { db.SetRowText(1, db.GetRowText(2) + "," + db.GetRowText(4)); }},
      {"tab text", [](TCsvDb& db) { db.SetTsvText(db.GetTsvText() + db.ToHtmlTable("")); }},
  };
  return cases;
}

TEST(CsvDbStorage, SpansAndOwnCellsAgreeOnEveryOperation) {
  for (const auto& c : Operations()) {
    Pair pair(kTricky);
    c.op(pair.views);
    c.op(pair.owned);
    EXPECT_EQ(Dump(pair.views), Dump(pair.owned)) << c.name;
  }
  Pair pair(kTricky);
  for (int r = -1; r < pair.owned.RowCount() + 1; ++r) {
    EXPECT_EQ(pair.views.GetRowText(r), pair.owned.GetRowText(r)) << r;
    EXPECT_EQ(pair.views.FindRowByText(pair.owned.GetRowText(r), 0), pair.owned.FindRowByText(pair.owned.GetRowText(r), 0));
  }
  for (const char* key : {"ID", "x", "表", "\\", "ソ\\", "", "\"x\"", "a\r\nb"}) {
    for (int column : {-1, 0, 3}) {
      EXPECT_EQ(pair.views.FindRowEqual(key, column, 0), pair.owned.FindRowEqual(key, column, 0)) << key;
      EXPECT_EQ(pair.views.FindRowContaining(key, column, 0), pair.owned.FindRowContaining(key, column, 0)) << key;
    }
    EXPECT_EQ(pair.views.FieldIndex(key), pair.owned.FieldIndex(key));
  }
}

// A row set to a whole number keeps the number; whatever a table does, it
// must behave as the row set from the number's digits.
TEST(CsvDbStorage, WholeNumberRowsAgreeWithTheirDigits) {
  // Over rows read from the text, and past the end
  // with missing rows between.
  const std::pair<int, int64_t> rows[] = {{1, 42}, {3, -7}, {4, 0}, {12, 999999999999999}, {14, 5}};
  auto make = [&](TCsvDb& whole, TCsvDb& digits) {
    whole.SetCsvText(kTricky);
    digits.SetCsvText(kTricky);
    whole.HasFieldNames = digits.HasFieldNames = true;
    for (auto [r, w] : rows) {
      whole.SetRowWhole(r, w);
      digits.SetRowText(r, std::to_string(w));
    }
  };
  for (const auto& c : Operations()) {
    TCsvDb whole, digits;
    make(whole, digits);
    c.op(whole);
    c.op(digits);
    EXPECT_EQ(Dump(whole), Dump(digits)) << c.name;
  }
  TCsvDb whole, digits;
  make(whole, digits);
  for (int r = -1; r < 16; ++r) {
    EXPECT_EQ(whole.GetRowText(r), digits.GetRowText(r)) << r;
    EXPECT_EQ(whole.FindRowEqual(digits.GetRowText(r), 0, 0), digits.FindRowEqual(digits.GetRowText(r), 0, 0)) << r;
    std::string scratch;
    EXPECT_EQ(whole.CellView(0, r, scratch), digits.GetCell(0, r)) << r;
  }
  // Only a row set so reads as its number, until a cell of it changes; a
  // copy keeps it, and changing the copy leaves the original.
  int64_t n = 0;
  EXPECT_TRUE(whole.RowWhole(3, n));
  EXPECT_EQ(n, -7);
  EXPECT_FALSE(whole.RowWhole(2, n));
  EXPECT_FALSE(whole.RowWhole(13, n));
  EXPECT_FALSE(whole.RowWhole(-1, n));
  TCsvDb copy = whole;
  copy.SetCell(1, 3, "x");
  EXPECT_FALSE(copy.RowWhole(3, n));
  EXPECT_EQ(copy.GetRowText(3), "-7,x");
  EXPECT_TRUE(whole.RowWhole(3, n));
  whole.SetRowText(3, "a,b");
  EXPECT_FALSE(whole.RowWhole(3, n));
  whole.SetRowWhole(3, 8);
  whole.SetRowWhole(-1, 8);
  EXPECT_EQ(whole.GetRowText(3), "8");
  EXPECT_EQ(whole.RowCount(), 15);
}

// Written back, an unchanged row gives the bytes it was read from only when
// those are what the writer makes of its cells; reading the written text
// again gives the same cells.
TEST(CsvDbStorage, WrittenTextReadsBackTheSameCells) {
  TCsvDb db;
  db.SetCsvText(kTricky);
  TCsvDb back;
  back.SetCsvText(db.GetCsvText());
  EXPECT_EQ(back.GetCsvText(), db.GetCsvText());
  // Rows already in written form come back byte for byte.
  TCsvDb plain;
  const char* text = "a,\"b,c\",\"say \"\"x\"\"\",\"ID\",オD,表\r\n\"l1\r\nl2\",,,,,ソ\r\n";
  plain.SetCsvText(text);
  EXPECT_EQ(plain.GetCsvText(), text);
}

TEST(CsvDbStorage, ChangedCellsAndTheRowsAroundThem) {
  TCsvDb db;
  db.SetCsvText("a,b,c\r\n\"x,y\",表,\"q\"\"\"\r\nlast\r\n");
  // Grown past its size, emptied, set to what it held, and a new cell past
  // the row's end.
  db.SetCell(1, 0, "a much longer cell, with a comma");
  db.SetCell(2, 1, "");
  db.SetCell(0, 1, "x,y");
  db.SetCell(3, 2, "ソ");
  EXPECT_EQ(db.GetCsvText(),
            "a,\"a much longer cell, with a comma\",c,\r\n\"x,y\",表,,\r\nlast,,,ソ\r\n");
  EXPECT_EQ(db.GetRowText(1), "\"x,y\",表,");
  EXPECT_EQ(db.GetCell(2, 0), "c");
  // A row taken as an object and changed there.
  db.GetRow(2)->SetCellText(0, "changed");
  EXPECT_EQ(db.GetRowText(2), "changed,,,ソ");
}

TEST(CsvDbStorage, CopiesAndReplacedBuffers) {
  TCsvDb db;
  db.SetCsvText("k,v\r\n1,\"one\"\"\"\r\n2,two\r\n");
  db.HasFieldNames = true;
  TCsvDb copy = db;
  TCsvDb picked = db.Pickup(0, "2");
  TCsvDb assigned;
  assigned.Assign(db);
  // Changing one side leaves the other.
  copy.SetCell(1, 1, "uno");
  EXPECT_EQ(db.GetCell(1, 1), "one\"");
  db.SetCell(1, 2, "dos");
  EXPECT_EQ(copy.GetCell(1, 2), "two");
  EXPECT_EQ(picked.GetCell(1, 1), "two");
  // The original reads a new text (and then takes one over): the copies keep
  // reading the text they were made from.
  db.SetCsvText("other\r\n");
  EXPECT_EQ(copy.GetCsvText(), "k,v\r\n1,uno\r\n2,two\r\n");
  EXPECT_EQ(picked.GetCsvText(), "k,v\r\n2,two\r\n");
  std::string taken = "taken,text\r\n";
  db.TakeCsvText(std::move(taken));
  EXPECT_EQ(assigned.GetCsvText(), "k,v\r\n1,\"one\"\"\"\r\n2,two\r\n");
  EXPECT_EQ(db.GetCsvText(), "taken,text\r\n");
  // A copy assigned over a table with rows of its own.
  copy = db;
  EXPECT_EQ(copy.GetCsvText(), "taken,text\r\n");
  db.SetCell(0, 0, "x");
  EXPECT_EQ(copy.GetCell(0, 0), "taken");
}

// Number keys: plain decimals are read directly, everything else by the
// number reader; both must give the number reader's value.
TEST(CsvDbStorage, NumberSortKeysAreTheNumberReadersValues) {
  const std::vector<std::string> cells = {
      "-0.5", "007.50", "1.", ".25", "+3.25", "1,000.5", "１２.５", "5.5e3", "0.1", "-12345.678",
      "x",    "",       "$10", " 2.5", "3.0000000000000004", std::string(260, '9') + ".5",
  };
  TCsvDb db;
  for (size_t i = 0; i < cells.size(); ++i) {
    db.SetCell(0, static_cast<int>(i), cells[i]);
    db.SetCell(1, static_cast<int>(i), std::to_string(i));
  }
  TCsvDb parsed;
  parsed.SetCsvText(db.GetCsvText());
  parsed.SortByNumber(0);
  double prev = -1e300;
  for (int r = 0; r < parsed.RowCount(); ++r) {
    const double v = StrToNumber(cells[std::stoi(parsed.GetCell(1, r))]);
    EXPECT_LE(prev, v) << r;
    prev = v;
  }
  EXPECT_EQ(parsed.RowCount(), static_cast<int>(cells.size()));
}

}  // namespace
}  // namespace pino
