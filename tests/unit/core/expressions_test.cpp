// Argument texts, terms, literals and the calculator. Argument texts are
// written as the source converter leaves them: 「」 as double quotes, 『』 as
// backquotes.
#include <pthread.h>

#include <cmath>

#include "core/source_conv.h"
#include "pino_test_fixture.h"
#include "platform/text.h"
#include "textdata/sjis_string.h"
#include "textdata/number_text.h"

namespace pino {
namespace {

using testing::EndsWith;

class Expr : public testing::PinoFixture {
 protected:
  static inline int recorded = 0;
  static void Record(TfrmPino& f) {
    ++recorded;
    f.SetResult("R", "s");
  }
  void SetUp() override {
    PinoFixture::SetUp();
    recorded = 0;
  }
};

struct Case {
  const char* text;
  const char* value;
  const char* tag;
};

TEST_F(Expr, CalculatorTable) {
  const Case cases[] = {
      {"10/0", "0", "e"},
      {"10%0", "0", "e"},
      {"2^0", "1", "e"},
      {"0^0", "1", "e"},
      {"7%3", "1", "e"},
      {"-7%3", "-1", "e"},
      {"7.9%2", "1", "e"},
      {"7%-1", "0", "e"},
      // Extended precision: beyond a double's range, and % on exact 64-bit
      // integers.
      {"2^1024", "1.79769313486232E308", "e"},
      {"10^400", "1E400", "e"},
      {"1E300*1E300", "1E600", "e"},
      {"9223372036854775807%10", "7", "e"},
      {"-9223372036854775807%10", "-7", "e"},
      {"-3+1", "-2", "e"},
      {"1--2", "3", "e"},
      {"2*-3", "-6", "e"},
      {"+5-1", "4", "e"},
      {"2*3^2", "36", "e"},
      {"1+2*3", "7", "e"},
      {"(1+2)*3", "9", "e"},
      {"\"10\"<\"9\"", "1", "e"},
      {"10<9", "0", "e"},
      {"\"1.0\"=\"1\"", "0", "e"},
      {"\"1.0\"==\"1\"", "1", "e"},
      {"1.0=&1", "0", "e"},
      {"2><3", "1", "e"},
      {"3=>3", "1", "e"},
      {"3=<2", "0", "e"},
      {"-1||0", "0", "e"},
      {"0.5&&2", "1", "e"},
      {"0.5&&0", "0", "e"},
      {"\"a\"&\"b\"", "ab", "s"},
      {"\"x\"", "x", "s"},
      {"(\"x\")&1", "x1", "s"},
      // A computed number enters "&" and a text comparison with its printed
      // text.
      {"0.1*3&\"\"", "0.3", "s"},
      {"1/4=\"0.25\"", "1", "e"},
      {"9E18%7", "2", "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frm.Calculate(c.text), c.value);
    EXPECT_EQ(frm.lastTag, c.tag);
  }
}

TEST_F(Expr, NumbersPrintWithFifteenDigitsAndReadBack) {
  const Case cases[] = {
      {"0.1+0.2", "0.3", "e"},
      {"1/3", "0.333333333333333", "e"},
      {"2^0.5", "1.4142135623731", "e"},
      {"10^20", "1E20", "e"},
      {"10^-7", "1E-7", "e"},
      {"-0", "0", "e"},
      {"0*-1", "0", "e"},
      {"1E20+0", "1E20", "e"},
      {"2E15", "2E15", "e"},
      {"1E-7*1", "1E-7", "e"},
      {"1.5E-7*1", "1.5E-7", "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frm.Calculate(c.text), c.value);
    EXPECT_EQ(frm.lastTag, c.tag);
  }
  for (double x : {1e20, 1e-7, 2e15, -3.5e-9, 0.1 + 0.2, 1.0 / 3, 123456789012345.0}) {
    const std::string text = FormatNumber(x);
    SCOPED_TRACE(text);
    EXPECT_EQ(FormatNumber(TfrmPino::TextToNumber(text)), text);
    EXPECT_EQ(frm.EvalArgText(text), text);  // a number term reads the whole text
    EXPECT_EQ(frm.lastTag, "e");
  }
}

TEST_F(Expr, BadExpressionsRaiseTheExpressionError) {
  for (const char* text : {"1<<2", "*3", "0^-1", "1E3000*1E3000", "(0-8)^0.5", "1E20%3", "3%1E20", "1+(2<<3)"}) {
    SCOPED_TRACE(text);
    std::string message = ErrorOf([&] { frm.Calculate(text); });
    EXPECT_NE(message.find("計算式に誤りがあります。"), std::string::npos);
    // Reported once, with the expression text.
    EXPECT_EQ(message.find("計算式に誤りがあります。"), message.rfind("計算式に誤りがあります。"));
    EXPECT_EQ(message.find("nan"), std::string::npos);
    EXPECT_EQ(message.find("inf"), std::string::npos);
  }
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.Calculate("*3"); }), "計算式に誤りがあります。演算子「*」の位置が不正。*3"));
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.Calculate("1<<2"); }), "計算式に誤りがあります。計算結果が不正1<<2"));
}

