// The editor's built-in context menu: the ten row marks (set and jump),
// undo and redo, the clipboard, delete, select all and the box selection
// mode. Its actions are also the editor widget's keyboard shortcuts, so
// they work without the menu ever being opened: each one tests, when it
// fires, the same condition the menu shows as its enabled state.
#pragma once

#include <QAction>
#include <QMenu>
#include <array>

namespace pino {

class TEditorWidget;

class TEditorPopupMenu : public QMenu {
  Q_OBJECT

 public:
  enum Item { kUndo, kRedo, kCut, kCopy, kPaste, kBoxPaste, kDelete, kSelectAll, kBoxSelMode, kItemCount };

  explicit TEditorPopupMenu(TEditorWidget& owner);

  QAction* ItemAction(Item item) const { return items_[item]; }
  QMenu* MarkSetMenu() const { return markSet_; }
  QMenu* MarkJumpMenu() const { return markJump_; }
  QAction* MarkSetAction(int mark) const { return markSetItems_[static_cast<size_t>(mark)]; }
  QAction* MarkJumpAction(int mark) const { return markJumpItems_[static_cast<size_t>(mark)]; }
  // Whether an item may act now (what its enabled state shows).
  bool ItemUsable(Item item) const;
  // Sets the enabled states and check marks as the open menu shows them.
  void DoPopup();

 private:
  // The check marks: the marks in use, the selection mode.
  void SyncChecks();
  void Fire(Item item);
  void MarkSetClick(int mark);
  void MarkJumpClick(int mark);
  QAction* AddItem(QMenu* menu, const char* caption, const char* shortcut, Item item);

  TEditorWidget& owner_;
  QMenu* markSet_ = nullptr;
  QMenu* markJump_ = nullptr;
  std::array<QAction*, 10> markSetItems_{};
  std::array<QAction*, 10> markJumpItems_{};
  std::array<QAction*, kItemCount> items_{};
};

}  // namespace pino
