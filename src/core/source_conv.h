// Source conversion: every program text is converted once before it runs
// (full-width letters, digits and symbols to ASCII, 「」 to double quotes and
// 『』 to backquotes, comments removed, a line mark "N:" after every line
// break), and the labels of the converted text are defined. Also the small
// readers that walk converted text.
//
// Readers take the text and a 0-based byte cursor `pos` that they advance
// (ProgPos overloads do the same on a program position). The end of the text
// and a zero byte both end a text. Readers never split a double-byte
// character.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/prog_pos.h"

namespace pino {

class TPinoBase;

// The character conversion table: key = one character (one byte, or a
// double-byte character), value = its replacement text.
class TConvToHalf {
 public:
  TConvToHalf();
  // The replacement of the character at the start of `ch` (its first one or
  // two bytes), or that character itself.
  std::string_view Conv(std::string_view ch) const;

 private:
  std::array<std::string_view, 256> single_{};
  std::array<std::string_view, 2 * 256> lead81_82_{};  // lead bytes 0x81 and 0x82
};

// The shared converter, built on first use.
const TConvToHalf& ConvToHalf();
std::string_view ConvChar(const TConvToHalf& conv, std::string_view ch);
// Every character of a text replaced (for user text handed to commands).
std::string ConvTextToHalf(const TConvToHalf& conv, std::string_view text);

// Converts a program text in place. An unclosed brace comment, string,
// backquote or here-text raises EPino (an error line at the line where it
// began; the program counter is cleared).
void PreprocessSource(TPinoBase& base, std::string& text);

// Defines the labels of a converted text as reserved label words (kind 2) in
// the global words, their type tag the file name. A name already in use
// raises EPino.
void DefineLabels(TPinoBase& base, const ProgText& text, const std::string& fileName);

// Program start: empties the error log, resets the position, line, cursor,
// word table and condition values, registers the built-in words (the given
// routine), converts the source into slot 0 and defines its labels. Returns
// true when the main window should be shown now (the converted text does not
// contain 母艦浮上).
bool StartProgram(TPinoBase& base, const std::function<void(TPinoBase&)>& registerBuiltinWords);

// ---------------------------------------------------------------------------
// Readers

// The byte at `pos`, 0 at or past the end.
inline char CharAt(std::string_view text, size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

// TAB, space, "," and the byte 0xA4.
inline bool IsBlank(char c) { return c == '\t' || c == ' ' || c == ',' || static_cast<unsigned char>(c) == 0xA4; }
// The characters that end a word.
bool IsWordEnd(char c);
// The operator characters % & * + - / < = > ^ |.
inline bool IsOperatorChar(char c) {
  switch (c) {
    case '%': case '&': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '^': case '|':
      return true;
    default:
      return false;
  }
}
// True when the text ends with `tail` and the tail starts on a character
// boundary (not on the trail byte of a double-byte character).
bool EndsWithChar(std::string_view text, std::string_view tail);
// "@@" followed by a terminator character (not a line break, not the end):
// the start of a here-text literal.
bool IsHereTextStart(std::string_view text, size_t pos);

// Moves one character on, then to the next CR or the end.
void SkipToLineEnd(std::string_view text, size_t& pos);
void SkipBlanks(std::string_view text, size_t& pos);
// The last n bytes of a text (the whole text when shorter).
std::string RightChars(std::string_view text, int n);
// Skips TAB and space, then reads a word up to a word-ending character (not
// consumed) or the end.
std::string ReadWord(std::string_view text, size_t& pos);
// Skips blanks; an optional sign, then "$" and hex digits (given back in
// decimal) or digits with an optional fraction and, after a fraction, an
// optional exponent. Only the sign when no number follows.
std::string ReadNumberToken(std::string_view text, size_t& pos);
// The text up to the delimiter (consumed) or the end.
std::string ReadUntilChar(std::string_view text, size_t& pos, std::string_view delimiter);
// As ReadUntilChar; the escape byte takes the next character along
// (both are kept in the result).
std::string ReadUntilText(std::string_view text, size_t& pos, std::string_view delimiter, char escape);
// The text up to the first single byte of the set (consumed) or the end.
std::string ReadUntilCharSet(std::string_view text, size_t& pos, std::string_view set);
// Skips blanks and reads one literal with its delimiters: "…" (\ and ￥
// escape), `…` (`` is one backquote) or @@X…X (\ and ￥ escape). Empty text
// when no literal starts there. Unclosed: EReadError with the system's
// message. maxLength >= 0 limits how many bytes are searched for the end.
std::string ReadQuotedLiteral(std::string_view text, size_t& pos, int maxLength = -1);
// Skips blanks; when "(" follows, reads to the matching ")" (literals
// skipped whole) and returns the text between. Empty text when no "("
// follows. Unmatched: EReadError ""\)"が対応していません。".
std::string ReadBracketedText(std::string_view text, size_t& pos);
// True when the whole text is one raw literal `…` (the closing backquote a
// character of its own, not the trail byte of チ or 形); `inner` then holds
// its text with each `` made one backquote.
bool TakeRawLiteral(std::string_view text, std::string& inner);
// A name as a command argument gives it: the text of a raw literal, else the
// text as it stands.
std::string RawLiteralText(std::string_view text);

// The readers on a program position.
inline void SkipToLineEnd(ProgPos& p) { SkipToLineEnd(p.View(), p.offset); }
inline void SkipBlanks(ProgPos& p) { SkipBlanks(p.View(), p.offset); }
inline std::string ReadWord(ProgPos& p) { return ReadWord(p.View(), p.offset); }
inline std::string ReadNumberToken(ProgPos& p) { return ReadNumberToken(p.View(), p.offset); }
inline std::string ReadQuotedLiteral(ProgPos& p, int maxLength = -1) {
  return ReadQuotedLiteral(p.View(), p.offset, maxLength);
}
inline std::string ReadBracketedText(ProgPos& p) { return ReadBracketedText(p.View(), p.offset); }
inline std::string ReadUntilChar(ProgPos& p, std::string_view delimiter) {
  return ReadUntilChar(p.View(), p.offset, delimiter);
}
inline std::string ReadUntilText(ProgPos& p, std::string_view delimiter, char escape) {
  return ReadUntilText(p.View(), p.offset, delimiter, escape);
}
inline std::string ReadUntilCharSet(ProgPos& p, std::string_view set) {
  return ReadUntilCharSet(p.View(), p.offset, set);
}
inline bool IsHereTextStart(const ProgPos& p) { return IsHereTextStart(p.View(), p.offset); }

// The literal and bracket readers with a reader failure turned into an error
// line (EPino).
std::string GuardedReadQuoted(TPinoBase& base, std::string_view text, size_t& pos);
std::string GuardedReadParenthesized(TPinoBase& base, std::string_view text, size_t& pos);
inline std::string GuardedReadQuoted(TPinoBase& base, ProgPos& p) { return GuardedReadQuoted(base, p.View(), p.offset); }
inline std::string GuardedReadParenthesized(TPinoBase& base, ProgPos& p) {
  return GuardedReadParenthesized(base, p.View(), p.offset);
}

}  // namespace pino
