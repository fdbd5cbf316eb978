// The editor's text search: finds a value in a Shift_JIS text, forwards or
// backwards from a position, with case folding, whole words, width and
// kana folding, and line breaks or blanks of the text skipped inside a
// match. A plain routine: nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

// Where to search from, and the hit.
struct TSearchInfo {
  // On entry the byte offset to search from; on success the hit's offset.
  int32_t Start = 0;
  // On entry the previous hit's length (a forward search skips it); on
  // success the bytes the hit covers, skipped characters included.
  int32_t Length = 0;
};

using TSearchOptions = uint16_t;
constexpr TSearchOptions sfrDown = 1;         // forward; clear: backward
constexpr TSearchOptions sfrMatchCase = 2;    // clear: letters fold case
constexpr TSearchOptions sfrWholeWord = 4;
constexpr TSearchOptions sfrNoMatchZenkaku = 8;  // half- and full-width forms match
constexpr TSearchOptions sfrIncludeCRLF = 128;   // CR and LF of the text skipped inside a match
constexpr TSearchOptions sfrIncludeSpace = 256;  // tabs, blanks and full-width blanks skipped

// False for an empty value, an empty text, a start outside the text, a
// negative previous length, or when nothing is found.
bool SearchText(std::string_view text, TSearchInfo& info, std::string_view value, TSearchOptions options);

// The full-width form of a text: single bytes through the full-width table,
// half-width katakana with a following voiced or semi-voiced mark as one
// kana.
std::string SearchZenkaku(std::string_view s);

}  // namespace pino
