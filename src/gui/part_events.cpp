// The bridges between the controls' platform events and the event slots of
// their parts.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "gui/browser_part.h"
#include "gui/editor_ex.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_tree.h"
#include "gui/sort_grid.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// The shift-state text: a line for each held key and button, in a fixed
// order.
std::string ShiftStateText(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, bool dbl) {
  std::string out;
  auto add = [&](bool on, const char* word) {
    if (!on) return;
    if (!out.empty()) out += "\r\n";
    out += word;
  };
  add(mods & Qt::ShiftModifier, "Shift");
  add(mods & Qt::AltModifier, "Alt");
  add(mods & Qt::ControlModifier, "Ctrl");
  add(buttons & Qt::LeftButton, "Left");
  add(buttons & Qt::RightButton, "Right");
  add(buttons & Qt::MiddleButton, "Middle");
  add(dbl, "Double");
  return out;
}

// Watches one part's control (and its viewport) for the events that have
// no signal.
class TPartBridge : public QObject {
 public:
  // A click is reported when the left button comes up, or (an animation
  // box, which acts as a button) when it goes down, or by the control's own
  // signal.
  enum class Click { OwnSignal, OnRelease, OnPress };
  TPartBridge(QObject* parent, TPartLayer* layer, int id, int kind, Click click)
      : QObject(parent), layer_(layer), id_(id), kind_(kind), click_(click) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* control = qobject_cast<QWidget*>(parent());
        if (kind_ == kPartForm && widget == control) {
          // Passed on by a part on the form: not the form's own mouse.
          QWidget* under = widget->childAt(m->position().toPoint());
          if (under && under != FormImageOf(widget)) return false;
        }
        QPoint at = m->position().toPoint();
        if (control && widget != control) at = widget->mapTo(control, at);
        // A form counts from its client area (the main window's starts below
        // its menu bar).
        if (control && kind_ == kPartForm) at -= control->contentsRect().topLeft();
        Qt::MouseButtons buttons = m->buttons();
        if (event->type() != QEvent::MouseMove) buttons |= m->button();
        layer_->SetMouseState(at.x(), at.y(), ShiftStateText(m->modifiers(), buttons,
                                                             event->type() == QEvent::MouseButtonDblClick));
        if (event->type() == QEvent::MouseButtonPress) {
          layer_->FireEvent(id_, 3);
          if (click_ == Click::OnPress && m->button() == Qt::LeftButton) layer_->FireEvent(id_, 1);
        } else if (event->type() == QEvent::MouseButtonRelease) {
          layer_->FireEvent(id_, 4);
          if (click_ == Click::OnRelease && m->button() == Qt::LeftButton) layer_->FireEvent(id_, 1);
        } else if (event->type() == QEvent::MouseMove) layer_->FireEvent(id_, 8);
        else layer_->FireEvent(id_, 2);
        return false;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        const int slot = event->type() == QEvent::KeyPress ? 5 : 6;
        auto key = [&](int id) {
          if (!layer_->SlotBound(id, slot)) return;
          layer_->SetKeyState(platform::VirtualKeyOfQtKey(k->key()), ShiftStateText(k->modifiers(), Qt::NoButton, false));
          layer_->FireEvent(id, slot);
        };
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* window = widget ? widget->window() : nullptr;
        if (kind_ == kPartForm) {
          // A key typed into a part on the form was shown to the form by
          // that part's bridge already (below); one that reaches the form
          // because the part passed it on is not shown again.
          QWidget* focus = QApplication::focusWidget();
          if (focus && focus != window && window && window->isAncestorOf(focus)) return false;
        } else if (window) {
          // Forms see the keys typed into their parts first.
          const QVariant form = window->property(kPartTagProperty);
          if (form.isValid() && form.toInt() != id_) key(form.toInt());
        }
        key(id_);
        return false;
      }
      case QEvent::Wheel: {
        // The editor part scrolls one line per wheel message, whatever the
        // wheel's step.
        auto* area = qobject_cast<QAbstractScrollArea*>(parent());
        if (kind_ != kPartEditor || !area) return false;
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta == 0) return true;
        area->verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                           : QAbstractSlider::SliderSingleStepSub);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TPartLayer* layer_;
  int id_;
  int kind_;
  Click click_;
};

}  // namespace

