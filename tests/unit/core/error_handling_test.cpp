// The run loop's error dispatch (error window, ignore, error label) and the
// commands that steer it, on a hand-made converted text.
#include <gtest/gtest.h>

#include "core/debug_windows.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/window_system.h"
#include "platform/text.h"

namespace pino {

void RegisterErrorCommands(HandlerTable& table);

namespace {

class FakeDebugWindows : public IDebugWindows {
 public:
  ErrorWindowChoice ShowError(const std::string& log, bool debugOption) override {
    errorLogs.push_back(log);
    lastDebugOption = debugOption;
    return errorAnswer;
  }
  DebugWindowChoice ShowDebug(TPinoBase& base, const std::string& findText) override {
    debugShows.push_back(findText);
    lineAtShow = CurrentLineNumber(base);
    return debugAnswer;
  }
  ErrorWindowChoice errorAnswer = ErrorWindowChoice::Quit;
  DebugWindowChoice debugAnswer = DebugWindowChoice::Closed;
  std::vector<std::string> errorLogs;
  std::vector<std::string> debugShows;
  bool lastDebugOption = false;
  int lineAtShow = 0;
};

class FakeWindowSystem : public IWindowSystem {
 public:
  void ShowMainWindow() override {}
  void CloseMainWindow() override { ++closed; }
  int closed = 0;
};

class ErrorHandling : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorLog().Clear();
    frm.base.fileName = "/home/u/t.pnt";
    for (auto [word, name] : {std::pair{HeldWord::ErrorMessage, "エラーメッセージ"},
                              std::pair{HeldWord::ErrorLine, "エラー行"},
                              std::pair{HeldWord::PreventClose, "終了不可能"}}) {
      PHashNode node = THashNode::CreateVariable(name, false, -1, "");
      frm.base.words.Add(node);
      frm.base.Held(word) = node;
    }
    PHashNode label = THashNode::Create("エラー", true, At("D;"), kWordLabel, 0, "t.pnt", "", "");
    frm.base.words.Add(label);
    frm.base.words.Add(THashNode::CreateVariable("V", false, 0, ""));
    RegisterErrorCommands(frm.handlers);
    frm.dialogs = &dialogs;
    frm.windows = &windows;
  }

  ProgPos At(std::string_view marker) { return ProgPos(text, text->find(marker)); }

  void Run(int id, std::initializer_list<const char*> args = {}) {
    for (const char* a : args) frm.base.args.Push(a);
    frm.handlers.Get(id)(frm);
  }

  // A failure of the statement that began at `start`, raised with the
  // program counter at `pc`.
  void Fail(const ProgPos& start, const ProgPos& pc, const char* message = "boom") {
    frm.base.pc = pc;
    std::string line;
    try {
      throw EPino(FormatErrorMsg(frm.base, message));
    } catch (const EPino& e) {
      line = e.what();
    }
    frm.HandleRunError(line, true, start);
  }

  const std::string& ErrorMessageValue() { return frm.base.Held(HeldWord::ErrorMessage)->Text(); }

  // Line 1: two statements; line 2: X; line 3: the label; line 4: D.
  ProgText text = MakeProgText("A;B;\r\n1:X\r\n2:*エラー\r\n3:D;\r\n4:");
  TfrmPino frm;
  ScriptedDialogHost dialogs;
  FakeWindowSystem windows;
  FakeDebugWindows debugWindows;
};

TEST_F(ErrorHandling, ShowModeWithoutWindowsWritesTheLogAndStops) {
  Fail(At("B;"), At(";\r\n1:"));
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].kind, DialogKind::Error);
  EXPECT_EQ(dialogs.Log()[0].message, "[エラー] t.pnt(1行目): boom\r\n");
  EXPECT_EQ(ErrorMessageValue(), "[エラー] t.pnt(1行目): boom");
  EXPECT_EQ(frm.base.Held(HeldWord::ErrorLine)->Text(), "1");
  EXPECT_TRUE(frm.stoppedByError);
  EXPECT_TRUE(frm.base.quitRequested);
  EXPECT_TRUE(frm.base.pc.IsNil());
  EXPECT_EQ(windows.closed, 1);
}

