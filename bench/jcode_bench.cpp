// Code conversion speed on 1, 2 and 4 MB of mixed Shift_JIS text. The time
// per MB should stay flat as the size grows (every conversion is linear).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "textdata/jcode.h"

namespace {

// <chrono> does not compile with the CP932 execution character set (it
// holds a "µs" literal), so the clock is read directly.
double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string MakeText(size_t bytes) {
  // Kanji, kana, ASCII, half-width katakana and line breaks.
  const std::string line = "日本語のテキスト、ABC 123 ﾃｽﾄ ｶﾞｷﾞ 表示\\end ①～\r\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  while (!text.empty() && static_cast<unsigned char>(text.back()) >= 0x80) text.pop_back();  // no cut pair
  return text;
}

template <typename F>
void Measure(const char* name, double mb, F&& run) {
  size_t sink = 0;
  const int reps = 3;
  double best = 1e9;
  for (int r = 0; r < reps; ++r) {
    const double t0 = NowMs();
    sink += run().size();
    best = std::min(best, NowMs() - t0);
  }
  std::printf("%-14s %4.0f MB %9.2f ms %8.2f ms/MB  (%zu)\n", name, mb, best, best / mb, sink % 10);
}

}  // namespace

int main() {
  for (size_t mb : {1, 2, 4}) {
    const std::string sjis = MakeText(mb << 20);
    const std::string utf8 = pino::SjisToUtf8(sjis);
    const std::string b64 = pino::Base64Encode(sjis);
    const double m = static_cast<double>(mb);
    Measure("SjisToUtf8", m, [&] { return pino::SjisToUtf8(sjis); });
    Measure("Utf8ToSjis", m, [&] { return pino::Utf8ToSjis(utf8); });
    Measure("SjisToEuc", m, [&] { return pino::SjisToEuc(sjis); });
    Measure("SjisToJis", m, [&] { return pino::SjisToJis(sjis); });
    Measure("Base64Encode", m, [&] { return pino::Base64Encode(sjis); });
    Measure("Base64Decode", m, [&] { return pino::Base64Decode(b64); });
  }
  return 0;
}