TEST_F(Expr, ArgumentTextsJoinOrCalculate) {
  AddVariable("A", "1.0", "e");
  AddVariable("B", "1", "e");
  AddVariable("M", "-5", "e");
  const Case cases[] = {
      {"A=1", "1", "e"},           // right operand a number: numeric comparison
      {"A", "1.0", "e"},           // a variable gives its value as it is
      {"B&\"x\"", "1x", "s"},      // concatenation without any expression
      {"B&\"x\"=\"1x\"", "1", "e"},  // joined first, then compared
      {"B & \"x\" & B", "1x1", "s"},
      {"A+B", "2", "e"},
      {"-M", "5", "e"},
      {"-B", "-1", "e"},
      {"(A+1)*2", "4", "e"},
      {"こんにちは", "こんにちは", "s"},
      {"お元気ですか", "お元気ですか", "s"},  // a word that names nothing is its whole text
      {"3 個", "3", "e"},          // anything after a term without an operator is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frm.EvalArgText(c.text), c.value);
    EXPECT_EQ(frm.lastTag, c.tag);
  }
  frm.lastTag = "keep";
  EXPECT_EQ(frm.EvalArgText(""), "");
  EXPECT_EQ(frm.lastTag, "keep");
}

TEST_F(Expr, LiteralsExpandEscapesAndEmbeddedExpressions) {
  AddVariable("N", "5", "e");
  const Case cases[] = {
      {"\"合計{1+2}個\"", "合計3個", "s"},
      {"\"合計｛N*2｝個\"", "合計10個", "s"},
      {"\"a\\nb\"", "a\r\nb", "s"},
      {"\"a￥tb\\ｎ\"", "a\tb\r\n", "s"},
      {"\"\\{x\\}\\\"\\\\\"", "{x}\"\\", "s"},
      {"\"a}b\"", "ab", "s"},                  // a stray closing brace inserts nothing
      {"`a{b}\\n`", "a{b}\\n", "s"},            // raw: unchanged
      {"`it``s`", "it`s", "s"},
      {"@@#a{N}}#", "a5}", "s"},               // delimited: a stray brace stays
      {"\"a\"&`b`&\"c\"", "abc", "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frm.EvalArgText(c.text), c.value);
    EXPECT_EQ(frm.lastTag, c.tag);
  }
  EXPECT_EQ(frm.ReadStringLiteral("`raw without end"), "raw without end");
  // The delimiter of @@ counts only outside {…} and unescaped.
  EXPECT_EQ(frm.ReadStringLiteral("@@#{\"#\"}\\##"), "##");
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.ReadStringLiteral("\"ab{N}c"); }), "文字列\"ab5c\"の最後に」がありません。"));
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.ReadStringLiteral("@@#ab"); }), "文字列\"ab\"の最後に」がありません。"));
  EXPECT_EQ(TfrmPino::QuoteRawLiteral("a`b"), "`a``b`");
  EXPECT_EQ(frm.ReadStringLiteral(TfrmPino::QuoteRawLiteral("x``{y}\"")), "x``{y}\"");
}

