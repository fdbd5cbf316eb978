/*
 * Tests startup: parsing command-line options, choosing the default script path, turning script
 * bytes into CRLF text, spotting executable images and reading files whole. They then drive
 * TPinoStartup through its life cycle against fakes: Create loads a script or reports why it
 * cannot, Start shows or closes the main window, and CloseQuery runs the exit label. StartupTest
 * wires fake dialogs, loop, windows and platform values into one TfrmPino and works in a fresh
 * temporary folder. The loop's dispatch listener calls CheckRest, which is how headless runs end a
 * program at rest.
 */
#include "core/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/commands/dialog_commands.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/fake_event_loop.h"
#include "core/fake_services.h"
#include "core/pino.h"
#include "core/window_system.h"

using namespace pino;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Command line

TEST(CommandLineTest, Options) {
  // Each case pairs a parameter list with the fields ParseCommandLine should give; -1 in
  // scriptIndex or security means none was found.
  struct Case {
    std::vector<std::string> params;
    std::string script;
    // Position of the script name in params, counting the executable; for
    // {"exe","-debug","-linestop","a.pnt"} it is 3.
    int scriptIndex;
    bool debug, lineStop, runFirst;
    // Level names match without regard to case: "low" gives 0, "Mid" 1, "HIGH" 2. The value after
    // -security is consumed even when unknown, so with "medium" the "x" after it becomes the
    // script at index 3.
    int security;
  };
  const Case cases[] = {
      {{"exe"}, "", -1, false, false, false, -1},
      {{"exe", "a.pnt", "b.pnt"}, "a.pnt", 1, false, false, false, -1},  // later names are ignored
      {{"exe", "-debug", "-linestop", "a.pnt"}, "a.pnt", 3, true, true, false, -1},
      {{"exe", "-run", "a.pnt"}, "a.pnt", 2, false, false, true, -1},
      {{"exe", "a.pnt", "-run"}, "a.pnt", 1, false, false, false, -1},  // "-run" counts only first
      {{"exe", "-security", "HIGH", "a.pnt"}, "a.pnt", 3, false, false, false, 2},
      {{"exe", "-security", "Mid"}, "", -1, false, false, false, 1},
      {{"exe", "-security", "low"}, "", -1, false, false, false, 0},
      {{"exe", "-security", "medium", "x"}, "x", 3, false, false, false, -1},  // unknown level: unset
      {{"exe", "-security"}, "", -1, false, false, false, -1},               // value missing
      {{"exe", "-Debug", "-x", "s.pnt"}, "s.pnt", 3, false, false, false, -1},  // exact, unknown skipped
      {{"exe", "-resource", "r.bin", "s.pnt"}, "s.pnt", 3, false, false, false, -1},
  };
  for (const Case& c : cases) {
    const CommandLineOptions o = ParseCommandLine(c.params);
    // All cases share one body, so the trace prints the parameter list of the case that failed.
    SCOPED_TRACE(::testing::PrintToString(c.params));
    EXPECT_EQ(o.scriptFile, c.script);
    EXPECT_EQ(o.scriptIndex, c.scriptIndex);
    EXPECT_EQ(o.debug, c.debug);
    EXPECT_EQ(o.lineStop, c.lineStop);
    EXPECT_EQ(o.runFirst, c.runFirst);
    EXPECT_EQ(o.securityLevel, c.security);
  }
  // -runtime and -resource each take the following parameter as their value, so "prog" sits at
  // runtimeIndex 2 and "x.pnt" is the first free name.
  const std::vector<std::string> withValues{"exe", "-runtime", "prog", "-resource", "res.fmx", "x.pnt", "arg"};
  const CommandLineOptions o = ParseCommandLine(withValues);
  EXPECT_TRUE(o.runtime);
  EXPECT_EQ(o.runtimeFile, "prog");
  EXPECT_EQ(o.runtimeIndex, 2);
  EXPECT_TRUE(o.resource);
  EXPECT_EQ(o.resourceFile, "res.fmx");
  // With the first flag set, the result here is runtimeIndex, 2. With both flags clear it is the
  // script's index, 2 for "s.pnt" after "-debug". Default options with the second flag set give 0.
  EXPECT_EQ(StartedParameterIndex(o, true, false), 2);
  EXPECT_EQ(StartedParameterIndex(ParseCommandLine(std::vector<std::string>{"exe", "-debug", "s.pnt"}), false, false), 2);
  EXPECT_EQ(StartedParameterIndex(CommandLineOptions(), false, true), 0);
}

