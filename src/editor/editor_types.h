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
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
// System colours: 0xFF000000 + the system's colour index.
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);

// Font styles, one bit each.
using TFontStyles = uint32_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// How search hits are shown, and which scroll bars an editor shows; shared
// by the editor and its settings sets.
enum TEditorHitStyle : int { hsSelect, hsDraw, hsCaret };
enum TScrollStyle : int { ssNone, ssHorizontal, ssVertical, ssBoth };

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
