// The pixel work behind the image effect commands, the translucent copy, the
// smoothed text and the screen fades: flips, turns, colour tables, 3 x 3 and
// box filters, all on rows of pixels (see pixel_view.h), never pixel by pixel
// through a canvas.
//
// Colour steps change blue, green and red and leave the fourth byte alone;
// flips and turns move whole pixels. nearest() below is round half to even.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gui/model/pixel_view.h"

namespace pino {

using TByteTable = std::array<uint8_t, 256>;

// Maps the blue, green and red bytes of every pixel through the table.
void ApplyByteTable(TPixelView bitmap, const TByteTable& table);
// One table per channel.
void ApplyByteTables(TPixelView bitmap, const TByteTable& blue, const TByteTable& green, const TByteTable& red);

TByteTable NegativeTable();  // 255 - i
TByteTable SolarizeTable();  // i up to 127, 255 - i from 128
// i + delta clamped to 0..255; the identity when delta is 0 or beyond +-255.
TByteTable BrightnessTable(int delta);
// nearest(255 * (i / 255)^(gamma / 2.2)); the identity when gamma is below
// 0.75, above 3.0 or exactly 2.2 (the neutral value).
TByteTable GammaTable(double gamma);
// Runs from black (0) to the component (127 and 128) and on towards white.
TByteTable SepiaTable(int component);

void FlipVertical(TPixelView bitmap);
void FlipHorizontal(TPixelView bitmap);
// A quarter turn clockwise: W x H gives H x W. An empty picture gives an
// empty buffer (the caller reports it).
TPixelBuffer RotateRight(TConstPixelView bitmap);

void Negative(TPixelView bitmap);
// g = nearest((30 red + 59 green + 11 blue) / 100) in every channel.
void Grayscale(TPixelView bitmap);
void Solarize(TPixelView bitmap);
void Brightness(TPixelView bitmap, int delta);
void Gamma(TPixelView bitmap, double gamma);
// Each pixel's mean level l = (b + g + r) / 3 becomes the colour's
// (tb(l), tg(l), tr(l)).
void Sepia(TPixelView bitmap, TRgb color);

// The source turned by degrees (clockwise on screen for a positive angle)
// about its centre onto a new picture just large enough to hold it; uncovered
// pixels take the background.
TPixelBuffer RotateBitmapByAngle(TConstPixelView source, double degrees, TRgb background);
// RotateBitmapByAngle drawn back at (0, 0) on a white background; the picture
// keeps its size, so what falls right of or below it is cut.
void RotateFree(TPixelView bitmap, double degrees);
// Turn about the centre (clockwise for a positive angle) in 2^10 fixed
// point; the picture keeps its size and pixels that no source pixel reaches
// become black.
void RotateImageFixed(TPixelView bitmap, double degrees);

// Each inner pixel becomes its 8 neighbours minus 8 times itself, clamped;
// the border becomes black.
void EdgeDetect(TPixelView bitmap);
// Box mean over (2r + 1)^2 clipped to the picture, in place from the top left
// (a window sees pixels already blurred above and to the left). A radius of
// 0 or less changes nothing.
void Blur(TPixelView bitmap, int radius);
// amount 0 to 255 (clamped): mixes (11 P - 3 x 3 sum) / 2 into each inner
// pixel, in place.
void Sharpen(TPixelView bitmap, int amount);

// alpha from a percentage: trunc(percent / 100 * 256); 50 gives 128.
double TranslucentAlpha(double percent);
// Blends the top-left w x h of source onto target at (x, y) with alpha (0
// draws nothing, above 255 counts as 255), all four bytes:
// d = (d (256 - alpha) + s alpha) >> 8. Clipped on every side.
void DrawTranslucent(TPixelView target, int x, int y, TConstPixelView source, int w, int h, int alpha);

// The reduction step of smoothed text: big holds white text on black at three
// times the size of small (small pixel (px, py) covers big 3px-1..3px+1,
// 3py-1..3py+1); each small pixel from (1, 1) on is mixed towards the font
// colour by the covered level. The first row and column stay as they are.
void AntialiasReduce(TPixelView small, TConstPixelView big, TRgb font);

// Screen fades: the levels in order (out: 255, 245, ... 5; in: 0, 10, ...
// 250), and one level applied to the snapshot (out lowers every colour byte
// to at most the level, in raises it to at least the level).
std::vector<int> FadeOutLevels();
std::vector<int> FadeInLevels();
void ApplyFadeOutLevel(TPixelView bitmap, int level);
void ApplyFadeInLevel(TPixelView bitmap, int level);

}  // namespace pino
