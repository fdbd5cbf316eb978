// The drawing commands on the offscreen main window: a fixed scene drawn by
// a script must equal the picture kept in tests/data pixel for pixel (set
// PINO_UPDATE_GOLDEN=1 to write it again after a deliberate change), and the
// colour reduction of bitmaps at 8 bits or less.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <string>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/bitmap.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "../support/run_script.h"

namespace pino {
namespace {

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterDrawingCommands);
      return true;
    }();
    (void)registered;
    frm.RegisterBuiltinWords();
    frm.windows = &window;
    window.AttachInterpreter(&frm);
    // The scene is drawn on a 640 x 400 surface: the window is shown so
    // that its drawing surface follows the size.
    window.resize(640, 400);
    window.show();
    frm.base.fileName = "t.pnt";
    frm.base.cursorX = frm.base.cursorY = 10;
  }

  bool Run(const std::string& source) {
    frm.stoppedByError = false;
    ErrorLog().Clear();
    test::RunScriptText(frm, source);
    if (frm.stoppedByError) ADD_FAILURE() << ErrorLog().Text();
    return !frm.stoppedByError;
  }

  TfrmPino frm;
  TMainWindow window{[] { return true; }};
};

TEST_F(DrawingTest, SceneEqualsTheGoldenPicture) {
  // No text: glyphs depend on the installed fonts.
  ASSERT_TRUE(Run("「#E0E0FF」で画面クリア\r\n"
                  "ペン太さ=1\r\nペン色=「#000080」\r\n塗り色=「#FFFF00」\r\n"
                  "(20,20)から(200,120)へ四角形\r\n"
                  "ペン色=「#FF0000」\r\n塗り色=「#00C000」\r\n"
                  "(220,20)から(400,120)へ円形\r\n"
                  "(420,20)から(600,120)へ(30,20)の角丸四角形\r\n"
                  "ペン太さ=4\r\nペン色=「#800080」\r\n"
                  "(20,140)から(600,160)へ線\r\n"
                  "ペン太さ=1\r\n「点破線」にペンスタイル設定\r\n"
                  "(20,180)から(600,260)へ線\r\n"
                  "「実線」にペンスタイル設定\r\n「斜め十字線」に塗りスタイル設定\r\n塗り色=「#0000FF」\r\n"
                  "「(50,280)\r\n(250,390)\r\n(20,390)」の多角形\r\n"
                  "「十字線」に塗りスタイル設定\r\n"
                  "(300,280)から(450,390)へ四角形\r\n"
                  "「べた」に塗りスタイル設定\r\nペン色=「#00FFFF」\r\n"
                  "(500,300)へ点描画\r\n(501,301)へ点描画\r\n"));
  const QImage scene = window.Parts().MainImage()->Picture().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(scene.size(), QSize(640, 400));
  const QString golden = QStringLiteral(PINO_TEST_DATA "/drawing/scene.png");
  if (qEnvironmentVariableIsSet("PINO_UPDATE_GOLDEN")) {
    ASSERT_TRUE(scene.save(golden));
  }
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expected.isNull()) << "missing " << golden.toStdString();
  ASSERT_EQ(expected.size(), scene.size());
  int differing = 0;
  for (int y = 0; y < scene.height(); ++y)
    for (int x = 0; x < scene.width(); ++x)
      if (scene.pixel(x, y) != expected.pixel(x, y) && differing++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " differs";
  EXPECT_EQ(differing, 0);
}

// A tab moves to the next multiple of タブ文字の個数 columns: "a", TAB, "b"
// shows as "a", seven spaces, "b".
TEST_F(DrawingTest, DisplayExpandsTabs) {
  ASSERT_TRUE(Run("(10,10)へ移動\r\n「a\tb」を表示\r\n(10,100)へ移動\r\n「a       b」を表示\r\n"
                  "(10,200)へ移動\r\n「a b」を表示\r\n"));
  const QImage& shown = window.Parts().MainImage()->Picture();
  const QImage tab = shown.copy(0, 10, 640, 60);
  EXPECT_EQ(tab, shown.copy(0, 100, 640, 60));
  EXPECT_NE(tab, shown.copy(0, 200, 640, 60));
}

TEST(BitmapTest, ColourReduction) {
  QImage image(3, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(250, 10, 10));
  image.setPixel(1, 0, qRgb(100, 100, 100));
  image.setPixel(2, 0, qRgb(200, 200, 200));
  QImage four = image;
  SetBitmapBits(four, 4);
  EXPECT_EQ(BitmapBits(four), 4);
  EXPECT_EQ(four.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(four.pixel(1, 0), qRgb(128, 128, 128));
  EXPECT_EQ(four.pixel(2, 0), qRgb(192, 192, 192));
  QImage one = image;
  SetBitmapBits(one, 1);
  EXPECT_EQ(one.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(one.pixel(2, 0), qRgb(255, 255, 255));
  // Few colours stay exact at 8 bits; many go to the cube and its greys.
  QImage eight = image;
  SetBitmapBits(eight, 8);
  EXPECT_EQ(eight.pixel(0, 0), qRgb(250, 10, 10));
  QImage many(300, 1, QImage::Format_RGB32);
  for (int x = 0; x < 300; ++x) many.setPixel(x, 0, qRgb(x % 256, x / 2 % 256, 7));
  SetBitmapBits(many, 8);
  EXPECT_EQ(many.pixel(255, 0), qRgb(255, 102, 0));
  EXPECT_EQ(many.pixel(0, 0), qRgb(0, 0, 0));
  // 24 bits keeps every colour.
  QImage full = many;
  full.setPixel(0, 0, qRgb(1, 2, 3));
  SetBitmapBits(full, 24);
  EXPECT_EQ(full.pixel(0, 0), qRgb(1, 2, 3));
}

}  // namespace
}  // namespace pino
