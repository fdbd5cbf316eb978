// The tab, tree and grid commands run from script text on the offscreen
// platform, with the widgets inspected: pages added, removed, enabled and
// placed; tree nodes added, expanded, collapsed and deleted by backslash
// paths; the grid's title row, its sorting and its whole-row selection; and
// the error line of each command group.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "gui/part_tree.h"
#include "gui/sort_grid.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"
#include "gui_test_util.h"

namespace pino {
namespace {

class TabTreeGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterTabTreeGridCommands);
      return true;
    }();
    (void)registered;
    test::AttachMainWindow(frm, window);
    frm.base.fileName = "t.pnt";
  }

  // Runs the script text; the first error line, empty when it ran through.
  // An error closes the main window and asks the program to quit; the
  // next run starts afresh.
  std::string Run(const std::string& source) {
    const std::string log = test::RunForError(frm, source);
    return log.substr(0, log.find_first_of("\r\n"));
  }
  void RunOk(const std::string& source) { ASSERT_EQ(Run(source), "") << source; }

  template <class T>
  T* Control(const std::string& name) {
    return dynamic_cast<T*>(window.Parts().WidgetOf(frm.base.parts.FindByName(name)));
  }
  std::string Items(const std::string& name) {
    std::string tag;
    return window.ReadPartProperty(name, "アイテム", tag);
  }

  TfrmPino frm;
  TMainWindow window{[] { return true; }};
};

std::string Text(const QTreeWidgetItem* node) { return platform::FromQString(node->text(0)); }

// ---------------------------------------------------------------------------
// Trees

TEST_F(TabTreeGridTest, AddingPathsMakesEachLevelOnce) {
  RunOk("木ツリーを作る。\r\n"
        "木ツリーに『a\\b』のツリーアイテム追加。\r\n"
        "木ツリーに『a\\c』のツリーアイテム追加。\r\n"
        "木ツリーに『a\\b』のツリーアイテム追加。\r\n"
        "木ツリーに『表示\\ソフト\r\n能\r\n\r\n表\\能\\ソ』のツリーアイテム追加。\r\n");
  auto* tree = Control<QTreeWidget>("木ツリー");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  QTreeWidgetItem* a = tree->topLevelItem(0);
  EXPECT_EQ(Text(a), "a");
  ASSERT_EQ(a->childCount(), 2);
  EXPECT_EQ(Text(a->child(0)), "b");
  EXPECT_EQ(Text(a->child(1)), "c");
  // Trail bytes 0x5C split nothing.
  EXPECT_EQ(Text(tree->topLevelItem(1)), "表示");
  ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
  EXPECT_EQ(Text(tree->topLevelItem(1)->child(0)), "ソフト");
  EXPECT_EQ(Text(tree->topLevelItem(2)), "能");
  EXPECT_EQ(tree->topLevelItem(2)->childCount(), 0);
  EXPECT_EQ(Items("木ツリー"), "a\r\na\\b\r\na\\c\r\n表示\r\n表示\\ソフト\r\n能\r\n表\r\n表\\能\r\n表\\能\\ソ\r\n");
  // Filled new by the property; nothing is expanded by filling.
  window.WritePartProperty("木ツリー", "アイテム", "\"x\\\\y\r\n\"");
  EXPECT_EQ(Items("木ツリー"), "x\r\nx\\y\r\n");
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
}

