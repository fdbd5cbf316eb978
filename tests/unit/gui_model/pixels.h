// Small pictures for the pixel routine tests: build them from grey levels or
// colours, read pixels back, and load the generated expected pictures.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/model/pixel_view.h"

namespace pino::test {

// One grey level a pixel, row by row (blue = green = red = level, X = 255).
inline TPixelBuffer Grey(int w, int h, std::initializer_list<int> levels) {
  TPixelBuffer b(w, h);
  auto it = levels.begin();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w && it != levels.end(); ++x, ++it) {
      uint8_t* p = b.Pixel(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(*it);
    }
  return b;
}

// Blue levels of every pixel, row by row.
inline std::vector<int> Blues(const TPixelBuffer& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.Pixel(x, y)[0]);
  return out;
}

inline std::array<int, 4> Px(const TPixelBuffer& b, int x, int y) {
  const uint8_t* p = b.Pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

inline void Fill(TPixelBuffer& b, std::array<int, 4> bgrx) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      for (int c = 0; c < 4; ++c) b.Pixel(x, y)[c] = static_cast<uint8_t>(bgrx[c]);
}

// A deterministic picture of varied colours.
inline TPixelBuffer Noise(int w, int h, unsigned seed) {
  TPixelBuffer b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1103515245u + 12345u;
        b.Pixel(x, y)[c] = static_cast<uint8_t>(seed >> 16);
      }
  return b;
}

// Pictures of a file written by tests/data/pixels/make_goldens.py, in order
// ("input W H" / "output W H" followed by rows of BBGGRRXX).
inline std::vector<TPixelBuffer> LoadPictures(const std::string& name) {
  std::ifstream in(std::string(PINO_TEST_DATA) + "/pixels/" + name);
  std::vector<TPixelBuffer> pictures;
  std::string tag;
  int w = 0, h = 0;
  while (in >> tag >> w >> h) {
    TPixelBuffer b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::string hex;
        in >> hex;
        const unsigned long v = std::stoul(hex, nullptr, 16);
        for (int c = 0; c < 4; ++c) b.Pixel(x, y)[c] = static_cast<uint8_t>(v >> (24 - 8 * c));
      }
    pictures.push_back(std::move(b));
  }
  return pictures;
}

}  // namespace pino::test
