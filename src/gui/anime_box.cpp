/*
 * Plays a list of pictures as an animation on a single-shot timer: Start rewinds to frame 0 and
 * arms the timer, each timeout runs Tick, which steps the index, wraps it, counts down repeats and
 * re-arms the timer, and Stop sets the index back to -1. paintEvent draws the frame ShownFrame
 * names, using the keyed copy when transparency is on, then the button bevel and the pressed
 * inversion. Entering and leaving the widget start and stop the looping wave and, in hover mode
 * (useButton2_), the animation itself. keyed_ is kept the same length as frames_ so both are
 * indexed alike.
 */
#include "gui/anime_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "gui/media.h"

namespace pino {

namespace {

// The frame with every pixel of its top-left pixel's colour made clear.
QImage Keyed(const QImage& frame) {
  // A null frame comes back null, so its keyed_ slot is null and paintEvent falls back to the
  // plain frame.
  if (frame.isNull()) return frame;
  QImage keyed = frame.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = keyed.pixel(0, 0);
  keyed.setAlphaChannel(keyed.createMaskFromColor(key, Qt::MaskOutColor));
  return keyed;
}

}  // namespace

TAnimeBox::TAnimeBox(QWidget* parent) : QWidget(parent) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  resize(100, 100);
}

void TAnimeBox::AddFrame(const QImage& frame) {
  frames_.push_back(frame);
  // A slot is pushed even when transparency is off, keeping keyed_ index-aligned with frames_.
  keyed_.push_back(transparent_ ? Keyed(frame) : QImage());
  update();
}

void TAnimeBox::ClearFrames() {
  // A running animation stops first: no tick may look for a frame that is
  // gone.
  Stop();
  frames_.clear();
  keyed_.clear();
}

void TAnimeBox::Start() {
  startedOnce_ = true;
  if (frames_.empty()) return;
  index_ = 0;
  // A negative interval is clamped to 0, which fires the timer as soon as the event loop is free.
  timer_.start(std::max(0, interval_));
  running_ = true;
  update();
}

void TAnimeBox::StopSound() {
  if (waveFile.empty() || !media) return;
  if (IMedia* m = media()) m->StopWave();
}

void TAnimeBox::Stop() {
  StopSound();
  // At -1, ShownFrame still paints frame 0.
  index_ = -1;
  timer_.stop();
  running_ = false;
  update();
}

void TAnimeBox::SetInterval(int ms) {
  interval_ = ms;
  // Only a timer already running is restarted, so the new interval applies at once; a stopped box
  // stays stopped.
  if (startedOnce_ && timer_.isActive()) timer_.start(std::max(0, interval_));
}

void TAnimeBox::SetTransparent(bool on) {
  transparent_ = on;
  for (size_t i = 0; i < frames_.size(); ++i) keyed_[i] = on ? Keyed(frames_[i]) : QImage();
  update();
}

void TAnimeBox::SetColor(const QColor& c) {
  color_ = c;
  update();
}

void TAnimeBox::SetUseButton(bool on) {
  useButton_ = on;
  update();
}

void TAnimeBox::SetUseButton2(bool on) {
  useButton2_ = on;
  // Hover mode stops here and waits for the mouse to enter before it runs.
  if (on) Stop();
}

// 0 means repeat without end, because Tick only counts down a positive repeatLeft_.
void TAnimeBox::SetRepeatTime(int n) { repeatTime_ = repeatLeft_ = n; }

void TAnimeBox::SetShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (!shown) Stop();
  else if (!useButton2_) Start();
  setVisible(shown);
}

void TAnimeBox::Tick() {
  // The timer is single-shot; it is re-armed at the end only on the paths that keep running.
  timer_.stop();
  if (frames_.empty()) {
    Stop();
    return;
  }
  // A button held down keeps its frame.
  if (!(useButton_ && held_)) {
    ++index_;
    if (index_ >= FrameCount()) {
      // In hover mode frame 0 plays once, then the loop runs from 1: with 3 frames, 0,1,2,1,2,...
      // With repeatTime 2, the first wrap leaves repeatLeft_ at 1 and the second stops the box.
      index_ = useButton2_ && FrameCount() >= 2 ? 1 : 0;
      if (repeatLeft_ > 0 && --repeatLeft_ == 0) {
        Stop();
        return;
      }
    }
  }
  update();
  timer_.start(std::max(0, interval_));
}

void TAnimeBox::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter painter(this);
  // The background colour shows through the keyed frame's clear pixels.
  if (transparent_) painter.fillRect(rect(), color_);
  const int shown = ShownFrame();
  if (shown >= 0) {
    const size_t i = static_cast<size_t>(shown);
    const QImage& frame = transparent_ && !keyed_[i].isNull() ? keyed_[i] : frames_[i];
    if (stretch) painter.drawImage(rect(), frame);
    else painter.drawImage(0, 0, frame);
  }
  // A raised bevel: dark on the bottom and right edges, light on the top and left.
  if (over_ && useButton_) {
    // The edge thickens with the width: 100 pixels wide gives 100/24+1 = 5.
    const int pen = width() / 24 + 1;
    painter.setPen(QPen(palette().color(QPalette::Dark), pen));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.setPen(QPen(palette().color(QPalette::Light), pen));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
  }
  if (held_ && (useButton_ || useButton2_)) {
    // A difference with white inverts every colour while the button is held.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(rect(), Qt::white);
  }
}

void TAnimeBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    held_ = true;
    update();
  }
  QWidget::mousePressEvent(event);
}

void TAnimeBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    held_ = false;
    update();
  }
  QWidget::mouseReleaseEvent(event);
}

void TAnimeBox::enterEvent(QEnterEvent* event) {
  if (shown_) {
    if (!waveFile.empty() && media)
      if (IMedia* m = media()) {
        // A sound that cannot play leaves the box silent.
        std::string error;
        // The error text is not read.
        m->PlayWave(waveFile, true, error);
      }
    if (useButton2_) {
      repeatLeft_ = repeatTime_;
      Start();
    } else {
      over_ = true;
      update();
    }
  }
  QWidget::enterEvent(event);
}

void TAnimeBox::leaveEvent(QEvent* event) {
  // The sound stops on every leave, whatever the mode.
  StopSound();
  if (useButton2_) {
    Stop();
  } else {
    over_ = false;
    update();
  }
  QWidget::leaveEvent(event);
}

}  // namespace pino
