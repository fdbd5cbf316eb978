#include "platform/qt/qt_window_list.h"

#include <unistd.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "platform/text.h"
#include "platform/virtual_keys.h"

namespace pino {

namespace {

uint64_t IdOf(const QWidget* w) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(w)); }

QWidget* WidgetOf(uint64_t id) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (IdOf(w) == id) return w;
  }
  return nullptr;
}

bool Listed(const QWidget* w) {
  if (!w->isWindow() || !w->isVisible() || w->windowTitle().isEmpty()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The Qt key of a virtual key; Key_unknown when it has none.
int QtKeyOf(int vk, bool shift) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    if (vk >= '0' && vk <= '9' && shift) {
      const char c = CharOfVirtualKey(vk, true);
      return c ? c : vk;
    }
    return vk;
  }
  if (vk >= 112 && vk <= 127) return Qt::Key_F1 + (vk - 112);
  switch (vk) {
    case 3: return Qt::Key_Pause;
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 12: return Qt::Key_Clear;
    case 13: return Qt::Key_Return;
    case 16: return Qt::Key_Shift;
    case 17: return Qt::Key_Control;
    case 18: return Qt::Key_Alt;
    case 20: return Qt::Key_CapsLock;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 44: return Qt::Key_Print;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    case 47: return Qt::Key_Help;
    case 144: return Qt::Key_NumLock;
    case 145: return Qt::Key_ScrollLock;
    default: break;
  }
  const char c = CharOfVirtualKey(vk, shift);
  return c ? static_cast<unsigned char>(c) : static_cast<int>(Qt::Key_unknown);
}

// The text a key event carries (none with Ctrl or Alt held).
QString TextOf(int vk, bool shift) {
  switch (vk) {
    case 8: return QStringLiteral("\b");
    case 9: return QStringLiteral("\t");
    case 13: return QStringLiteral("\r");
    case 27: return QStringLiteral("\x1b");
    default: break;
  }
  const char c = CharOfVirtualKey(vk, shift);
  return c ? QString(QChar(c)) : QString();
}

QWidget* FocusTarget() {
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return QApplication::activeWindow();
}

}  // namespace

std::vector<TTopWindow> QtWindowList::VisibleWindows() {
  std::vector<TTopWindow> list;
  const long pid = static_cast<long>(::getpid());
  QWidget* active = QApplication::activeWindow();
  auto add = [&](const QWidget* w) {
    list.push_back({IdOf(w), platform::Utf8ToCp932(w->windowTitle().toStdString()), w->metaObject()->className(), pid});
  };
  // The active window is the top one; Qt keeps no order for the others.
  if (active && Listed(active)) add(active);
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w != active && Listed(w)) add(w);
  }
  return list;
}

bool QtWindowList::RaiseWindow(uint64_t id) {
  QWidget* w = WidgetOf(id);
  if (!w || !w->isVisible()) return false;
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
  return true;
}

uint64_t QtWindowList::ForegroundWindow() {
  const QWidget* active = QApplication::activeWindow();
  return active ? IdOf(active) : 0;
}

void QtWindowList::SendKeyActions(const std::vector<TKeyAction>& actions) {
  for (const TKeyAction& action : actions) {
    QPointer<QWidget> target = FocusTarget();
    if (action.kind == TKeyAction::Kind::Text) {
      if (!target) continue;
      QInputMethodEvent event;
      event.setCommitString(QString::fromStdString(platform::Cp932ToUtf8(action.text)));
      QCoreApplication::sendEvent(target, &event);
      continue;
    }
    const bool down = action.kind == TKeyAction::Kind::Down;
    if (action.key == kVkShift) shift_ = down;
    if (action.key == kVkControl) control_ = down;
    if (action.key == kVkMenu) alt_ = down;
    if (!target) continue;
    const int key = QtKeyOf(action.key, shift_);
    if (key == Qt::Key_unknown) continue;
    Qt::KeyboardModifiers mods;
    if (shift_) mods |= Qt::ShiftModifier;
    if (control_) mods |= Qt::ControlModifier;
    if (alt_) mods |= Qt::AltModifier;
    const bool modifierKey = action.key == kVkShift || action.key == kVkControl || action.key == kVkMenu;
    const QString text = modifierKey || control_ || alt_ ? QString() : TextOf(action.key, shift_);
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &event);
  }
}

}  // namespace pino
