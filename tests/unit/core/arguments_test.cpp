// Argument matching, the handler calling convention and the coordinate
// parsers.
#include <stdexcept>

#include "pino_test_fixture.h"

namespace pino {
namespace {

using testing::EndsWith;

// What the test command's handler popped, in pop order.
std::vector<std::string> popped;
int popCount = 0;

void PopAll(TfrmPino& f) {
  for (int i = 0; i < popCount; ++i) popped.push_back(f.PopArgText());
}
void FailWithErrorLine(TfrmPino& f) { throw EPino(FormatErrorMsg(f.base, "中の失敗")); }
void FailPlainly(TfrmPino&) { throw std::runtime_error("M"); }
void SayValue(TfrmPino& f) { popped.push_back(f.GetArgStr()); }

class Args : public testing::PinoFixture {
 protected:
  void SetUp() override {
    PinoFixture::SetUp();
    popped.clear();
    Sore().SetValue("それの値");
  }
  THashNode& Sore() { return frm.Sore(); }

  // Runs the command "命令" with the pattern on the pushed texts.
  void Call(const std::string& pattern, std::vector<std::string> texts, bool bare = false) {
    int items = pattern.empty() ? 0 : 1;
    for (char c : pattern)
      if (c == ',') ++items;
    popCount = items;
    frm.base.words.Delete("命令", false);
    PHashNode node = AddCommand("命令", 10, pattern, &PopAll);
    for (auto& t : texts) frm.base.args.Push(t);
    frm.base.bareArguments = bare;
    frm.CallBuiltinCommand(node);
  }
};

struct MatchCase {
  const char* pattern;
  std::vector<std::string> texts;  // pushed in this order
  bool bare;
  std::vector<std::string> pops;   // what the handler pops, in order
  bool omitted;
};

TEST_F(Args, MatchingTable) {
  const MatchCase cases[] = {
      {"?と", {"\"こんにちは\"と"}, false, {"\"こんにちは\""}, false},
      {"?を,?へ", {"Bへ", "Aを"}, false, {"B", "A"}, false},
      {"?を,?へ", {"Aを", "Bへ"}, false, {"B", "A"}, false},
      {"?を,?へ", {"Bへ"}, false, {"B", "それ"}, true},       // omitted first argument
      {"?を,?と", {"Aを"}, false, {"A", "それ"}, true},       // と and を are one
      {"?から,?文字", {"Sから", "3文字"}, false, {"3", "S"}, false},
      {"?の", {"Aを"}, false, {"A"}, false},                   // の and を are one
      {"?に", {"Aへ"}, false, {"A"}, false},                   // に and へ are one
      {"?へ", {"Aに"}, false, {"A"}, false},
      {"?と", {}, false, {"それ"}, true},                       // 表示 alone
      {"?を, ?へ", {"Aを", "Bへ"}, false, {"B", "A"}, false},
      {"?", {"A"}, false, {"A"}, false},
      // Texts before the particle ending in bytes that could lead a
      // double-byte character (ゃ is 0x82 0xE1): the particle still starts
      // a character.
      {"?を", {"ゃゃを"}, false, {"ゃゃ"}, false},
      {"?を,?へ", {"ぴゃへ", "ゃを"}, false, {"ぴゃ", "ゃ"}, false},
      // Bare mode: by position, a particle stripped only where it matches.
      {"?を,?へ", {"x", "y"}, true, {"y", "x"}, false},
      {"?を,?へ", {"Aと", "Bで"}, true, {"Bで", "A"}, false},
      {"?を,?へ", {"y"}, true, {"y", "それ"}, true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    popped.clear();
    frm.base.args.Clear();
    Call(c.pattern, c.texts, c.bare);
    EXPECT_EQ(popped, c.pops);
    EXPECT_EQ(frm.base.omittedArgument, c.omitted);
    EXPECT_TRUE(frm.base.args.Empty());
    ASSERT_TRUE(frm.currentCommand);
    EXPECT_EQ(frm.currentCommand->name, "命令");
  }
}

TEST_F(Args, TheOmittedFirstArgumentIsSoresValue) {
  PHashNode node = AddCommand("表示", 11, "?と", &SayValue);
  frm.CallBuiltinCommand(node);
  EXPECT_EQ(popped, std::vector<std::string>{"それの値"});
  EXPECT_TRUE(frm.base.omittedArgument);
}

TEST_F(Args, MismatchesAndCountsGiveTheExactMessages) {
  EXPECT_TRUE(EndsWith(ErrorOf([&] { Call("?を,?へ", {"Aを"}); }),
                       "\"命令\"命令の引数に誤りがあります。\"?を,?へ\"の形式で指定してください。\"へ\""));
  frm.base.args.Clear();
  EXPECT_TRUE(EndsWith(ErrorOf([&] { Call("?と", {"Aの"}); }),
                       "\"命令\"命令の引数に誤りがあります。\"?と\"の形式で指定してください。\"と\""));
  frm.base.args.Clear();
  EXPECT_TRUE(EndsWith(ErrorOf([&] { Call("?の", {"Aと"}); }), "の形式で指定してください。\"の\""));
  frm.base.args.Clear();
  // Two texts missing: nothing is inserted.
  EXPECT_TRUE(EndsWith(ErrorOf([&] { Call("?を,?へ", {}); }),
                       "\"命令\"命令の引数に誤りがあります。\"?を,?へ\"の形式で指定してください。引数が少ないです。"));
  EXPECT_TRUE(frm.base.args.Empty());
  // A particle that would start inside a double-byte character matches
  // nothing: ｂ is 0x82 0x82 and ﾉ 0xC9, so the bytes of "ｂﾉ" end in に.
  frm.base.args.Clear();
  EXPECT_FALSE(ErrorOf([&] { Call("?に", {"ｂ\xC9"}); }).empty());
  frm.base.args.Clear();
  // The same after a run of bytes that could each lead a character: ゃ, then
  // 0x88 0x82, then a lone 0xF0, so the last two bytes read as を.
  EXPECT_TRUE(EndsWith(ErrorOf([&] { Call("?を", {"ゃ\x88\x82\xF0"}); }), "の形式で指定してください。\"を\""));
  frm.base.args.Clear();

  // Too many: the command leaves the text, the statement end reports it.
  AddCommand("空", 12, "", &PopAll);
  popCount = 0;
  frm.base.args.Push("Aを");
  frm.base.args.Push("空");
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.CallPendingCommand(); }),
                       "\"空\"命令の引数に誤りがあります。引数が多いです。\"Aを\r\n\""));
}

