// Menu parts: items on the main window's menu bar, sub-items, items of
// pop-up parts; the menu bar's share of the main window; pop-up parts shown
// on a right click; shortcut key texts.
#include "gui/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <array>

#include "core/errors.h"
#include "core/pino.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"

namespace pino {

namespace {

struct KeyName {
  std::string_view name;
  int key;
};

// The named keys; letters, digits and function keys are added by rule.
constexpr std::array<KeyName, 15> kKeyNames = {{
    {"BkSp", Qt::Key_Backspace},
    {"Tab", Qt::Key_Tab},
    {"Enter", Qt::Key_Return},
    {"Esc", Qt::Key_Escape},
    {"Space", Qt::Key_Space},
    {"PgUp", Qt::Key_PageUp},
    {"PgDn", Qt::Key_PageDown},
    {"End", Qt::Key_End},
    {"Home", Qt::Key_Home},
    {"Left", Qt::Key_Left},
    {"Up", Qt::Key_Up},
    {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},
    {"Ins", Qt::Key_Insert},
    {"Del", Qt::Key_Delete},
}};

constexpr int kFunctionKeys = 24;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Removes `front` from the start of `text` when it is there (letters in any
// case).
bool TakeFront(std::string_view& text, std::string_view front) {
  if (text.size() < front.size() || !SameLetters(text.substr(0, front.size()), front)) return false;
  text.remove_prefix(front.size());
  return true;
}

// The Qt key of a key name, or 0.
int KeyOfName(std::string_view name) {
  if (name.size() == 1) {
    const char c = UpperAscii(name[0]);
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    return 0;
  }
  for (const KeyName& k : kKeyNames)
    if (SameLetters(name, k.name)) return k.key;
  if (name.size() >= 2 && UpperAscii(name[0]) == 'F') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9' || n > kFunctionKeys) return 0;
      n = n * 10 + (c - '0');
    }
    if (name[1] != '0' && n >= 1 && n <= kFunctionKeys) return Qt::Key_F1 + (n - 1);
  }
  return 0;
}

std::string NameOfKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('A' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) return "F" + std::to_string(key - Qt::Key_F1 + 1);
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return std::string(k.name);
  return std::string();
}

QAction* ActionOf(const TObjNode* record) {
  if (!record || record->kind != kPartMenu || !record->control) return nullptr;
  return qobject_cast<QAction*>(static_cast<TPartControl*>(record->control)->object.data());
}

}  // namespace

QKeySequence ShortcutOfText(std::string_view text) {
  Qt::KeyboardModifiers modifiers;
  for (;;) {
    if (TakeFront(text, "Shift+")) modifiers |= Qt::ShiftModifier;
    else if (TakeFront(text, "Ctrl+")) modifiers |= Qt::ControlModifier;
    else if (TakeFront(text, "Alt+")) modifiers |= Qt::AltModifier;
    else break;
  }
  const int key = KeyOfName(text);
  if (key == 0) return QKeySequence();
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

std::string TextOfShortcut(const QKeySequence& shortcut) {
  if (shortcut.isEmpty()) return std::string();
  const QKeyCombination combination = shortcut[0];
  const std::string name = NameOfKey(combination.key());
  if (name.empty()) return std::string();
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  std::string text;
  if (modifiers & Qt::ShiftModifier) text += "Shift+";
  if (modifiers & Qt::ControlModifier) text += "Ctrl+";
  if (modifiers & Qt::AltModifier) text += "Alt+";
  return text + name;
}

void SetMenuCaption(QAction* item, const std::string& caption) {
  const bool separator = caption == "-";
  item->setSeparator(separator);
  item->setText(separator ? QString() : platform::ToQString(caption));
}

std::string MenuCaption(const QAction* item) {
  return item->isSeparator() ? std::string("-") : platform::FromQString(item->text());
}

// ---------------------------------------------------------------------------
// The menu bar's share of the main window

QPoint TPartLayer::ClientOrigin(const QWidget* parent) const {
  return parent == main_ ? QPoint(0, menuBarHeight_) : QPoint();
}

void TPartLayer::LayoutMenuBar() {
  auto* bar = qobject_cast<QMenuBar*>(menuBar_.data());
  int height = 0;
  if (bar && !bar->isHidden()) {
    // One row: items that do not fit go behind the bar's extension button.
    height = std::max(bar->heightForWidth(main_->width()), bar->sizeHint().height());
    bar->setGeometry(0, 0, main_->width(), height);
    bar->raise();
  }
  const int delta = height - menuBarHeight_;
  if (delta != 0) {
    // The client area (and the parts on it) moves down as the bar grows.
    for (QObject* child : main_->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w == bar || w == mainImage_ || w->isWindow()) continue;
      w->move(w->x(), w->y() + delta);
    }
    menuBarHeight_ = height;
    main_->setContentsMargins(0, height, 0, 0);
  }
  ResizeFormImage(main_, mainImage_);
  ApplyAlignment(main_);
}

// ---------------------------------------------------------------------------
// Menu parts

