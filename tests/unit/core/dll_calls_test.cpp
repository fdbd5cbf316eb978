// User functions and library calls run in-process: small scripts are
// started the way the runtime starts them, then the word table, それ and the
// error log are inspected.
#include <gtest/gtest.h>

#include <string>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"

namespace pino {

// Declared here so Run can add the function-definition commands to the frame's handler table next
// to the built-in words.
void RegisterFunctionCommands(HandlerTable& table);

namespace {

// All Run calls in one test share a single TfrmPino; Run resets the quit, error, run-control and
// argument state before each start.
class ScriptTest : public ::testing::Test {
 protected:
  // The frame holds a pointer to the host, so both are members with the same lifetime.
  void SetUp() override { frm.dialogs = &dialogs; }

  // Runs script lines (CP932) as the main script.
  void Run(std::initializer_list<std::string_view> lines) {
    // Each line gets CR LF, so the source is a sequence of CRLF-terminated lines.
    std::string text;
    for (std::string_view line : lines) {
      text += line;
      text += "\r\n";
    }
    // Clearing these lets a later Run proceed after an earlier one stopped on an error or a quit.
    frm.base.quitRequested = false;
    frm.stoppedByError = false;
    frm.base.runControl.ClearAll();
    frm.base.args.Clear();
    frm.base.fileName = "test.pnt";
    frm.base.source = MakeProgText(text);
    // The callback registers built-in words and function commands while StartProgram prepares the
    // base.
    StartProgram(frm.base, [this](TPinoBase&) {
      frm.RegisterBuiltinWords();
      RegisterFunctionCommands(frm.handlers);
    });
    frm.base.pc = ProgPos(frm.base.source, 0);
    frm.RunProgram();
  }

  // A declaration statement that loads the test library.
  static std::string Use(const std::string& declaration, const std::string& pattern, const std::string& name) {
    // The typed form carries a C-style declaration, while the call pattern and word name are given
    // apart; PINO_TEST_DLL names the test library.
    return "「" + std::string(PINO_TEST_DLL) + "」の「" + declaration + "」を「" + pattern + "」の「" + name +
           "」として、DLLを利用。";
  }
  static std::string Declare(const std::string& declaration, const std::string& name, bool text = false) {
    // The untyped form puts the pattern inside the declaration; with text set, the 文字型 form is
    // used, and its results are tagged "s" in the cases below.
    return "「" + std::string(PINO_TEST_DLL) + "」の「" + declaration + "」を「" + name + "」で" +
           (text ? "文字型DLL宣言。" : "DLL宣言。");
  }

  PHashNode Word(const std::string& name) { return frm.base.words.Find(name, false); }
  std::string Log() { return ErrorLog().Text(); }
  bool LogHas(const std::string& part) { return Log().find(part) != std::string::npos; }

