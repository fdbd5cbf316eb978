/*
 * Tests the row containers. They cover the packed per-row fields of TRowAttributeStringList and
 * their round trip through TRowParseState, and the index checks, change events and capacity growth
 * of TRowStringList. They also cover splitting text into rows, the per-cell attribute strings from
 * StrToAttributes, walking those strings with TEditorAttributeArray, and the double-byte byte
 * helpers. Each test builds its own list or options, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include "editor/row_strings.h"

using namespace pino;

namespace {

TEST(RowAttributesTest, FieldsKeepEachOther) {
  TRowAttributeStringList rows;
  rows.Add("x");
  // A new row has not been parsed yet.
  EXPECT_EQ(rows.BracketIndex(0), -2);
  // BracketIndex -2 and kind rkLineEnd are what a freshly added row reads back before anything is
  // set.
  EXPECT_EQ(rows.RowKind(0), rkLineEnd);

  rows.SetBracketIndex(0, 13);
  // The bracket index sits in bits 4 to 7 of the first attribute word, and 13 is stored there as
  // 15. So 13 is the largest index this four-bit field can take.
  EXPECT_EQ((rows.RowAttribute1(0) >> 4) & 15, 15u);
  EXPECT_EQ(rows.BracketIndex(0), 13);
  rows.SetBracketIndex(0, -1);
  EXPECT_EQ(rows.BracketIndex(0), -1);

  // Every field is set to a distinct value, so the reads below show that each setter writes only
  // its own bits.
  rows.SetRowKind(0, rkEof);
  rows.SetPrevRowKind(0, rkWrapped);
  rows.SetElementState(0, 0xAB);
  rows.SetCarriedBytes(0, 200);
  rows.SetExtraState(0, 0xFE);
  rows.SetCarriedToken(0, 22);
  rows.SetSubState(0, 7);
  // 0x8421 sets one bit in each nibble of the marks, so any overlap with the kind would show in
  // the next check.
  rows.SetRowMarks(0, 0x8421);
  EXPECT_EQ(rows.RowKind(0), rkEof);
  // All mark bits are set and the kind is written afterwards; neither write may clear the other.
  rows.SetRowMarks(0, 0xFFFF);
  rows.SetRowKind(0, rkWrapped);
  EXPECT_EQ(rows.RowMarks(0), 0xFFFF);
  EXPECT_EQ(rows.RowKind(0), rkWrapped);
  EXPECT_EQ(rows.PrevRowKind(0), rkWrapped);
  EXPECT_EQ(rows.BracketIndex(0), -1);
  EXPECT_EQ(rows.ElementState(0), 0xAB);
  EXPECT_EQ(rows.CarriedBytes(0), 200);
  EXPECT_EQ(rows.ExtraState(0), 0xFE);
  EXPECT_EQ(rows.CarriedToken(0), 22);
  EXPECT_EQ(rows.SubState(0), 7);
  // Clearing every mark must leave the two fields checked next untouched.
  rows.SetRowMarks(0, 0);
  EXPECT_EQ(rows.CarriedToken(0), 22);
  EXPECT_EQ(rows.SubState(0), 7);
  // A value wider than its field does not spill into its neighbours.
  rows.SetPrevRowKind(0, 7);
  // PrevRowKind was given 7, wider than its field, yet the kind and bracket index next to it read
  // back unchanged.
  EXPECT_EQ(rows.RowKind(0), rkWrapped);
  EXPECT_EQ(rows.BracketIndex(0), -1);
}

TEST(RowAttributesTest, ParseStateRoundTripKeepsRowKind) {
  TRowAttributeStringList rows;
  rows.Add("x");
  // The row's kind is set to something other than s.RowKind, so the test can show that
  // PutRowParseState leaves the kind alone.
  rows.SetRowKind(0, rkWrapped);
  TRowParseState s;
  s.RowKind = rkEof;
  s.PrevRowKind = 1;
  s.BracketIndex = 4;
  s.ElementState = 9;
  s.CarriedBytes = 3;
  s.ExtraState = 2;
  s.CarriedToken = 6;
  s.SubState = 1;
  // RowDataStr travels with the other fields, and the final comparison includes it.
  s.RowDataStr = "st";
  rows.PutRowParseState(0, s);
  TRowParseState back = rows.GetRowParseState(0);
  // GetRowParseState reports the row's own kind, not the kind that was put.
  EXPECT_EQ(back.RowKind, rkWrapped);
  // Once the kind is aligned, every other field, the string included, must equal what was put.
  back.RowKind = rkEof;
  EXPECT_EQ(back, s);
}

TEST(RowStringListTest, IndexErrors) {
  TRowStringList rows;
  rows.Add("a");
  // Get accepts indices 0 to Count - 1 only; one past the end and negative indices both throw
  // EListError.
  EXPECT_THROW(rows.Get(1), EListError);
  EXPECT_THROW(rows.Get(-1), EListError);
  EXPECT_THROW(rows.Insert(2, "x"), EListError);
  EXPECT_THROW(rows.SetRowData(3, 1), EListError);
  try {
    rows.Delete(5);
    FAIL();
  } catch (const EListError& e) {
    // The error carries the offending index, and its message repeats it in parentheses.
    EXPECT_EQ(e.Index, 5);
    EXPECT_EQ(std::string(e.what()), "リストのインデックスが範囲を超えています (5)");
  }
  rows.Insert(1, "b");
  rows.Insert(0, "z");
  // The inserts leave z, a, b; exchanging 0 and 2 gives b, a, z, and Text ends every row, the last
  // included, with CR LF.
  rows.Exchange(0, 2);
  EXPECT_EQ(rows.Text(), "b\r\na\r\nz\r\n");
}

TEST(RowStringListTest, UpdateFiresOnceAtEachEnd) {
  TRowStringList rows;
  std::string log;
  rows.OnChanging = [&](TRowStringList*) { log += "<"; };
  rows.OnChange = [&](TRowStringList*) { log += ">"; };
  rows.Add("a");
  // A single Add outside an update fires OnChanging and then OnChange, once each.
  EXPECT_EQ(log, "<>");
  log.clear();
  rows.BeginUpdate();
  rows.BeginUpdate();
  rows.Add("b");
  rows.Put(0, "c");
  rows.Delete(1);
  rows.EndUpdate();
  // Inside the nested updates the three edits give a single "<". The ">" waits until the outer
  // EndUpdate brings the update count back to zero.
  EXPECT_EQ(log, "<");
  rows.EndUpdate();
  EXPECT_EQ(log, "<>");
}

TEST(RowStringListTest, GrowthSteps) {
  TRowStringList rows;
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    rows.Add("");
    if (capacities.empty() || capacities.back() != rows.Capacity()) capacities.push_back(rows.Capacity());
  }
  // Growth adds 4 while the capacity is at most 8, 16 while it is at most 64, and a quarter above
  // that. For example, 76 grows by 19 to 95, then by 23 to 118.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  rows.Clear();
  // Clear also releases the storage, so the capacity drops to 0.
  EXPECT_EQ(rows.Capacity(), 0);
}

TEST(SetRowsFromTextTest, Breaks) {
  struct Case {
    const char* text;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\x95\x5c\r\n\x83\x5c", {"\x95\x5c", "\x83\x5c"}},  // 表 and ソ end in a backslash byte
  };
  // Breaks may be CR LF, lone LF or lone CR. A final break adds no empty row, empty text gives no
  // rows, and a double-byte character whose second byte is a backslash stays whole.
  for (const Case& c : cases) {
    TRowStringList rows;
    // The list starts with "old", so each case also checks that SetRowsFromText replaces earlier
    // rows instead of appending.
    rows.Add("old");
    SetRowsFromText(c.text, rows);
    std::vector<std::string> got;
    for (int i = 0; i < rows.Count(); ++i) got.push_back(rows[i]);
    EXPECT_EQ(got, c.rows) << c.text;
  }
}

// StrToAttributes gives one character per display cell. From the cases below: '1' is a plain byte,
// '2' a delimiter or the first cell of a tab, '3' a tab's fill cells, and '4' and '5' the two
// bytes of a double-byte character.
TEST(AttributesTest, Cells) {
  TAttributeOptions o;
  o.Delimiters.set(' ');
  o.Delimiters.set('\t');
  o.TabSpaceCount = 4;
  struct Case {
    const char* text;
    bool wrap;
    int wrapByte;
    const char* attr;
  } cases[] = {
      {"a\t", false, 80, "1233"},
      {"ab c", false, 80, "1121"},
      {"\x82\xa0x", false, 80, "451"},       // あ
      {"x\x82", false, 80, "11"},            // a lone lead byte at the row end is one cell
      {"\x82\x0d" "a", false, 80, "111"},    // and before CR
      {"abc\t", true, 20, "1112"},           // a tab may stop at the wrap margin
      {"\t\t", false, 80, "23332333"},
  };
  for (const Case& c : cases) {
    o.WordWrap = c.wrap;
    o.WrapByte = c.wrapByte;
    // The text is streamed so a failing case names its input.
    EXPECT_EQ(StrToAttributes(c.text, o), c.attr) << c.text;
  }
  EXPECT_EQ(StrToAttributes(std::string("\x82\0a", 3), o), "111");  // and before NUL

  // With wrap the tab width is also limited by the wrap margin.
  o.WordWrap = true;
  o.WrapByte = 21;
  o.TabSpaceCount = 8;
  // The tab starts at cell 19 and would fill to 24 with eight spaces, but the margin of 21 cuts it
  // to cells 19 and 20, giving "23".
  EXPECT_EQ(StrToAttributes(std::string(19, 'x') + "\t", o), std::string(19, '1') + "23");
  // The string stops at WrapByte + 3 cells, or 1000 without wrap.
  EXPECT_EQ(StrToAttributes(std::string(100, 'x'), o).size(), 24u);
  o.WordWrap = false;
  EXPECT_EQ(StrToAttributes(std::string(1200, 'x'), o).size(), 1000u);
}

TEST(AttributeArrayTest, TabCellsAndBytes) {
  TAttributeOptions o;
  o.TabSpaceCount = 4;
  const std::string text = "a\t";
  TEditorAttributeArray a(text, StrToAttributes(text, o));
  // Cell and ByteIndex count from 1: the "a" is cell 1 at byte 1, and the tab fills cells 2 to 4
  // from byte 2.
  EXPECT_EQ(a.CellCount(), 4);
  // Cell 4 is the tab's last fill cell, so the walker still reports the tab's byte and character.
  a.MoveTo(4);
  EXPECT_EQ(a.Cell, 4);
  EXPECT_EQ(a.ByteIndex, 2);
  EXPECT_EQ(a.CurChar(), "\t");
  // Back over the fill cells onto the tab itself and then the "a".
  a.MoveTo(2);
  EXPECT_EQ(a.ByteIndex, 2);
  EXPECT_EQ(a.CurChar(), "\t");
  a.Prev();
  EXPECT_EQ(a.ByteIndex, 1);
  EXPECT_EQ(a.CurChar(), "a");
  // NextChar returns the character after the current one without moving the walker, since Cell
  // stays 1.
  EXPECT_EQ(a.NextChar(), "\t");
  EXPECT_EQ(a.Cell, 1);
}

TEST(AttributeArrayTest, DoubleByteAndEnd) {
  TAttributeOptions o;
  const std::string text = "\x95\x5cz";  // 表 then z
  TEditorAttributeArray a(text, StrToAttributes(text, o));
  // Attr() ends with a '0' after the three cells of the text; MoveTo clamps to that cell when
  // asked to go past the end.
  EXPECT_EQ(a.Attr(), "4510");
  EXPECT_EQ(a.CurChar(), "\x95\x5c");
  a.Next();
  // On the second byte's cell, Cur is the '5', but CurChar still returns the whole two-byte
  // character.
  EXPECT_EQ(a.Cur, '5');
  EXPECT_EQ(a.CurChar(), "\x95\x5c");
  a.MoveTo(100);
  EXPECT_EQ(a.Cur, '0');
  EXPECT_EQ(a.Cell, 4);
  EXPECT_EQ(a.CurChar(), "");
  // NextChar at the end leaves the walker where it was.
  EXPECT_EQ(a.NextChar(), "");
  EXPECT_EQ(a.Cell, 4);
  a.Prev();
  EXPECT_EQ(a.CurChar(), "z");
  // Prev from the end cell steps back onto the "z", the third byte.
  EXPECT_EQ(a.ByteIndex, 3);
}

TEST(ByteHelpersTest, Table) {
  const std::string s = "a\x83\x41" "b\x82";  // a ア b and a lone lead byte
  // Positions count from 1: position 2 is the lead byte of the pair and position 3 its trail.
  EXPECT_FALSE(IsLeadByteAt(s, 1));
  EXPECT_TRUE(IsLeadByteAt(s, 2));
  EXPECT_TRUE(IsTrailByteAt(s, 3));
  EXPECT_FALSE(IsLeadByteAt(s, 3));
  EXPECT_FALSE(IsTrailByteAt(s, 4));
  EXPECT_FALSE(IsLeadByteAt(s, 5));  // nothing follows it
  EXPECT_FALSE(IsTrailByteAt(s, 5));
  EXPECT_FALSE(IsLeadByteAt(s, 6));
  EXPECT_FALSE(IsLeadByteAt(s, 0));
  EXPECT_EQ(ByteAt(s, 2), 0x83);
  // ByteAt returns 0 outside 1..Length; both 0 and Length + 1 are checked.
  EXPECT_EQ(ByteAt(s, 0), 0);
  EXPECT_EQ(ByteAt(s, 6), 0);
  // CountChar looks only at the first n bytes: "a,b," holds 2 commas. A limit beyond the length
  // counts all 3.
  EXPECT_EQ(CountChar("a,b,,c", ',', 4), 2);
  EXPECT_EQ(CountChar("a,b,,c", ',', 100), 3);
}

TEST(ByteHelpersTest, ContainsCharNeverMatchesTrailBytes) {
  const std::string chars = "\x83\x41\x95\x5c,";  // ア 表 ,
  // The single-byte values tested here occur in the set only as the second byte of a pair, so they
  // must not match.
  EXPECT_FALSE(ContainsChar(chars, "A"));
  EXPECT_FALSE(ContainsChar(chars, "\\"));
  EXPECT_TRUE(ContainsChar(chars, "\x83\x41"));
  EXPECT_TRUE(ContainsChar(chars, "\x95\x5c"));
  EXPECT_TRUE(ContainsChar(chars, ","));
  // A lead byte on its own is not a character of the set, and an empty value matches nothing.
  EXPECT_FALSE(ContainsChar(chars, "\x83"));
  EXPECT_FALSE(ContainsChar(chars, ""));
  EXPECT_FALSE(ContainsChar(",", "\x83\x41"));
}

}  // namespace
