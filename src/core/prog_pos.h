// A position in program text. Program texts (the converted main script,
// included files, run texts, block copies of loops) are shared immutable
// strings; a position keeps its text alive, so a position taken before a text
// is replaced or dropped stays valid. A nil position (no text) means "no
// position": the idle program counter, an unset label or event position.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pino {

using ProgText = std::shared_ptr<const std::string>;

inline ProgText MakeProgText(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

struct ProgPos {
  ProgText text;
  size_t offset = 0;

  ProgPos() = default;
  ProgPos(ProgText t, size_t off = 0) : text(std::move(t)), offset(off) {}

  bool IsNil() const { return text == nullptr; }
  explicit operator bool() const { return text != nullptr; }
  // True for a nil position and at (or past) the end of the text. The end
  // reads as a zero byte, as does everything past it.
  bool AtEnd() const { return !text || offset >= text->size(); }

  // The byte `ahead` bytes after the position; 0 at or past the end.
  char Char(size_t ahead = 0) const {
    if (!text) return '\0';
    size_t i = offset + ahead;
    return i < text->size() ? (*text)[i] : '\0';
  }
  unsigned char Byte(size_t ahead = 0) const { return static_cast<unsigned char>(Char(ahead)); }

  void Advance(size_t n = 1) { offset += n; }

  // The whole text, and the text from the position on.
  std::string_view View() const { return text ? std::string_view(*text) : std::string_view(); }
  std::string_view Rest() const {
    if (!text || offset >= text->size()) return {};
    return std::string_view(*text).substr(offset);
  }
  bool StartsWith(std::string_view s) const { return Rest().substr(0, s.size()) == s; }

  // Two positions are equal when they are in the same text object at the same
  // offset (two nil positions are equal).
  friend bool operator==(const ProgPos& a, const ProgPos& b) {
    if (a.text != b.text) return false;
    return !a.text || a.offset == b.offset;
  }
};

}  // namespace pino
