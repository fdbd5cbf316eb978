/*
 * Applies pixel effects to 4-byte blue, green, red pixels in views and buffers: per-channel lookup
 * tables, flips and rotations, neighbourhood filters, translucent drawing and fade steps. Table
 * effects build a 256-entry TByteTable and run it through ApplyByteTables, which leaves the fourth
 * byte alone. Most effects work in place on a TPixelView and return at once on an empty view.
 * RotateRight and RotateBitmapByAngle change the size and return a new TPixelBuffer.
 */
#include "gui/model/image_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pino {

namespace {

uint8_t ClampByte(long long v) { return static_cast<uint8_t>(std::clamp<long long>(v, 0, 255)); }

// Round half to even, for whole numbers n / d with n >= 0 and d > 0.
long long DivNearestEven(long long n, long long d) {
  long long q = n / d;
  const long long twice = 2 * (n % d);
  // With d = 100: n = 150 gives q = 1 with a remainder of exactly half, and q is odd, so the
  // result is 2. n = 250 gives q = 2, which is even, so it stays 2.
  if (twice > d || (twice == d && (q & 1))) ++q;
  return q;
}

TByteTable Identity() {
  TByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

// Whole turns are taken off first (exactly: fmod rounds nothing), so an
// angle of any size keeps its place on the circle instead of overflowing to
// infinity, whose sine and cosine are no numbers.
double Radians(double degrees) { return std::fmod(degrees, 360.0) * std::numbers::pi / 180; }

}  // namespace

void ApplyByteTable(TPixelView bitmap, const TByteTable& table) { ApplyByteTables(bitmap, table, table, table); }

// The fourth byte of each pixel is never touched, so alpha passes through unchanged.
void ApplyByteTables(TPixelView bitmap, const TByteTable& blue, const TByteTable& green, const TByteTable& red) {
  if (bitmap.Empty()) return;
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.width; ++x, p += kPixelBytes) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
}

TByteTable NegativeTable() {
  TByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(255 - i);
  return t;
}

TByteTable SolarizeTable() {
  TByteTable t{};
  // Values up to 127 stay as they are, and higher ones fold back, so 200 becomes 55 and the table
  // never exceeds 127.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i <= 127 ? i : 255 - i);
  return t;
}

TByteTable BrightnessTable(int delta) {
  // A delta of 0 or beyond ±255 returns the identity table. Otherwise each value is shifted and
  // clamped, so 250 + 10 gives 255.
  if (delta == 0 || delta > 255 || delta < -255) return Identity();
  TByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = ClampByte(i + delta);
  return t;
}

