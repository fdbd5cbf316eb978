/*
 * Tests the services object that supplies folders, file names, dialogs and container access to
 * running programs. The fixture points TMPDIR at a temporary folder of the test and restores it
 * afterwards, so the private run folder and its removal can be checked there. Other tests cover
 * special folders taken from fixed platform values, numbered unique file names, saving text with
 * CRLF line ends, questions routed through a scripted dialog host, and reading containers and
 * executable overlays.
 */
#include "system/pino_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/dialog_host.h"
#include "mix_test_util.h"
#include "system/exe_overlay.h"
#include "system/file_mix.h"

namespace pino {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

// The services with TMPDIR pointing into a folder of the test.
class PinoServicesTest : public ::testing::Test {
 protected:
  // Records whether TMPDIR was set and its value, then points it at tmp; TearDown puts the old
  // value back or unsets it, and tmp itself is removed after TearDown by its destructor.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old) savedTmp_ = old;
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", tmp.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_) setenv("TMPDIR", savedTmp_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  TempFolder tmp;

 private:
  std::string savedTmp_;
  bool hadTmp_ = false;
};

TEST_F(PinoServicesTest, PrivateRunFolderGoesWithTheServices) {
  std::string runDir;
  {
    // The inner scope ends services before the checks below, so its destructor must have removed
    // the run folder.
    TPinoServices services("/opt/x/pinotaru", nullptr, nullptr);
    // RunDir stays empty until GetTempDir first makes the run folder.
    EXPECT_EQ(services.RunDir(), "");
    // SystemTempDir follows TMPDIR and adds a trailing separator.
    EXPECT_EQ(TPinoServices::SystemTempDir(), tmp.path() + "/");
    runDir = services.GetTempDir();
    EXPECT_EQ(services.GetTempDir(), runDir);  // made once
    ASSERT_EQ(runDir.rfind(tmp.path() + "/pinotaru-", 0), 0u) << runDir;
    ASSERT_EQ(runDir.back(), '/');
    struct stat st {};
    ASSERT_EQ(stat(runDir.c_str(), &st), 0);
    // Only the owner may read, write or enter the run folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An empty folder means the run folder; names already there are skipped.
    EXPECT_EQ(services.GetUniqueFileName("", "TMP.TMP"), runDir + "TMP1.TMP");
    WriteFile(runDir + "TMP1.TMP", "x");
    fs::create_directory(runDir + "TMP2.TMP");
    EXPECT_EQ(services.GetUniqueFileName("", "TMP.TMP"), runDir + "TMP3.TMP");
    // A nested folder shows that removal at the end is recursive.
    fs::create_directories(runDir + "deep/inside");
  }
  EXPECT_FALSE(fs::exists(runDir));
  // Nothing else may be left in TMPDIR after the services go.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(PinoServicesTest, UnusableTempFolderIsAnError) {
  // With TMPDIR naming a missing folder, GetTempDir throws and no run folder is recorded.
  setenv("TMPDIR", (tmp / "missing").c_str(), 1);
  TPinoServices services("/opt/x/pinotaru", nullptr, nullptr);
  EXPECT_THROW(services.GetTempDir(), std::runtime_error);
  EXPECT_EQ(services.RunDir(), "");
}

TEST_F(PinoServicesTest, FoldersAndNames) {
  FixedPlatformValues values;
  values.folders[static_cast<size_t>(SpecialFolder::Desktop)] = "/home/u/Desk";  // no trailing separator
  values.folders[static_cast<size_t>(SpecialFolder::Recent)] = "";                // unknown
  values.osText = "Linux 6";
  // A Windows-style program path: the drive is dropped and backslashes become slashes, so AppPath
  // is "/apps/prog/".
  TPinoServices services("C:\\apps\\prog\\pinotaru.exe", &values, nullptr);
  EXPECT_EQ(services.AppPath(), "/apps/prog/");
  // A missing trailing separator is added.
  EXPECT_EQ(services.GetDesktopDir(), "/home/u/Desk/");
  // A folder Linux has no place for is the runtime's own, made when asked for.
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  // XDG_CONFIG_HOME is pointed at tmp only around this check and restored right after, so the
  // Recent folder becomes tmp/pinotaru/Recent/.
  setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
  EXPECT_EQ(services.GetRecentDir(), tmp / "pinotaru/Recent/");
  EXPECT_TRUE(fs::is_directory(tmp / "pinotaru/Recent"));
  if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  // Fixed answers for the Windows and system folders.
  EXPECT_EQ(services.GetWindowsDir(), "/usr/");
  EXPECT_EQ(services.GetSystemDir(), "/usr/lib/");
  EXPECT_EQ(services.GetWindowsVersionText(), "Linux 6");

  // folder + base + N + extension; "\" folders and a missing separator.
  WriteFile(tmp / "log1.txt", "x");
  // log1.txt already exists, so 2 is used; a folder's trailing slash is not doubled, and only the
  // last dot starts the extension, so "a.b.c" gives "a.b1.c".
  EXPECT_EQ(services.GetUniqueFileName(tmp.path(), "log.txt"), tmp / "log2.txt");
  EXPECT_EQ(services.GetUniqueFileName(tmp.path() + "/", "noext"), tmp / "noext1");
  EXPECT_EQ(services.GetUniqueFileName(tmp.path(), "a.b.c"), tmp / "a.b1.c");
}

TEST_F(PinoServicesTest, SaveTextToFileEndsEveryLineWithCrLf) {
  TPinoServices services("/x/pinotaru", nullptr, nullptr);
  const struct {
    const char* text;
    const char* file;
  } cases[] = {
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\n\n", "a\r\nb\r\n\r\n"},
      {"", ""},
  };
  // Bare LF and bare CR both become CRLF, an existing CRLF is kept, a last line without an end
  // gains CRLF, and empty text gives an empty file.
  for (const auto& c : cases) {
    ASSERT_TRUE(services.SaveTextToFile(tmp / "t.txt", c.text));
    EXPECT_EQ(ReadFile(tmp / "t.txt"), c.file) << c.text;
  }
  // A missing folder makes saving fail rather than create the folders.
  EXPECT_FALSE(services.SaveTextToFile(tmp / "no/such/t.txt", "a"));
}

TEST_F(PinoServicesTest, QuestionsGoThroughTheDialogHost) {
  // Without a dialog host a question answers no and the folder dialog fails, leaving the folder
  // text untouched.
  TPinoServices headless("/x/pinotaru", nullptr, nullptr);
  std::string folder = "kept";
  EXPECT_FALSE(headless.MsgYesNo("q"));
  EXPECT_FALSE(headless.SelectFolderDialog("p", "/", folder));
  EXPECT_EQ(folder, "kept");

  ScriptedDialogHost dialogs;
  TPinoServices services("/x/pinotaru", nullptr, &dialogs);
  DialogAnswer yes;
  yes.cancelled = false;
  yes.button = DialogButton::Yes;
  dialogs.QueueAnswer(yes);
  EXPECT_TRUE(services.MsgYesNo("消しますか"));
  EXPECT_FALSE(services.MsgYesNo("もう一度"));  // an empty queue cancels
  DialogAnswer chosen;
  chosen.cancelled = false;
  chosen.text = "/home/u";
  dialogs.QueueAnswer(chosen);
  EXPECT_TRUE(services.SelectFolderDialog("選んで", "/home", folder));
  EXPECT_EQ(folder, "/home/u");
  // Three dialogs are logged: two yes/no questions and the folder choice; each question carries
  // the fixed caption and its message, and the folder dialog carries its start folder.
  ASSERT_EQ(dialogs.Log().size(), 3u);
  EXPECT_EQ(dialogs.Log()[0].kind, DialogKind::YesNo);
  EXPECT_EQ(dialogs.Log()[0].caption, "ぴのたる");
  EXPECT_EQ(dialogs.Log()[0].message, "消しますか");
  EXPECT_EQ(dialogs.Log()[2].kind, DialogKind::Folder);
  EXPECT_EQ(dialogs.Log()[2].directory, "/home");
}

TEST_F(PinoServicesTest, ContainerReaderAndOverlay) {
  WriteFile(tmp / "a.txt", "alpha");
  TFileMixWriter writer;
  // The entry is stored under "sub\\a.txt": lookups ignore letter case but need the folder part,
  // so "a.txt" alone is not found.
  writer.AddFile(tmp / "a.txt", "sub\\a.txt", 1);
  ASSERT_TRUE(writer.SaveToFile(tmp / "c.fmx"));

  TPinoServices services(tmp / "prog", nullptr, nullptr);
  auto reader = services.OpenFileMixReader(tmp / "c.fmx");
  EXPECT_EQ(reader->FileName(), tmp / "c.fmx");
  EXPECT_TRUE(reader->HasEntry("SUB\\A.TXT"));
  EXPECT_TRUE(reader->HasEntry("Sub\\A.txt"));
  EXPECT_FALSE(reader->HasEntry("a.txt"));
  std::string bytes;
  EXPECT_TRUE(reader->GetStream("sub\\a.txt", bytes));
  EXPECT_EQ(bytes, "alpha");
  EXPECT_TRUE(reader->ExtractToFile("sub\\a.txt", tmp / "out.txt"));
  EXPECT_EQ(ReadFile(tmp / "out.txt"), "alpha");
  // A file that is no container throws EFileMix.
  EXPECT_THROW(services.OpenFileMixReader(tmp / "a.txt"), EFileMix);

  // A stand-alone program: the overlay is the container.
  WriteFile(tmp / "stub", std::string("\x7f" "ELF", 4) + std::string(60, '\0'));
  ASSERT_TRUE(JoinExeAndContainer(tmp / "prog", tmp / "stub", tmp / "c.fmx"));
  std::string overlay;
  // A missing file throws rather than returning false.
  EXPECT_THROW(services.ExtractExeOverlay(tmp / "missing", overlay), EFileMix);
  // The executable's own name reads the running executable, which carries
  // no container.
  EXPECT_FALSE(services.ExtractExeOverlay(tmp / "prog", overlay));
  TPinoServices other(tmp / "elsewhere", nullptr, nullptr);
  // Services with another program path read the named file itself, and its overlay is the
  // container that was joined.
  ASSERT_TRUE(other.ExtractExeOverlay(tmp / "prog", overlay));
  EXPECT_EQ(overlay, ReadFile(tmp / "c.fmx"));
}

}  // namespace
}  // namespace pino
