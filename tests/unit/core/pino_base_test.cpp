/*
 * Checks the interpreter's basic containers and state: the argument stack, the run-control stack
 * with its saved frames, the part list, and the base's first values and clean-up. The frame tests
 * show that PushFrame sets the current records aside, and the matching PopFrame drops the records
 * pushed since and brings the saved ones back.
 */
#include "core/pino_base.h"

#include "core/fake_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace pino {
namespace {

TEST(ArgumentStack, PopsFromTheTopAndReadsSafely) {
  TStack stack;
  // Popping or reading past either end gives empty text rather than failing.
  EXPECT_EQ(stack.PopArgText(), "");
  EXPECT_EQ(stack.PopFirst(), "");
  stack.Add("Aを");
  stack.Add("Bへ");
  stack.Insert(0, "それを");
  EXPECT_EQ(stack.GetAt(0), "それを");
  EXPECT_EQ(stack.GetAt(3), "");
  EXPECT_EQ(stack.GetAt(-1), "");
  // GetText ends every item with CRLF, and PopArgText takes the last item while PopFirst takes the
  // first.
  EXPECT_EQ(stack.GetText(), "それを\r\nAを\r\nBへ\r\n");
  EXPECT_EQ(stack.PopArgText(), "Bへ");
  EXPECT_EQ(stack.PopFirst(), "それを");
  EXPECT_EQ(stack.Count(), 1);
}

// The record carries a one-statement block so that a popped record can be checked by its text.
TRunControl Record(uint8_t kind, int counter) {
  TRunControl r;
  r.kind = kind;
  r.counter = counter;
  r.blockText = MakeProgText("A=1");
  return r;
}

TEST(RunControlStack, FramesKeepNestedRunsApart) {
  TRunControlStack rc;
  rc.PopFrame();  // no saved frame: nothing happens
  rc.Push(Record(kRcCount, 1));
  rc.Push(Record(kRcCall, 2));
  rc.PopFrame();
  EXPECT_EQ(rc.Count(), 2);

  // After PushFrame the count starts at 0. The inner PopFrame leaves 1 (the loop record), and the
  // outer one drops that record and restores the first two.
  rc.PushFrame();
  EXPECT_EQ(rc.Count(), 0);
  rc.Push(Record(kRcLoop, 9));
  rc.PushFrame();
  rc.Push(Record(kRcThen, 0));
  rc.PopFrame();
  EXPECT_EQ(rc.Count(), 1);
  rc.PopFrame();
  ASSERT_EQ(rc.Count(), 2);

  TRunControl out;
  // Peek counts from the bottom, so 0 is the first record pushed and 2 is past the end; Pop takes
  // the top.
  ASSERT_TRUE(rc.Peek(0, out));
  EXPECT_EQ(out.kind, kRcCount);
  EXPECT_FALSE(rc.Peek(2, out));
  ASSERT_TRUE(rc.Pop(out));
  EXPECT_EQ(out.kind, kRcCall);
  EXPECT_EQ(*out.blockText, "A=1");
  EXPECT_EQ(rc.Count(), 1);

  rc.PushFrame();
  rc.Push(Record(kRcFor, 1));
  // ClearAll empties the records and every saved frame.
  rc.ClearAll();
  EXPECT_EQ(rc.Count(), 0);
  EXPECT_EQ(rc.SavedFrameCount(), 0);
  EXPECT_FALSE(rc.Pop(out));
}

TEST(RunControlStack, KindNamesForTheDebugWindow) {
  EXPECT_EQ(RunControlKindName(kRcThen), "もし、ならば");
  // Unnamed kinds give 不明, and kRcLoop shares the catch-all name.
  EXPECT_EQ(RunControlKindName(7), "不明");
  EXPECT_EQ(RunControlKindName(kRcLoop), "その他");
  EXPECT_EQ(RunControlKindName(kRcScope), "ここから");
}

TEST(PartList, IndexesAndNames) {
  TObjList list;
  for (const char* name : {"母艦", "ボタン1", "ボタン1"}) {
    auto rec = std::make_unique<TObjNode>();
    rec->name = name;
    rec->id = list.Count();
    list.Add(std::move(rec));
  }
  EXPECT_EQ(list.GetItem(3), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  // Duplicate names are allowed, IndexOfName gives the first match, and matching is exact, so the
  // hiragana spelling is not found.
  EXPECT_EQ(list.IndexOfName("ボタン1"), 1);
  EXPECT_EQ(list.IndexOfName("ぼたん1"), -1);
  EXPECT_EQ(list.FindByName("母艦")->id, 0);

  auto other = std::make_unique<TObjNode>();
  other->name = "new";
  // SetItem hands the replaced node back to the caller; for an out-of-range index it hands back
  // the node passed in and leaves the count unchanged.
  auto old = list.SetItem(1, std::move(other));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->name, "ボタン1");  // handed back, not freed
  EXPECT_EQ(list.IndexOfName("ボタン1"), 2);
  auto refused = std::make_unique<TObjNode>();
  EXPECT_NE(list.SetItem(5, std::move(refused)), nullptr);
  EXPECT_EQ(list.Count(), 3);
}

TEST(InterpreterState, InitialValues) {
  TPinoBase base;
  EXPECT_TRUE(base.pc.IsNil());
  EXPECT_EQ(base.errorMode, 1);
  EXPECT_EQ(base.conditionTruth, -1);
  EXPECT_EQ(base.securityLevel, -1);
  EXPECT_EQ(base.switchValue, "\\~未定義");
}

TEST(InterpreterState, SeededGeneratorRepeats) {
  TPinoBase a, b;
  a.SeedRandom(42);
  b.SeedRandom(42);
  EXPECT_EQ(a.Random().Next(), b.Random().Next());
}

TEST(InterpreterState, FreesContainerAndDeletesExtractedFiles) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("pino_base_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string a = (dir / "a.txt").string(), copy = (dir / "TMP1.TMP").string();
  for (const auto& p : {a, copy}) {
    FILE* f = std::fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  FakePinoServices services;
  services.containers["/x/prog.exe"].entries["PINOTARU.PNT"] = "A";
  {
    TPinoBase base;
    base.services = &services;
    base.containerReader = services.OpenFileMixReader("/x/prog.exe");
    std::string bytes;
    // A lower-case request finds the upper-case entry; an unknown container throws.
    EXPECT_TRUE(base.containerReader->GetStream("pinotaru.pnt", bytes));
    EXPECT_EQ(bytes, "A");
    EXPECT_THROW(services.OpenFileMixReader("/x/none.exe"), std::runtime_error);
    base.extractedFiles = {a, (dir / "already-gone.txt").string()};
    base.containerTempCopy = copy;
  }
  // Destroying the base deletes each extracted file and the container's temporary copy; an already
  // missing file causes no error.
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(copy));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pino
