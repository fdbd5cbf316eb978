// The per-format wrappers over recording fake libraries: the exact command
// line each builder sends, the operations each class leaves unsupported,
// the class-level checks and the self-extracting programs made by joining.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "archive/archive_file.h"
#include "archive/file_list.h"
#include "recording_library.h"

namespace pino {
namespace {

using test::LibraryLog;
using test::Message;
using test::TempFolder;
using test::WrapperTest;
namespace fs = std::filesystem;

// The operations RunOp can dispatch to a wrapper.
enum class Op { Extract, Pack, Delete, Freshen, MakeSfx, ExtractMem };

// Runs one operation with a buffer; the flag is what the component would
// pass (BGA and ZIP take it as given, the others ask the options).
int RunOp(TArchiver& w, Op op, const std::string& archive, const TArchiverOptions& o, const std::string& folder,
        const TFileNameArgs& files, bool flag = false) {
  // The command operations get a 32-character output buffer and ExtractMem an 8-byte one.
  // ExtractMem takes only the first name and only when it is a single string, so an empty list or
  // a list of names gives "".
  std::string output(32, '\0');
  uint8_t buffer[8];
  uint32_t written = 0;
  switch (op) {
    case Op::Extract: return w.Extract(0, archive, o, folder, files, flag, output);
    case Op::Pack: return w.Pack(0, archive, o, folder, files, flag, output);
    case Op::Delete: return w.Delete(0, archive, o, folder, files, flag, output);
    case Op::Freshen: return w.Freshen(0, archive, o, folder, files, flag, output);
    case Op::MakeSfx: return w.MakeSfx(0, archive, output, folder, o);
    case Op::ExtractMem: {
      const std::string* one = files.empty() ? nullptr : std::get_if<std::string>(&files[0]);
      return w.ExtractMem(0, archive, o, one ? *one : "", buffer, sizeof buffer, written);
    }
  }
  // Reached only for a value outside the enum; -1 fails any row that expects 0.
  return -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One builder row: the operation, its arguments, and the line the library
// must receive (through its command entry, or "ExtractMem" for memory
// extraction).
struct Row {
  const char* name;
  Op op;
  std::function<void(TArchiverOptions&)> set;
  std::string folder;
  TFileNameArgs files;
  // The expected CommandLine, which the library must also receive after its entry name.
  std::string line;
  // When nonzero, set as the wrapper's owner window before the operation runs.
  uintptr_t owner = 0;
  // Forwarded to RunOp as the operation's flag.
  bool flag = false;
};

// Each row gets a fresh wrapper so owner window and CommandLine never carry over. A row passes
// when the operation returns 0, CommandLine equals line, and the log's last entry is the entry
// name, a space, then line. The recording ExtractMem appends " (time asked)" when given a time or
// attribute pointer, so matching rows also show the wrapper passes neither.
template <class Wrapper>
void RunRows(const std::vector<Row>& rows, const std::string& archive, LibraryLog& log, const std::string& prefix) {
  for (const Row& row : rows) {
    auto wrapper = CreateArchiver<Wrapper>();
    if (row.owner) wrapper->SetOwnerWindow(row.owner, nullptr);
    TArchiverOptions options;
    if (row.set) row.set(options);
    EXPECT_EQ(RunOp(*wrapper, row.op, archive, options, row.folder, row.files, row.flag), 0) << row.name;
    EXPECT_EQ(wrapper->CommandLine, row.line) << row.name;
    const std::string entry = row.op == Op::ExtractMem ? prefix + "ExtractMem " : prefix + " ";
    EXPECT_EQ(log.Last(), entry + row.line) << row.name;
  }
}

// One file named as a plain string, not a list.
const TFileNameArgs kOneFile{std::string("f.txt")};

// Every switch given as 1, the texts as named values.
void SetEverySwitch(TArchiverOptions& o) {
  // Sets every one-digit switch the LHA row prints and fills every text option, so that row checks
  // the whole order and quoting of the line.
  for (int8_t* n : {&o.a,   &o.c,   &o.e,   &o.f,   &o.h,   &o.i,   &o.l,   &o.m,   &o.n,   &o.o,   &o.p,
                    &o.r,   &o.s,   &o.t,   &o.u,   &o.x,   &o.y,   &o.z,   &o.jc,  &o.jd,  &o.je,  &o.jf,
                    &o.jh,  &o.ji,  &o.jm,  &o.jn,  &o.jp,  &o.jr,  &o.jsb, &o.jsc, &o.jsd, &o.jse, &o.jsf,
                    &o.jsl, &o.jso, &o.jss, &o.jst, &o.jsv, &o.jsz, &o.jw,  &o.jyc, &o.jyd, &o.jyk, &o.jyn,
                    &o.jyo, &o.ga,  &o.gd,  &o.ge,  &o.gf,  &o.gj,  &o.gm,  &o.gn,  &o.go,  &o.gp,  &o.gs,
                    &o.gu,  &o.gw}) {
    *n = 1;
  }
  o.w = "C:\\tmp";
  o.jo = "20240101";
  o.job = "20241231";
  o.jx = {"*.bak", "表*"};
  o.jz = "comment";
  o.gr = "X";
  o.UserOptions = "-my";
  o.UserFileList = "g.txt";
}

// Lines hold the command letter, "-+", the switches, two blanks, then the quoted archive, the
// folder with a trailing backslash, and the names. An empty folder is left out.
TEST_F(WrapperTest, LhaLines) {
  auto log = Library("UNLHA32.DLL", "Unlha");
  TempFolder tmp;
  const std::string list = tmp.path() + "/r.txt";
  // Returns a setter for jse and jso, which LHA needs before it sends anything.
  auto base = [](int8_t jse, int8_t jso) {
    return [=](TArchiverOptions& o) {
      o.jse = jse;
      o.jso = jso;
    };
  };
  const std::vector<Row> rows = {
      {"the example", Op::Extract,
       [](TArchiverOptions& o) {
         o.a = 1, o.c = 0, o.m = 1, o.r = 2, o.x = 1, o.jp = 1, o.jse = 1, o.jso = 1;
       },
       "C:\\out", {}, R"(x -+ -a1 -c0 -m1 -r2 -x1 -jp1 -jse1 -jso1  "C:\a.lzh" "C:\out\" )"},
      {"an owner window gives -n1 over n 0", Op::Pack,
       [](TArchiverOptions& o) {
         // With owner window 7 the line carries -n1 although n is 0.
         o.n = 0;
         o.jso = 1;
       },
       "", kOneFile, R"(u -+ -n1 -jso1  "C:\a.lzh" "f.txt" )", 7},
      {"0 is given, unset is left out", Op::Extract,
       [](TArchiverOptions& o) {
         // Switches set to 0 are written as 0; unset ones are omitted.
         o.x = 0, o.jse = 0, o.jso = 0;
       },
       "", {}, R"(x -+ -x0 -jse0 -jso0  "C:\a.lzh" )"},
      {"every switch in field order; Delete drops the folder", Op::Delete, SetEverySwitch, "C:\\out", kOneFile,
       "d -+ -a1 -c1 -e1 -f1 -h1 -i1 -l1 -m1 -n1 -o1 -p1 -r1 -s1 -t1 -u1 \"-wC:\\tmp\\\" -x1 -y1 -z1 -jc1 -jd1 "
       "-je1 -jf1 -jh1 -ji1 -jm1 -jn1 \"-jo20240101\" \"-job20241231\" -jp1 -jr1 -jsb1 -jsc1 -jsd1 -jse1 -jsf1 "
       "-jsl1 -jso1 -jss1 -jst1 -jsv1 -jsz1 -jw1 \"-jx*.bak\" \"-jx表*\" -jyc1 -jyd1 -jyk1 -jyn1 -jyo1 "
       "\"-jzcomment\" -ga1 -gd1 -ge1 -gf1 -gj1 -gm1 -gn1 -go1 -gp1 \"-grX\" -gs1 -gu1 -gw1 -my \"C:\\a.lzh\" "
       "\"f.txt\" g.txt"},
      {"the response file on unpacking", Op::Extract,
       [&](TArchiverOptions& o) {
         // Two names with a response file name: the names go into the file as quoted CRLF lines,
         // and the line carries "@" plus the file path. The file is checked after the rows.
         base(1, 1)(o);
         o.ResFileName = list;
       },
       "", TFileNameArgs{std::vector<std::string>{"a.txt", "表.txt"}},
       R"(x -+ -jse1 -jso1  "C:\a.lzh" "@)" + list + "\" "},
      {"no response file without its name", Op::Extract, base(1, 1), "", kOneFile,
       R"(x -+ -jse1 -jso1  "C:\a.lzh" "f.txt" )"},
      {"no response file when the usage leaves unpacking out", Op::Extract,
       [&](TArchiverOptions& o) {
         base(1, 1)(o);
         o.ResFileName = list;
         // The flag here is true, but LHA decides from the options: ruOnPack leaves unpacking out,
         // so the name stays on the line.
         o.ResFileUsage = ruOnPack;
       },
       "", kOneFile, R"(x -+ -jse1 -jso1  "C:\a.lzh" "f.txt" )", 0, true},
      {"freshening asks for ruOnUpdate", Op::Freshen,
       [&](TArchiverOptions& o) {
         o.jso = 1;
         // With ResFileUsage left at its default, freshening keeps the name on the line. The
         // folder already ends in a backslash and is not doubled.
         o.ResFileName = list;
       },
       "C:\\base\\", kOneFile, R"(f -+ -jso1  "C:\a.lzh" "C:\base\" "f.txt" )", 0, true},
      {"the library's own self-extracting archive", Op::MakeSfx, base(-1, 2), "C:\\out", kOneFile,
       R"(s -+ -jso2  "C:\a.lzh" "C:\out\" )"},
      {"memory extraction: no command", Op::ExtractMem, base(-1, 1), "C:\\out", kOneFile,
       R"( -+ -jso1  "C:\a.lzh" "f.txt" )"},
  };
  RunRows<TLha32>(rows, "C:\\a.lzh", *log, "Unlha");
  // Only the response-file row wrote the file; later rows naming it without using it left it
  // unchanged.
  EXPECT_EQ(ReadAll(list), "\"a.txt\"\r\n\"表.txt\"\r\n");
}

// A missing jse or jso throws before anything is sent: the log stays empty and CommandLine keeps
// its prior text.
TEST_F(WrapperTest, LhaPreconditionsSendNothing) {
  auto log = Library("UNLHA32.DLL", "Unlha");
  auto lha = CreateArchiver<TLha32>();
  lha->CommandLine = "before";
  TArchiverOptions options;
  options.jso = 1;
  EXPECT_EQ(Message([&] { RunOp(*lha, Op::Extract, "a.lzh", options, "", kOneFile); }),
            "jse オプションが設定されていません。");
  options.jso = -1;
  options.jse = 1;
  EXPECT_EQ(Message([&] { RunOp(*lha, Op::Pack, "a.lzh", options, "", kOneFile); }),
            "jso オプションが設定されていません。");
  // jse alone is checked first.
  options.jse = -1;
  // With both unset, the jse message comes first.
  EXPECT_EQ(Message([&] { RunOp(*lha, Op::Extract, "a.lzh", options, "", kOneFile); }),
            "jse オプションが設定されていません。");
  EXPECT_TRUE(log->lines.empty());
  EXPECT_EQ(lha->CommandLine, "before");
}

TEST_F(WrapperTest, ArjExtractsThroughItsLibraryAndPacksThroughLha) {
  // Creating the wrapper without UNARJ32J.DLL registered throws at once.
  EXPECT_EQ(Message([] { CreateArchiver<TArj32>(); }), "ARJ 形式書庫 を扱うには UNARJ32J.DLL が 必要です。");
  auto arj = Library("UNARJ32J.DLL", "Unarj");
  auto wrapper = CreateArchiver<TArj32>();
  TArchiverOptions options;
  options.jse = 1;
  options.jso = 1;
  RunOp(*wrapper, Op::Extract, "a.arj", options, "", {});
  EXPECT_EQ(arj->Last(), R"(Unarj x -+ -jse1 -jso1  "a.arj" )");
  // Packing needs the LHA library, which it loads itself.
  EXPECT_EQ(Message([&] { RunOp(*wrapper, Op::Pack, "a.arj", options, "", kOneFile); }),
            "LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。");
  // Packing goes to the LHA library, which the wrapper loads on use. After the failed attempt
  // above, registering it is enough for the same style of line to reach Unlha.
  auto lha = Library("UNLHA32.DLL", "Unlha");
  RunOp(*wrapper, Op::Pack, "a.arj", options, "", kOneFile);
  EXPECT_EQ(lha->Last(), R"(Unlha u -+ -jse1 -jso1  "a.arj" "f.txt" )");
  // The owner window goes to both libraries; the handle operations to ARJ.
  EXPECT_EQ(wrapper->SetOwnerWindow(9, nullptr), 1);
  EXPECT_EQ(lha->Last(), "UnlhaSetOwnerWindowEx 9");
  EXPECT_EQ(arj->Last(), "UnarjSetOwnerWindowEx 9");
  EXPECT_EQ(wrapper->CheckArchive("a.arj", 1, 2), 1);
  // CheckArchive sends the sum of its two mode arguments, here 1 + 2 = 3.
  EXPECT_EQ(arj->Last(), "UnarjCheckArchive a.arj 3");
  EXPECT_EQ(wrapper->KillOwnerWindow(9), 1);
  EXPECT_EQ(lha->Last(), "UnlhaKillOwnerWindowEx 9");
  // KillOwnerWindow reached LHA and clears the wrapper's owner window.
  EXPECT_FALSE(wrapper->HasOwnerWindow());
}

TEST_F(WrapperTest, CabLines) {
  auto log = Library("CAB32.DLL", "Cab");
  // Only the extraction row expects the archive made absolute from the current folder; the other
  // rows send "a.cab" as given.
  const std::string cwd = filelist::FullPathName(".");
  const std::vector<Row> rows = {
      {"every switch", Op::Extract,
       [](TArchiverOptions& o) {
         o.c = 1, o.n = 1, o.r = 1, o.x = 0, o.ji = 1;
         // "/w" is sent as "-h/w\" with a backslash added. The folder "out" gets one too, while
         // "base/" keeps its slash.
         o.w = "/w";
       },
       "out", {}, "-x -o -i -r \"-h/w\\\" -j -q  \"" + cwd + "/a.cab\" \"out\\\" "},
      {"the owner window gives -i; c 0 no -o", Op::Pack, [](TArchiverOptions& o) { o.c = 0; }, "base/", kOneFile,
       R"(-a -i  "a.cab" "base/" "f.txt" )", 3},
      {"the library's self-extracting archive", Op::MakeSfx, nullptr, "out", kOneFile, R"(-f  "a.cab" "out\" )"},
      {"memory extraction", Op::ExtractMem, nullptr, "", kOneFile, R"(  "a.cab" "f.txt" )"},
  };
  RunRows<TCab32>(rows, "a.cab", *log, "Cab");
}

TEST_F(WrapperTest, TarFamilyLines) {
  // tar, tgz and bz2 share TAR32.DLL and its log, and "-f" comes before the archive in each line.
  auto log = Library("TAR32.DLL", "Tar");
  const std::vector<Row> tar = {
      {"the tar switches", Op::Extract,
       [](TArchiverOptions& o) {
         // For plain tar, jm 9 adds no level to the line.
         o.a = 1, o.n = 1, o.o = 1, o.p = 1, o.x = 0, o.jm = 9;
       },
       "out", {}, R"(x -AH --display-dialog=0 -g --check-all-path=1 --use-directory=0  -f "a.tar" -o "out\" )"},
      {"a 0 gives -I; an owner window keeps the dialog", Op::Pack,
       [](TArchiverOptions& o) {
         // a 0 gives -I, and owner window 4 drops --display-dialog=0.
         o.a = 0, o.n = 1;
       },
       "", kOneFile, R"(c -I  -f "a.tar" "f.txt" )", 4},
      {"memory extraction", Op::ExtractMem, nullptr, "out", kOneFile, R"(  -f "a.tar" "f.txt" )"},
  };
  RunRows<TTar32>(tar, "a.tar", *log, "Tar");
  const std::vector<Row> tgz = {
      {"tgz, level unset", Op::Pack, nullptr, "", kOneFile, R"(c -z  -f "a.tgz" "f.txt" )"},
      {"tgz, level 9", Op::Pack, [](TArchiverOptions& o) { o.jm = 9; }, "", kOneFile,
       R"(c -z9  -f "a.tgz" "f.txt" )"},
  };
  // For tgz an unset level gives -z and jm 9 gives -z9.
  RunRows<TTgz32>(tgz, "a.tgz", *log, "Tar");
  const std::vector<Row> bz2 = {
      {"bz2, level 0", Op::Pack, [](TArchiverOptions& o) { o.jm = 0; }, "", kOneFile, R"(c -B  -f "a.bz2" "f.txt" )"},
      {"bz2, level 5", Op::Extract, [](TArchiverOptions& o) { o.jm = 5; }, "", {}, R"(x -B5  -f "a.bz2" )"},
  };
  // For bz2, level 0 gives -B without a digit and 5 gives -B5.
  RunRows<TBZ232>(bz2, "a.bz2", *log, "Tar");
}

TEST_F(WrapperTest, RarLines) {
  auto log = Library("UNRAR32.DLL", "Unrar");
  const std::vector<Row> rows = {
      {"x 0 extracts flat", Op::Extract, [](TArchiverOptions& o) { o.x = 0; }, "out", {}, R"(-e -u  "a.rar" "out\" )"},
      {"x unset keeps folders; c m p", Op::Extract,
       [](TArchiverOptions& o) {
         o.c = 1, o.m = 1, o.p = 1;
       },
       "", kOneFile, R"(-x -y -s  "a.rar" "f.txt" )"},
      {"memory extraction", Op::ExtractMem, nullptr, "", kOneFile, R"( -u  "a.rar" "f.txt" )"},
  };
  RunRows<TRar32>(rows, "a.rar", *log, "Unrar");
}

TEST_F(WrapperTest, BgaLines) {
  auto log = Library("BGA32.DLL", "Bga");
  TempFolder tmp;
  const std::string list = tmp.path() + "/r.txt";
  // withList names a response file. The extraction row passes flag false and keeps the name on the
  // line, while deleting, which asks the options, sends "@" plus the file.
  auto withList = [&](TArchiverOptions& o) { o.ResFileName = list; };
  const std::vector<Row> rows = {
      {"every switch", Op::Pack,
       [](TArchiverOptions& o) {
         // Defaults give -n and -j; these switches replace them in this row.
         o.a = 1, o.c = 1, o.n = 1, o.r = 1, o.x = 1, o.jm = 5;
       },
       "base", kOneFile, R"(a -a -o -i -r -l5  "a.gza" "base\" "f.txt" )"},
      {"defaults: -n and -j; the owner window gives -i", Op::Extract, nullptr, "out", {},
       R"(x -n -i -j  "a.gza" "out\" )", 2},
      {"extraction takes the flag as given", Op::Extract, withList, "", kOneFile, R"(x -n -j  "a.gza" "f.txt" )", 0,
       false},
      {"deleting asks the options", Op::Delete, withList, "base", kOneFile,
       R"(d -n -j  "a.gza" "@)" + list + "\" "},
  };
  RunRows<TBGA32>(rows, "a.gza", *log, "Bga");
  // The self-extracting archive names an empty response file.
  std::ofstream(list) << "old";
  RunRows<TBGA32>({{"self-extracting", Op::MakeSfx, withList, "out", kOneFile,
                    R"(s -n -j  "a.gza" "out\" "@)" + list + "\" "}},
                  "a.gza", *log, "Bga");
  EXPECT_EQ(ReadAll(list), "");
}

