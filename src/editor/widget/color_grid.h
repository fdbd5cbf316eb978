// The 16-cell colour grid of the editor's property dialog: four rows of four
// colours; a left click picks the foreground cell, a right click the
// background cell. The cells are marked "FG", "BG" or "FB" (both).
#pragma once

#include <QWidget>
#include <array>

#include "editor/editor_types.h"

namespace pino {

class TColorGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TColorGrid(QWidget* parent = nullptr);

  // 0 … 15 mark a cell; any other index marks none.
  int ForegroundIndex() const { return foregroundIndex_; }
  void SetForegroundIndex(int index);
  int BackgroundIndex() const { return backgroundIndex_; }
  void SetBackgroundIndex(int index);
  bool ForegroundEnabled() const { return foregroundEnabled_; }
  void SetForegroundEnabled(bool v);
  bool BackgroundEnabled() const { return backgroundEnabled_; }
  void SetBackgroundEnabled(bool v);
  // The cell under a point of the widget, or -1.
  int CellAt(const QPoint& p) const;
  QRect CellRect(int index) const;
  QSize sizeHint() const override { return QSize(112, 112); }

 signals:
  void mouseUp(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int foregroundIndex_ = 0;
  int backgroundIndex_ = 15;
  bool foregroundEnabled_ = true;
  bool backgroundEnabled_ = true;
};

// The colours of the grid's cells, by index.
const std::array<TColor, 16>& ColorGridColors();

}  // namespace pino
