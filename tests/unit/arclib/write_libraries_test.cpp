// Our archiver libraries' writing side: archives made from a tree checked by
// independent tools and read back by our read side; update, freshen and
// delete; failures that leave the old archive as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <vector>

#include "arc_test_util.h"
#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arclib.h"
#include "archive/arclib/lha_writer.h"
#include "archive/arclib/libraries.h"

namespace pino::arclib {
namespace {

using testing::Exists;
using testing::HaveTool;
using testing::Os;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::Tree;
using testing::WriteFile;

std::map<std::string, std::string> Files(const std::map<std::string, std::string>& tree) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : tree) {
    if (name.back() != '/') out[name] = bytes;
  }
  return out;
}

// The tree of the round trips: 表 and ソ (trail byte 0x5C) in folders and
// files, a dot-file, an empty file, a large compressible and a random file.
const std::map<std::string, std::string>& SourceTree() {
  static const std::map<std::string, std::string> tree = [] {
    std::map<std::string, std::string> t;
    t["表/ソ.txt"] = "ソース表\r\n";
    t["表/ソ/深い表.txt"] = "deep";
    t[".dot"] = "hidden";
    t["空.txt"] = "";
    std::string big;
    while (big.size() < 3 * 1024 * 1024) big += "line " + std::to_string(big.size() % 977) + " 表ソ\n";
    t["big.txt"] = big;
    std::mt19937 rng(42);
    std::string random(1024 * 1024, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    t["表/random.bin"] = random;
    return t;
  }();
  return tree;
}

int RunLib(const char* file, const char* entry, const std::string& line, std::string* message = nullptr) {
  ModuleHandle m = LoadLibrary(file);
  EXPECT_NE(m, nullptr) << file;
  if (m == nullptr) return -1;
  const CommandFn* fn = m->Find<CommandFn>(entry);
  EXPECT_NE(fn, nullptr) << entry;
  std::vector<char> out(4096, 'x');
  const int r = (*fn)(0, line, out.data(), static_cast<uint32_t>(out.size()));
  if (message != nullptr) *message = out.data();
  return r;
}

struct Format {
  const char* name;
  const char* file;
  const char* entry;
  // The line that packs every file of base (the wrapper's form), with %a
  // for the archive and %b for the base folder.
  const char* packLine;
  const char* extractLib;
  const char* extractEntry;
  const char* extractLine;  // %a archive, %o destination
  const char* tool;         // the independent check, run in the folder
};

std::string Fill(std::string text, const std::string& archive, const std::string& other) {
  for (size_t at; (at = text.find("%a")) != std::string::npos;) text.replace(at, 2, archive);
  for (size_t at; (at = text.find("%b")) != std::string::npos;) text.replace(at, 2, other);
  for (size_t at; (at = text.find("%o")) != std::string::npos;) text.replace(at, 2, other);
  return text;
}

const Format kFormats[] = {
    {"zip", "ZIP32J.DLL", "Zip", "-r \"%a\" \"%b\\\" \"*.*\"", "UNZIP32.DLL", "UnZip", "-x \"%a\" \"%o\\\"",
     "unzip -t a.zip"},
    {"7z", "7-zip32.dll", "SevenZip", "u -r \"-o%b\\\" \"%a\" \"*\"", "7-zip32.dll", "SevenZip",
     "x \"-o%o\\\" \"%a\"", "7zz t a.7z"},
    {"tgz", "TAR32.DLL", "Tar", "c -z9 -f \"%a\" -o \"%b\\\" \"表\" \"big.txt\" \".dot\" \"空.txt\"", "TAR32.DLL",
     "Tar", "x -f \"%a\" -o \"%o\\\"", "tar -tvzf a.tgz"},
    {"tbz", "TAR32.DLL", "Tar", "c -B -f \"%a\" -o \"%b\\\" \"表\" \"big.txt\" \".dot\" \"空.txt\"", "TAR32.DLL",
     "Tar", "x -f \"%a\" -o \"%o\\\"", "tar -tvjf a.tbz"},
    {"lzh", "UNLHA32.DLL", "Unlha", "u -+ -r2 -x1 \"%a\" \"%b\\\" \"*.*\"", "UNLHA32.DLL", "Unlha",
     "x -+ -jse1 -jso1 \"%a\" \"%o\\\"", "lhasa t a.lzh"},
    {"cab", "CAB32.DLL", "Cab", "-a -r \"%a\" \"%b\\\" \"*.*\"", "CAB32.DLL", "Cab", "-x \"%a\" \"%o\\\"",
     "cabextract -t a.cab"},
};

TEST(ArcWrite, RoundTripsThroughToolsAndOurReader) {
  TempDir dir;
  for (const auto& [name, bytes] : SourceTree()) WriteFile(dir / ("src/" + name), bytes);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string archive = dir / (std::string("a.") + f.name);
    std::string message;
    ASSERT_EQ(RunLib(f.file, f.entry, Fill(f.packLine, archive, dir / "src"), &message), 0) << message;
    EXPECT_TRUE(Shell(dir.path(), f.tool));
    if (std::string(f.name) == "cab") {
      // The raw names: CP932 with "\\" between folders.
      ASSERT_TRUE(Shell(dir.path(), "gcab -l a.cab > list.txt"));
      EXPECT_NE(ReadFile(dir / "list.txt").find("表\\ソ\\深い表.txt"), std::string::npos) << ReadFile(dir / "list.txt");
    }
    const std::string out = dir / (std::string("out-") + f.name);
    ASSERT_EQ(RunLib(f.extractLib, f.extractEntry, Fill(f.extractLine, archive, out), &message), 0) << message;
    EXPECT_EQ(Files(Tree(out)), SourceTree());
  }
}

