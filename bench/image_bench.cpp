// Pixel routine benchmark: flip, quarter turn, negative, greyscale, blur of
// radius 2, edge detection, sharpen and the smooth stretch up to 1.5 times
// and down to half, on a 4000 x 3000 picture, beside the nearest Pillow
// operations (image_peer.py next to this source, run with /usr/bin/python3
// when Pillow is there; bench/install-peers installs it). Only the operation
// is timed (not the copy of the picture it works on); figures are the best of
// three runs.
#include <unistd.h>

#include <ctime>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/model/image_effects.h"
#include "gui/model/smooth_stretch.h"

namespace {

// <chrono> holds a literal without a CP932 form under the project's
// execution character set.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr int kWidth = 4000, kHeight = 3000;

pino::TPixelBuffer Picture() {
  pino::TPixelBuffer b(kWidth, kHeight);
  unsigned seed = 7;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = b.Pixel(0, y);
    for (int x = 0; x < kWidth; ++x, p += pino::kPixelBytes)
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1103515245u + 12345u;
        p[c] = static_cast<uint8_t>(seed >> 16);
      }
  }
  return b;
}

struct Step {
  const char* name;
  const char* peer;
  std::function<void(pino::TPixelBuffer&)> run;
};

std::map<std::string, double> RunPeer(const std::string& peer) {
  std::map<std::string, double> ms;
  const std::string command =
      "/usr/bin/python3 " + peer + " " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return ms;
  char name[64];
  double value;
  while (std::fscanf(pipe, "%63s %lf", name, &value) == 2) ms[name] = value;
  pclose(pipe);
  return ms;
}

}  // namespace

int main() {
  using namespace pino;
  const std::vector<Step> steps = {
      {"flip", "ImageOps.flip", [](TPixelBuffer& b) { FlipVertical(b.View()); }},
      {"turn", "rotate(90, expand=True)", [](TPixelBuffer& b) { b = RotateRight(b.View()); }},
      {"negative", "ImageOps.invert", [](TPixelBuffer& b) { Negative(b.View()); }},
      {"greyscale", "convert(\"L\")", [](TPixelBuffer& b) { Grayscale(b.View()); }},
      {"blur2", "BoxBlur(2)", [](TPixelBuffer& b) { Blur(b.View(), 2); }},
      {"edge", "FIND_EDGES", [](TPixelBuffer& b) { EdgeDetect(b.View()); }},
      {"sharpen", "SHARPEN", [](TPixelBuffer& b) { Sharpen(b.View(), 128); }},
      {"enlarge", "resize 6000x4500 BICUBIC", [](TPixelBuffer& b) { SmoothStretchBitmap(b, 6000, 4500); }},
      {"reduce", "resize 2000x1500 BOX", [](TPixelBuffer& b) { SmoothStretchBitmap(b, 2000, 1500); }},
  };

  const TPixelBuffer picture = Picture();
  const std::string peer = (std::filesystem::path(__FILE__).parent_path() / "image_peer.py").string();
  const bool havePython = access("/usr/bin/python3", X_OK) == 0 && access(peer.c_str(), R_OK) == 0;
  const std::map<std::string, double> py = havePython ? RunPeer(peer) : std::map<std::string, double>{};

  std::printf("pixel routines on %d x %d (best of 3; ratio = python / pino, above 1 means pino is faster)\n", kWidth,
              kHeight);
  for (const Step& step : steps) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
      TPixelBuffer work(picture.View());
      const double t0 = NowMs();
      step.run(work);
      const double t = NowMs() - t0;
      best = run == 0 ? t : std::min(best, t);
    }
    std::printf("  %-10s pino %8.1f ms", step.name, best);
    const auto it = py.find(step.name);
    if (it != py.end()) {
      std::printf("   python %8.1f ms (%s)   ratio %6.2f", it->second, step.peer, it->second / best);
    }
    std::printf("\n");
  }
  if (py.empty()) std::printf("(no /usr/bin/python3 with Pillow or no %s: peer skipped)\n", peer.c_str());
  return 0;
}