TEST_F(TabTreeGridTest, ExpandAndCollapseTakeEverythingBelow) {
  RunOk("木ツリーを作る。\r\n木ツリーに『a\\b\\c\\d\r\nx\\y\\z』のツリーアイテム追加。\r\n");
  auto* tree = Control<QTreeWidget>("木ツリー");
  QTreeWidgetItem* a = tree->topLevelItem(0);
  QTreeWidgetItem* x = tree->topLevelItem(1);
  // A trailing "\" is no level of its own.
  RunOk("木ツリーの『a\\』をツリー展開。\r\n");
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(a->child(0)->isExpanded());
  EXPECT_TRUE(a->child(0)->child(0)->isExpanded());
  EXPECT_FALSE(x->isExpanded());
  RunOk("木ツリーの『a\\b』をツリー折りたたむ。\r\n");
  EXPECT_TRUE(a->isExpanded());
  EXPECT_FALSE(a->child(0)->isExpanded());
  EXPECT_FALSE(a->child(0)->child(0)->isExpanded());
  // The empty path expands all, and collapses the top level alone.
  RunOk("木ツリーの「」をツリー展開。\r\n");
  EXPECT_TRUE(x->isExpanded());
  EXPECT_TRUE(x->child(0)->isExpanded());
  EXPECT_TRUE(a->child(0)->isExpanded());
  RunOk("木ツリーの「」をツリー折りたたむ。\r\n");
  EXPECT_FALSE(a->isExpanded());
  EXPECT_FALSE(x->isExpanded());
  EXPECT_TRUE(a->child(0)->isExpanded());
  EXPECT_TRUE(x->child(0)->isExpanded());
  // A path that names no node changes nothing.
  RunOk("木ツリーの『a\\q』をツリー展開。\r\n木ツリーの『q』をツリーアイテム削除。\r\n");
  EXPECT_FALSE(a->isExpanded());
  EXPECT_EQ(tree->topLevelItemCount(), 2);
}

TEST_F(TabTreeGridTest, DeletingANodeTakesItsSubtreeAndItsPaths) {
  RunOk("木ツリーを作る。\r\n木ツリーに『a\\b\\c\r\na\\d』のツリーアイテム追加。\r\n"
        "木ツリーの『a\\b』をツリーアイテム削除。\r\n");
  EXPECT_EQ(Items("木ツリー"), "a\r\na\\d\r\n");
  // Added again, the path is a new node, not the deleted one.
  RunOk("木ツリーに『a\\b\\c』のツリーアイテム追加。\r\n");
  EXPECT_EQ(Items("木ツリー"), "a\r\na\\d\r\na\\b\r\na\\b\\c\r\n");
  auto* tree = Control<QTreeWidget>("木ツリー");
  tree->setCurrentItem(tree->topLevelItem(0)->child(1)->child(0));
  EXPECT_EQ(TreeSelectedPath(tree), "a\\b\\c");
}

// Deleting a node of an expanded tree: what is left, which nodes stay
// expanded, the current node afterwards and every change of it on the way
// (each change is the part's change event).
TEST_F(TabTreeGridTest, DeletingAnExpandedNodeKeepsWhatIsLeftAsItWas) {
  struct Case {
    const char* current;
    const char* deleted;
    const char* items;     // what is left
    const char* expanded;  // the nodes left expanded, in the tree's order
    const char* changes;   // the current node after each change, one a line
    const char* after;     // the current and selected node at the end
  };
  const Case cases[] = {
      // The current node deep in the deleted subtree goes with it.
      {"a\\b\\c\\d", "a", "z\r\nz\\y\r\n", "z,z\\y,", "", ""},
      {"a\\b\\c\\d", "a\\b", "a\r\na\\e\r\nz\r\nz\\y\r\n", "a,a\\e,z,z\\y,", "", ""},
      // The current node itself deleted: its next sibling takes its place.
      {"a\\b", "a\\b", "a\r\na\\e\r\nz\r\nz\\y\r\n", "a,a\\e,z,z\\y,", "a\\e\n", "a\\e"},
      // The current node elsewhere stays where it is.
      {"z\\y", "a\\b\\c", "a\r\na\\b\r\na\\e\r\nz\r\nz\\y\r\n", "a,a\\b,a\\e,z,z\\y,", "", "z\\y"},
      {"a\\e", "a\\b", "a\r\na\\e\r\nz\r\nz\\y\r\n", "a,a\\e,z,z\\y,", "", "a\\e"},
  };
  const char* names[] = {"一木ツリー", "二木ツリー", "三木ツリー", "四木ツリー", "五木ツリー"};
  static_assert(std::size(names) == std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string name = names[i];
    RunOk(name + "を作る。\r\n" + name + "に『a\\b\\c\\d\r\na\\e\r\nz\\y』のツリーアイテム追加。\r\n" + name +
          "の「」をツリー展開。\r\n");
    auto* tree = Control<QTreeWidget>(name);
    ASSERT_NE(tree, nullptr);
    tree->setCurrentItem(TTreePaths(tree).Find(c.current));
    std::string changes;
    QObject::connect(tree, &QTreeWidget::currentItemChanged,
                     [&changes, tree] { changes += TreeSelectedPath(tree) + "\n"; });
    RunOk(name + "の『" + c.deleted + "』をツリーアイテム削除。\r\n");
    EXPECT_EQ(Items(name), c.items) << c.deleted;
    std::string expanded;
    for (QTreeWidgetItem* n : TreeNodes(tree))
      if (n->isExpanded()) expanded += TreeNodePath(n) + ",";
    EXPECT_EQ(expanded, c.expanded) << c.deleted;
    EXPECT_EQ(changes, c.changes) << c.current << " " << c.deleted;
    EXPECT_EQ(TreeSelectedPath(tree), c.after) << c.current << " " << c.deleted;
    std::string selected;
    for (QTreeWidgetItem* n : tree->selectedItems()) selected += TreeNodePath(n);
    EXPECT_EQ(selected, c.after) << c.current << " " << c.deleted;
  }
}