TEST_F(WrapperTest, SevenZipLines) {
  auto log = Library("7-zip32.dll", "SevenZip");
  const std::vector<Row> rows = {
      {"x 0 gives e; -aou over jn and c", Op::Extract,
       [](TArchiverOptions& o) {
         // m 2 chooses -aou even though jn and c are set; the folder goes as "-o<folder>\" before
         // the archive.
         o.x = 0, o.m = 2, o.jn = 1, o.c = 1;
       },
       "out", {}, R"(e -aou "-oout\"  "a.7z" )"},
      {"-aos over c", Op::Extract,
       [](TArchiverOptions& o) {
         // jn with c gives -aos; c alone gives -aoa.
         o.jn = 1, o.c = 1;
       },
       "", {}, R"(x -aos  "a.7z" )"},
      {"-aoa", Op::Extract, [](TArchiverOptions& o) { o.c = 1; }, "", {}, R"(x -aoa  "a.7z" )"},
      {"-hide -r- -w -y -x! -o before the archive", Op::Extract,
       [](TArchiverOptions& o) {
         o.n = 1, o.r = 0, o.y = 1;
         o.w = "/w/";
         o.jx = {"*.bak", "ソ*"};
         // The exclusions become quoted "-x!" switches, and user options follow the folder switch.
         o.UserOptions = "-mx9";
       },
       "out", kOneFile, R"(x -hide -r- "-w/w/" -y "-x!*.bak" "-x!ソ*" "-oout\" -mx9 "a.7z" "f.txt" )"},
      {"packing: no -ao, r 2 gives -r", Op::Pack,
       [](TArchiverOptions& o) {
         // Packing takes no -ao switch even with c set; r 2 gives -r and r 0 gives -r-.
         o.c = 1, o.r = 2;
       },
       "base", kOneFile, R"(u -r "-obase\"  "a.7z" "f.txt" )"},
      {"r 1 gives nothing; deleting has no folder", Op::Delete, [](TArchiverOptions& o) { o.r = 1; }, "base",
       kOneFile, R"(d  "a.7z" "f.txt" )"},
  };
  RunRows<TSevenZip32>(rows, "a.7z", *log, "SevenZip");
}

