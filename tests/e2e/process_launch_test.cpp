// Starting programs, scripts and documents from a script: the runtime is run
// as a program; small helpers record the arguments and the folder they got,
// and a recording script stands in for the desktop's opener. Nothing starts
// a real desktop program.
//
// Literals are CP932; the runtime's standard output is UTF-8.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "system/exe_overlay.h"
#include "system/file_mix.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

std::string U(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

class ProcessLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pino_launch_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* d : {"tmp", "run", "work"}) fs::create_directories(dir_ / d);
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes, bool executable = false) const {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
    return p.string();
  }
  // Waits up to ten seconds for the file, then its text.
  std::string WaitForFile(const std::string& name, size_t lines = 0) const {
    const fs::path p = dir_ / name;
    for (int i = 0; i < 200; ++i) {
      if (fs::exists(p)) {
        std::stringstream text;
        text << std::ifstream(p, std::ios::binary).rdbuf();
        const std::string s = text.str();
        if (!s.empty() && static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) >= lines) return s;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "(none)";
  }

  // Runs the runtime headless in work/; returns its standard output (UTF-8).
  std::string Run(const std::string& exe, const std::vector<std::string>& args, const std::string& opener = "") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PINOTARU_HEADLESS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(Path("tmp")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path("run")));
    if (opener.empty()) {
      env.remove("PINOTARU_OPENER");
    } else {
      env.insert("PINOTARU_OPENER", QString::fromStdString(opener));
    }
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(U(a));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(Path("work")));
    process.start(QString::fromStdString(exe), list);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForStarted(30000) && process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
  }

  // A helper that writes its folder and arguments (joined by "|") to
  // out.txt beside itself, after `delay` seconds.
  std::string Helper(const std::string& name, const std::string& delay = "0") const {
    return Write(name,
                 "#!/usr/bin/python3\n"
                 "import os, sys, time\n"
                 "time.sleep(" + delay + ")\n"
                 "out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'out.txt')\n"
                 "open(out + '.part', 'w').write(os.getcwd() + '\\n' + '|'.join(sys.argv[1:]) + '\\n')\n"
                 "os.rename(out + '.part', out)\n",
                 true);
  }

  fs::path dir_;
};

TEST_F(ProcessLaunchTest, ProgramPathWithBlanksGetsItsArgumentsExactly) {
  const std::string helper = Helper("dir with blanks/rec tool");
  Write("work/go.pnt", "『\"" + helper + "\" \"a \\\"b\\\"\" c\\d ; \"$(touch pwned)\" 'q' 表ソ』を起動。\n");
  Run(PINOTARU_EXE, {"go.pnt"});
  const std::string work = fs::canonical(dir_ / "work").string();
  EXPECT_EQ(WaitForFile("dir with blanks/out.txt"), U(work + "\na \"b\"|c\\d|;|$(touch pwned)|'q'|表ソ\n"));
  EXPECT_FALSE(fs::exists(dir_ / "work/pwned"));
}