// Only the last extension of the file name is replaced, or ".pnt" is appended when the name has
// none.
TEST(CommandLineTest, DefaultScriptPath) {
  EXPECT_EQ(DefaultScriptPath("/opt/p/pinotaru"), "/opt/p/pinotaru.pnt");
  EXPECT_EQ(DefaultScriptPath("/opt/p/run.exe"), "/opt/p/run.pnt");
  EXPECT_EQ(DefaultScriptPath("/opt/p.d/run"), "/opt/p.d/run.pnt");  // a dot in a folder is no extension
  EXPECT_EQ(DefaultScriptPath("/opt/p/a.b.c"), "/opt/p/a.b.pnt");
}

// ---------------------------------------------------------------------------
// Script text

TEST(ScriptTextTest, LineBreaksAndConversions) {
  // Every expected text ends each line with CRLF: a lone CR or LF becomes CRLF, a missing final
  // break is added, and empty input stays empty.
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"a\n\nb", "a\r\n\r\nb\r\n"},  // blank lines stay
      {"a\r\n\r\n", "a\r\n\r\n"},
      // UTF-8 with a byte-order mark: 「あ」
      {"\xEF\xBB\xBF\xE3\x80\x8C\xE3\x81\x82\xE3\x80\x8D\n", "\x81\x75\x82\xA0\x81\x76\r\n"},
      {"\xEF\xBB\xBF" "abc", "abc\r\n"},
      // UTF-8 without a mark: こんにちは
      {"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\r\n"},
      // Shift_JIS stays as it is: 「こんにちは」と言う。
      {"\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x76\x82\xC6\x8C\xBE\x82\xA4\x81\x42\r\n",
       "\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x76\x82\xC6\x8C\xBE\x82\xA4\x81\x42\r\n"},
  };
  // The raw input is printed with a failure so the case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(ScriptTextFromBytes(c.bytes), c.expected) << c.bytes;
}

// Only the ELF magic or a leading "MZ" counts, compared exactly: "Mz", a bare "ELF" and empty
// input are refused.
TEST(ScriptTextTest, ExecutableImages) {
  EXPECT_TRUE(IsExecutableImage(std::string("\x7f" "ELF\x02\x01", 6)));
  EXPECT_TRUE(IsExecutableImage("MZ\x90"));
  EXPECT_FALSE(IsExecutableImage("ELF"));
  EXPECT_FALSE(IsExecutableImage("Mz"));
  EXPECT_FALSE(IsExecutableImage(""));
}

// ---------------------------------------------------------------------------
// The life cycle

// A main window that answers the close query as the Qt one does.
class FakeWindows : public IWindowSystem {
 public:
  explicit FakeWindows(TPinoStartup& startup) : startup_(startup) {}
  void ShowMainWindow() override { ++shown; }
  // Every request is counted, but the window only closes when RequestClose agrees, so a refused
  // close leaves open true.
  void CloseMainWindow() override {
    ++closeRequests;
    if (startup_.RequestClose()) open = false;
  }
  int shown = 0;
  int closeRequests = 0;
  bool open = true;

 private:
  TPinoStartup& startup_;
};

