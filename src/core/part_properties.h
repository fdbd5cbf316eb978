// The property words of parts. Their ids are fixed: the window layer reads
// and writes parts by them, and the executor reads them as whole words.
#pragma once

#include <string_view>

namespace pino {

inline constexpr int kPartPropertyCount = 65;
// The id of a property word (matched after normalising), or -1.
int PartPropertyId(std::string_view word);

}  // namespace pino
