// Writing a word's type tag ("s", "e", …), which the commands do on every
// call. Tags are a byte or two, so a tag of the same length is written over
// in place instead of going through the general assignment.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace pino {

inline void SetTypeTag(std::string& tag, std::string_view value) {
  if (tag.size() == value.size()) {
    // A tag is a character or two: written in place without a library call.
    if (value.size() == 1) {
      tag[0] = value[0];
    } else if (value.size() == 2) {
      tag[0] = value[0];
      tag[1] = value[1];
    } else if (!value.empty()) {
      std::memcpy(tag.data(), value.data(), value.size());
    }
  } else {
    tag.assign(value);
  }
}

}  // namespace pino
