// The generated Shift_JIS text both editor benchmarks load: lines of 2 to 41
// words drawn from a fixed mix of kana, kanji, half-width kana, literals,
// comments, numbers and tabs, from a fixed seed, so every run and both
// benchmarks see the same text.
#pragma once

#include <string>

namespace pino::bench {

inline std::string GenerateEditorText(size_t bytes) {
  static const char* const kWords[] = {"あいう", "漢字", "表示", "ソース", "data", "value", "\t", "「引用」",
                                       "、",     "。",   "x=1;", "'注釈", "\"str\"", "ﾃﾞｰﾀ", "{", "}",
                                       "12345",  " ",    "関数", "end"};
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::string text;
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    const unsigned words = 2 + next(40);
    for (unsigned i = 0; i < words; ++i) text += kWords[next(sizeof kWords / sizeof kWords[0])];
    text += "\r\n";
  }
  return text;
}

}  // namespace pino::bench