// Every unsupported operation of every class raises the base message.
TEST_F(WrapperTest, NotSupported) {
  // Registers each library so creating the wrapper succeeds and the run reaches only the refusal.
  for (const auto& [file, prefix] : std::vector<std::pair<std::string, std::string>>{
           {"CAB32.DLL", "Cab"}, {"TAR32.DLL", "Tar"}, {"UNRAR32.DLL", "Unrar"}, {"BGA32.DLL", "Bga"},
           {"7-zip32.dll", "SevenZip"}}) {
    Library(file, prefix);
  }
  const std::string pack = "この形式では書庫ファイルの作成をサポートしておりません。";
  const std::string del = "この形式の書庫ではファイルの削除をサポートしておりません。";
  const std::string fresh = "この形式の書庫では書庫の更新をサポートしておりません。";
  const std::string sfx = "この形式では自己解凍書庫の作成をサポートしておりません。";
  const std::string mem = "この形式ではメモリへの展開をサポートしておりません。";
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TArchiver>()> make;
    Op op;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"cab", CreateArchiver<TCab32>, Op::Delete, del},       {"cab", CreateArchiver<TCab32>, Op::Freshen, fresh},
      {"tar", CreateArchiver<TTar32>, Op::Delete, del},       {"tar", CreateArchiver<TTar32>, Op::Freshen, fresh},
      {"tgz", CreateArchiver<TTgz32>, Op::Delete, del},       {"tgz", CreateArchiver<TTgz32>, Op::Freshen, fresh},
      {"bz2", CreateArchiver<TBZ232>, Op::Delete, del},       {"bz2", CreateArchiver<TBZ232>, Op::Freshen, fresh},
      {"rar", CreateArchiver<TRar32>, Op::Pack, pack},        {"rar", CreateArchiver<TRar32>, Op::Delete, del},
      {"rar", CreateArchiver<TRar32>, Op::Freshen, fresh},    {"rar", CreateArchiver<TRar32>, Op::MakeSfx, sfx},
      {"bga", CreateArchiver<TBGA32>, Op::Freshen, fresh},    {"bga", CreateArchiver<TBGA32>, Op::ExtractMem, mem},
      {"7z", CreateArchiver<TSevenZip32>, Op::Freshen, fresh}, {"7z", CreateArchiver<TSevenZip32>, Op::ExtractMem, mem},
  };
  for (const Case& c : cases) {
    auto wrapper = c.make();
    EXPECT_EQ(Message([&] { RunOp(*wrapper, c.op, "a", TArchiverOptions{}, "", kOneFile); }), c.message) << c.name;
    // A refused operation leaves CommandLine empty.
    EXPECT_EQ(wrapper->CommandLine, "") << c.name;
  }
}

