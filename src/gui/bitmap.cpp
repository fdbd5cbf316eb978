/*
 * Keeps a declared bit depth on a 32-bit RGB QImage as a text entry, and reduces its colours to
 * match that depth. SetBitmapBits converts the image, reduces it and records the depth, while
 * DeclareBitmapBits only converts and records. ReduceColors chooses a 1-bit luminance threshold,
 * the 16-colour table or a 256-colour cube, and maps each pixel to its nearest entry through a
 * per-colour cache. NewPicture and RequirePicture turn a failed allocation into EOutOfMemory.
 */
#include "gui/bitmap.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/out_of_memory.h"

namespace pino {

namespace {

// The depth is stored as image text under this key, so it travels with the QImage when the image
// is copied.
constexpr const char* kBitsKey = "pinoBits";

const std::vector<QRgb>& VgaPalette() {
  static const std::vector<QRgb> palette = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
  };
  return palette;
}

// 6 x 6 x 6 levels in steps of 51 give 216 colours, and 40 greys bring the total to 256.
const std::vector<QRgb>& CubePalette() {
  static const std::vector<QRgb> palette = [] {
    std::vector<QRgb> p;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 40; ++i) {
      // Greys fall strictly between the cube's black and white: i=1 gives 275/41 = 6, and i=40
      // gives 10220/41 = 249.
      const int v = (i * 255 + 20) / 41;
      p.push_back(qRgb(v, v, v));
    }
    return p;
  }();
  return palette;
}

QRgb Nearest(QRgb c, const std::vector<QRgb>& palette) {
  QRgb best = palette.front();
  long bestDistance = -1;
  for (QRgb p : palette) {
    const long dr = qRed(c) - qRed(p), dg = qGreen(c) - qGreen(p), db = qBlue(c) - qBlue(p);
    const long d = dr * dr + dg * dg + db * db;
    // A strict less-than keeps the earliest of several equally near entries.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

void MapToPalette(QImage& image, const std::vector<QRgb>& palette) {
  std::unordered_map<QRgb, QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Alpha is forced opaque, so colours differing only in alpha share one cache entry.
      const QRgb c = row[x] | 0xFF000000u;
      auto it = seen.find(c);
      // Each distinct colour is searched once; repeats are served from the cache.
      if (it == seen.end()) it = seen.emplace(c, Nearest(c, palette)).first;
      row[x] = it->second;
    }
  }
}

}  // namespace

int BitmapBits(const QImage& image) {
  bool ok = false;
  const int bits = image.text(kBitsKey).toInt(&ok);
  // A missing or non-numeric entry reads as 0.
  return ok ? bits : 0;
}

void DeclareBitmapBits(QImage& image, int bits) {
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  image.setText(kBitsKey, QString::number(bits));
}

void SetBitmapBits(QImage& image, int bits) {
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  ReduceColors(image, bits);
  image.setText(kBitsKey, QString::number(bits));
}

void ReduceColors(QImage& image, int bits) {
  if (image.isNull() || bits > 8 || bits <= 0) return;
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  if (bits == 1) {
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Integer-weighted luminance: pure red gives 255*299/1000 = 76, below 128, so it becomes
        // black.
        const int luminance = (qRed(row[x]) * 299 + qGreen(row[x]) * 587 + qBlue(row[x]) * 114) / 1000;
        row[x] = luminance >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      }
    }
    return;
  }
  if (bits <= 4) {
    MapToPalette(image, VgaPalette());
    return;
  }
  // An image of 256 colours or fewer keeps them exactly.
  std::unordered_map<QRgb, bool> colours;
  // Counting stops at 257 colours, since that alone settles that the cube is needed.
  for (int y = 0; y < image.height() && colours.size() <= 256; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width() && colours.size() <= 256; ++x) colours.emplace(row[x] | 0xFF000000u, true);
  }
  if (colours.size() <= 256) return;
  MapToPalette(image, CubePalette());
}

QImage BlankBitmap(int width, int height, int color) {
  // Negative sizes are clamped to 0, which makes an empty image instead of an error.
  QImage image = NewPicture(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
  image.fill(RgbOfColorNumber(color));
  return image;
}

void RequirePicture(const QImage& image) {
  if (image.isNull()) throw EOutOfMemory();
}

QImage NewPicture(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  // A zero-sized image is legitimately null, so only an image with pixels is checked.
  if (width > 0 && height > 0) RequirePicture(image);
  return image;
}

}  // namespace pino