void TPartLayer::SetMouseState(int x, int y, const std::string& shiftState) {
  if (!frm_) return;
  TPinoBase& base = frm_->base;
  if (const PHashNode& mx = base.Held(HeldWord::MouseX)) mx->SetValue(std::to_string(x));
  if (const PHashNode& my = base.Held(HeldWord::MouseY)) my->SetValue(std::to_string(y));
  if (const PHashNode& s = base.Held(HeldWord::PressedShiftKeys)) s->SetValue(shiftState);
}

void TPartLayer::SetKeyState(int virtualKey, const std::string& shiftState) {
  if (!frm_) return;
  TPinoBase& base = frm_->base;
  if (const PHashNode& k = base.Held(HeldWord::PressedKey)) k->SetValue(std::to_string(virtualKey));
  if (const PHashNode& s = base.Held(HeldWord::PressedShiftKeys)) s->SetValue(shiftState);
}

bool TPartLayer::SlotBound(int id, int slot) {
  TObjNode* record = Record(id);
  return record && slot >= 0 && slot < kPartEventSlots && !record->eventPositions[static_cast<size_t>(slot)].IsNil();
}

void TPartLayer::FilesDropped(int id, const std::vector<std::string>& names) {
  TObjNode* record = Record(id);
  if (!record || !frm_) return;
  std::string lines;
  for (const std::string& n : names) lines += (lines.empty() ? "" : "\r\n") + n;
  if (const PHashNode& v = frm_->base.Held(HeldWord::EventValue)) v->SetValue(lines);
  if (SlotBound(id, 9) || !record->eventLabels[9].empty()) {
    FireEvent(id, 9);
    return;
  }
  QWidget* w = WidgetOf(record);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(platform::ToQStringLines(lines));
  else if (auto* l = qobject_cast<QListWidget*>(w)) {
    for (const std::string& n : names) l->addItem(platform::ToQString(n));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    for (const std::string& n : names) m->appendPlainText(platform::ToQString(n));
  }
}

void TPartLayer::TreeEventValue(int id, int slot) {
  TObjNode* record = Record(id);
  if (!record || record->kind != kPartTree || !SlotBound(id, slot) || !frm_) return;
  if (const PHashNode& v = frm_->base.Held(HeldWord::EventValue))
    v->SetValue(TreeSelectedPath(qobject_cast<QTreeWidget*>(WidgetOf(record))));
}

void TPartLayer::FireEvent(int id, int slot) {
  if (!frm_ || !SlotBound(id, slot)) return;
  try {
    frm_->RunPartEvent(id, slot);
  } catch (const std::exception& e) {
    // Nothing may leave a platform event: an error that escaped the run
    // loop is shown like any other.
    ErrorLog().AppendLine(e.what());
    frm_->ShowErrorWindow();
  }
}

bool TPartLayer::BrowserBeforeNavigate(int id, const QUrl& url) {
  if (!frm_ || !Record(id)) return true;
  TPinoBase& base = frm_->base;
  if (SlotBound(id, 1)) {
    if (const PHashNode& target = base.Held(HeldWord::BrowserTargetUrl))
      target->SetValue(platform::FromQString(url.toString()));
    FireEvent(id, 1);
  }
  // Read whether or not code ran: a script may bar every move in advance.
  const PHashNode& allow = base.Held(HeldWord::BrowserAllowNavigate);
  if (!allow) return true;
  const double value = StrToNumber(allow->GetValue());
  return !(std::isfinite(value) && std::trunc(value) == 0);
}

IBrowserView::NewWindowChoice TPartLayer::BrowserNewWindow(int id) {
  IBrowserView::NewWindowChoice choice;
  if (!frm_ || !Record(id)) return choice;
  FireEvent(id, 11);
  const PHashNode& wanted = frm_->base.Held(HeldWord::BrowserNewWindow);
  const std::string name = wanted ? wanted->GetValue() : std::string();
  if (name == "禁止") {
    choice.cancel = true;
    return choice;
  }
  TObjNode* record = name.empty() ? nullptr : frm_->base.parts.FindByName(name);
  if (!record || !Alive(record)) return choice;
  if (record->kind != kPartBrowser) {
    // Named a part that cannot take a page: the window is not opened, and
    // the script hears nothing, as with any error that leaves an event.
    choice.cancel = true;
    return choice;
  }
  if (auto* browser = dynamic_cast<TBrowserPart*>(WidgetOf(record))) choice.target = &browser->View();
  return choice;
}

