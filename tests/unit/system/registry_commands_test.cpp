// The registry and INI commands run in-process with a scripted dialog host:
// the questions at the middle level, refusals, the high level and the type
// tags of results. The registry file and the desktop folders live in a
// temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <utility>

#include <filesystem>
#include <optional>
#include <string>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "system/commands/commands.h"
#include "system/pino_services.h"
#include "system/registry_store.h"
#include "textdata/paths.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

// A confirmed OK answer whose text is the chosen option; the tests queue "はい" or "いいえ" as that
// text.
DialogAnswer Choose(const std::string& text) {
  DialogAnswer a;
  a.cancelled = false;
  a.button = DialogButton::Ok;
  a.text = text;
  return a;
}

class RegistryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before every test; the static flag keeps the registration to a single call in the
    // process.
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterRegistryCommands);
      registered = true;
    }
    // mkdtemp fills in the pattern in place; dir_ copies the result before the local array goes
    // out of scope.
    char pattern[] = "/tmp/pino-regcmd-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::create_directories(dir_ + "/base");
    // Each variable's old value is kept, or nullopt when it was unset, so TearDown can either
    // restore it or unset it.
    for (auto& [name, saved] : saved_) {
      const char* old = std::getenv(name);
      saved = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // Both XDG folders point into the temporary folder, so the registry file and desktop folders
    // are made there and removed with it.
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    frm.platform = &values;
    frm.dialogs = &dialogs;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.errorMode = 0;
    frm.base.baseFolder = dir_ + "/base/";
    // Level 1 is the middle level: writes and deletions ask first.
    frm.base.securityLevel = 1;
    frm.base.services = &services;
    // The services get the interpreter state after it is set up.
    services.SetState(&frm.base);
  }
  void TearDown() override {
    // The open registry is released before its folder is removed.
    frm.base.registry.reset();
    fs::remove_all(dir_);
    for (const auto& [name, saved] : saved_) {
      if (saved) setenv(name, saved->c_str(), 1);
      else unsetenv(name);
    }
  }

  // Unlike the office fixture, Run leaves the error log as it is; ErrorMessage reads and clears
  // it.
  std::string Run(const std::string& statement) {
    std::string source = statement + "\r\n";
    PreprocessSource(frm.base, source);
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
    return frm.Sore().GetValue();
  }
  // The error lines logged since the last call (the reason comes before
  // the line that names the command).
  std::string ErrorMessage() {
    std::string text = ErrorLog().Text();
    ErrorLog().Clear();
    return text;
  }
  // A fresh store on the default file shows what really reached the file; nullopt means the value
  // is absent.
  std::optional<TRegValue> Stored(const std::string& path, const std::string& name) {
    return TRegistryStore(TRegistryStore::DefaultFile()).ReadValue(1, path, name);
  }

  std::string dir_;
  std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_CONFIG_HOME", {}}, {"XDG_DATA_HOME", {}}};
  FixedPlatformValues values;
  ScriptedDialogHost dialogs;
  // dialogs is declared before services, so it is already constructed when services takes its
  // address.
  TPinoServices services{"/usr/bin/pinotaru", nullptr, &dialogs};
  TfrmPino frm;
};

TEST_F(RegistryCommands, MiddleLevelAsksAndARefusalWritesNothing) {
  Run("1の『Software\\ぴの』をレジストリ開く");
  // Opening a key asks nothing.
  EXPECT_TRUE(dialogs.Log().empty());  // opening asks nothing

  dialogs.QueueAnswer(Choose("いいえ"));
  Run("それは「値」。「名」にレジストリ書く");
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].message,
            "レジストリ\"Software\\ぴの\"の,\"名\"に,\r\n\"値\"が書き込まれます。よろしいですか？");
  // The refused write must leave no value in the file.
  EXPECT_FALSE(Stored("Software\\ぴの", "名"));

  dialogs.QueueAnswer(Choose("はい"));
  Run("7を「数」にレジストリにDWORDを書く");
  ASSERT_EQ(dialogs.Log().size(), 2u);
  EXPECT_EQ(dialogs.Log()[1].message,
            "レジストリ\"Software\\ぴの\"の,\"数\"に,\r\n\"7\"が書き込まれます。よろしいですか？");
  EXPECT_EQ(Run("「数」をレジストリのDWORDを読む"), "7");
  // A DWORD value comes back with type tag "e".
  EXPECT_EQ(frm.Sore().typeTag, "e");

  dialogs.QueueAnswer(Choose("いいえ"));
  Run("「数」をレジストリキー削除");
  EXPECT_EQ(dialogs.Log().back().message,
            "レジストリ\"Software\\ぴの\"の,\"数\"キーが,削除されます。よろしいですか？");
}

// At level 2 writes are refused without any question, and nothing is stored.
TEST_F(RegistryCommands, HighLevelRefusesUnasked) {
  frm.base.securityLevel = 2;
  Run("1の『Software』をレジストリ開く");
  Run("それは「値」。「名」にレジストリ書く");
  Run("「」を「B」に1つレジストリにバイナリを書く");
  EXPECT_TRUE(dialogs.Log().empty());
  EXPECT_FALSE(Stored("Software", "名"));
  EXPECT_FALSE(Stored("Software", "B"));
}

