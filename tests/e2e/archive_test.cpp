// The archive commands run by the built runtime: 解凍 of archives made by
// other tools, the errors of formats without a library or without packing,
// and self-extracting programs that run in another folder. Every run is
// headless in a folder of its own; scripts are CP932, as the literals here.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 60000;
const std::string kData = std::string(PINO_TEST_DATA) + "/arclib/";

std::string U(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every regular file below a folder: relative UTF-8 name → bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadBytes(e.path());
  }
  return out;
}

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class ArchiveCommandsTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/pino_arc_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "work");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Work(const std::string& cp932Name) const { return dir_ / "work" / U(cp932Name); }
  void Write(const fs::path& path, const std::string& bytes) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  bool Shell(const std::string& cp932Command) const {
    const std::string command = "cd '" + (dir_ / "work").string() + "' && { " + U(cp932Command) + "; } >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  RunResult RunProgram(const std::string& exe, const QStringList& args, const fs::path& cwd) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PINOTARU_HEADLESS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString((dir_ / "tmp").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_ / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(cwd.string()));
    process.start(QString::fromStdString(exe), args);
    process.closeWriteChannel();
    RunResult r;
    if (!(process.waitForStarted(kRunTimeoutMs) && process.waitForFinished(kRunTimeoutMs))) process.kill();
    process.waitForFinished(5000);
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
  }

  // Runs a CP932 script in the work folder at the low security level.
  RunResult Script(const std::string& cp932Script) const {
    const fs::path script = dir_ / "work" / "case.pnt";
    Write(script, cp932Script);
    return RunProgram(PINOTARU_EXE, {QString::fromStdString(script.string()), "-security", "low"}, dir_ / "work");
  }

  // Nothing the commands made for themselves is left in the temporary
  // folders.
  bool NoTemporaryLeft() const {
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "tmp")) {
      if (e.is_regular_file()) return false;
    }
    return true;
  }

  fs::path dir_;
};

// The source tree the tool-made archives hold: Japanese names, one with a
// trail byte 0x5C.
void MakeTree(const ArchiveCommandsTest& t, const fs::path& root) {
  t.Write(root / U("表") / U("ソ.txt"), "source\r\n");
  t.Write(root / U("表") / U("日本語.dat"), std::string("\0\1\2\xff", 4));
  t.Write(root / "plain.txt", "plain");
}

