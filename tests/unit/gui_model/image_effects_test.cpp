#include "gui/model/image_effects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pixels.h"

using namespace pino;
using namespace pino::test;

namespace {

TEST(ImageEffectsTest, Flips) {
  struct Case {
    int w, h;
    std::initializer_list<int> in;
    bool vertical;
    std::vector<int> out;
  };
  const Case cases[] = {
      {3, 2, {1, 2, 3, 4, 5, 6}, true, {4, 5, 6, 1, 2, 3}},
      {3, 2, {1, 2, 3, 4, 5, 6}, false, {3, 2, 1, 6, 5, 4}},
      {1, 3, {1, 2, 3}, true, {3, 2, 1}},  // odd height: the middle row stays
      {1, 4, {1, 2, 3, 4}, true, {4, 3, 2, 1}},
      {4, 1, {1, 2, 3, 4}, false, {4, 3, 2, 1}},
      {1, 1, {7}, false, {7}},
  };
  for (const Case& c : cases) {
    TPixelBuffer b = Grey(c.w, c.h, c.in);
    if (c.vertical) {
      FlipVertical(b.View());
    } else {
      FlipHorizontal(b.View());
    }
    EXPECT_EQ(Blues(b), c.out) << c.w << "x" << c.h << (c.vertical ? " vertical" : " horizontal");
  }
}

TEST(ImageEffectsTest, QuarterTurnClockwise) {
  // 3 x 2:  1 2 3      turned:  4 1
  //         4 5 6               5 2
  //                             6 3
  TPixelBuffer small = RotateRight(Grey(3, 2, {1, 2, 3, 4, 5, 6}).View());
  ASSERT_EQ(small.Width(), 2);
  ASSERT_EQ(small.Height(), 3);
  EXPECT_EQ(Blues(small), (std::vector<int>{4, 1, 5, 2, 6, 3}));

  // 100 x 50 gives 50 x 100: top-left goes to top-right, top-right to
  // bottom-right, bottom-right to bottom-left, bottom-left to top-left.
  TPixelBuffer b(100, 50);
  b.Pixel(0, 0)[0] = 10;
  b.Pixel(99, 0)[0] = 20;
  b.Pixel(99, 49)[0] = 30;
  b.Pixel(0, 49)[0] = 40;
  TPixelBuffer t = RotateRight(b.View());
  ASSERT_EQ(t.Width(), 50);
  ASSERT_EQ(t.Height(), 100);
  EXPECT_EQ(t.Pixel(49, 0)[0], 10);
  EXPECT_EQ(t.Pixel(49, 99)[0], 20);
  EXPECT_EQ(t.Pixel(0, 99)[0], 30);
  EXPECT_EQ(t.Pixel(0, 0)[0], 40);

  EXPECT_TRUE(RotateRight(TConstPixelView{}).Empty());
}

TEST(ImageEffectsTest, ColourTables) {
  struct Case {
    const char* name;
    TByteTable table;
    int in, out;
  };
  const Case cases[] = {
      {"negative", NegativeTable(), 0, 255},
      {"negative", NegativeTable(), 10, 245},
      {"solarise", SolarizeTable(), 127, 127},
      {"solarise", SolarizeTable(), 128, 127},  // 255 - 128
      {"solarise", SolarizeTable(), 255, 0},
      {"brightness +10", BrightnessTable(10), 250, 255},  // clamped
      {"brightness +10", BrightnessTable(10), 7, 17},
      {"brightness -10", BrightnessTable(-10), 5, 0},
      {"brightness 0", BrightnessTable(0), 99, 99},
      {"brightness 300", BrightnessTable(300), 99, 99},  // out of range: unchanged
      {"brightness -300", BrightnessTable(-300), 99, 99},
      {"brightness 255", BrightnessTable(255), 1, 255},
      {"gamma 2.2", GammaTable(2.2), 100, 100},  // neutral
      {"gamma 5", GammaTable(5), 100, 100},      // above 3.0
      {"gamma 0.5", GammaTable(0.5), 100, 100},  // below 0.75
      {"gamma 3", GammaTable(3.0), 255, 255},
      {"gamma 3", GammaTable(3.0), 0, 0},
      // 255 * (128 / 255)^(3 / 2.2) = 99.59... -> 100
      {"gamma 3", GammaTable(3.0), 128, 100},
      // Sepia with component 200: t(n) = 200 n >> 7 below 128, then
      // (127 - n) 200 >> 7 + 255 n >> 7; the ends are 0 and 253.
      {"sepia 200", SepiaTable(200), 0, 0},
      {"sepia 200", SepiaTable(200), 127, 198},  // 25400 >> 7
      {"sepia 200", SepiaTable(200), 128, 198},  // n = 0: 25400 >> 7 + 0
      {"sepia 200", SepiaTable(200), 255, 253},  // n = 127: 0 + 32385 >> 7
      {"sepia 0", SepiaTable(0), 127, 0},
      {"sepia 0", SepiaTable(0), 192, 127},  // n = 64: 0 + 16320 >> 7
  };
  for (const Case& c : cases) EXPECT_EQ(c.table[c.in], c.out) << c.name << " at " << c.in;
}

TEST(ImageEffectsTest, ColourStepsLeaveTheFourthByte) {
  TPixelBuffer b(2, 1);
  Fill(b, {0, 128, 250, 9});
  Negative(b.View());
  EXPECT_EQ(Px(b, 1, 0), (std::array<int, 4>{255, 127, 5, 9}));
  Solarize(b.View());
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{0, 127, 5, 9}));
  Brightness(b.View(), 300);
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{0, 127, 5, 9}));
  Brightness(b.View(), 130);
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{130, 255, 135, 9}));
  Gamma(b.View(), 2.2);
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{130, 255, 135, 9}));
}

