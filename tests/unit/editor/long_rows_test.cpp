// Rows longer than the 1,000 columns the caret and the painting reach: the
// text beyond stays editable, searchable and selectable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "recording_view.h"

using namespace pino;

namespace {

struct Fixture {
  TRecordingView view;
  TEditor editor{&view};
  explicit Fixture(const std::string& text) {
    editor.SetLinesText(text);
    editor.SetRowCol(0, 0);
  }
};

TEST(EditorLongRowTest, DeleteAtTheColumnLimitDeletesTheCharacterThere) {
  Fixture f(std::string(1000, 'x') + "yz\r\nw");
  // The caret sits at the column limit, and Delete removes the byte at offset 1000, "y", which
  // lies beyond where the caret can go.
  f.editor.EmSetSel(1000, 1000);
  ASSERT_EQ(f.editor.Col(), 1000);
  f.editor.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(f.editor.GetText(), std::string(1000, 'x') + "z\r\nw");
  // A double-byte character there goes whole (表 ends in a backslash byte).
  Fixture g(std::string(1000, 'x') + "\x95\x5c" "a");
  g.editor.EmSetSel(1000, 1000);
  g.editor.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(g.editor.GetText(), std::string(1000, 'x') + "a");
}

TEST(EditorLongRowTest, SearchFindsHitsPastTheColumnLimitAndMovesOn) {
  // For each hit style, repeated downward searches find the three "a" past column 1000 at offsets
  // 1100, 1104 and 1107 (row 1, after CR LF), and then stop instead of repeating a hit. With
  // hsSelect each hit is selected as exactly one byte.
  for (TEditorHitStyle style : {hsSelect, hsDraw, hsCaret}) {
    Fixture f(std::string(1100, 'x') + "a b a\r\na");
    f.editor.SetHitStyle(style);
    std::vector<int> starts;
    for (int i = 0; i < 6; ++i) {
      if (!f.editor.Search("a", sfrDown)) break;
      starts.push_back(f.editor.GetSelStart());
      if (style == hsSelect) {
        const auto [start, end] = f.editor.EmGetSel();
        EXPECT_EQ(end - start, 1);
      }
    }
    EXPECT_EQ(starts, (std::vector<int>{1100, 1104, 1107})) << "style " << style;
  }
}

TEST(EditorLongRowTest, SelectAllThenDeleteEmptiesTheText) {
  for (const std::string& text : {"abc\r\n" + std::string(1559, 'x'), std::string(2300, 'y') + "\r\n",
                                  "\x95\x5c\r\n" + std::string(1200, 'z') + "\r\nend"}) {
    Fixture f(text);
    // SelectAll covers every byte, including the rows past the limit and a final break, so Delete
    // leaves nothing.
    f.editor.SelectAll();
    EXPECT_EQ(f.editor.GetSelLength(), static_cast<int>(text.size()));
    f.editor.KeyDown(VK_DELETE, 0);
    EXPECT_EQ(f.editor.GetText(), "");
  }
}

TEST(EditorLongRowTest, ReplacingASelectionWithNothingDeletesIt) {
  Fixture f("abc\r\ndef");
  f.editor.EmSetSel(1, 6);
  // Replacing offsets 1 to 6 with "" deletes across the break, joining "a" and "ef", and leaves no
  // selection.
  f.editor.EmReplaceSel("");
  EXPECT_EQ(f.editor.GetText(), "aef");
  EXPECT_FALSE(f.editor.Selected());
  // Past the column limit too.
  Fixture g(std::string(1050, 'x') + "abc");
  g.editor.EmSetSel(1050, 1052);
  g.editor.EmReplaceSel("");
  EXPECT_EQ(g.editor.GetText(), std::string(1050, 'x') + "c");
}

}  // namespace