TEST_F(Args, StackLimit) {
  for (int i = 0; i < 5001; ++i) frm.base.args.Push("x");
  PHashNode node = AddCommand("空", 12, "", &PopAll);
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.CallBuiltinCommand(node); }),
                       "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
}

TEST_F(Args, HandlerFailuresBecomeOneErrorLine) {
  PHashNode a = AddCommand("言う", 20, "", &FailWithErrorLine);
  // A reason that is already an error line keeps its message, not its own
  // file and line: an error label sees this one line alone.
  const std::string wrapped = ErrorOf([&] { frm.CallBuiltinCommand(a); });
  EXPECT_TRUE(EndsWith(wrapped, "): 『言』命令の実行中にエラー。理由は、中の失敗")) << wrapped;
  EXPECT_EQ(wrapped.find("[エラー]", 1), std::string::npos) << wrapped;
  PHashNode b = AddCommand("壊す", 21, "", &FailPlainly);
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.CallBuiltinCommand(b); }), "『壊』命令の実行中にエラー。理由は、M"));
  PHashNode c = AddCommand("未完成", 22, "", nullptr);
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.CallBuiltinCommand(c); }), "『未完成』命令は、まだ使えません。"));
  PHashNode d = THashNode::Create("範囲外", true, ProgPos(), kWordCommand, 601, "", "", "");
  EXPECT_NE(ErrorOf([&] { frm.CallBuiltinCommand(d); }).find("『範囲外』命令の実行中にエラー。理由は、"), std::string::npos);
}

TEST_F(Args, AnEmptySlotAsksForTheHandlerModuleOnce) {
  // The module's handler fills the slot: the command runs through it, with
  // its failures reported like any handler's.
  PHashNode late = AddCommand("遅延", 23, "", nullptr);
  int asked = 0;
  frm.loadHandlerModule = [&] {
    ++asked;
    frm.handlers.Set(23, &FailPlainly);
    return true;
  };
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.CallBuiltinCommand(late); }), "『遅延』命令の実行中にエラー。理由は、M"));
  EXPECT_EQ(asked, 1);
  // A slot the module leaves empty is still a command not built yet.
  PHashNode missing = AddCommand("未定", 24, "", nullptr);
  frm.loadHandlerModule = [&] {
    ++asked;
    return false;
  };
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.CallBuiltinCommand(missing); }), "『未定』命令は、まだ使えません。"));
  EXPECT_EQ(asked, 2);
}

