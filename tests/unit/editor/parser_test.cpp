/*
 * Tests the row tokenizers: TEditorParser, which colours tokens from a TEditorFountain scheme, and
 * TTokenParser, which has no scheme. Tokens and RowTokens render a row's tokens as "kind:text"
 * joined by "|", so each case is one string compare. ParseAll parses rows the way the text store
 * does: it saves each row's start state with the row and passes the state at its end, plus the
 * row's kind, on to the next row. The row-state tests cover brackets, comments, quotations and
 * words that cross wrapped rows, and a random test checks that every scan stays inside its row and
 * keeps moving.
 */
#include <gtest/gtest.h>

#include <random>

#include "editor/parser.h"

using namespace pino;

namespace {

// "kind:text" of every token of a row, separated by "|".
std::string Tokens(TFountainParser& p, std::string_view text, int bracket = -1) {
  // -1 starts the row with no bracket open; the scheme-less TTokenParser tests start from -2
  // instead.
  TRowParseState s;
  s.BracketIndex = bracket;
  p.NewData(text, s);
  std::string out;
  // Next returns the kind of the token it just read and tokEnd once the row is used up; each
  // token's text is taken right after its kind.
  for (int k; (k = p.Next()) != tokEnd;) {
    if (!out.empty()) out += '|';
    out += std::to_string(k) + ":" + std::string(p.TokenString());
  }
  return out;
}

struct Options {
  std::string hexPrefix, quotation, commenter;
  bool url = false, mail = false, controlCode = false;
};

struct TokenCase {
  Options options;
  const char* text;
  const char* tokens;
};

TEST(EditorParserTest, TokenTable) {
  const Options plain;
  Options hexDollar;
  hexDollar.hexPrefix = "$";
  Options hex0x;
  hex0x.hexPrefix = "0x";
  Options url;
  url.url = true;
  Options mail;
  mail.mail = true;
  Options quote;
  quote.quotation = "\"";
  Options codes;
  codes.controlCode = true;
  Options comment;
  comment.commenter = "//";
  // A trailing '.' is not part of a float: "12." gives integer 12 then the symbol '.'. A hex
  // prefix alone ("$" or "0x") is still a hex token, and without Url "http:" splits into a word
  // and ':'. Mail needs text before '@' and a dot after it: neither "@c.d" nor "ab@cd" qualifies.
  const TokenCase cases[] = {
      {plain, "1.5e+3", "4:1.5e+3"},
      {plain, "12.", "4:12|1:."},
      {plain, "12.5 7 2E5 3.e1", "4:12.5|3:7|4:2E5|4:3.e1"},
      {plain, "abc_1 x9", "11:abc_1|11:x9"},
      {plain, "a+b\t;", "11:a|1:+|11:b|9:\t|1:;"},
      {plain, "$ff", "1:$|11:ff"},
      {hexDollar, "$1aF $FF $", "23:$1aF|23:$FF|23:$"},
      {hex0x, "0x1f 0X1F 0x", "23:0x1f|23:0X1F|23:0x"},
      {url, "https://a.b/c?d=1&e x", "21:https://a.b/c?d=1&e|11:x"},
      {url, "http:", "21:http:"},
      {url, "ftp://h www.x.jp", "21:ftp://h|21:www.x.jp"},
      {plain, "http:", "11:http|1::"},
      {mail, "a.b@c.d x", "22:a.b@c.d|11:x"},
      {mail, "@c.d", "1:@|11:c|1:.|11:d"},
      {mail, "ab@cd", "11:ab|1:@|11:cd"},
      {quote, "\"a\"\"b\" c", "26:\"a\"\"b\"|11:c"},
      {quote, "\"a\x83\x22" "b", "26:\"a\x83\x22" "b"},  // a trail byte 0x22 does not close
      {quote, "\"open", "26:\"open"},
      {codes, "#13#$0a#", "27:#13|28:#$0a|27:#"},
      {plain, "#13", "1:#|3:13"},
      {comment, "x // y \"z", "11:x|7:// y \"z"},
      {comment, "\x95\x5c// z", "18:\x95\x5c|7:// z"},  // 表 then a comment
      {plain, "\x82\xa0\x82\xa2\x81\x5b", "16:\x82\xa0\x82\xa2\x81\x5b"},  // あいー
      {plain, "\x83\x41\x83\x43\x81\x5b\x83\x5c", "17:\x83\x41\x83\x43\x81\x5b\x83\x5c"},  // アイーソ
      {plain, "\x8a\xbf\x8e\x9a\xe0\x40", "18:\x8a\xbf\x8e\x9a\xe0\x40"},
      {plain, "\x82\x4f\x82\x50\x81\x44", "14:\x82\x4f\x82\x50\x81\x44"},  // １２．
      {plain, "\x82\x60\x82\x81", "15:\x82\x60\x82\x81"},  // Ａａ
      {plain, "\x81\x41\x81\x42\x83\x9f", "12:\x81\x41|12:\x81\x42|12:\x83\x9f"},  // 、。Α
      {plain, "\xa1\xa2\xb1\xb2\xde", "19:\xa1|19:\xa2|20:\xb1\xb2\xde"},
      {plain, "a\x82", "11:a|1:\x82"},  // a lone lead byte at the end
      {plain, "\x82", "1:\x82"},
      {plain, "\x88\x9f\x88", "18:\x88\x9f|1:\x88"},  // a kanji run ending in a lone lead byte
      {plain, "\x82\xa0\x82", "16:\x82\xa0|1:\x82"},
      {plain, "\x81\x41\x81", "12:\x81\x41|1:\x81"},
      {quote, "\"a\x82", "26:\"a\x82"},
  };
  // Each case gets a fresh fountain and parser, so one case's options never carry over to the
  // next.
  for (const TokenCase& c : cases) {
    TEditorFountain f;
    f.HexPrefix = c.options.hexPrefix;
    f.Quotation = c.options.quotation;
    f.Commenter = c.options.commenter;
    f.Url = c.options.url;
    f.Mail = c.options.mail;
    f.ControlCode = c.options.controlCode;
    TEditorParser p(&f);
    EXPECT_EQ(Tokens(p, c.text), c.tokens) << c.text;
  }
}

TEST(EditorParserTest, LoneLeadByteBeforeNulIsSingle) {
  TEditorFountain f;
  TEditorParser p(&f);
  // The explicit length keeps the NUL inside the view; a lead byte followed by NUL or CR is not
  // joined to that byte and becomes a one-byte token.
  EXPECT_EQ(Tokens(p, std::string_view("a\x82\0b", 4)), "11:a|1:\x82");
  EXPECT_EQ(Tokens(p, std::string_view("\x82\r", 2)), "1:\x82");
}

TEST(EditorParserTest, ColoursOfTokens) {
  TEditorFountain f;
  f.SetReserveWordList({"if"});
  f.Brackets().Add().SetLeftBracket("<");
  f.Brackets().Item(0).SetRightBracket(">");
  TEditorParser p(&f);
  TRowParseState s;
  // "IF" matches the reserve word "if" regardless of case, so its colour is the fountain's Reserve
  // colour and not the Ank one.
  p.NewData("IF 1 <a> x", s);
  ASSERT_EQ(p.Next(), tokAnk);
  EXPECT_TRUE(p.IsReserveWord());
  EXPECT_EQ(p.TokenToFountainColor(), &f.Reserve());
  ASSERT_EQ(p.Next(), tokInteger);
  EXPECT_EQ(p.TokenToFountainColor(), &f.Colors().Int());
  ASSERT_EQ(p.Next(), tokBracket);
  EXPECT_EQ(p.TokenString(), "<a>");
  EXPECT_EQ(p.TokenToFountainColor(), &f.Brackets().Item(0).ItemColor());
  ASSERT_EQ(p.Next(), tokAnk);
  EXPECT_EQ(p.TokenToFountainColor(), &f.Colors().Ank());
  // A bracket left open by a row ending in a lone lead byte stops there.
  p.NewData("<\x82", s);
  ASSERT_EQ(p.Next(), tokBracket);
  EXPECT_EQ(p.TokenString(), "<\x82");
  EXPECT_EQ(p.BracketIndex, 0);
  EXPECT_EQ(p.Next(), tokEnd);
}

TEST(EditorParserTest, NeedsAFountain) {
  try {
    // Construction without a fountain must throw EEditorError; reaching FAIL means it did not.
    TEditorParser p(nullptr);
    FAIL();
  } catch (const EEditorError& e) {
    EXPECT_EQ(std::string(e.what()), "TFountainParser.Create need instance of TFountain");
  }
}

TEST(TokenParserTest, WithoutScheme) {
  TTokenParser p;
  EXPECT_EQ(Tokens(p, "ab 12 \x82\xa0/*x*/", -2), "11:ab|3:12|16:\x82\xa0|1:/|1:*|11:x|1:*|1:/");
  EXPECT_EQ(p.TokenToFountainColor(), nullptr);
  EXPECT_FALSE(p.IsReserveWord());
}

// --- Row states ---------------------------------------------------------------------

struct Row {
  const char* text;
  int kind;
};

// Parses rows as the text store does: each row's start state is stored with
// it, and the state at its end starts the next row.
void ParseAll(TFountainParser& p, TRowAttributeStringList& rows, const std::vector<Row>& input) {
  // All rows are added before any parsing, because ParseRowState is given the whole list and an
  // index.
  for (const Row& r : input) {
    rows.Add(r.text);
    rows.SetRowKind(rows.Count() - 1, r.kind);
  }
  TRowParseState state;
  for (int i = 0; i < rows.Count(); ++i) {
    rows.PutRowParseState(i, state);
    p.ParseRowState(i, rows, state);
    // PrevRowKind is set only after ParseRowState, so the next row sees the kind of the row just
    // parsed.
    state.PrevRowKind = static_cast<uint8_t>(rows.RowKind(i));
  }
}

std::string RowTokens(TFountainParser& p, const TRowAttributeStringList& rows, int i) {
  // Starts from the state stored with row i, so one row can be tokenized alone exactly as it would
  // be after its predecessors.
  TRowParseState s = rows.GetRowParseState(i);
  p.NewData(rows[i], s);
  std::string out;
  for (int k; (k = p.Next()) != tokEnd;) {
    if (!out.empty()) out += '|';
    out += std::to_string(k) + ":" + std::string(p.TokenString());
  }
  return out;
}

std::vector<int> Brackets(const TRowAttributeStringList& rows) {
  std::vector<int> b;
  for (int i = 0; i < rows.Count(); ++i) b.push_back(rows.BracketIndex(i));
  return b;
}

TEST(ParseRowStateTest, BracketOverRows) {
  TEditorFountain f;
  f.Brackets().Add().SetLeftBracket("/*");
  f.Brackets().Item(0).SetRightBracket("*/");
  TEditorParser p(&f);
  TRowAttributeStringList rows;
  ParseAll(p, rows,
           {{"a", 0}, {"b", 0}, {"c", 0}, {"x /* a", 0}, {"b", 0}, {"", 0}, {"  c", 0}, {"d */ y", 0}, {"z", 2}});
  EXPECT_EQ(Brackets(rows), (std::vector<int>{-1, -1, -1, -1, 0, 0, 0, 0, -1}));
  EXPECT_EQ(RowTokens(p, rows, 3), "11:x|6:/* a");
  EXPECT_EQ(RowTokens(p, rows, 4), "6:b");
  EXPECT_EQ(RowTokens(p, rows, 6), "6:c");
  EXPECT_EQ(RowTokens(p, rows, 7), "6:d */|11:y");
  EXPECT_EQ(RowTokens(p, rows, 8), "11:z");
}

TEST(ParseRowStateTest, ClosingBracketCutByAWrap) {
  TEditorFountain f;
  f.Brackets().Add().SetLeftBracket("/*");
  f.Brackets().Item(0).SetRightBracket("*/");
  TEditorParser p(&f);
  TRowAttributeStringList rows;
  ParseAll(p, rows, {{"ab /* cd *", 1}, {"/ ef", 0}, {"gh", 2}});
  const TRowParseState s1 = rows.GetRowParseState(1);
  EXPECT_EQ(s1.BracketIndex, 0);
  EXPECT_EQ(s1.CarriedToken, tokBracket);
  EXPECT_EQ(s1.CarriedBytes, 1);
  EXPECT_EQ(RowTokens(p, rows, 0), "11:ab|6:/* cd *");
  EXPECT_EQ(RowTokens(p, rows, 1), "6:/|11:ef");
  EXPECT_EQ(rows.BracketIndex(2), -1);
  EXPECT_EQ(rows.CarriedToken(2), 0);
}

TEST(ParseRowStateTest, TokensMeetingTheWrap) {
  TEditorFountain f;
  f.Brackets().Add().SetLeftBracket("/*");
  f.Brackets().Item(0).SetRightBracket("*/");
  TEditorParser p(&f);
  TRowAttributeStringList rows;
  // A word cut by the wrap is carried by its bytes, unless it fills the next
  // row and goes on beyond it (then its scanner continues it); a bracket
  // that opens right at the start of the next row belongs to that row.
  ParseAll(p, rows, {{"xx abc", 1}, {"def", 0}, {"gh", 1}, {"/* q", 0}, {"*/", 2}, {"ab", 1}, {"cd", 1}, {"e", 2}});
  // Row 1 carries the 3 bytes of "abc"; row 6 carries tokAnk with 0 bytes, because "ab" filled all
  // of row 5 and went on.
  EXPECT_EQ(rows.CarriedToken(1), tokAnk);
  EXPECT_EQ(rows.CarriedBytes(1), 3);
  EXPECT_EQ(RowTokens(p, rows, 1), "11:def");
  EXPECT_EQ(rows.BracketIndex(3), -1);
  EXPECT_EQ(rows.BracketIndex(4), 0);
  EXPECT_EQ(rows.CarriedToken(6), tokAnk);
  EXPECT_EQ(rows.CarriedBytes(6), 0);
  EXPECT_EQ(RowTokens(p, rows, 6), "11:cd");
}

TEST(ParseRowStateTest, CommentOverWrappedRows) {
  TEditorFountain f;
  f.Commenter = "//";
  TEditorParser p(&f);
  TRowAttributeStringList rows;
  // Rows of kind 1 pass the comment on, so it covers "cd" and "ef"; the row after "ef", which has
  // kind 0, starts plain.
  ParseAll(p, rows, {{"x // ab", 1}, {"cd", 1}, {"ef", 0}, {"gh", 2}});
  EXPECT_EQ(RowTokens(p, rows, 0), "11:x|7:// ab");
  EXPECT_EQ(RowTokens(p, rows, 1), "7:cd");
  EXPECT_EQ(RowTokens(p, rows, 2), "7:ef");
  EXPECT_EQ(RowTokens(p, rows, 3), "11:gh");
}

TEST(ParseRowStateTest, BlankRowsKeepTheState) {
  TEditorFountain f;
  f.Brackets().Add().SetLeftBracket("/*");
  f.Brackets().Item(0).SetRightBracket("*/");
  f.Quotation = "\"";
  TEditorParser p(&f);
  TRowAttributeStringList rows;
  ParseAll(p, rows, {{"/* a", 0}, {"   ", 0}, {"", 0}, {"b */", 0}, {"x \"abc", 1}, {"    ", 0}, {"def", 2}});
  // Blank and space-only rows leave the state unchanged, so rows 1 and 2 store equal start states
  // and the bracket is still open at row 3.
  EXPECT_EQ(rows.GetRowParseState(1), rows.GetRowParseState(2));
  EXPECT_EQ(rows.BracketIndex(3), 0);
  EXPECT_EQ(RowTokens(p, rows, 3), "6:b */");
  // A quotation left open by a wrapped row ends with its line, even when the
  // line's last row is blank.
  EXPECT_EQ(rows.CarriedToken(5), tokQuotation);
  EXPECT_EQ(rows.CarriedToken(6), 0);
  EXPECT_EQ(RowTokens(p, rows, 6), "11:def");
}

// Rows of random bytes, lead bytes last included: every scan ends inside its
// text and makes progress, whatever state it starts from.
TEST(ParserRandomTest, ScansStayInsideTheirRows) {
  // The seed is new on each run; SCOPED_TRACE prints it with any failure, so a failing run can be
  // repeated with that seed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Mixes the syntax the fountain below recognizes with high bytes, CR, LF and an explicit NUL;
  // sizeof - 1 leaves out only the literal's terminating NUL, so the explicit \x00 can still be
  // picked.
  const char alphabet[] = "/*\"'#$0x1e.+-@:hwftp \t\r\n\x81\x82\x83\x88\x95\xe0\xfc\xa1\xb1\x40\x5c\x7f\x80\x00";
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  TEditorFountain f;
  f.Brackets().Add().SetLeftBracket("/*");
  f.Brackets().Item(0).SetRightBracket("*/");
  f.Brackets().Add().SetLeftBracket("\x81\x75");  // 「 」
  f.Brackets().Item(1).SetRightBracket("\x81\x76");
  f.Brackets().Add().SetLeftBracket("'");
  f.Brackets().Item(2).SetRightBracket("'");
  f.Commenter = "//";
  f.Quotation = "\"";
  f.HexPrefix = "0x";
  f.Url = f.Mail = f.ControlCode = true;
  f.SetReserveWordList({"if", "x"});
  TEditorParser editor(&f);
  TTokenParser plain;

  for (int round = 0; round < 2000; ++round) {
    TRowAttributeStringList rows;
    const int n = 1 + static_cast<int>(pick(12));
    for (int i = 0; i < n; ++i) {
      std::string text;
      const size_t len = pick(24);
      for (size_t j = 0; j < len; ++j) text += alphabet[pick(sizeof alphabet - 1)];
      // 0x81 + pick(31) yields a byte from 0x81 to 0x9F.
      if (pick(3) == 0) text += static_cast<char>(0x81 + pick(31));  // a lone lead byte last
      rows.Add(text);
      // Only the last row is rkEof; every other row gets kind 0 or 1 at random.
      rows.SetRowKind(i, i + 1 == n ? rkEof : static_cast<int>(pick(2)));
    }
    for (TFountainParser* p : {static_cast<TFountainParser*>(&editor), static_cast<TFountainParser*>(&plain)}) {
      TRowParseState state;
      // The plain parser's chain starts from bracket -2, as in TokenParserTest.
      if (p == &plain) state.BracketIndex = -2;
      for (int i = 0; i < rows.Count(); ++i) {
        // Scan the row alone from its start state.
        p->NewData(rows[i], state);
        size_t end = 0;
        int tokens = 0;
        while (p->Next() != tokEnd) {
          // Tokens must never start before the previous token's end, and each must end inside the
          // row.
          ASSERT_GE(p->SourcePos(), end);
          end = p->SourcePos() + p->TokenLength();
          ASSERT_LE(end, rows[i].size()) << "row " << i;
          // More than size + 2 tokens in a row means Next stopped consuming bytes.
          ASSERT_LE(++tokens, static_cast<int>(rows[i].size()) + 2) << "no progress in row " << i;
        }
        // ParseRowState turns the row's start state into the next row's start state, which must
        // keep the bracket index from -2 to one below the bracket count and carry at most 255
        // bytes.
        p->ParseRowState(i, rows, state);
        ASSERT_GE(state.BracketIndex, -2);
        ASSERT_LT(state.BracketIndex, f.Brackets().Count());
        ASSERT_LE(state.CarriedBytes, 255);
        state.PrevRowKind = static_cast<uint8_t>(rows.RowKind(i));
      }
    }
  }
}

}  // namespace
