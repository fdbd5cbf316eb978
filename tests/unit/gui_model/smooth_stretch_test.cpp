#include "gui/model/smooth_stretch.h"

#include <gtest/gtest.h>

#include "pixels.h"

using namespace pino;
using namespace pino::test;

namespace {

TEST(SmoothStretchTest, CubicWeights) {
  struct Case {
    double t;
    std::array<int32_t, 4> w;
  };
  const Case cases[] = {
      {1.0, {0, 1 << 20, 0, 0}},  // on node 1
      // t = 1.5: -0.0625, 0.5625, 0.5625, -0.0625 of 2^20; -65536 + 0.5 cuts
      // toward zero to -65535.
      {1.5, {-65535, 589824, 589824, -65535}},
      // t = 1.25: -(0.25)(-0.75)(-1.75)/6 = -0.0546875 -> -57344 + 0.5 -> -57343;
      // 1.25(-0.75)(-1.75)/2 = 0.8203125 -> 860160; -1.25(0.25)(-1.75)/2 =
      // 0.2734375 -> 286720; 1.25(0.25)(-0.75)/6 = -0.0390625 -> -40959.
      {1.25, {-57343, 860160, 286720, -40959}},
  };
  for (const Case& c : cases) EXPECT_EQ(CubicWeights(c.t, 1 << 20), c.w) << "t " << c.t;
}

TEST(SmoothStretchTest, HandWorkedCases) {
  // 1 x 1 to 3 x 3: nine pixels of the source colour (weights 0, 2^20, 0, 0
  // on the one pixel).
  TPixelBuffer one(1, 1);
  Fill(one, {10, 128, 250, 255});
  SmoothStretchBitmap(one, 3, 3);
  ASSERT_EQ(one.Width(), 3);
  ASSERT_EQ(one.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(one, x, y), (std::array<int, 4>{10, 128, 250, 255}));

  // (10, 20, 30, 40) to 2: K = 2^21, (10 + 20) 2^18 + 2^17 times 2^21 >> 40
  // is 15; likewise 35.
  TPixelBuffer row = Grey(4, 1, {10, 20, 30, 40});
  SmoothStretchBitmap(row, 2, 1);
  EXPECT_EQ(Blues(row), (std::vector<int>{15, 35}));

  // The same down a column.
  TPixelBuffer column = Grey(1, 4, {10, 20, 30, 40});
  SmoothStretchBitmap(column, 1, 2);
  EXPECT_EQ(Blues(column), (std::vector<int>{15, 35}));

  // Enlarging keeps the first and last source columns exactly.
  TPixelBuffer ends = Grey(3, 1, {7, 200, 33});
  SmoothStretchBitmap(ends, 8, 1);
  ASSERT_EQ(ends.Width(), 8);
  EXPECT_EQ(ends.Pixel(0, 0)[0], 7);
  EXPECT_EQ(ends.Pixel(7, 0)[0], 33);

  // Black to white: between the two blacks the kernel dips below 0 and
  // between the two whites it rises above 255; both are clamped. p = x / 3:
  // columns 1 and 2 lie between 0 and 1, columns 7 and 8 between 2 and 3.
  TPixelBuffer edge = Grey(4, 1, {0, 0, 255, 255});
  SmoothStretchBitmap(edge, 10, 1);
  const std::vector<int> e = Blues(edge);
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(e[2], 0);
  EXPECT_EQ(e[7], 255);
  EXPECT_EQ(e[8], 255);
  EXPECT_EQ(e[9], 255);
  EXPECT_GT(e[4], 0);
  EXPECT_LT(e[4], 255);
}

TEST(SmoothStretchTest, SizesThatChangeNothing) {
  // The same size: untouched, even the fourth byte.
  TPixelBuffer b = Noise(5, 3, 1);
  b.Pixel(2, 1)[3] = 7;
  const TPixelBuffer before(b.View());
  SmoothStretchBitmap(b, 5, 3);
  EXPECT_EQ(b.Bytes(), before.Bytes());

  // Below 1 either way: an empty picture; an empty picture stays empty.
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-1, -1}}) {
    TPixelBuffer c = Noise(5, 3, 1);
    SmoothStretchBitmap(c, w, h);
    EXPECT_TRUE(c.Empty()) << w << "x" << h;
  }
  TPixelBuffer empty;
  SmoothStretchBitmap(empty, 4, 4);
  EXPECT_TRUE(empty.Empty());

  // A pass whose sizes do not fit does nothing.
  TPixelBuffer dst(2, 2);
  const TPixelBuffer blank(dst.View());
  EnlargeWidth(b.View(), dst.View(), {});
  ReduceHeight(b.View(), dst.View(), {});
  EXPECT_EQ(dst.Bytes(), blank.Bytes());
}

TEST(SmoothStretchTest, MatchesTheGenerator) {
  // tests/data/pixels/make_goldens.py, written from the description of the
  // passes: each file holds the input and the expected output.
  for (const char* name : {"stretch_7x5_to_13x9.txt", "stretch_13x9_to_4x3.txt"}) {
    const std::vector<TPixelBuffer> p = LoadPictures(name);
    ASSERT_EQ(p.size(), 2u) << name;
    TPixelBuffer b(p[0].View());
    SmoothStretch(b, p[1].Width(), p[1].Height(), [](int) {});
    ASSERT_EQ(b.Width(), p[1].Width()) << name;
    ASSERT_EQ(b.Height(), p[1].Height()) << name;
    EXPECT_EQ(b.Bytes(), p[1].Bytes()) << name;
    // Reading a picture owned elsewhere gives the same.
    EXPECT_EQ(SmoothStretched(p[0].View(), p[1].Width(), p[1].Height()).Bytes(), p[1].Bytes()) << name;
  }
}

TEST(SmoothStretchTest, ProgressStaysInRange) {
  // The throttle lets few reports through; whatever passes is 1 to 100 and
  // single-step passes (one row, one column) report without dividing by 0.
  std::vector<int> seen;
  const TStretchProgress record = [&](int p) { seen.push_back(p); };
  for (auto [w, h, nw, nh] : {std::array{1, 1, 1, 9}, {5, 1, 2, 1}, {1, 5, 1, 2}, {1, 1, 9, 1}, {300, 200, 40, 700}}) {
    TPixelBuffer b = Noise(w, h, 5);
    SmoothStretch(b, nw, nh, record);
    EXPECT_EQ(b.Width(), nw);
    EXPECT_EQ(b.Height(), nh);
  }
  for (int p : seen) {
    EXPECT_GE(p, 1);
    EXPECT_LE(p, 100);
  }
}

}  // namespace