TEST_F(ArchiveCommandsTest, ExtractsArchivesMadeByOtherTools) {
  MakeTree(*this, Work("src"));
  ASSERT_TRUE(Shell("cd src && zip -q -r ../a.zip 表 plain.txt && 7zz a -bd ../a.7z 表 plain.txt && "
                    "gcab -c -z ../a.cab 表/ソ.txt 表/日本語.dat plain.txt && bsdtar -czf ../a.tgz 表 plain.txt"));
  fs::copy_file(kData + "lh5.lzh", Work("b.lzh"));
  const RunResult r = Script(
      "「a.zip」を「出/zip」へ解凍。\r\n「a.7z」を「出/7z」へ解凍。\r\n「a.cab」を「出/cab」へ解凍。\r\n"
      "「a.tgz」を「出/tgz」へ解凍。\r\n"
      "' Without an extension the name is an LHA archive.\r\n「b」を「出/lzh」へ解凍。\r\n「済」と言う。\r\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto expected = Files(Work("src"));
  for (const char* format : {"zip", "7z", "cab", "tgz"}) {
    EXPECT_EQ(Files(Work("出") / format), expected) << format;
  }
  EXPECT_EQ(ReadBytes(Work("出/lzh/表/ソ.txt")).substr(0, 10), "hello lh5 ");
}

TEST_F(ArchiveCommandsTest, PackingAFormatWithoutPackingKeepsTheArchive) {
  Write(Work("x.rar"), "existing");
  Write(Work("a.txt"), "a");
  const RunResult r = Script("「a.txt」を「x.rar」へ圧縮。\r\n");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(U("ファイル圧縮のエラー。コマンドライン=")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(U("この形式では書庫ファイルの作成をサポートしておりません。")), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(Work("x.rar")), "existing");
  EXPECT_EQ(Files(dir_ / "work").size(), 3u);  // x.rar, a.txt and the script: nothing set aside is left
}

TEST_F(ArchiveCommandsTest, SelfExtractingProgramFromAReadyArchiveRunsElsewhere) {
  fs::copy_file(kData + "lh5.lzh", Work("verylongname.lzh"));
  fs::create_directories(Work("target"));
  const RunResult r = Script(
      "「verylongname.lzh」を「target/prog.exe」へ自己解凍書庫作成。\r\n「verylongname.lzh」を「ref」へ解凍。\r\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(Work("verylong.exe")));
  const fs::path program = Work("target/prog.exe");
  ASSERT_TRUE(fs::exists(program));
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  // Copied to another folder and run there, it gives the same files.
  fs::create_directories(dir_ / "elsewhere");
  fs::copy_file(program, dir_ / "elsewhere" / "prog.exe");
  const RunResult listed = RunProgram((dir_ / "elsewhere" / "prog.exe").string(), {"-l"}, dir_ / "elsewhere");
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(U("表/ソ.txt")), std::string::npos) << listed.out;
  const RunResult run = RunProgram((dir_ / "elsewhere" / "prog.exe").string(), {"out"}, dir_ / "elsewhere");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(U("表/ソ.txt")), std::string::npos) << run.out;
  EXPECT_EQ(Files(dir_ / "elsewhere" / "out"), Files(Work("ref")));
  EXPECT_FALSE(Files(Work("ref")).empty());
  // A program whose archive is broken says so and fails.
  Write(dir_ / "broken.exe", ReadBytes(program).substr(0, fs::file_size(program) - 20));
  fs::permissions(dir_ / "broken.exe", static_cast<fs::perms>(0755));
  const RunResult broken = RunProgram((dir_ / "broken.exe").string(), {"bout"}, dir_);
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_FALSE(broken.err.empty());
}

TEST_F(ArchiveCommandsTest, ProgramNamedAsExpectedIsKeptAndNamesAreCutWhole) {
  fs::copy_file(kData + "lh5.lzh", Work("a日本語日本.lzh"));
  const RunResult r = Script("「a日本語日本.lzh」を「a日本語.exe」へ自己解凍書庫作成。\r\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(Work("a日本語.exe")));
  EXPECT_EQ(ReadBytes(Work("a日本語.exe")).substr(fs::file_size(Work("a日本語.exe")) - fs::file_size(kData + "lh5.lzh")),
            ReadBytes(kData + "lh5.lzh"));
}

TEST_F(ArchiveCommandsTest, TargetInAMissingFolderLeavesNoProgram) {
  fs::copy_file(kData + "lh5.lzh", Work("verylongname.lzh"));
  const RunResult r = Script("「verylongname.lzh」を「無い/x.exe」へ自己解凍書庫作成。\r\n");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(U("ファイル\"無い/x.exe\"の、読み込みか書き込みに、失敗しました。")), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Work("verylong.exe")));
  EXPECT_FALSE(fs::exists(Work("無い")));
  EXPECT_TRUE(NoTemporaryLeft());
}

