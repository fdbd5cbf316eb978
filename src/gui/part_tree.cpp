#include "gui/part_tree.h"

#include <QAbstractItemModel>
#include <QTreeWidgetItemIterator>

#include "gui/model/tree_paths.h"
#include "platform/qt/qt_text.h"

namespace pino {

namespace {

// Lines between two turns of the event loop during a fill.
constexpr int kLinesPerTurn = 256;

std::string TextOf(const QTreeWidgetItem* node) { return platform::FromQString(node->text(0)); }

// The node and everything below it, the node first.
template <class Act>
void ForSubtree(QTreeWidgetItem* node, Act act) {
  std::vector<QTreeWidgetItem*> pending{node};
  while (!pending.empty()) {
    QTreeWidgetItem* n = pending.back();
    pending.pop_back();
    act(n);
    for (int i = n->childCount() - 1; i >= 0; --i) pending.push_back(n->child(i));
  }
}

}  // namespace

std::string TreeNodePath(const QTreeWidgetItem* node) {
  std::vector<const QTreeWidgetItem*> chain;
  for (; node; node = node->parent()) chain.push_back(node);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += '\\';
    path += TextOf(*it);
  }
  // A last node without text leaves no separator behind.
  return std::string(TrimTreePathEnd(path));
}

std::string TreeSelectedPath(const QTreeWidget* tree) {
  return tree && tree->currentItem() ? TreeNodePath(tree->currentItem()) : std::string();
}

std::vector<QTreeWidgetItem*> TreeNodes(const QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) nodes.push_back(*it);
  return nodes;
}

size_t TTreePaths::KeyHash::operator()(const Key& key) const {
  return std::hash<std::string>()(key.text) ^ (std::hash<const void*>()(key.parent) * 31);
}

void TTreePaths::Rebuild() {
  Flush();
  nodes_.clear();
  // In the tree's order, so the first of equal siblings is kept.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) nodes_.emplace(Key{(*it)->parent(), TextOf(*it)}, *it);
}

QTreeWidgetItem* TTreePaths::Child(QTreeWidgetItem* parent, const std::string& text) const {
  const auto found = nodes_.find(Key{parent, text});
  return found == nodes_.end() ? nullptr : found->second;
}

QTreeWidgetItem* TTreePaths::Find(std::string_view path) const {
  const std::vector<std::string> levels = SplitTreePath(TrimTreePathEnd(path));
  QTreeWidgetItem* node = nullptr;
  for (const std::string& level : levels)
    if (!(node = Child(node, level))) return nullptr;
  return node;
}

QTreeWidgetItem* TTreePaths::AddChild(QTreeWidgetItem* parent, const std::string& text) {
  const QStringList texts{platform::ToQString(text)};
  QTreeWidgetItem* node = nullptr;
  if (parent) {
    node = new QTreeWidgetItem(parent, texts);
  } else {
    // Added one by one, each top-level node would make the view lay out
    // all the others again.
    node = new QTreeWidgetItem(texts);
    pendingTop_.append(node);
  }
  nodes_.emplace(Key{parent, text}, node);
  return node;
}

void TTreePaths::Flush() {
  if (pendingTop_.isEmpty()) return;
  tree_->addTopLevelItems(pendingTop_);
  pendingTop_.clear();
}

void FillTreeFromLines(QTreeWidget* tree, std::string_view text, const std::function<bool()>& keepGoing) {
  if (!tree) return;
  QPointer<QTreeWidget> alive(tree);
  TTreePaths paths(tree);
  // Code run while events are processed may delete nodes: the index is
  // made again before it is used after that.
  bool removed = false;
  QAbstractItemModel* model = tree->model();
  const QMetaObject::Connection watchRows =
      QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, [&removed] { removed = true; });
  // Clearing the tree resets its model.
  const QMetaObject::Connection watchReset =
      QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&removed] { removed = true; });
  int untilTurn = kLinesPerTurn;
  for (std::string_view line : TextLines(text)) {
    if (--untilTurn == 0) {
      untilTurn = kLinesPerTurn;
      paths.Flush();
      const bool go = !keepGoing || keepGoing();
      if (!alive) return;
      if (!go) break;
      if (removed) {
        paths.Rebuild();
        removed = false;
      }
    }
    QTreeWidgetItem* parent = nullptr;
    for (const std::string& level : SplitTreePath(line)) {
      QTreeWidgetItem* node = paths.Child(parent, level);
      parent = node ? node : paths.AddChild(parent, level);
    }
  }
  paths.Flush();
  QObject::disconnect(watchRows);
  QObject::disconnect(watchReset);
}

void DeleteTreePath(QTreeWidget* tree, std::string_view path) {
  QTreeWidgetItem* node = TTreePaths(tree).Find(path);
  if (!node) return;
  // The view keeps a model index for every expanded node, and taking a row
  // out makes the model walk each of them up to its root: a deep expanded
  // subtree would make one delete quadratic in its depth. Collapsed from
  // the top down, the nodes below are already hidden and each collapse is
  // a lookup.
  ForSubtree(node, [](QTreeWidgetItem* n) {
    if (n->isExpanded()) n->setExpanded(false);
  });
  delete node;
}

void ExpandTreePath(QTreeWidget* tree, std::string_view path) {
  auto expand = [](QTreeWidgetItem* node) { ForSubtree(node, [](QTreeWidgetItem* n) { n->setExpanded(true); }); };
  if (TrimTreePathEnd(path).empty()) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) expand(tree->topLevelItem(i));
  } else if (QTreeWidgetItem* node = TTreePaths(tree).Find(path)) {
    expand(node);
  }
}

void CollapseTreePath(QTreeWidget* tree, std::string_view path) {
  if (TrimTreePathEnd(path).empty()) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setExpanded(false);
  } else if (QTreeWidgetItem* node = TTreePaths(tree).Find(path)) {
    ForSubtree(node, [](QTreeWidgetItem* n) { n->setExpanded(false); });
  }
}

}  // namespace pino
