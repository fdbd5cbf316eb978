// The ZIP binding over up to three fake libraries and the ZIP wrapper's
// lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/file_list.h"
#include "recording_library.h"

namespace pino {
namespace {

using arclib::ArcModule;
using test::LibraryLog;
using test::Message;
using test::TempFolder;
using test::WrapperTest;
namespace fs = std::filesystem;

// True when s ends with tail. A tail longer than s gives false instead of reaching compare with an
// out-of-range position. For example, "UnZipFindFirst" ends with "FindFirst".
bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A ZIP library with exactly the named entries; each call is logged as
// "<library> <entry> <arguments>".
std::shared_ptr<ArcModule> ZipLibrary(const std::string& file, const std::vector<std::string>& entries,
                                      std::shared_ptr<LibraryLog> log) {
  // Names are matched by suffix, so "UnZipOpenArchive" and "UnzipOpenArchive" get the same fake. A
  // name that matches no branch is left out of the module, so a lookup of it finds nothing.
  auto m = std::make_shared<ArcModule>(file);
  for (const std::string& entry : entries) {
    // An empty argument string logs only the tag. FindFirst, for example, leaves "UNZIP32.DLL
    // UnZipFindFirst".
    auto note = [log, tag = file + " " + entry](const std::string& args) {
      log->lines.push_back(args.empty() ? tag : tag + " " + args);
    };
    // The three command entries must match exactly and come before the suffix tests, so
    // "UnzipOpenArchive" is never taken for "Unzip".
    if (entry == "Zip" || entry == "UnZip" || entry == "Unzip") {
      m->Add(entry, arclib::CommandFn([=](uintptr_t, std::string_view line, char*, uint32_t) {
               note(std::string(line));
               return 0;
             }));
    } else if (EndsWith(entry, "OpenArchive")) {
      m->Add(entry, arclib::OpenArchiveFn([=](uintptr_t, std::string_view archive, uint32_t mode) {
               note(std::string(archive) + " " + std::to_string(mode));
               // The handle comes from the shared log, so a test can change it. The tests below
               // expect 5 back.
               return log->openAnswer;
             }));
    } else if (EndsWith(entry, "CloseArchive")) {
      m->Add(entry, arclib::CloseArchiveFn([=](uintptr_t h) {
               note(std::to_string(h));
               return 0;
             }));
    } else if (EndsWith(entry, "CheckArchive")) {
      m->Add(entry, arclib::CheckArchiveFn([=](std::string_view archive, int mode) {
               note(std::string(archive) + " " + std::to_string(mode));
               // IsArchiveNeedsBothChecks sets this answer to false to make the check fail.
               return log->checkAnswer;
             }));
    } else if (EndsWith(entry, "FindFirst")) {
      // The record is left as it is, so any time field the test reads afterwards was filled by
      // TZip32, not by this fake.
      m->Add(entry, arclib::FindFirstFn([=](uintptr_t, std::string_view, arclib::TEntryRecord&) {
               note("");
               return 0;
             }));
    } else if (EndsWith(entry, "ExtractMem")) {
      m->Add(entry, arclib::ExtractMemFn([=](uintptr_t, std::string_view line, uint8_t*, uint32_t, int64_t*,
                                             uint16_t*, uint32_t*) {
               note(std::string(line));
               return 0;
             }));
    } else if (EndsWith(entry, "GetWriteTimeEx")) {
      m->Add(entry, arclib::GetTimeExFn([=](uintptr_t, uint64_t& t) {
               // Always 1234 and never logged, so the write-time test can tell that this getter
               // was the one used.
               t = 1234;
               return true;
             }));
    } else if (EndsWith(entry, "SetOwnerWindowEx")) {
      m->Add(entry, arclib::SetOwnerWindowExFn([=](uintptr_t w, const arclib::ArchiverProc&) {
               note(std::to_string(w));
               return true;
             }));
    }
  }
  return m;
}

// The UNZIP32.DLL set spells its entries with a capital Z. The LMZIP32.DLL set uses a small z and
// adds Zip. Neither set has a write-time getter.
const std::vector<std::string> kUnzipEntries = {"UnZip",          "UnZipOpenArchive", "UnZipCloseArchive",
                                                "UnZipFindFirst", "UnZipCheckArchive", "UnZipExtractMem",
                                                "UnZipSetOwnerWindowEx"};
const std::vector<std::string> kLmzipEntries = {"Zip",           "Unzip",          "UnzipOpenArchive",
                                                "UnzipCloseArchive", "UnzipFindFirst", "UnzipCheckArchive",
                                                "UnzipExtractMem"};

class ZipTest : public WrapperTest {
 protected:
  // One log is shared by every library the fixture presents, so Last() gives the latest call to
  // any of them.
  ZipTest() : log_(std::make_shared<LibraryLog>()) {}
  void Present(const std::string& file, const std::vector<std::string>& entries) {
    registry_.registry().Register(ZipLibrary(file, entries, log_));
  }
  std::shared_ptr<LibraryLog> log_;
};

// A leading '-', brackets and a backslash: each one needs escaping.
const std::string kOddName = "-a[1]\\b.txt";

TEST(EscapeZipFileName, Cases) {
  // Escaping turns a leading '-' into "[-]", but only the first one ("--" becomes "[-]-" and "a-b"
  // is unchanged). Each '[' becomes "[[]", ']' stays, and a backslash becomes '/'. In CP932 the
  // second byte of 表 and of ソ is 0x5C, the backslash byte. These are kept as they are, so the
  // escaper steps over whole double-byte characters.
  const std::pair<std::string, std::string> cases[] = {
      {kOddName, "[-]a[[]1]/b.txt"}, {"a-b", "a-b"},         {"--", "[-]-"},
      {"表\\[x].txt", "表/[[]x].txt"}, {"ソ[", "ソ[[]"},        {"", ""},
      {"\\\\", "//"},
  };
  for (const auto& [name, escaped] : cases) EXPECT_EQ(EscapeZipFileName(name), escaped) << name;
}

TEST_F(ZipTest, ExtractAndZip32jLines) {
  Present("UNZIP32.DLL", kUnzipEntries);
  Present("ZIP32J.DLL", {"Zip"});
  struct Row {
    const char* name;
    std::function<int(TZip32&)> call;
    std::string logged;
  };
  const TFileNameArgs odd{kOddName};
  const TFileNameArgs one{std::string("f.txt")};
  // A 16-byte output buffer, handed to every call.
  std::string out(16, '\0');
  uint32_t written = 0;
  auto opts = [](std::function<void(TArchiverOptions&)> set) {
    TArchiverOptions o;
    set(o);
    return o;
  };
  const std::vector<Row> rows = {
      {"extract: c n x, an escaped name",
       [&](TZip32& z) {
         // Compared with OnlyLmzip, where c 1 and x 0 alone give "-x -o -j", n 1 adds "--i" here.
         // The folder is written with a trailing backslash, "out\".
         return z.Extract(0, "a.zip", opts([](auto& o) { o.c = 1, o.n = 1, o.x = 0; }), "out", odd, false, out);
       },
       R"(UNZIP32.DLL UnZip -x -o --i -j  "a.zip" "out\" "[-]a[[]1]/b.txt" )"},
      {"extract: the owner window gives --i; c 0 nothing",
       [&](TZip32& z) {
         // This logs "UNZIP32.DLL UnZipSetOwnerWindowEx 4", but the row checks only the later
         // UnZip line, where the window shows up as --i.
         z.SetOwnerWindow(4, nullptr);
         return z.Extract(0, "a.zip", opts([](auto& o) { o.c = 0; }), "", {}, false, out);
       },
       R"(UNZIP32.DLL UnZip -x --i  "a.zip" )"},
      {"memory extraction",
       [&](TZip32& z) {
         // The name is escaped here too. With default options the line holds only blanks before
         // the quoted archive. The count of bytes written goes into written.
         return z.ExtractMem(0, "a.zip", TArchiverOptions{}, "表\\[x].txt", nullptr, 0, written);
       },
       R"(UNZIP32.DLL UnZipExtractMem   "a.zip" "表/[[]x].txt" )"},
      {"pack: a unset gives -D; the command is empty",
       [&](TZip32& z) { return z.Pack(0, "a.zip", TArchiverOptions{}, "", one, false, out); },
       R"(ZIP32J.DLL Zip  -D  "a.zip" "f.txt" )"},
      {"pack: a 1 gives -S and -D",
       [&](TZip32& z) { return z.Pack(0, "a.zip", opts([](auto& o) { o.a = 1; }), "", one, false, out); },
       R"(ZIP32J.DLL Zip  -S -D  "a.zip" "f.txt" )"},
      {"pack: a 2 gives -S",
       [&](TZip32& z) { return z.Pack(0, "a.zip", opts([](auto& o) { o.a = 2; }), "", one, false, out); },
       R"(ZIP32J.DLL Zip  -S  "a.zip" "f.txt" )"},
      {"pack: every switch, an escaped name",
       [&](TZip32& z) {
         return z.Pack(0, "a.zip", opts([](auto& o) {
                         // The expected line shows the fixed order in which the switches come out.
                         // jm 9 appears as -9 and a 0 still gives -D.
                         o.a = 0, o.l = 1, o.n = 1, o.r = 1, o.u = 1, o.x = 0, o.jc = 1, o.ji = 1, o.jm = 9, o.gd = 1;
                       }),
                       "base", odd, false, out);
       },
       R"(ZIP32J.DLL Zip  -D -v -q -r -o -u -j -FF -k -9 -J  "a.zip" "base\" "[-]a[[]1]/b.txt" )"},
      {"delete: no folder",
       [&](TZip32& z) { return z.Delete(0, "a.zip", TArchiverOptions{}, "base", one, false, out); },
       R"(ZIP32J.DLL Zip -d -D  "a.zip" "f.txt" )"},
      {"freshen",
       [&](TZip32& z) { return z.Freshen(0, "a.zip", TArchiverOptions{}, "base", one, false, out); },
       R"(ZIP32J.DLL Zip -f -D  "a.zip" "base\" "f.txt" )"},
  };
  // Each row gets its own archiver. The logged line is "<library> <entry> <line>", so the suffix
  // check shows that CommandLine holds the line the library was given.
  for (const Row& row : rows) {
    auto zip = CreateArchiver<TZip32>();
    EXPECT_EQ(row.call(static_cast<TZip32&>(*zip)), 0) << row.name;
    EXPECT_EQ(log_->Last(), row.logged) << row.name;
    EXPECT_TRUE(EndsWith(row.logged, zip->CommandLine)) << row.name;
  }

  // The response file holds the escaped names too.
  TempFolder tmp;
  TArchiverOptions listed;
  listed.ResFileName = tmp.path() + "/r.txt";
  auto zip = CreateArchiver<TZip32>();
  zip->Pack(0, "a.zip", listed, "", odd, true, out);
  EXPECT_EQ(log_->Last(), "ZIP32J.DLL Zip  -D  \"a.zip\" \"@" + listed.ResFileName + "\" ");
  std::ifstream in(listed.ResFileName, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // Each name is quoted and ends with CRLF.
  EXPECT_EQ(s.str(), "\"[-]a[[]1]/b.txt\"\r\n");
}

TEST_F(ZipTest, OnlyLmzip) {
  Present("LMZIP32.DLL", kLmzipEntries);
  TempFolder tmp;
  const std::string archive = tmp.path() + "/a.zip";
  // An existing archive, so the pack below can show that it gets removed.
  std::ofstream(archive) << "old archive";
  auto zip = CreateArchiver<TZip32>();
  std::string out;
  TArchiverOptions o;
  o.c = 1;
  o.x = 0;
  zip->Extract(0, archive, o, "", TFileNameArgs{kOddName}, false, out);
  // LMZIP32.DLL takes the extract through its Unzip entry, with the same switches and escaping as
  // UNZIP32.DLL.
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL Unzip -x -o -j  \"" + archive + "\" \"[-]a[[]1]/b.txt\" ");
  EXPECT_EQ(zip->OpenArchive(0, archive, 1), 5u);
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL UnzipOpenArchive " + archive + " 1");
  // The first mode, 1, is passed on. The third argument does not reach the library.
  EXPECT_EQ(zip->CheckArchive(archive, 1, 2), 1);
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL UnzipCheckArchive " + archive + " 1");
  // Packing makes the archive afresh: the old one is gone, the line has
  // no converter and no folder.
  zip->Pack(0, archive, o, "base", TFileNameArgs{kOddName}, false, out);
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL Zip -ru -o -j  \"" + archive + "\" \"" + kOddName + "\" ");
  EXPECT_FALSE(fs::exists(archive));
  // With default options only -ru is left.
  zip->Pack(0, archive, TArchiverOptions{}, "", TFileNameArgs{std::string("f.txt")}, false, out);
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL Zip -ru  \"" + archive + "\" \"f.txt\" ");
}