class StartupTest : public ::testing::Test {
 protected:
  // The working directory is saved because Create moves it to the script's folder. mkdtemp fills
  // in the XXXXXX in place, so pattern then holds the new folder's name.
  void SetUp() override {
    saved_ = fs::current_path();
    char pattern[] = "/tmp/pino_startup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = fs::path(pattern);
    pino.dialogs = &dialogs;
    pino.loop = &loop;
    pino.windows = &windows;
    pino.platform = &values;
    // After each event the loop dispatches, CheckRest runs; the headless tests depend on this to
    // close a program at rest.
    loop.SetDispatchListener([this] { startup.CheckRest(); });
  }
  void TearDown() override {
    // The saved directory comes back before removal, so the process is not left in a deleted
    // folder.
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // Binary mode writes CR, NUL and multibyte bytes exactly as given.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Exe() const { return (dir_ / "pinotaru").string(); }
  // The executable is prepended as the first parameter. The full list goes to values.commandLine
  // as well, so the platform values agree with what Create sees.
  void CreateWith(std::vector<std::string> params) {
    params.insert(params.begin(), Exe());
    values.commandLine = params;
    startup.Create(params, Exe());
  }

  FixedPlatformValues values;
  TfrmPino pino;
  ScriptedDialogHost dialogs;
  FakeEventLoop loop;
  // Declared after pino, so the TfrmPino it refers to is constructed first.
  TPinoStartup startup{pino};
  // Declared after startup for the same reason: member initialisation follows declaration order.
  FakeWindows windows{startup};
  fs::path dir_;

 private:
  fs::path saved_;
};

TEST_F(StartupTest, LoadsTheNamedScriptAndMovesToItsFolder) {
  const std::string path = Write("s.pnt", "\xEF\xBB\xBF*a\nb");
  Write("other.pnt", "x");
  // "other.pnt" is a later name and is ignored; "-debug" sets debugFlag.
  CreateWith({"-debug", path, (dir_ / "other.pnt").string()});
  ASSERT_TRUE(startup.HasScript());
  EXPECT_EQ(pino.base.fileName, path);
  // The byte-order mark is dropped, LF becomes CRLF and a final break is added.
  EXPECT_EQ(*pino.base.source, "*a\r\nb\r\n");
  EXPECT_TRUE(pino.base.debugFlag);
  // Compared through canonical, since the mkdtemp path may pass through a symbolic link.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
  EXPECT_TRUE(dialogs.Log().empty());
}

TEST_F(StartupTest, RelativeNameIsKeptAbsolute) {
  Write("rel.pnt", "x");
  fs::current_path(dir_);
  // A relative name is resolved against the working directory at the time of Create.
  CreateWith({"rel.pnt"});
  EXPECT_EQ(pino.base.fileName, (dir_ / "rel.pnt").string());
}

TEST_F(StartupTest, DefaultScriptBesideTheExecutable) {
  Write("pinotaru.pnt", "x");
  CreateWith({"-debug"});  // options only: still the default script
  EXPECT_TRUE(pino.base.defaultScriptFlag);
  EXPECT_EQ(pino.base.fileName, (dir_ / "pinotaru.pnt").string());
  // The started file is then the executable's own parameter.
  pino.base.words.Clear();
  pino.RegisterBuiltinWords();
  EXPECT_EQ(pino.base.words.Find("母艦のパス", false)->Text(), dir_.string() + "/");
}

TEST_F(StartupTest, UnreadableScriptIsReported) {
  CreateWith({(dir_ / "missing.pnt").string()});
  EXPECT_FALSE(startup.HasScript());
  EXPECT_TRUE(startup.ScriptUnreadable());
  EXPECT_TRUE(pino.stoppedByError);
  ASSERT_EQ(dialogs.Log().size(), 1u);
  // A missing script gives exactly one dialog and marks the run stopped by error.
  EXPECT_EQ(dialogs.Log()[0].message, "起動ファイル「" + (dir_ / "missing.pnt").string() + "」が読込めません。");
}

// A file is read whole, byte for byte; a folder or a missing file is not
// read and leaves the buffer as it was.
TEST_F(StartupTest, FilesAreReadWhole) {
  std::string big;
  // The explicit length keeps the embedded NUL, and the loop grows the text past 100000 bytes, so
  // a reader that stopped at NUL or after one chunk would fail the comparison.
  for (int i = 0; big.size() < 100000; ++i) big += std::string("表\0ソ\r\n", 7) + std::to_string(i);
  // Seeded so the failing reads can be shown to leave the buffer untouched.
  std::string bytes = "kept";
  EXPECT_FALSE(ReadFileBytes((dir_ / "missing.pnt").string(), bytes));
  EXPECT_FALSE(ReadFileBytes(dir_.string(), bytes));
  EXPECT_FALSE(ReadFileBytes("", bytes));
  EXPECT_EQ(bytes, "kept");
  ASSERT_TRUE(ReadFileBytes(Write("empty.pnt", ""), bytes));
  EXPECT_EQ(bytes, "");
  ASSERT_TRUE(ReadFileBytes(Write("big.pnt", big), bytes));
  EXPECT_EQ(bytes, big);
}

TEST_F(StartupTest, ExecutablesAreNeverScriptText) {
  // The first file has an executable header before script text. The second file's bytes have no
  // header; only its name ends in .exe.
  const std::string elf = Write("prog", std::string("\x7f" "ELF\x02\x01\x01", 7) + "\n「x」と言う。\n");
  const std::string exe = Write("prog.exe", "「x」と言う。\n");
  for (const std::string& path : {elf, exe}) {
    // A fresh TfrmPino with no fakes wired: the test expects no error, so no dialog host is
    // needed.
    TfrmPino fresh;
    TPinoStartup s(fresh);
    s.Create({Exe(), path}, Exe());
    EXPECT_FALSE(s.HasScript()) << path;
    EXPECT_FALSE(fresh.stoppedByError);
  }
}

// The container behind the executable (or named with "-runtime") through
// the files-and-system services.
class PackedStartupTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // The trailing slash lets the container path be built by plain concatenation.
    services.tempDir = dir_.string() + "/";
    services.overlay = "fMix...";
    // A non-empty overlay plus this container at TMP1.TMP stands for a script packed behind the
    // executable.
    services.containers[services.tempDir + "TMP1.TMP"].entries["PINOTARU.PNT"] = "*packed\n";
    pino.base.services = &services;
  }
  FakePinoServices services;
};