// The raw names of a ZIP's central directory, with their flags.
std::vector<std::pair<std::string, uint16_t>> ZipNames(const std::string& bytes) {
  std::vector<std::pair<std::string, uint16_t>> out;
  for (size_t at = 0; (at = bytes.find("PK\1\2", at)) != std::string::npos; at += 4) {
    auto u16 = [&](size_t o) { return static_cast<uint16_t>(uint8_t(bytes[at + o]) | uint8_t(bytes[at + o + 1]) << 8); };
    out.emplace_back(bytes.substr(at + 46, u16(28)), u16(8));
  }
  return out;
}

TEST(ArcWrite, ZipNamesAreCp932WithFolderEntriesAndFlagClear) {
  TempDir dir;
  WriteFile(dir / "src/表/ソ.txt", "x");
  const std::string archive = dir / "a.zip";
  ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-r \"" + archive + "\" \"" + dir / "src\\\" \"表\""), 0);
  const auto names = ZipNames(ReadFile(archive));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].first, "表/");
  EXPECT_EQ(names[1].first, "表/ソ.txt");
  for (const auto& [name, flags] : names) EXPECT_EQ(flags & 0x800, 0) << name;
  // -D: no folder entries; -j: file names only.
  ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-D -j \"" + dir / "b.zip" + "\" \"" + dir / "src\\\" \"表\\ソ.txt\""), 0);
  const auto flat = ZipNames(ReadFile(dir / "b.zip"));
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].first, "ソ.txt");
}

// Stored names: absolute names lose their root, ".." parts are dropped.
TEST(ArcWrite, StoredNamesDropRootsAndParents) {
  TempDir dir;
  WriteFile(dir / "src/a/x.txt", "x");
  WriteFile(dir / "other/y.txt", "y");
  const std::string archive = dir / "a.zip";
  ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip",
                "-D \"" + archive + "\" \"" + dir / "src\\\" \"a\\..\\a\\x.txt\" \"" + dir / "other/y.txt\""),
            0);
  const auto names = ZipNames(ReadFile(archive));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].first, "a/a/x.txt");
  EXPECT_EQ(names[1].first, dir.path().substr(1) + "/other/y.txt");
}

void SetTime(const std::string& path, time_t t) {
  struct timeval tv[2] = {{t, 0}, {t, 0}};
  utimes(Os(path).c_str(), tv);
}

