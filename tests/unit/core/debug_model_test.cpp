#include "core/debug_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.h"
#include "core/pino_base.h"

namespace pino {
namespace {

// A small interpreter state: それ, a system variable (level -1), script
// variables at levels 0 and 2, a dictionary, a part word, a label, and one
// local scope with a local variable.
class DebugModel : public ::testing::Test {
 protected:
  void SetUp() override {
    base.Held(HeldWord::Sore) = Var("それ", -1, "42", "e");
    Var("タブ文字の個数", -1, "8", "e");
    Var("A", 0, "x", "s");
    Var("Ab", 2, "y", "s");
    PHashNode dict = Var("D", 0, "", "hs");
    dict->kind = kWordDictionary;
    dict->dict = std::make_unique<TDictionary>();
    dict->dict->LoadFromText("k=v");
    PHashNode part = Var("ボタン1", 0, "", "s");
    part->kind = kWordPart;
    base.words.Add(THashNode::Create("L", true, ProgPos(), kWordLabel, 0, "", "", ""));
    base.words.PushScope();
    PHashNode local = THashNode::CreateVariable("ローカル", false, 1, "z");
    base.words.AddLocal(local);
  }

  PHashNode Var(const char* name, int level, const char* value, const char* tag) {
    PHashNode node = THashNode::CreateVariable(name, false, level, value);
    node->typeTag = tag;
    base.words.Add(node);
    return node;
  }

  std::vector<std::string> Names(const DebugVariableFilter& filter) {
    std::vector<std::string> names;
    for (const auto& row : DebugVariableRows(base, filter)) names.push_back(row.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  TPinoBase base;
};

TEST_F(DebugModel, VariableRowsFollowTheFilters) {
  using V = std::vector<std::string>;
  DebugVariableFilter filter;  // level 0, no parts, locals
  EXPECT_EQ(Names(filter), (V{"A", "Ab", "D", "それ", "ローカル"}));
  filter.levelText = "1";  // それ stays below its level
  EXPECT_EQ(Names(filter), (V{"Ab", "それ", "ローカル"}));
  filter.levelText = "";  // every level: the system variables appear
  EXPECT_EQ(Names(filter), (V{"A", "Ab", "D", "それ", "タブ文字の個数", "ローカル"}));
  filter.levelText = "abc";  // no number: -1
  EXPECT_EQ(Names(filter), (V{"A", "Ab", "D", "それ", "タブ文字の個数", "ローカル"}));
  filter.levelText = "0";
  filter.showParts = true;
  filter.showLocals = false;
  EXPECT_EQ(Names(filter), (V{"A", "Ab", "D", "それ", "ボタン1"}));

  // Cells: name, value (a dictionary's lines), type tag, level; globals
  // come before the locals.
  auto rows = DebugVariableRows(base, DebugVariableFilter{});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().name, "ローカル");
  EXPECT_EQ(rows.back().level, "1");
  const auto d = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.name == "D"; });
  ASSERT_NE(d, rows.end());
  EXPECT_EQ(d->value, "k=v");
  EXPECT_EQ(d->type, "hs");
  const auto sore = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.name == "それ"; });
  ASSERT_NE(sore, rows.end());
  EXPECT_EQ(sore->level, "-1");
  EXPECT_EQ(sore->value, "42");

  struct {
    const char* text;
    int level;
  } levels[] = {{"0", 0}, {" 12 ", 12}, {"-1", -1}, {"+3", 3}, {"", -1}, {"1.5", -1}, {"-", -1}, {"99999999999", -1}};
  for (const auto& c : levels) EXPECT_EQ(DebugLevelOf(c.text), c.level) << c.text;
}

TEST_F(DebugModel, SearchAndSort) {
  std::vector<DebugVariableRow> rows = {
      {"b", "10", "e", "0"}, {"Ab", "9", "e", "0"}, {"a", "x", "s", "2"}, {"C", "", "", "1"}};
  EXPECT_EQ(DebugFindRow(rows, "A"), 1);
  EXPECT_EQ(DebugFindRow(rows, "  a "), 2);
  EXPECT_EQ(DebugFindRow(rows, "z"), -1);

  // Names: a-z count as A-Z ("a" < "Ab" < "b" < "C").
  DebugSortRows(rows, 0, true);
  EXPECT_EQ(rows[0].name, "a");
  EXPECT_EQ(rows[1].name, "Ab");
  EXPECT_EQ(rows[2].name, "b");
  EXPECT_EQ(rows[3].name, "C");
  // Values compare as text: "" < "10" < "9" < "x"; equal keys keep their
  // order.
  rows.push_back({"z", "X", "", ""});
  DebugSortRows(rows, 1, false);
  EXPECT_EQ(rows[0].value, "x");
  EXPECT_EQ(rows[1].value, "X");
  EXPECT_EQ(rows[2].value, "9");
  EXPECT_EQ(rows[3].value, "10");
  EXPECT_EQ(rows[4].value, "");
}

TEST(DebugModelText, RunControlItemsAreNumberedFromOneWithTheirKind) {
  TRunControlStack stack;
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    TRunControl record;
    record.kind = static_cast<uint8_t>(kind);
    stack.Push(record);
  }
  EXPECT_EQ(DebugRunControlItems(stack),
            (std::vector<std::string>{"1:もし、ならば", "2:もし、違えば", "3:繰り返す", "4:回", "5:呼ぶ", "6:イベント",
                                      "7:反復", "8:不明", "9:条件分岐", "10:その他", "11:ここから"}));
  // Only the current frame is listed.
  stack.PushFrame();
  EXPECT_TRUE(DebugRunControlItems(stack).empty());
}

// The line shown, the caret's row and the row's label agree, all counted
// from 1, wherever the line comes from.
TEST(DebugModelText, CurrentLineLabelSourceRowAndCaretAgree) {
  // Converted text of four lines; line 3 holds a string that runs onto
  // line 4, so no mark follows its line break.
  const std::string converted = "A=1\r\n1:B=2\r\n2:C=\"x\r\ny\"\r\n4:";
  EXPECT_EQ(DebugSourceText(converted), "1:A=1\r\n2:B=2\r\n3:C=\"x\r\n4:y\"\r\n5:");
  EXPECT_EQ(DebugSourceText(""), "1:");
  EXPECT_EQ(DebugSourceText("10:x\n1:y"), "1:10:x\r\n2:y");

  TPinoBase base;
  ProgText text = MakeProgText(converted);
  base.pc = ProgPos(text, converted.find("B=2"));
  const int line = CurrentLineNumber(base);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(DebugLineLabel(line), "現在の実行行:2");
  const int row = DebugSourceRow(line);
  EXPECT_EQ(row, 1);
  // The row at that index is the one labelled with the line.
  const std::string shown = DebugSourceText(converted);
  size_t at = 0;
  for (int i = 0; i < row; ++i) at = shown.find("\r\n", at) + 2;
  EXPECT_EQ(shown.substr(at, 6), "2:B=2\r");
  EXPECT_EQ(DebugSourceRow(0), 0);
  EXPECT_EQ(DebugSourceRow(-1), 0);
  EXPECT_EQ(DebugEditorSyncMacro(line), "row 2");
}

}  // namespace
}  // namespace pino
