// The error and word commands run from program text through the executor,
// with the built-in words whose handlers exist entered by name, and a 言う
// (and 表示) that records what it is given.
#include <algorithm>

#include "core/debug_windows.h"
#include "core/dialog_host.h"
#include "core/source_conv.h"
#include "pino_test_fixture.h"

namespace pino {

void RegisterControlCommands(HandlerTable& table);
void RegisterErrorCommands(HandlerTable& table);

namespace {

// Shared by every test through RecordSay and cleared in SetUp, so each test sees only what its own
// program said, in the order it was said.
std::vector<std::string> said;

void RecordSay(TfrmPino& frm) { said.push_back(frm.GetArgStr()); }

// Stands in for the debug windows: an error window always answers Quit, and each debug window
// records the text it was asked to find, then answers Closed.
class FakeDebug : public IDebugWindows {
 public:
  ErrorWindowChoice ShowError(const std::string&, bool) override { return ErrorWindowChoice::Quit; }
  DebugWindowChoice ShowDebug(TPinoBase&, const std::string& findText) override {
    shown.push_back(findText);
    return DebugWindowChoice::Closed;
  }
  std::vector<std::string> shown;
};

class ErrorCommands : public testing::PinoFixture {
 protected:
  void SetUp() override {
    PinoFixture::SetUp();
    // The error log gathers lines across runs, and the error dialog shows the whole log, so it is
    // emptied before each test.
    ErrorLog().Clear();
    said.clear();
    HandlerTable table;
    RegisterControlCommands(table);
    RegisterErrorCommands(table);
    // Ids 0 and 12 are replaced after registration so that 表示 and 言う record their argument instead
    // of showing it.
    table.Set(0, RecordSay);   // 表示
    table.Set(12, RecordSay);  // 言う
    // Only commands whose handlers exist in the table are entered. A name already present is
    // skipped, so the first command with a given normalized name wins.
    for (const auto& c : BuiltinCommands()) {
      CommandHandler handler = table.Get(c.id);
      const std::string name = NormalizeWordName(c.name);
      if (!handler || frm.base.words.Find(name, false)) continue;
      frm.handlers.Set(c.id, handler);
      frm.base.words.Add(
          THashNode::Create(name, true, ProgPos(), kWordCommand, c.id, "", "", std::string(c.pattern)));
    }
    // System words become variables at depth -1. Held words are linked so that error dispatch can
    // write エラーメッセージ, エラー行 and 終了不可能 through them.
    for (const auto& w : SystemWords()) {
      if (w.held == HeldWord::Sore) continue;
      PHashNode node = THashNode::CreateVariable(std::string(w.name), w.constant, -1, std::string(w.initialValue));
      node->typeTag = std::string(w.typeTag);
      frm.base.words.Add(node);
      if (w.held != HeldWord::None) frm.base.Held(w.held) = node;
    }
    // Messages show only the file name part, so "dir/t.pnt" appears as t.pnt.
    frm.base.fileName = "dir/t.pnt";
    // With no debug windows set, errors reach the scripted dialog host, whose log the tests read.
    frm.dialogs = &dialogs;
  }

  // Converts and runs a program (lines joined with CR LF).
  void Run(std::initializer_list<const char*> lines) {
    std::string source;
    for (const char* line : lines) source += std::string(line) + "\r\n";
    PreprocessSource(frm.base, source);
    ProgText text = MakeProgText(source);
    frm.base.source = text;
    DefineLabels(frm.base, text, frm.base.fileName);
    frm.base.pc = ProgPos(text, 0);
    frm.RunProgram();
  }

  std::string Value(const char* name) { return frm.base.words.Global().GetValue(name, false); }

  ScriptedDialogHost dialogs;
};

using V = std::vector<std::string>;

TEST_F(ErrorCommands, ErrorLabelRunsAndReturns) {
  Run({
      "エラー処理に、エラー処理設定",
      "「1」と言う",
      "存在しない",
      "「2」と言う",
      "待機",
      "*エラー処理",
      "「E{エラー行}」と言う",
      "エラーから復帰",
  });
  EXPECT_EQ(said, (V{"1", "E3", "2"}));
  EXPECT_EQ(Value("エラーメッセージ"),
            "[エラー] t.pnt(3行目): \"存在しない\"は未定義の命令です。(;o;)<綴りミスか、命令の引数に注意！");
  EXPECT_TRUE(dialogs.Log().empty());
  EXPECT_FALSE(frm.stoppedByError);
}

TEST_F(ErrorCommands, ErrorLabelThatFailsEndsInTheErrorWindow) {
  Run({
      "エラー処理に、エラー処理設定",
      "存在しない",
      "「続き」と言う",
      "待機",
      "*エラー処理",
      "無効命令",
      "エラーから復帰",
  });
  EXPECT_TRUE(said.empty());
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].kind, DialogKind::Error);
  const std::string second = "[エラー] t.pnt(6行目): \"無効命令\"は未定義の命令です。(;o;)<綴りミスか、命令の引数に注意！\r\n";
  // The first error, then the label's own failure twice. Once it sends the run back to the label,
  // and once more when the repeat opens the error window, which answers by ending the run, so 続き
  // is never said.
  EXPECT_EQ(dialogs.Log()[0].message,
            "[エラー] t.pnt(2行目): \"存在しない\"は未定義の命令です。(;o;)<綴りミスか、命令の引数に注意！\r\n" + second +
                second);
  EXPECT_TRUE(frm.stoppedByError);
}