TEST_F(PackedStartupTest, ScriptBehindTheExecutable) {
  Write("s.pnt", "*file\n");
  // The packed script wins over the file named on the command line.
  CreateWith({(dir_ / "s.pnt").string()});
  EXPECT_TRUE(pino.base.packedFlag);
  EXPECT_EQ(pino.base.fileName, "pinotaru.pnt");
  EXPECT_EQ(*pino.base.source, "*packed\r\n");
  // Create writes a copy of the container into the temporary folder and opens the reader on it.
  EXPECT_TRUE(fs::exists(dir_ / "TMP1.TMP"));  // the copy the reader is opened on
  EXPECT_EQ(pino.base.containerTempCopy, services.tempDir + "TMP1.TMP");
  // The started file is the executable itself.
  pino.RegisterBuiltinWords();
  EXPECT_EQ(pino.base.words.Find("母艦のパス", false)->Text(), dir_.string() + "/");
}

TEST_F(PackedStartupTest, RunFirstIgnoresTheContainer) {
  const std::string path = Write("s.pnt", "*file\n");
  // -run skips the container, so the named file loads as usual.
  CreateWith({"-run", path});
  EXPECT_FALSE(pino.base.packedFlag);
  EXPECT_EQ(pino.base.fileName, path);
}

TEST_F(PackedStartupTest, RuntimeOption) {
  services.overlay.clear();
  services.containers.clear();
  // With no overlay or container, the named ELF stub cannot be opened as a program, which gives
  // one error dialog and stops the run.
  CreateWith({"-runtime", Write("prog", "\x7f" "ELF")});
  EXPECT_TRUE(pino.base.runtimeFlag);
  EXPECT_FALSE(startup.HasScript());
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].caption, "プログラムの実行エラー");
  EXPECT_EQ(dialogs.Log()[0].message, "指定されたプログラムファイルは壊れています。");
  EXPECT_TRUE(pino.stoppedByError);
}

