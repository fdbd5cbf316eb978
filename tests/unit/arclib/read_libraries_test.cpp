// Our archiver libraries' reading side: command lines, extraction of
// archives made by independent tools and by format-description generators,
// the safety and overwrite rules, self-extracting archives, listing, checks
// and extraction to memory.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "arc_test_util.h"
#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arclib.h"
#include "archive/arclib/command_line.h"
#include "archive/arclib/extract.h"
#include "textdata/zlib_library.h"

namespace pino::arclib {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::Tree;
using testing::WriteFile;

// Folder of the kept fixture archives; every use appends a file name straight onto it, so the
// trailing slash is needed.
const std::string kData = std::string(PINO_TEST_DATA) + "/arclib/";

// The files of a tree, folders left out.
std::map<std::string, std::string> Files(const std::map<std::string, std::string>& tree) {
  // Tree marks folders with a trailing '/', so dropping those names leaves only the files. For
  // example, {"表/", "表/空.txt"} becomes {"表/空.txt"}.
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : tree) {
    if (name.back() != '/') out[name] = bytes;
  }
  return out;
}

// The tree the tool-made archives hold (and the generators' one).
const std::map<std::string, std::string> kSourceTree = {
    {"表/ソ.txt", "ソース表\r\nソース表\r\nソース表\r\n"},
    {"表/空.txt", ""},
    {"plain.txt", "plain\n"},
};
// The kept RAR fixture holds different names and contents from kSourceTree, so its case is
// compared against this tree instead.
const std::map<std::string, std::string> kRarTree = {
    {"日本/名前.txt", "日本語の名前\r\n日本語の名前\r\n日本語の名前\r\n"},
    {"日本/空.txt", ""},
    {"plain.txt", "plain\n"},
};

// Writes kSourceTree under dir/src. The Shell commands below run in that folder and write their
// archives one level up with ../name.
void MakeSource(const TempDir& dir) {
  for (const auto& [name, bytes] : kSourceTree) WriteFile(dir / ("src/" + name), bytes);
}

// Pairs the file handed to LoadLibrary with the export prefix. The prefix alone names the command
// entry, and the prefix plus a suffix such as OpenArchive or FindFirst names the other entries.
struct Library {
  const char* file;
  const char* prefix;
};
const Library kLha{"UNLHA32.DLL", "Unlha"};
const Library kZip{"UNZIP32.DLL", "UnZip"};
const Library kCab{"CAB32.DLL", "Cab"};
const Library kTar{"TAR32.DLL", "Tar"};
const Library kRar{"UNRAR32.DLL", "Unrar"};
const Library kSevenZip{"7-zip32.dll", "SevenZip"};

// A failed load is recorded as a test failure, but the handle is still returned to the caller
// unchanged.
ModuleHandle Load(const Library& lib) {
  ModuleHandle m = LoadLibrary(lib.file);
  EXPECT_NE(m, nullptr) << lib.file;
  return m;
}

// Runs a library's command entry; the message lands in message.
int Command(const Library& lib, const std::string& line, std::string* message = nullptr, uintptr_t window = 0) {
  ModuleHandle m = Load(lib);
  const CommandFn* fn = m->Find<CommandFn>(lib.prefix);
  EXPECT_NE(fn, nullptr);
  // The reply buffer is 4096 bytes of 'x'. Its size is passed with it, and the message is read
  // back as text up to the first terminator the library writes.
  std::vector<char> out(4096, 'x');
  // window is 0 except when a caller passes a progress owner. OwnerCanStopAndHearsOfEachEntry does
  // this to hear of each entry and to cancel.
  const int r = (*fn)(window, line, out.data(), static_cast<uint32_t>(out.size()));
  if (message != nullptr) *message = out.data();
  return r;
}

// The line each library's wrapper sends to extract everything of an archive
// into a folder.
std::string ExtractLine(const Library& lib, const std::string& archive, const std::string& folder,
                        const std::string& extra = "") {
  // The archive is quoted. The folder is quoted with a trailing backslash before the closing
  // quote, the form the parser keeps as part of the folder token (see the "out\\" cases below).
  const std::string q = "\"" + archive + "\"";
  const std::string f = "\"" + folder + "\\\"";
  const std::string p(lib.prefix);
  // The LHA line always carries -+ -jse1 -jso1; extra switches go between those and the archive.
  if (p == "Unlha") return "x -+ -jse1 -jso1 " + extra + " " + q + " " + f;
  // For tar, the archive follows -f and the folder follows -o.
  if (p == "Tar") return "x " + extra + " -f " + q + " -o " + f;
  // Here the folder is glued into the quoted -o switch and the archive comes last, so the folder
  // is never a token of its own.
  if (p == "SevenZip") return "x " + extra + " \"-o" + folder + "\\\"  " + q;
  // Every other prefix takes -x, then the switches, the archive and the folder. For example, kZip
  // with a.zip, out and extra "-j" gives: -x -j "a.zip" "out\".
  return "-x " + extra + " " + q + " " + f;
}

