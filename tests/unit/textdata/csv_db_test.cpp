#include "textdata/csv_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "textdata/sjis_string.h"

namespace pino {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The table's rows as cell lists; a missing row shows as {"<missing>"}.
Rows Cells(const TCsvDb& db) {
  Rows out;
  for (int r = 0; r < db.RowCount(); ++r) {
    const TCsvCells* row = db.GetRow(r);
    out.push_back(row ? row->Cells() : std::vector<std::string>{"<missing>"});
  }
  return out;
}

TCsvDb Table(const Rows& rows, bool fieldNames = false) {
  TCsvDb db;
  db.HasFieldNames = fieldNames;
  for (size_t r = 0; r < rows.size(); ++r) {
    TCsvCells row;
    for (const auto& cell : rows[r]) row.Add(cell);
    db.SetRow(static_cast<int>(r), row);
  }
  return db;
}

// First cell of each row: the tests use it to tell rows apart.
std::vector<std::string> Column(const TCsvDb& db, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < db.RowCount(); ++r) out.push_back(db.GetCell(column, r));
  return out;
}

TEST(CsvReader, Cases) {
  struct Case {
    const char* text;
    Rows rows;
  } cases[] = {
      {"", {}},
      {"\r\n", {{""}}},
      {"a", {{"a"}}},
      {"a\r\n", {{"a"}}},  // a final line break adds no row
      {"a,,b", {{"a", "", "b"}}},
      {"a,b,", {{"a", "b"}}},  // an empty last field is lost
      {" a , b ", {{"a", "b"}}},
      {"\ta\x01,b", {{"a", "b"}}},  // control bytes at the edges go too
      {"\"x,y\",z", {{"x,y", "z"}}},
      {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"ab\"c,d", {{"ab\"c", "d"}}},
      {"ab\",c", {{"ab", "c"}}},
      {"\"x\"  ,y", {{"x", "", "y"}}},  // spaces after the closing quote make a field
      {"\"x\"  ", {{"x", ""}}},
      {"\" a \"", {{"a"}}},
      {"\"a\r\nb\",c\r\nd", {{"a\r\nb", "c"}, {"d"}}},
      {"a,b,c\r\nd", {{"a", "b", "c"}, {"d"}}},
      {"a\rb\nc", {{"a"}, {"b"}, {"c"}}},
      {"a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
      {"\"a,b", {{"a,b"}}},  // an unclosed quote runs to the end
      {"表,ソ\\", {{"表", "ソ\\"}}},
      {"\x82\"a\",b", {{"\x82\"a", "b"}}},  // a lead byte takes the quote after it
      {"a\x82", {{"a\x82"}}},               // a lead byte at the very end
      {"ID,x\x1ay\x1a", {{"ID", "x\x1ay"}}},
  };
  for (const auto& c : cases) {
    TCsvDb db;
    db.SetCsvText(c.text);
    EXPECT_EQ(Cells(db), c.rows) << c.text;
  }
}

TEST(CsvWriter, Cases) {
  struct Case {
    Rows rows;
    const char* text;
  } cases[] = {
      {{{"a", "b", "c"}, {"d"}}, "a,b,c\r\nd,,\r\n"},
      {{{"ID"}}, "\"ID\"\r\n"},
      {{{"xIDy"}}, "\"xIDy\"\r\n"},
      {{{"Id"}}, "Id\r\n"},
      {{{"オD"}}, "オD\r\n"},  // "I" as a trail byte (0x83 0x49) is no letter
      {{{"5\""}}, "\"5\"\"\"\r\n"},
      {{{"a,b"}}, "\"a,b\"\r\n"},
      {{{"a\r\nb"}}, "\"a\r\nb\"\r\n"},
      {{{"a\rb", "a\nb"}}, "\"a\rb\",\"a\nb\"\r\n"},
      {{{" a "}}, " a \r\n"},  // edge blanks are not protected
      {{{"ソ"}}, "ソ\r\n"},
      {{{"\x82\"x"}}, "\x82\"x\r\n"},  // a lead byte takes the quote with it
      {{{}, {}}, "\r\n\r\n"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Table(c.rows).GetCsvText(), c.text);
}

TEST(CsvDb, SetCellBuildsMissingRows) {
  TCsvDb db;
  db.SetCell(2, 3, "x");
  EXPECT_EQ(db.RowCount(), 4);
  EXPECT_EQ(db.GetRow(0), nullptr);
  EXPECT_EQ(Cells(db), (Rows{{"<missing>"}, {"<missing>"}, {"<missing>"}, {"", "", "x"}}));
  EXPECT_EQ(db.GetCsvText(), "\r\n\r\n\r\n,,x\r\n");
  EXPECT_EQ(db.GetCell(5, 3), "");
  EXPECT_EQ(db.GetCell(0, 99), "");
  EXPECT_EQ(db.GetRowText(1), "");
  db.SetCell(0, -1, "y");
  db.SetCell(-1, 0, "y");
  EXPECT_EQ(db.RowCount(), 4);
  EXPECT_NE(db.GetRow(0), nullptr);  // the row was made, the cell was not
  EXPECT_EQ(db.GetRow(0)->Count(), 0);
}

// What the writer produces, the reader gives back, apart from the three
// known losses: edge blanks, an empty last cell, a missing row.
TEST(CsvDb, WriteThenReadKeepsCells) {
  TCsvDb db = Table({{"ID", "a,b", "say \"x\"", "l1\r\nl2"}, {"表", "", "ソ", "x"}});
  TCsvDb back;
  back.SetCsvText(db.GetCsvText());
  EXPECT_EQ(Cells(back), Cells(db));

  TCsvDb lossy = Table({{" a ", "b"}, {"c"}});
  lossy.SetRow(3, TCsvCells());
  lossy.DeleteRow(3);
  lossy.SetCell(0, 3, "d");
  back.SetCsvText(lossy.GetCsvText());
  EXPECT_EQ(Cells(back), (Rows{{"a", "b"}, {"c"}, {""}, {"d"}}));
}

TEST(CsvCells, Operations) {
  TCsvCells row;
  row.SetCellText(2, "c");
  EXPECT_EQ(row.Cells(), (std::vector<std::string>{"", "", "c"}));
  row.SetCellText(-1, "x");
  row.InsertCell(5, "f");
  EXPECT_EQ(row.Cells(), (std::vector<std::string>{"", "", "c", "", "", "f"}));
  row.InsertCell(0, "a");
  EXPECT_EQ(row.GetRowText(), "a,,,c,,,f");
  row.DeleteCell(1);
  row.DeleteCell(99);
  EXPECT_EQ(row.GetRowText(), "a,,c,,,f");
  EXPECT_EQ(row.IndexOf("c"), 2);
  EXPECT_EQ(row.IndexOf(""), -1);  // empty cells are never found
  EXPECT_EQ(row.IndexOf("z"), -1);
  row.MoveCell(0, 2);
  EXPECT_EQ(row.GetRowText(), ",c,a,,,f");
  row.MoveCell(5, 0);
  EXPECT_EQ(row.GetRowText(), "f,,c,a,,");
  row.MoveCell(9, 9);  // from = to: nothing, even outside
  EXPECT_THROW(row.MoveCell(0, 6), ETextError);
  EXPECT_THROW(row.MoveCell(-1, 0), ETextError);
  row.SetCellText(4, " \t");
  row.TrimTrailingBlankCells();
  EXPECT_EQ(row.GetRowText(), "f,,c,a");
  EXPECT_EQ(TCsvCells().GetRowText(), "");
}

TEST(CsvDb, ColumnOperations) {
  TCsvDb db = Table({{"h0", "h1"}, {"a", "b", "c"}});
  db.SetCell(0, 3, "z");  // row 2 missing
  TCsvCells values;
  for (const char* v : {"v0", "v1", "v2", "v3"}) values.Add(v);
  db.InsertColumn(1, &values);
  EXPECT_EQ(Cells(db), (Rows{{"h0", "v0", "h1"}, {"a", "v1", "b", "c"}, {"<missing>"}, {"z", "v3"}}));
  db.InsertColumn(3, nullptr);
  EXPECT_EQ(Cells(db), (Rows{{"h0", "v0", "h1", ""}, {"a", "v1", "b", "", "c"}, {"<missing>"}, {"z", "v3", "", ""}}));
  db.DeleteColumn(3);
  db.DeleteColumn(2);
  EXPECT_EQ(Cells(db), (Rows{{"h0", "v0"}, {"a", "v1", "c"}, {"<missing>"}, {"z", "v3"}}));
  db.MoveColumn(0, 1);
  EXPECT_EQ(Cells(db), (Rows{{"v0", "h0"}, {"v1", "a", "c"}, {"<missing>"}, {"v3", "z"}}));
  // Fails at the first row without column 2; rows before it are changed.
  TCsvDb ragged = Table({{"a", "b", "c"}, {"d"}, {"e", "f", "g"}});
  EXPECT_THROW(ragged.MoveColumn(0, 2), ETextError);
  EXPECT_EQ(Cells(ragged), (Rows{{"b", "c", "a"}, {"d"}, {"e", "f", "g"}}));
}

TEST(CsvDb, RowOperations) {
  TCsvDb db = Table({{"h"}, {"1"}, {"2"}, {"3"}});
  db.HasFieldNames = true;
  db.ReverseRows();
  EXPECT_EQ(Column(db, 0), (std::vector<std::string>{"h", "3", "2", "1"}));
  db.HasFieldNames = false;
  db.ReverseRows();
  EXPECT_EQ(Column(db, 0), (std::vector<std::string>{"1", "2", "3", "h"}));
  db.DeleteRow(1);
  db.DeleteRow(-1);
  db.DeleteRow(9);
  EXPECT_EQ(Column(db, 0), (std::vector<std::string>{"1", "3", "h"}));
  db.SetRowText(4, "x, \"y,z\"");
  EXPECT_EQ(db.GetRowText(4), "x,\"y,z\"");
  db.SetRowText(0, "");
  EXPECT_EQ(db.GetRow(0)->Count(), 0);

  TCsvDb copy;
  db.HasFieldNames = true;
  copy.Assign(db);
  EXPECT_FALSE(copy.HasFieldNames);
  EXPECT_NE(copy.GetRow(3), nullptr);  // a missing row comes over as an empty row
  EXPECT_EQ(copy.GetRow(3)->Count(), 0);
  EXPECT_EQ(copy.GetRowText(4), db.GetRowText(4));

  TCsvDb empty;
  empty.HasFieldNames = true;
  empty.ReverseRows();
  EXPECT_EQ(empty.RowCount(), 0);
}

TEST(CsvDb, TabSeparatedText) {
  TCsvDb db;
  db.SetTsvText("a\tb\r\n\r\nc\t\r\n\td\r\ne\nf\tg\rh");
  EXPECT_EQ(Cells(db), (Rows{{"a", "b"}, {"<missing>"}, {"c"}, {"", "d"}, {"e\nf", "g\rh"}}));
  EXPECT_EQ(db.GetTsvText(), "a\tb\r\n\t\r\nc\t\r\n\td\r\ne\nf\tg\rh\r\n");
  db.SetTsvText("表\t\"x,y\"");
  EXPECT_EQ(db.GetCsvText(), "表,\"\"\"x,y\"\"\"\r\n");
}

TEST(CsvDb, HtmlTable) {
  TCsvDb db = Table({{"a", "<b>"}, {"c"}});
  EXPECT_EQ(db.ToHtmlTable("border=1"),
            "<TABLE border=1>\r\n<TR><TD>a</TD><TD><b></TD></TR>\r\n<TR><TD>c</TD><TD></TD></TR>\r\n</TABLE>");
  EXPECT_EQ(TCsvDb().ToHtmlTable(""), "<TABLE >\r\n</TABLE>");
}

TEST(CsvDb, Searches) {
  TCsvDb db = Table({{"x", "k"}, {"k", "y"}, {"ソ", "a,b"}, {"\\", "*"}});
  db.SetCell(0, 5, "k");  // row 4 missing
  EXPECT_EQ(db.FindRowEqual("k", -1, 0), 0);
  EXPECT_EQ(db.FindRowEqual("k", 0, 0), 1);
  EXPECT_EQ(db.FindRowEqual("k", 0, 2), 5);
  EXPECT_EQ(db.FindRowEqual("k", 0, 99), -1);
  EXPECT_EQ(db.FindRowEqual("", 1, 0), 5);  // row 5 has no column 1; the missing row is skipped
  EXPECT_EQ(db.FindRowContaining("\\", 0, 0), 3);  // not the trail byte of ソ
  EXPECT_EQ(db.FindRowContaining("", 0, 0), -1);
  EXPECT_EQ(db.FindRowContaining("\"a,b\"", -1, 0), 2);  // the whole CSV line
  EXPECT_EQ(db.FindRowWild("?", 1, 0), 0);
  EXPECT_EQ(db.FindRowWild("k", 1, 1), -1);   // the whole cell must match
  EXPECT_EQ(db.FindRowWild("*,*", -1, 0), 0);  // lines have commas
  EXPECT_EQ(db.FindRowWild("\\\\,\\*", -1, 0), 3);
  EXPECT_EQ(db.FindRowByText("k,y", 0), 1);
  EXPECT_EQ(db.FindRowByText("", 0), 4);
  EXPECT_EQ(db.FieldIndex("k"), 1);
  EXPECT_EQ(db.FieldIndex(""), -1);
  EXPECT_EQ(TCsvDb().FieldIndex("k"), -1);
}

TEST(CsvDb, Pickups) {
  TCsvDb db = Table({{"名前", "x"}, {"apple", "1"}, {"banana", "2"}, {"avocado", "3"}, {"a", "4"}}, true);
  db.SetCell(0, 6, "ax");  // row 5 missing
  struct Case {
    int column;
    const char* key;
    bool exact;
    std::vector<std::string> names;
  } cases[] = {
      {0, "a*", false, {"名前", "apple", "avocado", "a", "ax"}},
      {0, "an", false, {"名前", "banana"}},
      {0, "", false, {"名前"}},
      {-1, "a", false, {"名前"}},
      {0, "[ab]?*", false, {"名前", "apple", "banana", "avocado", "ax"}},
      {0, "a", true, {"名前", "a"}},
      {0, "a?", true, {"名前", "ax"}},
      {0, "", true, {"名前"}},
      {1, "", true, {"名前", "ax"}},  // an exact empty key finds empty cells
  };
  for (const auto& c : cases) {
    TCsvDb out = c.exact ? db.PickupExact(c.column, c.key) : db.Pickup(c.column, c.key);
    EXPECT_EQ(Column(out, 0), c.names) << c.key;
    EXPECT_FALSE(out.HasFieldNames);
  }
  db.HasFieldNames = false;
  EXPECT_EQ(Column(db.Pickup(0, "名"), 0), (std::vector<std::string>{"名前"}));
  EXPECT_THROW(db.Pickup(0, "[*a]*"), ETextError);
  // Without rows there is no field-name row to copy either.
  TCsvDb empty;
  empty.HasFieldNames = true;
  EXPECT_EQ(empty.Pickup(0, "a").RowCount(), 0);
}

// Rows are told apart by their second cell.
TEST(CsvDbSort, ComparisonsAndTies) {
  struct Case {
    const char* name;
    void (TCsvDb::*sort)(int);
    Rows rows;
    std::vector<std::string> order;
  } cases[] = {
      // Selection sort exchanges rows: the two b change places.
      {"code ties", &TCsvDb::SortByCode, {{"b", "1"}, {"b", "2"}, {"a", "3"}}, {"3", "2", "1"}},
      {"code", &TCsvDb::SortByCode, {{"9", "1"}, {"10", "2"}, {"Banana", "3"}, {"apple", "4"}, {"", "5"}},
       {"5", "2", "1", "3", "4"}},
      {"number", &TCsvDb::SortByNumber, {{"10", "1"}, {"9", "2"}, {"x", "3"}, {"-1", "4"}, {"1.5", "5"}, {".", "6"}},
       {"4", "3", "6", "5", "2", "1"}},
      {"dictionary", &TCsvDb::SortDictionary, {{"Banana", "1"}, {"apple", "2"}, {"あ", "3"}, {"ｱ", "4"}, {"A", "5"}},
       {"5", "2", "1", "3", "4"}},
      // Equal keys: the selection keeps the last minimum.
      {"dictionary ties", &TCsvDb::SortDictionary, {{"a", "1"}, {"A", "2"}, {"a", "3"}}, {"3", "1", "2"}},
      {"code bytes", &TCsvDb::SortByCode, {{"あ", "1"}, {"ｱ", "2"}, {"A", "3"}, {"b", "4"}}, {"3", "4", "1", "2"}},
      {"date",
       &TCsvDb::SortByDate,
       {{"2004/01/02", "1"}, {"2003/12/31", "2"}, {"x", "3"}, {"38000", "4"}, {"2004-01-01 12:00", "5"}, {"", "6"}},
       {"3", "6", "2", "5", "1", "4"}},
  };
  for (const auto& c : cases) {
    TCsvDb db = Table(c.rows);
    (db.*c.sort)(0);
    EXPECT_EQ(Column(db, 1), c.order) << c.name;
  }
}

TEST(CsvDbSort, FieldNamesAndBlankRows) {
  TCsvDb db = Table({{""}, {"h", "0"}, {"b", "1"}, {" ", ""}, {"a", "2", " "}, {"", " "}});
  db.SetRow(7, TCsvCells());  // row 6 missing, row 7 empty
  db.HasFieldNames = true;
  db.SortByCode(0);
  // Blank rows at both ends go; the blank row inside sorts as an empty key.
  EXPECT_EQ(Cells(db), (Rows{{"h", "0"}, {" ", ""}, {"a", "2"}, {"b", "1"}}));
  TCsvDb one = Table({{"a"}, {"b", " "}});
  one.SortByNumber(5);
  EXPECT_EQ(Cells(one), (Rows{{"a"}, {"b"}}));
}

// Over 20 rows the halves are merged: across halves equal keys keep their
// order (dictionary order puts the right one first).
TEST(CsvDbSort, MergeOfHalves) {
  for (bool fieldNames : {false, true}) {
    Rows rows;
    if (fieldNames) rows.push_back({"key", "id"});
    for (int i = 0; i < 40; ++i) rows.push_back({std::string(1, static_cast<char>('a' + i % 20)), std::to_string(i)});
    TCsvDb code = Table(rows, fieldNames);
    code.SortByCode(0);
    TCsvDb dict = Table(rows, fieldNames);
    dict.SortDictionary(0);
    std::vector<std::string> codeIds, dictIds;
    if (fieldNames) codeIds.push_back("id"), dictIds.push_back("id");
    for (int k = 0; k < 20; ++k) {
      codeIds.push_back(std::to_string(k));
      codeIds.push_back(std::to_string(k + 20));
      dictIds.push_back(std::to_string(k + 20));
      dictIds.push_back(std::to_string(k));
    }
    EXPECT_EQ(Column(code, 1), codeIds);
    EXPECT_EQ(Column(dict, 1), dictIds);
  }
}

TEST(CsvDbSort, LargeTableIsOrderedAndComplete) {
  Rows rows;
  unsigned seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245 + 12345;
    rows.push_back({std::to_string(static_cast<int>(seed >> 16) % 500 - 250), std::to_string(i)});
  }
  TCsvDb db = Table(rows);
  db.SortByNumber(0);
  std::vector<bool> seen(rows.size());
  for (int r = 0; r < db.RowCount(); ++r) {
    if (r) {
      EXPECT_LE(StrToNumber(db.GetCell(0, r - 1)), StrToNumber(db.GetCell(0, r)));
    }
    int id = std::stoi(db.GetCell(1, r));
    EXPECT_FALSE(seen[id]);
    seen[id] = true;
    EXPECT_EQ(db.GetCell(0, r), rows[id][0]);
  }
}

TEST(CsvDb, Transpose) {
  TCsvDb db = Table({{"a", "b"}, {"c"}});
  db.HasFieldNames = true;
  db.Transpose();
  EXPECT_EQ(Cells(db), (Rows{{"a", "c"}, {"b"}}));
  TCsvDb wide = Table({{"", "x", ""}, {}, {"", "y"}});
  wide.Transpose();
  EXPECT_EQ(Cells(wide), (Rows{{"x", "", "y"}}));
  TCsvDb empty;
  empty.Transpose();
  EXPECT_EQ(empty.RowCount(), 0);
}

TEST(CsvDb, KeyMerge) {
  TCsvDb a = Table({{"id", "name"}, {"1", "x", "extra"}, {"2", "y"}, {"3", "z"}}, true);
  TCsvDb b = Table({{"price", "id"}, {"10", "2"}, {"20", "1"}, {"30", "1"}}, true);
  a.KeyMerge(0, b, 1);
  EXPECT_EQ(Cells(a), (Rows{{"id", "name", "", "price"},
                            {"1", "x", "extra", "20"},
                            {"2", "y", "", "10"},
                            {"3", "z"}}));

  // Without field names B's row 0 is data like any other.
  TCsvDb c = Table({{"k", "v"}});
  TCsvDb d = Table({{"k", "w"}});
  c.KeyMerge(0, d, 0);
  EXPECT_EQ(Cells(c), (Rows{{"k", "v", "w"}}));

  // With field names B's row 0 takes no part: a key equal to its header cell
  // finds the data row after it.
  TCsvDb e = Table({{"h"}, {"id"}}, true);
  TCsvDb f = Table({{"id", "n"}, {"id", "m"}}, true);
  e.KeyMerge(0, f, 0);
  EXPECT_EQ(Cells(e), (Rows{{"h", "n"}, {"id", "m"}}));

  TCsvDb g = Table({{"a", "1"}, {"b", "2"}});
  g.KeyMerge(0, g, 0);
  EXPECT_EQ(Cells(g), (Rows{{"a", "1", "1"}, {"b", "2", "2"}}));
}

TEST(CsvDb, RemoveDuplicates) {
  TCsvDb db = Table({{"a", "1"}, {"b", "2"}, {"a", "3"}, {"", "4"}, {"c"}, {"", "6"}, {"b", "2"}});
  db.SetCell(5, 8, "x");  // row 7 missing; row 8 has an empty key
  TCsvDb byKey = db;
  byKey.RemoveDuplicates(0);
  EXPECT_EQ(Column(byKey, 1), (std::vector<std::string>{"1", "2", "4", "", ""}));
  EXPECT_EQ(byKey.GetRow(4), nullptr);  // the missing row stays

  TCsvDb byLine = Table({{"h"}, {"h"}, {"a", "b"}, {"a", "b", ""}, {}, {"a", "b"}, {}}, true);
  byLine.SetRow(8, TCsvCells());  // row 7 missing, same empty line
  byLine.RemoveDuplicates(-1);
  EXPECT_EQ(Cells(byLine), (Rows{{"h"}, {"h"}, {"a", "b"}, {"a", "b", ""}, {}}));
}

TEST(CsvDb, TrimEmptyRows) {
  TCsvDb db = Table({{"<gone>"}, {" ", ""}, {"a", " "}, {}, {"b", "", "\t"}, {" "}});
  db.SetRow(0, TCsvCells());
  db.DeleteRow(0);
  db.SetRow(-1, TCsvCells());
  db.SetCell(0, 7, " ");  // rows 5 and 6 missing, row 7 blank
  db.TrimEmptyRows();
  EXPECT_EQ(Cells(db), (Rows{{"a"}, {}, {"b"}}));
}

// An independent reader: Python's csv module reads what we write, and we
// read what it writes, and both agree with the generated cells.
TEST(CsvDb, RoundTripWithPythonCsv) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) GTEST_SKIP() << "no " << python;
  const char* pieces[] = {"a", "ID", ",", "\"", "\r\n", "\n", "あ", "表", "ソ", "x y", "1.5", "\\", "ｶﾅ", "'", "=", "\t"};
  Rows rows;
  unsigned seed = 7;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int r = 0; r < 200; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < 5; ++c) {
      std::string cell;
      for (unsigned k = next(4); k > 0; --k) cell += pieces[next(std::size(pieces))];
      // No blank bytes at the edges (the reader trims them) and a last cell
      // that is not empty (the reader drops it).
      while (!cell.empty() && static_cast<unsigned char>(cell.front()) <= 0x20) cell.erase(0, 1);
      while (!cell.empty() && static_cast<unsigned char>(cell.back()) <= 0x20) cell.pop_back();
      if (c == 4 && cell.empty()) cell = "z";
      row.push_back(cell);
    }
    rows.push_back(row);
  }
  char dir[] = "/tmp/pino_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string ours = std::string(dir) + "/ours.csv";
  const std::string theirs = std::string(dir) + "/theirs.csv";
  const std::string cellsOut = std::string(dir) + "/cells.txt";
  std::ofstream(ours, std::ios::binary) << Table(rows).GetCsvText();
  // Python prints every cell it read as hex (one row per line) and writes the
  // cells back with its own writer.
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp932')))\n"
      "with open(sys.argv[2],'w') as f:\n"
      "  for r in rows: f.write(' '.join(c.encode('cp932').hex() or '-' for c in r)+'\\n')\n"
      "with open(sys.argv[3],'w',newline='',encoding='cp932') as f:\n"
      "  csv.writer(f,lineterminator='\\r\\n').writerows(rows)\n";
  const std::string scriptFile = std::string(dir) + "/read.py";
  std::ofstream(scriptFile) << script;
  const std::string command = std::string(python) + " " + scriptFile + " " + ours + " " + cellsOut + " " + theirs;
  ASSERT_EQ(std::system(command.c_str()), 0);

  Rows fromPython;
  std::ifstream in(cellsOut);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::istringstream words(line);
    for (std::string hex; words >> hex;) {
      std::string cell;
      for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2) {
        cell += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      }
      row.push_back(cell);
    }
    fromPython.push_back(row);
  }
  EXPECT_EQ(fromPython, rows);

  std::ifstream back(theirs, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  TCsvDb db;
  db.SetCsvText(text);
  EXPECT_EQ(Cells(db), rows);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pino