TEST_F(PackedStartupTest, ResourceOption) {
  const std::string path = Write("s.pnt", "*file\n");
  services.containers["res.fmx"].entries["A.TXT"] = "a";
  // The resource container opens without any dialog.
  CreateWith({"-run", "-resource", "res.fmx", path});
  ASSERT_TRUE(pino.base.containerReader);
  EXPECT_EQ(pino.base.containerReader->FileName(), "res.fmx");
  EXPECT_TRUE(dialogs.Log().empty());

  TfrmPino other;
  other.base.services = &services;
  other.dialogs = &dialogs;
  TPinoStartup s(other);
  // The log was empty before this Create, so the one entry comes from the missing resource file
  // alone.
  s.Create({Exe(), "-run", "-resource", "missing.fmx", path}, Exe());
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].message, "リソースファイルの取り込みに失敗しました。");
  EXPECT_EQ(other.base.fileName, path);  // the script still loads
}

TEST_F(StartupTest, WithoutAScriptTheWindowClosesAndTheRunEnds) {
  CreateWith({});
  ASSERT_FALSE(startup.HasScript());
  // With no script, Start closes the window without showing it and asks the loop to quit; this is
  // not an error.
  startup.Start();
  EXPECT_FALSE(windows.open);
  EXPECT_EQ(windows.shown, 0);
  EXPECT_TRUE(loop.QuitRequested());
  EXPECT_FALSE(pino.stoppedByError);
  // A second Start does nothing: closeRequests stays at 1.
  startup.Start();  // acts once
  EXPECT_EQ(windows.closeRequests, 1);
}

TEST_F(StartupTest, ConversionErrorShowsTheErrorWindowAndFails) {
  const std::string path = Write("bad.pnt", "*a\n\x81\x75open\n");
  CreateWith({path});
  startup.Start();
  ASSERT_FALSE(dialogs.Log().empty());
  const DialogRequest& shown = dialogs.Log().back();
  EXPECT_EQ(shown.kind, DialogKind::Error);
  // rfind at position 0 checks that the message starts with the prefix.
  EXPECT_EQ(shown.message.rfind("[エラー] bad.pnt(2行目): ", 0), 0u) << shown.message;
  EXPECT_TRUE(pino.stoppedByError);
  EXPECT_FALSE(windows.open);
}

TEST_F(StartupTest, ShowsTheWindowUnlessTheScriptFloats) {
  CreateWith({Write("a.pnt", "*a\n")});
  startup.Start();
  EXPECT_EQ(windows.shown, 1);

  TfrmPino other;
  TPinoStartup s(other);
  FakeWindows w(s);
  other.windows = &w;
  // The second script has the label 母艦浮上, and the window is then not shown.
  s.Create({Exe(), Write("b.pnt", "*b\n*母艦浮上\n")}, Exe());
  s.Start();
  EXPECT_EQ(w.shown, 0);
}

TEST_F(StartupTest, CloseQueryRunsTheExitLabelOnce) {
  CreateWith({Write("a.pnt", "*main\n*exit\n")});
  startup.Start();
  PHashNode& prevent = pino.base.Held(HeldWord::PreventClose);

  // 終了不可能 "1" refuses closing and keeps the program counter.
  prevent->SetValue("1");
  const ProgPos before = pino.base.pc;
  // A refused close leaves the program counter and quitRequested as they were.
  EXPECT_FALSE(startup.CloseQuery());
  EXPECT_EQ(pino.base.pc, before);
  EXPECT_FALSE(pino.base.quitRequested);

  // The exit label resets 終了不可能 before it runs, runs once, and is cleared.
  pino.base.exitLabel = pino.base.words.Find("exit", false);
  ASSERT_TRUE(pino.base.exitLabel);
  // With an exit label set, the close goes ahead, the label is cleared so it runs only once, and
  // the program counter ends nil.
  EXPECT_TRUE(startup.CloseQuery());
  EXPECT_FALSE(pino.base.exitLabel);
  EXPECT_EQ(prevent->Text(), "0");
  EXPECT_TRUE(pino.base.pc.IsNil());
  EXPECT_TRUE(pino.base.quitRequested);
}

// ---------------------------------------------------------------------------
// Headless: a program at rest is closed as a user would close it.

