/*
 * Tests for TEditorScreenStrings, the row store behind an editor. They cover wrapping lines into
 * screen rows, row marks across replaced and deleted rows, the rows re-parsed after an edit,
 * Clear, and undo and redo with caret positions. A property test applies random edits and checks
 * after each one that rows match a fresh wrap, parsed rows match a full parse, and marks match the
 * used marks. It then undoes back to the start and redoes to the end. TFakeClient's fields set the
 * options the store reads and show what it did.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "editor/editor_strings.h"
#include "editor/parser.h"
#include "editor/screen_strings.h"
#include "fake_client.h"

using namespace pino;

namespace {

// "text:kind" per row, joined by "|".
std::string Rows(const TRowAttributeStringList& rows) {
  std::string out;
  for (int i = 0; i < rows.Count(); ++i) {
    if (i) out += '|';
    // Kinds print as numbers. In the expectations, 0 is a row that ends its line, 1 a row that
    // wraps on, and 2 a last row with no break after it.
    out += rows[i] + ":" + std::to_string(rows.RowKind(i));
  }
  return out;
}

// Members are built in declaration order, so lines receives a client and store that already exist.
// The destructor detaches the client before the members are destroyed.
struct Store {
  TFakeClient client;
  TEditorScreenStrings store;
  TEditorStrings lines{&store, &client};
  Store() { store.AddEditor(&client); }
  ~Store() { store.RemoveEditor(&client); }
};

// --- Wrapping -------------------------------------------------------------------

struct WrapCase {
  const char* name;
  std::string line;
  int wrapByte;
  bool followRetMark, followPunctuation, leading, wordBreak;
  std::string rows;
};

TEST(WordWrapTest, Table) {
  const std::string a20(20, 'a');
  const std::string a19(19, 'a');
  const std::string a16(16, 'a');
  // A line exactly as wide as the margin fills its row, and the break moves to an empty row of its
  // own, ":1|:0", unless followRetMark lets the break hang.
  const std::vector<WrapCase> cases = {
      {"shorter than the width", a19, 20, false, false, false, false, a19 + ":0"},
      {"exactly the width", a20, 20, false, false, false, false, a20 + ":1|:0"},
      {"exactly the width, break hangs", a20, 20, true, false, false, false, a20 + ":0"},
      {"one more", a20 + "b", 20, false, false, false, false, a20 + ":1|b:0"},
      {"double-byte straddling", a19 + "漢x", 20, false, false, false, false, a19 + ":1|漢x:0"},
      {"double-byte at the edge", std::string(18, 'a') + "漢x", 20, false, false, false, false,
       std::string(18, 'a') + "漢:1|x:0"},
      {"punctuation hangs", a20 + "。b", 20, false, true, false, false, a20 + "。:1|b:0"},
      {"punctuation, not without the switch", a20 + "。b", 20, false, false, false, false, a20 + ":1|。b:0"},
      {"two single-byte marks hang", a20 + ",.x", 20, false, true, false, false, a20 + ",.:1|x:0"},
      {"lead character moves down", a19 + "「x", 20, false, false, true, false, a19 + ":1|「x:0"},
      {"follow character pulls one down", a20 + "」x", 20, false, false, true, false, a19 + ":1|a」x:0"},
      {"follow rule stops at 4/5", a16 + "「「「「」x", 20, false, false, true, false, a16 + ":1|「「「「」x:0"},
      {"word break at a blank", "aaaaaaaaaa bbbbbbbbbbbbbb", 20, false, false, false, true,
       "aaaaaaaaaa :1|bbbbbbbbbbbbbb:0"},
      // A word longer than the width is cut where the walk back reaches a
      // third of the width.
      {"word break at a third", "aaaaa " + std::string(30, 'b'), 20, false, false, false, true,
       "aaaaa :1|bbbbbb:1|bbbbbb:1|" + std::string(18, 'b') + ":0"},
      {"word break inside a long word", std::string(25, 'b'), 20, false, false, false, true,
       "bbbbbb:1|" + std::string(19, 'b') + ":0"},
      {"word break after a double-byte character", std::string(12, 'a') + "漢" + std::string(10, 'b'), 20, false,
       false, false, true, std::string(12, 'a') + "漢:1|" + std::string(10, 'b') + ":0"},
      {"a tab stops at the wrap", std::string(18, 'a') + "\tb", 20, false, false, false, false,
       std::string(18, 'a') + "\t:1|b:0"},
      {"lone lead byte at the end", a20 + "\x83", 20, false, false, false, false, a20 + ":1|\x83:0"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh store, so the wrap options of one case never reach the next.
    Store s;
    s.client.tabSpaceCount = 4;
    TEditorWrapOption& o = s.store.WrapOption();
    o.SetWrapByte(c.wrapByte);
    o.SetFollowRetMark(c.followRetMark);
    o.SetFollowPunctuation(c.followPunctuation);
    o.SetLeading(c.leading);
    o.SetWordBreak(c.wordBreak);
    // Wrapping is switched on after the options are set.
    s.store.SetWordWrap(true);
    TEditorStringList list;
    s.store.StrToWrapList(c.line, list);
    EXPECT_EQ(Rows(list), c.rows);
    // WrapCount must give the same number of rows as the split itself.
    EXPECT_EQ(s.store.WrapCount(c.line), list.Count());
  }
}

TEST(WordWrapTest, WrapByteClamps) {
  TEditorWrapOption o;
  int changes = 0;
  o.OnChange = [&changes](TPersistent*) { ++changes; };
  for (auto [in, out] : std::vector<std::pair<int, int>>{{10, 20}, {300, 250}, {250, 250}, {81, 81}}) {
    o.SetWrapByte(in);
    // Values clamp into 20..250; 10 becomes 20 and 300 becomes 250.
    EXPECT_EQ(o.WrapByte(), out) << in;
  }
  EXPECT_EQ(changes, 3);  // 250 after 300 is no change
}

TEST(WordWrapTest, SwitchingKeepsMarksAndLastKind) {
  Store s;
  s.store.WrapOption().SetWrapByte(20);
  s.lines.SetTextStr(std::string(45, 'x') + "\r\nshort");
  s.store.SetRowMarks(0, 0x0004);
  s.store.IncludeUsedMarks(0x0004);
  s.store.SetWordWrap(true);
  // 45 bytes at a margin of 20 wrap into 20, 20 and 5. "short" keeps kind 2 because the text ends
  // without a break.
  EXPECT_EQ(Rows(s.store), std::string(20, 'x') + ":1|" + std::string(20, 'x') + ":1|xxxxx:0|short:2");
  // The mark on the line's first row stays there after wrapping.
  EXPECT_EQ(s.store.RowMarks(0), 0x0004);
  s.store.SetRowMarks(2, 0x0100);
  s.store.SetWordWrap(false);
  EXPECT_EQ(Rows(s.store), std::string(45, 'x') + ":0|short:2");
  // Unwrapping merges the marks of all the line's rows onto the line: 0x0004 | 0x0100 = 0x0104.
  EXPECT_EQ(s.store.RowMarks(0), 0x0104);
  // The client is told once for each switch of the wrap mode.
  EXPECT_EQ(s.client.wrapChanges, 2);
}

// --- Row marks ------------------------------------------------------------------------

TEST(RowMarksTest, ReplaceAndDelete) {
  Store s;
  s.lines.SetTextStr("a\r\nb\r\nc\r\nd\r\n");
  // Rows a to d carry marks 1, 2, 4 and 8, and IncludeUsedMarks records them as used.
  for (int i = 0; i < 4; ++i) s.store.SetRowMarks(i, static_cast<uint16_t>(1 << i));
  s.store.IncludeUsedMarks(0x000F);

  // Fewer rows: the removed rows' marks join the first new row.
  TEditorStringList two;
  two.Add("x");
  two.Add("y");
  s.store.ReplaceRows(0, 3, two);
  EXPECT_EQ(Rows(s.store), "x:0|y:0|d:0");
  // a's 1 and b's 2 combine to 0x0003 on x, while c's 4 lands on y.
  EXPECT_EQ(s.store.RowMarks(0), 0x0003);
  EXPECT_EQ(s.store.RowMarks(1), 0x0004);

  // More rows: the first old row's mark goes to the first new row unless
  // the caret stands at column 0.
  TEditorStringList three;
  for (const char* t : {"p", "q", "r"}) three.Add(t);
  s.client.caretCol = 3;
  // Row 2 is d with mark 8. With the caret at column 3, the mark moves to p, the first of the
  // three new rows.
  s.store.ReplaceRows(2, 1, three);
  EXPECT_EQ(s.store.RowMarks(2), 0x0008);
  s.client.caretCol = 0;
  TEditorStringList two2;
  two2.Add("m");
  two2.Add("n");
  // With the caret at column 0, y's mark 0x0004 skips m and lands on n.
  s.store.ReplaceRows(1, 1, two2);
  EXPECT_EQ(s.store.RowMarks(1), 0);
  EXPECT_EQ(s.store.RowMarks(2), 0x0004);

  // Deleting some rows moves their marks to the row in their place;
  // deleting all removes them from the used marks.
  s.store.UpdateList(0, 1, "");
  // Row 0 was x with 0x0003; m takes its place and its marks, and the used set keeps all four.
  EXPECT_EQ(s.store.RowMarks(0), 0x0003);
  EXPECT_EQ(s.store.GetUsedMarks(), 0x000F);
  s.store.UpdateList(0, s.store.Count(), "");
  EXPECT_EQ(s.store.Count(), 0);
  // Deleting every row drops every mark from the used set.
  EXPECT_EQ(s.store.GetUsedMarks(), 0);
}

// --- Re-parse window ---------------------------------------------------------------------

TEST(ReparseTest, OpeningABracketRepaintsUntilStable) {
  Store s;
  s.client.fountain.Brackets().Add().SetLeftBracket("/*");
  s.client.fountain.Brackets().Item(0).SetRightBracket("*/");
  // reparseRows sets how many rows after a change are parsed at once.
  s.client.reparseRows = 6;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "row" + std::to_string(i) + "\r\n";
  // With initBracketsFull the whole text is parsed when it is set, so every row starts parsed.
  s.client.initBracketsFull = true;
  s.lines.SetTextStr(text);

  // A change that carries nothing on repaints its rows only (a replaced
  // line takes the next line in).
  s.client.invalidated.clear();
  s.store.UpdateList(3, 1, "x\r\n");
  EXPECT_EQ(s.client.invalidated, (std::vector<int>{3, 4}));

  // Opening a comment: the rows of the window follow, the rest is unparsed.
  s.client.invalidated.clear();
  s.store.UpdateList(3, 1, "/*\r\n");
  // Row 3 and the six rows of the window are repainted. Row 9 lies inside bracket 0, and rows from
  // 10 on go back to -2, unparsed.
  EXPECT_EQ(s.client.invalidated, (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(s.store.BracketIndex(9), 0);
  EXPECT_EQ(s.store.BracketIndex(10), -2);
  EXPECT_EQ(s.store.BracketIndex(19), -2);

  // Closing it two rows on: rows 4 and 5 stay, the rows after follow.
  s.client.invalidated.clear();
  s.store.UpdateList(5, 1, "*/\r\n");
  // The close at row 5 repaints row 5 and the six rows after it. Row 6 is outside any bracket
  // again, and nothing is left pending.
  EXPECT_EQ(s.client.invalidated, (std::vector<int>{5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(s.store.BracketIndex(6), -1);
  EXPECT_EQ(s.store.ChangeRecord().Pending, false);
}

TEST(ReparseTest, InitialParseWindowAndLazyRows) {
  Store s;
  s.client.reparseRows = 4;
  s.client.topRow = 2;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "row\r\n";
  s.lines.SetTextStr(text);
  // The first parse reaches row 6, the top row 2 plus reparseRows 4, and leaves the rows below
  // unparsed.
  EXPECT_EQ(s.store.BracketIndex(6), -1);
  EXPECT_EQ(s.store.BracketIndex(7), -2);
  // EnsureParsed parses through the requested row and no further.
  s.store.EnsureParsed(12);
  EXPECT_EQ(s.store.BracketIndex(12), -1);
  EXPECT_EQ(s.store.BracketIndex(13), -2);
  s.client.initBracketsFull = true;
  // With initBracketsFull set, InitBrackets parses down to the last row.
  s.store.InitBrackets();
  EXPECT_EQ(s.store.BracketIndex(19), -1);
}

TEST(StoreTest, ClearResetsEverything) {
  Store s;
  s.lines.SetTextStr("a\r\nb\r\n");
  s.store.UpdateList(0, 1, "x\r\n");
  s.store.SetRowMarks(1, 2);
  s.store.IncludeUsedMarks(2);
  s.client.SetCaret(1, 1);
  // The change count is reset so the check below shows that Clear notifies the client exactly
  // once.
  s.client.changes = 0;
  s.store.Clear();
  EXPECT_EQ(s.store.Count(), 0);
  EXPECT_EQ(s.store.GetUsedMarks(), 0);
  EXPECT_FALSE(s.store.UndoObj().CanUndo());
  EXPECT_EQ(s.client.caretRow, 0);
  EXPECT_EQ(s.client.caretCol, 0);
  EXPECT_EQ(s.client.changes, 1);
  // Clear also empties the undo list, puts the caret at 0,0 and leaves nothing pending.
  EXPECT_FALSE(s.store.ChangeRecord().Pending);
}

// --- Undo ---------------------------------------------------------------------------------------

TEST(UndoTest, LimitAndRedo) {
  Store s;
  for (int i = 0; i < 65; ++i) s.store.UpdateList(s.store.Count(), 0, "l" + std::to_string(i) + "\r\n");
  // The undo list holds at most 64 steps, so of 65 appends the first cannot be undone and "l0"
  // remains.
  EXPECT_EQ(s.store.UndoObj().UndoCount(), 64);
  while (s.store.UndoObj().CanUndo()) s.store.Undo();
  EXPECT_EQ(Rows(s.store), "l0:0");
  EXPECT_TRUE(s.store.UndoObj().CanRedo());
  s.store.Redo();
  EXPECT_EQ(Rows(s.store), "l0:0|l1:0");
  s.store.UpdateList(0, 1, "new\r\n");
  // A new edit after an undo discards the redo steps.
  EXPECT_FALSE(s.store.UndoObj().CanRedo());
  s.store.UndoObj().SetUndoListMax(10);
  // A maximum below 64 is not taken; the limit stays 64.
  EXPECT_EQ(s.store.UndoObj().UndoListMax(), 64);
}

TEST(UndoTest, AppendToATextWithoutFinalBreak) {
  Store s;
  s.lines.SetTextStr("ab\r\ncd");
  EXPECT_EQ(Rows(s.store), "ab:0|cd:2");
  s.lines.Add("ef");
  // Adding after a last line without a break turns "cd" into a row of kind 0 and gives the new
  // last row kind 2.
  EXPECT_EQ(Rows(s.store), "ab:0|cd:0|ef:2");
  s.store.Undo();
  // Undo restores kind 2 on "cd" as well as removing "ef".
  EXPECT_EQ(Rows(s.store), "ab:0|cd:2");
  s.store.Redo();
  EXPECT_EQ(Rows(s.store), "ab:0|cd:0|ef:2");
}

TEST(UndoTest, CaretReturns) {
  Store s;
  s.lines.SetTextStr("abc\r\n");
  s.client.SetCaret(0, 2);
  s.store.UpdateList(0, 1, "aXbc\r\n");
  s.client.SetCaret(0, 3);  // where an editor would put it after typing
  s.store.Undo();
  EXPECT_EQ(s.client.caretRow, 0);
  // Undo returns the caret to where it stood before the edit, not to where it stood when Undo was
  // called.
  EXPECT_EQ(s.client.caretCol, 2);
  EXPECT_EQ(Rows(s.store), "abc:0");
  s.client.SetCaret(0, 0);
  s.store.Redo();
  EXPECT_EQ(Rows(s.store), "aXbc:0");
  // Redo returns the caret to where it stood before the undo, even though it was moved to 0,0
  // meanwhile.
  EXPECT_EQ(s.client.caretCol, 3);  // where it was before the undo
}

TEST(UndoTest, EmptyStoreAndEnd) {
  Store s;
  s.store.UpdateList(0, 0, "abc");
  // Text without a break, inserted into an empty store, becomes one row of kind 2.
  EXPECT_EQ(Rows(s.store), "abc:2");
  // At the end of a text without a final break a raw insertion joins the
  // last line instead of leaving a row after a row of kind 2.
  s.store.UpdateList(1, 0, "d\r\ne");
  EXPECT_EQ(Rows(s.store), "abcd:0|e:2");
  s.store.Undo();
  s.store.Undo();
  // Two undos take back both edits and leave an empty store.
  EXPECT_EQ(s.store.Count(), 0);
  s.client.caretRow = 5;
  s.store.Redo();
  EXPECT_EQ(Rows(s.store), "abc:2");
  // Redo sets the caret from its step, so the stray row 5 becomes 0.
  EXPECT_EQ(s.client.caretRow, 0);
}

// --- Property test -------------------------------------------------------------------------------

const std::vector<std::string>& Pieces() {
  // The pieces mix all three break forms, double-byte characters and brackets, the comment and
  // quote characters the property test sets, half-width kana and marks, a lone lead byte before CR
  // LF, and a long word that forces wraps. "\r\n" is listed twice, so it is drawn twice as often.
  static const std::vector<std::string> p = {
      "a",  "b",      "xyz ", "word", "\t",  "\r\n", "\r\n", "漢", "字", "「", "」", "。", "、",
      "(",  ")",      "/*",   "*/",   "'c",  "\"",   " ",    "ｱ",  "ﾞ",  "abcdefghijkl", "\x83\r\n",
      "ソ", "表\\n", ",",    "1234", "\r\n\r\n", "\r", "\n"};
  return p;
}

std::string RandomText(std::mt19937& rng, int maxPieces) {
  std::string s;
  // Between 0 and maxPieces pieces, each drawn uniformly from the list.
  const int n = std::uniform_int_distribution<int>(0, maxPieces)(rng);
  for (int i = 0; i < n; ++i) s += Pieces()[std::uniform_int_distribution<size_t>(0, Pieces().size() - 1)(rng)];
  return s;
}

// Makes CR and LF visible in trace messages.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// A text as the rows keep it: every break CR LF.
std::string Normal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // A CR LF pair becomes one break, while a lone CR or LF becomes CR LF on its own.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The rows a wrap from scratch gives for the whole text.
std::string Expected(TEditorScreenStrings& store) {
  const std::string text = store.Text();
  // An empty store has no rows, so there is nothing to wrap.
  if (text.empty()) return "";
  TEditorStringList list;
  store.StrToWrapList(text, list);
  // The store gives a last line without a final break kind rkEof, so the fresh wrap does the same
  // before comparing.
  if (text.back() != '\n') list.SetRowKind(list.Count() - 1, rkEof);
  return Rows(list);
}

void CheckInvariants(TFakeClient& client, TEditorScreenStrings& store) {
  ASSERT_EQ(Rows(store), Expected(store));
  // Parsed rows hold what a full parse gives.
  auto parser = client.fountain.CreateParser();
  TRowParseState state;
  for (int r = 0; r < store.Count(); ++r) {
    // Rows still marked -2 are skipped: unparsed rows may hold anything.
    if (store.BracketIndex(r) != -2) {
      TRowParseState stored = store.GetRowParseState(r);
      // GetRowParseState reports the row's own kind, so the running kind is copied in before
      // comparing.
      stored.RowKind = state.RowKind;
      ASSERT_EQ(stored, state) << "row " << r;
    }
    parser->ParseRowState(r, store, state);
    // Each row's kind feeds the next row's parse as PrevRowKind.
    state.PrevRowKind = static_cast<uint8_t>(store.RowKind(r));
  }
  uint16_t all = 0;
  for (int m = 0; m < 10; ++m) {
    int rows = 0;
    for (int r = 0; r < store.Count(); ++r) rows += (store.RowMarks(r) >> m) & 1;
    // Each of the ten numbered marks may sit on at most one row.
    ASSERT_LE(rows, 1) << "mark " << m;
  }
  for (int r = 0; r < store.Count(); ++r) all |= store.RowMarks(r);
  // The used marks must be exactly the union of all rows' marks.
  ASSERT_EQ(all, store.GetUsedMarks());
}

TEST(StorePropertyTest, RandomEdits) {
  const char* fixed = std::getenv("PINO_SEED");
  // Setting PINO_SEED replays a given run; otherwise the seed is random, and the trace prints it
  // so a failure can be rerun.
  const unsigned seed = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
  for (int run = 0; run < 24; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Store s;
    s.client.fountain.Brackets().Add().SetLeftBracket("/*");
    s.client.fountain.Brackets().Item(0).SetRightBracket("*/");
    s.client.fountain.Brackets().Add().SetLeftBracket("「");
    s.client.fountain.Brackets().Item(1).SetRightBracket("」");
    s.client.fountain.Commenter = "'";
    s.client.fountain.Quotation = "\"";
    // Each run draws its own window size, tab width, margin and wrap switches, so one seed covers
    // many settings.
    s.client.reparseRows = std::uniform_int_distribution<int>(1, 8)(rng);
    s.client.tabSpaceCount = chance(50) ? 4 : 8;
    TEditorWrapOption& o = s.store.WrapOption();
    o.SetWrapByte(std::uniform_int_distribution<int>(20, 26)(rng));
    o.SetFollowRetMark(chance(50));
    o.SetFollowPunctuation(chance(50));
    o.SetLeading(chance(50));
    o.SetWordBreak(chance(50));
    s.store.SetWordWrap(chance(75));
    s.lines.SetTextStr(RandomText(rng, 30));
    // The raised undo limit lets the later loop undo back to the starting text.
    s.store.UndoObj().SetUndoListMax(1000);
    ASSERT_NO_FATAL_FAILURE(CheckInvariants(s.client, s.store));
    const std::string startRows = Rows(s.store);
    const int steps = 150;
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int n = s.store.Count();
      // A numbered mark moves to a random row, as the editor puts it.
      if (n > 0 && chance(15)) {
        const int mark = std::uniform_int_distribution<int>(0, 9)(rng);
        const int r = std::uniform_int_distribution<int>(0, n - 1)(rng);
        // The mark is cleared from every row before it is set on one, so it never sits on two
        // rows.
        for (int k = 0; k < n; ++k) s.store.SetRowMarks(k, s.store.RowMarks(k) & ~(1 << mark));
        s.store.SetRowMarks(r, s.store.RowMarks(r) | static_cast<uint16_t>(1 << mark));
        uint16_t all = 0;
        for (int k = 0; k < n; ++k) all |= s.store.RowMarks(k);
        s.store.ExcludeUsedMarks(0xFFFF);
        // The used marks are rebuilt from the rows so they match the invariant checked after the
        // edit.
        s.store.IncludeUsedMarks(all);
      }
      // The caret column decides where marks go when one row is replaced by several, as
      // RowMarksTest shows.
      s.client.caretCol = chance(50) ? 0 : 1;
      const int index = std::uniform_int_distribution<int>(0, n)(rng);
      // The count is limited so that index + count never passes the row count.
      const int count = std::uniform_int_distribution<int>(0, std::min(3, n - index))(rng);
      const std::string text = RandomText(rng, 4);
      SCOPED_TRACE("UpdateList(" + std::to_string(index) + ", " + std::to_string(count) + ", \"" + Escaped(text) +
                   "\") on " + Escaped(Rows(s.store)));
      // The text changes by exactly the replaced rows.
      std::string want = s.store.GetRangeText(0, index) + text + s.store.GetRangeText(index + count, n);
      // An edit that replaces no rows with no text must leave the text as it is.
      if (count == 0 && text.empty()) want = s.store.Text();
      s.store.UpdateList(index, count, text);
      // The new text may use any break form, so the expectation is normalised to CR LF before
      // comparing.
      EXPECT_EQ(Escaped(s.store.Text()), Escaped(Normal(want)));
      ASSERT_NO_FATAL_FAILURE(CheckInvariants(s.client, s.store));
    }
    const std::string endRows = Rows(s.store);
    const int undos = s.store.UndoObj().UndoCount();
    for (int i = 0; i < undos; ++i) {
      s.store.Undo();
      ASSERT_NO_FATAL_FAILURE(CheckInvariants(s.client, s.store));
    }
    // Undoing every step must bring back the rows as they were before the first edit.
    EXPECT_EQ(Rows(s.store), startRows);
    for (int i = 0; i < undos; ++i) s.store.Redo();
    ASSERT_NO_FATAL_FAILURE(CheckInvariants(s.client, s.store));
    // Redoing every step must arrive at the same rows as the edits did.
    EXPECT_EQ(Rows(s.store), endRows);
  }
}

}  // namespace