void TPartLayer::ConnectBrowser(TBrowserPart* browser, int id) {
  // The view may outlive the layer by a moment when the main window goes.
  QPointer<TPartLayer> layer(this);
  IBrowserView& view = browser->View();
  view.beforeNavigate = [layer, id](const QUrl& url) { return !layer || layer->BrowserBeforeNavigate(id, url); };
  view.newWindow = [layer, id](const QUrl&) {
    return layer ? layer->BrowserNewWindow(id) : IBrowserView::NewWindowChoice{};
  };
  QPointer<TBrowserPart> part(browser);
  view.navigationStarted = [layer, part](bool begun) {
    if (layer && part && layer->frm_) part->Loading(layer->frm_->loop, begun);
  };
  // The load is over before the code runs: a page the code opens keeps
  // the program awake again.
  view.navigationComplete = [layer, part, id] {
    if (part) part->Loaded();
    if (layer) layer->FireEvent(id, 7);
  };
  view.navigationStopped = [part] {
    if (part) part->Loaded();
  };
}

void TPartLayer::ConnectBridges(QWidget* w, int kind, int id) {
  // A browser part reports its page's steps and nothing of the mouse or the
  // keys, which belong to the page.
  if (kind == kPartBrowser) {
    if (auto* browser = dynamic_cast<TBrowserPart*>(w)) ConnectBrowser(browser, id);
    return;
  }
  // Controls with a click of their own report it by signal; the others
  // click when the left button comes up.
  const bool ownClick = qobject_cast<QAbstractButton*>(w) || kind == kPartList || kind == kPartCombo ||
                        kind == kPartRadio || kind == kPartTree;
  auto* bridge = new TPartBridge(w, this, id, kind,
                                 ownClick ? TPartBridge::Click::OwnSignal
                                 : kind == kPartAnime ? TPartBridge::Click::OnPress
                                                      : TPartBridge::Click::OnRelease);
  w->installEventFilter(bridge);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(bridge);
  // A grid's title row is its own widget; the grid sorts before the bridge
  // sees a press there.
  if (auto* grid = dynamic_cast<TStrSortGrid*>(w)) grid->WatchTitle(bridge);
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(bridge);
  if (kind == kPartForm || kind == kPartMenu || kind == kPartPopup) {
    // A form's own drawing surface carries its mouse.
    if (TImageView* img = FormImageOf(w)) img->installEventFilter(bridge);
  }
  auto fire = [this, id](int slot) { return [this, id, slot] { FireEvent(id, slot); }; };
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    connect(b, &QAbstractButton::clicked, this, fire(1));
    if (qobject_cast<QCheckBox*>(w)) connect(b, &QAbstractButton::toggled, this, fire(7));
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    connect(e, &QLineEdit::textChanged, this, fire(7));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    connect(m, &QPlainTextEdit::textChanged, this, fire(7));
  } else if (auto* r = qobject_cast<QTextEdit*>(w)) {
    connect(r, &QTextEdit::textChanged, this, fire(7));
  } else if (auto* editor = qobject_cast<TEditorEx*>(w)) {
    connect(editor, &TEditorEx::changed, this, fire(7));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    connect(c, &QComboBox::activated, this, fire(1));
    connect(c, &QComboBox::editTextChanged, this, fire(7));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    connect(l, &QListWidget::itemClicked, this, fire(1));
    connect(l, &QListWidget::currentRowChanged, this, fire(7));
  } else if (auto* s = qobject_cast<QScrollBar*>(w)) {
    connect(s, &QScrollBar::valueChanged, this, fire(7));
  } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
    connect(t, &QTabWidget::currentChanged, this, fire(7));
  } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    connect(tree, &QTreeWidget::itemClicked, this, [this, id] {
      TreeEventValue(id, 1);
      FireEvent(id, 1);
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this, id] {
      TreeEventValue(id, 7);
      FireEvent(id, 7);
    });
  } else if (auto* track = dynamic_cast<TTrackBox*>(w)) {
    // A track box is never dragged smaller than 10 x 10.
    track->onTrackChange = [this, id, track](bool) {
      if (track->width() < 10 || track->height() < 10)
        track->resize(std::max(track->width(), 10), std::max(track->height(), 10));
      FireEvent(id, 7);
    };
  } else if (kind == kPartRadio) {
    if (QButtonGroup* g = w->findChild<QButtonGroup*>("radio"))
      connect(g, &QButtonGroup::buttonClicked, this, fire(1));
  }
}

}  // namespace pino
