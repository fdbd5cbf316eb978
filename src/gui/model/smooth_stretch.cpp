/*
 * Resizes a picture in two separable passes, columns first and then rows. Enlarging uses four-tap
 * cubic interpolation with weights scaled by 2^20; reducing averages the source area under each
 * destination cell, with cell edges kept to 2^18 parts of a pixel. SmoothStretched chooses the
 * pass for each axis and skips an axis whose size stays the same; the width pass reports progress
 * from 0 and the height pass from 50. Every report goes through StretchProgressHook, which sends
 * at most one callback per 50 ms against a clock shared by all stretches.
 */
#include "gui/model/smooth_stretch.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace pino {

namespace {

// Cubic weights are fixed point with 2^20 as one.
constexpr int32_t kCubicScale = 1 << 20;
// One whole source pixel of area in the reduce passes.
constexpr int64_t kAreaOne = 1 << 18;

long long SteadyMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The monotonic clock keeps the throttle unaffected by changes to the wall clock.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Time of the last callback, or of the last reset by a 0 report.
long long lastReportMs = 0;  // shared by every stretch, as the throttle is

// Progress of step i out of n within the half starting at base: base + i *
// 100 / ((n - 1) * 2). A pass of a single step has nothing to divide: it is
// done at once, so it reports the end of its half.
void Report(int base, long long i, long long n, const TStretchProgress& progress) {
  if (!progress) return;
  const long long pct = n > 1 ? base + i * 100 / ((n - 1) * 2) : base + 50;
  StretchProgressHook(static_cast<int>(pct), progress);
}

// 0 below 0, 255 above 255 x 2^20, else v >> 20 (written without branches).
inline uint8_t CubicByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255 * kCubicScale) >> 20); }

// Where destination column (or row) k of n falls among the source's m: taps
// i - 1 .. i + 2 around trunc(p), clamped to the source, and their weights.
struct TTaps {
  // Byte offsets within a row for columns (stride 4), or row indices for rows (stride 1).
  int offset[4];
  std::array<int32_t, 4> w;
};

std::vector<TTaps> CubicTaps(int m, int n, int stride) {
  std::vector<TTaps> taps(n);
  for (int k = 0; k < n; ++k) {
    // The first and last destination positions land exactly on the first
    // and last source ones.
    const double p = static_cast<double>(m - 1) * k / (n - 1);
    const long long ip = static_cast<long long>(p);
    // The source pixel at trunc(p) is node 1 of nodes 0..3, so t lies in [1, 2). For p = 0.5, t =
    // 1.5 and the taps -1, 0, 1, 2 clamp to 0, 0, 1, 1.
    const double t = (p - static_cast<double>(ip)) + 1;
    taps[k].w = CubicWeights(t, kCubicScale);
    for (int j = 0; j < 4; ++j) {
      const long long idx = std::clamp<long long>(ip - 1 + j, 0, m - 1);
      taps[k].offset[j] = static_cast<int>(idx) * stride;
    }
  }
  return taps;
}

// Boundaries of the n destination cells over m source cells: b = m k / n
// split into the source index and its fraction in 2^18.
struct TBoundaries {
  std::vector<int> idx;
  std::vector<int64_t> frac;
  int64_t scale = 0;  // trunc(n / m * 2^22 + 0.5)
};

TBoundaries AreaBoundaries(int m, int n) {
  TBoundaries b;
  // Each cell's weights add up to m / n × 2^18, so multiplying by this and shifting by 40 leaves
  // the average.
  b.scale = static_cast<int64_t>(static_cast<double>(n) / m * 4194304 + 0.5);
  b.idx.resize(n + 1);
  b.frac.resize(n + 1);
  for (int k = 0; k <= n; ++k) {
    const double pos = static_cast<double>(m) * k / n;
    const long long i = static_cast<long long>(pos);
    b.idx[k] = static_cast<int>(i);
    // Example: m = 3, n = 2 gives boundaries 0, 1.5 and 3, that is idx 0, 1, 3 and frac 0, 131072,
    // 0.
    b.frac[k] = static_cast<int64_t>((pos - static_cast<double>(i)) * 262144 + 0.5);
  }
  return b;
}