// Update, freshen and delete, by library: the archive starts with a.txt and
// b.txt (old); on disk a.txt is newer, b.txt older, c.txt new.
TEST(ArcWrite, UpdateFreshenDeleteTables) {
  struct Case {
    const char* file;
    const char* entry;
    const char* ext;
    const char* line;  // %a archive, %b base
    std::map<std::string, std::string> result;
  };
  const Case cases[] = {
      {"ZIP32J.DLL", "Zip", "zip", "-D \"%a\" \"%b\\\" a.txt b.txt c.txt", {{"a.txt", "A2"}, {"b.txt", "B0"}, {"c.txt", "C"}}},
      {"ZIP32J.DLL", "Zip", "zip", "-D -u \"%a\" \"%b\\\" a.txt b.txt c.txt", {{"a.txt", "A2"}, {"b.txt", "B1"}, {"c.txt", "C"}}},
      {"ZIP32J.DLL", "Zip", "zip", "-f -D \"%a\" \"%b\\\" a.txt b.txt c.txt", {{"a.txt", "A2"}, {"b.txt", "B1"}}},
      {"ZIP32J.DLL", "Zip", "zip", "-d \"%a\" b.txt", {{"a.txt", "A1"}}},
      {"ZIP32J.DLL", "Zip", "zip", "-d \"%a\" *.txt", {}},
      {"7-zip32.dll", "SevenZip", "7z", "u \"-o%b\\\" \"%a\" a.txt c.txt", {{"a.txt", "A2"}, {"b.txt", "B1"}, {"c.txt", "C"}}},
      {"7-zip32.dll", "SevenZip", "7z", "d \"%a\" a.txt", {{"b.txt", "B1"}}},
      {"UNLHA32.DLL", "Unlha", "lzh", "u -+ \"%a\" \"%b\\\" a.txt b.txt c.txt", {{"a.txt", "A2"}, {"b.txt", "B1"}, {"c.txt", "C"}}},
      {"UNLHA32.DLL", "Unlha", "lzh", "f -+ \"%a\" \"%b\\\" a.txt b.txt c.txt", {{"a.txt", "A2"}, {"b.txt", "B1"}}},
      {"UNLHA32.DLL", "Unlha", "lzh", "d -+ \"%a\" b.txt", {{"a.txt", "A1"}}},
  };
  struct Reader {
    const char* ext;
    const char* lib;
    const char* entry;
    const char* first;    // packs a.txt and b.txt of %b
    const char* extract;  // %a to %o
  };
  const Reader readers[] = {
      {"zip", "UNZIP32.DLL", "UnZip", "-D \"%a\" \"%b\\\" a.txt b.txt", "-x \"%a\" \"%o\\\""},
      {"7z", "7-zip32.dll", "SevenZip", "u \"-o%b\\\" \"%a\" a.txt b.txt", "x \"-o%o\\\" \"%a\""},
      {"lzh", "UNLHA32.DLL", "Unlha", "u -+ \"%a\" \"%b\\\" a.txt b.txt", "x -+ -jse1 -jso1 \"%a\" \"%o\\\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    const std::string archive = dir / (std::string("a.") + c.ext);
    const Reader& r = *std::find_if(std::begin(readers), std::end(readers),
                                    [&](const Reader& x) { return std::string(x.ext) == c.ext; });
    const std::string first = r.first;
    WriteFile(dir / "old/a.txt", "A1");
    WriteFile(dir / "old/b.txt", "B1");
    SetTime(dir / "old/a.txt", 1600000000);
    SetTime(dir / "old/b.txt", 1600000000);
    ASSERT_EQ(RunLib(c.file, c.entry, Fill(first, archive, dir / "old")), 0);
    WriteFile(dir / "new/a.txt", "A2");
    WriteFile(dir / "new/b.txt", "B0");
    WriteFile(dir / "new/c.txt", "C");
    SetTime(dir / "new/a.txt", 1700000000);
    SetTime(dir / "new/b.txt", 1500000000);
    std::string message;
    ASSERT_EQ(RunLib(c.file, c.entry, Fill(c.line, archive, dir / "new"), &message), 0) << message;
    if (!c.result.empty()) {
      ASSERT_EQ(RunLib(r.lib, r.entry, Fill(r.extract, archive, dir / "out")), 0);
    }
    EXPECT_EQ(Files(Tree(dir / "out")), c.result);
    // No temporary file is left beside the archive.
    EXPECT_EQ(Tree(dir.path()).count("." + std::string("a.") + c.ext), 0u);
  }
}

// A write that fails leaves the old archive byte-identical and no temporary
// file: a broken old archive, a missing file, a read-only folder.
TEST(ArcWrite, FailedWriteKeepsOldArchive) {
  TempDir dir;
  WriteFile(dir / "src/a.txt", "A");
  const std::string archive = dir / "arc/a.zip";
  mkdir(Os(dir / "arc").c_str(), 0755);
  WriteFile(dir / "src/b.txt", std::string(100, 'B'));
  ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-0 -D \"" + archive + "\" \"" + dir / "src\\\" a.txt b.txt"), 0);
  // A byte of b.txt's stored data changed: its CRC fails when the archive is
  // rewritten to replace a.txt.
  std::string broken = ReadFile(archive);
  broken[broken.find("BBBB") + 50] = 'X';
  WriteFile(dir / "arc/broken.zip", broken);
  const std::string good = ReadFile(archive);
  std::string message;
  EXPECT_NE(RunLib("ZIP32J.DLL", "Zip", "-D \"" + dir / "arc/broken.zip" + "\" \"" + dir / "src\\\" a.txt", &message), 0);
  EXPECT_EQ(ReadFile(dir / "arc/broken.zip"), broken);
  EXPECT_EQ(RunLib("ZIP32J.DLL", "Zip", "-D \"" + archive + "\" \"" + dir / "src\\\" missing.txt", &message), kArcErrNotFound);
  EXPECT_EQ(message, "ファイル\"missing.txt\"が見つかりません。");
  EXPECT_EQ(ReadFile(archive), good);
  if (geteuid() != 0) {
    chmod(Os(dir / "arc").c_str(), 0555);
    EXPECT_EQ(RunLib("ZIP32J.DLL", "Zip", "-D \"" + archive + "\" \"" + dir / "src\\\" a.txt"), kArcErrCannotWrite);
    chmod(Os(dir / "arc").c_str(), 0755);
    EXPECT_EQ(ReadFile(archive), good);
  }
  EXPECT_EQ(Tree(dir / "arc").size(), 2u);  // a.zip and broken.zip only
}

