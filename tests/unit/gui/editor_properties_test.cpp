// The colour manager of the editor's property dialog and the dialog itself,
// offscreen: cells and labels for colours, mark mode, the page opened first,
// cancelling, the font list, the quotation and gauge controls, the change-all
// buttons and the bracket check on OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "editor/editor_prop.h"
#include "editor/fountain.h"
#include "editor/options.h"
#include "editor/settings_stream.h"
#include "editor/widget/color_grid.h"
#include "editor/widget/color_manager.h"
#include "editor/widget/form_view_editor.h"
#include "gui/qt_dialog_host.h"
#include "gui_test_util.h"

namespace pino {
namespace {

using test::Child;
using test::OnModal;

// The controls of one colour group and its manager.
struct ColorGroup {
  // panel is declared first so it already exists when the controls below are created with it as
  // parent; it owns them and deletes them with itself.
  QWidget panel;
  TColorGrid* grid = new TColorGrid(&panel);
  QCheckBox* bold = new QCheckBox(&panel);
  QCheckBox* underline = new QCheckBox(&panel);
  QCheckBox* italic = new QCheckBox(&panel);
  QFrame* none = new QFrame(&panel);
  // The fg and bg labels are children of the none frame, so a click on a label lands inside that
  // frame.
  QLabel* fg = new QLabel("FG", none);
  QLabel* bg = new QLabel("BG", none);
  // The manager is built last, from controls that already exist; its argument order (italic,
  // underline, bold) differs from the order of the members, and swapping two check boxes would
  // still compile.
  TEditorColorManager manager{grid, italic, underline, bold, fg, bg, none};
  ColorGroup() {
    grid->setGeometry(0, 0, 112, 112);
    none->setGeometry(0, 120, 112, 24);
    fg->setGeometry(60, 0, 20, 20);
    bg->setGeometry(84, 0, 20, 20);
    panel.resize(200, 200);
    panel.show();
  }
  // Clicks the centre of the rectangle the grid gives for a cell, so tests can address cells by
  // index and not by pixels.
  void ClickCell(int cell, Qt::MouseButton button) {
    QTest::mouseClick(grid, button, {}, grid->CellRect(cell).center());
  }
};

TEST(ColorManager, GridCellsLabelsAndClicks) {
  ColorGroup g;
  const auto& table = g.manager.Colors();
  // Seventeen entries: sixteen grid cells, 0 to 15, and clNone at index 16.
  ASSERT_EQ(table.size(), 17u);
  EXPECT_EQ(table[16], clNone);

  TFountainColor colour;
  colour.SetColor(clSilver);
  colour.SetBkColor(clGray);
  colour.SetStyle(fsBold | fsItalic);
  g.manager.SetFountainColor(&colour);
  // Both colours are table entries, so the grid marks silver at 7 and gray at 8 and the two labels
  // stay hidden.
  EXPECT_EQ(g.grid->ForegroundIndex(), 7);
  EXPECT_EQ(g.grid->BackgroundIndex(), 8);
  EXPECT_TRUE(g.fg->isHidden());
  EXPECT_TRUE(g.bg->isHidden());
  EXPECT_TRUE(g.bold->isChecked());
  EXPECT_TRUE(g.italic->isChecked());
  EXPECT_FALSE(g.underline->isChecked());

  // A system colour is "none" to the grid; a right click on a cell takes
  // that cell's colour.
  colour.SetBkColor(clWindow);
  g.manager.SetFountainColor(&colour);
  // The bg label shows when the background is not a grid colour; the index check above allows any
  // value except 0 to 15.
  EXPECT_FALSE(g.bg->isHidden());
  EXPECT_FALSE(g.grid->BackgroundIndex() >= 0 && g.grid->BackgroundIndex() <= 15);
  g.ClickCell(12, Qt::RightButton);
  // A right click sets only the background to the cell's table value; the foreground keeps silver.
  EXPECT_EQ(colour.BkColor(), 0xFF0000);
  EXPECT_TRUE(g.bg->isHidden());
  EXPECT_EQ(colour.Color(), clSilver);
  g.ClickCell(9, Qt::LeftButton);
  // A left click sets the foreground to the cell's value.
  EXPECT_EQ(colour.Color(), 0x0000FF);

  // The " clNone" panel: left for the text, right for the background.
  QTest::mouseClick(g.none, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(colour.BkColor(), clNone);
  EXPECT_FALSE(g.bg->isHidden());
  // Clicking the fg label, which sits inside the none frame, also gives the text clNone.
  QTest::mouseClick(g.fg, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(colour.Color(), clNone);
  EXPECT_FALSE(g.fg->isHidden());

  // A style box adds or takes away its style.
  QTest::mouseClick(g.underline, Qt::LeftButton);
  // Each style box toggles its own bit in the style: underline is added, and bold is then taken
  // away.
  EXPECT_EQ(colour.Style(), fsBold | fsItalic | fsUnderline);
  QTest::mouseClick(g.bold, Qt::LeftButton);
  EXPECT_EQ(colour.Style(), fsItalic | fsUnderline);
}

TEST(ColorManager, MarkModeAndNothing) {
  ColorGroup g;
  TFountainColor colour;
  colour.SetStyle(fsBold);
  g.manager.SetFountainColor(&colour);
  ASSERT_TRUE(g.bold->isChecked());

  TEditorMark mark;
  mark.SetColor(clGray);
  g.manager.SetEditorMark(&mark);
  // A mark switches the manager to mode 1: foreground only, with the style boxes cleared and
  // disabled.
  EXPECT_EQ(g.manager.Mode(), 1);
  EXPECT_EQ(g.grid->ForegroundIndex(), 8);
  for (QCheckBox* box : {g.bold, g.underline, g.italic}) {
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
  }
  EXPECT_TRUE(g.bg->isHidden());
  int changes = 0;
  // The change counter shows that right clicks do not touch the mark at all, not merely leave its
  // value the same.
  mark.OnChange = [&](TPersistent*) { ++changes; };
  // Right clicks do nothing to a mark, on the panel or on the grid.
  QTest::mouseClick(g.none, Qt::RightButton, {}, QPoint(5, 5));
  g.ClickCell(3, Qt::RightButton);
  EXPECT_EQ(mark.Color(), clGray);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(g.bg->isHidden());
  // Left clicks still set a mark's colour, from a cell or from the none frame.
  g.ClickCell(3, Qt::LeftButton);
  EXPECT_EQ(mark.Color(), 0x008080);
  QTest::mouseClick(g.none, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(mark.Color(), clNone);

  // Nothing to edit: the grid and the panel are off, no cell is marked.
  g.manager.SetFountainColor(nullptr);
  EXPECT_FALSE(g.grid->isEnabled());
  EXPECT_FALSE(g.none->isEnabled());
  EXPECT_EQ(g.grid->ForegroundIndex(), 16);
  EXPECT_EQ(g.grid->BackgroundIndex(), 16);
  EXPECT_TRUE(g.fg->isHidden());
  EXPECT_FALSE(g.bold->isEnabled());
}

TEST(ColorManager, ColourNames) {
  // Named colours come back as their names; any other value comes back as "$" followed by eight
  // hex digits.
  EXPECT_EQ(ColorToString(clMaroon), "clMaroon");
  EXPECT_EQ(ColorToString(clNone), "clNone");
  EXPECT_EQ(ColorToString(clWindow), "clWindow");
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
}

class FormViewEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEditorPartDefaults(prop);
    // The hooks are static, so they are reset in SetUp and TearDown; otherwise lambdas capturing
    // this would outlive the fixture. confirm records its question and returns answer, and error
    // records its text.
    TFormViewEditor::Hooks() = {};
    TFormViewEditor::Hooks().confirm = [this](QWidget*, const QString& text) {
      questions << text;
      return answer;
    };
    TFormViewEditor::Hooks().error = [this](QWidget*, const QString& text) { errors << text; };
  }
  void TearDown() override { TFormViewEditor::Hooks() = {}; }

  TEditorProp prop;
  QStringList questions, errors;
  bool answer = true;
};

TEST_F(FormViewEditorTest, OpensOnTheViewPageAndFixesTheFont) {
  prop.Font().SetName("No Such Font Anywhere");
  TFormViewEditor dialog;
  // Prepare with a null second argument opens the View Marks page; passing the caret object opens
  // the Caret page, as checked below.
  dialog.Prepare(prop, nullptr);
  EXPECT_EQ(dialog.Pages()->tabText(dialog.Pages()->currentIndex()), "View Marks");
  auto* fonts = Child<QListWidget>(&dialog, "lstFont");
  ASSERT_TRUE(fonts && fonts->count() > 0);
  // A font name that is not in the list is replaced by the list's first entry, in the dialog's
  // copy only.
  EXPECT_EQ(dialog.EditorProp1().Font().Name(), platform::FromQString(fonts->item(0)->text()));
  EXPECT_EQ(fonts->currentRow(), 0);
  // The caller's set is not touched before OK.
  EXPECT_EQ(prop.Font().Name(), "No Such Font Anywhere");

  TFormViewEditor caret;
  caret.Prepare(prop, &prop.Caret());
  EXPECT_EQ(caret.Pages()->tabText(caret.Pages()->currentIndex()), "Caret");
}

TEST_F(FormViewEditorTest, QuotationGaugeAndChangeAll) {
  prop.Ruler().SetGaugeRange(10);
  TFormViewEditor dialog;
  dialog.Prepare(prop, nullptr);
  auto* quotation = Child<QLineEdit>(&dialog, "edtQuotation");
  ASSERT_TRUE(quotation);
  quotation->clear();
  // The quotation edit takes a single character: typing "ab" keeps "a", and the value goes
  // straight into the copy.
  QTest::keyClicks(quotation, "ab");
  EXPECT_EQ(quotation->text(), "a");
  EXPECT_EQ(dialog.EditorProp1().View().Quotation(), "a");

  auto* gauge10 = Child<QRadioButton>(&dialog, "rdoGauge10");
  auto* gauge8 = Child<QRadioButton>(&dialog, "rdoGauge8");
  ASSERT_TRUE(gauge8 && gauge10);
  // The radio buttons reflect the range set before Prepare: 10 is checked, and clicking 8 sets 8.
  EXPECT_TRUE(gauge10->isChecked());
  gauge8->click();
  EXPECT_EQ(dialog.EditorProp1().Ruler().GaugeRange(), 8);

  // "SameBkColor" on "Select" asks nothing and changes nothing.
  auto* colours = Child<QListWidget>(&dialog, "lstColor");
  auto* sameBk = Child<QPushButton>(&dialog, "viewSameBkColor");
  ASSERT_TRUE(colours && sameBk);
  // The saved text of the whole set is compared, so a change to any setting would show.
  const std::string before = SaveSettings(dialog.EditorProp1());
  colours->setCurrentRow(10);
  // Guards the row index, so a reordered list fails here rather than in the checks that follow.
  ASSERT_EQ(colours->currentItem()->text(), "Select");
  sameBk->click();
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(SaveSettings(dialog.EditorProp1()), before);

  // On "Comment" it asks with the colour's name and sets every background.
  TEditorColors& c = dialog.EditorProp1().View().Colors();
  c.Comment().SetBkColor(clSilver);
  colours->setCurrentRow(2);
  sameBk->click();
  ASSERT_EQ(questions.size(), 1);
  // The question names the colour through ColorToString.
  EXPECT_EQ(questions[0], "Change all BkColor to clSilver");
  EXPECT_EQ(c.Str().BkColor(), clSilver);
  // Other backgrounds take the comment's silver, while Select keeps clNavy.
  EXPECT_EQ(c.Select().BkColor(), clNavy);
}

TEST_F(FormViewEditorTest, CancelReturnsNothingAndOkTheEditedSet) {
  const std::string before = SaveSettings(prop);
  OnModal([](QWidget* w) {
    Child<QRadioButton>(w, "rdoGauge10")->click();
    Child<QCheckBox>(w, "chkWordWrap")->click();
    Child<QPushButton>(w, "Cancel")->click();
  });
  // Cancel makes Execute return false and leaves prop as it was, even though controls were
  // changed.
  EXPECT_FALSE(TFormViewEditor::Execute(prop, nullptr, false));
  EXPECT_EQ(SaveSettings(prop), before);

  OnModal([](QWidget* w) {
    Child<QRadioButton>(w, "rdoGauge10")->click();
    Child<QPushButton>(w, "OK")->click();
  });
  // OK makes Execute return true and copies the edited set back into prop.
  EXPECT_TRUE(TFormViewEditor::Execute(prop, nullptr, false));
  EXPECT_EQ(prop.Ruler().GaugeRange(), 10);
}

TEST_F(FormViewEditorTest, OkWithAnInvalidBracketPairStaysOpen) {
  // Item 2 gets the same left and right bracket, which OK refuses.
  prop.View().Brackets().Item(2).SetLeftBracket("(");
  prop.View().Brackets().Item(2).SetRightBracket("(");
  OnModal([this](QWidget* w) {
    auto* dialog = static_cast<TFormViewEditor*>(w);
    // OK with that pair keeps the dialog open, switches to the Brackets page, selects row 2 and
    // reports exactly one error through the hook.
    Child<QPushButton>(w, "OK")->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(dialog->Pages()->tabText(dialog->Pages()->currentIndex()), "Brackets");
    EXPECT_EQ(Child<QListWidget>(w, "lstBrackets")->currentRow(), 2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], test::S("空白・同一の LeftBracket, RightBracket は指定出来ません。"));
    // Cancel is needed to end the modal loop, because OK did not close the dialog.
    Child<QPushButton>(w, "Cancel")->click();
  });
  EXPECT_FALSE(TFormViewEditor::Execute(prop, nullptr, false));
}

TEST_F(FormViewEditorTest, TheQtHostAnswersWithTheEditedSet) {
  QtDialogHost host;
  DialogRequest r;
  r.kind = DialogKind::EditorProperties;
  // The request carries the settings as SaveSettings text, and the answer's text is loaded the
  // same way.
  r.initialText = SaveSettings(prop);
  OnModal([](QWidget* w) {
    Child<QRadioButton>(w, "rdoGauge10")->click();
    Child<QPushButton>(w, "OK")->click();
  });
  DialogAnswer a = host.Show(r);
  ASSERT_FALSE(a.cancelled);
  TEditorProp edited;
  ASSERT_TRUE(LoadSettings(edited, a.text));
  EXPECT_EQ(edited.Ruler().GaugeRange(), 10);
  // Settings the dialog did not touch, such as the white colour, come back unchanged.
  EXPECT_EQ(edited.Color(), clWhite);

  OnModal([](QWidget* w) { Child<QPushButton>(w, "Cancel")->click(); });
  // Cancel gives a cancelled answer.
  EXPECT_TRUE(host.Show(r).cancelled);
}

}  // namespace
}  // namespace pino