// A call term's result written back as an argument: read again, it gives
// the value itself, whatever tag the call left; a plain number unless the
// call called it text stays a number.
TEST_F(Expr, CallResultsAreWrittenBackAsTheirValues) {
  struct Case {
    const char* value;
    const char* tag;
    bool number;
  };
  const Case cases[] = {
      {"0A", "e", false},         {"12", "e", true},        {"-1.5E-7", "e", true},
      {"1,234,567", "e", false},  {"1,234,567", "", false}, {"12", "", true},
      {"12", "n", true},          {"0A", "n", false},       {"12", "s", false},
      {"  表", "e", false},       {"a\r\nb", "e", false},  {"1+2", "", false},
      {"ソ`表", "n", false},      {"", "e", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + "/" + c.tag);
    const std::string text = TfrmPino::CallValueAsArgText(c.value, c.tag);
    EXPECT_EQ(text == c.value, c.number);
    EXPECT_EQ(frm.EvalArgText(text), c.value);
    EXPECT_EQ(frm.lastTag, c.number ? "e" : "s");
  }
}

// Every double-byte character CP932 defines, with each literal reader: the
// character comes back whole, also where its second byte is a quote, a
// backquote, a backslash or a brace (チ 形 義 ～ Ａ end in 0x60, 表 ソ in
// 0x5C).
// The value `read` gives, or an error note when it throws.
template <class F>
std::string Quiet(F&& read) {
  try {
    return read();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

TEST_F(Expr, LiteralReadersKeepEveryDoubleByteCharacterWhole) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what, const std::string& ch) {
    if (faults.size() < 20) faults.push_back(what + " " + platform::Cp932ToUtf8(ch));
  };
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string ch{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = platform::Cp932ToUtf8(ch);
      // Bytes CP932 does not define come back as private-use U+F780-U+F7FF.
      if (utf8.find("\xEF\x9E") != std::string::npos || utf8.find("\xEF\x9F") != std::string::npos) continue;
      ++checked;
      const std::string content = "a" + ch + ch + "b";
      for (const std::string& literal : {"\"" + content + "\"", "`" + content + "`", "@@#" + content + "#"}) {
        const std::string line = literal + "と言う";
        size_t pos = 0;
        std::string read;
        try {
          read = ReadQuotedLiteral(line, pos);
        } catch (const std::exception&) {
        }
        if (read != literal || pos != literal.size()) fault("ReadQuotedLiteral", ch);
        pos = 0;
        if (frm.ReadStatementText(line, pos) != line) fault("ReadStatementText", ch);
        // ￥ ｛ ｝ are escape and embedding characters of the expanding forms.
        if (literal[0] != '`' && (ch == "￥" || ch == "｛" || ch == "｝")) continue;
        if (Quiet([&] { return frm.ReadStringLiteral(literal); }) != content) fault("ReadStringLiteral", ch);
        if (Quiet([&] { return frm.EvalArgText(literal); }) != content) fault("EvalArgText", ch);
      }
      const std::string raw = TfrmPino::QuoteRawLiteral(content);
      std::string inner;
      if (!TakeRawLiteral(raw, inner) || inner != content) fault("TakeRawLiteral", ch);
      if (Quiet([&] { return frm.ReadStringLiteral(raw); }) != content ||
          Quiet([&] { return frm.EvalArgText(raw + "&" + raw); }) != content + content)
        fault("QuoteRawLiteral", ch);
      // Characters the source converter reads as quotes (「 ” ‘ …) end literals there.
      const std::string_view half = ConvChar(ConvToHalf(), ch);
      if (half == "\"" || half == "`") continue;
      TPinoBase base;
      std::string source = "X=「" + content + "」;Y=『" + content + "』";
      try {
        PreprocessSource(base, source);
      } catch (const std::exception&) {
      }
      if (source != "X=\"" + content + "\";Y=`" + content + "`") fault("PreprocessSource", ch);
    }
  }
  EXPECT_GT(checked, 7000);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(Expr, TableElements) {
  AddVariable("X", "a,b\r\nc,d", "s");
  AddVariable("I", "1", "e");
  const Case cases[] = {
      {"X#1", "c,d", "s"},
      {"X#1#0", "b", "s"},  // column 1 of row 0
      {"X#0 #1", "c", "s"},
      {"X#5", "", ""},
      {"X#I", "c,d", "s"},
      {"X#I#0", "b", "s"},  // a word index is the word alone
      {"X#(I-1)", "a,b", "s"},
      {"X#(1/2)", "", ""},   // an index that is not an integer reads nothing
      {"X#1&\"!\"", "c,d!", "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frm.EvalArgText(c.text), c.value);
    EXPECT_EQ(frm.lastTag, c.tag);
  }
}

TEST_F(Expr, ElementAccessOnVariablesAndDictionaries) {
  AddVariable("H", "名前=太郎\r\n年齢=20", "s");
  PHashNode dict = THashNode::Create("D", false, ProgPos(), kWordDictionary, -1, "ハッシュ", "ハッシュ", "");
  dict->dict = std::make_unique<TDictionary>();
  dict->dict->Set("K2", "42", "e");
  frm.base.words.Add(dict);
  AddVariable("V", "D", "s");  // names the dictionary
  AddVariable("KEY", "K2", "s");
  const Case cases[] = {
      {"Hの名前", "太郎", "s"},
      {"Hの住所", "", "s"},
      {"DのK", "", "s"},
      {"DのK2", "42", "e"},
      {"Dの\"K2\"", "42", "e"},
      {"DのKEY", "42", "e"},       // a word key is evaluated
      {"Dの(KEY)", "", "s"},       // a bracketed key is taken as written
      {"VのK2", "42", "e"},        // a variable naming a dictionary
      {"D", "K2=42", "s"},         // a dictionary as a term: its lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frm.EvalArgText(c.text), c.value);
    EXPECT_EQ(frm.lastTag, c.tag);
  }
  std::string value;
  ASSERT_TRUE(frm.ResolvePossessive("VのK2", value));
  EXPECT_EQ(value, "42");
  EXPECT_FALSE(frm.ResolvePossessive("Hの名前", value));  // lines are read later, as an argument
  EXPECT_FALSE(frm.ResolvePossessive("3,4", value));
  ASSERT_TRUE(frm.ResolvePossessive("H", value));
  EXPECT_EQ(value, "名前=太郎\r\n年齢=20");

  PHashNode broken = THashNode::Create("E", false, ProgPos(), kWordDictionary, -1, "", "", "");
  frm.base.words.Add(broken);
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.EvalArgText("EのK"); }),
                       "作成されていないハッシュ\"E\"が、見つかりました。メモリが足りないか、バグの可能性があります。"));
}