// The shift by 40 removes both the 2^18 area scale and the 2^22 scale factor. The cap at 255
// catches a rounding overshoot.
uint8_t AreaByte(int64_t sum, int64_t scale) { return static_cast<uint8_t>(std::min<int64_t>((sum * scale) >> 40, 255)); }

}  // namespace

std::array<int32_t, 4> CubicWeights(double t, double scale) {
  return {
      static_cast<int32_t>(-(t - 1) * (t - 2) * (t - 3) / 6 * scale + 0.5),
      static_cast<int32_t>(t * (t - 2) * (t - 3) / 2 * scale + 0.5),
      static_cast<int32_t>(-t * (t - 1) * (t - 3) / 2 * scale + 0.5),
      static_cast<int32_t>(t * (t - 1) * (t - 2) / 6 * scale + 0.5),
  };
}

void StretchProgressHook(int percent, const TStretchProgress& callback) {
  if (!callback) return;
  const long long now = SteadyMs();
  // A 0 report starts a pass: it only resets the clock, so the first callback comes at least 50 ms
  // later.
  if (percent == 0) {
    lastReportMs = now;
    return;
  }
  if (now - lastReportMs >= 50) {
    callback(percent);
    lastReportMs = now;
  }
}

void EnlargeWidth(TConstPixelView src, TPixelView dst, const TStretchProgress& progress) {
  if (src.Empty() || dst.Empty() || dst.height != src.height || dst.width <= src.width) return;
  StretchProgressHook(0, progress);
  const std::vector<TTaps> taps = CubicTaps(src.width, dst.width, kPixelBytes);
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = dst.Row(y);
    for (const TTaps& t : taps) {
      const uint8_t* p0 = s + t.offset[0];
      const uint8_t* p1 = s + t.offset[1];
      const uint8_t* p2 = s + t.offset[2];
      const uint8_t* p3 = s + t.offset[3];
      for (int ch = 0; ch < 3; ++ch) {
        // 1 << 19 is half of 2^20, so the shift in CubicByte rounds to nearest.
        d[ch] = CubicByte((1 << 19) + p0[ch] * t.w[0] + p1[ch] * t.w[1] + p2[ch] * t.w[2] + p3[ch] * t.w[3]);
      }
      d[3] = 255;
      d += kPixelBytes;
    }
    Report(0, y, src.height, progress);
  }
}

void EnlargeHeight(TConstPixelView src, TPixelView dst, const TStretchProgress& progress) {
  if (src.Empty() || dst.Empty() || dst.width != src.width || dst.height <= src.height) return;
  // Gives 50 + 0, marking the start of the second half; it is still throttled.
  Report(50, 0, 2, progress);
  const std::vector<TTaps> taps = CubicTaps(src.height, dst.height, 1);
  for (int y = 0; y < dst.height; ++y) {
    const TTaps& t = taps[y];
    const uint8_t* r0 = src.Row(t.offset[0]);
    const uint8_t* r1 = src.Row(t.offset[1]);
    const uint8_t* r2 = src.Row(t.offset[2]);
    const uint8_t* r3 = src.Row(t.offset[3]);
    uint8_t* d = dst.Row(y);
    const int bytes = dst.width * kPixelBytes;
    // Every byte in one straight loop (it vectorises); the fourth bytes are
    // set afterwards.
    const int32_t w0 = t.w[0], w1 = t.w[1], w2 = t.w[2], w3 = t.w[3];
    // The X bytes are interpolated along with the colours and then overwritten.
    for (int i = 0; i < bytes; ++i) d[i] = CubicByte((1 << 19) + r0[i] * w0 + r1[i] * w1 + r2[i] * w2 + r3[i] * w3);
    for (int i = 3; i < bytes; i += kPixelBytes) d[i] = 255;
    Report(50, y, dst.height, progress);
  }
}

