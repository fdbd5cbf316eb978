/*
 * Paints a four-by-four grid of the colours from ColorGridColors, marks the chosen foreground and
 * background cells, and lets mouse presses choose them. CellRect gives each cell's geometry for
 * both painting and hit testing through CellAt. The index setters repaint only on a change, and
 * every mouse release emits mouseUp with its button.
 */
#include "editor/widget/color_grid.h"

#include <QMouseEvent>
#include <QPainter>

namespace pino {

// Colours keep red in the low byte, as paintEvent decodes them, so 0x0000FF is red.
const std::array<TColor, 16>& ColorGridColors() {
  // The named colours in their usual order, silver before gray.
  static const std::array<TColor, 16> colors = {
      0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
      0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
  };
  return colors;
}

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) { setMinimumSize(64, 64); }

void TColorGrid::SetForegroundIndex(int index) {
  if (foregroundIndex_ == index) return;
  foregroundIndex_ = index;
  update();
}

void TColorGrid::SetBackgroundIndex(int index) {
  if (backgroundIndex_ == index) return;
  backgroundIndex_ = index;
  update();
}

void TColorGrid::SetForegroundEnabled(bool v) {
  foregroundEnabled_ = v;
  update();
}

void TColorGrid::SetBackgroundEnabled(bool v) {
  backgroundEnabled_ = v;
  update();
}

QRect TColorGrid::CellRect(int index) const {
  // Integer division: a widget 110 pixels wide gives cells 27 wide, leaving the last 2 columns of
  // pixels in no cell, where CellAt returns -1.
  const int w = width() / 4, h = height() / 4;
  // Row-major: index 5 is column 1, row 1.
  return QRect((index % 4) * w, (index / 4) * h, w, h);
}

int TColorGrid::CellAt(const QPoint& p) const {
  for (int i = 0; i < 16; ++i)
    if (CellRect(i).contains(p)) return i;
  return -1;
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& colors = ColorGridColors();
  for (int i = 0; i < 16; ++i) {
    const QRect r = CellRect(i);
    const TColor c = colors[static_cast<size_t>(i)];
    const QColor colour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    // The fill is inset by one pixel so the border drawn next stays visible; a disabled grid shows
    // lighter colours.
    painter.fillRect(r.adjusted(1, 1, -1, -1), isEnabled() ? colour : colour.lighter(130));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    const bool fg = foregroundEnabled_ && i == foregroundIndex_;
    const bool bg = backgroundEnabled_ && i == backgroundIndex_;
    if (!fg && !bg) continue;
    // The mark in the colour that stands out on the cell.
    painter.setPen(colour.lightness() > 128 ? Qt::black : Qt::white);
    painter.drawText(r, Qt::AlignCenter, fg && bg ? QStringLiteral("FB") : fg ? QStringLiteral("FG")
                                                                             : QStringLiteral("BG"));
  }
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position().toPoint());
  // A press outside every cell, or with a button whose choice is disabled, changes nothing.
  if (cell >= 0) {
    if (event->button() == Qt::LeftButton && foregroundEnabled_) SetForegroundIndex(cell);
    else if (event->button() == Qt::RightButton && backgroundEnabled_) SetBackgroundIndex(cell);
  }
  event->accept();
}

void TColorGrid::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Emitted for any button and anywhere in the widget, not only over a cell.
  emit mouseUp(event->button());
}

}  // namespace pino
