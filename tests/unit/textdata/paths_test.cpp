// The path layer: Windows-style script paths to "/"-separated paths.
#include "textdata/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

using namespace pino;

namespace {

// Each case checks SlashPath and IsAbsolutePath on the same input. A drive letter followed by a
// separator is dropped and makes the path absolute. A drive with no separator, or a digit before
// the colon, is kept as written and stays relative.
TEST(Paths, SlashPathAndAbsolute) {
  struct Case {
    const char* path;
    const char* slashed;
    bool absolute;
  } cases[] = {
      {"a\\b/c.txt", "a/b/c.txt", false},
      {"C:\\Windows\\x.ini", "/Windows/x.ini", true},
      {"d:/data/x", "/data/x", true},
      {"\\root\\x", "/root/x", true},
      {"/usr/x", "/usr/x", true},
      {"\\\\server\\share", "//server/share", true},
      {"C:x", "C:x", false},            // drive-relative: left alone
      {"1:\\x", "1:/x", false},         // no drive letter
      {"表\\ソ\\x", "表/ソ/x", false},  // ソ (83 5C) keeps its trail byte
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlashPath(c.path), c.slashed) << c.path;
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
  }
}

// WithTrailingSlash adds "/" only to a nonempty path that lacks one. FolderPart keeps the final
// slash and drops the drive, so "C:\a\b.txt" gives "/a/". JoinPath merges a doubled separator
// between its halves.
TEST(Paths, PartsAndJoins) {
  EXPECT_EQ(WithTrailingSlash("a\\b"), "a/b/");
  EXPECT_EQ(WithTrailingSlash("a/"), "a/");
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(FolderPart("C:\\a\\b.txt"), "/a/");
  EXPECT_EQ(FolderPart("b.txt"), "");
  EXPECT_EQ(FileNamePart("a\\ソ.txt"), "ソ.txt");
  EXPECT_EQ(FileNamePart("a/"), "");
  EXPECT_EQ(JoinPath("/a", "b\\c"), "/a/b/c");
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b\\c"), "b/c");
  // OsPath drops the drive as SlashPath does and writes the name in the bytes the OS uses.
  EXPECT_EQ(OsPath("C:\\表.txt"), "/\xE8\xA1\xA8.txt");
}

// FileExists follows symlinks and is true only for a regular file, so a dangling link, the folder
// itself, a missing name and "" all give false.
TEST(Paths, FileExistsIsForFilesOnly) {
  char pattern[] = "/tmp/pino_paths_XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's name.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/f.txt") << "x";
  std::filesystem::create_symlink(dir + "/f.txt", dir + "/link");
  std::filesystem::create_symlink(dir + "/none", dir + "/dangling");
  EXPECT_TRUE(FileExists(dir + "/f.txt"));
  // The backslash is slashed before the lookup, so it finds the same file.
  EXPECT_TRUE(FileExists(dir + "\\f.txt"));
  EXPECT_TRUE(FileExists(dir + "/link"));
  EXPECT_FALSE(FileExists(dir + "/dangling"));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(FileExists(dir + "/none"));
  EXPECT_FALSE(FileExists(""));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(Paths, TrailingSeparatorAndWildcards) {
  // 表 and ソ end in the byte 0x5C: that is no separator.
  EXPECT_FALSE(HasTrailingSeparator("a/表"));
  EXPECT_FALSE(HasTrailingSeparator("ソ"));
  EXPECT_TRUE(HasTrailingSeparator("表\\"));
  EXPECT_TRUE(HasTrailingSeparator("a/"));
  // An empty path has no last byte, so it has no trailing separator.
  EXPECT_FALSE(HasTrailingSeparator(""));
  EXPECT_TRUE(HasPathWildcard("a/?.txt"));
  EXPECT_TRUE(HasPathWildcard("表*"));
  EXPECT_FALSE(HasPathWildcard("表ソ.txt"));
}

// Only the name after the last separator is searched, so the dot in the folder "a.b" is ignored;
// the extension's case is kept.
TEST(Paths, ExtensionsByCharacter) {
  EXPECT_EQ(FileExtPart("a.b\\c.Txt"), ".Txt");
  EXPECT_EQ(FileExtPart("a.b\\c"), "");
  EXPECT_EQ(FileExtPart("表.ソ"), ".ソ");
  EXPECT_EQ(ChangeFileExt("a.b/c", ".txt"), "a.b/c.txt");
  // Only the last extension is replaced; an empty new one removes it together with its dot.
  EXPECT_EQ(ChangeFileExt("x.tar.gz", ".bz2"), "x.tar.bz2");
  EXPECT_EQ(ChangeFileExt("x.txt", ""), "x");
}

// ASCII case is ignored. "?" takes one whole character, both bytes of 表. "*." matches only names
// without a dot, and an empty mask matches nothing.
TEST(Paths, FileMasks) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"a.TXT", "*.txt", true},     {"README", "*.*", true},     {"README", "readme.*", true},
      {"README", "*.", true},       {"a.txt", "*.", false},      {"表.txt", "?.txt", true},
      {"表表.txt", "?.txt", false}, {"ab.txt", "a?.TXT", true},  {"b.txt", "a*", false},
      {"ソ", "ソ", true},           {"ソ", "\x83\x7C", false},  // same lead byte, other trail
      {".dot", "*", true},          {"a.b.c", "*.c", true},      {"abc", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Paths, NamesFromTheOsRoundTrip) {
  EXPECT_EQ(ScriptName("plain.txt"), "plain.txt");
  EXPECT_EQ(ScriptName("\xE8\xA1\xA8.txt"), "表.txt");
  // OsPath of a ScriptName result gives back the original OS bytes.
  EXPECT_EQ(OsPath(ScriptName("\xE8\xA1\xA8\xE3\x82\xBD")), "\xE8\xA1\xA8\xE3\x82\xBD");
  // A character CP932 lacks (é) is 〓, a real "?" stays "?".
  EXPECT_EQ(ScriptName("caf\xC3\xA9?.txt"), "caf\x81\xAC?.txt");
  // A lone byte that is no character for the OS gets the same substitute as é.
  EXPECT_EQ(ScriptName("\xFF"), "\x81\xAC");
}

}  // namespace
