// The path layer: Windows-style script paths to "/"-separated paths.
#include "textdata/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

using namespace pino;

namespace {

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
  EXPECT_EQ(OsPath("C:\\表.txt"), "/\xE8\xA1\xA8.txt");
}

TEST(Paths, FileExistsIsForFilesOnly) {
  char pattern[] = "/tmp/pino_paths_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/f.txt") << "x";
  std::filesystem::create_symlink(dir + "/f.txt", dir + "/link");
  std::filesystem::create_symlink(dir + "/none", dir + "/dangling");
  EXPECT_TRUE(FileExists(dir + "/f.txt"));
  EXPECT_TRUE(FileExists(dir + "\\f.txt"));
  EXPECT_TRUE(FileExists(dir + "/link"));
  EXPECT_FALSE(FileExists(dir + "/dangling"));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(FileExists(dir + "/none"));
  EXPECT_FALSE(FileExists(""));
  std::filesystem::remove_all(dir);
}

}  // namespace
