// The order a grid sorts its rows in when a column title is clicked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// The key a grid row sorts by: ASCII a-z upper-cased outside double-byte
// characters (the trail byte of ヂ is "a", which stays).
std::string GridSortKey(std::string_view cell);

// The order of rows by their keys' bytes (unsigned), equal keys keeping
// their order; descending is the ascending order reversed. Entry i is the
// index of the row that goes to place i.
std::vector<size_t> GridSortOrder(const std::vector<std::string>& keys, bool ascending);

}  // namespace pino
