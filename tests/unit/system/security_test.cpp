// The file-access check through the scripted dialog host, and the INI file
// it reads its level from.
#include "system/security.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/dialog_host.h"
#include "mix_test_util.h"
#include "system/ini_file.h"

namespace pino {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

// A base folder with a link that leads out of it, entered as the current
// folder for the test.
class SecurityTest : public ::testing::Test {
 protected:
  // tmp/base is both the current folder and the scope's base; tmp/out lies beside it, and
  // base/exit is a link into out.
  void SetUp() override {
    // The current folder is process-wide, so it is saved here and restored in TearDown for later
    // tests.
    saved_ = fs::current_path();
    base_ = tmp / "base";
    fs::create_directory(base_);
    fs::create_directory(tmp / "out");
    fs::create_directory(tmp / "basement");  // shares the base folder's name as a prefix
    fs::create_symlink(tmp / "out", base_ + "/exit");
    fs::current_path(base_);
  }
  void TearDown() override { fs::current_path(saved_); }

  // True when refused; the dialog answers with `answer` ("" = closed).
  bool Check(int32_t& level, const std::string& path, const char* answer) {
    // With nullptr nothing is queued; the cases pass nullptr exactly where no question is
    // expected.
    if (answer) {
      DialogAnswer a;
      // An empty answer marks the dialog cancelled, the way a window closed without a button is
      // reported.
      a.cancelled = *answer == 0;
      a.text = answer;
      host.QueueAnswer(a);
    }
    // Level goes by reference so the check can change it; the fourth folder is the one searched
    // beside the executable, where no test writes a security.ini.
    return ConfirmFileOperation(SecurityScope{level, base_ + "/", "/x/prog.pnt", "/opt/none/", &host, "ぴのたる"},
                                path, "q");
  }

  TempFolder tmp;
  ScriptedDialogHost host;
  std::string base_;

