/*
 * Tests the editor's option objects and TEditorProp: setters that clamp their input, which changes
 * fire OnChange (none for an unchanged value, one for a whole Assign), and lookups between cursor
 * names and values. It also checks TEditorProp's defaults, its round trip through an INI store
 * (the in-memory TMemoryIniStore), and copying to and from a TEditor. Whole objects are compared
 * through Dump, which walks the property tables, so every property those tables list takes part in
 * each comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_prop.h"
#include "editor/options.h"
#include "memory_ini.h"

using namespace pino;

namespace {

// One setter under test, with a name to report on failure and lambdas that reach the option object
// captured by reference.
struct ClampCase {
  const char* name;
  std::function<void(int)> set;
  std::function<int()> get;
  std::vector<std::pair<int, int>> values;  // set, stored
};

TEST(OptionObjectsTest, ClampingSetters) {
  TEditorCaret caret;
  TEditorRuler ruler;
  TEditorLeftbar leftbar;
  TEditorMargin margin;
  TEditorImagebar imagebar;
  // The pairs run in order on one object, and each expected value does not depend on the previous
  // one: GaugeRange 12 gives 10, yet 3 then gives 8; TabSpaceCount 5 gives 4 and 7 gives 6.
  const std::vector<ClampCase> cases = {
      {"TabSpaceCount", [&](int v) { caret.SetTabSpaceCount(v); }, [&] { return caret.TabSpaceCount(); },
       {{5, 4}, {0, 2}, {9, 8}, {7, 6}, {1, 2}, {100, 8}, {6, 6}}},
      {"GaugeRange", [&](int v) { ruler.SetGaugeRange(v); }, [&] { return ruler.GaugeRange(); },
       {{9, 8}, {12, 10}, {3, 8}, {10, 10}}},
      {"Leftbar.Column", [&](int v) { leftbar.SetColumn(v); }, [&] { return leftbar.Column(); },
       {{0, 1}, {20, 8}, {5, 5}}},
      {"Leftbar.RightMargin", [&](int v) { leftbar.SetRightMargin(v); }, [&] { return leftbar.RightMargin(); },
       {{-1, 0}, {101, 100}}},
      {"Margin.Left", [&](int v) { margin.SetLeft(v); }, [&] { return margin.Left(); }, {{-5, 0}, {500, 100}, {50, 50}}},
      {"Margin.Top", [&](int v) { margin.SetTop(v); }, [&] { return margin.Top(); }, {{101, 100}, {-1, 0}}},
      {"Imagebar.MarkWidth", [&](int v) { imagebar.SetMarkWidth(v); }, [&] { return imagebar.MarkWidth(); },
       {{200, 100}, {-3, 0}}},
  };
  for (const ClampCase& c : cases) {
    for (auto [in, out] : c.values) {
      c.set(in);
      // The name and input are streamed because one loop checks every setter, and they tell which
      // case and value failed.
      EXPECT_EQ(c.get(), out) << c.name << " := " << in;
    }
  }
  TEditorViewInfo view;
  // Quotation keeps only its first character: "'abc" keeps "'", "「x" keeps both bytes of "「", an
  // empty string stays empty, and a lone byte "\x83" stays as it is.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"'abc", "'"}, {"", ""}, {"「x", "「"}, {"\x83", "\x83"}}) {
    view.SetQuotation(in);
    EXPECT_EQ(view.Quotation(), out);
  }
}

TEST(OptionObjectsTest, Notifications) {
  int changes = 0;
  auto count = [&changes](TPersistent*) { ++changes; };

  TEditorMargin margin;
  margin.OnChange = count;
  // Top already holds 2, so setting 2 must fire nothing; setting 3 next fires once.
  margin.SetTop(2);  // its current value
  EXPECT_EQ(changes, 0);
  margin.SetTop(3);
  EXPECT_EQ(changes, 1);

  changes = 0;
  TEditorMarks marks, other;
  marks.OnChange = count;
  // Every mark of other gets a new colour and visibility, yet marks.Assign(other) below must
  // report one change, not one per mark.
  for (TEditorMark* m : {&other.EofMark(), &other.RetMark(), &other.WrapMark(), &other.HideMark(), &other.Underline()}) {
    m->SetColor(clRed);
    m->SetVisible(true);
  }
  marks.Assign(other);
  // A single change for the whole copy, even though five marks changed.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(marks.Underline().Color(), clRed);
  marks.RetMark().SetVisible(false);
  EXPECT_EQ(changes, 2);

  changes = 0;
  TEditorCaret caret;
  caret.OnChange = count;
  // These are plain field writes, not setters, so they fire no OnChange.
  caret.AutoIndent = false;
  caret.Cursors().DefaultCursor = crArrow;
  EXPECT_EQ(changes, 0);
  caret.SetStyle(csBrief);
  caret.SetTabSpaceCount(8);
  // The two setters together add exactly one change.
  EXPECT_EQ(changes, 1);
  TEditorCaret source;
  source.SetTabSpaceCount(2);
  // Assign copies the style as well: csBrief is replaced by source's csDefault, and the whole copy
  // counts as one change.
  caret.Assign(source);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(caret.TabSpaceCount(), 2);
  EXPECT_EQ(caret.Style(), csDefault);

  // A change inside the view's scheme reaches the view.
  changes = 0;
  TEditorViewInfo view;
  view.OnChange = count;
  // Changes to the nested colour scheme and bracket list reach the view's OnChange; the second
  // SetCommenter with the same "//" adds nothing, so three changes in all.
  view.Colors().Str().SetColor(clBlue);
  view.Brackets().Add();
  view.SetCommenter("//");
  view.SetCommenter("//");
  EXPECT_EQ(changes, 3);
  TEditorViewInfo copy;
  copy.OnChange = count;
  changes = 0;
  copy.Assign(view);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(copy.Commenter(), "//");
  EXPECT_EQ(copy.Brackets().Count(), 1);
}

// The two lookups run both ways and return false for a value or name that has no entry.
TEST(OptionObjectsTest, CursorNames) {
  std::string name;
  ASSERT_TRUE(CursorToIdent(crRightArrow, name));
  EXPECT_EQ(name, "crRightArrow");
  TCursor c = 0;
  ASSERT_TRUE(IdentToCursor("crDragSelCopy", c));
  EXPECT_EQ(c, crDragSelCopy);
  ASSERT_TRUE(IdentToCursor("crIBeam", c));
  EXPECT_EQ(c, crIBeam);
  EXPECT_FALSE(CursorToIdent(1234, name));
  EXPECT_FALSE(IdentToCursor("crNothing", c));
}

// Every stored property as "Name=value" lines, read through the tables.
std::string Dump(TPersistent& object) {
  // Object properties print only their name, collections print their item count, string lists
  // print each item followed by ';', and every other kind prints its ordinal value.
  std::string out;
  ForEachProperty(object, [&out](TPersistent& holder, const TPropInfo& p) {
    out += p.Name + "=";
    switch (p.Kind) {
      case TPropKind::String: out += p.GetStr(holder); break;
      case TPropKind::StringList:
        for (const std::string& s : p.GetList(holder)) out += s + ";";
        break;
      case TPropKind::Object: break;
      case TPropKind::Collection: out += std::to_string(p.GetCount(holder)); break;
      default: out += std::to_string(p.GetOrd(holder));
    }
    out += "\n";
  });
  return out;
}

TEST(EditorPropTest, ConstructorAndDefaults) {
  TEditorProp fresh;
  EXPECT_EQ(fresh.Color(), clWindow);
  EXPECT_EQ(fresh.Font().Name(), "FixedSys");
  EXPECT_EQ(fresh.Font().Color(), clWindowText);
  EXPECT_EQ(fresh.ScrollBars(), ssNone);
  EXPECT_FALSE(fresh.Leftbar().Visible());
  EXPECT_FALSE(fresh.Ruler().Visible());
  EXPECT_TRUE(fresh.Imagebar().Visible());
  EXPECT_EQ(fresh.View().GetOwner(), &fresh);

  TEditorProp p;
  // SetEditorPartDefaults replaces the constructor values checked above, e.g. Color goes from
  // clWindow to clWhite.
  SetEditorPartDefaults(p);
  EXPECT_EQ(p.Color(), clWhite);
  EXPECT_EQ(p.Font().Height(), -12);
  EXPECT_EQ(p.Font().Charset(), SHIFTJIS_CHARSET);
  EXPECT_EQ(p.ScrollBars(), ssBoth);
  EXPECT_EQ(p.Caret().TabSpaceCount(), 4);
  EXPECT_TRUE(p.Caret().NextLine);
  EXPECT_FALSE(p.Caret().BackSpaceUnIndent);
  EXPECT_EQ(p.Ruler().GaugeRange(), 8);
  EXPECT_TRUE(p.Marks().RetMark().Visible());
  EXPECT_FALSE(p.Marks().EofMark().Visible());
  EXPECT_EQ(p.View().Brackets().Count(), 4);
  EXPECT_EQ(p.View().Brackets().Item(1).LeftBracket(), "「");
  EXPECT_EQ(p.View().Colors().Reserve().Style(), fsBold);
  EXPECT_EQ(p.View().Colors().Select().BkColor(), clNavy);
  EXPECT_EQ(p.ReserveWordList().Items(), std::vector<std::string>{"＊"});
  EXPECT_EQ(p.View().Quotation(), "\"");
}

TEST(EditorPropTest, IniRoundTrip) {
  TEditorProp defaults;
  SetEditorPartDefaults(defaults);
  defaults.SetFileExtList({".pnt", ".txt"});
  TMemoryIniStore ini;
  defaults.WriteIni(ini, "エディタ1", "pino");
  // WriteIni builds its keys from the "pino" prefix; the store ignores case, so "pino_c" is found
  // in any case.
  ASSERT_TRUE(ini.Has("エディタ1", "pino_c"));

  TEditorProp read;
  read.ReadIni(ini, "エディタ1", "pino");
  EXPECT_EQ(Dump(read), Dump(defaults));
  // The defaults differ from a fresh object's values, so the equal dumps above cannot come from a
  // ReadIni that read nothing.
  EXPECT_NE(Dump(read), Dump(*std::make_unique<TEditorProp>()));

  // No data for the section: the constructor values stay.
  TEditorProp other;
  // A section that was never written leaves every property at its constructor value.
  other.ReadIni(ini, "エディタ2", "pino");
  TEditorProp fresh;
  EXPECT_EQ(Dump(other), Dump(fresh));
}

TEST(EditorPropTest, AssignAndAssignTo) {
  TEditorProp source;
  SetEditorPartDefaults(source);
  source.SetHitStyle(hsCaret);
  source.SetWordWrap(true);
  source.SetFileExtList({".a"});

  TEditorProp dest;
  std::vector<std::string> events;
  dest.OnColorChange = [&](TEditorProp*) { events.push_back("color"); };
  dest.OnHitStyleChange = [&](TEditorProp*) { events.push_back("hit"); };
  dest.OnScrollBarsChange = [&](TEditorProp*) { events.push_back("scroll"); };
  dest.OnWordWrapChange = [&](TEditorProp*) { events.push_back("wrap"); };
  // Assign fires the colour, scroll bar and word wrap events in that order, and never
  // OnHitStyleChange.
  dest.Assign(source);
  // The hit style is taken without its event.
  EXPECT_EQ(events, (std::vector<std::string>{"color", "scroll", "wrap"}));
  EXPECT_EQ(Dump(dest), Dump(source));

  TEditorProp dest2;
  dest2.OnHitStyleChange = [&](TEditorProp*) { events.push_back("hit2"); };
  // AssignTo fires the hit style event that the plain Assign skips.
  source.AssignTo(dest2);
  EXPECT_EQ(events.back(), "hit2");
  EXPECT_EQ(Dump(dest2), Dump(source));
}

TEST(EditorPropTest, EditorRoundTripAndWrapOnce) {
  TEditorProp source;
  SetEditorPartDefaults(source);
  source.SetHitStyle(hsDraw);
  source.SetReserveWordList({"表示", "ソ"});
  source.View().Colors().Str().SetColor(clBlue);
  source.SetFileExtList({".pnt"});

  TEditor editor;
  source.AssignTo(editor);
  EXPECT_EQ(editor.Color(), clWhite);
  EXPECT_EQ(editor.ScrollBars(), ssBoth);
  EXPECT_EQ(editor.HitStyle(), hsDraw);
  // The editor receives the reserve words sorted: {"表示","ソ"} comes back as {"ソ","表示"}.
  EXPECT_EQ(editor.ReserveWordList(), (std::vector<std::string>{"ソ", "表示"}));

  // Back from the editor: everything but the file extensions.
  TEditorProp back;
  back.Assign(editor);
  // The editor does not carry file extensions, so source's list is cleared before the dumps are
  // compared.
  source.SetFileExtList({});
  EXPECT_EQ(Dump(back), Dump(source));

  // Wrapping on: the rows are wrapped with the new width.
  editor.SetLinesText(std::string(50, 'x'));
  source.SetWordWrap(true);
  source.WrapOption().SetWrapByte(20);
  source.AssignTo(editor);
  EXPECT_TRUE(editor.WordWrap());
  // 50 bytes at a wrap width of 20 give rows of 20, 20 and 10, hence three rows.
  EXPECT_EQ(editor.RowCount(), 3);
  EXPECT_EQ(editor.GetRowText(0), std::string(20, 'x'));
  // Wrapping off again: one row.
  source.SetWordWrap(false);
  source.AssignTo(editor);
  EXPECT_EQ(editor.RowCount(), 1);
  // Turning wrapping off leaves the wrap width the editor was given earlier.
  EXPECT_EQ(editor.WrapOption().WrapByte(), 20);
}

}  // namespace
