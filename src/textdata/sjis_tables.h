// Private to the string library: the CP932 width, kana and case tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace pino::sjis_tables {

// One mapping of a character code (lead byte x 256 + trail byte, or a byte).
struct CodeMap {
  uint16_t from;
  uint16_t to;
};

extern const uint16_t kZenkakuOfByte[256];
extern const std::span<const CodeMap> kZenkakuOfMarked;
extern const std::span<const CodeMap> kHankakuOfDbcs;
extern const std::span<const CodeMap> kHiraganaOfKatakana;
extern const std::span<const CodeMap> kKatakanaOfHiragana;
extern const std::span<const CodeMap> kLowerOfDbcs;
extern const std::span<const CodeMap> kUpperOfDbcs;

// The mapped code of `code`, or 0 when the table has none.
inline uint16_t Lookup(std::span<const CodeMap> table, uint16_t code) {
  auto it = std::lower_bound(table.begin(), table.end(), code,
                             [](const CodeMap& m, uint16_t c) { return m.from < c; });
  return (it != table.end() && it->from == code) ? it->to : 0;
}

}  // namespace pino::sjis_tables
