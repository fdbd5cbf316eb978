// The tree part's nodes addressed by backslash paths: "a\b\c" is the node
// c under b under the top-level node a. A path is found level by level
// through a hash from (parent, text) to node, made from the tree whenever a
// command or a property needs it, so it never holds a deleted node and a
// fill of many lines stays linear.
#pragma once

#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pino {

// The texts from the top-level node down to the node, joined with "\".
std::string TreeNodePath(const QTreeWidgetItem* node);

// The path of the selected node, or empty text when none is selected.
std::string TreeSelectedPath(const QTreeWidget* tree);

// Every node in the tree's top-to-bottom order over all nodes (expanded or
// not), as the item list and the selection position count them.
std::vector<QTreeWidgetItem*> TreeNodes(const QTreeWidget* tree);

// The node index of a tree.
class TTreePaths {
 public:
  explicit TTreePaths(QTreeWidget* tree) : tree_(tree) { Rebuild(); }
  ~TTreePaths() { qDeleteAll(pendingTop_); }
  TTreePaths(const TTreePaths&) = delete;
  TTreePaths& operator=(const TTreePaths&) = delete;
  void Rebuild();
  // The node of a path, or null; a trailing "\" is ignored. When texts
  // repeat among siblings the first of them is taken.
  QTreeWidgetItem* Find(std::string_view path) const;
  // The child of `parent` (null: the top level) with the text, or null.
  QTreeWidgetItem* Child(QTreeWidgetItem* parent, const std::string& text) const;
  // Adds a child with the text under `parent` (null: at the top). New
  // top-level nodes join the tree in one step at the next Flush.
  QTreeWidgetItem* AddChild(QTreeWidgetItem* parent, const std::string& text);
  void Flush();

 private:
  struct Key {
    const QTreeWidgetItem* parent;
    std::string text;
    bool operator==(const Key& other) const { return parent == other.parent && text == other.text; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  QTreeWidget* tree_;
  std::unordered_map<Key, QTreeWidgetItem*, KeyHash> nodes_;
  QList<QTreeWidgetItem*> pendingTop_;
};

// Adds the paths of a text, one a line, making each level that is missing.
// Every few hundred lines `keepGoing` runs (it lets the application process
// its events); the fill stops when it answers false or the tree is gone.
void FillTreeFromLines(QTreeWidget* tree, std::string_view text, const std::function<bool()>& keepGoing);

// The path commands; a path that names no node changes nothing. Expanding
// and collapsing take everything below the node. An empty path expands
// every top-level node with everything below it, and collapses the top
// level alone.
void DeleteTreePath(QTreeWidget* tree, std::string_view path);
void ExpandTreePath(QTreeWidget* tree, std::string_view path);
void CollapseTreePath(QTreeWidget* tree, std::string_view path);

}  // namespace pino
