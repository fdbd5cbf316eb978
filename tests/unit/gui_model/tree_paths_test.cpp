// Backslash paths and line splitting over Shift_JIS text, and the order a
// grid title press sorts rows in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/grid_sort.h"
#include "gui/model/tree_paths.h"

namespace pino {
namespace {

using Levels = std::vector<std::string>;

TEST(TreePaths, SplitOnlyAtSeparatorsOutsideDoubleByteCharacters) {
  struct Case {
    const char* path;
    Levels levels;
  };
  // 表, ソ and 能 end in the byte 0x5C.
  for (const Case& c : {Case{"a\\b\\c", {"a", "b", "c"}}, Case{"表示\\ソフト", {"表示", "ソフト"}},
                        Case{"表\\ソ\\能", {"表", "ソ", "能"}}, Case{"能力", {"能力"}},
                        Case{"a\\\\b\\", {"a", "b"}}, Case{"", {}}, Case{"\\", {}}}) {
    EXPECT_EQ(SplitTreePath(c.path), c.levels) << c.path;
  }
}

TEST(TreePaths, OneTrailingSeparatorGoes) {
  EXPECT_EQ(TrimTreePathEnd("a\\"), "a");
  EXPECT_EQ(TrimTreePathEnd("a\\\\"), "a\\");
  EXPECT_EQ(TrimTreePathEnd("a\\表"), "a\\表");  // its trail byte is no separator
  EXPECT_EQ(TrimTreePathEnd("表\\"), "表");
  EXPECT_EQ(TrimTreePathEnd("\\"), "");
  EXPECT_EQ(TrimTreePathEnd(""), "");
}

TEST(TreePaths, TextLines) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(TextLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(TextLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(TextLines(""), Lines{});
}

TEST(GridSort, KeysUpperCaseAsciiLettersOnly) {
  EXPECT_EQ(GridSortKey("abz{"), "ABZ{");
  // ヂ is 0x83 0x61 ("a" as its trail byte); ア is 0x83 0x41.
  EXPECT_EQ(GridSortKey("ヂa"), "ヂA");
}

TEST(GridSort, StableByBytesAndDescendingIsReversed) {
  auto sorted = [](const std::vector<std::string>& cells, bool ascending) {
    std::vector<std::string> keys;
    for (const std::string& c : cells) keys.push_back(GridSortKey(c));
    std::vector<std::string> out;
    for (size_t i : GridSortOrder(keys, ascending)) out.push_back(cells[i]);
    return out;
  };
  using Cells = std::vector<std::string>;
  EXPECT_EQ(sorted({"b", "A", "a", "C"}, true), (Cells{"A", "a", "b", "C"}));
  EXPECT_EQ(sorted({"b", "A", "a", "C"}, false), (Cells{"C", "b", "a", "A"}));
  // Upper-cased trail bytes would make these two equal and keep them.
  EXPECT_EQ(sorted({"ヂ", "ア"}, true), (Cells{"ア", "ヂ"}));
  // Numbers are text; bytes are unsigned, so double-byte text comes last.
  EXPECT_EQ(sorted({"9", "表", "10", "z"}, true), (Cells{"10", "9", "z", "表"}));
  // Equal keys keep their order, whatever the count.
  const std::vector<std::string> keys(12, "K");
  std::vector<size_t> order = GridSortOrder(keys, true);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace pino
