// The built runtime run as a program: stand-alone copies with a container
// appended, the command-line options, the default script, the exit label and
// the macro socket. Every run is headless, in a folder of its own, with its
// own temporary and runtime folders, and bounded in time.
//
// Literals here are CP932 (as everywhere in this project); the runtime's
// standard output and error are UTF-8, so expected texts go through U().
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "system/exe_overlay.h"
#include "system/file_mix.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 30000;

// A CP932 literal as the UTF-8 the runtime prints.
std::string U(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

struct RunResult {
  int exitCode = -1;
  bool finished = false;
  std::string out;  // UTF-8
  std::string err;  // UTF-8
};

struct Entry {
  std::string name;   // entry name in the container
  std::string bytes;  // payload
  int flag = 0;       // 1: scrambled
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pino_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "work");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p.string();
  }

  // A copy of the runtime; with entries, a stand-alone program carrying them.
  std::string MakeProgram(const std::string& name, const std::vector<Entry>& entries) {
    const std::string out = Path(name);
    fs::create_directories(fs::path(out).parent_path());
    if (entries.empty()) {
      fs::copy_file(PINOTARU_EXE, out, fs::copy_options::overwrite_existing);
      return out;
    }
    EXPECT_TRUE(JoinExeAndContainer(out, PINOTARU_EXE, MakeContainer(name + ".fmx", entries)));
    return out;
  }
  std::string MakeContainer(const std::string& name, const std::vector<Entry>& entries) {
    TFileMixWriter writer;
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string payload = Write("payload/" + name + std::to_string(i), entries[i].bytes);
      writer.AddFile(payload, entries[i].name, static_cast<uint8_t>(entries[i].flag));
    }
    const std::string path = Path(name);
    EXPECT_TRUE(writer.SaveToFile(path));
    return path;
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PINOTARU_HEADLESS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(Path("tmp")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path("run")));
    return env;
  }

  void Start(QProcess& process, const std::string& exe, const std::vector<std::string>& args) const {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(platform::Cp932ToUtf8(a));
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(QString::fromStdString(Path("work")));
    process.start(QString::fromStdString(exe), list);
    process.closeWriteChannel();
  }

  RunResult Run(const std::string& exe, const std::vector<std::string>& args) const {
    QProcess process;
    Start(process, exe, args);
    RunResult result;
    result.finished = process.waitForStarted(kRunTimeoutMs) && process.waitForFinished(kRunTimeoutMs);
    if (!result.finished) process.kill();
    process.waitForFinished(5000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
  }

  bool TempFolderEmpty() const { return fs::is_empty(dir_ / "tmp"); }

  fs::path dir_;
};

// The script of a stand-alone program and the file it brings in from its own
// container (under a name with a "\" folder).
const std::vector<Entry> PackedEntries() {
  return {
      {"pinotaru.pnt", "「パック開始」と言う。\r\n『data\\lib.pnt』を取り込む。\r\n挨拶\r\n", 1},
      {"DATA\\LIB.PNT", "「データ読込」と言う。\r\n戻る\r\n*挨拶\r\n「データの挨拶」と言う。\r\n戻る\r\n", 0},
  };
}