TEST_F(ZipTest, Zip32jBeforeLmzip) {
  // ZIP32J.DLL also offers UnZip* handle entries, but the calls below do not use them.
  Present("ZIP32J.DLL", {"Zip", "UnZipOpenArchive", "UnZipCheckArchive"});
  Present("LMZIP32.DLL", kLmzipEntries);
  auto zip = CreateArchiver<TZip32>();
  std::string out;
  zip->Pack(0, "a.zip", TArchiverOptions{}, "", TFileNameArgs{std::string("f.txt")}, false, out);
  EXPECT_EQ(log_->Last(), R"(ZIP32J.DLL Zip  -D  "a.zip" "f.txt" )");
  // With no command switch, the line starts with the empty slot's blank.
  EXPECT_EQ(zip->CommandLine[0], ' ');
  // The handle entries are asked of LMZIP32.DLL first; CheckArchive of
  // UNZIP32.DLL (absent), then LMZIP32.DLL.
  zip->OpenArchive(0, "/a.zip", 0);
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL UnzipOpenArchive /a.zip 0");
  zip->CheckArchive("/a.zip", 0, 0);
  EXPECT_EQ(log_->Last(), "LMZIP32.DLL UnzipCheckArchive /a.zip 0");
}

TEST_F(ZipTest, MissingLibrariesAndEntries) {
  std::string out;
  const TFileNameArgs one{std::string("f.txt")};
  {
    Present("ZIP32J.DLL", {"Zip"});
    auto zip = CreateArchiver<TZip32>();
    // Extracting with only ZIP32J.DLL present fails with a message that UNZIP32.DLL or LMZIP32.DLL
    // is needed.
    EXPECT_EQ(Message([&] { zip->Extract(0, "a.zip", TArchiverOptions{}, "", one, false, out); }),
              "ZIP 形式書庫の解凍には UNZIP32.DLL または LMZIP32.DLL が必要です。");
    // An entry none of the libraries has names the entry.
    EXPECT_EQ(Message([&] { zip->CheckArchive("a.zip", 0, 0); }),
              "UnZipCheckArchive のエントリが DLL に見つかりませんでした。");
    EXPECT_EQ(Message([&] { zip->FindFirst(1, "*", *std::make_unique<arclib::TEntryRecord>()); }),
              "UnZipFindFirst のエントリが DLL に見つかりませんでした。");
  }
  test::FreeAllWrapperLibraries();
  // ZIP32J.DLL is freed and unregistered, so only UNZIP32.DLL, holding just UnZip, is left.
  registry_.registry().Remove("ZIP32J.DLL");
  Present("UNZIP32.DLL", {"UnZip"});
  auto zip = CreateArchiver<TZip32>();
  EXPECT_EQ(Message([&] { zip->Pack(0, "a.zip", TArchiverOptions{}, "", one, false, out); }),
            "ZIP 形式書庫の作成には ZIP32J.DLL または LMZIP32.DLL が必要です。");
  // Delete names the missing Zip entry, unlike Pack, which names the libraries.
  EXPECT_EQ(Message([&] { zip->Delete(0, "a.zip", TArchiverOptions{}, "", one, false, out); }),
            "Zip のエントリが DLL に見つかりませんでした。");
  EXPECT_EQ(Message([&] { zip->SetOwnerWindow(3, nullptr); }),
            "UNZIP32.DLL に UnZipSetOwnerWindowEx のエントリが見つかりません。");
  TArchiverOptions win32;
  win32.gw = 1;
  // gw 1 asks for a Win32 self-extractor, which needs ZIP32J.DLL.
  EXPECT_EQ(Message([&] { zip->MakeSfx(0, "a.zip", out, "", win32); }),
            "zip 書庫からの自己解凍書庫の作成には 'ZIP32J.DLL' ファイルが必要です。");
  // No failing call reached a fake.
  EXPECT_TRUE(log_->lines.empty());
}

