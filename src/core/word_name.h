// How a word's name is normalised: okurigana dropped. Made by the compiler
// for the built-in commands' stored names and at run time for every name
// looked up, so both come from this one routine.
#pragma once

#include <cstddef>
#include <string_view>

#include "textdata/sjis_string.h"

namespace pino {

// Hiragana (0x82A0..0x833E) as a name's okurigana counts it.
constexpr bool IsWordHiragana(unsigned code) { return code >= 0x82A0 && code <= 0x833E; }

// Writes the normalised form of `name` to `out` (when not null, room for
// the name's size) and returns its size: a run of hiragana after a
// double-byte non-hiragana character goes; a name that would become empty
// stays whole.
constexpr size_t WriteNormalName(std::string_view name, char* out) {
  const size_t n = name.size();
  const auto at = [&](size_t k) { return static_cast<unsigned char>(name[k]); };
  const auto hiraganaAt = [&](size_t k) {
    return k + 1 < n && IsLeadByte(at(k)) && IsWordHiragana(at(k) * 256u + at(k + 1));
  };
  size_t o = 0;
  const auto put = [&](unsigned char c) {
    if (out) out[o] = static_cast<char>(c);
    ++o;
  };
  bool afterKanji = false;
  for (size_t i = 0; i < n;) {
    const unsigned char c = at(i);
    if (!IsLeadByte(c) || i + 1 >= n) {
      put(c);
      ++i;
      continue;
    }
    const bool hiragana = IsWordHiragana(c * 256u + at(i + 1));
    if (hiragana && afterKanji) {
      // Okurigana: this hiragana and every hiragana right after it go.
      do {
        i += 2;
      } while (hiraganaAt(i));
      afterKanji = false;
      continue;
    }
    put(c);
    put(at(i + 1));
    afterKanji = !hiragana;
    i += 2;
  }
  if (o == 0) {
    for (size_t i = 0; i < n; ++i) put(at(i));
  }
  return o;
}

}  // namespace pino
