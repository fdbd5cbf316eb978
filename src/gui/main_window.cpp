#include "gui/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <stdexcept>

#include "core/pino.h"
#include "gui/geometry_limits.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"

namespace pino {

TMainWindow::TMainWindow(std::function<bool()> closeQuery, QWidget* parent)
    : QWidget(parent), closeQuery_(std::move(closeQuery)) {
  resize(628, 445);
  // Centred in the work area, as it was designed.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  setWindowTitle(platform::ToQString("ぴのたる"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
  QFont text(QStringLiteral("Noto Sans CJK JP"));
  text.setPixelSize(12);
  setFont(text);
  parts_ = std::make_unique<TPartLayer>(this);
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::AttachInterpreter(TfrmPino* frm) { parts_->Attach(frm); }

void TMainWindow::ShowMainWindow() { show(); }

void TMainWindow::CloseMainWindow() { close(); }

namespace {

// The frame around the client area: left and top widths, extra width and
// height. Both rectangles are within the window system's bounds, so the
// differences cannot overflow; a frame the window system reports oddly
// (negative, or larger than a window can be) counts as none.
QMargins FrameMargins(const QWidget& w) {
  const QRect frame = w.frameGeometry(), client = w.geometry();
  auto side = [](int64_t v) { return v < 0 || v > kMaxExtent ? 0 : static_cast<int>(v); };
  return QMargins(side(int64_t{client.x()} - frame.x()), side(int64_t{client.y()} - frame.y()),
                  side(int64_t{frame.right()} - client.right()), side(int64_t{frame.bottom()} - client.bottom()));
}

// Whether the window system has put its frame around the window: until
// then the frame and the client area are one rectangle. A window manager
// that draws no decoration leaves them one; a placement is exact then too.
bool FrameKnown(const QWidget& w) { return w.isVisible() && w.frameGeometry() != w.geometry(); }

}  // namespace

bool TMainWindow::GetPlacement(TWindowPlacement& placement) const {
  const Qt::WindowStates state = windowState();
  placement.state = (state & Qt::WindowMinimized) ? 1 : (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 2 : 0;
  if (pendingFrame_) {
    placement.left = pendingFrame_->x();
    placement.top = pendingFrame_->y();
    placement.width = pendingFrame_->width();
    placement.height = pendingFrame_->height();
    return true;
  }
  QRect normal = normalGeometry();
  if (!normal.isValid()) normal = geometry();
  const QMargins frame = FrameMargins(*this);
  placement.left = ClampCoordinate(int64_t{normal.x()} - frame.left());
  placement.top = ClampCoordinate(int64_t{normal.y()} - frame.top());
  placement.width = ClampExtent(int64_t{normal.width()} + frame.left() + frame.right());
  placement.height = ClampExtent(int64_t{normal.height()} + frame.top() + frame.bottom());
  return true;
}

void TMainWindow::SetPlacement(const TWindowPlacement& placement) {
  // The numbers come from a file: into the window system's bounds first.
  const QRect bounds = ClampedRect(placement.left, placement.top, placement.width, placement.height);
  const Qt::WindowStates current = windowState();
  Qt::WindowStates target = current;
  if (placement.state == 0) target = Qt::WindowNoState;
  else if (placement.state == 1) target = Qt::WindowMinimized;
  else if (placement.state == 2) target = Qt::WindowMaximized;
  // The bounds are the normal ones: set them in the normal state. A window
  // maximised or minimised until now has another decoration than it will
  // have: its frame counts as not known yet.
  const bool otherState = current & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  if (otherState) setWindowState(Qt::WindowNoState);
  if (!otherState && FrameKnown(*this)) {
    pendingFrame_.reset();
    PlaceFrame(bounds);
  } else {
    // The decoration's size is not known yet: the frame's place goes to the
    // window system as it is, the client area takes the whole size for now,
    // and the size is made exact when the frame is reported.
    MoveGeometry(this, bounds.x(), bounds.y());
    ResizeGeometry(this, std::max(1, bounds.width()), std::max(1, bounds.height()));
    pendingFrame_ = bounds;
  }
  if (target != windowState()) setWindowState(target);
}

void TMainWindow::PlaceFrame(const QRect& frame) {
  const QMargins m = FrameMargins(*this);
  const QSize bound = WindowSizeBound(this);
  const int width = std::clamp(frame.width() - m.left() - m.right(), 1, bound.width());
  const int height = std::clamp(frame.height() - m.top() - m.bottom(), 1, bound.height());
  // The client area's own place: the window system keeps it where it is
  // asked to be, whatever its decoration.
  setGeometry(ClampCoordinate(int64_t{frame.x()} + m.left()), ClampCoordinate(int64_t{frame.y()} + m.top()), width,
              height);
}

void TMainWindow::SettlePendingPlacement() {
  if (!pendingFrame_ || !FrameKnown(*this)) return;
  // A maximised or minimised window keeps the placement for when it is
  // back in the normal state (it is what GetPlacement reports meanwhile).
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect frame = *pendingFrame_;
  pendingFrame_.reset();
  PlaceFrame(frame);
}

bool TMainWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (pendingFrame_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::WindowActivate:
      case QEvent::WindowStateChange:
        SettlePendingPlacement();
        break;
      default:
        break;
    }
  }
  return handled;
}

void TMainWindow::CreatePart(const std::string& name, const std::string& kind, const TPartPosition& at) {
  parts_->Create(name, kind, at);
}

bool TMainWindow::DestroyPart(int id) { return parts_->DestroyId(id); }

void TMainWindow::DestroyAllParts() { parts_->DestroyAll(); }

bool TMainWindow::PartAlive(int id) const { return parts_->Alive(parts_->Record(id)); }

std::string TMainWindow::ReadPartProperty(const std::string& part, const std::string& property, std::string& tag) {
  return parts_->ReadProperty(part, property, tag);
}

void TMainWindow::WritePartProperty(const std::string& part, const std::string& property, const std::string& value) {
  parts_->WriteProperty(part, property, value);
}

void TMainWindow::AssignPartValue(const std::string& part, const std::string& value) {
  parts_->AssignValue(part, value);
}

std::string TMainWindow::PartValue(const std::string& part, std::string& tag) { return parts_->PartValue(part, tag); }

void TMainWindow::closeEvent(QCloseEvent* event) {
  bool allowed = true;
  try {
    if (closeQuery_) allowed = closeQuery_();
  } catch (...) {
    allowed = true;
  }
  if (allowed) event->accept();
  else event->ignore();
}

TPartLayer& PartLayerOf(TfrmPino& frm) {
  auto* window = dynamic_cast<TMainWindow*>(frm.windows);
  if (!window) throw std::runtime_error("部品を使えません。");
  return window->Parts();
}

}  // namespace pino