TEST_F(ZipTest, WriteTimeGetterHasALowerCaseZ) {
  // Only the write-time getter, spelled with a small z, is offered.
  Present("UNZIP32.DLL", {"UnZipFindFirst", "UnzipGetWriteTimeEx"});
  auto zip = CreateArchiver<TZip32>();
  arclib::TEntryRecord record;
  ASSERT_EQ(zip->FindFirst(1, "*", record), 0);
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kWriteTime)), 1234u);
  // The others are not found there: the record's DOS time (none) stands.
  EXPECT_EQ(arclib::GetU64(record.at(arclib::TEntryRecord::kCreateTime)), 0u);
}

TEST_F(ZipTest, IsArchiveNeedsBothChecks) {
  Present("UNZIP32.DLL", kUnzipEntries);
  TempFolder tmp;
  const std::string file = tmp.path() + "/a.zip";
  std::ofstream(file) << "PK";
  EXPECT_TRUE(TZip32::IsArchive(file));
  // A successful check leads to an open and then a close of the handle the open returned.
  EXPECT_EQ(log_->lines, (std::vector<std::string>{"UNZIP32.DLL UnZipCheckArchive " + file + " 24",
                                                  "UNZIP32.DLL UnZipOpenArchive " + file + " 8388610",
                                                  "UNZIP32.DLL UnZipCloseArchive 5"}));
  log_->lines.clear();
  EXPECT_FALSE(TZip32::IsArchive(tmp.path() + "/missing.zip"));
  // The check answers true, yet the missing file is never opened and the result is false.
  EXPECT_EQ(log_->lines.size(), 1u);  // checked, never opened
  log_->checkAnswer = false;
  // A failed check alone makes the answer false, even for a file that exists.
  EXPECT_FALSE(TZip32::IsArchive(file));
}

