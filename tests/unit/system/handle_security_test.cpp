// The file-handle commands take their security level from security.ini, as
// every other checked command does, when no command has read it yet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "system/commands/commands.h"
#include "system/pino_services.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

class HandleSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterHandleCommands);
      registered = true;
    }
    char pattern[] = "/tmp/pino-handlesec-XXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/";
    frm.platform = &values;
    frm.dialogs = &dialogs;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.programPath = dir_ + "t.pnt";
    frm.base.errorMode = 0;
    frm.base.baseFolder = dir_;
    frm.base.securityLevel = -1;  // not read yet
    frm.base.services = &services;
    services.SetState(&frm.base);
    ErrorLog().Clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void SecurityIni(const std::string& level) {
    std::ofstream(dir_ + "security.ini") << "[t.pnt]\r\nsecurity=" << level << "\r\n";
  }
  void Run(const std::string& statement) {
    std::string source = statement + "\r\n";
    PreprocessSource(frm.base, source);
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
  }

  std::string dir_;
  FixedPlatformValues values;
  ScriptedDialogHost dialogs;
  TPinoServices services{"/usr/bin/pinotaru", nullptr, &dialogs};
  TfrmPino frm;
};

TEST_F(HandleSecurity, HighLevelFromTheFileRefusesOpeningAndWriting) {
  SecurityIni("High");
  // Writing a line through a handle that was never opened is silently
  // nothing at the high level (not the missing-handle error).
  Run("「x」をHのハンドルへ一行書く。");
  EXPECT_EQ(ErrorLog().Text(), "");
  EXPECT_EQ(frm.base.securityLevel, 2);
  Run("Hで「" + dir_ + "h.txt」のハンドルを開く。");
  EXPECT_FALSE(fs::exists(dir_ + "h.txt"));
  EXPECT_TRUE(dialogs.Log().empty());
}

TEST_F(HandleSecurity, LowLevelFromTheFileWritesOutsideWithoutAsking) {
  SecurityIni("Low");
  const std::string outside = dir_ + "../" + fs::path(dir_).parent_path().filename().string() + "-out.txt";
  Run("Hで「" + outside + "」のハンドルを開く。「x」をHのハンドルへ一行書く。Hのハンドルを閉じる。");
  EXPECT_EQ(ErrorLog().Text(), "");
  EXPECT_TRUE(dialogs.Log().empty());
  EXPECT_TRUE(fs::exists(outside));
  fs::remove(outside);
}

}  // namespace
}  // namespace pino