TEST(ImageEffectsTest, Grayscale) {
  struct Case {
    std::array<int, 4> bgr, grey;
  };
  const Case cases[] = {
      {{0, 0, 255, 255}, {76, 76, 76, 255}},      // 7650 / 100 = 76.5: to the even 76
      {{0, 0, 5, 255}, {2, 2, 2, 255}},           // 1.5: to the even 2
      {{0, 255, 0, 255}, {150, 150, 150, 255}},   // 150.45
      {{255, 0, 0, 255}, {28, 28, 28, 255}},      // 28.05
      {{0, 1, 0, 255}, {1, 1, 1, 255}},           // 0.59
      {{255, 255, 255, 7}, {255, 255, 255, 7}},   // the fourth byte stays
      {{10, 20, 30, 255}, {22, 22, 22, 255}},     // (900 + 1180 + 110) / 100 = 21.9
  };
  for (const Case& c : cases) {
    TPixelBuffer b(1, 1);
    Fill(b, c.bgr);
    Grayscale(b.View());
    EXPECT_EQ(Px(b, 0, 0), c.grey) << c.bgr[0] << "," << c.bgr[1] << "," << c.bgr[2];
  }
}

TEST(ImageEffectsTest, SepiaUsesTheMeanLevel) {
  TPixelBuffer b(1, 1);
  Fill(b, {30, 60, 91, 255});  // l = 181 / 3 = 60
  Sepia(b.View(), TRgb{200, 100, 50});
  // Below 128: t(60) = c * 60 >> 7 -> blue 50: 23, green 100: 46, red 200: 93.
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{23, 46, 93, 255}));
}