// Round trips through 圧縮 need our libraries' packing; they run once it is
// there.
TEST_F(ArchiveCommandsTest, CompressThenExtractRoundTrips) {
  MakeTree(*this, Work("src"));
  Write(Work("外/外の.txt"), "outside");
  for (const char* ext : {".lzh", ".zip", ".cab", ".tgz", ".7z"}) {
    const std::string e(ext);
    const RunResult r = Script("「" + (dir_ / "work").string() + "/外/外の.txt\r\n" + (dir_ / "work").string() +
                               "/src/表/ソ.txt\r\n" + (dir_ / "work").string() + "/src/表/日本語.dat」を「arc" + e +
                               "」へ圧縮。\r\n「arc" + e + "」を「back" + e + "」へ解凍。\r\n");
    ASSERT_EQ(r.exitCode, 0) << ext << ": " << r.err;
    // The files under the longest line's folder come back by name, the one
    // outside it under its full path without the root.
    EXPECT_EQ(ReadBytes(Work("back" + e) / U("ソ.txt")), "source\r\n") << ext;
    EXPECT_EQ(ReadBytes(Work("back" + e) / fs::relative(Work("外/外の.txt"), "/")), "outside") << ext;
  }
  const RunResult bare = Script("「" + (dir_ / "work").string() + "/src/plain.txt」を「noext」へ圧縮。\r\n");
  ASSERT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_TRUE(fs::exists(Work("noext.lzh")));
}

TEST_F(ArchiveCommandsTest, SelfExtractingProgramFromAList) {
  MakeTree(*this, Work("src"));
  const std::string src = (dir_ / "work" / "src").string();
  const RunResult r = Script("「" + src + "/plain.txt\r\n" + src + "/表/ソ.txt」を「list.exe」へ自己解凍書庫作成。\r\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RunResult run = RunProgram(Work("list.exe").string(), {"out"}, dir_ / "work");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(Work("out/plain.txt")), "plain");
  EXPECT_TRUE(NoTemporaryLeft());
}

// 圧縮 that cannot pack a listed file (here a pipe) fails naming it, and the
// archive that was there keeps every byte; nothing set aside is left.
TEST_F(ArchiveCommandsTest, FailedPackKeepsTheOldArchive) {
  Write(Work("a.txt"), "a");
  ASSERT_EQ(Script("「a.txt」を「old.zip」へ圧縮。\r\n").exitCode, 0);
  const std::string before = ReadBytes(Work("old.zip"));
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(mkfifo(Work("pipe").c_str(), 0644), 0);
  const RunResult r = Script("「a.txt\r\npipe」を「old.zip」へ圧縮。\r\n");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(U("ファイル\"pipe\"を読めません。")), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(Work("old.zip")), before);
  const auto entries = std::distance(fs::directory_iterator(dir_ / "work"), fs::directory_iterator());
  EXPECT_EQ(entries, 4);  // a.txt, pipe, old.zip and the script
}

// 解凍 of a ZIP cut short inside an entry: the error line names the entry,
// and the older file of its name stays; no partial or temporary file is left.
TEST_F(ArchiveCommandsTest, TruncatedEntryLeavesTheOlderFile) {
  Write(Work("mk.py"),
        "import os, zipfile\n"
        "with zipfile.ZipFile('whole.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('small.txt', 'small')\n"
        "    z.writestr('big.bin', os.urandom(200000))\n"
        "open('cut.zip', 'wb').write(open('whole.zip', 'rb').read()[:120000])\n"
        "os.makedirs('out')\n"
        "open('out/big.bin', 'w').write('older')\n"
        "os.utime('out/big.bin', (0, 0))\n");
  ASSERT_TRUE(Shell("python3 mk.py"));
  const RunResult r = Script("「cut.zip」を「out」へ解凍。\r\n");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(U("解凍のエラー。解凍先\"out\"、解凍元\"cut.zip\"。")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(U("壊れた項目\"big.bin\"は展開しませんでした。")), std::string::npos) << r.err;
  const auto files = Files(Work("out"));
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(files.count("small.txt") ? files.at("small.txt") : "", "small");
  EXPECT_EQ(files.count("big.bin") ? files.at("big.bin") : "", "older");
}