TEST(ArcCommandLine, TokenizesAtBlanksOutsideQuotes) {
  // Each case pairs a line with its tokens. Quotes group blanks and are dropped, and a tab
  // separates tokens like a space. A backslash before a closing quote stays in the token, an empty
  // quoted pair yields an empty token, and text right after a closing quote joins the same token.
  const struct {
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"x -+ -a1  \"C:\\a b.lzh\" \"out\\\" ", {"x", "-+", "-a1", "C:\\a b.lzh", "out\\"}},
      {"\"-w/tmp/w d\\\"\t-r", {"-w/tmp/w d\\", "-r"}},
      {" \"\" x", {"", "x"}},
      // 表 and ソ end in 0x5C; a quote after them still closes.
      {"\"表\\ソ\" \"ソ\"x", {"表\\ソ", "ソx"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenizeCommandLine(c.line), c.tokens) << c.line;
}

TEST(ArcCommandLine, ReadsEachLibrarysLines) {
  TempDir dir;
  // A response list with CRLF endings: a quoted name, an empty line that adds nothing, and a plain
  // name. The second LHA case reads it through "@" and expects exactly two names.
  WriteFile(dir / "list.txt", "\"表\\ソ.txt\"\r\n\r\nplain.txt\r\n");
  const std::string list = dir / "list.txt";
  const struct {
    LibraryKind kind;
    std::string line;
    std::string command, archive, folder;
    // Each case gives the switches in line order, quotes removed. Names come from the line or from
    // an @ list, and excluded holds the patterns taken out of -jx and -x! switches.
    std::vector<std::string> names, excluded, switches;
  } cases[] = {
      {LibraryKind::Lha,
       "x -+ -a1 -c0 -m1 -r2 -x1 -jp1 -jse1 -jso1  \"C:\\a.lzh\" \"C:\\out\\\" ",
       "x", "C:\\a.lzh", "C:\\out\\", {}, {}, {"-+", "-a1", "-c0", "-m1", "-r2", "-x1", "-jp1", "-jse1", "-jso1"}},
      {LibraryKind::Lha, "x -+ \"-jx*.bak\" -jso1  \"a.lzh\" \"表\\\" \"@" + list + "\"", "x", "a.lzh", "表\\",
       {"表\\ソ.txt", "plain.txt"}, {"*.bak"}, {"-+", "-jx*.bak", "-jso1"}},
      // ExtractMem's line has no command.
      {LibraryKind::Lha, " -+ -jso1  \"a.lzh\" \"表\\ソ.txt\"", "", "a.lzh", "", {"表\\ソ.txt"}, {}, {"-+", "-jso1"}},
      {LibraryKind::Zip, "-x -o --i -j  \"a.zip\" \"out/\" \"[-]a[[]1]/b.txt\"", "-x", "a.zip", "out/",
       {"-a[1]/b.txt"}, {}, {"-o", "--i", "-j"}},
      {LibraryKind::Zip, "  \"a.zip\" \"n.txt\"", "", "a.zip", "", {"n.txt"}, {}, {}},
      {LibraryKind::Cab, "-x -o -i \"-h/w\\\"  \"a.cab\" \"out\\\"", "-x", "a.cab", "out\\", {}, {},
       {"-o", "-i", "-h/w\\"}},
      {LibraryKind::Tar, "x --display-dialog=0 --use-directory=0 -z  -f \"a b.tgz\" -o \"out\\\" \"n.txt\"", "x",
       "a b.tgz", "out\\", {"n.txt"}, {}, {"--display-dialog=0", "--use-directory=0", "-z"}},
      {LibraryKind::Rar, "-e -u  \"a.rar\" \"out\\\"", "-e", "a.rar", "out\\", {}, {}, {"-u"}},
      {LibraryKind::SevenZip, "x -aou -hide -r- \"-w/w\\\" \"-x!*.bak\" \"-o/o u\\\"  \"a.7z\" \"n.txt\"", "x",
       "a.7z", "/o u\\", {"n.txt"}, {"*.bak"}, {"-aou", "-hide", "-r-", "-w/w\\", "-x!*.bak", "-o/o u\\"}},
  };
  // Every field of the parse is compared for every case, so a token landing in the wrong field
  // fails even when the others match. Examples are the bracket-escaped ZIP name "[-]a[[]1]/b.txt"
  // that must read as -a[1]/b.txt, or 7-Zip's -o folder that must fill folder.
  for (const auto& c : cases) {
    const ParsedCommandLine p = ParseCommandLine(c.kind, c.line);
    EXPECT_EQ(p.command, c.command) << c.line;
    EXPECT_EQ(p.archive, c.archive) << c.line;
    EXPECT_EQ(p.folder, c.folder) << c.line;
    EXPECT_EQ(p.names, c.names) << c.line;
    EXPECT_EQ(p.excluded, c.excluded) << c.line;
    EXPECT_EQ(p.switches, c.switches) << c.line;
  }
  std::string message;
  // An @ list that cannot be read fails the whole command with kArcErrResponseRead, before any
  // archive is opened.
  EXPECT_EQ(Command(kLha, "x -+ \"a.lzh\" \"@" + dir / "none.txt\""), kArcErrResponseRead);
  // An unknown command letter gives kArcErrCommandName, and the message quotes the letter.
  EXPECT_EQ(Command(kLha, "q -+ \"a.lzh\"", &message), kArcErrCommandName);
  EXPECT_EQ(message, "コマンド\"q\"は使えません。");
}

// Archives made by independent tools and by the generators, each extracted
// by its library: names and bytes as in the source.
TEST(ArcExtract, ReadsArchivesOfEveryLibrary) {
  TempDir dir;
  MakeSource(dir);
  const std::string src = dir / "src";
  const struct {
    const char* tool;
    std::string make;  // run in src; "" for a kept fixture
    // Relative to dir when the case makes the archive; otherwise a full fixture path used as it
    // stands.
    std::string archive;
    Library lib;
    const std::map<std::string, std::string>* tree;
  } cases[] = {
      {"zip", "zip -q -r ../a.zip 表 plain.txt", "a.zip", kZip, &kSourceTree},
      {"zip", "zip -q -r -UN=UTF8 ../u.zip 表 plain.txt", "u.zip", kZip, &kSourceTree},
      {"7zz", "7zz a -bd ../a.7z 表 plain.txt", "a.7z", kSevenZip, &kSourceTree},
      {"bsdtar", "bsdtar -cf ../a.tar 表 plain.txt", "a.tar", kTar, &kSourceTree},
      {"bsdtar", "bsdtar --format ustar --options hdrcharset=CP932 -cf ../sj.tar 表 plain.txt", "sj.tar", kTar,
       &kSourceTree},
      {"bsdtar", "bsdtar -czf ../a.tgz 表 plain.txt", "a.tgz", kTar, &kSourceTree},
      // A root entry "./" is the destination itself.
      {"bsdtar", "bsdtar -cf ../root.tar .", "root.tar", kTar, &kSourceTree},
      {"bsdtar", "bsdtar -cjf ../a.tbz 表 plain.txt", "a.tbz", kTar, &kSourceTree},
      {"bsdtar", "bsdtar -cZf ../a.taz 表 plain.txt", "a.taz", kTar, &kSourceTree},
      {"gcab", "gcab -c -z ../a.cab 表/ソ.txt 表/空.txt plain.txt", "a.cab", kCab, &kSourceTree},
      {nullptr, "", kData + "lh0_level0.lzh", kLha, &kSourceTree},
      {nullptr, "", kData + "lh0_level2.lzh", kLha, &kSourceTree},
      {nullptr, "", kData + "flagless.zip", kZip, &kSourceTree},
      {nullptr, "", kData + "stored.rar", kRar, &kRarTree},
  };
  // Numbers each case's output folder, so no case extracts on top of another's files.
  int n = 0;
  for (const auto& c : cases) {
    // A missing tool fails only its own case and the loop goes on, so the remaining formats are
    // still checked.
    if (c.tool != nullptr && !testing::HaveTool(c.tool)) {
      ADD_FAILURE() << c.tool << " is missing (scripts/install-deps installs it)";
      continue;
    }
    std::string archive = c.archive;
    if (!c.make.empty()) {
      // ASSERT ends the whole test when a tool run fails, since the checks after it would read an
      // archive that was never made.
      ASSERT_TRUE(Shell(src, c.make)) << c.make;
      archive = dir / c.archive;
    }
    const std::string out = dir / ("out" + std::to_string(n++));
    std::string message;
    // The message is printed on failure, so a nonzero result shows the library's own reason.
    EXPECT_EQ(Command(c.lib, ExtractLine(c.lib, archive, out), &message), 0) << archive << ": " << message;
    // Only files are compared, so whether a format stores folder entries does not matter. Empty
    // files such as 表/空.txt must still be created. For root.tar, the "./" entry must map onto out
    // itself rather than a subfolder.
    EXPECT_EQ(Files(Tree(out)), *c.tree) << archive;
  }
  // The kept lh5 archive (made by another LHA tool).
  const std::string out = dir / "lh5";
  // The lh5 fixture holds other contents than kSourceTree, so only plain.txt's bytes and ソ.txt's
  // length of 2500 are checked.
  EXPECT_EQ(Command(kLha, ExtractLine(kLha, kData + "lh5.lzh", out)), 0);
  EXPECT_EQ(ReadFile(out + "/plain.txt"), "abc\n");
  EXPECT_EQ(ReadFile(out + "/表/ソ.txt").size(), 2500u);
}

TEST(ArcExtract, LoneCompressedFilesAreTarLibraryArchives) {
  TempDir dir;
  MakeSource(dir);
  const std::string src = dir / "src";
  // Each single compressed file is written beside src. The tar library must treat it as an archive
  // of one entry named by dropping the last suffix.
  ASSERT_TRUE(Shell(src, "gzip -c plain.txt > ../plain.txt.gz && bzip2 -c plain.txt > ../p2.txt.bz2 && "
                         "compress -c plain.txt > ../p3.txt.Z"));
  const struct {
    std::string archive, name;
  } cases[] = {{"plain.txt.gz", "plain.txt"}, {"p2.txt.bz2", "p2.txt"}, {"p3.txt.Z", "p3.txt"}};
  for (const auto& c : cases) {
    const std::string out = dir / ("o-" + c.archive);
    EXPECT_EQ(Command(kTar, ExtractLine(kTar, dir / c.archive, out)), 0) << c.archive;
    EXPECT_EQ(ReadFile(out + "/" + c.name), "plain\n") << c.archive;
  }
  // Without a filter, a plain file is no archive.
  std::string message;
  // Plain text carries neither a known compression nor a tar header, so it is kArcErrNotArcFile.
  // The message quotes the path as given.
  EXPECT_EQ(Command(kTar, ExtractLine(kTar, src + "/plain.txt", dir / "x"), &message), kArcErrNotArcFile);
  EXPECT_EQ(message, "書庫\"" + src + "/plain.txt\"は壊れているか、扱えない形式です。");
  // A file that cannot be opened is told apart from one that is not an archive:
  // kArcErrArcFileOpen, with its own message.
  EXPECT_EQ(Command(kTar, ExtractLine(kTar, dir / "missing.tar", dir / "x"), &message), kArcErrArcFileOpen);
  EXPECT_EQ(message, "書庫\"" + dir / "missing.tar" + "\"を開けません。");
}

TEST(ArcExtract, FlatSwitchesSelectionAndExclusion) {
  TempDir dir;
  MakeSource(dir);
  ASSERT_TRUE(Shell(dir / "src", "7zz a -bd ../a.7z 表 plain.txt && zip -q -r ../a.zip 表 plain.txt"));
  // LHA -x0, 7-Zip "e", UNZIP -j: names without their folders.
  EXPECT_EQ(Command(kLha, ExtractLine(kLha, kData + "lh0_level2.lzh", dir / "f1", "-x0")), 0);
  // Counting "ソ.txt" at the top level shows the entry lost its 表/ folder.
  EXPECT_EQ(Files(Tree(dir / "f1")).count("ソ.txt"), 1u);
  EXPECT_EQ(Command(kSevenZip, "e \"-o" + dir / "f2\\\"  \"" + dir / "a.7z\""), 0);
  EXPECT_EQ(Files(Tree(dir / "f2")).count("ソ.txt"), 1u);
  EXPECT_EQ(Command(kZip, ExtractLine(kZip, dir / "a.zip", dir / "f3", "-j")), 0);
  // With -j, not even the empty folder 表/ is created.
  EXPECT_EQ(Tree(dir / "f3").count("表/"), 0u);
  // Given names select by wildcard (a folder selects its content);
  // exclusions drop.
  EXPECT_EQ(Command(kZip, ExtractLine(kZip, dir / "a.zip", dir / "s1") + " \"表\\*.txt\""), 0);
  EXPECT_EQ(Files(Tree(dir / "s1")).size(), 2u);
  // A bare folder name selects everything inside it, the same two files.
  EXPECT_EQ(Command(kZip, ExtractLine(kZip, dir / "a.zip", dir / "s2") + " \"表\""), 0);
  EXPECT_EQ(Files(Tree(dir / "s2")).size(), 2u);
  // -x!空.txt drops the empty file from a full extraction, leaving ソ.txt and plain.txt.
  EXPECT_EQ(Command(kSevenZip, "x \"-x!空.txt\" \"-o" + dir / "s3\\\"  \"" + dir / "a.7z\""), 0);
  EXPECT_EQ(Files(Tree(dir / "s3")).size(), 2u);
  EXPECT_FALSE(Exists(dir / "s3/表/空.txt"));
}

// A tar made here with entries that try to leave the destination.
std::string HostileTar(const TempDir& dir) {
  // Written with libarchive's writer so that each name and link target is stored exactly as given.
  const std::string path = dir / "hostile.tar";
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_open_filename(a, path.c_str());
  // link is the target of a symbolic link for AE_IFLNK, or the hard-link target for a regular
  // entry. Data is written only when non-empty, matching the size set just before the header.
  auto add = [&](const char* name, unsigned type, const char* link, const std::string& data) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name);
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, 0644);
    if (type == AE_IFLNK) archive_entry_set_symlink(e, link);
    if (type == AE_IFREG && link != nullptr) archive_entry_set_hardlink(e, link);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    if (!data.empty()) archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  };
  // Five entries must be refused: a parent path in both separator forms, an absolute path, a link
  // two levels up, and a hard link to an outside path. The path through the link, ok.txt and the
  // inner link must still be extracted.
  add("../up.txt", AE_IFREG, nullptr, "up");
  add("..\\back.txt", AE_IFREG, nullptr, "back");
  add("/abs.txt", AE_IFREG, nullptr, "abs");
  add("out", AE_IFLNK, "../..", "");
  add("out/through.txt", AE_IFREG, nullptr, "through");
  add("hard", AE_IFREG, "../up.txt", "");
  add("ok.txt", AE_IFREG, nullptr, "ok");
  add("inner", AE_IFLNK, "ok.txt", "");
  archive_write_close(a);
  archive_write_free(a);
  return path;
}

