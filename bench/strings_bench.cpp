// Shift_JIS string routines on 1, 2 and 4 MB texts. The time per MB should
// stay flat as the text grows: every routine here walks its text once.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "textdata/sjis_string.h"

namespace {

// Mixed text: ASCII, kanji, kana, full-width letters, half-width katakana
// with voiced marks, commas and line breaks.
std::string MakeText(size_t bytes) {
  const std::string piece = "abc,漢字かなカナ,ＡＢＣ１２３,ｶﾞｷﾞｸﾞ,a+b=c,表示\r\n";
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

// <chrono> cannot be compiled with a CP932 execution character set (it holds
// a "µs" literal), so the clock comes from the C library.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F>
double Seconds(F f) {
  const double start = Now();
  f();
  return Now() - start;
}

volatile size_t sink;

}  // namespace

int main() {
  std::printf("%-28s %6s %10s %12s\n", "routine", "MB", "ms", "ms per MB");
  struct Routine {
    const char* name;
    size_t (*run)(const std::string&);
  } routines[] = {
      {"JReplace(a -> xyz, all)", [](const std::string& t) { return pino::JReplace(t, "a", "xyz", true).size(); }},
      {"JReplace(2-byte -> '', all)", [](const std::string& t) { return pino::JReplace(t, "漢字", "", true).size(); }},
      {"SplitText(',')", [](const std::string& t) { return pino::SplitText(',', t).size(); }},
      {"ToZenkaku", [](const std::string& t) { return pino::ToZenkaku(t).size(); }},
      {"ToHankaku", [](const std::string& t) { return pino::ToHankaku(t).size(); }},
  };
  for (const Routine& r : routines) {
    for (size_t mb : {1, 2, 4}) {
      const std::string text = MakeText(mb << 20);
      double best = 1e9;
      for (int i = 0; i < 3; ++i) best = std::min(best, Seconds([&] { sink = r.run(text); }));
      std::printf("%-28s %6zu %10.2f %12.2f\n", r.name, mb, best * 1e3, best * 1e3 / static_cast<double>(mb));
    }
  }
  return 0;
}