void ReduceWidth(TConstPixelView src, TPixelView dst, const TStretchProgress& progress) {
  if (src.Empty() || dst.Empty() || dst.height != src.height || dst.width > src.width) return;
  StretchProgressHook(0, progress);
  const TBoundaries b = AreaBoundaries(src.width, dst.width);
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < dst.width; ++x, d += kPixelBytes) {
      const int first = b.idx[x], last = b.idx[x + 1];
      const int64_t f0 = b.frac[x], f1 = b.frac[x + 1];
      // Each sum starts at half of one source pixel's weight as a rounding bias.
      int64_t sum[3] = {1 << 17, 1 << 17, 1 << 17};
      // A fraction that rounded up to a whole pixel means the first pixel lies outside this cell.
      if (f0 != kAreaOne) {
        const uint8_t* p = s + first * kPixelBytes;
        for (int ch = 0; ch < 3; ++ch) sum[ch] += p[ch] * (kAreaOne - f0);
      }
      for (int j = first + 1; j < last; ++j) {
        const uint8_t* p = s + j * kPixelBytes;
        for (int ch = 0; ch < 3; ++ch) sum[ch] += p[ch] * kAreaOne;
      }
      // The second test keeps a right edge at the end of the row from reading past it.
      if (f1 != 0 && last < src.width) {
        const uint8_t* p = s + last * kPixelBytes;
        for (int ch = 0; ch < 3; ++ch) sum[ch] += p[ch] * f1;
      }
      for (int ch = 0; ch < 3; ++ch) d[ch] = AreaByte(sum[ch], b.scale);
      d[3] = 255;
    }
    Report(0, y, src.height, progress);
  }
}

void ReduceHeight(TConstPixelView src, TPixelView dst, const TStretchProgress& progress) {
  if (src.Empty() || dst.Empty() || dst.width != src.width || dst.height > src.height) return;
  Report(50, 0, 2, progress);
  const TBoundaries b = AreaBoundaries(src.height, dst.height);
  const int bytes = src.width * kPixelBytes;
  // Running sums for every byte of one output row, filled from whole source rows.
  std::vector<int64_t> sum(bytes);
  auto add = [&](int row, int64_t weight) {
    const uint8_t* p = src.Row(row);
    for (int i = 0; i < bytes; ++i) sum[i] += p[i] * weight;
  };
  for (int y = 0; y < dst.height; ++y) {
    const int first = b.idx[y], last = b.idx[y + 1];
    const int64_t f0 = b.frac[y], f1 = b.frac[y + 1];
    // Reset for each output row, with the same rounding bias as ReduceWidth.
    std::fill(sum.begin(), sum.end(), 1 << 17);
    if (f0 != kAreaOne) add(first, kAreaOne - f0);
    for (int j = first + 1; j < last; ++j) add(j, kAreaOne);
    if (f1 != 0 && last < src.height) add(last, f1);
    uint8_t* d = dst.Row(y);
    for (int i = 0; i < bytes; i += kPixelBytes) {
      for (int ch = i; ch < i + 3; ++ch) d[ch] = AreaByte(sum[ch], b.scale);
      d[i + 3] = 255;
    }
    Report(50, y, dst.height, progress);
  }
}

TPixelBuffer SmoothStretched(TConstPixelView source, int width, int height, const TStretchProgress& progress) {
  if (source.Empty() || width < 1 || height < 1) return {};
  TPixelBuffer widthDone;
  TConstPixelView current = source;
  if (width != source.width) {
    widthDone = TPixelBuffer(width, source.height);
    // The sizes differ here, so this means strictly narrower.
    if (width <= source.width) {
      ReduceWidth(current, widthDone.View(), progress);
    } else {
      EnlargeWidth(current, widthDone.View(), progress);
    }
    current = widthDone.View();
  }
  // With no width pass, widthDone is empty and the source has to be copied into a buffer of its
  // own.
  if (height == current.height) return widthDone.Empty() ? TPixelBuffer(current) : std::move(widthDone);
  TPixelBuffer out(width, height);
  if (height <= current.height) {
    ReduceHeight(current, out.View(), progress);
  } else {
    EnlargeHeight(current, out.View(), progress);
  }
  return out;
}

void SmoothStretch(TPixelBuffer& bitmap, int width, int height, const TStretchProgress& progress) {
  if (bitmap.Empty()) return;
  // Same size: the bitmap is left as it is, and no progress is reported.
  if (width == bitmap.Width() && height == bitmap.Height()) return;
  // A width or height below 1 makes SmoothStretched return an empty buffer, which then replaces
  // the bitmap.
  bitmap = SmoothStretched(bitmap.View(), width, height, progress);
}

// Calls SmoothStretch without a progress argument.
void SmoothStretchBitmap(TPixelBuffer& bitmap, int width, int height) { SmoothStretch(bitmap, width, height); }

}  // namespace pino