TEST_F(Expr, DataIsNeverRunAsCode) {
  AddCommand("記録", 5, "", &Record);
  // A value that would run the command if it were evaluated as a term.
  AddVariable("Q", "(記録)", "s");
  AddVariable("R", "記録", "s");
  EXPECT_EQ(frm.EvalArgText("Qの名前"), "");
  EXPECT_EQ(frm.EvalArgText("Q&\"!\""), "(記録)!");
  EXPECT_EQ(frm.EvalArgText("Q=\"(記録)\""), "1");
  std::string value;
  EXPECT_FALSE(frm.ResolvePossessive("Qの名前", value));
  EXPECT_EQ(recorded, 0);
  // A value naming a command is looked up as a name: no value to read.
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.EvalArgText("Rの名前"); }), "部品\"記録\"から、直接値を得ることは出来ません。"));
  EXPECT_EQ(recorded, 0);
}

TEST_F(Expr, WordsAreLookedUpExactlyFirst) {
  AddCommand("続ける", 6, "", &Record);
  AddVariable("続き", "変数", "s");
  EXPECT_EQ(frm.EvalArgText("続き"), "変数");
  EXPECT_EQ(recorded, 0);
  EXPECT_EQ(frm.EvalArgText("続ける"), "R");
  EXPECT_EQ(recorded, 1);
}