TEST_F(WrapperTest, HandleOperationsAndOwnerWindow) {
  auto log = Library("UNRAR32.DLL", "Unrar");
  auto rar = CreateArchiver<TRar32>();
  // FullPathName resolves "sub/.." away, giving the current folder plus "/a.rar".
  const std::string full = filelist::FullPathName("sub/../a.rar");
  EXPECT_EQ(full, filelist::FullPathName(".") + "/a.rar");
  // The wrapper sends that full path; mode 0x10 is logged as 16, and the answer is the log's
  // openAnswer, 5.
  EXPECT_EQ(rar->OpenArchive(3, "sub/../a.rar", 0x10), 5u);
  EXPECT_EQ(log->Last(), "UnrarOpenArchive 3 " + full + " 16");
  arclib::TEntryRecord record;
  EXPECT_EQ(rar->FindFirst(5, "*.txt", record), 0);
  EXPECT_EQ(log->Last(), "UnrarFindFirst *.txt");
  EXPECT_EQ(rar->FindNext(5, record), -1);
  EXPECT_EQ(rar->CloseArchive(5), 0);
  EXPECT_EQ(log->Last(), "UnrarCloseArchive 5");
  EXPECT_EQ(rar->CheckArchive("a.rar", 16, 8), 1);
  // 16 + 8 arrives as 24.
  EXPECT_EQ(log->Last(), "UnrarCheckArchive a.rar 24");
  // 0x7FFFFFFF + 1 overflows int, and the wrapper throws instead of sending a wrapped sum.
  EXPECT_EQ(Message([&] { rar->CheckArchive("a.rar", 0x7FFFFFFF, 1); }), "Arithmetic overflow");
  log->checkAnswer = false;
  // A false check answers 0.
  EXPECT_EQ(rar->CheckArchive("a.rar", 0, 0), 0);
  EXPECT_EQ(rar->SetOwnerWindow(8, nullptr), 1);
  // OwnerWindow stores the handle, and KillOwnerWindow resets it to 0.
  EXPECT_EQ(rar->OwnerWindow, 8u);
  EXPECT_EQ(log->Last(), "UnrarSetOwnerWindowEx 8");
  EXPECT_EQ(rar->KillOwnerWindow(8), 1);
  EXPECT_EQ(rar->OwnerWindow, 0u);
}