// The top of an expanded chain 100,000 levels deep deleted. The view keeps
// every expanded node; deleting them as they were took minutes at this depth
// (twenty seconds at 40,000 levels), well past the test's time limit.
TEST_F(TabTreeGridTest, TheTopOfADeepExpandedChainIsDeletedInOnePass) {
  constexpr int kLevels = 100000;
  std::string chain = "1";
  for (int i = 2; i <= kLevels; ++i) chain += "\\" + std::to_string(i);
  RunOk("木ツリーを作る。\r\n");
  auto* tree = Control<QTreeWidget>("木ツリー");
  ASSERT_NE(tree, nullptr);
  FillTreeFromLines(tree, chain, nullptr);
  RunOk("木ツリーの「」をツリー展開。\r\n");
  QTreeWidgetItem* deepest = TTreePaths(tree).Find(chain);
  ASSERT_NE(deepest, nullptr);
  ASSERT_TRUE(deepest->parent()->isExpanded());
  RunOk("木ツリーの「1」をツリーアイテム削除。\r\n");
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(Items("木ツリー"), "");
}

TEST_F(TabTreeGridTest, AFillStopsWhenAskedAndSurvivesNodesDeletedOnTheWay) {
  QTreeWidget tree;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "k\\" + std::to_string(i) + "\r\n";
  int turns = 0;
  FillTreeFromLines(&tree, text, [&] { return ++turns < 2; });
  EXPECT_EQ(turns, 2);
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  const int added = tree.topLevelItem(0)->childCount();
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 1000);
  // Code run between the lines deletes the node the lines go under: it is
  // made again, once.
  tree.clear();
  FillTreeFromLines(&tree, text, [&] {
    if (tree.topLevelItemCount() > 0) delete tree.topLevelItem(0);
    return true;
  });
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(Text(tree.topLevelItem(0)->child(tree.topLevelItem(0)->childCount() - 1)), "999");
  // Or clears the whole tree.
  FillTreeFromLines(&tree, text, [&] {
    tree.clear();
    return true;
  });
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(Text(tree.topLevelItem(0)->child(tree.topLevelItem(0)->childCount() - 1)), "999");
}

// ---------------------------------------------------------------------------
// Tabs

