// Text drawn into pictures (plain and smoothed) and the screen fades, on the
// offscreen main window with the fake event loop, so a fade's pauses show as
// time on its clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/fake_event_loop.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/canvas.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "../support/run_script.h"

namespace pino {
namespace {

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterDrawingCommands);
      AddHandlerRegistration(RegisterEffectCommands);
      return true;
    }();
    (void)registered;
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    frm.loop = &loop;
    window.AttachInterpreter(&frm);
    window.resize(320, 200);
    frm.base.fileName = "t.pnt";
  }

  bool Run(const std::string& source) {
    frm.stoppedByError = false;
    ErrorLog().Clear();
    test::RunScriptText(frm, source);
    if (frm.stoppedByError) ADD_FAILURE() << ErrorLog().Text();
    return !frm.stoppedByError;
  }

  QImage PictureOf(const std::string& name) {
    TObjNode* record = frm.base.parts.FindByName(name);
    auto* view = record ? dynamic_cast<TImageView*>(window.Parts().WidgetOf(record)) : nullptr;
    return view ? view->Picture().convertToFormat(QImage::Format_RGB32) : QImage();
  }

  QWidget* Button() { return window.Parts().WidgetOf(frm.base.parts.FindByName("釦")); }

  TfrmPino frm;
  FakeEventLoop loop;
  TMainWindow window{[] { return true; }};
};

// Image parts of 200 x 80 without a picture; 文字色 red, a font large
// enough to show the smoothing.
std::string TextSetup(const std::string& first, const std::string& second) {
  std::string setup = "文字色=「#FF0000」\r\n文字サイズ=20\r\n";
  for (const std::string& name : {first, second})
    setup += "「" + name + "」をイメージとして作成。\r\n" + name + "のWは200\r\n" + name + "のHは80\r\n";
  return setup;
}

TEST_F(EffectsTest, PlainTextLeavesOnlyTheTextColourAndTheBackground) {
  ASSERT_TRUE(Run(TextSetup("甲", "乙") + "甲の(5,5)へ「あいう」と文字表示。\r\n"));
  const QImage picture = PictureOf("甲");
  ASSERT_EQ(picture.size(), QSize(200, 80));
  int red = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y) & 0xFFFFFF;
      if (p == 0xFF0000) ++red;
      else ASSERT_EQ(p, 0xFFFFFFu) << x << "," << y;
    }
  }
  EXPECT_GT(red, 20);
}

TEST_F(EffectsTest, SmoothedTextMixesTheEdges) {
  ASSERT_TRUE(Run(TextSetup("甲", "乙") + "甲の(5,5)へ「あいう」と文字描画。\r\n"));
  const QImage picture = PictureOf("甲");
  int mixed = 0, touched = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      if ((p & 0xFFFFFF) != 0xFFFFFF) ++touched;
      // Towards red: red stays full, green and blue go down together.
      EXPECT_EQ(qRed(p), 255);
      EXPECT_EQ(qGreen(p), qBlue(p));
      if (qGreen(p) > 0 && qGreen(p) < 255) ++mixed;
    }
  }
  EXPECT_GT(touched, 20);
  EXPECT_GT(mixed, 5);
  // Nothing is drawn left of or above the point.
  for (int x = 0; x < 200; ++x) EXPECT_EQ(picture.pixel(x, 4) & 0xFFFFFF, 0xFFFFFFu);
  for (int y = 0; y < 80; ++y) EXPECT_EQ(picture.pixel(4, y) & 0xFFFFFF, 0xFFFFFFu);
}

// Two lines draw as the same lines drawn one by one, the second one step
// (1.2 times the height of "あ") lower, for both kinds of text.
TEST_F(EffectsTest, TheSecondLineStartsOneStepLower) {
  for (const std::string command : {"文字表示", "文字描画"}) {
    const std::string one = "一" + command, two = "二" + command;
    ASSERT_TRUE(Run(TextSetup(one, two) + one + "の(5,5)へ「あい\r\nう」と" + command + "。\r\n"));
    const int step = static_cast<int>(PrepareMainFont(frm).TextHeight(QStringLiteral("あ")) * 1.2);
    ASSERT_GT(step, 20);
    const std::string second = two + "の(5," + std::to_string(5 + step) + ")へ「う」と" + command + "。\r\n";
    ASSERT_TRUE(Run(two + "の(5,5)へ「あい」と" + command + "。\r\n" + second));
    const QImage together = PictureOf(one), apart = PictureOf(two);
    EXPECT_EQ(together, apart) << command;
    // The second line is there.
    EXPECT_NE(together.copy(0, 5 + step, 200, 80 - 5 - step), QImage(200, 75 - step, QImage::Format_RGB32))
        << command;
  }
}

// The main image as a fade leaves it: its picture and where it stands among
// the main window's children.
struct FadeResult {
  int lowest = 255, highest = 0;
  bool imageBelowButton = false;
};

FadeResult Inspect(TMainWindow& window, QWidget* button) {
  FadeResult result;
  TImageView* img = window.Parts().MainImage();
  const QImage picture = img->Picture().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      for (int c : {qRed(p), qGreen(p), qBlue(p)}) {
        result.lowest = std::min(result.lowest, c);
        result.highest = std::max(result.highest, c);
      }
    }
  }
  // Children are kept from the bottom of the stack to the top.
  const QObjectList& children = window.children();
  const auto image = std::find(children.begin(), children.end(), img);
  const auto buttonAt = std::find(children.begin(), children.end(), button);
  result.imageBelowButton = image < buttonAt && buttonAt != children.end();
  return result;
}

TEST_F(EffectsTest, FadesRunAllLevelsAndPutThePartsBackOnTop) {
  ASSERT_TRUE(Run("「#4080C0」で画面クリア\r\n「釦」をボタンとして作成。\r\n"));
  ASSERT_TRUE(Run("0で画面フェードアウト\r\n"));
  EXPECT_EQ(loop.Now(), 0);  // no pause at speed 0
  FadeResult out = Inspect(window, Button());
  EXPECT_LE(out.highest, 5);
  EXPECT_TRUE(out.imageBelowButton);
  EXPECT_EQ(window.Parts().MainImage()->Picture().size(), window.size());

  ASSERT_TRUE(Run("0で画面フェードイン\r\n"));
  FadeResult in = Inspect(window, Button());
  EXPECT_GE(in.lowest, 250);
  EXPECT_TRUE(in.imageBelowButton);

  // Speed 1: every one of the 26 levels pauses twice for 2 ms.
  ASSERT_TRUE(Run("「#4080C0」で画面クリア\r\n1で画面フェードアウト\r\n"));
  EXPECT_EQ(loop.Now(), 26 * 2 * 2);
}

TEST_F(EffectsTest, AStopRequestEndsASlowFade) {
  ASSERT_TRUE(Run("「#FFFFFF」で画面クリア\r\n「釦」をボタンとして作成。\r\n"));
  // The script is stopped 30 ms into a fade that would take 26 x 101 x 2 ms;
  // what follows the fade does not run.
  loop.StartSingleShot(30, [this] { frm.base.pc = ProgPos(); });
  ASSERT_TRUE(Run("100で画面フェードアウト\r\n「ここには来ない」を表示\r\n"));
  EXPECT_LE(loop.Now(), 32);
  // It ended within the first level, which leaves white as it is.
  EXPECT_EQ(window.Parts().MainImage()->Picture().pixel(300, 190) & 0xFFFFFF, 0xFFFFFFu);
  const FadeResult out = Inspect(window, Button());
  EXPECT_TRUE(out.imageBelowButton);
}

}  // namespace
}  // namespace pino
