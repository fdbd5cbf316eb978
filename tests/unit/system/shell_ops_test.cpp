// Copy, move, trash and tree deletion of the folder commands, and the line
// reader of file handles.
#include "system/shell_ops.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "mix_test_util.h"
#include "system/text_file_stream.h"
#include "textdata/paths.h"

namespace pino {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;
namespace fs = std::filesystem;

TEST(ShellOps, CopyDestinationRules) {
  TempFolder tmp;
  WriteFile(tmp / "a.txt", "a");
  WriteFile(tmp / "b.TXT", "b");
  WriteFile(tmp / "security.ini", "[x]");
  fs::create_directory(tmp / "dir");
  // One source: a new name, or into an existing folder.
  EXPECT_TRUE(ShellCopyFiles(tmp / "a.txt", tmp / "new/deep/c.txt"));
  EXPECT_EQ(ReadFile(tmp / "new/deep/c.txt"), "a");
  EXPECT_TRUE(ShellCopyFiles(tmp / "a.txt", tmp / "dir"));
  EXPECT_EQ(ReadFile(tmp / "dir/a.txt"), "a");
  // A pattern: the destination is a folder; security.ini is never taken.
  EXPECT_TRUE(ShellCopyFiles(tmp / "*.*", tmp / "all"));
  EXPECT_TRUE(fs::exists(tmp / "all/a.txt"));
  EXPECT_TRUE(fs::exists(tmp / "all/b.TXT"));
  EXPECT_TRUE(fs::exists(tmp / "all/dir/a.txt"));  // folders go whole
  EXPECT_FALSE(fs::exists(tmp / "all/security.ini"));
  // Nothing to copy, an empty name, a file onto itself.
  EXPECT_FALSE(ShellCopyFiles(tmp / "none*.txt", tmp / "x"));
  EXPECT_FALSE(ShellCopyFiles("", tmp / "x"));
  EXPECT_FALSE(ShellCopyFiles(tmp / "a.txt", tmp / "a.txt"));
  EXPECT_EQ(ReadFile(tmp / "a.txt"), "a");
}

TEST(ShellOps, MoveAndTrash) {
  TempFolder tmp;
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
  WriteFile(tmp / "x.txt", "1");
  WriteFile(tmp / "y.txt", "2");
  EXPECT_TRUE(ShellMoveFiles(tmp / "x.txt", tmp / "sub/"));
  EXPECT_EQ(ReadFile(tmp / "sub/x.txt"), "1");
  // Two entries of one name in the trash get two names; the info file says
  // where each came from, percent-encoded.
  WriteFile(tmp / "sub/y.txt", "3");
  // The OS name is UTF-8; the script path is CP932.
  fs::create_directory(tmp / "\xE8\xA1\xA8");
  WriteFile(tmp / "\xE8\xA1\xA8/y.txt", "4");
  EXPECT_TRUE(ShellDeleteFiles(tmp / "y.txt"));
  EXPECT_TRUE(MoveToTrash(tmp / "sub/y.txt"));
  EXPECT_TRUE(MoveToTrash(tmp / "表/y.txt"));
  EXPECT_EQ(ReadFile(tmp / "data/Trash/files/y.txt"), "2");
  EXPECT_EQ(ReadFile(tmp / "data/Trash/files/y 2.txt"), "3");
  EXPECT_EQ(ReadFile(tmp / "data/Trash/files/y 3.txt"), "4");
  const std::string info = ReadFile(tmp / "data/Trash/info/y 3.txt.trashinfo");
  EXPECT_NE(info.find("[Trash Info]\nPath=" + tmp.path() + "/%E8%A1%A8/y.txt\nDeletionDate="), std::string::npos)
      << info;
  EXPECT_FALSE(ShellDeleteFiles(tmp / "none.txt"));
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST(ShellOps, FolderTreeDeletesExactlyTheTree) {
  TempFolder tmp;
  fs::create_directories(tmp / "keep/tree/.hidden/deep");
  WriteFile(tmp / "keep/tree/.hidden/deep/f", "x");
  WriteFile(tmp / "keep/tree/.dot", "x");
  WriteFile(tmp / "outside.txt", "x");
  fs::create_symlink(tmp.path(), tmp / "keep/tree/up");  // never followed
  EXPECT_TRUE(DeleteFolderTree(tmp / "keep/tree"));
  EXPECT_FALSE(fs::exists(tmp / "keep/tree"));
  EXPECT_TRUE(fs::is_directory(tmp / "keep"));  // the parent stays, even empty
  EXPECT_TRUE(fs::exists(tmp / "outside.txt"));
  // A security.ini inside is kept, with its folder.
  fs::create_directories(tmp / "s/t");
  WriteFile(tmp / "s/t/Security.ini", "[x]");
  WriteFile(tmp / "s/other", "x");
  EXPECT_FALSE(DeleteFolderTree(tmp / "s"));
  EXPECT_TRUE(fs::exists(tmp / "s/t/Security.ini"));
  EXPECT_FALSE(fs::exists(tmp / "s/other"));
  EXPECT_FALSE(DeleteFolderTree("/"));
  EXPECT_FALSE(DeleteFolderTree(""));
}

TEST(ShellOps, WipeRemovesALinkNotItsTarget) {
  TempFolder tmp;
  WriteFile(tmp / "target", "secret");
  fs::create_symlink(tmp / "target", tmp / "link");
  EXPECT_TRUE(WipeAndDeleteFile(tmp / "link"));
  EXPECT_EQ(ReadFile(tmp / "target"), "secret");
  EXPECT_TRUE(WipeAndDeleteFile(tmp / "target"));
  EXPECT_FALSE(fs::exists(tmp / "target"));
}

// Lines of a file through the stream.
std::vector<std::string> Lines(const std::string& path) {
  TTextFileStream stream(path, 0);
  std::vector<std::string> out;
  while (!stream.Eof()) out.push_back(stream.ReadLine());
  return out;
}

TEST(TextFileStream, LineEndsAcrossTheReadAhead) {
  TempFolder tmp;
  using V = std::vector<std::string>;
  const std::string a4095(4095, 'a');
  const std::string a4094(4094, 'a');
  const std::string a12287(12287, 'a');
  const std::string along(200001, 'a');
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"a\r\nb\nc", V{"a", "b", "c"}},
      {"a\rb\r", V{"a", "b"}},
      {a4095 + "\r\nb", V{a4095, "b"}},              // CR last of a fill, LF first of the next
      {a4095 + "\r\r\nb", V{a4095, "", "b"}},
      {a4095 + "\x95\x5C\nb", V{a4095 + "表", "b"}},  // a character split by the fill
      {a4094 + "\x83\x0A\nb", V{a4094 + "\x83\x0A", "b"}},  // trail byte 0x0A is no line end
      // The read-ahead grows (4 KB, 8 KB, … 64 KB): the second fill ends at 12 KB.
      {a12287 + "\r\nb", V{a12287, "b"}},
      {a12287 + "\x95\x5C\nb", V{a12287 + "表", "b"}},
      {along + "\x95\x5C\r\n" + along, V{along + "表", along}},  // lines longer than the largest fill
      {std::string("a\0b\n", 4), V{"a", "b"}},
      // Runs read eight bytes at a time: a tab, a lead byte or a line end at
      // any place in the eight, and bytes from 0x80 up that lead nothing.
      {"abcdefg\tHIJKLMNOPQ\r\nb", V{"abcdefg\tHIJKLMNOPQ", "b"}},
      {"abcdefgh\r\nabcdefg\x95\x5Cxyz\n", V{"abcdefgh", "abcdefg表xyz"}},
      {"\x80\xA0\xDF\x7F" "abcdefghij\x83\x5C\x83\x41" "0123456789abcdef\n", V{"\x80\xA0\xDF\x7F" "abcdefghijソア0123456789abcdef"}},
      {"0123456789abcdef\n0123456\n", V{"0123456789abcdef", "0123456"}},
      // … and sixteen at a time before that: the same past the first sixteen.
      {"0123456789abcdefghij\t0123456789abcdefghij\r\nb", V{"0123456789abcdefghij\t0123456789abcdefghij", "b"}},
      {"0123456789abcdefg\x83\x0A\nb", V{"0123456789abcdefg\x83\x0A", "b"}},
      {"0123456789abcdef01234\xB1\xB2" "56789abcdef\x95\x5C\r\n", V{"0123456789abcdef01234\xB1\xB2" "56789abcdef表"}},
      {"0123456789abcdef0123456789abcdef\r", V{"0123456789abcdef0123456789abcdef"}},
      {std::string("0123456789abcdef01\0b\n\n", 22), V{"0123456789abcdef01", "b", ""}},
      {"", V{}},
  };
  for (const Case& c : cases) {
    WriteFile(tmp / "f", c.bytes);
    EXPECT_EQ(Lines(tmp / "f"), c.lines) << c.bytes.size();
  }
}