  TfrmPino frm;
  ScriptedDialogHost dialogs;
};

TEST_F(ScriptTest, ResultsAndTheirTagsGoIntoSore) {
  const struct {
    std::string declaration, call, value, tag;
  } cases[] = {
      {Use("char* pt_null(void)", "", "ヌル"), "ヌル", "", "s"},
      {Use("char* pt_greet(char*)", "?に", "挨拶"), "「ぴの」に挨拶", "Hello, ぴの!", "s"},
      {Use("void pt_store(dword, dword)", "?と,?を", "記録"), "「3」と「4」を記録", "", "e"},
      {Use("int pt_echo_bool(bool)", "?を", "真偽"), "「0.5」を真偽", "0", "e"},
      {Use("int pt_echo_bool(bool)", "?を", "真偽"), "「2」を真偽", "-1", "e"},
      {Use("word pt_echo_dword(dword)", "?を", "下位"), "「65537」を下位", "1", "e"},
      {Use("int pt_add(int,int)", "?と,?を", "足し算"), "足し算(2,3)", "5", "e"},
      {Declare("pt_length(?と,?を)", "長さ"), "「ab」と「cde」を長さ", "5", "e"},
      {Declare("pt_join(?と,?を)", "結合", true), "「ぴの」と「たる」を結合", "ぴのたる", "s"},
  };
  // Every run first sets それ to 「前の値」, so a value or tag the call does not write would show up. A
  // void call gives "" tagged "e", and a bool result reads 0 or -1, so 「2」 gives "-1". A word
  // return keeps the low 16 bits, so 65537 = 0x10001 gives 1.
  for (const auto& c : cases) {
    Run({"それは「前の値」", c.declaration, c.call});
    EXPECT_EQ(Log(), "") << c.call;
    EXPECT_EQ(frm.Sore().GetValue(), c.value) << c.call;
    EXPECT_EQ(frm.Sore().typeTag, c.tag) << c.call;
  }
}

TEST_F(ScriptTest, DllWordRecordsItsDeclaration) {
  Run({Use("int pt_add(dword, char*, char*, dword)", "?と,?を,?で,?に", "四つ")});
  PHashNode word = Word("四つ");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->kind, kWordDllFunction);
  // "=" is followed by one letter per type, return first: int i, dword d, char* p, so (dword,
  // char*, char*, dword) returning int gives "=idppd".
  EXPECT_EQ(word->Text(), "=idppd");
  EXPECT_EQ(word->pattern, "?と,?を,?で,?に");
  // The tag holds the quoted library path followed by the function name.
  EXPECT_EQ(word->typeTag, "\"" + std::string(PINO_TEST_DLL) + "\"pt_add");
  EXPECT_EQ(frm.base.dllModules.size(), 1u);

