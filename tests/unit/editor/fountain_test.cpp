/*
 * Checks the colour scheme: the bracket list's limit of 14, the bulk colour and style setters,
 * italic detection, the reserved word list, copying between schemes and a round trip through an
 * in-memory ini store. Listeners added to NotifyEventList count how many change reports each
 * operation sends, which shows the bulk setters report once and unchanged values not at all.
 */
#include <gtest/gtest.h>

#include "editor/fountain.h"
#include "editor/parser.h"
#include "memory_ini.h"

using namespace pino;

namespace {

TEST(FountainTest, FifteenthBracketRefused) {
  TEditorFountain f;
  int changes = 0;
  f.NotifyEventList().Add([&](TPersistent*) { ++changes; });
  for (int i = 0; i < 14; ++i) f.Brackets().Add().SetLeftBracket(std::to_string(i));
  // Each Add and each SetLeftBracket report once. The 15th Add throws EEditorError, with the class
  // name and the message split by CR LF, and leaves both the list and the count as they were.
  EXPECT_EQ(changes, 28);  // each add, each bracket text
  try {
    f.Brackets().Add();
    FAIL();
  } catch (const EEditorError& e) {
    EXPECT_EQ(std::string(e.what()), "TFountainBracketCollection\r\nYou can not add item over 14");
  }
  EXPECT_EQ(f.Brackets().Count(), 14);
  EXPECT_EQ(f.Brackets().Item(13).LeftBracket(), "13");
  EXPECT_EQ(changes, 28);
}

TEST(FountainTest, SetAllColorSparesSelectionAndHits) {
  TEditorFountain f;
  int changes = 0;
  f.NotifyEventList().Add([&](TPersistent*) { ++changes; });
  f.SetAllColor(0x00FF00);
  // SetAllColor sends one report in all, not one per colour. It leaves the Select and Hit colours
  // as they were.
  EXPECT_EQ(changes, 1);
  TEditorColors& c = f.Colors();
  EXPECT_EQ(c.Comment().Color(), 0x00FF00);
  EXPECT_EQ(c.Url().Color(), 0x00FF00);
  EXPECT_EQ(f.Reserve().Color(), 0x00FF00);
  EXPECT_EQ(c.Select().Color(), 0xFFFFFF);
  EXPECT_EQ(c.Select().BkColor(), 0x800000);
  EXPECT_EQ(c.Hit().Color(), clNone);
  // SetAllStyle likewise leaves Hit unchanged while restyling the others.
  f.SetAllStyle(fsBold);
  EXPECT_EQ(c.Ank().Style(), fsBold);
  EXPECT_EQ(c.Ank().Color(), 0x00FF00);
  EXPECT_EQ(c.Hit().Style(), 0u);

  f.Brackets().Add();
  f.Brackets().Add();
  // SetAllBkColor reaches every bracket, including the second.
  f.Brackets().SetAllBkColor(0x112233);
  EXPECT_EQ(f.Brackets().Item(1).ItemColor().BkColor(), 0x112233);
}

TEST(FountainTest, HasItalicLooksEverywhere) {
  TEditorFountain f;
  EXPECT_FALSE(f.HasItalic(f));
  f.Brackets().Add();
  f.Brackets().Add().ItemColor().SetStyle(fsItalic | fsBold);
  // HasItalic looks at the brackets, Reserve and each colour. Taking the italic off one place
  // makes it false only when no other place still has it.
  EXPECT_TRUE(f.HasItalic(f));
  f.Brackets().Item(1).ItemColor().SetStyle(fsBold);
  EXPECT_FALSE(f.HasItalic(f));
  f.Reserve().SetStyle(fsItalic);
  EXPECT_TRUE(f.HasItalic(f));
  EXPECT_TRUE(f.HasItalic(f.Colors()));  // Reserve is one of the colours too
  f.Reserve().SetStyle(0);
  f.Colors().Mail().SetStyle(fsItalic);
  EXPECT_TRUE(f.HasItalic(f));
}

TEST(FountainTest, WordListSortedAndUniqueAndTold) {
  TEditorFountain f;
  int changes = 0;
  f.NotifyEventList().Add([&](TPersistent*) { ++changes; });
  f.SetReserveWordList({"then", "if", "else", "IF", "end", "then"});
  // The list is sorted, duplicates are dropped ignoring case ("IF" goes with "if"), and the whole
  // set sends one report.
  EXPECT_EQ(f.ReserveWordList().Items(), (std::vector<std::string>{"else", "end", "if", "then"}));
  EXPECT_EQ(changes, 1);
}

TEST(FountainTest, OneColourChangeTellsEachListenerOnce) {
  TEditorFountain f;
  std::string log;
  f.NotifyEventList().Add([&](TPersistent* sender) {
    EXPECT_EQ(sender, &f);
    log += "a";
  });
  f.NotifyEventList().Add([&](TPersistent*) { log += "b"; });
  f.Colors().Comment().SetColor(0x0000FF);
  // Each listener runs once per real change, in the order it was added, with the fountain as
  // sender.
  EXPECT_EQ(log, "ab");
  f.Colors().Comment().SetColor(0x0000FF);  // unchanged: nothing
  EXPECT_EQ(log, "ab");
  // Plain values tell nobody.
  f.Commenter = "//";
  f.Url = true;
  EXPECT_EQ(log, "ab");
}

TEST(FountainTest, AssignCopies) {
  TEditorFountain a, b;
  a.Brackets().Add().SetRightBracket("*/");
  a.Colors().Int().SetColor(5);
  a.Reserve().SetBkColor(6);
  int changes = 0;
  b.NotifyEventList().Add([&](TPersistent*) { ++changes; });
  // SetBrackets copies a's brackets with one report. SetColors copies the colours, Reserve among
  // them.
  b.SetBrackets(a.Brackets());
  EXPECT_EQ(changes, 1);
  b.SetColors(a.Colors());
  EXPECT_EQ(b.Brackets().Item(0).RightBracket(), "*/");
  EXPECT_EQ(b.Colors().Int().Color(), 5);
  EXPECT_EQ(b.Reserve().BkColor(), 6);
}

TEST(FountainTest, StoresAndReadsBack) {
  TEditorFountain a;
  a.Brackets().Add().SetLeftBracket("/*");
  a.Brackets().Item(0).SetRightBracket("*/");
  a.Colors().Str().SetStyle(fsUnderline);
  a.SetReserveWordList({"if", "then"});
  a.SetFileExtList({".pnt"});
  a.Commenter = "//";
  a.HexPrefix = "$";
  a.Quotation = "\"";
  a.Mail = true;
  TMemoryIniStore ini;
  a.WriteIni(ini, "View", "pino");
  TEditorFountain b;
  b.ReadIni(ini, "View", "pino");
  // What was written under the section reads back equal, compared whole through SaveSettings.
  // HasFileExt matches ".pnt" ignoring case.
  EXPECT_EQ(SaveSettings(b), SaveSettings(a));
  EXPECT_EQ(b.Brackets().Item(0).RightBracket(), "*/");
  EXPECT_TRUE(b.HasFileExt(".PNT"));
  EXPECT_TRUE(b.Mail);
  EXPECT_FALSE(b.Url);
}

}  // namespace
