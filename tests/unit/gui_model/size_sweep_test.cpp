// Every routine on every picture size from 1 x 1 to 17 x 17 (and the stretch
// to every such size), on views whose rows are padded, so the sanitizer build
// catches any read or write outside a row or the picture.
#include <gtest/gtest.h>

#include "gui/model/image_effects.h"
#include "gui/model/smooth_stretch.h"
#include "pixels.h"

using namespace pino;
using namespace pino::test;

namespace {

constexpr int kMax = 17;

// A picture in memory of its own whose rows are longer than the picture, so
// the routines must use the stride.
struct TPadded {
  std::vector<uint8_t> bytes;
  TPixelView view;
  TPadded(const TPixelBuffer& b) : bytes(static_cast<std::size_t>(b.Height()) * (b.Width() + 3) * kPixelBytes, 0xAB) {
    view = {bytes.data(), b.Width(), b.Height(), static_cast<std::ptrdiff_t>(b.Width() + 3) * kPixelBytes};
    for (int y = 0; y < b.Height(); ++y) std::copy_n(b.Pixel(0, y), b.Width() * kPixelBytes, view.Row(y));
  }
  bool PaddingIntact() const {
    for (int y = 0; y < view.height; ++y)
      for (int i = view.width * kPixelBytes; i < view.stride; ++i)
        if (view.Row(y)[i] != 0xAB) return false;
    return true;
  }
};

TEST(SizeSweepTest, EffectsOnEverySize) {
  for (int w = 1; w <= kMax; ++w) {
    for (int h = 1; h <= kMax; ++h) {
      const TPixelBuffer source = Noise(w, h, w * 31 + h);
      TPadded p(source);
      const TPixelView v = p.view;
      FlipVertical(v);
      FlipHorizontal(v);
      EXPECT_EQ(RotateRight(v).Width(), h);
      Negative(v);
      Grayscale(v);
      Solarize(v);
      Brightness(v, 40);
      Gamma(v, 1.3);
      Sepia(v, TRgb{200, 150, 100});
      RotateFree(v, 30);
      EXPECT_FALSE(RotateBitmapByAngle(v, -135, TRgb{}).Empty());
      RotateImageFixed(v, 45);
      EdgeDetect(v);
      for (int r : {1, 2, 9, 100}) Blur(v, r);
      Sharpen(v, 200);
      ApplyFadeOutLevel(v, 5);
      ApplyFadeInLevel(v, 250);
      const TPixelBuffer other = Noise(5, 4, 2);
      for (auto [x, y] : {std::pair{-3, -2}, {0, 0}, {w - 2, h - 1}, {w, h}}) {
        DrawTranslucent(v, x, y, other.View(), 5, 4, 128);
        CopyPixels(v, x, y, other.View());
      }
      TPixelBuffer big = Noise(3 * w + 1, 3 * h, 4);
      AntialiasReduce(v, big.View(), TRgb{1, 2, 3});
      TPixelBuffer tooSmall = Noise(w, h, 4);
      AntialiasReduce(v, tooSmall.View(), TRgb{1, 2, 3});
      EXPECT_TRUE(p.PaddingIntact()) << w << "x" << h;
    }
  }
}

TEST(SizeSweepTest, StretchBetweenEverySize) {
  const TStretchProgress progress = [](int p) { EXPECT_TRUE(p >= 1 && p <= 100); };
  for (int w = 1; w <= kMax; ++w) {
    for (int h = 1; h <= kMax; ++h) {
      const TPixelBuffer source = Noise(w, h, w * 7 + h);
      const TPadded p(source);
      for (int nw = 1; nw <= kMax; ++nw) {
        for (int nh = 1; nh <= kMax; ++nh) {
          const TPixelBuffer out = SmoothStretched(p.view, nw, nh, progress);
          ASSERT_EQ(out.Width(), nw);
          ASSERT_EQ(out.Height(), nh);
        }
      }
    }
  }
}

}  // namespace
