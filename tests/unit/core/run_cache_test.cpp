// What the executor and the evaluator keep from reading text: the same text
// must give the same result read afresh or taken from what was kept, and
// anything kept must be dropped when the word table changes under it.
#include <string>
#include <vector>

#include "core/run_cache.h"
#include "core/source_conv.h"
#include "pino_test_fixture.h"

namespace pino {
namespace {

struct Case {
  const char* script;
  const char* value;
};

class RunCache : public testing::PinoFixture {
 protected:
  static inline int recorded = 0;
  static void Record(TfrmPino& f) {
    ++recorded;
    f.SetResult("R", "s");
  }
  static inline std::string taken;
  static void Take(TfrmPino& f) {
    ++recorded;
    taken = f.GetArgStr();
  }
  void SetUp() override {
    PinoFixture::SetUp();
    recorded = 0;
  }

  // Runs the statement a text holds, item by item as the run loop does.
  void Run(const ProgText& text) {
    ProgPos pc(text, 0);
    do {
      frm.ExecuteStatement(pc);
    } while (!pc.AtEnd());
  }
  // Runs a program text (as the source converter leaves it: each line
  // break followed by the number of the line before and ":") with the run
  // loop.
  void RunScript(const std::string& text) {
    frm.base.pc = ProgPos(MakeProgText(text), 0);
    frm.RunProgram();
  }
  std::string ValueOf(const std::string& name) {
    PHashNode node = frm.base.words.Find(name, false);
    return node ? node->GetValue() : "(none)";
  }

