/*
 * Tests the condition filter over CSV tables, where a condition keeps the field-name row plus
 * every row it matches. FilterTableText returns the kept rows as CSV text, while EvaluateCondition
 * and EvaluateTerm return one flag per row with the field-name row first. The Kept helper parses
 * the filtered text again and collects each row's first cell. The cases cover operator spellings,
 * masks, "#" dates, AND/OR words and groups, error messages and how deep nesting may go.
 */
#include "textdata/table_condition.h"

#include <gtest/gtest.h>

#include "textdata/csv_db.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

// Each name is unique so Kept can tell rows apart. Prices 100 and 90 sit on the test boundaries,
// 山田 has an empty date and 山本 a date with a time.
const char* const kGoods =
    "名前,価格,在庫,日付\r\n"
    "りんご,120,3,2004/01/05\r\n"
    "みかん,80,10,2003/12/31\r\n"
    "山田,150,20,\r\n"
    "ABC,100,7,2004/01/01\r\n"
    "山本,90,1,2004/1/1 12:00\r\n";

// Names of the rows a condition keeps (field-name row included).
std::vector<std::string> Kept(const std::string& condition, const char* table = kGoods) {
  TCsvDb db;
  // The filtered text keeps its field-name row, so "名前" leads every non-empty result, and an empty
  // condition yields no text at all.
  db.SetCsvText(FilterTableText(table, condition));
  std::vector<std::string> names;
  for (int r = 0; r < db.RowCount(); ++r) names.push_back(db.GetCell(0, r));
  return names;
}

using Names = std::vector<std::string>;

TEST(TableCondition, Terms) {
  struct Case {
    const char* condition;
    Names kept;
  } cases[] = {
      {"価格 > 100", {"名前", "りんご", "山田"}},
      {"価格>=100", {"名前", "りんご", "山田", "ABC"}},
      {"価格 => 100", {"名前", "りんご", "山田", "ABC"}},
      {"価格 = 100", {"名前", "ABC"}},
      {"価格 == 100", {"名前", "ABC"}},
      {"価格 <> 100", {"名前", "りんご", "みかん", "山田", "山本"}},
      {"価格 >< 100", {"名前", "りんご", "みかん", "山田", "山本"}},
      {"価格 < 90", {"名前", "みかん"}},
      {"価格 <= 90", {"名前", "みかん", "山本"}},
      {"価格 =< 90", {"名前", "みかん", "山本"}},
      {"価格 = \"1*\"", {"名前", "りんご", "山田", "ABC"}},
      {"名前 = \"山*\"", {"名前", "山田", "山本"}},
      {"名前 = `山?`", {"名前", "山田", "山本"}},
      {"名前 = \"abc\"", {"名前", "ABC"}},  // a mask ignores the case of letters
      {"名前 <> \"山*\"", {"名前", "りんご", "みかん", "ABC"}},
      {"名前 < \"a\"", {"名前", "ABC"}},  // order compares bytes
      {"名前 >= \"み\"", {"名前", "りんご", "みかん", "山田", "山本"}},
      {"日付 >= #2004/01/01", {"名前", "りんご", "ABC", "山本"}},
      {"日付 < #2004/01/01", {"名前", "みかん"}},  // the empty date never matches
      {"日付 > #2004-01-01", {"名前", "りんご", "山本"}},
      {"日付 = #37987", {"名前", "ABC"}},
      {"日付 <> #いつか", {"名前"}},  // an unreadable date keeps no row
  };
  // Streaming the condition names the failing case in the report.
  for (const auto& c : cases) EXPECT_EQ(Kept(c.condition), c.kept) << c.condition;
}

