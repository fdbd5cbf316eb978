#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pino {

// Two texts compared without a library call, eight or four bytes at a
// time (the last piece may overlap the one before): names, patterns and
// file names, compared on every call and nearly always the same.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n < 4) {
    for (size_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return false;
    return true;
  }
  auto four = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n <= 8) return four(x) == four(y) && four(x + n - 4) == four(y + n - 4);
  auto eight = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  for (size_t i = 0; i + 8 < n; i += 8)
    if (eight(x + i) != eight(y + i)) return false;
  return eight(x + n - 8) == eight(y + n - 8);
}

}  // namespace pino