TEST_F(ErrorCommands, IgnoredErrorsKeepTheMessageAndGoOn) {
  Run({
      "エラーを無視",
      "存在しない",
      "「{エラー行}」と言う",
      "エラーを警告",
      "「終」と言う",
      "無い",
      "「届かない」と言う",
  });
  EXPECT_EQ(said, (V{"2", "終"}));
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_TRUE(frm.stoppedByError);
}

TEST_F(ErrorCommands, SettingALabelThatIsNoneFails) {
  Run({
      "A=1",
      "Aに、エラー処理設定",
  });
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_NE(dialogs.Log()[0].message.find("[エラー] t.pnt(2行目): 未定義のラベル\"A\"に、ジャンプしようとしました。"),
            std::string::npos)
      << dialogs.Log()[0].message;
  // A names a variable, not a label, so no error label is left set.
  EXPECT_FALSE(frm.base.errorLabel);
}

TEST_F(ErrorCommands, ExitLabel) {
  Run({"終了処理に、終了処理設定", "*終了処理"});
  EXPECT_EQ(frm.base.exitLabel, frm.base.words.Find("終了処理", false));
  // Setting an exit label sets 終了不可能 to 1. An empty name clears the label and sets it back to 0.
  EXPECT_EQ(Value("終了不可能"), "1");
  Run({"「」に、終了処理設定"});
  EXPECT_FALSE(frm.base.exitLabel);
  EXPECT_EQ(Value("終了不可能"), "0");
  Run({"X=「」", "Xに、終了処理設定", "「ok」と言う", "「x」に、終了処理設定"});
  EXPECT_EQ(said, (V{"ok"}));
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_NE(dialogs.Log()[0].message.find("未定義のラベル\"`x`\"に、ジャンプしようとしました。"), std::string::npos)
      << dialogs.Log()[0].message;
}

TEST_F(ErrorCommands, LogShowsEveryNthTimeAndKeepsTextsWithSemicolons) {
  Run({
      "A=「x」",
      "Aを3でログる",
      "A=「y」",
      "Aを3でログる",
      "「a;b」を2でログる",
      "A=「z」",
      "Aを3でログる",
      "「a;b」を2でログる",
      "Aを3でログる",
  });
  ASSERT_EQ(dialogs.Log().size(), 2u);
  EXPECT_EQ(dialogs.Log()[0].kind, DialogKind::Memo);
  EXPECT_EQ(dialogs.Log()[0].caption, "ログ - \"A\"");
  // A reaches its threshold of 3 on the third log, so the memo holds x, y, z. "a;b" reaches 2 on
  // its second log, and its caption quotes the text in backquotes.
  EXPECT_EQ(dialogs.Log()[0].initialText, "\r\n(1)=x\r\n(2)=y\r\n(3)=z");
  EXPECT_EQ(dialogs.Log()[1].caption, "ログ - \"`a;b`\"");
  EXPECT_EQ(dialogs.Log()[1].initialText, "\r\n(1)=a;b\r\n(2)=a;b");
  // After showing, the count starts again.
  ASSERT_EQ(frm.base.logList.size(), 2u);
  EXPECT_EQ(frm.base.logList[0].count, 1);
  EXPECT_EQ(frm.base.logList[0].log, "\r\n(1)=z");
  EXPECT_EQ(frm.base.logList[1].count, 0);

  // A memo the user empties opens the debug window.
  FakeDebug debug;
  frm.debugWindows = &debug;
  DialogAnswer emptied;
  emptied.cancelled = false;
  // The answer is not cancelled and carries empty text. A's count goes from 1 to 2, reaching the
  // threshold of 2, so the memo is shown and the debug window opens with an empty find text.
  dialogs.QueueAnswer(emptied);
  Run({"Aを2でログる"});
  EXPECT_EQ(debug.shown, (V{""}));
}

