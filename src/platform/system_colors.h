// The system colours (window background, window text, highlight …) as the
// classic Windows scheme has them: one table for the system-colour words
// and for whatever draws with a system colour.
#pragma once

#include <cstdint>

namespace pino::platform {

// The colour number (red in the low byte) of system colour index 0..30; 0
// for other indexes.
std::uint32_t ClassicSystemColor(int index);

// A colour value as settings hold it: a system colour is 0xFF000000 plus its
// index and becomes that colour's number; any other value keeps its low 24
// bits.
std::uint32_t ResolveColorNumber(std::uint32_t color);

}  // namespace pino::platform