  // The value, tag and error of an argument text, read afresh or not.
  struct Outcome {
    std::string value, tag, error;
    bool operator==(const Outcome&) const = default;
  };
  Outcome Eval(const std::string& text, bool cached) {
    frm.runCache.enabled = cached;
    Outcome out;
    frm.lastTag = "?";
    try {
      out.value = frm.EvalArgText(text);
    } catch (const EPino& e) {
      out.error = e.what();
    }
    out.tag = frm.lastTag;
    frm.runCache.enabled = true;
    return out;
  }
};

// Every kind of text gives what reading it gives: pre-read ones (numbers,
// literals, variables, operators) and those that must be read.
TEST_F(RunCache, ArgumentTextsGiveWhatReadingGives) {
  AddVariable("N", "5", "e");
  AddVariable("F", "1.5", "e");
  AddVariable("T", "abc", "s");
  AddVariable("X", "007", "s");  // reads as a number, tagged as text
  AddVariable("E", "", "");
  AddVariable("M", "-3", "s");
  AddVariable("G", "1E300", "e");
  AddVariable("H", "a=1", "hs");
  AddVariable("W", " 5", "e");                // blanks around a number
  AddVariable("P", "+5", "e");
  AddVariable("Z", "-0", "e");
  AddVariable("L", "999999999999999", "e");   // the largest whole number printed whole
  AddVariable("K", "1000000000000000", "e");
  AddVariable("Q", "99999999", "e");
  AddVariable("R", "2.5", "e");
  AddVariable("I1", "1", "e");
  PHashNode table = AddVariable("TB", "1,2\r\n3,4", "s");
  table->GetTableRow(0);  // a table is attached: the value is its text
  AddCommand("記録", 500, "", &Record);
  const char* texts[] = {
      "N", "N+1", "N+1*2", "N*2+1", "N-1-1", "N/0", "N%3", "N^2", "2*N^2", "1+2*3^2-4/2",
      "N=5", "N=\"5\"", "N=&\"5\"", "N==\"5.0\"", "N<>5", "N><4", "N>=5", "N=>6", "N<=5", "N=<4",
      "N&&T", "N||0", "0||E", "N>1&&N<9", "T=\"abc\"", "T<\"abd\"", "\"abd\"<T", "T&N", "T&N+1",
      "N&T=\"5abc\"", "N & T & N", "X=7", "X==7", "X+1", "1+X", "E+1", "E=\"\"", "E=0", "F*2",
      "M", "M+1", "M=-3", "H", "H&\"\"", "TB", "TB&\"!\"", "TB+1", "\"a\"&T&\"b\"", "`x``y`&T",
      "\"あ表\"&T", "`表`&T", "$FF+1", "1.5E3+1", "2E15", "N+N+N+N", "N*N*N*N*N",
      // Whole numbers and where they stop being worked out as such.
      "W+1", "P+1", "Z+0", "Z*1", "L+1", "L+L", "L-L", "K-1", "K+0", "Q*Q", "Q*100", "L*1",
      "R*2", "R+R", "X%4", "N%-1", "N%0", "M%2", "L%7", "0-L-L", "N*-1", "\"7\"+1", "1=1.0",
      "L=L+0", "L<K", "N>=\"5\"", "N&&0", "0||N", "$FF*2",
      // Errors, and texts the calculator reads its own way.
      "G*G", "N<<2", "N+", "N+-1", "N+(1)", "N 1", "N+1 2", "-N", "T&\"{N}\"", "記録", "N+記録",
      "未定義", "未定義+1", "N#0", "Hの", "(N)",
      // Literals with escapes and embedded expressions.
      "\"a{N}b\"", "\"{N+1}\"&T", "T&\"<{T}>\"", "\"x\\ny\\t{N}\\\"\"", "\"{未定義}\"", "\"{記録}\"",
      "\"{N}\"+1", "\"{N}\"=5", "N=\"{N}\"", "\"a}b\"", "\"{N\"", "\"{}\"", "\"｛N｝表\"", "\"{F*2}{M}\"&\"{T&N}\"",
      "\"{\"{N}\"}\"",
      // Elements.
      "TB#0", "TB#1+1", "TB#N", "TB#I1&\"!\"", "TB#9", "TB#X", "TB#T", "1+TB#1", "TB#0=\"1,2\"", "TB#1#0",
      "TB#(1)", "TB#-1", "TB#Z", "N#0+1", "\"{TB#1}\"", "TB#1.5",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Outcome read = Eval(text, false);
    EXPECT_EQ(Eval(text, true), read);
    EXPECT_EQ(Eval(text, true), read);  // and once more from what was kept
  }
}

// A variable read by a kept text is read when the text runs; a word that
// stops being a variable, or a word added or removed, is seen at once.
TEST_F(RunCache, ArgumentTextsFollowTheWordTable) {
  PHashNode a = AddVariable("A", "1", "e");
  EXPECT_EQ(frm.EvalArgText("A+1"), "2");
  a->SetValue("41");
  EXPECT_EQ(frm.EvalArgText("A+1"), "42");

  // Made a dictionary in place (the word table's generation stays).
  a->kind = kWordDictionary;
  a->dict = std::make_unique<TDictionary>();
  a->dict->Set("k", "v", "");
  EXPECT_EQ(frm.EvalArgText("A"), "k=v");
  EXPECT_EQ(frm.lastTag, "s");

  // Replaced by a command.
  frm.base.words.Delete("A", false);
  AddCommand("A", 500, "", &Record);
  EXPECT_EQ(frm.EvalArgText("A"), "R");
  EXPECT_EQ(recorded, 1);

  // A word that names nothing is its text until it names a variable.
  EXPECT_EQ(frm.EvalArgText("Z&\"!\""), "Z!");
  AddVariable("Z", "9", "e");
  EXPECT_EQ(frm.EvalArgText("Z&\"!\""), "9!");
}

// An assignment statement kept at its position runs again as it first ran,
// with the values of now.
TEST_F(RunCache, AssignmentRunsAgainWithTodaysValues) {
  AddVariable("X", "1", "e");
  ProgText text = MakeProgText("XはX+1");
  for (int i = 0; i < 3; ++i) Run(text);
  EXPECT_EQ(ValueOf("X"), "4");
  EXPECT_EQ(frm.base.words.Find("X", false)->typeTag, "e");

  // The word assigned to is looked up again once words change: the old
  // node is not written.
  PHashNode old = frm.base.words.Find("X", false);
  frm.base.words.Delete("X", false);
  AddVariable("X", "10", "e");
  Run(text);
  EXPECT_EQ(ValueOf("X"), "11");
  EXPECT_EQ(old->Text(), "4");

  // A missing target is made, as reading makes it.
  ProgText make = MakeProgText("Yは\"y\"");
  Run(make);
  EXPECT_EQ(ValueOf("Y"), "y");
  frm.base.words.Delete("Y", false);
  Run(make);
  EXPECT_EQ(ValueOf("Y"), "y");
}

// "S は S & …" adds to S where it is; the result is what the general
// assignment gives, also when S is joined to itself or holds a table.
TEST_F(RunCache, JoiningToItselfGivesTheJoinedText) {
  PHashNode s = AddVariable("S", "1", "e");
  AddVariable("T", "t", "s");
  ProgText text = MakeProgText("SはS&\"x\"&T");
  Run(text);
  Run(text);
  EXPECT_EQ(s->Text(), "1xtxt");
  EXPECT_EQ(s->typeTag, "s");
  ProgText twice = MakeProgText("SはS&S");
  Run(twice);
  EXPECT_EQ(s->Text(), "1xtxt1xtxt");
  s->SetValue("a,b");
  s->GetTableRow(0);  // a table is attached
  Run(text);
  // The table's text (each row ends with CR LF) is what is joined.
  EXPECT_EQ(s->GetValue(), "a,b\r\nxt");
  EXPECT_EQ(s->table, nullptr);
}

// A loop whose block is one assignment goes round inside the block-end
// step; the counter is set before each pass, and a pass that cannot be
// worked out there (here: a result too large) is run by the run loop,
// which reports its error as any statement's.
TEST_F(RunCache, LoopOfOneAssignmentGoesRoundAsTheRunLoopWould) {
  PHashNode count = AddVariable("回数", "", "");
  frm.base.Held(HeldWord::LoopCount) = count;
  RunScript("Aは0\r\n1:Bは0\r\n2:5回(Aは,A+回数)\r\n3:Bは,A\r\n");
  EXPECT_EQ(ValueOf("A"), "15");
  EXPECT_EQ(ValueOf("B"), "15");
  EXPECT_EQ(count->Text(), "5");
  EXPECT_EQ(frm.base.runControl.Count(), 0);
  // The counter's digits carry; a block that writes the counter itself
  // sees it set anew on every pass.
  RunScript("Aは0\r\n1:12回(Aは,A+回数)\r\n");
  EXPECT_EQ(ValueOf("A"), "78");
  EXPECT_EQ(count->Text(), "12");
  RunScript("3回(回数は,回数+10)\r\n");
  EXPECT_EQ(count->Text(), "13");
  // A variable the pass before wrote is known without reading its digits,
  // and one more than it counts its digits up: across a carry, from below
  // zero, by other steps.
  const Case loops[] = {
      {"Aは9\r\n1:5回(Aは,A+1)\r\n", "14"},     {"Aは99\r\n1:3回(Aは,1+A)\r\n", "102"},
      {"Aは-3\r\n1:5回(Aは,A+1)\r\n", "2"},     {"Aは0\r\n1:4回(Aは,A+2)\r\n", "8"},
      {"Aは\"007\"\r\n1:3回(Aは,A+1)\r\n", "10"}, {"Aは5\r\n1:3回(Aは,A*2+1)\r\n", "47"},
      {"Aは\"x\"\r\n1:3回(Aは,A&\"y\")\r\n", "xyyy"}, {"Aは0.5\r\n1:3回(Aは,A+1)\r\n", "3.5"},
      {"Aは0\r\nBは7\r\n1:3回(Aは,B+1)\r\n", "8"},
  };
  for (const Case& c : loops) {
    SCOPED_TRACE(c.script);
    RunScript(c.script);
    EXPECT_EQ(ValueOf("A"), c.value);
  }

  ErrorLog().Clear();
  frm.base.errorMode = 0;  // errors are ignored: the run goes on
  RunScript("Cは1\r\n1:3回(Cは,C*1E2000)\r\n2:Dは\"after\"\r\n");
  EXPECT_EQ(ValueOf("C"), "1E4000");
  EXPECT_EQ(ValueOf("D"), "after");
  EXPECT_NE(ErrorLog().Text().find("計算式に誤りがあります。"), std::string::npos) << ErrorLog().Text();
  EXPECT_EQ(ErrorLog().Text().find("実行制御でエラー"), std::string::npos);
}

// A word added between two runs of a statement changes how it splits.
TEST_F(RunCache, AddedWordChangesHowAStatementSplits) {
  ProgText text = MakeProgText("Xは5");
  Run(text);
  EXPECT_EQ(ValueOf("X"), "5");
  // Now the whole run names a word: it is read whole, not as "Xは" + 5,
  // and a variable cannot be run.
  AddVariable("Xは5", "", "");
  std::string message = ErrorOf([&] { Run(text); });
  EXPECT_TRUE(testing::EndsWith(message, "\"Xは5\"は、文法が正しくないため、実行できません。変数を実行することは出来ません。"))
      << message;
}

// Plain words of a command statement are pushed as first read until a
// word added makes the run read differently.
TEST_F(RunCache, CommandStatementsFollowTheWordTable) {
  AddCommand("記録", 500, "?を", &Take);
  AddVariable("A", "a", "s");
  ProgText text = MakeProgText("Aを記録");
  for (int i = 0; i < 2; ++i) {
    Run(text);
    EXPECT_TRUE(frm.base.args.Empty());
  }
  EXPECT_EQ(recorded, 2);
  EXPECT_EQ(taken, "a");
  AddVariable("Aを記録", "", "");
  std::string message = ErrorOf([&] { Run(text); });
  EXPECT_TRUE(testing::EndsWith(message, "\"Aを記録\"は、文法が正しくないため、実行できません。変数を実行することは出来ません。"))
      << message;
  EXPECT_EQ(recorded, 2);
}

// Kinds change in place without a new generation: the target and the
// value's words are checked each time.
TEST_F(RunCache, TargetsAndValuesThatChangeKind) {
  PHashNode x = AddVariable("X", "", "");
  PHashNode y = AddVariable("Y", "2", "e");
  ProgText text = MakeProgText("XはY");
  Run(text);
  EXPECT_EQ(x->Text(), "2");

  // The target became a dictionary: assigning text makes it a variable again.
  x->kind = kWordDictionary;
  x->dict = std::make_unique<TDictionary>();
  Run(text);
  EXPECT_EQ(x->kind, kWordVariable);
  EXPECT_EQ(x->dict, nullptr);
  EXPECT_EQ(x->Text(), "2");

  // The value's word became a dictionary: its text form is assigned.
  y->kind = kWordDictionary;
  y->dict = std::make_unique<TDictionary>();
  y->dict->Set("k", "v", "");
  Run(text);
  EXPECT_EQ(x->Text(), "k=v");
  EXPECT_EQ(x->typeTag, "s");

  // A variable holding a dictionary's text form makes the target a dictionary.
  y->kind = kWordVariable;
  y->dict.reset();
  y->SetValue("a=1\r\nb=2");
  y->typeTag = "hs";
  Run(text);
  EXPECT_EQ(x->kind, kWordDictionary);
  ASSERT_NE(x->dict, nullptr);
  EXPECT_EQ(x->dict->GetValue("b"), "2");

  // A read-only target refuses every time.
  x->kind = kWordVariable;
  x->reserved = true;
  y->typeTag = "s";
  EXPECT_NE(ErrorOf([&] { Run(text); }).find("\"X\"は、読取専用です。"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { Run(text); }).find("\"X\"は、読取専用です。"), std::string::npos);
}

// A statement that reads a line mark (a value continued after "&") is read
// afresh each time, so the current line follows.
TEST_F(RunCache, StatementsOverLinesAreNotKept) {
  ProgText text = MakeProgText("Aは\"a\"&\r\n12:\"b\"");
  for (int i = 0; i < 2; ++i) {
    frm.base.currentLine = 0;
    Run(text);
    EXPECT_EQ(ValueOf("A"), "ab");
    EXPECT_EQ(frm.base.currentLine, 13);
  }
}

// What was kept for one text is never used for another at the same place.
TEST_F(RunCache, KeptStatementsBelongToTheirText) {
  for (int i = 0; i < 20; ++i) {
    const std::string name = "V" + std::to_string(i);
    Run(MakeProgText(name + "は" + std::to_string(i)));  // each text is freed after its run
    EXPECT_EQ(ValueOf(name), std::to_string(i));
  }
}

// With argument texts on the stack, the statement is a dictionary or part
// assignment each time, never a plain one.
TEST_F(RunCache, PossessiveAssignmentStaysPossessive) {
  ProgText text = MakeProgText("Hの,Kは5");
  for (int i = 0; i < 2; ++i) {
    frm.base.args.Clear();
    Run(text);
    PHashNode h = frm.base.words.Find("H", false);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->dict, nullptr);
    EXPECT_EQ(h->dict->GetValue("K"), "5");
    EXPECT_EQ(frm.base.words.Find("K", false), nullptr);
  }
}

// Positions that meet in one set of slots are all kept: a loop body and a
// clause whose plans met in one slot used to put each other out on every
// pass, and were read afresh each time.
TEST(RunCacheSlots, PositionsMeetingInOneSetAreAllKept) {
  const ProgText text = MakeProgText(std::string(1 << 20, ' '));
  auto meeting = [&](size_t slots) {
    std::vector<size_t> offsets;
    const size_t set = PositionSet(text.get(), 0, slots);
    for (size_t off = 0; offsets.size() < kPositionWays; ++off)
      if (PositionSet(text.get(), off, slots) == set) offsets.push_back(off);
    return offsets;
  };
  TPositionSlots<size_t, 256> slots;
  const std::vector<size_t> inSlots = meeting(256);
  for (size_t off : inSlots) slots.Put(text, off) = off + 1;
  for (size_t off : inSlots) {
    ASSERT_NE(slots.Find(text, off), nullptr) << off;
    EXPECT_EQ(*slots.Find(text, off), off + 1);
  }
  TRunCache cache;
  const std::vector<size_t> inStatements = meeting(TRunCache::kStatementSlots);
  for (size_t off : inStatements) cache.PlanPush(text, off, 7, TStatementPlan::kLineEnd, off + 1, std::string());
  for (size_t off : inStatements) {
    const TStatementPlan* plan = cache.FindStatement(text, off, 7);
    ASSERT_NE(plan, nullptr) << off;
    EXPECT_EQ(plan->end, off + 1);
    EXPECT_EQ(cache.FindStatement(text, off, 8), nullptr);  // another generation
  }
}

}  // namespace
}  // namespace pino
