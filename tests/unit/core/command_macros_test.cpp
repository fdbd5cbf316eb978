#include "core/command_macros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_host.h"
#include "core/fake_event_loop.h"
#include "core/pino.h"
#include "core/window_system.h"

using namespace pino;

namespace {

class CountingWindows : public IWindowSystem {
 public:
  void ShowMainWindow() override {}
  void CloseMainWindow() override { ++closes; }
  int closes = 0;
};

class CommandMacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frm.dialogs = &dialogs;
    frm.loop = &loop;
    frm.windows = &windows;
    hooks.sendMacro = [this](std::string_view service, std::string_view macro) {
      sent.push_back(std::string(service) + ":" + std::string(macro));
      return true;
    };
    hooks.showDebugWindow = [this] { ++debugShown; };
  }
  // A loaded program whose counter stands on line 7 (the line mark after the
  // next line break says 7).
  void LoadProgram() {
    frm.base.source = MakeProgText("x\r\n6:a\r\n7:b");
    frm.base.pc = ProgPos(frm.base.source, 6);
  }

  TfrmPino frm;
  ScriptedDialogHost dialogs;
  FakeEventLoop loop;
  CountingWindows windows;
  CommandMacroHooks hooks;
  std::vector<std::string> sent;
  int debugShown = 0;
};

TEST_F(CommandMacroTest, LineReportsTheRunningLine) {
  LoadProgram();
  for (const char* request : {"line", "line\r\n", "line \t\r\n"}) {
    ExecuteCommandMacro(frm, request, hooks);
    ASSERT_FALSE(dialogs.Log().empty()) << request;
    EXPECT_EQ(dialogs.Log().back().kind, DialogKind::Message);
    EXPECT_EQ(dialogs.Log().back().message, "実行ライン:7") << request;
  }
  EXPECT_EQ(dialogs.Log().size(), 3u);

  ExecuteCommandMacro(frm, "line pinopad\r\n", hooks);
  ExecuteCommandMacro(frm, "line\t  pinopad  ", hooks);
  EXPECT_EQ(sent, (std::vector<std::string>{"pinopad:row 7", "pinopad:row 7"}));
  EXPECT_EQ(dialogs.Log().size(), 3u);

  // Other words and other arguments do nothing; the word is what comes
  // before the first blank, so a leading blank leaves no word.
  for (const char* request : {"line other", "lines", "LINE", " line", "row 3", ""}) ExecuteCommandMacro(frm, request, hooks);
  EXPECT_EQ(dialogs.Log().size(), 3u);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(windows.closes, 0);
}

TEST_F(CommandMacroTest, PauseAndBreakNeedAProgram) {
  ExecuteCommandMacro(frm, "pause", hooks);
  ExecuteCommandMacro(frm, "break pinopad", hooks);
  EXPECT_EQ(debugShown, 0);
  EXPECT_EQ(windows.closes, 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(loop.QuitRequested());

  LoadProgram();
  ExecuteCommandMacro(frm, "pause", hooks);
  EXPECT_EQ(debugShown, 1);
  EXPECT_FALSE(loop.QuitRequested());
}

TEST_F(CommandMacroTest, BreakEndsTheProgram) {
  LoadProgram();
  ExecuteCommandMacro(frm, "break pinopad\r\n", hooks);
  EXPECT_EQ(sent, std::vector<std::string>{"pinopad:row 7"});
  EXPECT_EQ(windows.closes, 1);
  // Even a window kept open by its exit label does not keep the program.
  EXPECT_TRUE(frm.base.quitRequested);
  EXPECT_TRUE(loop.QuitRequested());
  EXPECT_EQ(loop.ExitCode(), 0);

  TfrmPino quiet;
  quiet.base.source = MakeProgText("a");
  ExecuteCommandMacro(quiet, "break", CommandMacroHooks{});  // no services at all
  EXPECT_TRUE(quiet.base.quitRequested);
}

}  // namespace