// Trace of "価格 > 140 OR 価格 < 100 AND 在庫 > 5": 山田 (150) passes the left side, みかん (80, stock 10)
// passes the AND, and 山本 (90, stock 1) fails on stock.
TEST(TableCondition, AndOrAndGroups) {
  struct Case {
    const char* condition;
    Names kept;
  } cases[] = {
      {"価格 > 100, 在庫 < 5", {"名前", "りんご", "山田", "山本"}},  // a comma is OR
      {"価格 > 100 在庫 < 5", {"名前", "りんご", "山田", "山本"}},
      {"価格 > 100 または 在庫 < 5", {"名前", "りんご", "山田", "山本"}},
      {"価格 > 100 かつ 在庫 < 5", {"名前", "りんご"}},
      {"価格 > 100 AND 在庫 < 5", {"名前", "りんご"}},
      {"価格 > 100 and 在庫 < 5", {"名前", "りんご"}},
      {"価格 < 100 or 名前 = \"ABC\"", {"名前", "みかん", "ABC", "山本"}},
      // AND and OR take everything to their right.
      {"価格 > 140 OR 価格 < 100 AND 在庫 > 5", {"名前", "みかん", "山田"}},
      {"価格 < 100 AND 在庫 > 5 OR 価格 > 140", {"名前", "みかん"}},
      {"価格 > 140 価格 < 100 AND 在庫 > 5", {"名前", "みかん", "山田"}},
      {"(価格 > 140 OR 価格 < 100) AND 在庫 > 5", {"名前", "みかん", "山田"}},
      {"( 価格 > 140 ) ( 名前 = \"A*\" )", {"名前", "山田", "ABC"}},
      {"((価格 = 80))", {"名前", "みかん"}},
      {"()", {}},
      {"", {}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Kept(c.condition), c.kept) << c.condition;
}

TEST(TableCondition, FieldNameRowOnly) {
  EXPECT_EQ(Kept("価格 > 100", "名前,価格\r\n"), (Names{"名前"}));
  // With only a field-name row, the output equals the input unchanged.
  EXPECT_EQ(FilterTableText("名前,価格\r\n", "価格 > 100"), "名前,価格\r\n");
  // No rows at all: nothing is looked up, so nothing can fail.
  EXPECT_EQ(FilterTableText("", "重さ >> 1"), "");
}

// A cell the number reader rejects counts as 0 instead of stopping the
// filter; a missing date cell never matches.
TEST(TableCondition, OddCells) {
  // Row ".,x" is kept because "." reads as 0. Row "1" has a = 1 and no d cell, so it is dropped.
  EXPECT_EQ(FilterTableText("a,d\r\n.,x\r\n1\r\n", "a = 0 OR d < #2000/1/1"), "a,d\r\n.,x\r\n");
}

TEST(TableCondition, FullWidthNumbers) {
  TCsvDb db;
  db.HasFieldNames = true;
  db.SetCsvText(kGoods);
  // Full-width digits read as 100, so the flags are true for the field-name row and ABC.
  std::vector<bool> mask = EvaluateCondition(db, "価格 = １００");
  EXPECT_EQ(mask, (std::vector<bool>{true, false, false, false, true, false}));
  // Stock ≤ 3 holds for りんご (3) and 山本 (1).
  EXPECT_EQ(EvaluateTerm(db, "在庫<=３"), (std::vector<bool>{true, true, false, false, false, true}));
  // An empty table gives an empty mask and no error, even though field x does not exist.
  EXPECT_TRUE(EvaluateTerm(TCsvDb(), "x = 1").empty());
}

TEST(TableCondition, Messages) {
  const std::string prefix = "CSVデータベースの解析エラー。";
  struct Case {
    const char* condition;
    std::string message;
  } cases[] = {
      {"価格 100", "演算子の指定エラー。"},
      {"価格 << 100", "演算子の指定エラー。"},
      {"価格 =>= 100", "演算子の指定エラー。"},
      {"重さ > 1", "フィールド名\"重さ\"が見つかりません。"},
      {"価格 > 1 OR 重さ > 1", "フィールド名\"重さ\"が見つかりません。"},
      {"(価格 > 100", "\")\"が対応していません。"},
      {"名前 = \"[*a]*\"", ""},  // masks know no brackets: no error
  };
  // An empty expected message marks a condition that must not raise. Otherwise what() must equal
  // the shared prefix plus the message.
  for (const auto& c : cases) {
    try {
      FilterTableText(kGoods, c.condition);
      EXPECT_EQ(c.message, "") << c.condition << " did not raise";
    } catch (const ETextError& e) {
      EXPECT_EQ(e.what(), prefix + c.message) << c.condition;
    }
  }
}

TEST(TableCondition, NestingDepthIsBounded) {
  std::string ok = std::string(50, '(') + "価格 = 80" + std::string(50, ')');
  EXPECT_EQ(Kept(ok), (Names{"名前", "みかん"}));
  // 5000 nested parentheses must raise ETextError, while 50 still parse.
  std::string deep = std::string(5000, '(') + "価格 = 80" + std::string(5000, ')');
  EXPECT_THROW(FilterTableText(kGoods, deep), ETextError);
  std::string chain = "価格 = 80";
  // A chain of 5000 ANDs still filters, so the depth limit bounds parentheses, not terms.
  for (int i = 0; i < 5000; ++i) chain += " AND 価格 = 80";
  EXPECT_EQ(Kept(chain), (Names{"名前", "みかん"}));
}

}  // namespace
}  // namespace pino
