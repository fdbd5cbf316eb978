// Commands for one kind of part beyond its properties: the pages of a tab
// part, the history and the document of a browser part, the nodes of a tree
// part by their backslash paths, and a grid's whole-row selection.
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <cmath>

#include "core/errors.h"
#include "core/pino.h"
#include "gui/browser_part.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_tree.h"
#include "gui/sort_grid.h"
#include "platform/qt/qt_text.h"

namespace pino {

namespace {

const std::string& CommandName(TfrmPino& frm) {
  static const std::string none;
  return frm.currentCommand ? frm.currentCommand->name : none;
}

// The part argument, read as a word, and the control of its kind; each
// failure is the command's error line.
template <class Control>
Control* PartArgument(TfrmPino& frm, int kind, const char* kindMessage) {
  PHashNode word;
  try {
    word = frm.GetArgVar(false);
  } catch (const std::exception&) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
  }
  if (word->kind != kWordPart) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", word->name));
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  TObjNode* record = layer.Record(word->id);
  if (!record || !layer.Alive(record))
    throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", word->name));
  auto* control = record->kind == kind ? dynamic_cast<Control*>(layer.WidgetOf(record)) : nullptr;
  if (!control)
    throw EPino(FormatErrorMsg(frm.base, std::string_view("\"" + record->name + "\"命令の引数に誤りがあります。" + kindMessage)));
  return control;
}

QTabWidget* TabsArgument(TfrmPino& frm) {
  return PartArgument<QTabWidget>(frm, kPartTabs, "タブページ部品を指定してください。");
}

QTreeWidget* TreeArgument(TfrmPino& frm) {
  return PartArgument<QTreeWidget>(frm, kPartTree, "ツリー部品を指定してください。");
}

// A whole number argument, cut toward zero; one beyond the int range is
// no index of anything.
long long WholeArgument(TfrmPino& frm) {
  const double value = std::trunc(frm.GetArgNum());
  return std::isfinite(value) && std::fabs(value) < 1e15 ? static_cast<long long>(value) : -1;
}

// タブ追加: the caption, then the part.
void CmdAddTab(TfrmPino& frm) {
  const std::string caption = frm.GetArgStr();
  QTabWidget* tabs = TabsArgument(frm);
  PartLayerOf(frm).AddTabPage(tabs, platform::ToQString(caption));
}

// タブ削除: the index from 0, then the part; an index that names no page
// changes nothing.
void CmdDeleteTab(TfrmPino& frm) {
  const long long index = WholeArgument(frm);
  QTabWidget* tabs = TabsArgument(frm);
  if (index >= 0 && index < tabs->count()) PartLayerOf(frm).RemoveTabPage(tabs, static_cast<int>(index));
}

// タブ有効変更: the active page and its tab are enabled for a number that
// is not 0. The page stays the active one when it is disabled.
void CmdEnableTab(TfrmPino& frm) {
  const double number = frm.GetArgNum();
  QTabWidget* tabs = TabsArgument(frm);
  const int index = tabs->currentIndex();
  if (index < 0) return;
  // The tab bar would move to another tab when its current one is
  // disabled; unheard by the tab part, it is put back.
  const QSignalBlocker quiet(tabs->tabBar());
  tabs->setTabEnabled(index, number != 0);
  tabs->widget(index)->setEnabled(number != 0);
  tabs->tabBar()->setCurrentIndex(index);
}

// タブ位置変更: 上, 下 or 右; any other word changes nothing.
void CmdTabPosition(TfrmPino& frm) {
  const std::string where = frm.GetArgStr();
  QTabWidget* tabs = TabsArgument(frm);
  if (where == "上") tabs->setTabPosition(QTabWidget::North);
  else if (where == "下") tabs->setTabPosition(QTabWidget::South);
  else if (where == "右") tabs->setTabPosition(QTabWidget::East);
}

IBrowserView& BrowserArgument(TfrmPino& frm) {
  return PartArgument<TBrowserPart>(frm, kPartBrowser, "ブラウザ部品を指定してください。")->View();
}

// ブラウザ進む, ブラウザ戻る: one step through the history; nothing at its
// ends.
void CmdBrowserForward(TfrmPino& frm) { BrowserArgument(frm).Forward(); }
void CmdBrowserBack(TfrmPino& frm) { BrowserArgument(frm).Back(); }

// A page that gave no answer fails the command: the script must not go on
// as if it had read or written the page.
void RequireAnswer(TfrmPino& frm, IBrowserView::Reply reply) {
  if (reply == IBrowserView::Reply::NoAnswer)
    throw EPino(FormatErrorMsg(frm.base, "ブラウザのページから、答えが得られませんでした。"));
}

// ブラウザHTML取得: the body's HTML as the page holds it now; それ stays
// as it was when there is no page or no document.
void CmdBrowserGetHtml(TfrmPino& frm) {
  IBrowserView& view = BrowserArgument(frm);
  QString html;
  const IBrowserView::Reply reply = view.BodyHtml(html);
  RequireAnswer(frm, reply);
  if (reply == IBrowserView::Reply::Answered) frm.SetResult(platform::FromQStringLines(html), "s");
}

// ブラウザHTML書く: the text, then the part; written as the page's own
// document.write would.
void CmdBrowserWrite(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  RequireAnswer(frm, BrowserArgument(frm).Write(platform::ToQStringLines(text)));
}

// ツリーアイテム追加: the paths, one a line, then the part.
void CmdAddTreeItems(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  QTreeWidget* tree = TreeArgument(frm);
  PartLayerOf(frm).FillTree(tree, text);
}

// ツリーアイテム削除: the node of the path with everything below it.
void CmdDeleteTreeItem(TfrmPino& frm) {
  const std::string path = frm.GetArgStr();
  DeleteTreePath(TreeArgument(frm), path);
}

// ツリー展開
void CmdExpandTree(TfrmPino& frm) {
  const std::string path = frm.GetArgStr();
  ExpandTreePath(TreeArgument(frm), path);
}

// ツリー折りたたむ
void CmdCollapseTree(TfrmPino& frm) {
  const std::string path = frm.GetArgStr();
  CollapseTreePath(TreeArgument(frm), path);
}

// グリッド一行選択変更: whole rows for exactly "1", single cells otherwise.
void CmdGridRowSelect(TfrmPino& frm) {
  const std::string value = frm.GetArgStr();
  TStrSortGrid* grid = PartArgument<TStrSortGrid>(frm, kPartGrid, "グリッド部品を指定してください。");
  grid->setSelectionBehavior(value == "1" ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

}  // namespace

void RegisterTabTreeGridCommands(HandlerTable& table) {
  table.Set(434, CmdAddTab);
  table.Set(435, CmdBrowserForward);
  table.Set(436, CmdBrowserBack);
  table.Set(437, CmdEnableTab);
  table.Set(449, CmdAddTreeItems);
  table.Set(450, CmdDeleteTreeItem);
  table.Set(451, CmdExpandTree);
  table.Set(452, CmdCollapseTree);
  table.Set(461, CmdTabPosition);
  table.Set(462, CmdGridRowSelect);
  table.Set(530, CmdDeleteTab);
  table.Set(540, CmdBrowserGetHtml);
  table.Set(541, CmdBrowserWrite);
}

}  // namespace pino
