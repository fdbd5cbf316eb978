// The file list for packing over a temporary tree.
#include "archive/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "archive_fakes.h"
#include "textdata/paths.h"

namespace pino {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// Turns local calendar fields into a time_t with mktime, so the tree's times and the expected
// bounds are read in the same local zone. For example, LocalTime(2024, 1, 10, 12, 0, 0) fills
// tm_year 124 and tm_mon 0, since tm counts years from 1900 and months from zero.
std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // A negative tm_isdst makes mktime work out daylight saving itself; a fixed 0 or 1 could shift
  // the result by an hour in zones that observe it.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The tree (CP932 names; the files are written under their UTF-8 names):
//   A.txt a.txt 表.txt .hidden.txt edge.txt late.txt old.txt
//   .dotdir/in.txt  sub/a.txt sub/b.txt sub/deep/c.dat sub/ソ/d.txt
//   link -> sub (a link to a folder)
// Every file was last written on 2024-01-10 12:00 local time, except
// old.txt (2023-12-31 23:59:59), edge.txt (2024-01-31 23:59:59.6) and late.txt
// (2024-02-01 00:00:00).
class FileListTest : public ::testing::Test {
 protected:
  // Builds the tree once per test under a fresh temporary folder. The folder link is made last,
  // after sub exists, and no expected list ever shows a name under link, so the build does not
  // descend through it.
  void SetUp() override {
    base_ = tmp_.path();
    for (const char* name : {"A.txt", "a.txt", "表.txt", ".hidden.txt", ".dotdir/in.txt", "sub/a.txt", "sub/b.txt",
                             "sub/deep/c.dat", "sub/ソ/d.txt"}) {
      Write(name, LocalTime(2024, 1, 10, 12, 0, 0));
    }
    Write("old.txt", LocalTime(2023, 12, 31, 23, 59, 59));
    // The 600000000 nanoseconds put edge.txt 0.6 s past 23:59:59 on 31 January. A job bound of
    // 20240131 still takes it while late.txt, at midnight, falls outside, and a jo of 240131235959
    // takes both.
    Write("edge.txt", LocalTime(2024, 1, 31, 23, 59, 59), 600000000);
    Write("late.txt", LocalTime(2024, 2, 1, 0, 0, 0));
    fs::create_directory_symlink(base_ + "/sub", base_ + "/link");
  }

  // Writes each file at the path OsPath gives for its name, creating the folders first, with the
  // name itself as contents, then sets its times. An ASSERT failure here ends only this helper,
  // not the calling test.
  void Write(const std::string& name, std::time_t when, long nanoseconds = 0) {
    const std::string os = OsPath(base_ + "/" + name);
    fs::create_directories(fs::path(os).parent_path());
    std::ofstream(os) << name;
    // utimensat reads the first entry as the access time and the second as the modification time,
    // so both get the same instant.
    const timespec times[2] = {{when, nanoseconds}, {when, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, os.c_str(), times, 0), 0);
  }

  // Runs the list with cancel cleared and no progress handler, handing year on. The cases show
  // year picks the century of a six-digit date: with 2026, "240201" is read as 2024; with 2080 it
  // is 2124, which leaves no file.
  std::vector<std::string> Build(TArchiverOptions options, const TFileNameArgs& files, int year = 2026) {
    bool cancel = false;
    return BuildArchiveFileList(options, base_, files, cancel, nullptr, year);
  }

