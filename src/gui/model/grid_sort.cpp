/*
 * Builds case-folded sort keys for Shift-JIS cell text and a stable, byte-ordered permutation of
 * rows from those keys.
 */
#include "gui/model/grid_sort.h"

#include <algorithm>
#include <numeric>

#include "textdata/sjis_string.h"

namespace pino {

std::string GridSortKey(std::string_view cell) {
  std::string key(cell);
  for (size_t i = 0; i < key.size();) {
    const size_t n = CharLen(key, i);
    if (n == 1 && key[i] >= 'a' && key[i] <= 'z') key[i] = static_cast<char>(key[i] - 'a' + 'A');
    i += n;
  }
  return key;
}

std::vector<size_t> GridSortOrder(const std::vector<std::string>& keys, bool ascending) {
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
    const std::string& x = keys[a];
    const std::string& y = keys[b];
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      // Comparing as unsigned puts every byte of 0x80 and above after all ASCII.
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  });
  // Reversing after the stable sort puts rows with equal keys in reverse order when descending:
  // rows 0 and 1 with equal keys come out as 1, 0.
  if (!ascending) std::reverse(order.begin(), order.end());
  return order;
}

}  // namespace pino