void TPartLayer::CreateMenuItem(const std::string& parent, const std::string& name) {
  TfrmPino& frm = Frm();
  TPinoBase& base = frm.base;
  MainRecord();
  const int id = base.parts.Count();

  // The caption: the name without "メニュー", and without its parent's path
  // when it repeats it (ファイル_開くメニュー under ファイルメニュー is 開く).
  std::string caption = StripSuffix(name, "メニュー");
  if (EndsWithWhole(parent, "メニュー")) {
    const std::string prefix = StripSuffix(parent, "メニュー") + "_";
    if (caption.compare(0, prefix.size(), prefix) == 0) caption.erase(0, prefix.size());
  }
  const bool separator = caption == "-";
  const std::string partName = separator ? "split" + std::to_string(id) + "メニュー" : name;

  // Every check comes before anything is made.
  // The part's word goes to the global words: a local variable of the name
  // is looked at first, and the global word the new one would replace too.
  PHashNode existing = base.words.Find(partName, false);
  PHashNode global = base.words.Global().Find(partName, false);
  for (const PHashNode& word : {existing, global}) {
    if (word && word->reserved) throw EPino(FormatErrorMsg(base, "\"%s\"は、読取専用です。", partName));
    if (word && word->kind != kWordVariable)
      throw EPino(FormatErrorMsg(base, "部品\"%s\"は、既に存在するので、作成できません。", partName));
  }
  QMenu* into = nullptr;        // a pop-up part's menu
  QAction* parentItem = nullptr;  // the item that gets a sub-item
  const bool onBar = parent == "__MainMenu__";
  if (!onBar && !parent.empty() && parent != "__LastMenuItem__") {
    TObjNode* record = base.parts.FindByName(parent);
    if (!record || !Alive(record))
      throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", parent));
    if (record->kind == kPartPopup) {
      into = qobject_cast<QMenu*>(static_cast<TPartControl*>(record->control)->object.data());
    } else if (record->kind == kPartMenu) {
      parentItem = ActionOf(record);
    } else {
      throw EPino(FormatErrorMsg(base, "部品\"%s\"は、\"%s\"ではありません。", parent, std::string("メニュー")));
    }
    if (!into && !parentItem) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", parent));
  } else if (!onBar) {
    TObjNode* last = lastTopMenuId_ > 0 ? Record(lastTopMenuId_) : nullptr;
    parentItem = Alive(last) ? ActionOf(last) : nullptr;
    if (!parentItem) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", parent));
  }

  // The item: under an item it goes into that item's sub-menu, made with
  // the first sub-item (until then the item itself is clickable).
  if (parentItem) {
    into = parentItem->menu();
    if (!into) {
      into = new QMenu(main_);
      parentItem->setMenu(into);
      connect(parentItem, &QObject::destroyed, into, &QObject::deleteLater);
    }
  }
  // Sub-items go with the menu that holds them, so destroying an item or a
  // pop-up part takes its items along.
  auto* action = new QAction(into ? static_cast<QObject*>(into) : static_cast<QObject*>(main_));
  SetMenuCaption(action, caption);
  action->setProperty(kPartTagProperty, id);
  connect(action, &QAction::triggered, this, [this, id, action] {
    // Only 値 sets the check mark; a click leaves it as it was.
    action->setChecked(action->property("pinoChecked").toBool());
    FireEvent(id, 1);
  });
  if (into) {
    into->addAction(action);
  } else {
    auto* bar = qobject_cast<QMenuBar*>(menuBar_.data());
    if (!bar) {
      bar = new QMenuBar(main_);
      bar->setNativeMenuBar(false);
      menuBar_ = bar;
      bar->show();
    }
    bar->addAction(action);
    lastTopMenuId_ = id;
  }
  action->setVisible(true);

  TPartControl& control = NewControl();
  control.object = action;
  auto record = std::make_unique<TObjNode>();
  record->name = partName;
  record->kind = kPartMenu;
  record->id = id;
  record->control = &control;
  TObjNode* raw = record.get();
  base.parts.Add(std::move(record));
  // A variable of the name gives way to the menu part.
  if (global) base.words.Delete(partName, false);
  PHashNode word = THashNode::Create(partName, false, base.pc, kWordPart, id, "メニュー", std::string(), std::string());
  word->part = raw;
  base.words.Add(word);
  if (const PHashNode& so = base.Held(HeldWord::So)) {
    const std::string soName = so->name;
    so->Assign(*word);
    so->name = soName;
  }
  if (!into) LayoutMenuBar();
}

// ---------------------------------------------------------------------------
// Pop-up parts on controls

void TPartLayer::SetPopupMenu(QWidget* w, int popupId) {
  if (!w) return;
  const bool first = !w->property("pinoPopup").isValid();
  w->setProperty("pinoPopup", popupId);
  if (!first) return;
  w->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(w, &QWidget::customContextMenuRequested, this,
          [this, w](const QPoint& at) { ShowPopupMenu(w, w->mapToGlobal(at)); });
}

bool TPartLayer::ShowPopupMenu(QWidget* w, const QPoint& globalPos) {
  const QVariant id = w ? w->property("pinoPopup") : QVariant();
  if (!id.isValid()) return false;
  TObjNode* record = Record(id.toInt());
  if (!Alive(record) || record->kind != kPartPopup) return false;
  auto* menu = qobject_cast<QMenu*>(static_cast<TPartControl*>(record->control)->object.data());
  if (!menu) return false;
  menu->popup(globalPos);
  return true;
}

}  // namespace pino
