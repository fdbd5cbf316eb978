// The drawing settings scripts keep in system variables, read as the text
// output, the dialogs and printing use them: colour texts, font descriptions
// and the text font of 文字色, 文字サイズ and 文字書体.
#pragma once

#include <string>
#include <string_view>

namespace pino {

class TPinoBase;

// Reads an integer text: leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X", and
// nothing after them. False (and `value` unchanged) for anything else,
// including values outside 32 bits.
bool ReadIntegerText(std::string_view text, int& value);

// A colour number (red in bits 0-7, green 8-15, blue 16-23) from a colour
// text: "#RRGGBB" in red-green-blue order (an unreadable or missing pair
// counts 0), otherwise the whole text as an integer (ReadIntegerText), taken
// unchanged; any other text is 0, black.
int ParseColorValue(std::string_view text);

// A font description: up to three fields separated by "|" or "｜" (face,
// style words, size).
struct FontSpec {
  std::string face;  // as written, full-width spaces made ASCII, trimmed;
                     // "ＭＳ ゴシック" when empty
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int size = 0;  // points; 0 when the description gives none
};

// The style field holds bold for "ボールド" or "太字", italic for
// "イタリック", "傾斜" or "斜体", underline for "罫線", "下線" or
// "アンダーライン", anywhere and in any width or case. The size field is read
// as a number (full-width digits too) and cut toward zero. The face is kept
// as written: matching it to an installed font is the window layer's task.
FontSpec ParseFontSpec(std::string_view description);

// The script's text font: colour from 文字色, face and style from 文字書体,
// size from 文字書体 or, when that gives none (below 1), from 文字サイズ
// (12 when that is no integer).
struct FontSettings {
  int color = 0;
  FontSpec font;
};
FontSettings ReadFontSettings(const TPinoBase& base);

}  // namespace pino