TEST(ImageEffectsTest, EdgeDetect) {
  struct Case {
    const char* name;
    int w, h;
    std::initializer_list<int> in;
    std::vector<int> out;
  };
  const Case cases[] = {
      // 8 x 10 + 200 - 9 x 200 < 0
      {"bright centre", 3, 3, {10, 10, 10, 10, 200, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 8 x 50 + 10 - 90 = 320 -> 255
      {"dark centre", 3, 3, {50, 50, 50, 50, 10, 50, 50, 50, 50}, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
      // (1,1): 1+2+3+5+4+3+9+9+9 = 45 - 36 = 9; (2,1): 2+3+4+4+3+20+9+9+9 = 63 - 27 = 36
      {"ramp", 4, 3, {1, 2, 3, 4, 5, 4, 3, 20, 9, 9, 9, 9},
       {0, 0, 0, 0, 0, 9, 36, 0, 0, 0, 0, 0}},
      {"one row", 3, 1, {9, 9, 9}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TPixelBuffer b = Grey(c.w, c.h, c.in);
    EdgeDetect(b.View());
    EXPECT_EQ(Blues(b), c.out) << c.name;
  }
}

// The box blur as written out: every window read from the picture as it is
// being changed.
void NaiveBlur(TPixelBuffer& b, int r) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      int sum[3] = {0, 0, 0}, count = 0;
      for (int yy = y - r; yy <= y + r; ++yy)
        for (int xx = x - r; xx <= x + r; ++xx) {
          if (yy < 0 || xx < 0 || yy >= b.Height() || xx >= b.Width()) continue;
          ++count;
          for (int c = 0; c < 3; ++c) sum[c] += b.Pixel(xx, yy)[c];
        }
      for (int c = 0; c < 3; ++c) b.Pixel(x, y)[c] = static_cast<uint8_t>(sum[c] / count);
    }
}

TEST(ImageEffectsTest, Blur) {
  // Radius 1 on the row 0 90 180, in place: (0 + 90) / 2 = 45, then
  // (45 + 90 + 180) / 3 = 105, then (105 + 180) / 2 = 142 (not 45 90 135).
  TPixelBuffer row = Grey(3, 1, {0, 90, 180});
  Blur(row.View(), 1);
  EXPECT_EQ(Blues(row), (std::vector<int>{45, 105, 142}));

  for (int r : {0, -3}) {
    TPixelBuffer b = Grey(3, 1, {0, 90, 180});
    Blur(b.View(), r);
    EXPECT_EQ(Blues(b), (std::vector<int>{0, 90, 180})) << "radius " << r;
  }

  // The running sums give what the plain windows give, up to radii beyond
  // the picture.
  for (auto [w, h] : {std::pair{1, 1}, {5, 1}, {1, 6}, {7, 5}, {12, 9}}) {
    for (int r : {1, 2, 3, 6, 40}) {
      TPixelBuffer fast = Noise(w, h, 77 + w * h + r);
      TPixelBuffer slow(fast.View());
      Blur(fast.View(), r);
      NaiveBlur(slow, r);
      EXPECT_EQ(fast.Bytes(), slow.Bytes()) << w << "x" << h << " radius " << r;
    }
  }
}

TEST(ImageEffectsTest, Sharpen) {
  // 3 x 3, centre 100 among 50: s = 500, v = (1100 - 500) / 2 = 300 -> 255.
  // Amount 255: (255 x 255) >> 8 + 0 = 254. Amount 0: 0 + (100 x 255) >> 8 = 99.
  // Amount 128: (255 x 128) >> 8 + (100 x 127) >> 8 = 127 + 49.
  for (auto [amount, centre] : {std::pair{255, 254}, {0, 99}, {128, 176}}) {
    TPixelBuffer b = Grey(3, 3, {50, 50, 50, 50, 100, 50, 50, 50, 50});
    Sharpen(b.View(), amount);
    std::vector<int> expected(9, 50);
    expected[4] = centre;
    EXPECT_EQ(Blues(b), expected) << "amount " << amount;
  }
  // In place: (2,1) reads (1,1) already sharpened. (1,1): s = 7 x 50 + 200 =
  // 550, v = 275 -> 255, P = 254. (2,1): s = 7 x 50 + 254 + 100 = 704,
  // v = (1100 - 704) / 2 = 198, P = (198 x 255) >> 8 = 197.
  TPixelBuffer b = Grey(4, 3, {50, 50, 50, 50, 50, 100, 100, 50, 50, 50, 50, 50});
  Sharpen(b.View(), 255);
  EXPECT_EQ(Blues(b), (std::vector<int>{50, 50, 50, 50, 50, 254, 197, 50, 50, 50, 50, 50}));
}

TEST(ImageEffectsTest, TranslucentDraw) {
  EXPECT_EQ(TranslucentAlpha(50), 128);
  EXPECT_EQ(TranslucentAlpha(100), 256);
  EXPECT_EQ(TranslucentAlpha(33), 84);  // 84.48

  // A 2 x 2 source of 200 (X 255) onto a 3 x 3 destination of 0 (X 255);
  // alpha 128: (0 x 128 + 200 x 128) >> 8 = 100; X: 255 x 256 >> 8 = 255.
  TPixelBuffer src(2, 2);
  Fill(src, {200, 200, 200, 255});
  struct Case {
    const char* name;
    int x, y, alpha;
    std::vector<int> out;
  };
  const Case cases[] = {
      {"inside", 0, 0, 128, {100, 100, 0, 100, 100, 0, 0, 0, 0}},
      {"clipped left and top", -1, -1, 128, {100, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"clipped right", 2, 0, 128, {0, 0, 100, 0, 0, 100, 0, 0, 0}},
      {"clipped bottom", 1, 2, 128, {0, 0, 0, 0, 0, 0, 0, 100, 100}},
      {"outside", 3, 0, 128, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"outside left", -2, 0, 128, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"alpha 0", 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"alpha 300 is 255", 0, 0, 300, {199, 199, 0, 199, 199, 0, 0, 0, 0}},  // 200 x 255 >> 8
  };
  for (const Case& c : cases) {
    TPixelBuffer dst(3, 3);
    DrawTranslucent(dst.View(), c.x, c.y, src.View(), 2, 2, c.alpha);
    EXPECT_EQ(Blues(dst), c.out) << c.name;
    EXPECT_EQ(Px(dst, 1, 1)[3], 255) << c.name;
  }
  // Clipping at left and top offsets the source: its (1, 1) lands on (0, 0).
  TPixelBuffer marked = Grey(2, 2, {10, 20, 30, 40});
  TPixelBuffer dst(3, 3);
  DrawTranslucent(dst.View(), -1, -1, marked.View(), 2, 2, 255);
  EXPECT_EQ(Px(dst, 0, 0)[0], 39);  // 40 x 255 >> 8
  // All four bytes blend: X of 0 under X of 255 at alpha 128 gives 127.
  TPixelBuffer clear(1, 1);
  Fill(clear, {0, 0, 0, 0});
  DrawTranslucent(clear.View(), 0, 0, src.View(), 1, 1, 128);
  EXPECT_EQ(Px(clear, 0, 0), (std::array<int, 4>{100, 100, 100, 127}));
}

TEST(ImageEffectsTest, FixedRotation) {
  TPixelBuffer same = Noise(5, 4, 3);
  const TPixelBuffer before(same.View());
  RotateImageFixed(same.View(), 0);
  EXPECT_EQ(same.Bytes(), before.Bytes());

  // 90 degrees: C = 0, S = 1024, centre (1, 1): (x, y) goes to (2 - y, x).
  // 1 2 3      7 4 1
  // 4 5 6  ->  8 5 2
  // 7 8 9      9 6 3
  TPixelBuffer b = Grey(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  RotateImageFixed(b.View(), 90);
  EXPECT_EQ(Blues(b), (std::vector<int>{7, 4, 1, 8, 5, 2, 9, 6, 3}));

  // On 4 x 2 the turn leaves the picture where nothing lands: black. Centre
  // (2, 1): (x, y) goes to (3 - y, x - 1); only x 1 and 2 land inside.
  TPixelBuffer wide = Grey(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  RotateImageFixed(wide.View(), 90);
  EXPECT_EQ(Blues(wide), (std::vector<int>{0, 0, 6, 2, 0, 0, 7, 3}));
}

// Whole turns make no difference, however many: a huge angle lands where
// its remainder does (1e308 is 296 degrees past a whole turn) instead of
// overflowing into sizes and coordinates that are no numbers.
TEST(ImageEffectsTest, RotationsOfAnySizeTurnByTheirRemainder) {
  const struct {
    double degrees, same;
  } cases[] = {{450, 90}, {-630, -270}, {360.0 * 1e9 + 30, 30}, {1e308, 296}, {-1e308, -296}, {1.7e308, 152}};
  for (const auto& c : cases) {
    TPixelBuffer fixed = Noise(7, 5, 4), fixedSame(fixed.View());
    RotateImageFixed(fixed.View(), c.degrees);
    RotateImageFixed(fixedSame.View(), c.same);
    EXPECT_EQ(fixed.Bytes(), fixedSame.Bytes()) << c.degrees;

    const TPixelBuffer source = Noise(9, 4, 5);
    const TPixelBuffer turned = RotateBitmapByAngle(source.View(), c.degrees, TRgb{1, 2, 3});
    const TPixelBuffer turnedSame = RotateBitmapByAngle(source.View(), c.same, TRgb{1, 2, 3});
    EXPECT_EQ(turned.Width(), turnedSame.Width()) << c.degrees;
    EXPECT_EQ(turned.Height(), turnedSame.Height()) << c.degrees;
    EXPECT_EQ(turned.Bytes(), turnedSame.Bytes()) << c.degrees;
  }
}

TEST(ImageEffectsTest, FreeRotationMatchesTheGenerator) {
  // tests/data/pixels/make_goldens.py: 30 degrees on 9 x 7, the whole turned
  // picture on white and the picture cut back to its own size.
  const std::vector<TPixelBuffer> p = LoadPictures("rotate_30_9x7.txt");
  ASSERT_EQ(p.size(), 3u);
  const TPixelBuffer turned = RotateBitmapByAngle(p[0].View(), 30, TRgb{255, 255, 255});
  EXPECT_EQ(turned.Width(), p[1].Width());
  EXPECT_EQ(turned.Height(), p[1].Height());
  EXPECT_EQ(turned.Bytes(), p[1].Bytes());
  TPixelBuffer cut(p[0].View());
  RotateFree(cut.View(), 30);
  EXPECT_EQ(cut.Bytes(), p[2].Bytes());

  // 90 degrees on a wider picture keeps its size: the turned picture is cut.
  TPixelBuffer wide = Noise(6, 2, 9);
  RotateFree(wide.View(), 90);
  EXPECT_EQ(wide.Width(), 6);
  EXPECT_EQ(wide.Height(), 2);
}

TEST(ImageEffectsTest, GammaMatchesTheGenerator) {
  std::ifstream in(std::string(PINO_TEST_DATA) + "/pixels/gamma_1.1.txt");
  std::string tag, value;
  in >> tag >> value;
  ASSERT_EQ(value, "1.1");
  const TByteTable table = GammaTable(1.1);
  for (int i = 0; i < 256; ++i) {
    int expected = -1;
    in >> expected;
    EXPECT_EQ(table[i], expected) << "level " << i;
  }
}

TEST(ImageEffectsTest, AntialiasReduce) {
  // Small 3 x 3 of background 100; big 9 x 9. Small (1, 1) covers big
  // columns and rows 2 to 4, small (2, 2) covers 5 to 7.
  TPixelBuffer small = Grey(3, 3, {100, 100, 100, 100, 100, 100, 100, 100, 100});
  TPixelBuffer big(9, 9);
  for (int y = 2; y <= 4; ++y)
    for (int x = 2; x <= 4; ++x) big.Pixel(x, y)[0] = 255;  // (1, 1) fully covered
  for (int x = 5; x <= 7; ++x) big.Pixel(x, 6)[0] = 255;    // (2, 2) a third covered
  AntialiasReduce(small.View(), big.View(), TRgb{200, 0, 50});
  // Covered: a = 255: (100 x 1 + c x 255) >> 8 -> blue 50, green 0, red 199.
  EXPECT_EQ(Px(small, 1, 1), (std::array<int, 4>{50, 0, 199, 255}));
  // A third: a = 765 / 9 = 85: (100 x 171 + c x 85) >> 8 -> 83, 66, 133.
  EXPECT_EQ(Px(small, 2, 2), (std::array<int, 4>{83, 66, 133, 255}));
  // Nothing covered, and the first row and column: the background stays.
  EXPECT_EQ(Px(small, 2, 1), (std::array<int, 4>{100, 100, 100, 255}));
  EXPECT_EQ(Px(small, 0, 0), (std::array<int, 4>{100, 100, 100, 255}));
  EXPECT_EQ(Px(small, 1, 0), (std::array<int, 4>{100, 100, 100, 255}));
}

TEST(ImageEffectsTest, FadeLevels) {
  const std::vector<int> out = FadeOutLevels(), in = FadeInLevels();
  ASSERT_EQ(out.size(), 26u);
  EXPECT_EQ(out.front(), 255);
  EXPECT_EQ(out.back(), 5);
  ASSERT_EQ(in.size(), 26u);
  EXPECT_EQ(in.front(), 0);
  EXPECT_EQ(in.back(), 250);

  TPixelBuffer b(1, 1);
  Fill(b, {50, 150, 250, 9});
  ApplyFadeOutLevel(b.View(), 100);
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{50, 100, 100, 9}));
  ApplyFadeInLevel(b.View(), 70);
  EXPECT_EQ(Px(b, 0, 0), (std::array<int, 4>{70, 100, 100, 9}));
}

}  // namespace