TEST(TextFileStream, WritesAndBinaryReadsAtTheLogicalPosition) {
  TempFolder tmp;
  WriteFile(tmp / "f", "one\r\ntwo\r\nthree\r\n");
  TTextFileStream stream(tmp / "f", 2);
  EXPECT_EQ(stream.ReadLine(), "one");
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(stream.ReadBytes(3), "two");
  stream.WriteLine("X");
  EXPECT_EQ(stream.ReadLine(), "hree");
  EXPECT_EQ(ReadFile(tmp / "f"), "one\r\ntwoX\r\nhree\r\n");
  stream.Seek(-2, SEEK_END);
  EXPECT_EQ(stream.ReadBytes(4), std::string("\r\n\0\0", 4));
  EXPECT_TRUE(stream.Eof());
  EXPECT_THROW(TTextFileStream(tmp / "missing", 0), std::runtime_error);
}

// Writes are held back, but every read, seek, size and end test of any
// handle on the file, a command that names a file, closing and opening
// another handle see the bytes as if each write had gone to the file at once.
TEST(TextFileStream, HeldBackWritesAreSeenByEveryLaterAccess) {
  TempFolder tmp;
  const std::string f = tmp / "f";
  WriteFile(f, "");
  {
    TTextFileStream s(f, 2);
    EXPECT_TRUE(s.Eof());
    s.WriteLine("a表");
    s.WriteLine("b");
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Size(), 8);
    s.Seek(0, SEEK_SET);
    EXPECT_FALSE(s.Eof());
    EXPECT_EQ(s.ReadLine(), "a表");
    s.WriteLine("B");  // over "b", right after the line read
    s.Seek(0, SEEK_END);
    s.WriteBytes("tail");
    s.Seek(2, SEEK_SET);  // back over bytes still held
    s.WriteBytes("X");
    s.Seek(0, SEEK_SET);
    EXPECT_EQ(s.ReadBytes(12), "a\x95X\r\nB\r\ntail");
    EXPECT_TRUE(s.Eof());
    s.WriteLine("end");
    EXPECT_EQ(ReadFile(f), "a\x95X\r\nB\r\ntail");  // still held
    FileExists(tmp / "other");                     // a command naming any file
    EXPECT_EQ(ReadFile(f), "a\x95X\r\nB\r\ntailend\r\n");
    s.WriteLine("last");
  }
  EXPECT_EQ(ReadFile(f), "a\x95X\r\nB\r\ntailend\r\nlast\r\n");  // closing writes the rest

  // Two handles on one file: each sees what the other wrote.
  WriteFile(f, "");
  TTextFileStream w(f, 2);
  TTextFileStream r(f, 0);
  EXPECT_TRUE(r.Eof());
  for (int i = 0; i < 3; ++i) w.WriteLine("line" + std::to_string(i));
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.ReadLine(), "line0");
  EXPECT_EQ(r.Size(), 21);
  w.WriteLine("line3");
  EXPECT_EQ(r.ReadLine(), "line1");
  EXPECT_EQ(r.ReadLine(), "line2");
  EXPECT_EQ(r.ReadLine(), "line3");
  EXPECT_TRUE(r.Eof());
  w.WriteLine("line4");
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.ReadLine(), "line4");
  {
    TTextFileStream third(f, 0);  // opening flushes: a new handle reads it all
    EXPECT_EQ(third.ReadBytes(7), "line0\r\n");
  }
  // A file that grows behind the handles' back is read to its new end.
  w.WriteLine("line5");
  EXPECT_EQ(r.ReadLine(), "line5");
  EXPECT_TRUE(r.Eof());
  {
    std::ofstream grow(f, std::ios::binary | std::ios::app);
    grow << "line6\r\n";
  }
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.ReadLine(), "line6");
}

// Many lines past the write buffer's size, copied from one handle to another.
TEST(TextFileStream, LinesCopiedThroughTwoHandles) {
  TempFolder tmp;
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "行" + std::to_string(i) + (i % 7 ? "\r\n" : "\n");
  WriteFile(tmp / "in", bytes);
  WriteFile(tmp / "out", "");
  std::string expected;
  {
    TTextFileStream in(tmp / "in", 0);
    TTextFileStream out(tmp / "out", 2);
    while (!in.Eof()) {
      const std::string line = in.ReadLine();
      out.WriteLine(line);
      expected += line + "\r\n";
    }
    EXPECT_EQ(out.Size(), static_cast<int64_t>(expected.size()));
  }
  EXPECT_EQ(ReadFile(tmp / "out"), expected);
}

}  // namespace
}  // namespace pino