TEST_F(ErrorHandling, ErrorWindowAnswers) {
  frm.debugWindows = &debugWindows;
  frm.base.debugFlag = true;

  // 実行を続ける: the run goes on where the error left it; a statement that
  // did not move the program counter is skipped to its line end.
  debugWindows.errorAnswer = ErrorWindowChoice::Continue;
  Fail(At("B;"), At(";\r\n1:"));
  EXPECT_EQ(frm.base.pc, At(";\r\n1:"));
  Fail(At("X"), At("X"));
  EXPECT_EQ(frm.base.pc, At("\r\n2:"));
  EXPECT_TRUE(debugWindows.lastDebugOption);
  EXPECT_FALSE(frm.stoppedByError);
  EXPECT_TRUE(dialogs.Log().empty());
  // The window gets the whole log.
  EXPECT_EQ(debugWindows.errorLogs.back(), "[エラー] t.pnt(1行目): boom\r\n[エラー] t.pnt(2行目): boom\r\n");

  // デバッグする: the debug window follows; its answer sets line-stop mode.
  debugWindows.errorAnswer = ErrorWindowChoice::Debug;
  debugWindows.debugAnswer = DebugWindowChoice::LineStop;
  Fail(At("D;"), At(";\r\n4:"));
  ASSERT_EQ(debugWindows.debugShows.size(), 1u);
  EXPECT_EQ(debugWindows.lineAtShow, 4);
  EXPECT_TRUE(frm.base.lineStopFlag);
  EXPECT_EQ(windows.closed, 0);

  // 終了.
  debugWindows.errorAnswer = ErrorWindowChoice::Quit;
  Fail(At("A;"), At(";B"));
  EXPECT_TRUE(frm.stoppedByError);
  EXPECT_EQ(windows.closed, 1);
}

// With a desktop the error window shows the log, and a terminal is told the
// same as a headless run tells it on standard error.
TEST_F(ErrorHandling, ErrorWindowAlsoWritesStandardError) {
  frm.debugWindows = &debugWindows;
  testing::internal::CaptureStderr();
  Fail(At("B;"), At(";\r\n1:"));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(debugWindows.errorLogs.size(), 1u);
  EXPECT_TRUE(frm.stoppedByError);
  EXPECT_EQ(err, platform::Cp932ToUtf8("[エラー] t.pnt(1行目): boom") + "\n");
}

TEST_F(ErrorHandling, UnexpectedFailureAddsItsLineToTheLog) {
  ErrorLog().AppendLine("[注　意] t.pnt(1行目): w");
  frm.base.pc = At("X");
  frm.HandleRunError("bad conversion", false, At("X"));
  EXPECT_EQ(dialogs.Log().at(0).message,
            "[注　意] t.pnt(1行目): w\r\n[エラー] t.pnt(2行目): bad conversion\r\n特定できないシステムエラーです(ToT)\r\n");
  EXPECT_EQ(ErrorMessageValue(), "bad conversion");
}

TEST_F(ErrorHandling, IgnoreModeKeepsOnlyTheMessage) {
  Run(118);
  Fail(At("B;"), At(";\r\n1:"), "m1");
  EXPECT_EQ(frm.base.pc, At(";\r\n1:"));
  Fail(At("X"), At("X"), "m2");
  EXPECT_EQ(frm.base.pc, At("\r\n2:"));
  EXPECT_EQ(ErrorMessageValue(), "[エラー] t.pnt(2行目): m2");
  EXPECT_TRUE(dialogs.Log().empty());
  EXPECT_FALSE(frm.stoppedByError);
  Run(120);  // back to showing errors
  Fail(At("X"), At("X"));
  EXPECT_EQ(dialogs.Log().size(), 1u);
}

TEST_F(ErrorHandling, ErrorLabelJumpsAndResumes) {
  Run(119, {"エラー"});
  ASSERT_TRUE(frm.base.errorLabel);
  Fail(At("B;"), At(";\r\n1:"));
  EXPECT_EQ(frm.base.pc, At("D;"));
  EXPECT_EQ(frm.base.errorReturnPos, At(";\r\n1:"));
  Run(121);
  EXPECT_EQ(frm.base.pc, At(";\r\n1:"));

  // A statement that fails each time round a loop keeps going to the label.
  for (int round = 0; round < 3; ++round) {
    Fail(At("B;"), At(";\r\n1:"));
    EXPECT_EQ(frm.base.pc, At("D;")) << round;
    Run(121);
  }
  EXPECT_TRUE(dialogs.Log().empty());
  EXPECT_EQ(frm.base.errorMode, 1);
}

TEST_F(ErrorHandling, ErrorLabelThatFailsShowsTheWindowTheSecondTime) {
  frm.debugWindows = &debugWindows;
  debugWindows.errorAnswer = ErrorWindowChoice::Continue;
  Run(119, {"エラー"});
  Fail(At("A;"), At(";B"));
  EXPECT_EQ(frm.base.pc, At("D;"));
  // The label's first statement fails: once more to the label ...
  Fail(At("D;"), At(";\r\n4:"));
  EXPECT_EQ(frm.base.pc, At("D;"));
  EXPECT_TRUE(debugWindows.errorLogs.empty());
  // ... and the same failure again shows the window; the run goes on after
  // the failing statement.
  Fail(At("D;"), At(";\r\n4:"));
  EXPECT_EQ(debugWindows.errorLogs.size(), 1u);
  EXPECT_EQ(frm.base.pc, At(";\r\n4:"));
}

