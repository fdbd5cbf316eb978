// Japanese code conversion: detection of and conversion between Shift_JIS
// (the runtime's own code), EUC and 7-bit JIS; Base64; ISO-2022-JP encoded
// words of mail headers; MBX mailbox messages; Shift_JIS <-> UTF-8.
// All routines are plain functions without state. None rejects its input:
// bytes that fit no rule are copied through, and a pair cut short by the end
// of the text keeps its lone byte.
#pragma once

#include <string>
#include <string_view>

namespace pino {

// Code numbers: the result of DetectJCode and the source or target of the
// converters.
enum JCode : int {
  kJCodeUnknown = 0,    // nothing decided (plain ASCII, no telling byte)
  kJCodeBinary = 1,     // control bytes: not text
  kJCodeJis = 2,        // ESC "$B" seen
  kJCodeOldJis = 3,     // ESC "$@" seen
  kJCodeEuc = 4,
  kJCodeSjis = 5,
  kJCodeEucOrSjis = 6,  // undecided between EUC and Shift_JIS
};

// Guesses the code of the bytes (one of the JCode numbers).
int DetectJCode(std::string_view bytes);

// Converts text to the target code (kJCodeJis, kJCodeEuc or kJCodeSjis).
// ConvertJCode detects the source itself; text whose source is undecided,
// binary or already the target, and any other target, come back unchanged.
std::string ConvertJCode(std::string_view text, int target);
std::string ConvertJCodeFrom(std::string_view text, int source, int target);

// The pairwise converters. JIS output shifts in with ESC "$B" and back with
// ESC "(J"; half-width katakana become full-width characters in JIS, a
// following (semi-)voiced mark joined to its kana.
std::string JisToSjis(std::string_view text);
std::string JisToEuc(std::string_view text);
std::string EucToSjis(std::string_view text);
std::string EucToJis(std::string_view text);
std::string SjisToJis(std::string_view text);
std::string SjisToEuc(std::string_view text);

// Base64 with "=" padding and no line breaks. The decoder skips every byte
// outside the alphabet (line breaks, padding, spaces, anything else).
std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);

// Mail header words: each run of Japanese characters (double-byte and
// half-width katakana, with the blanks between them) becomes one
// "=?ISO-2022-JP?B?...?=" word. The decoder replaces each such word (marker in
// any letter case) by its JIS bytes followed by ESC "(J"; blanks and line
// breaks between two adjacent words are dropped. Its result is still JIS.
std::string EncodeMimeHeader(std::string_view sjis);
std::string DecodeMimeHeader(std::string_view header);

// The text up to the first single-byte character that is not TAB, LF, CR or
// printable ASCII; double-byte characters pass whole.
std::string CutAtControlChar(std::string_view text);

// The bytes from pos up to the next CR LF (a lone CR or LF stays in the line)
// or to the end of the text; pos moves past the CR LF.
std::string ReadLineCRLF(std::string_view text, size_t& pos);

// Cuts the first message off an MBX mailbox text: every line up to and
// including a line that is exactly ".", or to the end, each line ending in
// CR LF. text keeps what follows.
std::string ReadMbxMessage(std::string& text);

// Shift_JIS (CP932) <-> UTF-8 through the platform text boundary (see
// platform/text.h): bytes CP932 leaves undefined survive the way there and
// back; CP932's duplicate codes (NEC row 13 symbols, NEC-selected IBM
// extensions) come back as their preferred code, as on Windows. A character
// CP932 cannot hold becomes "?". Sizes follow the text: no fixed buffer.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace pino