TEST_F(ErrorCommands, RenameMovesTheWordWithItsNewPattern) {
  Run({"「表示」を「?を 見せる」に名義変更", "「hi」を見せる"});
  EXPECT_EQ(said, (V{"hi"}));
  PHashNode shown = frm.base.words.Find("見せる", false);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pattern, "?を");
  // The word keeps id 0, so 見せる still runs RecordSay.
  EXPECT_EQ(shown->id, 0);
  EXPECT_FALSE(frm.base.words.Find("表示", false));
  EXPECT_TRUE(dialogs.Log().empty());

  // A comma and a space: the cut stops after ?を and the count is wrong.
  Run({"「言」を「?を, 話す」に名義変更"});
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_NE(dialogs.Log()[0].message.find("\"言\"命令の引数に誤りがあります。"), std::string::npos);
  EXPECT_TRUE(frm.base.words.Find("言", false));
}

TEST_F(ErrorCommands, RenameKeepsTablesAndDictionariesAndRefusesReservedNames) {
  PHashNode dict = AddVariable("D", "", "hs");
  dict->kind = kWordDictionary;
  dict->dict = std::make_unique<TDictionary>();
  dict->dict->LoadFromText("k=1");
  TDictionary* hash = dict->dict.get();
  frm.base.args.Push("D");
  frm.base.args.Push("E");
  // Id 51 is the rename handler. It takes the old name, then the new one, from the argument stack.
  frm.handlers.Get(51)(frm);
  PHashNode e = frm.base.words.Find("E", false);
  ASSERT_EQ(e, dict);  // the same word, so every holder still sees it
  EXPECT_EQ(e->dict.get(), hash);
  EXPECT_FALSE(frm.base.words.Find("D", false));

  // The new name is a reserved word: refused, the word stays as it was.
  frm.base.args.Push("E");
  frm.base.args.Push("言");
  EXPECT_THROW(frm.handlers.Get(51)(frm), EPino);
  EXPECT_EQ(frm.base.words.Find("E", false), dict);
  EXPECT_EQ(frm.base.words.Find("言", false)->kind, kWordCommand);

  // A local word is renamed in its own scope.
  frm.base.words.PushScope();
  frm.base.words.AddLocal(THashNode::CreateVariable("L", false, 0, "v"));
  frm.base.args.Push("L");
  frm.base.args.Push("M");
  frm.handlers.Get(51)(frm);
  ASSERT_TRUE(frm.base.words.ScopeAt(0));
  EXPECT_TRUE(frm.base.words.ScopeAt(0)->Find("M", false));
  EXPECT_FALSE(frm.base.words.Global().Find("M", false));
}

TEST_F(ErrorCommands, EnumerationCommands) {
  AddVariable("A", "a=1\r\nb\r\nc=3=4\r\n", "s");
  PHashNode dict = AddVariable("D", "", "hs");
  dict->kind = kWordDictionary;
  dict->dict = std::make_unique<TDictionary>();
  dict->dict->LoadFromText("k=1\r\nj=2");
  Run({
      "Aのハッシュキー列挙",
      "「[{それ}]」と言う",
      "Dの辞書項目列挙",
      "「[{それ}]」と言う",
  });
  ASSERT_EQ(said.size(), 2u);
  // A's lines a=1, b and c=3=4 give the keys a, an empty key and c.
  EXPECT_EQ(said[0], "[a\r\n\r\nc\r\n]");
  EXPECT_EQ(said[1], "[j\r\nk\r\n]");  // bucket order: j (0x6A) before k

  // Splits それ at CR LF and sorts, because enumeration order is not fixed. For "A\r\nD\r\n" the
  // cuts end at 1 and 4, giving A and D, and the loop stops at i=6.
  auto names = [&](const char* program) {
    said.clear();
    Run({program, "「{それ}」と言う"});
    std::vector<std::string> out;
    std::string_view t = said.at(0);
    for (size_t i = 0; i < t.size();) {
      size_t e = std::min(t.find("\r\n", i), t.size());
      out.emplace_back(t.substr(i, e - i));
      i = e + 2;
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // Words at depth 0 and above are only the two added here; -1 also takes in the system words from
  // SetUp.
  const V scriptWords = names("0以上の変数名列挙");
  EXPECT_EQ(scriptWords, (V{"A", "D"}));
  EXPECT_EQ(names("変数名列挙"), scriptWords);  // omitted: 0
  const V all = names("-1以上の変数名列挙");
  EXPECT_NE(std::find(all.begin(), all.end(), "終了不可能"), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), "エラー行"), all.end());  // a constant
  EXPECT_TRUE(dialogs.Log().empty()) << dialogs.Log()[0].message;
}

TEST_F(ErrorCommands, ShowValue) {
  FakeDebug debug;
  frm.debugWindows = &debug;
  AddVariable("A", "1", "e");
  frm.base.args.Push("A");
  // Id 193 given a word name opens the debug window to find it. Given an expression, it shows the
  // computed value in a dialog instead.
  frm.handlers.Get(193)(frm);
  EXPECT_EQ(debug.shown, (V{"A"}));
  frm.base.args.Push("1+2");
  frm.handlers.Get(193)(frm);
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].message, "「1+2」の内容は、3");
}

}  // namespace
}  // namespace pino
