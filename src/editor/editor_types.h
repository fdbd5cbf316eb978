// Small types shared by the editor component: colours, font styles, byte
// sets and the component's own error.
#pragma once

#include <bitset>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pino {

// A colour value as the settings store it: 0x00BBGGRR, or one of the
// special values below (system colours are negative and are kept as they
// are; they are resolved only when painted).
using TColor = int32_t;
constexpr TColor clNone = 0x1FFFFFFF;  // the editor's own background or font colour

// Font styles, one bit each.
using TFontStyles = uint32_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// A set of bytes (the editor's delimiter set).
using TCharSet = std::bitset<256>;

// A failure inside the editor component. The message is CP932 text; a
// command that called the editor reports it as its reason.
class EEditorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An index outside a row list.
class EListError : public EEditorError {
 public:
  explicit EListError(int index);
  int Index;
};

}  // namespace pino