TEST_F(WrapperTest, ClassLevelChecks) {
  TempFolder tmp;
  const std::string file = tmp.path() + "/a.bin";
  std::ofstream(file) << "x";
  // Accepting libraries: LHA checks with 16 and opens; the others only open.
  auto lha = Library("UNLHA32.DLL", "Unlha");
  // LHA asks CheckArchive with 16, then opens the file and closes the handle the library gave
  // (openAnswer, 5).
  EXPECT_TRUE(TLha32::IsArchive(file));
  EXPECT_EQ(lha->lines, (std::vector<std::string>{"UnlhaCheckArchive " + file + " 16",
                                                 "UnlhaOpenArchive 0 " + file + " 8388610", "UnlhaCloseArchive 5"}));
  lha->checkAnswer = false;
  lha->lines.clear();
  // When CheckArchive says no, only that one line is logged and no open follows.
  EXPECT_FALSE(TLha32::IsArchive(file));
  EXPECT_EQ(lha->lines.size(), 1u);
  auto rar = Library("UNRAR32.DLL", "Unrar");
  rar->openAnswer = 0;
  // For this open-only check, a handle of 0 means no, and nothing is closed.
  EXPECT_FALSE(TRar32::IsArchive(file));
  EXPECT_EQ(rar->lines, (std::vector<std::string>{"UnrarOpenArchive 0 " + file + " 8388610"}));
  auto bga = Library("BGA32.DLL", "Bga");
  // A missing file is refused without any library call, and an existing file passes through the
  // library.
  EXPECT_FALSE(TBGA32::IsArchive(tmp.path() + "/missing.gza"));
  EXPECT_TRUE(bga->lines.empty());
  EXPECT_TRUE(TBGA32::IsArchive(file));

  // Tar: the library's type number.
  auto tar = Library("TAR32.DLL", "Tar");
  // Indexed by the library's answer: 1 is tar, 2 to 5 tgz, 6 and 7 bz2, and 0 and 8 none.
  const TArchiverType types[] = {TArchiverType::atNone, TArchiverType::atTar, TArchiverType::atTgz,
                                 TArchiverType::atTgz,  TArchiverType::atTgz, TArchiverType::atTgz,
                                 TArchiverType::atBZ2,  TArchiverType::atBZ2, TArchiverType::atNone};
  for (int type = 0; type <= 8; ++type) {
    tar->archiveType = type;
    EXPECT_EQ(TTar32::ArchiveTypeOf(file), types[type]) << type;
  }
  // After freeing and removing TAR32.DLL, the type check gives atNone instead of throwing.
  test::FreeAllWrapperLibraries();
  registry_.registry().Remove("TAR32.DLL");
  EXPECT_EQ(TTar32::ArchiveTypeOf(file), TArchiverType::atNone);

  // Libraries that throw, or are absent: every check answers no.
  for (const auto& [name, prefix] : std::vector<std::pair<std::string, std::string>>{
           {"UNLHA32.DLL", "Unlha"}, {"UNARJ32J.DLL", "Unarj"}, {"CAB32.DLL", "Cab"}, {"TAR32.DLL", "Tar"},
           {"UNRAR32.DLL", "Unrar"}, {"BGA32.DLL", "Bga"}, {"UNZIP32.DLL", "UnZip"}}) {
    // The throwing libraries take each name, and freeing the wrappers' library objects makes the
    // next checks load them.
    registry_.registry().Register(test::ThrowingLibrary(name, prefix));
  }
  test::FreeAllWrapperLibraries();
  // Every check must absorb the throw and answer no.
  auto noneAccepts = [&] {
    EXPECT_FALSE(TLha32::IsArchive(file));
    EXPECT_FALSE(TArj32::IsArchive(file));
    EXPECT_FALSE(TCab32::IsArchive(file));
    EXPECT_EQ(TTar32::ArchiveTypeOf(file), TArchiverType::atNone);
    EXPECT_FALSE(TRar32::IsArchive(file));
    EXPECT_FALSE(TBGA32::IsArchive(file));
    EXPECT_FALSE(TZip32::IsArchive(file));
  };
  noneAccepts();
  test::FreeAllWrapperLibraries();
  // With an empty registry in scope no library is found, and the answers stay no.
  arclib::ScopedArcRegistry empty;
  noneAccepts();
}