TEST(ArcExtract, EntriesThatWouldLeaveTheDestinationAreRefused) {
  TempDir dir;
  const std::string tar = HostileTar(dir);
  std::string message;
  // The destination sits two levels below dir. An escape to ../up.txt would land in dir/a, where
  // the Tree check below sees it, and the link to ../.. would point at dir itself.
  const std::string out = dir / "a/b";
  EXPECT_EQ(Command(kTar, ExtractLine(kTar, tar, out), &message), kArcErrDangerousPath);
  // The message gathers one line per refused entry. The backslash entry is reported with a forward
  // slash, as ../back.txt.
  for (const char* name : {"../up.txt", "../back.txt", "/abs.txt", "out", "hard"}) {
    EXPECT_NE(message.find("危険なパスの項目\"" + std::string(name) + "\"は展開しませんでした。"), std::string::npos)
        << name << " in " << message;
  }
  // Nothing outside; the rest is there (the refused link was never made, so
  // "out/through.txt" is an ordinary file inside).
  EXPECT_EQ(Tree(dir / "a"), (std::map<std::string, std::string>{{"b/", ""},
                                                                 {"b/ok.txt", "ok"},
                                                                 {"b/inner", "ok"},
                                                                 {"b/out/", ""},
                                                                 {"b/out/through.txt", "through"}}));
  // /abs.txt may exist on the host already, so this fails only when the file there holds this
  // archive's bytes.
  EXPECT_FALSE(Exists("/abs.txt") && ReadFile("/abs.txt") == "abs");
}