TEST_F(ZipTest, SelfExtractingProgram) {
  Present("ZIP32J.DLL", {"Zip"});
  TempFolder tmp;
  const std::string module = tmp.path() + "/pinotaru-sfx";
  std::ofstream(module, std::ios::binary) << "MODULE";
  const std::string archive = tmp.path() + "/a.zip";
  std::ofstream(archive, std::ios::binary) << "PK";
  fs::create_directory(tmp.path() + "/x y");
  // Points the self-extractor module at the file written above.
  ScopedSfxModule sfx(module);
  auto zip = CreateArchiver<TZip32>();
  std::string out;
  TArchiverOptions win32;
  win32.gw = 1;
  EXPECT_EQ(zip->MakeSfx(0, archive, out, tmp.path() + "/x y", win32), 0);
  const std::string program = tmp.path() + "/x y\\a.EXE";
  // The program path joins the folder and the name with a backslash and is not quoted, even though
  // "x y" holds a space.
  EXPECT_EQ(zip->CommandLine, "-A " + program);
  EXPECT_EQ(log_->Last(), "ZIP32J.DLL Zip -A " + program);
  std::ifstream in(tmp.path() + "/x y/a.EXE", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // The program is the module's bytes followed by the archive's.
  EXPECT_EQ(s.str(), "MODULEPK");
  // A DOS self-extractor is never found.
  EXPECT_EQ(Message([&] { zip->MakeSfx(0, archive, out, "", TArchiverOptions{}); }),
            "zip 書庫からのDOS自己解凍書庫の作成には 'sfx16.dat' ファイルが必要です。");
  // An empty module path leaves the Win32 self-extractor unfound.
  ScopedSfxModule missing("");
  EXPECT_EQ(Message([&] { zip->MakeSfx(0, archive, out, "", win32); }),
            "zip 書庫からのWin32自己解凍書庫の作成には 'sfx32gui.dat' ファイルが必要です。");
}

}  // namespace
}  // namespace pino