// The component makes these wrappers by type and probes with their checks.
TEST_F(WrapperTest, BuiltinTable) {
  // typeid pins the exact tar-family class, and the LHA row excludes TArj32 so an ARJ wrapper
  // cannot pass as LHA.
  const std::pair<const char*, std::function<bool(TArchiver*)>> types[] = {
      {"a.lzh", [](TArchiver* w) { return dynamic_cast<TLha32*>(w) && !dynamic_cast<TArj32*>(w); }},
      {"a.arj", [](TArchiver* w) { return dynamic_cast<TArj32*>(w) != nullptr; }},
      {"a.cab", [](TArchiver* w) { return dynamic_cast<TCab32*>(w) != nullptr; }},
      {"a.tar", [](TArchiver* w) { return typeid(*w) == typeid(TTar32); }},
      {"a.tgz", [](TArchiver* w) { return typeid(*w) == typeid(TTgz32); }},
      {"a.bz2", [](TArchiver* w) { return typeid(*w) == typeid(TBZ232); }},
      {"a.rar", [](TArchiver* w) { return dynamic_cast<TRar32*>(w) != nullptr; }},
      {"a.gza", [](TArchiver* w) { return dynamic_cast<TBGA32*>(w) != nullptr; }},
      {"a.7z", [](TArchiver* w) { return dynamic_cast<TSevenZip32*>(w) != nullptr; }},
      {"a.zip", [](TArchiver* w) { return dynamic_cast<TZip32*>(w) != nullptr; }},
  };
  for (const auto& [file, prefix] : std::vector<std::pair<std::string, std::string>>{
           {"UNLHA32.DLL", "Unlha"}, {"UNARJ32J.DLL", "Unarj"}, {"CAB32.DLL", "Cab"}, {"TAR32.DLL", "Tar"},
           {"UNRAR32.DLL", "Unrar"}, {"BGA32.DLL", "Bga"}, {"7-zip32.dll", "SevenZip"}}) {
    // Every check answers no, so the choice below cannot rest on a check accepting the file.
    Library(file, prefix)->checkAnswer = false;
  }
  for (const auto& [name, is] : types) {
    TArchiveFile archive;
    archive.SetFileName(name);
    EXPECT_TRUE(is(archive.Archiver())) << name;
  }
  // A program is probed with every check: the open-only ones accept it,
  // and LHA, asked last, accepts it too now that its CheckArchive says yes.
  auto lha = Library("UNLHA32.DLL", "Unlha");
  // Freeing the wrapper objects makes detection load the new LHA library, whose check answers yes.
  test::FreeAllWrapperLibraries();
  TempFolder tmp;
  std::ofstream(tmp.path() + "/a.exe") << "MZ";
  EXPECT_EQ(DetectArchiverType(tmp.path() + "/a.exe", true), TArchiverType::atLha);
}