TByteTable GammaTable(double gamma) {
  // The negated range test also sends NaN to the identity table. The exponent is gamma / 2.2, so
  // gamma 1.1 gives 0.5, and 64 maps to 255 * sqrt(64 / 255), about 127.75, which rounds to 128.
  if (!(gamma >= 0.75 && gamma <= 3.0) || gamma == 2.2) return Identity();
  const double e = gamma / 2.2;
  TByteTable t{};
  for (int i = 0; i < 256; ++i) {
    const double v = std::nearbyint(255 * std::pow(i / 255.0, e));
    t[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  return t;
}

TByteTable SepiaTable(int component) {
  const int c = std::clamp(component, 0, 255);
  TByteTable t{};
  // The lower half ramps from 0 toward the component, and the upper half blends from it toward
  // white. With component 200, t[127] = 198, t[128] = 198 and t[255] = 253.
  for (int n = 0; n < 128; ++n) {
    t[n] = static_cast<uint8_t>((c * n) >> 7);
    t[n + 128] = ClampByte((((127 - n) * c) >> 7) + ((255 * n) >> 7));
  }
  return t;
}

void FlipVertical(TPixelView bitmap) {
  if (bitmap.Empty()) return;
  // One row of scratch space. Rows swap in pairs from both ends, so the middle row of an odd
  // height stays in place.
  std::vector<uint8_t> tmp(static_cast<std::size_t>(bitmap.width) * kPixelBytes);
  for (int top = 0, bottom = bitmap.height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(tmp.data(), bitmap.Row(top), tmp.size());
    std::memcpy(bitmap.Row(top), bitmap.Row(bottom), tmp.size());
    std::memcpy(bitmap.Row(bottom), tmp.data(), tmp.size());
  }
}

void FlipHorizontal(TPixelView bitmap) {
  if (bitmap.Empty()) return;
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* left = bitmap.Row(y);
    uint8_t* right = bitmap.Pixel(bitmap.width - 1, y);
    // Whole 4-byte pixels swap until the pointers meet, so the middle pixel of an odd width stays
    // in place.
    for (; left < right; left += kPixelBytes, right -= kPixelBytes) std::swap_ranges(left, left + kPixelBytes, right);
  }
}

TPixelBuffer RotateRight(TConstPixelView bitmap) {
  if (bitmap.Empty()) return {};
  const int w = bitmap.width, h = bitmap.height;
  // The output swaps the sides: w x h becomes h wide and w tall.
  TPixelBuffer out(h, w);
  // Destination row r, column h - 1 - c takes source row c, column r. Done
  // in square tiles so that both pictures are walked within the cache.
  constexpr int kTile = 32;
  const std::ptrdiff_t step = out.Stride();
  for (int c0 = 0; c0 < h; c0 += kTile) {
    for (int r0 = 0; r0 < w; r0 += kTile) {
      const int c1 = std::min(c0 + kTile, h), r1 = std::min(r0 + kTile, w);
      for (int c = c0; c < c1; ++c) {
        const uint8_t* src = bitmap.Pixel(r0, c);
        uint8_t* dst = out.Pixel(h - 1 - c, r0);
        // dst moves down one destination row per step while src moves right along one source row.
        for (int r = r0; r < r1; ++r, src += kPixelBytes, dst += step) std::memcpy(dst, src, kPixelBytes);
      }
    }
  }
  return out;
}

void Negative(TPixelView bitmap) { ApplyByteTable(bitmap, NegativeTable()); }

void Grayscale(TPixelView bitmap) {
  if (bitmap.Empty()) return;
  // The weighted sum runs from 0 to 25500; one table holds every rounding.
  static const std::vector<uint8_t> level = [] {
    std::vector<uint8_t> t(25501);
    for (int n = 0; n <= 25500; ++n) t[n] = ClampByte(DivNearestEven(n, 100));
    return t;
  }();
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.width; ++x, p += kPixelBytes) {
      // Red, green and blue weigh 30, 59 and 11 out of 100. Pure red 255 gives 7650, and 76.5
      // rounds half to even to 76.
      p[0] = p[1] = p[2] = level[30 * p[2] + 59 * p[1] + 11 * p[0]];
    }
  }
}

void Solarize(TPixelView bitmap) { ApplyByteTable(bitmap, SolarizeTable()); }

void Brightness(TPixelView bitmap, int delta) {
  // The same range test as BrightnessTable skips building a table that would change nothing.
  if (delta == 0 || delta > 255 || delta < -255) return;
  ApplyByteTable(bitmap, BrightnessTable(delta));
}

void Gamma(TPixelView bitmap, double gamma) {
  // The same range test as GammaTable skips the identity cases before a table is built.
  if (!(gamma >= 0.75 && gamma <= 3.0) || gamma == 2.2) return;
  ApplyByteTable(bitmap, GammaTable(gamma));
}

void Sepia(TPixelView bitmap, TRgb color) {
  if (bitmap.Empty()) return;
  const TByteTable tb = SepiaTable(color.b), tg = SepiaTable(color.g), tr = SepiaTable(color.r);
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.width; ++x, p += kPixelBytes) {
      // Lightness is the plain mean of the three channels, cut toward zero. Each channel then
      // looks up its own sepia table.
      const int l = (p[0] + p[1] + p[2]) / 3;
      p[0] = tb[l];
      p[1] = tg[l];
      p[2] = tr[l];
    }
  }
}

