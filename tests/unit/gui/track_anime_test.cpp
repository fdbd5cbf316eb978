// The track box's drag geometry, the animation box driven tick by tick, and
// both as parts on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/pino.h"
#include "gui/anime_box.h"
#include "gui/main_window.h"
#include "gui/media.h"
#include "gui/part_layer.h"
#include "gui/track_box.h"

using namespace pino;

namespace {

// Handle numbers go clockwise from the top-left corner, 0 to 7, and 8 means the body. Each band is
// six pixels deep, so (5, 5) lies in the top-left square and (6, 6) is already body. The right and
// bottom bands run 34 to 39 across and 24 to 29 down.
TEST(TrackBoxGeometry, HandleBands) {
  // A 40 x 30 box: the middle squares start at 17 across and 12 down.
  struct Case {
    QPoint at;
    int handle;
  } const cases[] = {
      {{0, 0}, 0},   {{5, 5}, 0},   {{6, 6}, 8},   {{17, 0}, 1},  {{22, 5}, 1},  {{23, 0}, 8},
      {{34, 0}, 2},  {{39, 5}, 2},  {{33, 0}, 8},  {{39, 12}, 3}, {{34, 17}, 3}, {{39, 18}, 8},
      {{39, 29}, 4}, {{34, 24}, 4}, {{17, 29}, 5}, {{22, 24}, 5}, {{0, 29}, 6},  {{5, 24}, 6},
      {{0, 12}, 7},  {{5, 17}, 7},  {{0, 18}, 8},  {{20, 15}, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackHandleAt(QSize(40, 30), c.at), c.handle) << c.at.x() << "," << c.at.y();
}

// An edge follows the drag point, which is given in box coordinates. Handle 2 at (50, 6) makes the
// width 50 and moves the top down by 6 to 56, so the height becomes 30 - 6 = 24. On the right and
// bottom only a point at minus the size or beyond is refused, and a smaller overshoot clamps to
// zero: handle 2 at x -39 gives width 0. On the left and top a point reaching the far edge is
// refused: handle 0 at x 40.
TEST(TrackBoxGeometry, ResizeRulesTheirGuardsAndMoving) {
  const QRect box(100, 50, 40, 30);
  // An empty optional is what a refused drag returns.
  const std::optional<QRect> refused;
  struct Case {
    int handle;
    QPoint at;
    std::optional<QRect> result;
  } const cases[] = {
      {8, {12, 7}, QRect(102, 47, 40, 30)},  // moved by the distance from the press point (10, 10)
      {0, {5, 4}, QRect(105, 54, 35, 26)},   {0, {40, 4}, refused},  {0, {5, 30}, refused},
      {1, {3, 6}, QRect(100, 56, 40, 24)},   {1, {3, 30}, refused},
      {2, {50, 6}, QRect(100, 56, 50, 24)},  {2, {50, 30}, refused}, {2, {-40, 6}, refused},
      {2, {-39, 6}, QRect(100, 56, 0, 24)},  // past the left edge: no negative width
      {3, {45, 10}, QRect(100, 50, 45, 30)}, {3, {-5, 10}, QRect(100, 50, 0, 30)}, {3, {45, 30}, refused},
      {4, {20, 10}, QRect(100, 50, 20, 10)}, {4, {-10, -5}, QRect(100, 50, 0, 0)},
      {4, {-40, 5}, refused},                {4, {5, -30}, refused},
      {5, {0, 12}, QRect(100, 50, 40, 12)},  {5, {0, -29}, QRect(100, 50, 40, 0)}, {5, {0, -30}, refused},
      {6, {4, 20}, QRect(104, 50, 36, 20)},  {6, {4, -3}, QRect(104, 50, 36, 0)},
      {6, {40, 20}, refused},                {6, {4, -30}, refused},
      {7, {-6, 0}, QRect(94, 50, 46, 30)},   {7, {40, 0}, refused},
  };
  for (const Case& c : cases) {
    // The press point (10, 10) matters only when moving: handle 8 shifts the box by the drag point
    // minus the press point.
    const std::optional<QRect> r = TrackDragRect(c.handle, c.at, QPoint(10, 10), box);
    EXPECT_EQ(r, c.result) << "handle " << c.handle << " at " << c.at.x() << "," << c.at.y();
  }
}

// With sizing switched off the handles are no handles: a drag from one
// moves the box.
TEST(TrackBoxWidget, WithoutSizingEveryDragMoves) {
  QWidget parent;
  parent.resize(300, 300);
  auto* track = new TTrackBox(&parent);
  // At 105 x 105 the middle handles lie around 52 and the far bands run 99 to 104, which the
  // cursor points below rely on.
  track->setGeometry(20, 20, 105, 105);
  std::vector<bool> changes;
  // The callback gets true after a resize and false after a move, as the last check expects.
  track->onTrackChange = [&](bool resized) { changes.push_back(resized); };
  auto mouse = [&](QEvent::Type type, QPoint at) {
    // Press and move report the left button held and release reports none, as in a real drag.
    QMouseEvent e(type, QPointF(at), track->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(track, &e);
  };
  auto drag = [&](QPoint from, QPoint to) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
  };
  // The cursor shows what a handle does.
  const std::pair<QPoint, Qt::CursorShape> cursors[] = {
      {{2, 2}, Qt::SizeFDiagCursor}, {{52, 2}, Qt::SizeVerCursor},   {{102, 2}, Qt::SizeBDiagCursor},
      {{102, 52}, Qt::SizeHorCursor}, {{102, 102}, Qt::SizeFDiagCursor}, {{52, 102}, Qt::SizeVerCursor},
      {{2, 102}, Qt::SizeBDiagCursor}, {{2, 52}, Qt::SizeHorCursor},  {{52, 52}, Qt::ArrowCursor}};
  // Hovering with no button only sets the cursor: diagonal arrows at the corners, straight ones on
  // the edges, the plain arrow on the body.
  for (const auto& [at, shape] : cursors) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), track->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(track, &e);
    EXPECT_EQ(track->cursor().shape(), shape) << at.x() << "," << at.y();
  }
  // Hover moves report no change.
  EXPECT_TRUE(changes.empty());
  // From the bottom-right handle, the point (92, 97) becomes the new width and height while the
  // top-left stays at (20, 20).
  drag({102, 102}, {92, 97});
  EXPECT_EQ(track->geometry(), QRect(20, 20, 92, 97));
  track->trackSizeEnable = false;
  // With sizing off, the same drag moves the box by (10, 5), from (20, 20) to (30, 25), and keeps
  // its 92 x 97 size.
  drag({92, 97}, {102, 102});
  EXPECT_EQ(track->geometry(), QRect(30, 25, 92, 97));
  // The inner rectangle lies 2 pixels inside on every side: 92 - 4 = 88 and 97 - 4 = 93.
  EXPECT_EQ(track->InnerRect(), QRect(32, 27, 88, 93));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Records what the box asks of the sound.
class FakeMedia : public IMedia {
 public:
  // Calls are kept in order as "play <path>", with " loop" added for a looping play, or as "stop".
  std::vector<std::string> calls;
  bool PlayWave(const std::string& path, bool loop, std::string&) override {
    calls.push_back("play " + path + (loop ? " loop" : ""));
    // It always reports success and never touches the error text.
    return true;
  }
  void StopWave() override { calls.push_back("stop"); }
  std::unique_ptr<IMediaPlayer> CreatePlayer() override { return nullptr; }
  void Beep() override {}
};

class AnimeBoxTest : public ::testing::Test {
 protected:
  // The box is never shown; every event is sent to it directly.
  TAnimeBox box;
  FakeMedia fake;

