/*
 * Tests the line list that sits over the wrapped screen store. The Lines fixture links a
 * TEditorStrings to a TEditorScreenStrings with a TFakeClient registered as its editor, so a test
 * reads both logical lines and screen rows and checks the caret and counters the store sent to the
 * client. TempFile writes bytes to a fresh file, removed on destruction, for the loading tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/editor_strings.h"
#include "fake_client.h"

using namespace pino;

namespace {

std::string Rows(const TRowAttributeStringList& rows) {
  std::string out;
  for (int i = 0; i < rows.Count(); ++i) {
    if (i) out += '|';
    out += rows[i] + ":" + std::to_string(rows.RowKind(i));
  }
  return out;
}

struct Lines {
  TFakeClient client;
  TEditorScreenStrings store;
  TEditorStrings lines{&store, &client};
  // The client is registered so that the store's reports reach it, and removed in the destructor
  // before the members are destroyed.
  Lines() { store.AddEditor(&client); }
  ~Lines() { store.RemoveEditor(&client); }
};

class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/pino_lines_XXXXXX";
    // mkstemp fills in the XXXXXX and creates the file. The descriptor is closed and the file is
    // rewritten in binary mode so that CR LF bytes land unchanged.
    const int fd = mkstemp(name);
    path = name;
    ::close(fd);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string path;
};

TEST(LinesTest, TextAndCount) {
  Lines l;
  l.lines.SetTextStr("a\r\nb");
  EXPECT_EQ(l.lines.Count(), 2);
  EXPECT_EQ(Rows(l.store), "a:0|b:2");
  // A trailing break adds no line, so "a\r\n" is one line of kind 0. An empty string has no lines
  // at all, so Get(0) throws EListError.
  l.lines.SetTextStr("a\r\n");
  EXPECT_EQ(l.lines.Count(), 1);
  EXPECT_EQ(Rows(l.store), "a:0");
  l.lines.SetTextStr("");
  EXPECT_EQ(l.lines.Count(), 0);
  EXPECT_THROW(l.lines.Get(0), EListError);
}

TEST(LinesTest, AddInsertPutDelete) {
  Lines l;
  EXPECT_EQ(l.lines.Add("one"), 0);
  EXPECT_EQ(Rows(l.store), "one:0");
  // On an empty text the caret ends at (1, 0), the row past the one added.
  EXPECT_EQ(l.client.caretRow, 1);
  EXPECT_EQ(l.client.caretCol, 0);
  l.lines.SetTextStr("ab\r\ncd");
  EXPECT_EQ(l.lines.Add("e\tf"), 2);
  EXPECT_EQ(Rows(l.store), "ab:0|cd:0|e\tf:2");
  EXPECT_EQ(l.client.caretRow, 2);
  EXPECT_EQ(l.client.caretCol, 9);  // after the tab's eight cells and "f"
  l.lines.Put(2, "ef");
  // Inserting before row 1 moves the caret to the start of the row it pushed down, "cd" at (2, 0).
  l.lines.Insert(1, "漢");
  EXPECT_EQ(Rows(l.store), "ab:0|漢:0|cd:0|ef:2");
  EXPECT_EQ(l.client.caretRow, 2);
  EXPECT_EQ(l.client.caretCol, 0);
  // Put on the last row leaves the caret at its end, (3, 2). Put on row 0 moves the caret to row
  // 1.
  l.lines.Put(3, "gh");
  EXPECT_EQ(Rows(l.store), "ab:0|漢:0|cd:0|gh:2");
  EXPECT_EQ(l.client.caretRow, 3);
  EXPECT_EQ(l.client.caretCol, 2);
  l.lines.Put(0, "x");
  EXPECT_EQ(Rows(l.store), "x:0|漢:0|cd:0|gh:2");
  EXPECT_EQ(l.client.caretRow, 1);
  l.lines.Delete(1);
  EXPECT_EQ(Rows(l.store), "x:0|cd:0|gh:2");
  EXPECT_EQ(l.client.caretRow, 1);
  // Insert at Count() appends, and the old last row's kind turns from 2 to 0.
  l.lines.Insert(3, "end");
  EXPECT_EQ(Rows(l.store), "x:0|cd:0|gh:0|end:2");
  // Each change is one undo step.
  EXPECT_EQ(l.store.UndoObj().UndoCount(), 7);
}

TEST(LinesTest, WithWordWrap) {
  Lines l;
  l.store.WrapOption().SetWrapByte(20);
  l.store.SetWordWrap(true);
  const std::string longLine = std::string(30, 'x');
  // Wrapping at 20 bytes splits each 30-byte line into two screen rows, 5 rows in all, while the
  // line list still sees 3 lines.
  l.lines.SetTextStr(longLine + "\r\nshort\r\n" + longLine);
  EXPECT_EQ(l.store.Count(), 5);
  EXPECT_EQ(l.lines.Count(), 3);
  EXPECT_EQ(l.lines.Get(0), longLine);
  EXPECT_EQ(l.lines.Get(1), "short");
  EXPECT_EQ(l.lines.Get(2), longLine);
  // The 25-byte line also takes two rows, rows 2 and 3, making 6. The caret goes to row 4, the
  // start of the next line.
  l.lines.Put(1, std::string(25, 'y'));
  EXPECT_EQ(l.lines.Count(), 3);
  EXPECT_EQ(l.lines.Get(1), std::string(25, 'y'));
  EXPECT_EQ(l.store.Count(), 6);
  EXPECT_EQ(l.client.caretRow, 4);
  EXPECT_EQ(l.client.caretCol, 0);
  l.lines.Delete(0);
  EXPECT_EQ(l.lines.Count(), 2);
  EXPECT_EQ(l.lines.Get(0), std::string(25, 'y'));
}

TEST(LinesTest, LoadFromFile) {
  Lines l;
  {
    // CR LF, a lone CR and a lone LF each end a line, and the 0x1A byte ends the text: what
    // follows it is not loaded.
    TempFile f("a\r\nb\rc\nd\x1A" "ignored\r\n");
    l.lines.LoadFromFile(f.path);
    EXPECT_EQ(Rows(l.store), "a:0|b:0|c:0|d:2");
  }
  {
    // A CR that ends the first chunk and the LF that starts the next are
    // one break; a line cut by the chunk boundary is whole.
    std::string bytes(8191, 'x');
    bytes += "\r\nyy\r\n";
    bytes += std::string(9000, 'z');
    bytes += "\r\n";
    ASSERT_EQ(bytes[8191], '\r');
    TempFile f(bytes);
    l.lines.LoadFromFile(f.path);
    EXPECT_EQ(l.store.Count(), 3);
    EXPECT_EQ(l.store[0].size(), 8191u);
    EXPECT_EQ(l.store[1], "yy");
    EXPECT_EQ(l.store[2].size(), 9000u);
    EXPECT_EQ(l.store.RowKind(2), rkLineEnd);
  }
  {
    // An empty file loads no rows.
    TempFile f("");
    l.lines.LoadFromFile(f.path);
    EXPECT_EQ(l.store.Count(), 0);
  }
  // A file that cannot be opened or read keeps the text.
  l.lines.SetTextStr("keep\r\n");
  // Both a missing path and a directory throw EEditorError, and "keep" stays.
  EXPECT_THROW(l.lines.LoadFromFile("/nonexistent/pino.txt"), EEditorError);
  EXPECT_THROW(l.lines.LoadFromFile("/tmp"), EEditorError);
  EXPECT_EQ(Rows(l.store), "keep:0");
}

TEST(LinesTest, LoadWrapsAndUpdatesOnce) {
  Lines l;
  l.store.WrapOption().SetWrapByte(20);
  l.store.SetWordWrap(true);
  TempFile f(std::string(25, 'a') + "\r\n漢字");
  l.client.changes = 0;
  l.lines.LoadFromFile(f.path);
  // The 25 a's wrap into 20 and 5. The whole load sends one change and one refresh, leaves the
  // update state off and sets row 0's bracket index to -1.
  EXPECT_EQ(Rows(l.store), std::string(20, 'a') + ":1|aaaaa:0|漢字:2");
  EXPECT_EQ(l.client.changes, 1);
  EXPECT_FALSE(l.client.linesUpdating);
  EXPECT_EQ(l.client.refreshes, 1);
  EXPECT_EQ(l.store.BracketIndex(0), -1);
}

}  // namespace
