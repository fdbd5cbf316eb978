// The bounds of every window and part geometry. Sizes and places come from
// scripts and files (an INI's placement, a part's X or 幅) as any 32-bit
// number, while the window system takes positions and sizes as 16-bit values
// and Qt no widget larger than QWIDGETSIZE_MAX; arithmetic on the raw
// numbers (a right edge, a frame added to a client size) overflows. Every
// geometry is brought into these bounds here, once, before anything adds to
// it.
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>

namespace pino {

// Positions the window system can place (signed 16-bit).
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;
// The largest width or height of a window or part.
constexpr int kMaxExtent = std::min(32767, QWIDGETSIZE_MAX);
// The most pixels a drawing surface holds (256 MB at 32 bits): a window as
// large as the window system allows still gets a canvas that can be made.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 26;

inline int ClampCoordinate(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, kMinCoordinate, kMaxCoordinate));
}
inline int ClampExtent(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, kMaxExtent)); }
// A double (a script's number) to a position; NaN goes to 0.
inline int ClampCoordinate(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(kMinCoordinate), static_cast<double>(kMaxCoordinate)));
}

inline QRect ClampedRect(int64_t x, int64_t y, int64_t width, int64_t height) {
  return QRect(ClampCoordinate(x), ClampCoordinate(y), ClampExtent(width), ClampExtent(height));
}

// The size of the drawing surface of a window of the given size: the
// window's own (at least 1 × 1), with its height cut where the pixels would
// pass kMaxCanvasPixels. Never larger than the window.
inline QSize CanvasSizeFor(QSize window) {
  const int width = std::clamp(window.width(), 1, kMaxExtent);
  int height = std::clamp(window.height(), 1, kMaxExtent);
  if (static_cast<int64_t>(width) * height > kMaxCanvasPixels)
    height = static_cast<int>(std::max<int64_t>(1, kMaxCanvasPixels / width));
  return QSize(width, height);
}

// The largest client size of a top-level window: the desktop's, all screens
// together, as a window system keeps a captioned window within what its
// screens can show (the window's backing store is as large as the window).
// Parts inside a window keep kMaxExtent.
inline QSize WindowSizeBound(const QWidget* w) {
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return QSize(kMaxExtent, kMaxExtent);
  const QSize desktop = screen->virtualGeometry().size();
  return QSize(std::clamp(desktop.width(), 1, kMaxExtent), std::clamp(desktop.height(), 1, kMaxExtent));
}

// Resizes a part, or a window within WindowSizeBound.
inline void ResizeGeometry(QWidget* w, int64_t width, int64_t height) {
  int cw = ClampExtent(width), ch = ClampExtent(height);
  if (w->isWindow()) {
    const QSize bound = WindowSizeBound(w);
    cw = std::min(cw, bound.width());
    ch = std::min(ch, bound.height());
  }
  w->resize(cw, ch);
}

// Moves a part, or a window by its frame's top-left corner. A window whose
// frame the window system has not told of yet (not shown, or shown a moment
// ago) would get its client area at the point, and at (0,0) its title bar
// off screen: the point is handed to the window system as the frame's place.
inline void MoveGeometry(QWidget* w, int x, int y) {
  w->move(x, y);
  if (!w->isWindow() || w->frameGeometry() != w->geometry()) return;
  if (QWindow* handle = w->windowHandle()) handle->setFramePosition(QPoint(x, y));
}

}  // namespace pino
