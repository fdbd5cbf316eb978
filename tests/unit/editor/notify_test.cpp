#include <gtest/gtest.h>

#include "editor/fountain.h"
#include "editor/notify.h"

using namespace pino;

namespace {

class TCounted : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TCounted"; }
};

TEST(NotifyPersistentTest, NestedUpdatesReportOnceAtTheLastEnd) {
  TCounted o;
  int changes = 0;
  o.OnChange = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &o);
    ++changes;
  };
  for (int i = 0; i < 5; ++i) o.BeginUpdate();
  o.Changed();
  for (int i = 0; i < 4; ++i) o.EndUpdate();
  EXPECT_EQ(changes, 0);
  o.EndUpdate();
  EXPECT_EQ(changes, 1);
  // An empty pair still reports.
  o.BeginUpdate();
  o.EndUpdate();
  EXPECT_EQ(changes, 2);
}

TEST(NotifyPersistentTest, ChangedProcIgnoresItself) {
  TCounted owner, part;
  int changes = 0;
  owner.OnChange = [&](TPersistent*) { ++changes; };
  part.OnChange = [&](TPersistent* sender) { owner.ChangedProc(sender); };
  owner.ChangedProc(&owner);
  EXPECT_EQ(changes, 0);
  part.Changed();
  EXPECT_EQ(changes, 1);
}

TEST(NotifyEventListTest, HandlersByHandle) {
  TCounted owner;
  TNotifyEventList list(&owner);
  int a = 0, b = 0;
  auto countA = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &owner);
    ++a;
  };
  const auto h1 = list.Add(countA);
  const auto h2 = list.Add(countA);
  list.Add([&](TPersistent*) { ++b; });
  list.Changed();
  EXPECT_EQ(a, 2);
  list.Remove(h2);
  list.Changed();
  EXPECT_EQ(a, 3);
  list.Remove(h2);  // not there any more: nothing happens
  list.Remove(h1);
  list.Changed();
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  // Inside an update nobody is told until it ends.
  list.BeginUpdate();
  list.Changed();
  EXPECT_EQ(b, 3);
  list.EndUpdate();
  EXPECT_EQ(b, 4);
}

TEST(NotifyEventListTest, AListenerMayRemoveItself) {
  TCounted owner;
  TNotifyEventList list(&owner);
  std::string log;
  TNotifyEventList::Handle self = 0, other = 0;
  self = list.Add([&](TPersistent*) {
    log += "a";
    list.Remove(self);
    list.Remove(other);
  });
  other = list.Add([&](TPersistent*) { log += "b"; });
  list.Changed();
  list.Changed();
  EXPECT_EQ(log, "a");
  EXPECT_EQ(list.Count(), 0);
}

TEST(FileExtComponentTest, ExtensionsWithoutCase) {
  TEditorFountain f;
  f.SetFileExtList({".txt", ".PNT", ".Txt", ".csv"});
  EXPECT_EQ(f.FileExtList().Items(), (std::vector<std::string>{".csv", ".PNT", ".txt"}));
  EXPECT_TRUE(f.HasFileExt(".TXT"));
  EXPECT_TRUE(f.HasFileExt(".pnt"));
  EXPECT_FALSE(f.HasFileExt(".tx"));
}

TEST(SortedStringListTest, FoldsOnlyWholeAsciiLetters) {
  // ア is 83 41 and ヂ 83 61: folding the trail byte would make them equal.
  TSortedStringList list({"\x83\x61", "\x83\x41", "Abc", "aBC"});
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Contains("ABC"));
  EXPECT_TRUE(list.Contains("\x83\x41"));
  EXPECT_TRUE(list.Contains("\x83\x61"));
}

// A list assigned whole is sorted once: the first of items that compare
// equal stays, and 300,000 items in falling order (each inserted at the
// front, one by one, moves the whole list) take a moment.
TEST(SortedStringListTest, AssignSortsOnceKeepingTheFirstOfEqualItems) {
  TSortedStringList list({"b", "B", "a", "c", "A"});
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "b", "c"}));
  std::vector<std::string> many;
  for (int i = 300000; i > 0; --i) many.push_back("w" + std::to_string(1000000 + i));
  list.Assign(many);
  ASSERT_EQ(list.Count(), 300000);
  EXPECT_EQ(list[0], "w1000001");
  EXPECT_EQ(list[299999], "w1300000");
  list.Assign(list.Items());
  EXPECT_EQ(list.Count(), 300000);
}

}  // namespace