TEST_F(RuntimeTest, PackedProgramRunsItsScriptAndItsFiles) {
  const std::string prog = MakeProgram("prog", PackedEntries());
  Write("work/other.pnt", "「ファイルの台本」と言う。\n");
  // A script named on the command line does not replace the packed one.
  const RunResult r = Run(prog, {"other.pnt"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.out, U("パック開始\nデータ読込\nデータの挨拶\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
  // The container copy and the extracted file went with the run.
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(RuntimeTest, RunIgnoresTheContainer) {
  const std::string prog = MakeProgram("prog", PackedEntries());
  Write("work/other.pnt", "「ファイルの台本」と言う。\n");
  const RunResult r = Run(prog, {"-run", "other.pnt"});
  EXPECT_EQ(r.out, U("ファイルの台本\n"));
  EXPECT_EQ(r.exitCode, 0);
  // Only first: "-run" later on is just an unknown option.
  EXPECT_EQ(Run(prog, {"other.pnt", "-run"}).out, U("パック開始\nデータ読込\nデータの挨拶\n"));
}

TEST_F(RuntimeTest, RuntimeAndResourceOptions) {
  const std::string prog = MakeProgram("prog", PackedEntries());
  // "-runtime": the named program's container supplies the script.
  RunResult r = Run(PINOTARU_EXE, {"-runtime", prog});
  EXPECT_EQ(r.out, U("パック開始\nデータ読込\nデータの挨拶\n"));
  EXPECT_EQ(r.exitCode, 0);
  // A program without a container is damaged.
  r = Run(PINOTARU_EXE, {"-runtime", MakeProgram("plain", {})});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, U("指定されたプログラムファイルは壊れています。\n"));
  EXPECT_NE(r.exitCode, 0);

  // "-resource": a container the script's files come from.
  const std::string res = MakeContainer("res.fmx", {{"LIB.PNT", "「資源から」と言う。\r\n", 1}});
  Write("work/main.pnt", "「lib.pnt」を取り込む。\n");
  r = Run(PINOTARU_EXE, {"-resource", res, "main.pnt"});
  EXPECT_EQ(r.out, U("資源から\n"));
  EXPECT_EQ(r.exitCode, 0);
  // A file that is no container: said so, and the script still runs.
  r = Run(PINOTARU_EXE, {"-resource", Path("work/main.pnt"), "main.pnt"});
  EXPECT_EQ(r.err.rfind(U("リソースファイルの取り込みに失敗しました。\n"), 0), 0u) << r.err;
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(RuntimeTest, DefaultScriptBesideTheExecutable) {
  const std::string prog = MakeProgram("bin/myprog", {});
  Write("bin/myprog.pnt", "「既定の台本」と言う。\n");
  EXPECT_EQ(Run(prog, {}).out, U("既定の台本\n"));
  EXPECT_EQ(Run(prog, {"-debug"}).out, U("既定の台本\n"));  // options only
}

// A program with nothing packed and no script beside it runs nothing and
// says how it is used.
TEST_F(RuntimeTest, MissingScriptPrintsTheUsage) {
  const RunResult r = Run(MakeProgram("bin/lonely", {}), {});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(U("使い方: pinotaru")), std::string::npos) << r.err;
  EXPECT_EQ(r.exitCode, 2);
}

TEST_F(RuntimeTest, UnreadableScriptIsReported) {
  fs::create_directories(dir_ / "work/folder.pnt");
  for (const char* name : {"nosuch.pnt", "folder.pnt"}) {
    const RunResult r = Run(PINOTARU_EXE, {name});
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, U(std::string("起動ファイル「") + name + "」が読込めません。\n"));
    EXPECT_NE(r.exitCode, 0);
  }
}

// A display no server answers on: one line naming it and the way to run
// without one, exit 1 (no abort, no note from the platform layer).
TEST_F(RuntimeTest, DisplayThatCannotBeOpenedIsReported) {
  int number = 150;
  auto taken = [](int n) {
    return fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock");
  };
  while (number < 1000 && taken(number)) ++number;
  const std::string display = ":" + std::to_string(number);
  Write("work/hello.pnt", "「こんにちは」と言う。\n");
  QProcessEnvironment env = Environment();
  for (const char* name : {"PINOTARU_HEADLESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
    env.remove(name);
  env.insert("DISPLAY", QString::fromStdString(display));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(QString::fromStdString(Path("work")));
  process.start(QString::fromStdString(PINOTARU_EXE), {"hello.pnt"});
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
  EXPECT_EQ(process.readAllStandardError().toStdString(),
            U("ディスプレイ\"") + display +
                U("\"に接続できません。ディスプレイなしで動かすには PINOTARU_HEADLESS=1 を指定してください。\n"));
}

TEST_F(RuntimeTest, CommandLineComesFromTheStartedScript) {
  Write("work/sub/x.pnt", "「{コマンドライン引数}」と言う。\n「{母艦のパス}」と言う。\n");
  const RunResult r = Run(PINOTARU_EXE, {"-debug", "sub/x.pnt", "extra"});
  const std::string folder = fs::canonical(dir_ / "work/sub").string() + "/";
  EXPECT_EQ(r.out, "sub/x.pnt\nextra\n" + folder + "\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(RuntimeTest, ExitLabelRunsOnceAndPreventCloseKeepsTheProgram) {
  Write("work/exit.pnt",
        "後始末に終了処理設定。\n"
        "「本文」と言う。\n"
        "待機\n"
        "*後始末\n"
        "「後始末」と言う。\n"
        "終了不可能は1\n"
        "0.2秒後に、再開へ飛ぶタイマー設定\n"
        "戻る\n"
        "*再開\n"
        "「再開」と言う。\n"
        "終了不可能は0\n"
        "おわり\n");
  const RunResult r = Run(PINOTARU_EXE, {"exit.pnt"});
  if (r.err.find(U("まだ使えません")) != std::string::npos) GTEST_SKIP() << "終了処理設定 is not built yet";
  EXPECT_EQ(r.out, U("本文\n後始末\n再開\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

// Reads standard output until it holds `text` (UTF-8), for at most 10 s.
bool WaitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text) {
  QElapsedTimer timer;
  timer.start();
  while (!seen.contains(text) && timer.elapsed() < 10000) {
    process.waitForReadyRead(100);
    seen += process.readAllStandardOutput();
    QCoreApplication::processEvents();
  }
  return seen.contains(text);
}

bool SendMacro(const QString& socketPath, const QByteArray& macro) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(2000)) return false;
  socket.write(macro);
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return true;
}

TEST_F(RuntimeTest, MacrosReachARunningProgram) {
  const std::string prog = MakeProgram("ipcprog", {});
  Write("work/wait.pnt", "「待つ前」と言う。\n20秒待つ\n「待った後」と言う。\n");
  // The companion editor, listening where the runtime looks for it.
  QLocalServer editor;
  ASSERT_TRUE(editor.listen(QString::fromStdString(Path("run/pinopad.command"))));

  QProcess process;
  Start(process, prog, {"wait.pnt"});
  QByteArray seen;
  ASSERT_TRUE(WaitForOutput(process, seen, "\xE5\xBE\x85\xE3\x81\xA4\xE5\x89\x8D"));  // 待つ前
  const QString socketPath = QString::fromStdString(Path("run/ipcprog.command"));

  // "line" shows the running line: the wait is on line 2.
  ASSERT_TRUE(SendMacro(socketPath, "line\r\n"));
  EXPECT_TRUE(WaitForOutput(process, seen, "\xE5\xAE\x9F\xE8\xA1\x8C\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\xB3:2\n"))
      << seen.toStdString();  // 実行ライン:2

  // "line pinopad" sends the line to the editor instead.
  ASSERT_TRUE(SendMacro(socketPath, "line pinopad"));  // no line break: ends with the connection
  QByteArray received;
  QElapsedTimer timer;
  timer.start();
  while (!received.contains('\n') && timer.elapsed() < 10000) {
    if (!editor.waitForNewConnection(100)) continue;
    QLocalSocket* peer = editor.nextPendingConnection();
    while (!received.contains('\n') && timer.elapsed() < 10000) {
      peer->waitForReadyRead(100);
      received += peer->readAll();
    }
  }
  EXPECT_EQ(received, "row 2\n");

  // "break" ends the program; the rest of the script never runs.
  ASSERT_TRUE(SendMacro(socketPath, "break\n"));
  ASSERT_TRUE(process.waitForFinished(10000));
  seen += process.readAllStandardOutput();
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_FALSE(seen.contains("\xE5\xBE\x85\xE3\x81\xA3\xE3\x81\x9F"));  // 待った
  EXPECT_FALSE(fs::exists(dir_ / "run/ipcprog.command"));
}

TEST_F(RuntimeTest, MacrosStillArriveOnceTheWindowLayerHasLoaded) {
  // A copy of the runtime in another folder: it finds its window layer
  // where it was built. The part loads the layer while the socket listens.
  const std::string prog = MakeProgram("ipcprog", {});
  Write("work/part.pnt", "「甲」を、ボタンとして作成。\n「作った」と言う。\n20秒待つ\n「待った後」と言う。\n");
  QProcess process;
  Start(process, prog, {"part.pnt"});
  QByteArray seen;
  ASSERT_TRUE(WaitForOutput(process, seen, "\xE4\xBD\x9C\xE3\x81\xA3\xE3\x81\x9F")) << seen.toStdString();  // 作った
  const QString socketPath = QString::fromStdString(Path("run/ipcprog.command"));
  ASSERT_TRUE(SendMacro(socketPath, "line\n"));
  EXPECT_TRUE(WaitForOutput(process, seen, "\xE5\xAE\x9F\xE8\xA1\x8C\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\xB3:3\n"))
      << seen.toStdString();  // 実行ライン:3
  ASSERT_TRUE(SendMacro(socketPath, "break\n"));
  ASSERT_TRUE(process.waitForFinished(10000));
  seen += process.readAllStandardOutput();
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_FALSE(seen.contains("\xE5\xBE\x85\xE3\x81\xA3\xE3\x81\x9F"));  // 待った
  EXPECT_FALSE(fs::exists(dir_ / "run/ipcprog.command"));
}

TEST_F(RuntimeTest, NobodyListeningForTheEditorIsNoError) {
  Write("work/wait.pnt", "「待つ前」と言う。\n20秒待つ\n");
  const std::string prog = MakeProgram("ipcprog", {});
  QProcess process;
  Start(process, prog, {"wait.pnt"});
  QByteArray seen;
  ASSERT_TRUE(WaitForOutput(process, seen, "\xE5\xBE\x85\xE3\x81\xA4\xE5\x89\x8D"));  // 待つ前
  ASSERT_TRUE(SendMacro(QString::fromStdString(Path("run/ipcprog.command")), "break pinopad\n"));
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardError(), "");
}

}  // namespace
}  // namespace pino

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