TEST_F(Args, GetArgVar) {
  frm.base.runControl.Push(TRunControl());
  frm.base.args.Push("`新しい`");
  PHashNode made = frm.GetArgVar(true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "新しい");
  EXPECT_EQ(made->kind, kWordVariable);
  EXPECT_EQ(made->id, 1);
  EXPECT_EQ(frm.base.words.Find("新しい", false), made);
  frm.base.args.Push("新しい");
  EXPECT_EQ(frm.GetArgVar(false), made);
  frm.base.args.Push("無い");
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.GetArgVar(false); }), "部品\"無い\"が特定できません。"));
  EXPECT_FALSE(frm.base.words.Find("無い", false));
}

TEST_F(Args, GetArgNumReadsWhatNumbersPrint) {
  frm.base.args.Push("2E15");
  EXPECT_EQ(frm.GetArgNum(), 2e15);
  frm.base.args.Push("\"１，２３４\"");
  EXPECT_EQ(frm.GetArgNum(), 1234);
}

TEST_F(Args, ParsePoint) {
  AddVariable("P", "5,6", "s");
  const struct {
    const char* text;
    int x, y;
  } cases[] = {
      {"(10,20)", 10, 20}, {"10,20", 10, 20}, {"`10,20`", 10, 20}, {"( (3, 4) )", 3, 4},
      {"2.7,-2.7", 2, -2}, {"P", 5, 6},       {"(1+2, 3*4)", 3, 12}, {"\"7\",8", 7, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TPinoPoint p = frm.ParsePoint(c.text);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_TRUE(frm.base.args.Empty());
  }
  for (const char* bad : {"1,2,3", "1", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.ParsePoint(bad); }), "): 座標の指定エラー"));
    EXPECT_TRUE(frm.base.args.Empty());
  }
  EXPECT_THROW(frm.ParsePoint("3000000000,1"), std::out_of_range);
}

TEST_F(Args, ParseRect) {
  TPinoRect r = frm.ParseRect("(1,2)");
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 2, 0, 0}));
  r = frm.ParseRect("1,2,3,4");
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 2, 3, 4}));
  // Written in 「」 (a raw literal) the rectangle is its content, as a point is.
  for (const char* literal : {"`(20,20,220,70)`", "`20,20,220,70`", "` ( 20 , 20 , 220 , 70 ) `"}) {
    SCOPED_TRACE(literal);
    r = frm.ParseRect(literal);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{20, 20, 220, 70}));
    EXPECT_TRUE(frm.base.args.Empty());
  }
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.ParseRect("1,2,3,4,5"); }),
                       "座標の指定エラー。引数が多すぎます。\"1\r\n2\r\n3\r\n4\r\n5\r\n\""));
  EXPECT_TRUE(frm.base.args.Empty());
}

TEST_F(Args, CallArgumentsSplitAtTopLevelCommas) {
  AddVariable("A", "x", "s");
  AddVariable("X", "a,b\r\nc,d", "s");
  AddVariable("I", "1", "e");
  AddVariable("J", "(記録)", "s");
  AddCommand("記録", 30, "", &FailPlainly);
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"1, -2", {"1", "-2"}},
      {"A, B", {"A", "B"}},
      {"\"a,b\", (1,2)", {"\"a,b\"", "1"}},  // a bracket is one value
      {"\"a\"&\"b\", 3", {"`ab`", "3"}},
      {"A&\"!\"", {"`x!`"}},
      {"(2*3)と, 1+1", {"6と", "2"}},
      {"Hello World, (\"t\")", {"Hello World", "`t`"}},
      {"X#I#(I-1), X#J", {"`b`", "``"}},  // an index is a value, not program text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    frm.base.args.Clear();
    EXPECT_EQ(frm.ParseCallArguments(c.text), static_cast<int>(c.pieces.size()));
    EXPECT_EQ(frm.base.args.Items(), c.pieces);
  }
}

}  // namespace
}  // namespace pino