  TempFolder tmp_;
  std::string base_;
};

using Names = std::vector<std::string>;

TEST_F(FileListTest, OptionsAndPatterns) {
  struct Case {
    const char* what;
    std::function<void(TArchiverOptions&)> set;
    TFileNameArgs files;
    Names list;
    int year = 2026;
  };
  const std::string b = base_;
  // The list with no names and default options: the base folder's own files, without folders, the
  // link or .hidden.txt.
  const Names topFiles{"A.txt", "a.txt", "edge.txt", "late.txt", "old.txt", "表.txt"};
  // Relative names come back with backslash separators although the tree is written with slashes.
  // Absolute patterns keep the base text as given and add backslashes only where the search goes
  // deeper.
  const Case cases[] = {
      {"no names: the files of the base folder", [](TArchiverOptions&) {}, {}, topFiles},
      {"no names, r 1: the whole tree but hidden files",
       [](TArchiverOptions& o) { o.r = 1; },
       {},
       {".dotdir\\in.txt", "A.txt", "a.txt", "edge.txt", "late.txt", "old.txt", "sub\\a.txt", "sub\\b.txt",
        "sub\\deep\\c.dat", "sub\\ソ\\d.txt", "表.txt"}},
      {"r 2 with a folder name: the whole folder",
       [](TArchiverOptions& o) { o.r = 2; },
       {std::string("sub")},
       {"sub\\a.txt", "sub\\b.txt", "sub\\deep\\c.dat", "sub\\ソ\\d.txt"}},
      {"r 1 with a folder name: nothing", [](TArchiverOptions& o) { o.r = 1; }, {std::string("sub")}, {}},
      {"r 1, a plain name (matched without case): searched in subfolders too",
       [](TArchiverOptions& o) { o.r = 1; },
       {std::string("a.txt")},
       {"A.txt", "a.txt", "sub\\a.txt"}},
      {"r 1, p 1, a plain name: no search in subfolders",
       [](TArchiverOptions& o) { o.r = 1, o.p = 1; },
       {std::string("a.txt")},
       {"A.txt", "a.txt"}},
      {"a -1: no hidden files, hidden folders still searched",
       [](TArchiverOptions& o) { o.r = 1, o.a = -1; },
       {std::string("*.txt")},
       {".dotdir\\in.txt", "A.txt", "a.txt", "edge.txt", "late.txt", "old.txt", "sub\\a.txt", "sub\\b.txt",
        "sub\\ソ\\d.txt", "表.txt"}},
      {"a 1: hidden files too", [](TArchiverOptions& o) { o.a = 1; }, {std::string("*.txt")},
       {".hidden.txt", "A.txt", "a.txt", "edge.txt", "late.txt", "old.txt", "表.txt"}},
      {"masks without case, in a folder ending in ソ, and an empty pattern",
       [](TArchiverOptions&) {},
       {std::string("*.TXT"), std::string(""), std::string("sub\\ソ\\*")},
       {"A.txt", "a.txt", "edge.txt", "late.txt", "old.txt", "sub\\ソ\\d.txt", "表.txt"}},
      {"the same file twice, A.txt beside a.txt, ? takes 表",
       [](TArchiverOptions&) {},
       {std::vector<std::string>{"a.txt", "A.txt", "a.txt", "?.txt"}},
       {"A.txt", "a.txt", "表.txt"}},
      {"jx: exclusions are found as the list is, recursion included",
       [](TArchiverOptions& o) { o.r = 1, o.jx = {"a.txt", "sub\\deep\\*"}; },
       {std::string("*.txt"), std::string("sub\\deep\\*")},
       {".dotdir\\in.txt", "edge.txt", "late.txt", "old.txt", "sub\\b.txt", "sub\\ソ\\d.txt", "表.txt"}},
      {"a pattern in the root searches the root", [](TArchiverOptions&) {}, {std::string("\\a.txt")}, {}},
      {"absolute patterns keep their text", [](TArchiverOptions&) {}, {b + "/sub/*.txt", b + "\\sub\\b*"},
       {b + "/sub\\a.txt", b + "/sub\\b.txt", b + "\\sub\\b.txt"}},
      {"jf -2: relative to the base folder",
       [](TArchiverOptions& o) { o.jf = -2; },
       {b + "/sub/*.txt", b + "\\sub\\b*", b + "/sub/../表.txt"},
       {"sub\\a.txt", "sub\\b.txt", "表.txt"}},
      {"jo and job over January 2024, the last second included",
       [](TArchiverOptions& o) { o.jo = "20240101", o.job = "20240131"; },
       {},
       {"A.txt", "a.txt", "edge.txt", "表.txt"}},
      {"six digits: the two-digit year by the window", [](TArchiverOptions& o) { o.jo = "240201"; }, {},
       {"late.txt"}},
      {"six digits, 50 years later: 2124", [](TArchiverOptions& o) { o.jo = "240201"; }, {}, {}, 2080},
      {"twelve digits with a time", [](TArchiverOptions& o) { o.jo = "240131235959"; }, {},
       {"edge.txt", "late.txt"}},
      {"fourteen digits with a time",
       [](TArchiverOptions& o) { o.job = "20231231235959"; },
       {},
       {"old.txt"}},
      {"a leading l", [](TArchiverOptions& o) { o.jo = "l20240201"; }, {}, {"late.txt"}},
      {"length 7: no bound", [](TArchiverOptions& o) { o.jo = "2024020"; }, {}, topFiles},
      {"empty texts: no bound", [](TArchiverOptions& o) { o.jo = "", o.job = "l"; }, {}, topFiles},
  };
  // Each case starts from default options so switches set by one case never reach the next; the
  // label is streamed to name the failing case.
  for (const Case& c : cases) {
    TArchiverOptions options;
    c.set(options);
    EXPECT_EQ(Build(options, c.files, c.year), c.list) << c.what;
  }
}

TEST_F(FileListTest, OptionsResetAndCurrentFolderUnchanged) {
  const fs::path before = fs::current_path();
  TArchiverOptions options;
  options.r = 2;
  options.p = -1;
  options.a = 1;
  options.jo = "20240101";
  options.job = "20241231";
  options.jx = {"x"};
  bool cancel = false;
  // The options are passed by reference, so the checks below see what the build left in them: r,
  // p, jo and job are put back while a and jx keep their values.
  BuildArchiveFileList(options, base_, {std::string("*.txt")}, cancel, nullptr);
  EXPECT_EQ(options.r, -1);
  EXPECT_EQ(options.p, 1);
  EXPECT_EQ(options.jo, kNulText);
  EXPECT_EQ(options.job, kNulText);
  EXPECT_EQ(options.a, 1);
  EXPECT_EQ(options.jx, std::vector<std::string>{"x"});
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(FileListTest, ProgressOncePerFileAndCancel) {
  std::vector<std::string> reported;
  bool cancel = false;
  TArchiverOptions options;
  const TProgressCallback record = [&](int state, arclib::TExtractingInfo* info, bool&) {
    EXPECT_EQ(state, 2053);
    reported.push_back(arclib::GetText(info->at(arclib::TExtractingInfo::kSourceName),
                                       arclib::TExtractingInfo::kSourceNameSize));
  };
  const Names list =
      BuildArchiveFileList(options, base_, {std::string("a.txt"), std::string("*.txt")}, cancel, record);
  // a.txt is matched by both names yet reported once, and the report count equals the list size,
  // so each listed file is reported exactly once.
  EXPECT_EQ(reported, (Names{"A.txt", "a.txt", "edge.txt", "late.txt", "old.txt", "表.txt"}));
  EXPECT_EQ(list.size(), reported.size());
  EXPECT_FALSE(cancel);

  // A handler that stops after two files: the build ends with what it has.
  int calls = 0;
  // Sets abort on the second call only. With r 1 and no names the whole tree holds more than two
  // files, so a list of two shows the build stopped early and copied the stop into cancel.
  const TProgressCallback stop = [&](int, arclib::TExtractingInfo*, bool& abort) { abort = ++calls == 2; };
  options.r = 1;
  EXPECT_EQ(BuildArchiveFileList(options, base_, {}, cancel, stop).size(), 2u);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(calls, 2);
}

TEST_F(FileListTest, Failures) {
  bool cancel = false;
  int calls = 0;
  const TProgressCallback count = [&](int, arclib::TExtractingInfo*, bool&) { ++calls; };
  TArchiverOptions options;
  const std::string missing = base_ + "/無い";
  try {
    // A missing base folder throws before any file is reported, so the handler count stays 0.
    BuildArchiveFileList(options, missing, {}, cancel, count);
    FAIL();
  } catch (const EArchiver& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル\"" + missing + "\"の、読み込みか書き込みに、失敗しました。");
  }
  EXPECT_EQ(calls, 0);
  // Each text is malformed: a letter among the digits, a 30 February, and an hour of 25 with
  // minute 60. All are refused before any file is reported.
  for (const char* bad : {"2024x101", "20240230", "20240101256000"}) {
    options.jo = bad;
    EXPECT_THROW(BuildArchiveFileList(options, base_, {}, cancel, count), EFilterDateError) << bad;
  }
  EXPECT_EQ(calls, 0);
}

TEST(FileListHelpers, PathPieces) {
  // An empty folder gives the name alone, and a trailing backslash or slash is not doubled.
  EXPECT_EQ(filelist::JoinPath("", "a"), "a");
  EXPECT_EQ(filelist::JoinPath("C:\\x", "a"), "C:\\x\\a");
  EXPECT_EQ(filelist::JoinPath("C:\\x\\", "a"), "C:\\x\\a");
  EXPECT_EQ(filelist::JoinPath("/x/", "a"), "/x/a");
  EXPECT_EQ(filelist::JoinPath("表", "a"), "表\\a");
  // The mask is what follows the last backslash, slash or drive colon, so "C:x" gives "x".
  EXPECT_EQ(filelist::ExtractMaskPart("C:\\表\\*.txt"), "*.txt");
  EXPECT_EQ(filelist::ExtractMaskPart("a/ソ"), "ソ");
  EXPECT_EQ(filelist::ExtractMaskPart("C:x"), "x");
  EXPECT_TRUE(filelist::HasWildcards("a?"));
  EXPECT_FALSE(filelist::HasWildcards("表"));
  EXPECT_EQ(filelist::FileTimeToLocalDateTime(0), 0);
  // A file time counts 100-nanosecond ticks from 1601, which is 11644473600 seconds before the
  // Unix epoch. Adding that offset and scaling by 10^7 must therefore give the same local
  // date-time as the Unix value itself, while file time 0 maps to 0.
  EXPECT_EQ(filelist::FileTimeToLocalDateTime((1704888000ULL + 11644473600ULL) * 10000000ULL),
            filelist::UnixTimeToLocalDateTime(1704888000));
}

}  // namespace
}  // namespace pino