TEST_F(TabTreeGridTest, PagesAreAddedRemovedEnabledAndPlaced) {
  RunOk("頁タブページを作る。\r\n"
        "頁タブページに「一」のタブ追加。\r\n頁タブページに「二」のタブ追加。\r\n頁タブページに「三」のタブ追加。\r\n");
  auto* tabs = Control<QTabWidget>("頁タブページ");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(2), platform::ToQString("三"));
  // Parts go onto the active page.
  RunOk("頁タブページの値は1\r\n決定ボタンを作る。\r\n決定ボタンを頁タブページへ乗せる。\r\n");
  EXPECT_EQ(Control<QWidget>("決定ボタン")->parentWidget(), tabs->widget(1));
  RunOk("頁タブページの3をタブ削除。\r\n頁タブページの-1をタブ削除。\r\n");
  EXPECT_EQ(tabs->count(), 3);
  // The middle page goes, and the part on it with its word.
  RunOk("頁タブページの1をタブ削除。\r\n");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), platform::ToQString("三"));
  EXPECT_EQ(frm.base.words.Find("決定ボタン", false), nullptr);

  RunOk("頁タブページで「下」にタブ位置変更。\r\n");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
  RunOk("頁タブページで「右」にタブ位置変更。\r\n");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::East);
  RunOk("頁タブページで「左」にタブ位置変更。\r\n");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::East);
  RunOk("頁タブページで「上」にタブ位置変更。\r\n");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);

  // The active page is disabled with its tab and stays the active one.
  tabs->setCurrentIndex(0);
  RunOk("頁タブページを0にタブ有効変更。\r\n");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabBar()->currentIndex(), 0);
  EXPECT_FALSE(tabs->widget(0)->isEnabled());
  EXPECT_FALSE(tabs->isTabEnabled(0));
  EXPECT_TRUE(tabs->isTabEnabled(1));
  RunOk("頁タブページを2にタブ有効変更。\r\n");
  EXPECT_TRUE(tabs->widget(0)->isEnabled());
  EXPECT_TRUE(tabs->isTabEnabled(0));
}

// ---------------------------------------------------------------------------
// Grids

class GridTest : public TabTreeGridTest {
 protected:
  TStrSortGrid* MakeGrid(const std::string& csv) {
    window.CreatePart("表グリッド", "グリッド", TPartPosition{false, 0, 0});
    window.WritePartProperty("表グリッド", "アイテム", "\"" + csv + "\"");
    return Control<TStrSortGrid>("表グリッド");
  }
  // A press on a column title, as the mouse gives it.
  void PressTitle(TStrSortGrid* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), header->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &e);
  }
  static std::string Column(TStrSortGrid* grid, int column) {
    std::string out;
    for (int r = 1; r < grid->rowCount(); ++r) {
      const QTableWidgetItem* item = grid->item(r, column);
      out += (item ? platform::FromQString(item->text()) : std::string()) + ",";
    }
    return out;
  }
};

TEST_F(GridTest, TheTitleRowIsTheHeaderAndNoDataRow) {
  TStrSortGrid* grid = MakeGrid("名前,年齢\r\n太郎,20\r\n花子,31\r\n");
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->verticalHeader()->isVisible());
  EXPECT_TRUE(grid->horizontalHeader()->isVisible());
  EXPECT_TRUE(grid->isRowHidden(0));
  EXPECT_EQ(grid->TitleText(1), platform::ToQString("年齢"));
  // Keys and a click on the first visible row never reach row 0.
  grid->setCurrentCell(1, 0);
  grid->setFocus();
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(grid, &up);
  EXPECT_EQ(grid->currentRow(), 1);
  // A grid filled again keeps its title row hidden.
  window.WritePartProperty("表グリッド", "アイテム", "\"a\"");
  window.WritePartProperty("表グリッド", "アイテム", "\"x,y\r\n1,2\r\n\"");
  EXPECT_TRUE(grid->isRowHidden(0));
  EXPECT_FALSE(grid->isRowHidden(1));
}