TEST_F(Expr, CommandsAndLabelsAsTermsKeepSore) {
  AddCommand("記録", 5, "", &Record);
  frm.Sore().SetValue("前");
  frm.Sore().typeTag = "s";
  EXPECT_EQ(frm.EvalArgText("記録&\"!\""), "R!");
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(frm.Sore().GetValue(), "前");

  PHashNode label = THashNode::Create("ラベル", true, ProgPos(MakeProgText("それは12*2")), kWordLabel, 0, "", "", "");
  frm.base.words.Add(label);
  EXPECT_EQ(frm.EvalArgText("ラベル+1"), "25");
  EXPECT_EQ(frm.Sore().GetValue(), "前");
  EXPECT_TRUE(frm.base.pc.IsNil());

  PHashNode missing = THashNode::Create("未完成", true, ProgPos(), kWordCommand, 7, "", "", "");
  frm.base.words.Add(missing);
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.EvalArgText("未完成"); }), "『未完成』命令は、まだ使えません。"));

  PHashNode part = THashNode::Create("ボタン1", false, ProgPos(), kWordPart, 0, "", "", "");
  frm.base.words.Add(part);
  EXPECT_TRUE(EndsWith(ErrorOf([&] { frm.EvalArgText("ボタン1"); }), "部品\"ボタン1\"は、作成されていません。"));
}

// Runs `f` on a thread of its own with a stack of `bytes`.
template <class F>
void OnStackOf(size_t bytes, F&& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(Expr, RunawayNestingEndsWithAnError) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  // Nesting is bounded by the stack alone: on a small stack it ends with
  // the error, on the usual one the same text is evaluated.
  OnStackOf(size_t{1} << 20, [&] {
    EXPECT_NE(ErrorOf([&] { frm.EvalArgText(deep); }).find("スタックが一杯になりました。"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { frm.EvalArgText(std::string(5000, '-') + "1"); }).find("スタックが一杯になりました。"),
              std::string::npos);
  });
  OnStackOf(size_t{256} << 20, [&] { EXPECT_EQ(frm.EvalArgText(deep), "1"); });
  // A label that uses itself as a term: the run stops with the error instead
  // of overflowing the stack.
  PHashNode label = THashNode::Create("L", true, ProgPos(MakeProgText("それはL+1")), kWordLabel, 0, "", "", "");
  frm.base.words.Add(label);
  ErrorLog().Clear();
  frm.EvalArgText("L");
  EXPECT_TRUE(frm.stoppedByError);
  EXPECT_NE(ErrorLog().Text().find("スタックが一杯になりました。"), std::string::npos);
  // Moderate nesting is fine.
  EXPECT_EQ(frm.EvalArgText(std::string(50, '(') + "2" + std::string(50, ')')), "2");
}

TEST_F(Expr, StatementAndBlockReaders) {
  const std::string program = "A&\r\n12:\"x;y\"(a;b)&B;rest";
  size_t pos = 0;
  EXPECT_EQ(frm.ReadStatementText(program, pos), "A&\"x;y\"(a;b)&B");
  EXPECT_EQ(program.substr(pos), ";rest");
  // The mark names the line that ended; the text after it is line 13.
  EXPECT_EQ(frm.base.currentLine, 13);

  ProgText text = MakeProgText(" (1回;2回)で次");
  ProgPos pc(text, 0);
  TRunControl record;
  frm.base.fileName = "a.pnt";
  frm.ReadArgumentText(record, pc);
  EXPECT_EQ(*record.blockText, "1回;2回");
  EXPECT_EQ(record.first.offset, 2u);
  EXPECT_EQ(record.second.offset, pc.offset);
  EXPECT_EQ(pc.Rest(), "で次");
  EXPECT_EQ(frm.base.runControl.FileName(record.fileNumber), "a.pnt");

  AddVariable("B", "", "s");
  std::string arg = "`a`";
  size_t p = 0;
  const std::string rest = " & \"b\" & B & \r\n3:\"c\"と言う";
  frm.ReadConcatArgument(rest, p, arg);
  EXPECT_EQ(arg, "`a`&`b`&B&`c`と");
  EXPECT_EQ(rest.substr(p), "言う");
}

TEST_F(Expr, TypeTagFromValue) {
  PHashNode v = THashNode::CreateVariable("v", false, 0, "");
  v->typeTag = "x";
  TfrmPino::SetTypeTagFromValue(*v);
  EXPECT_EQ(v->typeTag, "x");
  for (auto [value, tag] : {std::pair{"12", "e"}, {"$1F", "e"}, {"-1", "s"}, {"abc", "s"}}) {
    v->SetValue(value);
    TfrmPino::SetTypeTagFromValue(*v);
    EXPECT_EQ(v->typeTag, tag) << value;
  }
}

}  // namespace
}  // namespace pino
