/*
 * Unit tests for the pure text helpers behind the dialogs, plus the stop action of the progress
 * state held by ScriptedDialogHost. The helpers build and read file-dialog filters, write font
 * descriptions and split choice lists and button labels. Others parse key=value input rows with
 * pick lists, cut a message to a height and map numbers to IME modes. Each test calls a helper
 * directly with literal input and compares exact strings, so no dialog is shown. Several cases use
 * CP932 double-byte characters to check that a byte inside a character is never taken as a
 * separator.
 */
#include "core/dialog_host.h"

#include <gtest/gtest.h>

namespace pino {
namespace {

using Lines = std::vector<std::string>;

TEST(FileFilter, ExtensionOrFilter) {
  // "txt" and ".txt" give one filter; a text with "|" is already a filter.
  EXPECT_EQ(BuildFileFilter("txt"), "txt 形式(*.txt)|*.txt|全て(*.*)|*.*");
  // A leading dot is dropped before the filter is built, so both spellings yield the same text.
  EXPECT_EQ(BuildFileFilter(".txt"), BuildFileFilter("txt"));
  // Any text holding a real "|" comes back unchanged instead of being wrapped into a new filter.
  EXPECT_EQ(BuildFileFilter("画像|*.bmp"), "画像|*.bmp");
  // "ポ" ends in the byte of "|": it is no separator.
  EXPECT_EQ(BuildFileFilter("ポ"), "ポ 形式(*.ポ)|*.ポ|全て(*.*)|*.*");
}

TEST(FileFilter, DefaultExtension) {
  EXPECT_EQ(DefaultExtOfFilter("画像|*.bmp"), "bmp");
  // The extension is read from the field after the first "|" with its "*." prefix removed: in "txt
  // 形式(*.txt)|*.txt|..." that field is "*.txt", giving "txt".
  EXPECT_EQ(DefaultExtOfFilter(BuildFileFilter("txt")), "txt");
  // A bare "." prefix is removed as well, so ".log" gives "log".
  EXPECT_EQ(DefaultExtOfFilter("テキスト|.log|全て|*.*"), "log");
  // Without any "|" there is no pattern field, so the result is empty.
  EXPECT_EQ(DefaultExtOfFilter("no separator"), "");
  EXPECT_EQ(DefaultExtOfFilter("ポ形式|*.dat"), "dat");
}

// Size is written only when nonzero, and then always as the third field, leaving an empty middle
// field ("||12") when no style is set. With size 0 the trailing field is dropped, and an empty
// style field is dropped too. Style words keep the order 太字, 傾斜, 下線.
TEST(FontDescription, SizeIsAlwaysTheThirdField) {
  struct Case {
    bool bold, italic, underline;
    int size;
    std::string want;
  } cases[] = {
      {true, false, true, 12, "ＭＳ 明朝|太字下線|12"},
      {false, false, false, 12, "ＭＳ 明朝||12"},
      {true, true, true, 9, "ＭＳ 明朝|太字傾斜下線|9"},
      {false, true, false, 0, "ＭＳ 明朝|傾斜"},
      {false, false, false, 0, "ＭＳ 明朝"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildFontDescription("ＭＳ 明朝", c.bold, c.italic, c.underline, c.size), c.want);
}

TEST(Choices, ListSplitsAtBothBarsAndLineBreaks) {
  // The full-width "｜" and the ASCII "|" both end an item.
  EXPECT_EQ(SplitListChoices("赤｜青|緑"), (Lines{"赤", "青", "緑"}));
  // CR LF and a bare LF both end an item, and double-byte characters are kept whole.
  EXPECT_EQ(SplitListChoices("ポ|ソ\r\na\nb"), (Lines{"ポ", "ソ", "a", "b"}));
  // An empty item between two bars is kept, but a trailing bar adds none, so "a||b|" gives three
  // items.
  EXPECT_EQ(SplitListChoices("a||b|"), (Lines{"a", "", "b"}));
  EXPECT_TRUE(SplitListChoices("").empty());
}

TEST(Choices, ButtonsTrimTheWholeTextAndStopAtFifty) {
  // Only the text as a whole is trimmed, dropping the leading break and spaces and the trailing "
  // \r\n\t"; the inner leading space of " いいえ" stays.
  EXPECT_EQ(SplitButtonChoices("\r\n  はい\r\n いいえ \r\n\t"), (Lines{"はい", " いいえ"}));
  EXPECT_TRUE(SplitButtonChoices(" \r\n ").empty());
  std::string many;
  for (int i = 1; i <= 60; ++i) many += std::to_string(i) + "\r\n";
  Lines got = SplitButtonChoices(many);
  // Sixty lines go in, and the last one kept is "50", so everything after the first
  // kMaxSelectButtons lines is dropped.
  ASSERT_EQ(got.size(), kMaxSelectButtons);
  EXPECT_EQ(got.back(), "50");
}

TEST(InputListItems, KeysValuesAndPickLists) {
  std::vector<InputListRow> rows =
      ParseInputListItems("色=?(赤|青)青\r\n名前 =  太郎 \r\n\r\n式=a=b\r\nキーだけ\r\n型=?(ポ|x");
  // Six lines go in, and the empty one is skipped, leaving five rows.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].key, "色");
  EXPECT_EQ(rows[0].value, "青");
  // A value starting "?(" holds a pick list up to ")", and the text after ")" becomes the value.
  EXPECT_EQ(rows[0].pickList, (Lines{"赤", "青"}));
  EXPECT_EQ(rows[1].key, "名前 ");  // only the value is trimmed
  EXPECT_EQ(rows[1].value, "太郎");
  EXPECT_TRUE(rows[1].pickList.empty());
  EXPECT_EQ(rows[2].key, "式");
  // The split is made at the first "=", so any later "=" stays in the value.
  EXPECT_EQ(rows[2].value, "a=b");
  EXPECT_EQ(rows[3].key, "キーだけ");
  // A line with no "=" gives a key with an empty value.
  EXPECT_EQ(rows[3].value, "");
  // No ")": everything is the pick list, no value.
  EXPECT_EQ(rows[4].pickList, (Lines{"ポ", "x"}));
  EXPECT_EQ(rows[4].value, "");
}

TEST(MessageFit, CutsToWholeLines) {
  // 10 lines of height 10 fit into 100, not into 99.
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "L" + std::to_string(i) + "\r\n";
  // Ten lines of height 10 need exactly 100, so the text is unchanged.
  EXPECT_EQ(FitMessageToHeight(ten, 10, 100), ten);
  // At 99, floor(99 / 10) = 9 whole lines are kept and "..." follows them.
  EXPECT_EQ(FitMessageToHeight(ten, 10, 99), "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\n...");
  EXPECT_EQ(FitMessageToHeight(ten, 10, 5), "...");
  // With zero heights no fitting is done and the text comes back as is.
  EXPECT_EQ(FitMessageToHeight("abc", 0, 0), "abc");
}

TEST(ImeModes, Mapping) {
  // Values 0 to 4 map in order, and anything else, such as 5 or -1, falls back to Closed.
  EXPECT_EQ(DialogImeMode(0), ImeMode::Closed);
  EXPECT_EQ(DialogImeMode(1), ImeMode::Open);
  EXPECT_EQ(DialogImeMode(2), ImeMode::Hiragana);
  EXPECT_EQ(DialogImeMode(3), ImeMode::Katakana);
  EXPECT_EQ(DialogImeMode(4), ImeMode::HalfKatakana);
  EXPECT_EQ(DialogImeMode(5), ImeMode::Closed);
  EXPECT_EQ(DialogImeMode(-1), ImeMode::Closed);
}

TEST(Progress, StopIsEnabledExactlyWithAnAction) {
  ScriptedDialogHost host;
  ProgressState& p = host.Progress();
  // StopEnabled tracks whether an action is set: Stop with none does nothing, and setting nullptr
  // disables it again.
  EXPECT_FALSE(p.StopEnabled());
  p.Stop();  // nothing set: nothing happens
  int stops = 0;
  p.SetOnStop([&] { ++stops; });
  EXPECT_TRUE(p.StopEnabled());
  p.Stop();
  EXPECT_EQ(stops, 1);
  p.SetOnStop(nullptr);
  EXPECT_FALSE(p.StopEnabled());
}

}  // namespace
}  // namespace pino