// The lh5 coder, each case decoded by lhasa: the header's method and the
// bytes lhasa extracts.
TEST(ArcWrite, Lh5CasesDecodeWithLhasa) {
  std::mt19937 rng(7);
  auto random = [&](size_t n, int alphabet) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(alphabet == 256 ? rng() : 'a' + rng() % alphabet);
    return s;
  };
  const std::string window = random(8192, 256);
  const struct {
    const char* name;
    std::string data;
    bool force;
    const char* method;
  } cases[] = {
      {"empty", "", true, "-lh0-"},
      {"one byte", "x", true, "-lh5-"},
      {"long run", std::string(1000, 'a') + "b", false, "-lh5-"},
      // The last bytes repeat the first ones 8192 bytes back.
      {"full window", window + window.substr(0, 300), true, "-lh5-"},
      // About 300,000 codes: several blocks.
      {"many codes", random(300000, 4), false, "-lh5-"},
      {"random", random(100000, 256), false, "-lh0-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string archive = dir / "a.lzh";
    const int fd = open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
      auto sink = MakeLhaSink(fd, c.force);
      WriteEntry e;
      e.name = "d/f.bin";
      e.mtime = 1700000000;
      sink->Add(e, c.data);
      sink->Finish();
    }
    close(fd);
    EXPECT_EQ(ReadFile(archive).substr(2, 5), c.method);
    EXPECT_TRUE(Shell(dir.path(), "lhasa t a.lzh && mkdir out && cd out && lhasa x ../a.lzh"));
    EXPECT_EQ(ReadFile(dir / "out/d/f.bin"), c.data);
  }
}

// A stub followed by a ZIP (plain and Zip64): after "-A" unzip tests it
// without the extra-bytes warning; "-J" gives the plain ZIP back.
TEST(ArcWrite, ZipAdjustAndStripPrefix) {
  for (const char* zipOptions : {"", "-fz"}) {
    SCOPED_TRACE(zipOptions);
    TempDir dir;
    WriteFile(dir / "src/a.txt", std::string(5000, 'a'));
    WriteFile(dir / "src/b.txt", "b");
    ASSERT_TRUE(Shell(dir / "src", std::string("zip -q ") + zipOptions + " ../plain.zip a.txt b.txt"));
    const std::string plain = ReadFile(dir / "plain.zip");
    WriteFile(dir / "prog dir/s fx.exe", "MZ" + std::string(3000, '\x90') + plain);
    // Before: unzip finds the ZIP but warns of the bytes in front of it.
    EXPECT_TRUE(Shell(dir.path(), "unzip -tq 'prog dir/s fx.exe' 2>&1 | grep -q 'extra bytes'"));
    std::string message;
    ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-A " + dir / "prog dir/s fx.exe", &message), 0) << message;
    EXPECT_TRUE(Shell(dir.path(), "unzip -tq 'prog dir/s fx.exe'"));
    EXPECT_FALSE(Shell(dir.path(), "unzip -tq 'prog dir/s fx.exe' 2>&1 | grep -q 'extra bytes'"));
    ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-J \"" + dir / "prog dir/s fx.exe" + "\"", &message), 0) << message;
    EXPECT_EQ(ReadFile(dir / "prog dir/s fx.exe"), plain);
    // Adding to a ZIP behind a program keeps the program, offsets adjusted.
    const std::string program = "MZ" + std::string(3000, '\x90');
    WriteFile(dir / "prog dir/s fx.exe", program + plain);
    ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-A " + dir / "prog dir/s fx.exe"), 0);
    ASSERT_EQ(RunLib("ZIP32J.DLL", "Zip", "-D \"" + dir / "prog dir/s fx.exe" + "\" \"" + dir / "src\\\" b.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "prog dir/s fx.exe").substr(0, program.size()), program);
    EXPECT_TRUE(Shell(dir.path(), "unzip -tq 'prog dir/s fx.exe'"));
    EXPECT_FALSE(Shell(dir.path(), "unzip -tq 'prog dir/s fx.exe' 2>&1 | grep -q 'extra bytes'"));
  }
}

}  // namespace
}  // namespace pino::arclib