  void SetUp() override {
    // The media backend is looked up through a callable each time it is needed, so a test can swap
    // it, as the sound test does with one that returns null.
    box.media = [this] { return &fake; };
    // Ticks come from the test only.
    box.SetInterval(1000000);
    // There are three solid frames: index 0 red, 1 green and 2 blue.
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
      QImage frame(8, 8, QImage::Format_RGB32);
      frame.fill(c);
      box.AddFrame(frame);
    }
  }
  void Enter() {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&box, &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&box, &e);
  }
  void Button(QEvent::Type type) {
    // The left button counts as held only in the press event.
    QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &e);
  }
  // Advances the animation n times by hand and records the frame index after each tick.
  std::vector<int> Ticks(int n) {
    std::vector<int> shown;
    for (int i = 0; i < n; ++i) {
      box.Tick();
      shown.push_back(box.CurrentFrame());
    }
    return shown;
  }
};

TEST_F(AnimeBoxTest, HoverModeCyclesPastTheFirstFrameAndStopsAfterItsPasses) {
  // In hover mode the box runs only while the mouse is over it, and its cycle skips frame 0, which
  // is shown at rest.
  box.SetUseButton2(true);
  EXPECT_FALSE(box.Running());
  EXPECT_EQ(box.ShownFrame(), 0);
  Enter();
  EXPECT_TRUE(box.Running());
  EXPECT_EQ(Ticks(5), (std::vector<int>{1, 2, 1, 2, 1}));
  Leave();
  EXPECT_FALSE(box.Running());
  EXPECT_EQ(box.ShownFrame(), 0);

  // Two passes, then it stops, showing the first frame; entering again
  // reloads the count.
  box.SetRepeatTime(2);
  // With a repeat count of 2, four ticks make two passes over frames 1 and 2, and the fifth tick
  // stops the box.
  for (int round = 0; round < 2; ++round) {
    Enter();
    EXPECT_EQ(Ticks(4), (std::vector<int>{1, 2, 1, 2}));
    box.Tick();
    EXPECT_FALSE(box.Running());
    EXPECT_EQ(box.ShownFrame(), 0);
    Leave();
  }
}

