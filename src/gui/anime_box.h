// The アニメ part's control: pictures shown one after another on a timer.
// It can act as a button that pauses while pressed, or run only while the
// mouse is over it (hover mode), and play a sound while the mouse is over
// it.
#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pino {

class IMedia;

class TAnimeBox : public QWidget {
 public:
  explicit TAnimeBox(QWidget* parent = nullptr);
  void AddFrame(const QImage& frame);
  void ClearFrames();
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // -1 while stopped.
  int CurrentFrame() const { return index_; }
  // The frame painted: the current one, or the first while stopped.
  int ShownFrame() const { return frames_.empty() ? -1 : std::max(index_, 0); }
  void Start();
  void Stop();
  bool Running() const { return running_; }
  // One step of the animation; the timer calls it after each interval.
  void Tick();

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool stretch = false;
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  bool UseButton() const { return useButton_; }
  bool UseButton2() const { return useButton2_; }
  void SetUseButton(bool on);
  void SetUseButton2(bool on);
  int RepeatTime() const { return repeatTime_; }
  void SetRepeatTime(int n);
  // The wave played, looping, while the mouse is over the box.
  std::string waveFile;
  // Where the sound goes; null (or giving null): no sound.
  std::function<IMedia*()> media;
  bool Shown() const { return shown_; }
  void SetShown(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void StopSound();
  std::vector<QImage> frames_;
  // The frames with their top-left colour let through, for 透過処理.
  std::vector<QImage> keyed_;
  int index_ = -1;
  QTimer timer_;
  bool running_ = false;
  bool startedOnce_ = false;
  int interval_ = 300;
  bool transparent_ = false;
  QColor color_ = Qt::white;
  bool useButton_ = false;
  bool useButton2_ = false;
  int repeatTime_ = 0;
  int repeatLeft_ = 0;
  bool shown_ = true;
  bool over_ = false;
  bool held_ = false;
};

}  // namespace pino
