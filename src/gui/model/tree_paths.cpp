/*
 * Splits and trims backslash paths while stepping over Shift_JIS text one whole character at a
 * time, so a double-byte character's second byte is never taken as a separator.
 */
#include "gui/model/tree_paths.h"

#include "textdata/sjis_string.h"

namespace pino {

std::vector<std::string> SplitTreePath(std::string_view path) {
  std::vector<std::string> levels;
  size_t start = 0;
  for (size_t i = 0; i <= path.size();) {
    if (i == path.size() || path[i] == '\\') {
      if (i > start) levels.emplace_back(path.substr(start, i - start));
      start = ++i;
      continue;
    }
    i += CharLen(path, i);
  }
  return levels;
}

std::string_view TrimTreePathEnd(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); i += CharLen(path, i)) last = i;
  // Only a final single-byte character can be a separator; "表" ends in 0x5C inside a two-byte
  // character.
  if (last != std::string_view::npos && last == path.size() - 1 && path[last] == '\\') path.remove_suffix(1);
  return path;
}

}  // namespace pino
