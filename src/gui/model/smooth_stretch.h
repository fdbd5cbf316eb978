// Resizing with smoothing, in two separable passes (width, then height).
// Enlarging a dimension interpolates with 4-tap cubic (Lagrange) weights in
// 2^20 fixed point; reducing it averages the covered source pixels by area in
// 2^18 fixed point. Pixels are integer work throughout; floating point only
// places each destination column or row in the source, once per column or
// row. Blue, green and red are resized; the fourth byte of the result is 255.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "gui/model/pixel_view.h"

namespace pino {

// Called with a percentage (0 to 100) while a stretch runs, at most once
// every 50 ms.
using TStretchProgress = std::function<void(int percent)>;

// Weights of the four nodes at 0, 1, 2, 3 for a position t in [1, 2), each
// trunc(weight * scale + 0.5); with scale 2^20 their sum is about 2^20.
std::array<int32_t, 4> CubicWeights(double t, double scale);

// The throttle shared by every stretch: 0 restarts the clock; any other
// percent reaches the callback when 50 ms have passed since the last report.
void StretchProgressHook(int percent, const TStretchProgress& callback);

// The passes. The width passes keep the height (dst.height = src.height), the
// height passes the width; enlarging needs a larger destination, reducing one
// no larger than the source. A pass with mismatched sizes does nothing.
void EnlargeWidth(TConstPixelView src, TPixelView dst, const TStretchProgress& progress);
void EnlargeHeight(TConstPixelView src, TPixelView dst, const TStretchProgress& progress);
void ReduceWidth(TConstPixelView src, TPixelView dst, const TStretchProgress& progress);
void ReduceHeight(TConstPixelView src, TPixelView dst, const TStretchProgress& progress);

// Resizes the picture in place. A dimension already at its size skips its
// pass (a stretch to the same size leaves the picture untouched); a size
// below 1 either way leaves an empty picture; an empty picture stays as it is.
void SmoothStretch(TPixelBuffer& bitmap, int width, int height, const TStretchProgress& progress = {});
// The form every caller uses: no progress.
void SmoothStretchBitmap(TPixelBuffer& bitmap, int width, int height);
// The same, reading a picture owned elsewhere and returning the result.
TPixelBuffer SmoothStretched(TConstPixelView source, int width, int height, const TStretchProgress& progress = {});

}  // namespace pino