TEST_F(StartupTest, HeadlessProgramAtRestEnds) {
  // Set before Create and Start, so the rest check is armed.
  startup.headless = true;
  CreateWith({Write("a.pnt", "*a\n")});
  startup.Start();
  // Start only shows the program; closing waits for the loop to dispatch and call CheckRest.
  EXPECT_TRUE(windows.open);  // the check waits for the loop
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_FALSE(loop.Starved());
  EXPECT_FALSE(windows.open);
}

TEST_F(StartupTest, HeadlessWaitsForWhatCanWakeTheScript) {
  startup.headless = true;
  CreateWith({Write("a.pnt", "*a\n")});
  startup.Start();
  bool fired = false;
  // The 5000 timer fires and the wake source stays until 7000, so the program is only at rest, and
  // closed, at that time.
  loop.StartSingleShot(5000, [&] { fired = true; });
  const int source = loop.AddWakeSource();
  loop.StartSingleShot(7000, [&] { loop.RemoveWakeSource(source); });
  loop.Run();
  EXPECT_TRUE(fired);
  EXPECT_FALSE(windows.open);
  EXPECT_EQ(loop.Now(), 7000);
}

TEST_F(StartupTest, HeadlessRefusedCloseStillEnds) {
  startup.headless = true;
  CreateWith({Write("a.pnt", "*a\n")});
  startup.Start();
  pino.base.Held(HeldWord::PreventClose)->SetValue("1");
  loop.Run();
  // One close request is made and refused, yet the loop still quits: nothing else could close the
  // window.
  EXPECT_EQ(windows.closeRequests, 1);
  EXPECT_TRUE(windows.open);  // refused, but no one could ever close it
  EXPECT_TRUE(loop.QuitRequested());
  EXPECT_FALSE(loop.Starved());
}

// ---------------------------------------------------------------------------
// Scripts that need the expression evaluator (skipped until it exists).

bool ExpressionsBuilt() {
  // A std::logic_error from EvalArgText means expressions are missing. Any other exception means
  // they exist and only rejected the input.
  TfrmPino probe;
  try {
    probe.EvalArgText("1");
    return true;
  } catch (const std::logic_error&) {
    return false;
  } catch (...) {
    return true;
  }
}

TEST_F(StartupTest, SayShowsTheMessageAndKeepsSore) {
  if (!ExpressionsBuilt()) GTEST_SKIP() << "expressions are not built yet";
  CreateWith({Write("say.pnt", "それは「前」\n「一\t二」と言う。\n")});
  startup.Start();
  ASSERT_EQ(dialogs.Log().size(), 1u) << dialogs.Log().front().message;
  EXPECT_EQ(dialogs.Log()[0].kind, DialogKind::Message);
  // The tab is padded with spaces to column 8, and the message does not change それ.
  EXPECT_EQ(dialogs.Log()[0].message, "一      二");  // tab to column 8
  EXPECT_EQ(pino.Sore().Text(), "前");
  EXPECT_FALSE(pino.stoppedByError);
}

TEST_F(StartupTest, ExitLabelThatSetsPreventCloseKeepsTheWindowOnce) {
  if (!ExpressionsBuilt()) GTEST_SKIP() << "expressions are not built yet";
  CreateWith({Write("a.pnt", "*main\n*exit\n終了不可能は1\n")});
  startup.Start();
  pino.base.exitLabel = pino.base.words.Find("exit", false);
  // The exit label sets 終了不可能 to 1, so the first close keeps the window open.
  windows.CloseMainWindow();
  EXPECT_TRUE(windows.open);
  EXPECT_EQ(pino.base.Held(HeldWord::PreventClose)->Text(), "1");
  // The label has been cleared, but the value stays "1", so the close is still refused until it is
  // reset to "0".
  windows.CloseMainWindow();  // no exit label now; still "1"
  EXPECT_TRUE(windows.open);
  pino.base.Held(HeldWord::PreventClose)->SetValue("0");
  windows.CloseMainWindow();
  EXPECT_FALSE(windows.open);
}

}  // namespace