// 100,000 rows of uneven width set and read back through アイテム and
// テキスト: the widest row is found once per assignment and per read, not
// once per cell (that made this many rows take minutes).
TEST_F(GridTest, ManyRowsAreSetAndReadInOnePass) {
  constexpr int kRows = 100000;
  // Short rows are read back filled out to the widest.
  std::string csv = "a,b,c\r\n", read = csv;
  for (int r = 1; r < kRows; ++r) {
    csv += r % 1000 == 0 ? std::to_string(r) + ",x,y\r\n" : std::to_string(r) + "\r\n";
    read += r % 1000 == 0 ? std::to_string(r) + ",x,y\r\n" : std::to_string(r) + ",,\r\n";
  }
  TStrSortGrid* grid = MakeGrid(csv);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), kRows);
  EXPECT_EQ(grid->columnCount(), 3);
  // Compared whole but reported by the first difference: a diff of 100,000
  // lines is no message.
  auto firstDifference = [&](const std::string& got) {
    const auto at = std::mismatch(got.begin(), got.end(), read.begin(), read.end());
    return got.substr(static_cast<size_t>(at.first - got.begin()), 40);
  };
  const std::string items = Items("表グリッド");
  EXPECT_TRUE(items == read) << firstDifference(items);
  std::string tag;
  const std::string text = window.ReadPartProperty("表グリッド", "テキスト", tag);
  EXPECT_TRUE(text == read) << firstDifference(text);
}

TEST_F(GridTest, ATitlePressSortsAscendingFirstThenTurnsRound) {
  TStrSortGrid* grid = MakeGrid("名,番\r\nb,1\r\nA,2\r\na,3\r\nC,4\r\n");
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "A,a,b,C,");
  EXPECT_EQ(Column(grid, 1), "2,3,1,4,");
  EXPECT_EQ(grid->ArrowColumn(), 0);
  EXPECT_TRUE(grid->Ascending());
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "C,b,a,A,");
  EXPECT_FALSE(grid->Ascending());
  // Another column starts ascending again.
  PressTitle(grid, 1);
  EXPECT_EQ(Column(grid, 1), "1,2,3,4,");
  EXPECT_TRUE(grid->Ascending());
}

// The arrow follows the title (left + 1 + title width + spacing), also in a
// column much wider than its title; descending turns it round in place.
TEST_F(GridTest, TheSortArrowFollowsTheTitle) {
  TStrSortGrid* grid = MakeGrid("名前,番\r\nb,1\r\nA,2\r\n");
  grid->resize(500, 200);
  grid->setColumnWidth(0, 300);
  grid->show();
  QHeaderView* header = grid->horizontalHeader();
  auto grab = [&] { return header->viewport()->grab().toImage(); };
  const QImage before = grab();
  // The differing columns of the first section, as [first, last].
  auto arrowSpan = [&](const QImage& after) {
    int first = -1, last = -1;
    for (int x = 0; x < header->sectionSize(0); ++x)
      for (int y = 0; y < after.height(); ++y)
        if (after.pixel(x, y) != before.pixel(x, y)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return std::pair(first, last);
  };
  const int expected =
      header->sectionViewportPosition(0) + 1 + header->fontMetrics().horizontalAdvance(grid->TitleText(0)) + 10;
  PressTitle(grid, 0);
  ASSERT_TRUE(grid->Ascending());
  const auto up = arrowSpan(grab());
  EXPECT_EQ(up.first, expected);
  EXPECT_LT(up.second, expected + 20) << "one small glyph, nothing at the cell's far edge";
  PressTitle(grid, 0);
  ASSERT_FALSE(grid->Ascending());
  const QImage down = grab();
  EXPECT_EQ(arrowSpan(down), up);
  // The other column's title cell is untouched.
  EXPECT_EQ(down.copy(header->sectionViewportPosition(1), 0, header->sectionSize(1), down.height()),
            before.copy(header->sectionViewportPosition(1), 0, header->sectionSize(1), before.height()));
}

TEST_F(GridTest, TenRowsDoubleByteKeysAndTheLastRow) {
  // No trailing empty row here: the last row sorts as well.
  TStrSortGrid* grid = MakeGrid("名\r\nb\r\nA\r\na\r\nC\r\nd\r\nB\r\nc\r\nD\r\nヂ\r\nア\r\n");
  ASSERT_EQ(grid->rowCount(), 11);
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "A,a,b,B,C,c,d,D,ア,ヂ,");
  // The empty row the table loader leaves after the data stays last.
  grid->setRowCount(12);
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "ヂ,ア,D,d,c,C,B,b,a,A,,");
}

