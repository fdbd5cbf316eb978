// Backslash paths of tree nodes ("a\b\c": the node texts from the top down)
// over Shift_JIS text. A "\" is a separator only outside a double-byte
// character: 表, ソ and 能 end in the byte 0x5C.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textdata/sjis_string.h"

namespace pino {

// The levels of a path, empty levels left out ("a\\b\" is a, b).
std::vector<std::string> SplitTreePath(std::string_view path);

// The path without one trailing separator ("a\" is "a"; "表" stays).
std::string_view TrimTreePathEnd(std::string_view path);

}  // namespace pino