  Run({Declare("pt_length(?と,?を)", "長さ"), Declare("pt_join", "結合", true)});
  // An untyped declaration records no type letters, and the text form records "P" whatever its
  // pattern.
  EXPECT_EQ(Word("長さ")->Text(), "");
  EXPECT_EQ(Word("長さ")->pattern, "?と,?を");
  EXPECT_EQ(Word("結合")->Text(), "P");
  EXPECT_EQ(Word("結合")->pattern, "");
}

TEST_F(ScriptTest, TypedDeclarationsWithUnknownTypesOrWrongCountsAreRefused) {
  // Every refused typed declaration logs the same argument error under the normalized command
  // name.
  const std::string refused = "\"" + NormalizeWordName("DLLを利用") + "\"命令の引数に誤りがあります。";
  const struct {
    std::string declaration, pattern;
  } cases[] = {
      {"int pt_add(int, long)", "?と,?を"},   // unknown parameter type
      {"long pt_add(int, int)", "?と,?を"},   // unknown return type
      {"int pt_add(int,,int)", "?と,?を"},    // an empty parameter
      {"int pt_add(int, int)", "?を"},        // fewer "?" than parameters
      {"int pt_add(int)", "?と,?を"},         // more "?" than parameters
  };
  for (const auto& c : cases) {
    Run({Use(c.declaration, c.pattern, "足し算")});
    EXPECT_TRUE(LogHas(refused)) << c.declaration << "\n" << Log();
    // A refused declaration defines no word and leaves no library module loaded.
    EXPECT_FALSE(Word("足し算")) << c.declaration;
    EXPECT_TRUE(frm.base.dllModules.empty());
  }
  // (void) and () declare no parameters.
  Run({Use("dword pt_stored_sum(void)", "", "合計"), Use("dword pt_stored_sum()", "", "合計2")});
  EXPECT_EQ(Log(), "");
  // (void) records "v" after the return letter, while () records nothing.
  EXPECT_EQ(Word("合計")->Text(), "=dv");
  EXPECT_EQ(Word("合計2")->Text(), "=d");
}

TEST_F(ScriptTest, FailuresNameLibraryFunctionOrCommand) {
  Run({"「no_such_library.dll」の「pt_add(?と,?を)」を「足し算」でDLL宣言。"});
  // A missing library is reported by its own name.
  EXPECT_TRUE(LogHas("DLL\"no_such_library.dll\"が見つかりません。")) << Log();
  Run({Declare("pt_missing(?を)", "無い")});
  EXPECT_TRUE(LogHas("DLL\"" + std::string(PINO_TEST_DLL) + "\"の関数\"pt_missing\"が見つかりません。")) << Log();
  // When the function is not found, the library is not kept loaded.
  EXPECT_TRUE(frm.base.dllModules.empty());
  Run({"それは「前」", Use("word pt_echo_word(word)", "?を", "ワード"), "「65536」をワード"});
  // With 「65536」 as a word argument the call fails and それ keeps 「前」.
  EXPECT_TRUE(LogHas("外部DLLからの関数\"ワード\"の呼び出しに失敗しました。")) << Log();
  EXPECT_EQ(frm.Sore().GetValue(), "前");
  Run({Declare("pt_six(?,?,?,?,?,?)", "六つ"), "六つ(1,2,3,4,5,6)"});
  // A six-parameter declaration is reported as wrongly defined when it is called.
  EXPECT_TRUE(LogHas("DLLからインポートした命令\"六つ\"の定義が間違っています。")) << Log();
}

TEST_F(ScriptTest, VariableArgumentLendsItsStorage) {
  Run({"部屋は「          」", "小部屋は「   」", Declare("pt_fill(?を)", "埋める"), "部屋を埋める", "小部屋を埋める",
       "「      」を埋める", "結果は、それ"});
  EXPECT_EQ(Log(), "");
  // A variable is lent as storage of its current length: ten spaces receive "filled", a zero byte
  // and three spaces, while three spaces hold only "fil".
  EXPECT_EQ(Word("部屋")->GetValue(), std::string("filled\0   ", 10));
  EXPECT_EQ(Word("小部屋")->GetValue(), "fil");
  EXPECT_EQ(Word("結果")->GetValue(), "6");  // a literal is a copy the library may fill
}

TEST_F(ScriptTest, DefineFunctionAlsoFindsOtherInflections) {
  Run({"畳むを「?と,?を」で関数定義", "畳むを「?と,?を」で関数定義", "「1」と「2」を畳み", "おわり", "*畳む",
       "Aに、2番目の、引数得る", "戻る"});
  EXPECT_EQ(Log(), "");
  // Defining a label twice logs nothing; the definition stores a copy of the label under its
  // normalized name, with the same pattern and position, so the inflected call 畳み reaches it.
  PHashNode label = Word("畳む");
  PHashNode copy = Word(NormalizeWordName("畳む"));
  ASSERT_TRUE(label && copy);
  EXPECT_NE(label, copy);
  EXPECT_EQ(copy->kind, kWordLabel);
  EXPECT_EQ(copy->pattern, "?と,?を");
  EXPECT_EQ(copy->pos, label->pos);
  // 2番目の引数 reads the second argument, "2".
  EXPECT_EQ(Word("A")->GetValue(), "2");

  Run({"無いを「?を」で関数定義"});
  // Defining a function with no matching label logs the missing-label error.
  EXPECT_TRUE(LogHas("\"関数定義\"命令の引数に誤りがあります。ラベルが定義されていません。")) << Log();
}

TEST_F(ScriptTest, FunctionCalledInsideAStatementKeepsTheStatementsArguments) {
  // While F runs, 「x」と waits on the argument stack for 結合; F takes only
  // its own argument and its statements do not see the waiting text.
  Run({"Fを「?を」で関数定義", Declare("pt_join(?と,?を)", "結合", true), "「x」と、F(「a」)を、結合", "おわり", "*F",
       "Pに、1番目の、引数得る", "それは、P&「!」", "戻る"});
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Word("P")->GetValue(), "a");
  // 結合 joins the waiting "x" with F's result "a!", and the argument stack is empty afterwards.
  EXPECT_EQ(frm.Sore().GetValue(), "xa!");
  EXPECT_TRUE(frm.base.args.Empty());
}

TEST_F(ScriptTest, RunawayRecursionStopsWithStackFull) {
  Run({"無限を「?を」で関数定義", "無限(1)", "おわり", "*無限", "無限(1)", "戻る"});
  // Self-calling with no end stops with the stack-full error.
  EXPECT_TRUE(LogHas("スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！")) << Log();
  // After the error, nested runs and saved frames are back to zero.
  EXPECT_EQ(frm.nestedRuns, 0);
  EXPECT_EQ(frm.base.runControl.SavedFrameCount(), 0);
}

}  // namespace
}  // namespace pino
