// Shift_JIS (CP932) string routines. Every script value is CP932 bytes in a
// std::string; these routines take such text apart without ever splitting a
// double-byte character. They hold no state.
//
// Positions are 1-based unless a parameter is a `size_t& pos` cursor, which is
// a 0-based byte offset into the text it walks.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// A failure of a text routine. The message is CP932 text; the command
// dispatcher reports it as the reason of the failing command.
class ETextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

// Lead byte of a double-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Length in bytes of the character starting at text[pos] (a lead byte at the
// end of the text is a single-byte character).
inline size_t CharLen(std::string_view text, size_t pos) {
  return (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// Characters, copies and codes (character counts).
int JLength(std::string_view text);
std::string JCopy(std::string_view text, int index, int count);
// The same characters as a view of the text.
std::string_view JCopyView(std::string_view text, int index, int count);
int JOrd(std::string_view text);
std::string ReadMbChar(std::string_view text, size_t& pos);

// Searches. JPosEx gives a byte position, PosDBCS a character position; 0 when
// not found. A match never starts at a trail byte.
int JPosEx(std::string_view sub, std::string_view text, int start = 1);
int PosDBCS(std::string_view sub, std::string_view text);
// Byte offset (0-based) of the first occurrence of sub at a character
// boundary at or after `from`, which must itself be a boundary; npos when
// there is none or sub is empty. A walk over a text with a cursor stays
// linear, where JPosEx walks again from the start on every call.
size_t JFindFrom(std::string_view text, std::string_view sub, size_t from);

// Token cutting and replacing. JReplace with `all` is one pass: a
// replacement is never searched again. JReplaceOnce replaces the n-th
// occurrence only; an empty find puts the replacement in front for n >= 1.
//
// GetToken is the one token cutter of the runtime: it returns the text before
// the first occurrence of the delimiter (found at a character boundary) and
// removes that text and the delimiter from `text`. Without a match (or with
// an empty delimiter) it returns the whole text and empties it. With
// `stopAtNul` the search ends at the first NUL byte, as for texts read from
// fixed binary fields.
std::string GetToken(std::string_view delimiter, std::string& text, bool stopAtNul = false);
std::string JReplace(std::string_view text, std::string_view find, std::string_view replacement, bool all);
// The same into `out` (not the text's own buffer), whose room is used again.
void JReplaceTo(std::string& out, std::string_view text, std::string_view find, std::string_view replacement,
                bool all);
std::string JReplaceOnce(std::string_view text, std::string_view find, std::string_view replacement, int n);
std::string CutToken(char delimiter, std::string_view text, size_t& pos);
std::string GetTokenChars(std::string_view delimiters, std::string_view text, size_t& pos);
std::vector<std::string> SplitText(char delimiter, std::string_view text);
void SkipSpaces(std::string_view text, size_t& pos);
// Skips blanks and reads "(" … ")" (nested, quotes respected); returns the
// inside and moves past ")". A bracket left open, or no "(" at all, raises
// "\")\"が対応していません。" with `pos` at the group's start.
std::string ReadParenGroup(std::string_view text, size_t& pos);

// Numbers. StrToNumber is lenient (0 for text that is not a number) and
// raises ETextError only for a lone ".".
double StrToNumber(std::string_view text);
// True when the lenient readers (StrToNumber, StrToExtended) give 0 for the
// text, blanks at both ends already trimmed, because it is empty or its first
// character, as they make it half width, cannot begin a number or be skipped
// before one: a text such as a weekday name is then no number without being
// converted.
bool CannotStartNumber(std::string_view text);
// True for a text made only of an optional sign and up to 18 ASCII digits;
// `out` is its value (what StrToNumber gives for it, without the work).
// Inline: it is on the path of every number an expression reads.
inline bool TryPlainInteger(std::string_view t, double& out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const size_t begin = i;
  // At most 18 digits: they fit a 64-bit integer and convert exactly.
  if (t.size() - begin > 18 || t.size() == begin) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(t[i]) - unsigned{'0'};
    if (d > 9) return false;
    v = v * 10 + d;
  }
  out = (negative && v != 0) ? -static_cast<double>(v) : static_cast<double>(v);
  return true;
}

// A strict 32-bit integer text: blanks and control bytes at both ends, an
// optional sign, decimal digits and nothing else (table indexes, levels).
// False for anything else, including values outside 32 bits.
inline bool ReadDecimalInt(std::string_view t, long long& out) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    if (v > 0x7FFFFFFF) return false;
  }
  out = negative ? -v : v;
  return true;
}
bool IsNumericText(std::string_view text);
// A whole decimal integer, or "$", "x" or "0x" and hexadecimal digits (all
// 32 bits, wrapping to negative), after optional spaces and a sign; any other
// text, or a decimal value outside 32 bits, gives `def`.
long long StrToIntDef(std::string_view text, long long def);

// Character classes (first character only).
bool IsHiraganaText(std::string_view text);
bool IsKatakanaText(std::string_view text);

// Width, kana and case mapping over our own CP932 tables. Characters without
// a mapping come out byte for byte as they went in.
std::string ToZenkaku(std::string_view text);
std::string ToHankaku(std::string_view text);
std::string ToHiragana(std::string_view text);
std::string ToKatakana(std::string_view text);
std::string JLowerCase(std::string_view text);
std::string JUpperCase(std::string_view text);
// The same into `out`, whose room is used again; the text may be `out`'s
// own whole text (it is changed in place), not a part of it.
void JLowerCaseTo(std::string& out, std::string_view text);
void JUpperCaseTo(std::string& out, std::string_view text);
std::string AlnumToHankaku(std::string_view text);

// Trimming and tags.
std::string TrimAll(std::string_view text);
std::string StripTags(std::string_view text);
std::string CutTags(std::string_view text, std::string_view tagName);

// Paths, line wrapping, dates and numbers as text. ExpandRelativePath never
// lets ".." climb above the base's root (scheme and host, drive, leading
// separator). Date routines raise ETextError("範囲チェックエラー") on fields or
// dates out of range (years 1 to 9999).
std::string ExpandRelativePath(std::string_view reference, std::string_view base, char separator);
std::string AlignLines(std::string_view text, int width, int tabWidth, std::string_view forbidden);
std::string DateToJapaneseEra(TDateTime date);
TDateTime AddTimeText(std::string_view offset, TDateTime date);
TDateTime AddDateText(std::string_view offset, TDateTime date);
std::string FormatCurrencyText(std::string_view text);
double TruncToDigits(int digits, double value);
double RoundToDigits(int digits, double value);
std::string CodeToDBCSChar(unsigned code);
unsigned DBCSCharToCode(std::string_view text);

// The lines of a text: CR LF, CR or LF ends a line, and a break at the very
// end starts no further line (an empty text has none). CR and LF are below
// every trail byte, so the bytes split as they are.
std::vector<std::string_view> TextLines(std::string_view text);
// The same lines as texts of their own, for a text that does not outlive
// the call.
std::vector<std::string> TextLineCopies(std::string_view text);

}  // namespace pino
