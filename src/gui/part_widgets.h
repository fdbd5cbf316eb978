// The widgets behind parts that Qt has no class for, and the record of a
// part's control.
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/pino_base.h"

namespace pino {

// How a part sits in its container (レイアウト): none, or stuck to one side,
// or filling what the others leave.
enum class PartAlign { None = 0, Top, Bottom, Left, Right, Client };

// A part's control as the part record holds it. The pointers are guarded:
// once Qt has freed the widget they read as null, and the part reads as not
// created.
class TPartControl : public IPartControl {
 public:
  QPointer<QWidget> widget;  // every kind but the menu kinds
  QPointer<QObject> object;  // the menu kinds: the action or the menu
  // The face name the script gave, read back as it was given.
  std::string fontFace;

  bool Alive() const { return widget || object; }
};

// A drawing surface: a picture painted at the top left, the rest in the
// widget's background.
class TImageView : public QWidget {
 public:
  explicit TImageView(QWidget* parent = nullptr);
  QImage& Picture() { return picture_; }
  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The mouse stops here: a form under its drawing surface, or the window
  // under an image part, does not see it again.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The picture with its transparent colour (the bottom-left pixel's) left
  // out, for 透過処理.
  const QImage& Keyed();
  QImage picture_;
  QImage keyed_;
  qint64 keyedFrom_ = 0;
};

// A radio group (ラジオ): its items, in one column, share the height below
// the caption evenly, so that every item shows whatever the group's size;
// they are spread again whenever the group is resized.
class TRadioGroup : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  void ArrangeButtons();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// A form part: a top-level window owned by the main window, with its own
// drawing surface "img". Closing hides it; what else happens is the close
// handler's business.
class TFormPart : public QWidget {
 public:
  explicit TFormPart(QWidget* owner);
  TImageView* Image() const { return img_; }
  std::function<void()> onClose;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TImageView* img_;
};

// A frame the user moves by dragging it and resizes by its eight handles
// (numbered clockwise from the top-left corner).
class TTrackBox : public QWidget {
 public:
  explicit TTrackBox(QWidget* parent = nullptr);
  QColor TrackColor() const { return trackColor_; }
  void SetTrackColor(const QColor& colour);
  bool trackLineVisible = true;
  bool trackSizeEnable = true;
  // After every move (false) or resize (true) made with the mouse.
  std::function<void(bool resized)> onTrackChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int HandleAt(int x, int y) const;
  QColor trackColor_ = Qt::black;
  int handle_ = 8;  // 8: none
  int mode_ = 0;    // 0 idle, 1 resizing, 2 moving
  QPoint down_;
};

// Pictures shown one after another on a timer; can act as a button that
// pauses while pressed, or run only while the mouse is over it.
class TAnimeBox : public QWidget {
 public:
  explicit TAnimeBox(QWidget* parent = nullptr);
  void AddFrame(const QImage& frame);
  void ClearFrames();
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  int CurrentFrame() const { return index_; }
  void Start();
  void Stop();
  bool Running() const { return running_; }

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool stretch = false;
  bool transparent = false;
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  bool UseButton() const { return useButton_; }
  bool UseButton2() const { return useButton2_; }
  void SetUseButton(bool on);
  void SetUseButton2(bool on);
  int RepeatTime() const { return repeatTime_; }
  void SetRepeatTime(int n);
  std::string waveFile;
  bool Shown() const { return shown_; }
  void SetShown(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Tick();
  std::vector<QImage> frames_;
  int index_ = -1;
  QTimer timer_;
  bool running_ = false;
  bool startedOnce_ = false;
  int interval_ = 300;
  QColor color_ = Qt::white;
  bool useButton_ = false;
  bool useButton2_ = false;
  int repeatTime_ = 0;
  int repeatLeft_ = 0;
  bool shown_ = true;
  bool over_ = false;
  bool held_ = false;
};

// The image named "img" of a main window or form widget, or null.
TImageView* FormImageOf(QWidget* form);

// Resizes a form's drawing surface to the form's client area keeping what
// was drawn; new area takes the form's background colour.
void ResizeFormImage(QWidget* form, TImageView* img);

// A widget's alignment in its container.
void SetAlignment(QWidget* widget, PartAlign align);
PartAlign AlignmentOf(const QWidget* widget);

// Lays out the visible children of a container that have an alignment, in
// the order top, bottom, left, right, then those filling the rest; each
// group in the container's child order.
void ApplyAlignment(QWidget* container);

// Qt property that carries a widget's part id.
inline constexpr const char* kPartTagProperty = "pinoTag";

}  // namespace pino