// The self-extracting programs made by joining the self-extractor and the
// archive.
class SfxTest : public WrapperTest {
 protected:
  // The module is made executable so the join can carry its mode; the archive holds a NUL byte,
  // kept by the length 8.
  SfxTest() {
    module_ = tmp_.path() + "/pinotaru-sfx";
    std::ofstream(module_, std::ios::binary) << "MODULE\n";
    ::chmod(module_.c_str(), 0755);
    archive_ = tmp_.path() + "/a.tgz";
    std::ofstream(archive_, std::ios::binary) << std::string("ARC\0HIVE", 8);
  }

  TempFolder tmp_;
  std::string module_, archive_;
};

TEST_F(SfxTest, TarAndSevenZipJoinModuleThenArchive) {
  Library("TAR32.DLL", "Tar");
  Library("7-zip32.dll", "SevenZip");
  ScopedSfxModule sfx(module_);
  const std::string joined = "MODULE\n" + std::string("ARC\0HIVE", 8);
  auto tgz = CreateArchiver<TTgz32>();
  tgz->CommandLine = "kept";
  // Tar writes the module and then the archive under the archive's name with ".EXE" in place of
  // its extension, beside the archive when the folder is empty. No library command is sent, so
  // CommandLine is kept.
  EXPECT_EQ(RunOp(*tgz, Op::MakeSfx, archive_, {}, "", {}), 0);
  EXPECT_EQ(ReadAll(tmp_.path() + "/a.EXE"), joined);
  EXPECT_EQ(tgz->CommandLine, "kept");
  struct stat st {};
  ASSERT_EQ(::stat((tmp_.path() + "/a.EXE").c_str(), &st), 0);
  // The program takes the module's 0755 mode.
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  auto sevenZip = CreateArchiver<TSevenZip32>();
  TArchiverOptions win32;
  win32.gw = 1;
  fs::create_directory(tmp_.path() + "/out");
  // 7z with gw 1 writes "a.exe", in lower case, into the given folder.
  EXPECT_EQ(RunOp(*sevenZip, Op::MakeSfx, archive_, win32, tmp_.path() + "/out", {}), 0);
  EXPECT_EQ(ReadAll(tmp_.path() + "/out/a.exe"), joined);
  // Nothing else was left beside the programs.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()), 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.path() + "/out"), fs::directory_iterator()), 1);
}