TPixelBuffer RotateBitmapByAngle(TConstPixelView source, double degrees, TRgb background) {
  if (source.Empty()) return {};
  const double a = Radians(degrees);
  const double c = std::cos(a);
  const double s = std::sin(a);
  const int w = source.width, h = source.height;
  // The output is the turned picture's bounding box plus one pixel. For 90 degrees on 4 x 2 the
  // cosine is near 0, so the output is 3 x 5.
  const int dw = static_cast<int>(std::nearbyint(std::fabs(h * s) + std::fabs(w * c))) + 1;
  const int dh = static_cast<int>(std::nearbyint(std::fabs(h * c) + std::fabs(w * s))) + 1;
  TPixelBuffer out(dw, dh);
  const uint8_t bg[kPixelBytes] = {background.b, background.g, background.r, 255};
  const int cx = dw / 2, cy = dh / 2;
  // The source position steps along each destination row; the sums are kept
  // in this order so that every build lands on the same pixels.
  double sx = w / 2.0 - cx * c - cy * s;
  double sy = h / 2.0 + cx * s - cy * c;
  for (int y = 0; y < dh; ++y) {
    uint8_t* dst = out.Pixel(0, y);
    for (int x = 0; x < dw; ++x, dst += kPixelBytes) {
      // Each output pixel takes the nearest source pixel under the inverse mapping, or the
      // background, whose alpha is 255, when that position falls outside the source.
      const double px = std::nearbyint(sx), py = std::nearbyint(sy);
      if (px >= 0 && px < w && py >= 0 && py < h) {
        std::memcpy(dst, source.Pixel(static_cast<int>(px), static_cast<int>(py)), kPixelBytes);
      } else {
        std::memcpy(dst, bg, kPixelBytes);
      }
      sx += c;
      sy -= s;
    }
    // At the end of a row, this undoes the dw steps taken along it and steps once down, keeping
    // both pictures' centres aligned.
    sx += s - dw * c;
    sy += c + dw * s;
  }
  return out;
}

void RotateFree(TPixelView bitmap, double degrees) {
  if (bitmap.Empty()) return;
  // The turned picture, on white, is copied back through CopyPixels starting at the bitmap's
  // top-left corner. The bitmap keeps its own size.
  const TPixelBuffer turned = RotateBitmapByAngle(bitmap, degrees, TRgb{255, 255, 255});
  CopyPixels(bitmap, 0, 0, turned.View());
}

void RotateImageFixed(TPixelView bitmap, double degrees) {
  if (bitmap.Empty()) return;
  const double a = Radians(degrees);
  // Cosine and sine are held in 10-bit fixed point, where 1024 stands for 1, so each source pixel
  // is sent forward about the centre using integer arithmetic only.
  const long long cs = static_cast<long long>(std::nearbyint(std::cos(a) * 1024));
  const long long sn = static_cast<long long>(std::nearbyint(std::sin(a) * 1024));
  const int w = bitmap.width, h = bitmap.height;
  const long long cx = w / 2, cy = h / 2;
  TPixelBuffer out(w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bitmap.Row(y);
    for (int x = 0; x < w; ++x, src += kPixelBytes) {
      // >> on a negative 64-bit value rounds toward minus infinity (floor).
      const long long dx = cx + (((x - cx) * cs - (y - cy) * sn) >> 10);
      const long long dy = cy + (((x - cx) * sn + (y - cy) * cs) >> 10);
      // Each source pixel lands on one destination or none. Destination pixels that no source hits
      // keep whatever out held when created, and only three bytes are copied per pixel.
      if (dx < 0 || dx >= w || dy < 0 || dy >= h) continue;
      std::memcpy(out.Pixel(static_cast<int>(dx), static_cast<int>(dy)), src, 3);
    }
  }
  CopyPixels(bitmap, 0, 0, out.View());
}

void EdgeDetect(TPixelView bitmap) {
  if (bitmap.Empty()) return;
  // Reads go to a copy, so pixels already changed never feed into their neighbours.
  const TPixelBuffer src(bitmap);
  const int w = bitmap.width, h = bitmap.height;
  for (int y = 0; y < h; ++y) {
    uint8_t* d = bitmap.Row(y);
    for (int x = 0; x < w; ++x, d += kPixelBytes) {
      // Border pixels have no full 3 x 3 block, so they become black.
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        d[0] = d[1] = d[2] = 0;
        continue;
      }
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j) {
          const uint8_t* row = src.Pixel(x - 1, y + j) + ch;
          sum += row[0] + row[kPixelBytes] + row[2 * kPixelBytes];
        }
        // The nine-pixel sum less nine times the centre equals the eight neighbours less eight
        // times the centre. Flat areas give 0, and a centre of 0 among neighbours of 10 gives 80.
        d[ch] = ClampByte(sum - 9 * src.Pixel(x, y)[ch]);
      }
    }
  }
}