// Every symbolic link below a folder that leads outside it.
std::vector<std::string> LinksLeadingOut(const fs::path& folder) {
  std::vector<std::string> out;
  const fs::path root = fs::canonical(folder);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_symlink()) continue;
    const std::string rel = fs::weakly_canonical(e.path()).lexically_relative(root).string();
    if (rel.empty() || rel.compare(0, 2, "..") == 0) out.push_back(e.path().string());
  }
  return out;
}

// Links that lead out of the destination, through ".", "..", doubled
// separators, chains and absolute targets, are refused by name by 解凍 and
// by the self-extractor alike; nothing is made outside.
TEST_F(ArchiveCommandsTest, LinksThatLeadOutAreRefusedByExtractAndSelfExtractor) {
  Write(Work("mk.py"),
        "import io, tarfile, zipfile\n"
        "items = [('a', '.'), ('b', 'a/..'), ('x/./y', '../../esc_target'), ('x//z', '../../esc_target2'),\n"
        "         ('c1', '.'), ('c2', 'c1'), ('c3', 'c2/..'), ('abs', '/tmp'), ('c1/through.txt', None),\n"
        "         ('ok.txt', None), ('in', 'ok.txt')]\n"
        "with tarfile.open('links.tar', 'w', format=tarfile.PAX_FORMAT) as t:\n"
        "    for name, target in items:\n"
        "        info = tarfile.TarInfo(name)\n"
        "        if target is None:\n"
        "            info.size = len(name)\n"
        "            t.addfile(info, io.BytesIO(name.encode()))\n"
        "        else:\n"
        "            info.type = tarfile.SYMTYPE\n"
        "            info.linkname = target\n"
        "            t.addfile(info)\n"
        "with zipfile.ZipFile('links.zip', 'w') as z:\n"
        "    for name, target in items:\n"
        "        if target is None:\n"
        "            z.writestr(name, name)\n"
        "        else:\n"
        "            info = zipfile.ZipInfo(name)\n"
        "            info.create_system = 3\n"
        "            info.external_attr = 0o120777 << 16\n"
        "            z.writestr(info, target)\n");
  ASSERT_TRUE(Shell("python3 mk.py && mkdir -p sub/sfx"));
  const char* refused[] = {"b", "x/./y", "x//z", "c3", "abs", "c1/through.txt"};
  auto check = [&](const fs::path& out, const std::string& err, const std::string& what) {
    for (const char* name : refused) {
      EXPECT_NE(err.find(U("危険なパスの項目\"" + std::string(name) + "\"は展開しませんでした。")), std::string::npos)
          << what << ": " << name << " in " << err;
    }
    EXPECT_EQ(LinksLeadingOut(out), std::vector<std::string>{}) << what;
    EXPECT_EQ(ReadBytes(out / "ok.txt"), "ok.txt") << what;
    EXPECT_TRUE(fs::is_symlink(out / "in") && fs::is_symlink(out / "c2")) << what;
  };
  for (const char* archive : {"links.tar", "links.zip"}) {
    const RunResult r = Script("「" + std::string(archive) + "」を「sub/" + archive + "」へ解凍。\r\n");
    EXPECT_NE(r.exitCode, 0);
    check(Work("sub") / archive, r.err, archive);
  }
  // The self-extractor: our program with the tar behind it.
  const fs::path program = dir_ / "work" / "sub" / "sfx" / "links.exe";
  Write(program, ReadBytes(fs::path(PINOTARU_EXE).parent_path() / "pinotaru-sfx") + ReadBytes(Work("links.tar")));
  fs::permissions(program, static_cast<fs::perms>(0755));
  const RunResult run = RunProgram(program.string(), {"out"}, program.parent_path());
  EXPECT_EQ(run.exitCode, 1);
  check(program.parent_path() / "out", run.err, "self-extractor");
  // Nothing was made beside the destinations, nor above them.
  std::vector<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("esc_target", 0) == 0) made.push_back(e.path().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{});
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(Work("sub"))) beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"links.tar", "links.zip", "sfx"}));
}

}  // namespace
}  // namespace pino