TEST_F(ProcessLaunchTest, LaunchAndWaitReturnsAfterTheProgramEndedWhileTimersRun) {
  Helper("work/slow.py", "1");
  Write("work/wait.pnt",
        "0.2秒後に、発火へ飛ぶタイマー設定\n"
        "『./slow.py x \"y z\"』を起動して終了まで待機。\n"
        "「out.txt」が存在するか。\n"
        "「後:{それ}」と言う。\n"
        "終わる\n"
        "*発火\n"
        "「発火」と言う。\n"
        "戻る\n");
  const auto start = std::chrono::steady_clock::now();
  // The timer's label runs at the first turn after it fired: before the
  // statement after the wait, so the timer fired while the program ran.
  EXPECT_EQ(Run(PINOTARU_EXE, {"wait.pnt"}), U("発火\n後:1\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(WaitForFile("work/out.txt").substr(0, 1), "/");
}

TEST_F(ProcessLaunchTest, ScriptStartsASecondRuntimeWithItsWords) {
  Write("work/child.pnt", "「{コマンドライン引数}」を「res.txt」へ保存。\n");
  Write("work/sub/go.pnt", "『../child.pnt 一 \"二 三\"』を起動。\n");
  Run(PINOTARU_EXE, {"sub/go.pnt"});
  EXPECT_EQ(WaitForFile("work/res.txt", 2), fs::canonical(dir_ / "work").string() + "/sub/../child.pnt\r\n一\r\n二 三");
}

TEST_F(ProcessLaunchTest, PackedProgramStartsTheNamedScriptWithItsContainer) {
  // The packed program starts its packed child.pnt and ends at once.
  TFileMixWriter writer;
  const std::vector<std::pair<std::string, std::string>> entries{
      {"pinotaru.pnt",
       "『child.pnt -security low』を起動。\r\n"
       "「親」と言う。\r\n"},
      {"CHILD.PNT", "「data.txt」を読む。\r\n「子:{それ}:{コマンドライン引数}」を『" + Path("work/res.txt") + "』へ保存。\r\n"},
      {"DATA.TXT", "梱包データ"},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    writer.AddFile(Write("payload" + std::to_string(i), entries[i].second), entries[i].first, i == 0 ? 1 : 0);
  }
  ASSERT_TRUE(writer.SaveToFile(Path("prog.fmx")));
  ASSERT_TRUE(JoinExeAndContainer(Path("prog"), PINOTARU_EXE, Path("prog.fmx")));
  EXPECT_EQ(Run(Path("prog"), {}), U("親\n"));
  const std::string res = WaitForFile("work/res.txt");
  // The child ran child.pnt (not the packed main script again), read the
  // packed data file through the container copy it was handed, and got its
  // words (here the security level its file write needs) after them.
  EXPECT_EQ(res.rfind("子:梱包データ:", 0), 0u) << res;
  EXPECT_NE(res.find("\r\n-resource\r\n"), std::string::npos) << res;
  EXPECT_NE(res.find("\r\n-security\r\nlow"), std::string::npos) << res;
  // The copies of the container and of the script stay in the system
  // temporary folder, private; this run's own folder went with it.
  auto childRunning = [this] {
    for (const auto& e : fs::directory_iterator(dir_ / "tmp")) {
      if (e.path().filename().string().rfind("pinotaru-", 0) == 0) return true;
    }
    return false;
  };
  for (int i = 0; i < 100 && childRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int copies = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "tmp")) {
    EXPECT_EQ(e.path().filename().string().rfind("pinotaru-", 0), std::string::npos);
    {
      ++copies;
      EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  EXPECT_EQ(copies, 2);
}

TEST_F(ProcessLaunchTest, OpenerGetsExactlyOneArgument) {
  const std::string opener = Write("opener.sh",
                                   "#!/bin/sh\n"
                                   "{ echo \"$#:$1\"; } >> \"$(dirname \"$0\")/opened.txt\"\n",
                                   true);
  Write("work/my doc.txt", "x");
  fs::create_directories(dir_ / "work/a folder");
  Write("work/open.pnt",
        "『https://example.com/a?b=1&c=2』を起動。\n"
        "『my doc.txt』を起動。\n"
        "『a folder』をエクスプローラーで開く。\n");
  Run(PINOTARU_EXE, {"open.pnt"}, opener);
  std::string text = WaitForFile("opened.txt", 3);
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"1:a folder", "1:https://example.com/a?b=1&c=2", "1:my doc.txt"}));
}

TEST_F(ProcessLaunchTest, ProgramThatCannotStartLeavesAWarning) {
  Write("work/bad.pnt", "『no-such-program-here x』を起動。\n『no-such-program-here』を起動して終了まで待機。\n「続く」と言う。\n");
  EXPECT_EQ(Run(PINOTARU_EXE, {"bad.pnt"}, Path("no-opener")), U("続く\n"));
}

}  // namespace
}  // namespace pino