TEST_F(RegistryCommands, ReadsAndArgumentErrors) {
  // Level 0 asks no questions, so no answers need to be queued.
  frm.base.securityLevel = 0;
  // Reading with no key open gives an empty result and logs an error.
  EXPECT_EQ(Run("「x」をレジストリ読む"), "");
  EXPECT_NE(ErrorMessage().find("レジストリが開かれていません。"), std::string::npos);
  Run("1の『Software』をレジストリ開く");
  Run("それは「12」。「文字」にレジストリ書く");
  EXPECT_EQ(Run("「文字」をレジストリ読む"), "12");
  // The text "12" reads back with tag "e", taken from its content.
  EXPECT_EQ(frm.Sore().typeTag, "e");  // from the value
  Run("「文字」をレジストリのDWORDを読む");
  // A text value cannot be read as a DWORD, and a missing value gives the same error.
  EXPECT_NE(ErrorMessage().find("レジストリの値\"文字\"が読めません。"), std::string::npos);
  Run("「無い」をレジストリのDWORDを読む");
  EXPECT_NE(ErrorMessage().find("レジストリの値\"無い\"が読めません。"), std::string::npos);

  // A count outside the value is refused; nothing is read past it.
  for (const char* count : {"-1", "4"}) {
    Run(std::string("「abc」を「B」に") + count + "つレジストリにバイナリを書く");
    EXPECT_NE(ErrorMessage().find("命令の引数に誤りがあります。"), std::string::npos) << count;
    EXPECT_FALSE(Stored("Software", "B"));
  }
  Run("「abc」を「B」に2つレジストリにバイナリを書く");
  // Only the 2 stored bytes come back although 9 are asked for, with tag "s".
  EXPECT_EQ(Run("「B」を9つレジストリのバイナリを読む"), "ab");
  EXPECT_EQ(frm.Sore().typeTag, "s");

  // Roots without a tree, and texts that are no number.
  for (const char* root : {"4", "6", "7", "-1", "「a」"}) {
    Run(std::string(root) + "の『Software』をレジストリ開く");
    EXPECT_NE(ErrorMessage().find("命令の引数に誤りがあります。"), std::string::npos) << root;
    EXPECT_FALSE(frm.base.registry) << root;
  }
}

TEST_F(RegistryCommands, RemovingAnAssociationKeepsOtherTypes) {
  frm.base.securityLevel = 0;
  // A type name that is empty or a path must not take the root or other keys.
  TRegistryStore store(TRegistryStore::DefaultFile());
  // Root 0 values are written directly: one association with an empty type name and one whose type
  // name is a path.
  store.WriteValue(0, "\\.e1", "", {kRegString, ""});
  store.WriteValue(0, "\\.e2", "", {kRegString, "a\\b"});
  store.WriteValue(0, "\\a\\b", "", {kRegString, "keep"});
  store.WriteValue(0, "\\other", "", {kRegString, "keep"});
  Run("「.e1」の関連付けを削除");
  // The type is given with and without its leading dot; both keys go, while "\\a\\b" and "\\other"
  // stay.
  Run("「e2」の関連付けを削除");
  EXPECT_FALSE(store.KeyExists(0, "\\.e1"));
  EXPECT_FALSE(store.KeyExists(0, "\\.e2"));
  EXPECT_TRUE(store.KeyExists(0, "\\a\\b"));
  EXPECT_TRUE(store.KeyExists(0, "\\other"));
}

TEST_F(RegistryCommands, IniOpenAsksForAMissingFileOutside) {
  const std::string outside = dir_ + "/設定.ini";
  dialogs.QueueAnswer(Choose("いいえ"));
  // A missing file outside the base folder makes the command ask before creating it; "いいえ" leaves
  // no INI file open.
  Run("「" + outside + "」のINIファイル開く");
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].message, "設定ファイル\"" + outside + "\"を作成します。");
  EXPECT_FALSE(frm.base.iniFile);

  dialogs.QueueAnswer(Choose("はい"));
  Run("「" + outside + "」のINIファイル開く");
  EXPECT_TRUE(frm.base.iniFile);
  dialogs.QueueAnswer(Choose("いいえ"));
  Run("「v」を「節」の「鍵」へINIファイル書く");
  EXPECT_EQ(dialogs.Log().back().message,
            "設定ファイル\"" + outside + "\"にある[節]の\"鍵\"に値を書き込みます。");
  // The refused write must not have created the file; OsPath turns the name into the path on disk.
  EXPECT_FALSE(fs::exists(fs::path(OsPath(outside))));

  frm.base.securityLevel = 2;
  // Sore is set beforehand so the empty result shows that the read at level 2 replaced it.
  frm.Sore().SetValue("前");
  EXPECT_EQ(Run("Aに「節」の「鍵」をINIファイル読む"), "");
}

}  // namespace
}  // namespace pino