TEST_F(AnimeBoxTest, AButtonKeepsItsFrameWhileHeld) {
  // In button mode frame 0 is part of the cycle, as the ticks 2, 0 after the release show.
  box.SetUseButton(true);
  box.Start();
  EXPECT_EQ(Ticks(1), std::vector<int>{1});
  // While the press lasts, ticks keep frame 1, yet the box stays running.
  Button(QEvent::MouseButtonPress);
  EXPECT_EQ(Ticks(2), (std::vector<int>{1, 1}));
  EXPECT_TRUE(box.Running());
  // Pressed, the green frame shows inverted.
  EXPECT_EQ(box.grab().toImage().pixel(2, 2) & 0xFFFFFF, 0xFF00FFu);
  Button(QEvent::MouseButtonRelease);
  EXPECT_EQ(Ticks(2), (std::vector<int>{2, 0}));
  // Without the button look, holding does not pause it.
  box.SetUseButton(false);
  Button(QEvent::MouseButtonPress);
  EXPECT_EQ(Ticks(1), std::vector<int>{1});
  Button(QEvent::MouseButtonRelease);
}

// With no frames, both frame indices read -1 and Start leaves the box stopped.
TEST_F(AnimeBoxTest, NoFramesNothingRuns) {
  box.Start();
  box.Tick();
  // Clearing the frames of a running animation stops it; a tick already
  // due finds nothing to show and stays stopped.
  box.ClearFrames();
  EXPECT_FALSE(box.Running());
  box.Tick();
  EXPECT_FALSE(box.Running());
  EXPECT_EQ(box.ShownFrame(), -1);
  box.Start();
  EXPECT_FALSE(box.Running());
  EXPECT_EQ(box.CurrentFrame(), -1);
  box.grab();  // paints without a frame
}

TEST_F(AnimeBoxTest, TheSoundLoopsWhileTheMouseIsOver) {
  Enter();
  Leave();
  EXPECT_TRUE(fake.calls.empty());
  // The non-ASCII name reaches PlayWave unchanged, as the recorded call shows.
  box.waveFile = "効果音.wav";
  Enter();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"play 効果音.wav loop"}));
  Leave();
  EXPECT_EQ(fake.calls.back(), "stop");
  // No backend: silent, and nothing fails.
  box.media = [] { return static_cast<IMedia*>(nullptr); };
  Enter();
  Leave();
}

// The frame's top-left colour, red, is its transparent one. With transparency on, those pixels
// show the box colour green, while the blue centre pixel stays blue.
TEST_F(AnimeBoxTest, TransparentFramesLetTheColourThroughTheirTopLeftColour) {
  QImage frame(8, 8, QImage::Format_RGB32);
  frame.fill(Qt::red);
  frame.setPixel(4, 4, qRgb(0, 0, 255));
  box.ClearFrames();
  box.AddFrame(frame);
  // Sizing the box to the frame makes grabbed pixels match frame pixels one to one.
  box.resize(8, 8);
  box.SetColor(Qt::green);
  box.SetTransparent(true);
  const QImage shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(shot.pixel(4, 4) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