void Blur(TPixelView bitmap, int radius) {
  if (bitmap.Empty() || radius <= 0) return;
  const int w = bitmap.width, h = bitmap.height;
  // Any radius of at least the longer side covers the whole picture.
  const int r = std::min(radius, std::max(w, h));
  // col[x * 3 + ch]: the sum of column x over the rows of the current window,
  // as the picture holds them now (rows above are already blurred).
  std::vector<long long> col(static_cast<std::size_t>(w) * 3, 0);
  // Seeds the column sums with rows 0 to r, which form the window of row 0.
  for (int y = 0; y <= std::min(r, h - 1); ++y) {
    const uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < w; ++x, p += kPixelBytes)
      for (int ch = 0; ch < 3; ++ch) col[x * 3 + ch] += p[ch];
  }
  // Every new value comes from the running sums, in which the rows above and the pixels to the
  // left already hold their new values.
  for (int y = 0; y < h; ++y) {
    // The row and column counts shrink near the edges, so the divisor is the window's true size.
    // With r = 1 at a corner that is 2 x 2 = 4.
    const long long rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
    long long sum[3] = {0, 0, 0};
    // The horizontal window of x = 0 spans columns 0 to r.
    for (int x = 0; x <= std::min(r, w - 1); ++x)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += col[x * 3 + ch];
    uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < w; ++x, p += kPixelBytes) {
      const long long count = rows * (std::min(w - 1, x + r) - std::max(0, x - r) + 1);
      for (int ch = 0; ch < 3; ++ch) {
        const int value = static_cast<int>(sum[ch] / count);
        // The pixel changes under the windows still to come on this row.
        const int delta = value - p[ch];
        p[ch] = static_cast<uint8_t>(value);
        col[x * 3 + ch] += delta;
        sum[ch] += delta;
      }
      // After pixel x, column x - r leaves the window and column x + r + 1 enters it, giving the
      // window of x + 1.
      if (x - r >= 0)
        for (int ch = 0; ch < 3; ++ch) sum[ch] -= col[(x - r) * 3 + ch];
      if (x + r + 1 < w)
        for (int ch = 0; ch < 3; ++ch) sum[ch] += col[(x + r + 1) * 3 + ch];
    }
    // Slide the column sums down a row: the top row leaves (blurred), the
    // next row below enters (not yet touched).
    if (y - r >= 0) {
      const uint8_t* q = bitmap.Row(y - r);
      for (int x = 0; x < w; ++x, q += kPixelBytes)
        for (int ch = 0; ch < 3; ++ch) col[x * 3 + ch] -= q[ch];
    }
    if (y + r + 1 < h) {
      const uint8_t* q = bitmap.Row(y + r + 1);
      for (int x = 0; x < w; ++x, q += kPixelBytes)
        for (int ch = 0; ch < 3; ++ch) col[x * 3 + ch] += q[ch];
    }
  }
}

void Sharpen(TPixelView bitmap, int amount) {
  if (bitmap.Empty()) return;
  // amount is clamped to 0-255. The new value mixes the sharpened and the original value with
  // weights k and 255 - k over 256.
  const int k = std::clamp(amount, 0, 255);
  const int keep = 255 - k;
  const int w = bitmap.width, h = bitmap.height;
  // The edge rows and columns are left as they are.
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      uint8_t* p = bitmap.Pixel(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        int s = 0;
        for (int j = -1; j <= 1; ++j) {
          const uint8_t* q = bitmap.Pixel(x - 1, y + j) + ch;
          s += q[0] + q[kPixelBytes] + q[2 * kPixelBytes];
        }
        // The sum includes the centre, so 11p - s is ten times the centre less its eight
        // neighbours, halved and clamped. The neighbours above and to the left have already been
        // changed in place.
        const int v = ClampByte((11 * p[ch] - s) / 2);  // C++ division halves toward zero
        p[ch] = static_cast<uint8_t>(((v * k) >> 8) + ((p[ch] * keep) >> 8));
      }
    }
  }
}