TEST_F(ErrorHandling, ResumingIntoAStatementThatFailsAtOnceShowsTheWindow) {
  frm.debugWindows = &debugWindows;
  debugWindows.errorAnswer = ErrorWindowChoice::Continue;
  Run(119, {"エラー"});
  // The failure leaves the program counter where the item began.
  Fail(At("X"), At("X"));
  EXPECT_EQ(frm.base.pc, At("D;"));
  Run(121);
  EXPECT_EQ(frm.base.pc, At("X"));
  Fail(At("X"), At("X"));
  EXPECT_EQ(debugWindows.errorLogs.size(), 1u);
  EXPECT_EQ(frm.base.pc, At("\r\n2:"));
}

TEST_F(ErrorHandling, ErrorAndExitLabelsAcceptOnlyLabels) {
  // A word that is not a label, and a name that is none: the message, no
  // error label left.
  frm.base.pc = At("A;");
  Run(119, {"エラー"});
  for (const char* name : {"V", "無い"}) {
    try {
      Run(119, {name});
      ADD_FAILURE() << name;
    } catch (const EPino& e) {
      EXPECT_EQ(std::string(e.what()), std::string("[エラー] t.pnt(1行目): 未定義のラベル\"") + name +
                                           "\"に、ジャンプしようとしました。");
    }
    EXPECT_FALSE(frm.base.errorLabel);
  }
  EXPECT_EQ(frm.base.errorMode, 1);

  Run(161, {" エラー "});
  EXPECT_EQ(frm.base.exitLabel, frm.base.words.Find("エラー", false));
  EXPECT_EQ(frm.base.Held(HeldWord::PreventClose)->Text(), "1");
  PHashNode command = THashNode::Create("言", true, ProgPos(), kWordCommand, 12, "", "", "?と");
  frm.base.words.Add(command);
  EXPECT_THROW(Run(161, {"言"}), EPino);
  EXPECT_EQ(frm.base.exitLabel, frm.base.words.Find("エラー", false));
}

TEST_F(ErrorHandling, ResumeWithoutAnErrorGoesOn) {
  frm.base.pc = At("X");
  Run(121);
  EXPECT_EQ(frm.base.pc, At("X"));
}

TEST_F(ErrorHandling, DebugWindowAnswers) {
  Run(57);  // headless: nothing shown, nothing changed
  EXPECT_FALSE(frm.base.lineStopFlag);
  frm.debugWindows = &debugWindows;
  Run(270);
  EXPECT_TRUE(frm.base.lineStopFlag);
  debugWindows.debugAnswer = DebugWindowChoice::Continue;
  Run(57);
  EXPECT_FALSE(frm.base.lineStopFlag);
  debugWindows.debugAnswer = DebugWindowChoice::Abort;
  Run(57);
  EXPECT_EQ(windows.closed, 1);
  frm.windows = nullptr;
  frm.base.pc = At("X");
  Run(57);
  EXPECT_TRUE(frm.base.quitRequested);
  EXPECT_TRUE(frm.base.pc.IsNil());
  EXPECT_EQ(debugWindows.debugShows, (std::vector<std::string>{"", "", ""}));
}

TEST_F(ErrorHandling, WarningsShowTheWindowUnderTheDebugOption) {
  frm.debugWindows = &debugWindows;
  debugWindows.errorAnswer = ErrorWindowChoice::Continue;
  frm.base.pc = At("X");
  ReportWarning(frm.base, "\"%s,%s\"は、未定義です。", "ボタン1", "ソート");
  EXPECT_TRUE(debugWindows.errorLogs.empty());
  frm.base.debugFlag = true;
  ReportWarning(frm.base, "w");
  ASSERT_EQ(debugWindows.errorLogs.size(), 1u);
  EXPECT_EQ(debugWindows.errorLogs[0],
            "[注　意] t.pnt(2行目): \"ボタン1,ソート\"は、未定義です。\r\n[注　意] t.pnt(2行目): w\r\n");
}

// ---------------------------------------------------------------------------
// Word commands that take their names raw