// An archive made here (tar or ZIP) of files and symbolic links.
struct LinkItem {
  const char* name;
  // The hard-link marker is stripped with link + 1 when the archive is written.
  const char* link;  // the target of a symbolic link ("@name": a hard link to name), or none for a file
};
// Regular files hold their own name as content, and links hold nothing. Entries are written in the
// order given, so a case can place a link before or after the path it affects.
std::string LinkArchive(const std::string& path, bool zip, const std::vector<LinkItem>& items) {
  struct archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
  }
  archive_write_open_filename(a, path.c_str());
  for (const LinkItem& item : items) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, item.name);
    const bool hard = item.link && item.link[0] == '@';
    archive_entry_set_filetype(e, item.link && !hard ? AE_IFLNK : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    const std::string data = item.link ? "" : item.name;
    if (hard) {
      archive_entry_set_hardlink(e, item.link + 1);
    } else if (item.link) {
      archive_entry_set_symlink(e, item.link);
    }
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    if (!data.empty()) archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return path;
}

// Every symbolic link below a folder that leads outside it (or that a path
// escapes through), and every name beside the folder besides those given.
std::vector<std::string> Escapes(const std::string& parent, const std::string& folder,
                                 const std::set<std::string>& besides) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  const fs::path root = fs::canonical(parent + "/" + folder);
  for (const auto& e : fs::directory_iterator(parent)) {
    const std::string name = e.path().filename().string();
    // Every extra name next to folder counts, which catches entries written one level up.
    if (name != folder && !besides.count(name)) found.push_back("made beside: " + name);
  }
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_symlink()) continue;
    // weakly_canonical follows each link on the way, so a chain of links is judged by where it
    // finally points, even when its last part does not exist.
    const fs::path resolved = fs::weakly_canonical(e.path());
    const auto rel = resolved.lexically_relative(root).string();
    if (rel.empty() || rel.compare(0, 2, "..") == 0) found.push_back(e.path().string() + " -> " + resolved.string());
  }
  return found;
}

