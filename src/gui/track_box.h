// The トラック part's control: a frame the user moves by dragging it and
// resizes by its eight handles.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

namespace pino {

// Handles are numbered clockwise from the top-left corner: 0 top-left,
// 1 top-middle, 2 top-right, 3 right-middle, 4 bottom-right, 5 bottom-middle,
// 6 bottom-left, 7 left-middle; 8 stands for none.
inline constexpr int kTrackNoHandle = 8;

// The handle under a point of a box of the given size: each handle answers
// to a 6-pixel band from its edge (or from the middle square's start).
int TrackHandleAt(QSize size, QPoint at);

// Where a drag takes the box. `rect` is the box in its parent's
// coordinates, `at` the mouse and `down` the press point in the box's own
// coordinates. `handle` 8 moves the box by at - down; a handle resizes it by
// that handle's rule, or gives nothing when the rule's guard refuses the
// point. No rule gives a negative width or height.
std::optional<QRect> TrackDragRect(int handle, QPoint at, QPoint down, const QRect& rect);

class TTrackBox : public QWidget {
 public:
  explicit TTrackBox(QWidget* parent = nullptr);
  QColor TrackColor() const { return trackColor_; }
  void SetTrackColor(const QColor& colour);
  bool trackLineVisible = true;
  // Off: the handles do not resize; the box only moves.
  bool trackSizeEnable = true;
  // After every move (false) or resize (true) made with the mouse.
  std::function<void(bool resized)> onTrackChange;
  // The box less two pixels on every side, as of the last change.
  QRect InnerRect() const { return inner_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor trackColor_ = Qt::black;
  int handle_ = kTrackNoHandle;
  int mode_ = 0;  // 0 idle, 1 resizing, 2 moving
  QPoint down_;
  QRect inner_;
};

}  // namespace pino
