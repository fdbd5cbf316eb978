/*
 * Moves and resizes a frame under the mouse. A press picks resize mode (1) on a handle that
 * TrackHandleAt finds, else move mode (2). Each later mouse move asks TrackDragRect for the new
 * geometry, applies it and reports it through onTrackChange, and release returns to idle.
 * paintEvent draws the handles where TrackHandleAt looks for them.
 */
#include "gui/track_box.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace pino {

namespace {
constexpr int kHandle = 5;
}

int TrackHandleAt(QSize size, QPoint at) {
  const int w = size.width(), h = size.height();
  auto near = [](int v, int from) { return v >= from && v <= from + kHandle; };
  const int x = at.x(), y = at.y();
  // Each band runs from its start to start + kHandle inclusive, six pixels; for width 20 the right
  // band is x 14..19 and the middle one 7..12.
  const bool left = near(x, 0), right = near(x, w - kHandle - 1), midX = near(x, (w - kHandle) / 2);
  const bool top = near(y, 0), bottom = near(y, h - kHandle - 1), midY = near(y, (h - kHandle) / 2);
  // Corners are tested before middles, so where bands overlap on a small box the corner wins.
  if (top && left) return 0;
  if (top && midX) return 1;
  if (top && right) return 2;
  if (midY && right) return 3;
  if (bottom && right) return 4;
  if (bottom && midX) return 5;
  if (bottom && left) return 6;
  if (midY && left) return 7;
  return kTrackNoHandle;
}

std::optional<QRect> TrackDragRect(int handle, QPoint at, QPoint down, const QRect& rect) {
  const int x = at.x(), y = at.y(), w = rect.width(), h = rect.height();
  const int left = rect.x(), top = rect.y();
  // A mouse past the opposite edge would make a negative extent: the box
  // closes up to nothing there instead.
  const int cx = std::max(x, 0), cy = std::max(y, 0);
  switch (handle) {
    // Each guard keeps the dragged side short of the opposite one; for rect (100,50,40,30) and at
    // (5,-3), handle 0 gives (105,47,35,33).
    case 0: if (x < w && y < h) return QRect(left + x, top + y, w - x, h - y); break;
    case 1: if (y < h) return QRect(left, top + y, w, h - y); break;
    case 2: if (w + x >= 1 && y < h) return QRect(left, top + y, cx, h - y); break;
    case 3: if (y < h) return QRect(left, top, cx, h); break;
    case 4: if (w + x > 0 && h + y > 0) return QRect(left, top, cx, cy); break;
    case 5: if (h + y > 0) return QRect(left, top, w, cy); break;
    case 6: if (x < w && h + y > 0) return QRect(left + x, top, w - x, cy); break;
    case 7: if (x < w) return QRect(left + x, top, w - x, h); break;
    // A move keeps the press point under the mouse: the box shifts by at - down.
    default: return QRect(left + x - down.x(), top + y - down.y(), w, h);
  }
  return std::nullopt;
}

TTrackBox::TTrackBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TTrackBox::SetTrackColor(const QColor& colour) {
  trackColor_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::Window, colour);
  setPalette(p);
  update();
}

bool TTrackBox::event(QEvent* event) {
  // A new box comes to the front of the parts it is placed among.
  if (event->type() == QEvent::ParentChange && parentWidget()) raise();
  return QWidget::event(event);
}

void TTrackBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(trackColor_, 1));
  painter.setBrush(trackColor_);
  const int w = width(), h = height();
  const int mx = (w - kHandle) / 2, my = (h - kHandle) / 2;
  // Listed in handle order, at the spots TrackHandleAt tests.
  const QPoint corners[8] = {{0, 0},           {mx, 0},   {w - kHandle, 0},           {w - kHandle, my},
                             {w - kHandle, h - kHandle}, {mx, h - kHandle}, {0, h - kHandle}, {0, my}};
  for (const QPoint& c : corners) painter.drawRect(c.x(), c.y(), kHandle - 1, kHandle - 1);
  if (trackLineVisible) {
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(2, 2, w - 5, h - 5);
  }
}

void TTrackBox::mousePressEvent(QMouseEvent* event) {
  down_ = event->position().toPoint();
  handle_ = trackSizeEnable ? TrackHandleAt(size(), down_) : kTrackNoHandle;
  mode_ = handle_ < kTrackNoHandle ? 1 : 2;
  // Raised here rather than in every paint: raising asks for a paint.
  raise();
  QWidget::mousePressEvent(event);
}

void TTrackBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The cursor follows the handle under the mouse except during a resize, where it keeps the shape
  // it had at the press; opposite handles share a shape through over % 4.
  if (trackSizeEnable && mode_ != 1) {
    const int over = TrackHandleAt(size(), at);
    static const Qt::CursorShape shapes[4] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor};
    if (over < kTrackNoHandle) setCursor(shapes[over % 4]);
    else unsetCursor();
  }
  // Nothing happens unless a button went down on the box; turning sizing off mid-resize stops the
  // resize.
  if (mode_ == 2 || (mode_ == 1 && trackSizeEnable)) {
    const bool resizing = mode_ == 1;
    if (const auto r = TrackDragRect(resizing ? handle_ : kTrackNoHandle, at, down_, geometry())) {
      setGeometry(*r);
      // In the parent's coordinates, as geometry is.
      inner_ = QRect(x() + 2, y() + 2, width() - 4, height() - 4);
      if (onTrackChange) onTrackChange(resizing);
    }
  }
  QWidget::mouseMoveEvent(event);
}

void TTrackBox::mouseReleaseEvent(QMouseEvent* event) {
  mode_ = 0;
  handle_ = kTrackNoHandle;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace pino