TEST(ArcExtract, LinksThatLeadOutAreRefused) {
  const struct {
    const char* what;
    std::vector<LinkItem> items;
    std::vector<std::string> refused;
    std::vector<std::string> links;  // made, inside
  } cases[] = {
      {"a link to a link's parent", {{"a", "."}, {"b", "a/.."}}, {"b"}, {"a"}},
      {"dot and doubled separators",
       {{"x/./y", "../../esc_target"}, {"x//z", "../../esc_target2"}, {"x/w", "../f.txt"}, {"f.txt", nullptr}},
       {"x/./y", "x//z"},
       {"x/w"}},
      {"a chain of three",
       {{"c1", "."}, {"c2", "c1"}, {"c3", "c2/.."}, {"d/l1", "../l2"}, {"l2", "l3"}, {"l3", "f.txt"},
        {"f.txt", nullptr}},
       {"c3"},
       {"c1", "c2", "d/l1", "l2", "l3"}},
      {"a later link under an earlier one", {{"e1", "q/x"}, {"q", ".."}, {"r", "q"}}, {"q"}, {"e1", "r"}},
      {"absolute targets", {{"abs", "/tmp"}, {"root", "/"}, {"drive", "C:\\x"}}, {"abs", "root", "drive"}, {}},
      {"a path through a link", {{"in", "."}, {"in/through.txt", nullptr}, {"loop", "loop"}},
       {"in/through.txt", "loop"},
       {"in"}},
      // A hard link to a link copies the link as it stands, into another
      // folder (tar only).
      {"a hard link to a link", {{"x/up", ".."}, {"h", "@x/up"}, {"x/h2", "@x/up"}}, {"h"}, {"x/up", "x/h2"}},
  };
  // Each case runs once as tar and once as ZIP, each time in a fresh TempDir.
  for (const bool zip : {false, true}) {
    for (const auto& c : cases) {
      const auto hard = [](const LinkItem& i) { return i.link && *i.link == '@'; };
      // Cases with any "@" item are tar only, since only that format is given hard links here.
      if (zip && std::any_of(c.items.begin(), c.items.end(), hard)) continue;
      TempDir dir;
      const std::string archive = LinkArchive(dir / (zip ? "l.zip" : "l.tar"), zip, c.items);
      // keep.txt sits beside the output, so Escapes and the read below show whether anything was
      // written next to it or over it.
      WriteFile(dir / "work/keep.txt", "keep");
      const Library& lib = zip ? kZip : kTar;
      std::string message;
      // A single refused entry makes the whole command return kArcErrDangerousPath, while the rest
      // of the archive is still extracted.
      EXPECT_EQ(Command(lib, ExtractLine(lib, archive, dir / "work/out"), &message), kArcErrDangerousPath)
          << c.what << (zip ? " (zip)" : " (tar)");
      for (const std::string& name : c.refused) {
        EXPECT_NE(message.find("危険なパスの項目\"" + name + "\"は展開しませんでした。"), std::string::npos)
            << c.what << ": " << name << " in " << message;
      }
      EXPECT_EQ(Escapes(dir / "work", "out", {"keep.txt"}), std::vector<std::string>{}) << c.what;
      EXPECT_EQ(ReadFile(dir / "work/keep.txt"), "keep");
      for (const std::string& link : c.links) {
        // lstat does not follow the link, so the entry itself must be a symbolic link, not merely
        // a path reachable through one.
        struct stat st {};
        EXPECT_TRUE(lstat((dir / "work/out/" + link).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            << c.what << ": " << link;
      }
    }
  }
}

// A small ELF image (header and one segment) and a small Windows image (one
// section), each followed by an archive.
std::string ElfStub() {
  // 128 zero bytes hold a 64-byte ELF header followed by one 56-byte program header.
  std::string s(128, '\0');
  // The ELF magic, followed by the class, byte-order and version bytes.
  const unsigned char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::copy(ident, ident + sizeof ident, s.begin());
  // Stores v little-endian in width bytes. For example, put(0x36, 56, 2) writes 0x38 then 0x00.
  auto put = [&](size_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0x20, 64, 8);   // program headers at 64
  put(0x36, 56, 2);   // of 56 bytes
  put(0x38, 1, 2);    // one
  put(0x3A, 64, 2);   // section header size, no sections
  put(64, 1, 4);      // PT_LOAD
  // The segment starts at file offset 0 and its file size covers all 128 bytes. The image
  // therefore ends exactly where the appended archive begins.
  put(64 + 0x08, 0, 8);
  put(64 + 0x20, 128, 8);  // the whole stub
  return s;
}

std::string PeStub() {
  // 0x400 bytes: the single section runs from 0x200 for 0x200 bytes, so it ends where the archive
  // is appended.
  std::string s(0x400, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  // The offset stored at 0x3C points to the PE signature written at 0x40.
  s[0x3C] = 0x40;
  s.replace(0x40, 4, std::string("PE\0\0", 4));
  s[0x40 + 6] = 1;  // one section, no optional header
  // The section table follows the 4-byte signature and the 20-byte file header.
  const size_t section = 0x40 + 24;
  // Setting the second byte of a little-endian field to 0x02 makes the value 0x200.
  s[section + 16 + 1] = 0x02;  // raw size 0x200
  s[section + 20 + 1] = 0x02;  // at 0x200
  return s;
}

TEST(ArcExtract, ArchivesBehindAProgramAreFound) {
  TempDir dir;
  MakeSource(dir);
  ASSERT_TRUE(Shell(dir / "src", "zip -q -r ../a.zip 表 plain.txt && 7zz a -bd ../a.7z 表 plain.txt && "
                                 "gcab -c -z ../a.cab 表/ソ.txt 表/空.txt plain.txt && "
                                 "bsdtar -czf ../a.tgz 表 plain.txt"));
  const struct {
    std::string archive;
    Library lib;
    size_t files;
  } cases[] = {{dir / "a.zip", kZip, 3}, {dir / "a.7z", kSevenZip, 3}, {dir / "a.cab", kCab, 3},
               {dir / "a.tgz", kTar, 3}, {kData + "lh0_level2.lzh", kLha, 3}};
  int n = 0;
  // Five archives behind each of the two stubs give ten files. n numbers both the file and its
  // output folder.
  for (const std::string& stub : {ElfStub(), PeStub()}) {
    for (const auto& c : cases) {
      const std::string sfx = dir / ("sfx" + std::to_string(n) + ".exe");
      const std::string out = dir / ("o" + std::to_string(n++));
      // The stub and the archive are simply concatenated, so the library must locate the archive
      // after the program image.
      WriteFile(sfx, stub + ReadFile(c.archive));
      std::string message;
      EXPECT_EQ(Command(c.lib, ExtractLine(c.lib, sfx, out), &message), 0) << c.archive << ": " << message;
      EXPECT_EQ(Files(Tree(out)).size(), c.files) << c.archive;
      EXPECT_EQ(ReadFile(out + "/表/ソ.txt"), kSourceTree.at("表/ソ.txt")) << c.archive;
      // Listed too.
      ModuleHandle m = Load(c.lib);
      // OpenArchive must find the same archive behind the stub. Only FindFirst's success is
      // checked for listing.
      const uintptr_t h = (*m->Find<OpenArchiveFn>(std::string(c.lib.prefix) + "OpenArchive"))(0, sfx, 0);
      ASSERT_NE(h, 0u) << c.archive;
      TEntryRecord record;
      EXPECT_EQ((*m->Find<FindFirstFn>(std::string(c.lib.prefix) + "FindFirst"))(h, "*", record), 0);
      (*m->Find<CloseArchiveFn>(std::string(c.lib.prefix) + "CloseArchive"))(h);
    }
  }
}

void SetMtime(const std::string& cp932Path, time_t when) {
  // Access and modification times both become when, with zero microseconds; the path goes through
  // testing::Os before the system call.
  struct timeval times[2] = {{when, 0}, {when, 0}};
  utimes(testing::Os(cp932Path).c_str(), times);
}

TEST(ArcExtract, OverwriteRules) {
  TempDir dir;
  MakeSource(dir);
  // touch dates the entry 2001, which lies between the older and newer times given to the existing
  // file.
  ASSERT_TRUE(Shell(dir / "src", "touch -d 2001-01-01 plain.txt && zip -q ../a.zip plain.txt && "
                                 "7zz a -bd ../a.7z plain.txt"));
  const time_t older = 0;           // 1970: the entry is newer
  const time_t newer = 2000000000;  // 2033: the entry is older
  const struct {
    Library lib;
    std::string archive, switches;
    time_t existing;
    std::string expect;  // plain.txt afterwards
    // Default ZIP and LHA overwrite only with a newer entry. -o and -c1 overwrite anyway, -aoa
    // overwrites all, -aos skips even a newer entry, and -aou keeps the file and writes the entry
    // to plain_1.txt.
    bool renamed;        // the entry went to plain_1.txt
  } cases[] = {
      {kZip, "a.zip", "", older, "plain\n", false},
      {kZip, "a.zip", "", newer, "old", false},
      {kZip, "a.zip", "-o", newer, "plain\n", false},
      {kSevenZip, "a.7z", "", newer, "old", false},
      {kSevenZip, "a.7z", "-aoa", newer, "plain\n", false},
      {kSevenZip, "a.7z", "-aos", older, "old", false},
      {kSevenZip, "a.7z", "-aou", newer, "old", true},
      {kLha, "lh0_level2.lzh", "", newer, "old", false},
      {kLha, "lh0_level2.lzh", "-c1", newer, "plain\n", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = dir / ("o" + std::to_string(n++));
    // The existing file holds "old", so its content afterwards shows which side won.
    WriteFile(out + "/plain.txt", "old");
    SetMtime(out + "/plain.txt", c.existing);
    // The LHA archive is a kept fixture; the ZIP and 7-Zip archives were made in dir above.
    const std::string archive = c.lib.file == kLha.file ? kData + c.archive : dir / c.archive;
    EXPECT_EQ(Command(c.lib, ExtractLine(c.lib, archive, out, c.switches)), 0);
    EXPECT_EQ(ReadFile(out + "/plain.txt"), c.expect) << c.archive << " " << c.switches;
    EXPECT_EQ(Exists(out + "/plain_1.txt"), c.renamed) << c.archive << " " << c.switches;
  }
}

// A ZIP whose last entry is cut short: its place keeps the older file, and
// nothing half-written is left.
TEST(ArcExtract, BrokenEntryLeavesNoFile) {
  TempDir dir;
  std::string big;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Each step of this linear congruential sequence contributes its top byte. The 200000 bytes
    // hardly compress, so a cut at 120000 falls inside big.bin's data, after small.txt.
    x = x * 1103515245u + 12345u;
    big += static_cast<char>(x >> 24);
  }
  WriteFile(dir / "src/small.txt", "small");
  WriteFile(dir / "src/big.bin", big);
  ASSERT_TRUE(Shell(dir / "src", "zip -q ../whole.zip small.txt big.bin && bsdtar -cf ../whole.tar small.txt big.bin"));
  for (const char* format : {"zip", "tar"}) {
    const std::string whole = ReadFile(dir / ("whole." + std::string(format)));
    const std::string cut = dir / ("cut." + std::string(format));
    WriteFile(cut, whole.substr(0, 120000));
    const std::string out = dir / ("out_" + std::string(format));
    WriteFile(out + "/big.bin", "older");
    // Time 0 makes the entry newer than the existing file, so the usual rule would overwrite it.
    // "older" surviving therefore shows the broken entry never replaced it.
    SetMtime(out + "/big.bin", 0);
    const Library& lib = std::string(format) == "zip" ? kZip : kTar;
    std::string message;
    // Any nonzero result passes; the message must still name big.bin as broken.
    EXPECT_NE(Command(lib, ExtractLine(lib, cut, out), &message), 0) << format;
    EXPECT_NE(message.find("壊れた項目\"big.bin\"は展開しませんでした。"), std::string::npos) << format << ": " << message;
    const auto tree = Tree(out);
    // Exactly two files means no partial big.bin and no temporary file were left.
    EXPECT_EQ(tree.size(), 2u) << format;  // no temporary file is left
    EXPECT_TRUE(tree.count("small.txt") && tree.at("small.txt") == "small") << format;
    EXPECT_TRUE(tree.count("big.bin") && tree.at("big.bin") == "older") << format;
  }
}

TEST(ArcExtract, OwnerCanStopAndHearsOfEachEntry) {
  TempDir dir;
  std::vector<std::string> heard;
  // Records each entry's source name and returns 1 on the second call, which asks the library to
  // stop.
  const uintptr_t owner = RegisterProgressOwner([&](unsigned, TExtractingInfo* info) {
    heard.push_back(GetText(info->at(TExtractingInfo::kSourceName), TExtractingInfo::kSourceNameSize));
    return heard.size() == 2 ? 1 : 0;
  });
  std::string message;
  // The registered owner goes in the window argument, and stopping gives kArcErrUserCancel.
  EXPECT_EQ(Command(kLha, ExtractLine(kLha, kData + "lh0_level0.lzh", dir / "o"), &message, owner),
            kArcErrUserCancel);
  UnregisterProgressOwner(owner);
  // Both entries were announced, yet only one file exists. The entry whose callback returned 1 was
  // not written.
  EXPECT_EQ(heard, (std::vector<std::string>{"表/ソ.txt", "表/空.txt"}));
  EXPECT_EQ(Files(Tree(dir / "o")).size(), 1u);
}

TEST(ArcList, RecordsTimesAndSizes) {
  ModuleHandle m = Load(kLha);
  const uintptr_t h = (*m->Find<OpenArchiveFn>("UnlhaOpenArchive"))(0, kData + "lh5.lzh", 0);
  ASSERT_NE(h, 0u);
  TEntryRecord r;
  // The "*.txt" pattern must match a name inside a folder, 表/ソ.txt, which is listed first.
  ASSERT_EQ((*m->Find<FindFirstFn>("UnlhaFindFirst"))(h, "*.txt", r), 0);
  EXPECT_EQ(GetText(r.at(TEntryRecord::kFileName), TEntryRecord::kFileNameSize), "表/ソ.txt");
  EXPECT_EQ(GetU32(r.at(TEntryRecord::kOriginalSize)), 2500u);
  // A compressed size below 2500 shows the entry was stored compressed.
  EXPECT_LT(GetU32(r.at(TEntryRecord::kCompressedSize)), 2500u);
  EXPECT_EQ(GetText(r.at(TEntryRecord::kMode), TEntryRecord::kModeSize), "-lh5-");
  uint64_t fileTime = 0;
  // The Ex getters take only the handle and report on the entry last found, 表/ソ.txt, which matches
  // its 2500 bytes.
  EXPECT_TRUE((*m->Find<GetTimeExFn>("UnlhaGetWriteTimeEx"))(h, fileTime));
  EXPECT_GT(fileTime, 116444736000000000ULL);  // after 1970
  int64_t size = 0;
  EXPECT_TRUE((*m->Find<GetSizeExFn>("UnlhaGetOriginalSizeEx"))(h, size));
  EXPECT_EQ(size, 2500);
  ASSERT_EQ((*m->Find<FindNextFn>("UnlhaFindNext"))(h, r), 0);
  EXPECT_EQ(GetText(r.at(TEntryRecord::kFileName), TEntryRecord::kFileNameSize), "plain.txt");
  // The stored CRC must equal zlib's crc32 of plain.txt's "abc\n".
  EXPECT_EQ(GetU32(r.at(TEntryRecord::kCrc)), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abc\n"), 4)));
  // After the last entry FindNext gives kArcNoMoreEntries, and FindFirst with a pattern that
  // matches nothing gives the same.
  EXPECT_EQ((*m->Find<FindNextFn>("UnlhaFindNext"))(h, r), kArcNoMoreEntries);
  EXPECT_EQ((*m->Find<FindFirstFn>("UnlhaFindFirst"))(h, "none*", r), kArcNoMoreEntries);
  EXPECT_EQ((*m->Find<CloseArchiveFn>("UnlhaCloseArchive"))(h), 0);
  // Once closed, the handle is no longer usable: kArcErrNotOpened.
  EXPECT_EQ((*m->Find<FindFirstFn>("UnlhaFindFirst"))(h, "*", r), kArcErrNotOpened);
  // OpenArchive returns 0 for an archive that is not of the library's own format.
  EXPECT_EQ((*m->Find<OpenArchiveFn>("UnlhaOpenArchive"))(0, kData + "flagless.zip", 0), 0u);
  // UNZIP32's write-time getter has a lower-case z.
  EXPECT_NE(Load(kZip)->Find<GetTimeExFn>("UnzipGetWriteTimeEx"), nullptr);
}

TEST(ArcCheck, ChecksAndTypes) {
  TempDir dir;
  MakeSource(dir);
  ASSERT_TRUE(Shell(dir / "src", "bsdtar -cf ../a.tar plain.txt && bsdtar -czf ../a.tgz plain.txt && "
                                 "bsdtar -cZf ../a.taz plain.txt && bsdtar -cjf ../a.tbz plain.txt && "
                                 "gzip -c plain.txt > ../p.gz && compress -c plain.txt > ../p.Z && "
                                 "bzip2 -c plain.txt > ../p.bz2 && zip -q ../a.zip plain.txt"));
  // The result is an integer code per format, and 0 covers plain files, other formats and missing
  // files.
  const GetArchiveTypeFn& type = *Load(kTar)->Find<GetArchiveTypeFn>("TarGetArchiveType");
  const struct {
    std::string file;
    int type;
  } types[] = {{"a.tar", 1}, {"a.tgz", 2}, {"a.taz", 3}, {"p.gz", 4}, {"p.Z", 5}, {"a.tbz", 6}, {"p.bz2", 7},
               {"src/plain.txt", 0}, {"a.zip", 0}, {"missing", 0}};
  for (const auto& t : types) EXPECT_EQ(type(dir / t.file), t.type) << t.file;

  // A truncated archive passes the header check only while its headers are
  // whole; mode 2 reads the data too.
  const std::string zip = ReadFile(dir / "a.zip");
  // Only the first 30 bytes of the gzipped tar are kept.
  WriteFile(dir / "cut.tgz", ReadFile(dir / "a.tgz").substr(0, 30));
  const CheckArchiveFn& lha = *Load(kLha)->Find<CheckArchiveFn>("UnlhaCheckArchive");
  const CheckArchiveFn& unzip = *Load(kZip)->Find<CheckArchiveFn>("UnZipCheckArchive");
  const CheckArchiveFn& tar = *Load(kTar)->Find<CheckArchiveFn>("TarCheckArchive");
  EXPECT_TRUE(lha(kData + "lh5.lzh", 16));
  EXPECT_TRUE(lha(kData + "lh5.lzh", 2));
  EXPECT_FALSE(lha(dir / "a.zip", 16));
  EXPECT_TRUE(unzip(dir / "a.zip", 24));
  EXPECT_FALSE(unzip(dir / "src/plain.txt", 0));
  EXPECT_FALSE(tar(dir / "cut.tgz", 2));
  // A byte of the stored data changed: only the full check sees it.
  std::string bad = ReadFile(kData + "lh0_level0.lzh");
  // find locates "plain\n" as raw bytes in the fixture, so changing its first byte alters the
  // stored data without touching the headers.
  bad[bad.find("plain\n")] = 'P';
  WriteFile(dir / "bad.lzh", bad);
  // With intact headers the light check passes; mode 2 reads the data and fails.
  EXPECT_TRUE(lha(dir / "bad.lzh", 0));
  EXPECT_FALSE(lha(dir / "bad.lzh", 2));
}

TEST(ArcExtractMem, OneEntryIntoABuffer) {
  const ExtractMemFn& mem = *Load(kLha)->Find<ExtractMemFn>("UnlhaExtractMem");
  // An ExtractMem line has no command: the switches, the archive, then the single entry wanted.
  const std::string line = " -+ -jse1 -jso1  \"" + kData + "lh0_level2.lzh\" \"表\\ソ.txt\"";
  std::vector<uint8_t> buffer(100);
  int64_t time = 0;
  uint16_t attributes = 0;
  uint32_t written = 0;
  // The arguments are window 0, the buffer and its size, and out-pointers for the time, attributes
  // and byte count.
  ASSERT_EQ(mem(0, line, buffer.data(), 100, &time, &attributes, &written), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + written), kSourceTree.at("表/ソ.txt"));
  EXPECT_EQ(time, 1582979696);
  EXPECT_EQ(attributes & 0x20, 0x20);
  // A 10-byte buffer is too small: kArcErrBufferTooSmall, with written reporting the 10 bytes
  // filled. Null time and attribute pointers are accepted.
  EXPECT_EQ(mem(0, line, buffer.data(), 10, nullptr, nullptr, &written), kArcErrBufferTooSmall);
  EXPECT_EQ(written, 10u);
  const std::string missing = " -+ -jse1 -jso1  \"" + kData + "lh0_level2.lzh\" \"none.txt\"";
  // A name absent from the archive gives kArcErrNotFound, with every out-pointer null.
  EXPECT_EQ(mem(0, missing, buffer.data(), 100, nullptr, nullptr, nullptr), kArcErrNotFound);
}

}  // namespace
}  // namespace pino::arclib