TEST_F(GridTest, SortOpsFixTheDirectionOrTurnSortingOff) {
  TStrSortGrid* grid = MakeGrid("名\r\nb\r\nA\r\nc\r\n");
  grid->sortOps = 1;
  PressTitle(grid, 0);
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "A,b,c,");
  grid->sortOps = 2;
  PressTitle(grid, 0);
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "c,b,A,");
  // ソート 0 turns title sorting off (3), 1 back to toggling (0).
  window.WritePartProperty("表グリッド", "ソート", "0");
  EXPECT_EQ(grid->sortOps, 3);
  window.WritePartProperty("表グリッド", "アイテム", "\"名\r\nb\r\nA\r\n\"");
  PressTitle(grid, 0);
  EXPECT_EQ(Column(grid, 0), "b,A,");
  window.WritePartProperty("表グリッド", "ソート", "1");
  EXPECT_EQ(grid->sortOps, 0);
}

TEST_F(GridTest, WholeRowSelectionForExactlyOne) {
  TStrSortGrid* grid = MakeGrid("a,b\r\n1,2\r\n");
  RunOk("表グリッドで「0」にグリッド一行選択変更。\r\n");
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
  RunOk("表グリッドで「1」にグリッド一行選択変更。\r\n");
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  RunOk("表グリッドで「01」にグリッド一行選択変更。\r\n");
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
}

// ---------------------------------------------------------------------------
// Errors

TEST_F(TabTreeGridTest, ErrorLinesNameTheWordOrThePartAndTheKindWanted) {
  RunOk("決定ボタンを作る。\r\nX=1\r\n");
  struct Case {
    const char* line;
    const char* error;
  };
  const std::string wrongKind = "[エラー] t.pnt(1行目): \"決定ボタン\"命令の引数に誤りがあります。";
  const Case cases[] = {
      {"決定ボタンに「a」のタブ追加。", "タブページ部品を指定してください。"},
      {"決定ボタンの0をタブ削除。", "タブページ部品を指定してください。"},
      {"決定ボタンを1にタブ有効変更。", "タブページ部品を指定してください。"},
      {"決定ボタンで「下」にタブ位置変更。", "タブページ部品を指定してください。"},
      {"決定ボタンに「a」のツリーアイテム追加。", "ツリー部品を指定してください。"},
      {"決定ボタンの「a」をツリーアイテム削除。", "ツリー部品を指定してください。"},
      {"決定ボタンの「a」をツリー展開。", "ツリー部品を指定してください。"},
      {"決定ボタンの「a」をツリー折りたたむ。", "ツリー部品を指定してください。"},
      {"決定ボタンで「1」にグリッド一行選択変更。", "グリッド部品を指定してください。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(c.line) + "\r\n"), wrongKind + c.error) << c.line;
  }
  EXPECT_EQ(Run("Xに「a」のタブ追加。\r\n"), "[エラー] t.pnt(1行目): \"X\"は、部品ではありません。");
  EXPECT_EQ(Run("Xの「a」をツリー展開。\r\n"), "[エラー] t.pnt(1行目): \"X\"は、部品ではありません。");
  EXPECT_EQ(Run("Xで「1」にグリッド一行選択変更。\r\n"), "[エラー] t.pnt(1行目): \"X\"は、部品ではありません。");
  // A word that is none: the lookup's own line, then the command's.
  Run("無い物で「1」にグリッド一行選択変更。\r\n");
  EXPECT_NE(ErrorLog().Text().find("\n[エラー] t.pnt(1行目): \"グリッド一行選択変更\"命令の引数に誤りがあります。\r\n"),
            std::string::npos)
      << ErrorLog().Text();
}

}  // namespace
}  // namespace pino