TEST_F(ErrorHandling, RetypingWords) {
  auto find = [&](const char* name) { return frm.base.words.Find(name, false); };
  frm.base.runControl.Push(TRunControl{});

  Run(194, {"N"});  // new: a number variable "0" at the current depth
  ASSERT_TRUE(find("N"));
  EXPECT_EQ(find("N")->Text(), "0");
  EXPECT_EQ(find("N")->typeTag, "e");
  EXPECT_EQ(find("N")->id, 1);
  Run(195, {"`N`"});  // a name given as a literal
  EXPECT_EQ(find("N")->typeTag, "s");
  EXPECT_EQ(find("N")->Text(), "0");

  find("V")->SetValue("a=1\r\nb=2");
  Run(213, {"V"});
  PHashNode v = find("V");
  EXPECT_EQ(v->kind, kWordDictionary);
  EXPECT_EQ(v->typeTag, "hs");
  ASSERT_TRUE(v->dict);
  EXPECT_EQ(v->dict->GetValue("b"), "2");
  Run(195, {"V"});  // back to text: the dictionary's lines
  EXPECT_EQ(v->kind, kWordVariable);
  EXPECT_FALSE(v->dict);
  EXPECT_EQ(v->Text(), "a=1\r\nb=2");

  Run(213, {"新辞書"});  // a new, empty dictionary that lookups find
  ASSERT_TRUE(find("新辞書"));
  EXPECT_EQ(find("新辞書")->kind, kWordDictionary);
  ASSERT_TRUE(find("新辞書")->dict);
  EXPECT_EQ(find("新辞書")->dict->Count(), 0);
  Run(194, {"新辞書"});  // a number owns no dictionary
  EXPECT_FALSE(find("新辞書")->dict);

  // Reserved words and words of other kinds refuse.
  struct {
    int id;
    const char* name;
    const char* message;
  } refusals[] = {
      {194, "エラー", "部品\"エラー\"は、既に存在するので、作成できません。"},
      {195, "エラー", "部品\"エラー\"は、既に存在するので、作成できません。"},
      {213, "エラー", "部品\"エラー\"は、既に存在するので、作成できません。"},
  };
  for (const auto& r : refusals) {
    try {
      Run(r.id, {r.name});
      ADD_FAILURE() << r.id;
    } catch (const EPino& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
  }
  PHashNode part = THashNode::CreateVariable("ボタン1", false, 0, "");
  part->kind = kWordPart;
  frm.base.words.Add(part);
  try {
    Run(213, {"ボタン1"});
    ADD_FAILURE();
  } catch (const EPino& e) {
    EXPECT_NE(std::string(e.what()).find("\"ボタン1\"は、文法が正しくないため、実行できません。変更できません！"),
              std::string::npos);
  }
}

TEST_F(ErrorHandling, CopyWordIsDeep) {
  PHashNode d = THashNode::CreateVariable("D", false, 0, "");
  d->kind = kWordDictionary;
  d->typeTag = "hs";
  d->dict = std::make_unique<TDictionary>();
  d->dict->LoadFromText("k=1");
  frm.base.words.Add(d);

  Run(294, {"D", "E"});  // D から E へ (E is new)
  PHashNode e = frm.base.words.Find("E", false);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, kWordDictionary);
  ASSERT_TRUE(e->dict);
  ASSERT_NE(e->dict.get(), d->dict.get());
  e->dict->Set("k", "2", "");
  EXPECT_EQ(d->dict->GetValue("k"), "1");
  // Dropping the source leaves the copy whole.
  frm.base.words.Delete("D", false);
  d.reset();
  EXPECT_EQ(e->dict->GetValue("k"), "2");

  try {
    Run(294, {"無い", "E"});
    ADD_FAILURE();
  } catch (const EPino& ex) {
    EXPECT_NE(std::string(ex.what()).find("部品\"無い\"は、作成されていません。"), std::string::npos);
  }
}

TEST_F(ErrorHandling, LineStopShowsTheDebugWindowAtEachLineBreak) {
  frm.debugWindows = &debugWindows;
  debugWindows.debugAnswer = DebugWindowChoice::Closed;
  frm.base.lineStopFlag = true;
  frm.base.pc = At("\r\n1:X");
  frm.ExecuteStatement(frm.base.pc);
  ASSERT_EQ(debugWindows.debugShows.size(), 1u);
  EXPECT_EQ(debugWindows.lineAtShow, 1);
  EXPECT_EQ(frm.base.pc, At("X"));
  EXPECT_EQ(frm.base.currentLine, 2);

  // 実行中断 ends the program before the line is read on.
  debugWindows.debugAnswer = DebugWindowChoice::Abort;
  frm.windows = nullptr;
  frm.base.pc = At("\r\n2:");
  frm.ExecuteStatement(frm.base.pc);
  EXPECT_TRUE(frm.base.pc.IsNil());
}

}  // namespace
}  // namespace pino