// Turns a percentage into a 0-256 weight, cut toward zero: 50 gives 128, and 100 gives 256, which
// DrawTranslucent caps at 255.
double TranslucentAlpha(double percent) { return std::trunc(percent / 100 * 256); }

void DrawTranslucent(TPixelView target, int x, int y, TConstPixelView source, int w, int h, int alpha) {
  if (target.Empty() || source.Empty() || alpha <= 0) return;
  // The source weighs a / 256 and the target (256 - a) / 256. With a capped at 255, the target
  // keeps a weight of at least 1.
  const int a = std::min(alpha, 255);
  const int b = 256 - a;
  w = std::min(w, source.width);
  h = std::min(h, source.height);
  // The drawn area is clipped to the target using 64-bit sums, so x + w cannot overflow. The
  // source is read at the same offset from (x, y).
  const long long left = std::max<long long>(x, 0);
  const long long top = std::max<long long>(y, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + w, target.width);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + h, target.height);
  if (left >= right || top >= bottom) return;
  const long long bytes = (right - left) * kPixelBytes;
  for (long long r = top; r < bottom; ++r) {
    uint8_t* d = target.Pixel(static_cast<int>(left), static_cast<int>(r));
    const uint8_t* s = source.Pixel(static_cast<int>(left - x), static_cast<int>(r - y));
    // Every byte of the pixel is blended, the fourth included.
    for (long long i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>((d[i] * b + s[i] * a) >> 8);
  }
}

void AntialiasReduce(TPixelView small, TConstPixelView big, TRgb font) {
  if (small.Empty() || big.Empty()) return;
  const int fontChannel[3] = {font.b, font.g, font.r};
  // Only small pixels whose 3 x 3 block lies inside big.
  const int w = std::min(small.width, (big.width - 2) / 3 + 1);
  const int h = std::min(small.height, (big.height - 2) / 3 + 1);
  // Row and column 0 are skipped because their block would start at -1. Small pixel (px, py) reads
  // big's 3 x 3 block centred on (3px, 3py).
  for (int py = 1; py < h; ++py) {
    for (int px = 1; px < w; ++px) {
      // level sums only the first byte, blue, of the nine pixels and then averages it. The font
      // colour is weighed by level / 256 against the existing pixel.
      int level = 0;
      for (int by = 3 * py - 1; by <= 3 * py + 1; ++by) {
        const uint8_t* q = big.Pixel(3 * px - 1, by);
        level += q[0] + q[kPixelBytes] + q[2 * kPixelBytes];
      }
      level /= 9;
      uint8_t* p = small.Pixel(px, py);
      for (int ch = 0; ch < 3; ++ch)
        p[ch] = static_cast<uint8_t>((p[ch] * (256 - level) + fontChannel[ch] * level) >> 8);
    }
  }
}

std::vector<int> FadeOutLevels() {
  std::vector<int> levels;
  // Gives 255, 245, ..., 5: 26 steps that never reach 0.
  for (int l = 255; l >= 1; l -= 10) levels.push_back(l);
  return levels;
}

std::vector<int> FadeInLevels() {
  std::vector<int> levels;
  // Gives 0, 10, ..., 250: 26 steps that never reach 255.
  for (int l = 0; l <= 255; l += 10) levels.push_back(l);
  return levels;
}

void ApplyFadeOutLevel(TPixelView bitmap, int level) {
  if (bitmap.Empty()) return;
  // Each channel is capped at the level, so stepping through FadeOutLevels darkens the picture
  // down to 5 at most.
  const uint8_t top = ClampByte(level);
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.width; ++x, p += kPixelBytes)
      for (int ch = 0; ch < 3; ++ch) p[ch] = std::min(p[ch], top);
  }
}

void ApplyFadeInLevel(TPixelView bitmap, int level) {
  if (bitmap.Empty()) return;
  // Each channel is raised to at least the level, so stepping through FadeInLevels lightens the
  // picture up to 250 at least.
  const uint8_t bottom = ClampByte(level);
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.width; ++x, p += kPixelBytes)
      for (int ch = 0; ch < 3; ++ch) p[ch] = std::max(p[ch], bottom);
  }
}

}  // namespace pino