TEST_F(SfxTest, Refusals) {
  Library("TAR32.DLL", "Tar");
  Library("7-zip32.dll", "SevenZip");
  auto bz2 = CreateArchiver<TBZ232>();
  auto tar = CreateArchiver<TTar32>();
  auto sevenZip = CreateArchiver<TSevenZip32>();
  TArchiverOptions win32;
  win32.gw = 1;
  {
    ScopedSfxModule sfx(module_);
    // bz2 refuses whatever module is set.
    EXPECT_EQ(Message([&] { RunOp(*bz2, Op::MakeSfx, archive_, {}, "", {}); }),
              "BZ2 形式書庫は自己解凍形式にできません。");
    TArchiverOptions gw0;
    gw0.gw = 0;
    // 7z refuses both an unset gw and gw 0; only gw 1 makes a program.
    for (const TArchiverOptions& o : {TArchiverOptions{}, gw0}) {
      EXPECT_EQ(Message([&] { RunOp(*sevenZip, Op::MakeSfx, archive_, o, "", {}); }),
                "16bit SFX を作成することはできません。");
    }
  }
  // An empty module path makes tar and 7z each name the module file they need.
  ScopedSfxModule missing("");
  EXPECT_EQ(Message([&] { RunOp(*tar, Op::MakeSfx, archive_, {}, "", {}); }),
            "tar/tgz 書庫からの自己解凍書庫の作成には 'kmtarsef.exe' ファイルが必要です。");
  EXPECT_EQ(Message([&] { RunOp(*sevenZip, Op::MakeSfx, archive_, win32, "", {}); }),
            "7z 書庫からの自己解凍書庫の作成には '7z.sfx' ファイルが必要です。");
  // None of the refusals wrote a program.
  EXPECT_FALSE(fs::exists(tmp_.path() + "/a.EXE"));
}

TEST_F(SfxTest, AFailingJoinLeavesNothing) {
  Library("TAR32.DLL", "Tar");
  ScopedSfxModule sfx(module_);
  auto tar = CreateArchiver<TTar32>();
  // The archive cannot be read.
  const std::string missing = tmp_.path() + "/none.tar";
  // The message names the output path, not the missing archive. A missing output folder is
  // reported as that folder joined to a.EXE with a backslash.
  EXPECT_EQ(Message([&] { RunOp(*tar, Op::MakeSfx, missing, {}, "", {}); }),
            "ファイル\"" + tmp_.path() + "/none.EXE\"の、読み込みか書き込みに、失敗しました。");
  // The output cannot be written: its folder does not exist.
  EXPECT_EQ(Message([&] { RunOp(*tar, Op::MakeSfx, archive_, {}, tmp_.path() + "/no/such", {}); }),
            "ファイル\"" + tmp_.path() + "/no/such\\a.EXE\"の、読み込みか書き込みに、失敗しました。");
  // An old program of that name stays whole when the join fails.
  std::ofstream(tmp_.path() + "/none.EXE") << "old program";
  // The failed join runs over an existing none.EXE. The file keeps its text, and the count of 3
  // (module, archive, none.EXE) shows no partial output remains.
  Message([&] { RunOp(*tar, Op::MakeSfx, missing, {}, "", {}); });
  EXPECT_EQ(ReadAll(tmp_.path() + "/none.EXE"), "old program");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace pino
