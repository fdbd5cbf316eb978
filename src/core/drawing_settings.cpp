/*
 * Reads the script's text colour and font from its held words. ReadFontSettings takes each word's
 * value through ValueOf, reads the colour with ParseColorValue and the font description with
 * ParseFontSpec, and falls back to the size word, then 12, for the size. ReadIntegerText is the
 * integer reader that colours, hex pairs and sizes share.
 */
#include "core/drawing_settings.h"

#include <cstdint>

#include "core/pino_base.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "$" + pair as an integer; 0 when it is not one.
int HexPair(std::string_view pair) {
  int value = 0;
  return ReadIntegerText("$" + std::string(pair), value) ? value : 0;
}

// The value is copied into storage, which is emptied first so that an absent word gives empty
// text. The reference stays good only until storage is used again.
const std::string& ValueOf(const TPinoBase& base, HeldWord word, std::string& storage) {
  storage.clear();
  if (const PHashNode& node = base.Held(word)) storage = node->GetValue();
  return storage;
}

// Cuts the description at its first "|" or "｜"; the rest stays in `text`.
std::string NextField(std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    // Stepping by CharLen keeps the second byte of a double-byte character from being taken for
    // "|". With no separator, the whole text is the field and text is left empty.
    const size_t n = CharLen(text, i);
    if ((n == 1 && text[i] == '|') || (n == 2 && text.compare(i, 2, "｜") == 0)) {
      std::string field = text.substr(0, i);
      text.erase(0, i + n);
      return field;
    }
    i += n;
  }
  std::string field = std::move(text);
  text.clear();
  return field;
}

// Full-width spaces become ASCII ones, then blanks leave both ends.
std::string CleanField(std::string_view field) {
  return TrimAll(JReplace(field, "　", " ", true));
}

bool Contains(const std::string& text, std::string_view word) { return PosDBCS(word, text) > 0; }

}  // namespace

bool ReadIntegerText(std::string_view text, int& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // A "$", "x" or "X" prefix, or "0x", switches to base 16. A prefix with no digits after it
  // fails, and so do trailing blanks, since every remaining character must be a digit.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checked after each digit, so the 64-bit magnitude never overflows.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  int64_t result;
  if (base == 16) {
    // Hexadecimal fills the 32 bits: $FFFFFFFF is -1.
    result = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    // The hexadecimal value is negated only after the 32-bit cast: "-$FFFFFFFF" gives 1, while
    // "-$80000000" gives 2147483648, which fails the check below.
    if (negative) result = -result;
    if (result < INT32_MIN || result > INT32_MAX) return false;
  } else {
    // Decimal text must fit the signed range as written: "4294967295" fails and "-2147483648"
    // passes.
    result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (result < INT32_MIN || result > INT32_MAX) return false;
  }
  value = static_cast<int>(result);
  return true;
}

int ParseColorValue(std::string_view text) {
  if (!text.empty() && text[0] == '#') {
    // "#FF8000" gives 255 + 128 × 256 = 33023. A missing pair counts 0, and a lone last digit is
    // read by itself: "#F" gives 15.
    auto pair = [&](size_t at) { return at < text.size() ? HexPair(text.substr(at, 2)) : 0; };
    const int red = pair(1);
    const int green = pair(3);
    const int blue = pair(5);
    return red + green * 256 + blue * 65536;
  }
  int value = 0;
  return ReadIntegerText(text, value) ? value : 0;
}

FontSpec ParseFontSpec(std::string_view description) {
  FontSpec spec;
  std::string rest(description);
  spec.face = CleanField(NextField(rest));
  if (spec.face.empty()) spec.face = "ＭＳ ゴシック";
  // Style words and the size are read in one width and case.
  const std::string style = JUpperCase(ToZenkaku(CleanField(NextField(rest))));
  const std::string size = CleanField(rest);
  if (!style.empty()) {
    spec.bold = Contains(style, "ボールド") || Contains(style, "太字");
    spec.italic = Contains(style, "イタリック") || Contains(style, "傾斜") || Contains(style, "斜体");
    spec.underline = Contains(style, "罫線") || Contains(style, "下線") || Contains(style, "アンダーライン");
  }
  if (!size.empty()) {
    double points = 0;
    try {
      points = StrToNumber(ToHankaku(size));
    } catch (const ETextError&) {
      points = 0;
    }
    // Fractions are cut off, so "10.5" gives 10. An unreadable size, or one outside 1 to 4096,
    // leaves spec.size as it was.
    if (points >= 1 && points <= 4096) spec.size = static_cast<int>(points);
  }
  return spec;
}

FontSettings ReadFontSettings(const TPinoBase& base) {
  std::string value;
  FontSettings settings;
  // The one value buffer is reused, so each ValueOf result is parsed before the next call
  // overwrites it.
  settings.color = ParseColorValue(ValueOf(base, HeldWord::TextColor, value));
  settings.font = ParseFontSpec(ValueOf(base, HeldWord::TextFont, value));
  // A size below 1 falls back to the size word, and to 12 when that word is absent or not an
  // integer.
  if (settings.font.size < 1) {
    int size = 12;
    if (!ReadIntegerText(ValueOf(base, HeldWord::TextSize, value), size)) size = 12;
    settings.font.size = size;
  }
  return settings;
}

}  // namespace pino