 private:
  fs::path saved_;
};

// Read from the cases: level 0 never asks, level 2 refuses even inside the base, level 1 asks only
// outside it or for wildcards, and "全てはい" or "全ていいえ" set the level to 0 or 2.
TEST_F(SecurityTest, InsideOutsideByLevelAndAnswer) {
  const std::string out = tmp / "out/x.txt";
  struct Case {
    int32_t level;
    std::string path;
    const char* answer;  // queued answer; nullptr: no question expected
    bool refused;
    int32_t levelAfter;
  } cases[] = {
      {0, "a.txt", nullptr, false, 0},
      {1, "a.txt", nullptr, false, 1},
      {1, base_ + "/sub/new/a.txt", nullptr, false, 1},  // missing folders inside
      {2, "a.txt", nullptr, true, 2},
      {0, out, nullptr, false, 0},
      {1, out, "はい", false, 1},
      {1, out, "いいえ", true, 1},
      {1, out, "", true, 1},  // closed without a button
      {1, out, "全てはい", false, 0},
      {1, out, "全ていいえ", true, 2},
      {2, out, nullptr, true, 2},
      {1, "../out/x.txt", "いいえ", true, 1},         // climbing out
      {1, "sub/../../out/x.txt", "いいえ", true, 1},
      {1, "exit/x.txt", "いいえ", true, 1},           // a link that leads out
      {1, tmp / "basement/x.txt", "いいえ", true, 1},  // a prefix is no parent
      {1, "*.txt", "いいえ", true, 1},                 // wildcards always ask
      {1, "a?.txt", "はい", false, 1},
      {0, "*.txt", nullptr, false, 0},
  };
  for (Case& c : cases) {
    // Taking the log size before each case shows whether that one case asked exactly once or not
    // at all.
    const size_t asked = host.Log().size();
    int32_t level = c.level;
    EXPECT_EQ(Check(level, c.path, c.answer), c.refused) << c.level << " " << c.path;
    EXPECT_EQ(level, c.levelAfter) << c.path;
    EXPECT_EQ(host.Log().size() - asked, c.answer ? 1u : 0u) << c.path;
  }
  const DialogRequest& q = host.Log().back();
  EXPECT_EQ(q.kind, DialogKind::Buttons);
  EXPECT_EQ(q.message, "q");
  EXPECT_EQ(q.items, (std::vector<std::string>{"はい", "いいえ", "全てはい", "全ていいえ"}));
}

TEST_F(SecurityTest, SecurityIniIsNeverTouched) {
  for (int32_t start : {0, 1}) {
    for (const std::string& path : std::vector<std::string>{"security.ini", "Security.Ini", "sub/SECURITY.INI", tmp / "out/security.ini"}) {
      int32_t level = start;
      const size_t before = host.Log().size();
      // Refused without a question even at level 0, through a message dialog rather than buttons.
      EXPECT_TRUE(Check(level, path, nullptr)) << path;
      ASSERT_EQ(host.Log().size(), before + 1);
      EXPECT_EQ(host.Log().back().kind, DialogKind::Message);
      EXPECT_EQ(host.Log().back().caption, "セキュリティの警告");
      EXPECT_EQ(host.Log().back().message, "このプログラムは、\"security.ini\"を、操作出来ません！");
    }
  }
  int32_t high = 2;
  EXPECT_TRUE(Check(high, "security.ini", nullptr));
}

TEST_F(SecurityTest, LevelFromSecurityIni) {
  struct Case {
    const char* value;
    int32_t level;
  } cases[] = {{"high", 2}, {"High", 2}, {"H", 2}, {"low", 0}, {"L", 0}, {"medium", 1}, {"x", 1}, {"", 1}};
  for (const Case& c : cases) {
    // The base folder's file is sectioned by the program's file name alone, so the "other.pnt"
    // section is skipped.
    WriteFile(base_ + "/security.ini", std::string("[other.pnt]\r\nsecurity=low\r\n[prog.pnt]\r\nsecurity=") + c.value +
                                           "\r\n");
    EXPECT_EQ(LoadSecurityLevel(base_ + "/", "/x/prog.pnt", tmp.path() + "/"), c.level) << c.value;
  }
  // Beside the executable the section is the whole program path.
  fs::remove(base_ + "/security.ini");
  WriteFile(tmp / "security.ini", "[prog.pnt]\r\nsecurity=low\r\n[/x/prog.pnt]\r\nsecurity=HIGH\r\n");
  // Here the "[prog.pnt]" section is ignored and the full-path section gives HIGH, 2.
  EXPECT_EQ(LoadSecurityLevel(base_ + "/", "/x/prog.pnt", tmp.path() + "/"), 2);
  EXPECT_EQ(LoadSecurityLevel(base_ + "/", "/x/prog.pnt", "/opt/none/"), 1);
  // Level -1 loads on the first check.
  int32_t level = -1;
  WriteFile(base_ + "/security.ini", "[prog.pnt]\r\nsecurity=H\r\n");
  EXPECT_TRUE(Check(level, "a.txt", nullptr));
  EXPECT_EQ(level, 2);
}

TEST(IniFile, KeepsWhatItDoesNotTouch) {
  TempFolder tmp;
  const std::string path = tmp / "a.ini";
  WriteFile(path, "; comment\r\n[One]\r\nKey = \"quoted\" \r\n表=ソ\\\r\n\r\n[two]\nx=1\n");
  TIniFile ini(path);
  // Section and key names match in any letter case, and the quotes and spaces around a value are
  // stripped.
  EXPECT_EQ(ini.ReadString("one", "KEY", "d"), "quoted");
  EXPECT_EQ(ini.ReadString("ONE", "表", "d"), "ソ\\");
  EXPECT_EQ(ini.ReadString("one", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("three", "x", "d"), "d");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "two"}));
  EXPECT_EQ(ini.ReadSection("two"), (std::vector<std::string>{"x"}));
  ini.WriteString("one", "new", "v");
  ini.WriteString("two", "x", "2");
  ini.WriteString("三", "k", "値");
  ini.DeleteKey("one", "key");
  EXPECT_TRUE(ini.Modified());
  ASSERT_TRUE(ini.UpdateFile());
  // The comment and blank line stay, the new key follows the last key of its section, the new
  // section goes last, and LF-only lines come back with CRLF.
  EXPECT_EQ(ReadFile(path), "; comment\r\n[One]\r\n表=ソ\\\r\nnew=v\r\n\r\n[two]\r\nx=2\r\n[三]\r\nk=値\r\n");
  TIniFile again(path);
  again.EraseSection("two");
  EXPECT_EQ(again.Text(), "; comment\r\n[One]\r\n表=ソ\\\r\nnew=v\r\n\r\n[三]\r\nk=値\r\n");
  EXPECT_FALSE(again.SectionExists("two"));
  EXPECT_TRUE(again.ValueExists("三", "K"));
}

}  // namespace
}  // namespace pino
