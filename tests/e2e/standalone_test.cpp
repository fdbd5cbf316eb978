// A script that writes stand-alone programs of itself, and those programs run
// from another folder. Each run is headless, in a folder of its own, with its
// own temporary and runtime folders, and bounded in time.
//
// Literals are CP932; the runtime prints UTF-8, so expected texts go through
// U().
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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

std::string U(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

struct Result {
  int exitCode = -1;
  std::string out, err;  // UTF-8
};

class StandAloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pino_standalone_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* sub : {"tmp", "run", "build", "other", "work"}) fs::create_directories(dir_ / sub);
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Runs exe with the given working folder (relative to the test folder).
  Result Run(const std::string& exe, const std::vector<std::string>& args, const std::string& workDir) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PINOTARU_HEADLESS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(Path("tmp")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path("run")));
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(platform::Cp932ToUtf8(a));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(Path(workDir)));
    process.start(QString::fromStdString(exe), list);
    process.closeWriteChannel();
    Result r;
    if (!(process.waitForStarted(30000) && process.waitForFinished(30000))) process.kill();
    process.waitForFinished(5000);
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
  }

  fs::path dir_;
};

// Beside its data files the script packs them and writes two programs of
// itself; as a program (no memo.txt beside it) it reads them back.
const char kSelfPackingScript[] =
    "「memo.txt」が存在するか。\n"
    "もし、それ=1ならば作成側へ飛ぶ。違えば実行側へ飛ぶ。\n"
    "*作成側\n"
    "「memo.txt,MEMO.TXT,1{改行}表ソ.txt」を「data.fmx」へファイル合成。\n"
    "「秘密の表ソ」を「secret.dat」へ暗号化して保存。\n"
    "「app.pnt」と「data.fmx{改行}secret.dat」から「app」へぴのたる実行ファイル作成。\n"
    "「app.pnt」と「data.fmx{改行}secret.dat」から「mini」へぴのたるミニ実行ファイル作成。\n"
    "「作成しました」と言う。\n"
    "おわり\n"
    "*実行側\n"
    "「data.fmx」から「memo.txt」を合成ファイル取り出す。\n"
    "それを言う。\n"
    "「data.fmx」から「表ソ.txt」を合成ファイル取り出す。\n"
    "それを言う。\n"
    "Sに「secret.dat」を暗号解除して読込。\n"
    "Sを言う。\n";

TEST_F(StandAloneTest, ScriptWritesProgramsOfItselfThatRunElsewhere) {
  Write("build/app.pnt", kSelfPackingScript);
  Write("build/memo.txt", "メモの中身");
  // The script's file names reach the OS as UTF-8.
  Write("build/" + U("表ソ.txt"), "ソの表");

  const Result built = Run(PINOTARU_EXE, {"app.pnt"}, "build");
  ASSERT_EQ(built.out, U("作成しました\n")) << built.err;
  EXPECT_EQ(built.err, "");
  EXPECT_EQ(built.exitCode, 0);
  // The temporary container went with the run.
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));

  // ファイル合成's output reads back entry by entry.
  TFileMixReader joined(Path("build/data.fmx"));
  std::string text;
  ASSERT_TRUE(joined.GetString("memo.txt", text));
  EXPECT_EQ(text, "メモの中身");
  ASSERT_TRUE(joined.GetString("表ソ.TXT", text));
  EXPECT_EQ(text, "ソの表");
  EXPECT_EQ(joined.Hash().Count(), 2);

  for (const char* name : {"app", "mini"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat(Path(std::string("build/") + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The runtime followed by the container: the runtime's own bytes first.
    EXPECT_EQ(ExeImageSize(Path(std::string("build/") + name)), fs::file_size(PINOTARU_EXE));

    const std::string copy = Path(std::string("other/") + name);
    fs::copy_file(dir_ / "build" / name, copy);
    const Result r = Run(copy, {}, "work");
    EXPECT_EQ(r.out, U("メモの中身\nソの表\n秘密の表ソ\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  }
}

TEST_F(StandAloneTest, ProgramsWrittenByAProgramCarryOneContainer) {
  // A program writes a program: the new one holds the runtime and its own
  // container only, and runs its own script.
  Write("build/maker.pnt", "「child.pnt」と「」から「child」へぴのたる実行ファイル作成。\n");
  Write("build/child.pnt", "「子の台本」と言う。\n");
  const Result made = Run(PINOTARU_EXE, {"maker.pnt"}, "build");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  fs::copy_file(dir_ / "build/child", dir_ / "build/child1");
  Write("build/maker2.pnt", "「grand.pnt」と「」から「grand」へぴのたる実行ファイル作成。\n");
  Write("build/grand.pnt", "「孫の台本」と言う。\n");
  const Result made2 = Run(Path("build/child1"), {"-run", "maker2.pnt"}, "build");
  ASSERT_EQ(made2.exitCode, 0) << made2.err;
  EXPECT_EQ(ExeImageSize(Path("build/grand")), fs::file_size(PINOTARU_EXE));
  EXPECT_EQ(Run(Path("build/grand"), {}, "work").out, U("孫の台本\n"));
}

}  // namespace
}  // namespace pino
