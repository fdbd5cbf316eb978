/*
 * Builds the editor's context menu and registers every one of its actions on the editor widget, so
 * their shortcuts work while the menu is closed. Triggered actions reach Fire, MarkSetClick or
 * MarkJumpClick, which call the core through the owner. Opening the menu runs DoPopup, which sets
 * enabled states from ItemUsable and check marks from the editor. Closing it enables every item
 * again, so Fire tests ItemUsable itself. Core exceptions are swallowed in each handler.
 */
#include "editor/widget/editor_popup_menu.h"

#include <QKeySequence>
#include <string>

#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_text.h"

namespace pino {

TEditorPopupMenu::TEditorPopupMenu(TEditorWidget& owner) : QMenu(&owner), owner_(owner) {
  markSet_ = addMenu(platform::ToQString("マーク設定"));
  markJump_ = addMenu(platform::ToQString("マークジャンプ"));
  // Mark n gets Shift+Ctrl+n to set and Ctrl+n to jump; both are checkable so SyncChecks can show
  // which marks are in use.
  for (int n = 0; n < 10; ++n) {
    const QString digit = QString::number(n);
    QAction* set = markSet_->addAction(digit);
    set->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+") + digit));
    set->setCheckable(true);
    set->setData(n);
    connect(set, &QAction::triggered, this, [this, n] { MarkSetClick(n); });
    markSetItems_[static_cast<size_t>(n)] = set;
    QAction* jump = markJump_->addAction(digit);
    jump->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + digit));
    jump->setCheckable(true);
    jump->setData(n);
    connect(jump, &QAction::triggered, this, [this, n] { MarkJumpClick(n); });
    markJumpItems_[static_cast<size_t>(n)] = jump;
  }
  addSeparator();
  AddItem(this, "元に戻す(&U)", "Ctrl+Z", kUndo);
  AddItem(this, "やり直し(&R)", "Ctrl+A", kRedo);
  addSeparator();
  AddItem(this, "切り取り(&T)", "Ctrl+X", kCut);
  AddItem(this, "コピー(&C)", "Ctrl+C", kCopy);
  AddItem(this, "貼り付け(&P)", "Ctrl+V", kPaste);
  AddItem(this, "Box貼り付け(&B)", "Ctrl+B", kBoxPaste);
  AddItem(this, "削除(&D)", nullptr, kDelete);
  addSeparator();
  AddItem(this, "すべて選択(&A)", nullptr, kSelectAll);
  addSeparator();
  AddItem(this, "Box選択モード(&K)", "Ctrl+K", kBoxSelMode)->setCheckable(true);
  // The shortcuts belong to the editor, open menu or not.
  for (QAction* a : markSetItems_) owner_.addAction(a);
  for (QAction* a : markJumpItems_) owner_.addAction(a);
  for (QAction* a : items_) owner_.addAction(a);
  // Each action on the widget, these included, fires only while focus is in the editor or one of
  // its children.
  for (QAction* a : owner_.actions()) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Open, the menu shows which items may act; closed, the actions are
  // enabled, for as shortcuts they test their state when they fire.
  connect(this, &QMenu::aboutToShow, this, [this] { DoPopup(); });
  connect(this, &QMenu::aboutToHide, this, [this] {
    for (QAction* a : items_) a->setEnabled(true);
  });
}

// Stores the action under its item so DoPopup and Fire can find it by index; a null shortcut
// leaves the item without one.
QAction* TEditorPopupMenu::AddItem(QMenu* menu, const char* caption, const char* shortcut, Item item) {
  QAction* a = menu->addAction(platform::ToQString(caption));
  if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  connect(a, &QAction::triggered, this, [this, item] { Fire(item); });
  items_[item] = a;
  return a;
}

// Read-only blocks every item that changes text; copy needs only a selection. Items not listed,
// such as the box mode toggle, are always usable.
bool TEditorPopupMenu::ItemUsable(Item item) const {
  const TEditor& ed = owner_.Editor();
  const bool ro = ed.ReadOnly();
  const bool selected = ed.GetSelLength() > 0;
  switch (item) {
    case kUndo: return ed.CanUndo() && !ro;
    case kRedo: return ed.CanRedo() && !ro;
    case kCut:
    case kDelete: return selected && !ro;
    case kCopy: return selected;
    case kPaste:
    case kBoxPaste: return ed.Clipboard().HasText() && !ro;
    case kSelectAll: return ed.GetTextLen() > 0;
    default: return true;
  }
}

void TEditorPopupMenu::DoPopup() {
  // Relies on AddItem having filled every slot of items_ in the constructor.
  for (size_t i = 0; i < kItemCount; ++i) items_[i]->setEnabled(ItemUsable(static_cast<Item>(i)));
  SyncChecks();
}

void TEditorPopupMenu::SyncChecks() {
  const TEditor& ed = owner_.Editor();
  items_[kBoxSelMode]->setChecked(ed.SelectionMode() == smBox);
  const uint16_t used = ed.Store().GetUsedMarks();
  for (int n = 0; n < 10; ++n) {
    // Bit n of the used-marks word means mark n is in use; both submenus show the same state.
    markSetItems_[static_cast<size_t>(n)]->setChecked((used & (1u << n)) != 0);
    markJumpItems_[static_cast<size_t>(n)]->setChecked((used & (1u << n)) != 0);
  }
}

void TEditorPopupMenu::Fire(Item item) {
  try {
    TEditor& ed = owner_.Editor();
    if (item == kBoxSelMode) {
      // The action is checkable, so Qt has already flipped its check when triggered fires. That
      // new state picks the mode, then the check is reset from the mode the editor actually
      // reports.
      ed.SetSelectionMode(items_[kBoxSelMode]->isChecked() ? smBox : smNormal);
      items_[kBoxSelMode]->setChecked(ed.SelectionMode() == smBox);
      return;
    }
    // Shortcuts arrive here with the menu closed and every item enabled, so the condition is
    // tested again.
    if (!ItemUsable(item)) return;
    switch (item) {
      case kUndo: ed.Undo(); break;
      case kRedo: ed.Redo(); break;
      case kCut: ed.CutToClipboard(); break;
      case kCopy: ed.CopyToClipboard(); break;
      case kPaste: ed.PasteFromClipboard(); break;
      case kBoxPaste: ed.PasteBox(ed.Clipboard().Text()); break;
      case kDelete: ed.DeleteSelection(); break;
      case kSelectAll: ed.SelectAll(); break;
      default: break;
    }
  } catch (...) {
  }
}

void TEditorPopupMenu::MarkSetClick(int mark) {
  try {
    TEditor& ed = owner_.Editor();
    // Toggles mark n on the caret row: if bit n is set the mark is deleted, otherwise it is put;
    // e.g. mark 3 tests mask 8.
    if (ed.RowMarks(ed.Row()) & (1u << mark))
      ed.DeleteRowMark(ed.Row(), mark);
    else
      ed.PutRowMark(ed.Row(), mark);
  } catch (...) {
  }
  // Runs even when the call threw, so the check marks follow the editor.
  SyncChecks();
}

void TEditorPopupMenu::MarkJumpClick(int mark) {
  try {
    owner_.Editor().GotoRowMark(mark);
  } catch (...) {
  }
  SyncChecks();
}

}  // namespace pino
