// Shift_JIS (CP932) string routines. Every routine walks its text once, a
// whole character at a time, and builds its result in one buffer.
#include "textdata/sjis_string.h"

#include "textdata/civil_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "textdata/sjis_tables.h"

namespace pino {

namespace {

namespace tables = sjis_tables;

inline unsigned char Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// The high bit of each of eight bytes.
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

[[noreturn]] void RangeError() { throw ETextError("範囲チェックエラー"); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Trims bytes up to 0x20 (controls and space) at both ends.
std::string_view TrimControls(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && Byte(s, b) <= 0x20) ++b;
  while (e > b && Byte(s, e - 1) <= 0x20) --e;
  return s.substr(b, e - b);
}

inline bool MatchesAt(std::string_view text, size_t pos, std::string_view sub) {
  return pos + sub.size() <= text.size() && std::memcmp(text.data() + pos, sub.data(), sub.size()) == 0;
}

// Byte offset of the first occurrence of sub at a character boundary at or
// after `from` (itself a boundary), or npos.
//
// The first byte is looked for with memchr. A place it is found at starts a
// character when the bytes of the lead range right before it, back to a
// byte outside that range (which ends a character, alone or as a trail) or
// back to `from`, are even in number: they pair up as lead and trail. A
// place that does not start one is the trail of the lead before it, so the
// next place starts one: the bytes looked back over are never looked at
// again, and the walk stays linear.
size_t FindFrom(std::string_view text, std::string_view sub, size_t from) {
  if (sub.empty() || sub.size() > text.size()) return std::string_view::npos;
  const unsigned char first = static_cast<unsigned char>(sub[0]);
  const size_t lastStart = text.size() - sub.size();
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  size_t start = from;  // a character starts here
  while (start <= lastStart) {
    const void* hit = std::memchr(data + start, first, lastStart - start + 1);
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - data);
    size_t leads = 0;
    while (at - leads > start && IsLeadByte(data[at - leads - 1])) ++leads;
    if (leads % 2 != 0) {
      start = at + 1;  // a trail byte: the next character starts after it
      continue;
    }
    if (sub.size() == 1 || std::memcmp(data + at + 1, sub.data() + 1, sub.size() - 1) == 0) return at;
    // The character at `at` is stepped over (a lead byte takes the next).
    start = at + (IsLeadByte(data[at]) ? 2 : 1);
  }
  return std::string_view::npos;
}

inline void AppendCode(std::string& out, unsigned code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// Maps every double-byte character through `table`; single bytes go through
// `single`. Characters without a mapping are copied as they are.
// Every mapping keeps the length (a double-byte code to a double-byte code,
// a byte to a byte), so a copy of the text is changed in place.
//
// Eight single bytes in a row (none with its high bit set, so none a lead
// byte) are mapped at once by `eight` when it is given, which does to each
// of them what `single` does.
template <typename SingleMap, typename EightMap>
void MapTextTo(std::string& out, std::string_view text, std::span<const tables::CodeMap> table, SingleMap single,
               EightMap eight) {
  // The text may be `out` itself: each byte is read before it is written.
  if (out.data() != text.data() || out.size() != text.size()) out.assign(text);
  char* const o = out.data();
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = out.size();
  for (size_t i = 0; i < n;) {
    if constexpr (!std::is_same_v<EightMap, std::nullptr_t>) {
      if (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, o + i, 8);
        if ((word & kHighBits) == 0) {
          word = eight(word);
          std::memcpy(o + i, &word, 8);
          i += 8;
          continue;
        }
      }
    }
    const unsigned char c = in[i];
    if (IsLeadByte(c) && i + 1 < n) {
      const unsigned code = c * 256u + in[i + 1];
      if (const unsigned to = tables::Lookup(table, static_cast<uint16_t>(code))) {
        o[i] = static_cast<char>(to >> 8);
        o[i + 1] = static_cast<char>(to & 0xFF);
      }
      i += 2;
    } else {
      o[i] = single(static_cast<char>(c));
      ++i;
    }
  }
}

template <typename SingleMap>
std::string MapText(std::string_view text, std::span<const tables::CodeMap> table, SingleMap single) {
  std::string out;
  MapTextTo(out, text, table, single, nullptr);
  return out;
}

// Eight ASCII bytes with the letters from `first` to `last` moved by 0x20
// (flipped: upper and lower case differ in that bit alone). Each byte is
// below 0x80, so adding to it carries into its own high bit only.
template <char first, char last>
uint64_t FlipCaseOfEight(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  const uint64_t atLeastFirst = word + (0x80 - static_cast<uint64_t>(first)) * kOnes;
  const uint64_t pastLast = word + (0x80 - static_cast<uint64_t>(last) - 1) * kOnes;
  const uint64_t letters = atLeastFirst & ~pastLast & kHighBits;
  return word ^ (letters >> 2);
}

// The run-time library's integer reader: optional leading spaces, a sign,
// then decimal digits or "$", "x" or "0x" and hexadecimal digits, and nothing
// after them. A hexadecimal value may use all 32 bits (it wraps to negative).
// Anything else gives `def`.
long long ParseIntDef(std::string_view s, long long def) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return def;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (IsDigit(c)) d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return def;
    v = v * (hex ? 16 : 10) + d;
    if (v > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return def;
  }
  long long r;
  if (hex) r = static_cast<int32_t>(static_cast<uint32_t>(v));
  else if (!neg && v > 0x7FFFFFFFull) return def;
  else r = static_cast<long long>(v);
  return neg ? -r : r;
}

// A decimal number as C reads it in the "C" locale ("." point), whatever the
// process locale is. Too large gives infinity, too small 0.
double ParseDecimal(std::string_view s) {
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Digits alone (at most 254 of them) stay in range; only an exponent
    // leaves it, upwards or downwards.
    size_t e = s.find_first_of("eE");
    return (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') ? 0.0 : HUGE_VAL;
  }
  return v;
}

// ---- civil dates ----------------------------------------------------------

using civil::CivilDate;
using civil::CivilFromDays;
using civil::DaysFromCivil;
using civil::DaysInMonth;
using civil::kOriginDays;


// 0001-01-01 and 10000-01-01 as date-time values.
constexpr double kFirstDate = static_cast<double>(DaysFromCivil(1, 1, 1) - kOriginDays);
constexpr double kPastLastDate = static_cast<double>(DaysFromCivil(10000, 1, 1) - kOriginDays);

// A date-time before the origin keeps its time of day as a positive fraction
// after a negative day number (-1.25 is 1899-12-29 06:00). "Linear" time runs
// straight through the origin so that arithmetic on it is plain addition.
double ToLinear(TDateTime d) {
  if (d >= 0) return d;
  double day = std::trunc(d);
  return day + (day - d);
}

TDateTime FromLinear(double t) {
  if (t >= 0) return t;
  double day = std::floor(t);
  return day - (t - day);
}

// The calendar date of a date-time between years 1 and 9999; else the range
// error.
CivilDate DateOf(TDateTime d) {
  if (!(d >= kFirstDate && d < kPastLastDate)) RangeError();
  return CivilFromDays(static_cast<long long>(std::trunc(d)) + kOriginDays);
}

// Sign and three fields of a "+h:m:s" or "-y/m/d" offset.
struct Offset {
  int sign;
  long long field[3];
};

Offset ReadOffset(std::string_view text, char delimiter) {
  Offset o{1, {0, 0, 0}};
  std::string_view rest = text;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    o.sign = rest[0] == '-' ? -1 : 1;
    rest.remove_prefix(1);
  }
  // Cut as GetToken cuts, without copying the text for every field. A field
  // of a few plain digits is read on the way; any other goes to ParseIntDef.
  for (long long& f : o.field) {
    size_t p = 0;
    bool plain = true;
    long long v = 0;
    while (p < rest.size() && rest[p] != delimiter) {
      const unsigned d = Byte(rest, p) - unsigned{'0'};
      if (d > 9 || p >= 9) plain = false;
      else v = v * 10 + d;
      p += CharLen(rest, p);
    }
    const std::string_view token = rest.substr(0, p);
    rest.remove_prefix(p < rest.size() ? p + 1 : p);
    f = plain ? v : ParseIntDef(token, 0);
    if (f < 0 || f > 65535) RangeError();
  }
  return o;
}

// value x 10^digits cut or rounded to an integer, divided back. The product is
// made in extended precision; a product that lies within a few units of the
// last place of an integer or a half is taken as that integer or half, so the
// binary representation of a decimal input (0.29 x 100 = 28.999…) does not
// decide the result.
double ScaleToDigits(int digits, double value, bool round) {
  if (!std::isfinite(value)) return value;
  const long double scale = std::pow(10.0L, std::fabs(static_cast<long double>(digits)));
  if (!std::isfinite(scale)) return digits > 0 ? value : 0.0;
  long double s = digits >= 0 ? value * scale : value / scale;
  if (!std::isfinite(s)) return value;
  const long double half = std::round(s * 2) / 2;
  if (std::fabs(s - half) <= std::fabs(s) * 1e-15L) s = half;
  const long double r = round ? std::nearbyint(s) : std::trunc(s);
  const long double result = digits >= 0 ? r / scale : r * scale;
  return static_cast<double>(result);
}

// ---- tags -------------------------------------------------------------------

inline bool IsTagNameByte(char c) {
  return c == '-' || c == '/' || IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// End of the tag name that starts at `i` (just after "<").
size_t TagNameEnd(std::string_view t, size_t i) {
  while (i < t.size()) {
    if (CharLen(t, i) == 2) i += 2;
    else if (IsTagNameByte(t[i])) ++i;
    else break;
  }
  return i;
}

// Just after the ">" that ends the tag, from `i` inside it; a quoted value is
// passed whole, so a ">" inside it does not end the tag.
size_t TagEnd(std::string_view t, size_t i) {
  while (i < t.size()) {
    if (CharLen(t, i) == 2) {
      i += 2;
      continue;
    }
    const char c = t[i++];
    if (c == '>') return i;
    if (c == '"' || c == '\'') {
      while (i < t.size()) {
        if (CharLen(t, i) == 2) {
          i += 2;
          continue;
        }
        if (t[i++] == c) break;
      }
    }
  }
  return t.size();
}

// True when `name`, upper-cased (single-byte letters only), is `upper`.
bool NameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size();) {
    if (CharLen(name, i) == 2) {
      if (name[i] != upper[i] || name[i + 1] != upper[i + 1]) return false;
      i += 2;
    } else {
      if (AsciiUpper(name[i]) != upper[i]) return false;
      ++i;
    }
  }
  return true;
}

// Cuts the first element named `upper` from text[from…]: returns it (tags
// included) and moves `from` past it; with no opening tag returns an empty
// text and moves `from` to the end.
std::string_view CutElement(std::string_view t, size_t& from, std::string_view upper) {
  // The next tag at or after i: its name and the offset just after it.
  auto nextTag = [&t](size_t& i, std::string_view& name) {
    while (i < t.size()) {
      if (CharLen(t, i) == 2) {
        i += 2;
      } else if (t[i] != '<') {
        ++i;
      } else {
        const size_t start = i;
        const size_t nameEnd = TagNameEnd(t, i + 1);
        name = t.substr(i + 1, nameEnd - i - 1);
        i = TagEnd(t, nameEnd);
        return start;
      }
    }
    return std::string_view::npos;
  };
  size_t i = from;
  std::string_view name;
  size_t start;
  do {
    start = nextTag(i, name);
    if (start == std::string_view::npos) {
      from = t.size();
      return {};
    }
  } while (!NameIs(name, upper));
  int depth = 1;
  while (depth > 0 && nextTag(i, name) != std::string_view::npos) {
    if (NameIs(name, upper)) ++depth;
    else if (!name.empty() && name[0] == '/' && NameIs(name.substr(1), upper)) --depth;
  }
  from = i;
  return t.substr(start, i - start);
}

}  // namespace

// ---- characters -------------------------------------------------------------

int JLength(std::string_view text) {
  // Every byte is a character but the trail bytes: those are counted off.
  // Eight bytes in a row below 0x80 hold no lead byte: stepped over at once.
  int trails = 0;
  const size_t last = text.empty() ? 0 : text.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    while (i + 8 <= last) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighBits) != 0) break;
      i += 8;
    }
    if (i >= last) break;
    if (IsLeadByte(Byte(text, i))) {
      ++trails;
      ++i;
    }
  }
  return static_cast<int>(text.size()) - trails;
}

std::string_view JCopyView(std::string_view text, int index, int count) {
  if (count <= 0) return {};
  long long first = index;
  const long long last = static_cast<long long>(index) + count - 1;
  if (first < 1) first = 1;
  if (last < first) return {};
  size_t i = 0;
  long long n = 1;
  for (; i < text.size() && n < first; ++n) i += CharLen(text, i);
  const size_t start = i;
  for (; i < text.size() && n <= last; ++n) i += CharLen(text, i);
  return text.substr(start, i - start);
}

std::string JCopy(std::string_view text, int index, int count) { return std::string(JCopyView(text, index, count)); }

int JOrd(std::string_view text) {
  if (text.empty()) return 0;
  if (CharLen(text, 0) == 2) return Byte(text, 0) * 256 + Byte(text, 1);
  return Byte(text, 0);
}

std::string ReadMbChar(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return {};
  const size_t len = CharLen(text, pos);
  std::string ch(text.substr(pos, len));
  pos += len;
  return ch;
}

// ---- searches ---------------------------------------------------------------

int JPosEx(std::string_view sub, std::string_view text, int start) {
  if (sub.empty() || text.empty()) return 0;
  if (start > 0 && static_cast<size_t>(start) > text.size()) return 0;
  const size_t skip = start > 1 ? static_cast<size_t>(start) - 1 : 0;
  size_t i = 0;
  while (i < skip) i += CharLen(text, i);
  const size_t p = FindFrom(text, sub, i);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

size_t JFindFrom(std::string_view text, std::string_view sub, size_t from) { return FindFrom(text, sub, from); }

int PosDBCS(std::string_view sub, std::string_view text) {
  if (sub.empty() || text.empty()) return 0;
  int n = 1;
  for (size_t i = 0; i + sub.size() <= text.size(); i += CharLen(text, i), ++n) {
    if (text[i] == sub[0] && MatchesAt(text, i, sub)) return n;
  }
  return 0;
}

// ---- tokens and replacing ---------------------------------------------------

std::string GetToken(std::string_view delimiter, std::string& text, bool stopAtNul) {
  std::string_view searched = text;
  if (stopAtNul) searched = searched.substr(0, std::min(searched.find('\0'), searched.size()));
  const size_t p = FindFrom(searched, delimiter, 0);
  std::string token;
  if (p != std::string_view::npos) {
    token = text.substr(0, p);
    text.erase(0, p + delimiter.size());
  } else {
    token = std::move(text);
    text.clear();
  }
  return token;
}

// The walk goes on after each replaced occurrence in the original text, so
// the inserted replacement is never searched again ('a' by 'aa' ends).
void JReplaceTo(std::string& out, std::string_view text, std::string_view find, std::string_view replacement,
                bool all) {
  if (all && find.size() == 1 && replacement.size() == 1) {
    // One character for another: the copy is walked once, a character at a
    // time, and each occurrence written over where it stands.
    out.assign(text);
    const char from = find[0], to = replacement[0];
    char* const o = out.data();
    const size_t n = out.size();
    for (size_t i = 0; i < n;) {
      const char c = o[i];
      if (c == from) {
        o[i++] = to;
      } else {
        i += IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < n ? 2 : 1;
      }
    }
    return;
  }
  size_t p = FindFrom(text, find, 0);
  if (p == std::string_view::npos) {
    out.assign(text);
    return;
  }
  if (find.size() == replacement.size()) {
    // Each occurrence is written over where it stands in a copy.
    out.assign(text);
    while (p != std::string_view::npos) {
      std::memcpy(out.data() + p, replacement.data(), replacement.size());
      if (!all) break;
      p = FindFrom(text, find, p + find.size());
    }
    return;
  }
  out.clear();
  out.reserve(text.size() + replacement.size());
  size_t copied = 0;
  while (p != std::string_view::npos) {
    out.append(text, copied, p - copied);
    out.append(replacement);
    copied = p + find.size();
    if (!all) break;
    p = FindFrom(text, find, copied);
  }
  out.append(text, copied);
}

std::string JReplace(std::string_view text, std::string_view find, std::string_view replacement, bool all) {
  std::string out;
  JReplaceTo(out, text, find, replacement, all);
  return out;
}

// An empty find matches in front of the text: the replacement goes there for
// n >= 1; there is no n-th occurrence for n < 1.
std::string JReplaceOnce(std::string_view text, std::string_view find, std::string_view replacement, int n) {
  if (n < 1) return std::string(text);
  if (find.empty()) return std::string(replacement) + std::string(text);
  int count = 0;
  for (size_t p = FindFrom(text, find, 0); p != std::string_view::npos; p = FindFrom(text, find, p + find.size())) {
    if (++count == n) {
      std::string out;
      out.reserve(text.size() - find.size() + replacement.size());
      out.append(text, 0, p);
      out.append(replacement);
      out.append(text, p + find.size());
      return out;
    }
  }
  return std::string(text);
}

std::string CutToken(char delimiter, std::string_view text, size_t& pos) {
  if (pos > text.size()) pos = text.size();
  const size_t start = pos;
  while (pos < text.size()) {
    const size_t len = CharLen(text, pos);
    if (len == 1 && text[pos] == delimiter) {
      std::string token(text.substr(start, pos - start));
      ++pos;
      return token;
    }
    pos += len;
  }
  return std::string(text.substr(start));
}

std::string GetTokenChars(std::string_view delimiters, std::string_view text, size_t& pos) {
  if (pos > text.size()) pos = text.size();
  const size_t start = pos;
  while (pos < text.size()) {
    const size_t len = CharLen(text, pos);
    if (len == 1 && delimiters.find(text[pos]) != std::string_view::npos) {
      std::string token(text.substr(start, pos - start));
      ++pos;
      return token;
    }
    pos += len;
  }
  return std::string(text.substr(start));
}

std::vector<std::string> SplitText(char delimiter, std::string_view text) {
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos < text.size()) items.push_back(CutToken(delimiter, text, pos));
  return items;
}

void SkipSpaces(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

// A group must open with "(": without one there is no group to read, which
// is the same fault as a bracket left open.
std::string ReadParenGroup(std::string_view text, size_t& pos) {
  SkipSpaces(text, pos);
  const size_t groupStart = pos;
  auto unmatched = [&]() {
    pos = groupStart;
    throw ETextError("\")\"が対応していません。");
  };
  if (pos >= text.size() || text[pos] != '(') unmatched();
  ++pos;
  const size_t start = pos;
  int depth = 1;
  bool inDouble = false, inSingle = false;
  while (pos < text.size()) {
    if (CharLen(text, pos) == 2) {
      pos += 2;
      continue;
    }
    const char c = text[pos++];
    if (inDouble && c == '\\') {
      if (pos < text.size()) pos += CharLen(text, pos);
    } else if (c == '"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == '\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (!inDouble && !inSingle) {
      if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return std::string(text.substr(start, pos - 1 - start));
      }
    }
  }
  unmatched();
  return {};
}

// ---- numbers ----------------------------------------------------------------

double StrToNumber(std::string_view text) {
  std::string_view t = TrimControls(text);
  if (t.empty()) return 0;
  // Most numbers are plain integers the runtime wrote itself.
  if (double v; TryPlainInteger(t, v)) return v;
  if (CannotStartNumber(t)) return 0;
  if (t.size() > 254) t = t.substr(0, 254);
  std::string s = ToHankaku(t);
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  std::string_view u = TrimControls(s);
  while (!u.empty() && (u[0] == ' ' || u[0] == '\t')) u.remove_prefix(1);
  if (!u.empty() && u[0] == '$') return static_cast<double>(ParseIntDef(u, 0));

  size_t i = 0;
  bool negative = false;
  if (i < u.size() && (u[i] == '+' || u[i] == '-')) negative = u[i++] == '-';
  const size_t begin = i;
  while (i < u.size() && IsDigit(u[i])) ++i;
  if (i < u.size() && u[i] == '.') {
    ++i;
    while (i < u.size() && IsDigit(u[i])) ++i;
    if (i < u.size() && (u[i] == 'E' || u[i] == 'e')) {
      size_t j = i + 1;
      if (j < u.size() && (u[j] == '+' || u[j] == '-')) ++j;
      const size_t digits = j;
      while (j < u.size() && IsDigit(u[j])) ++j;
      if (j > digits) i = j;
    }
  }
  const std::string_view prefix = u.substr(begin, i - begin);
  if (prefix.empty()) return 0;
  if (prefix == ".") throw ETextError("'" + std::string(prefix) + "' は有効な浮動小数点数ではありません");
  const double v = ParseDecimal(prefix);
  return (negative && v != 0) ? -v : v;
}

long long StrToIntDef(std::string_view text, long long def) { return ParseIntDef(text, def); }

bool CannotStartNumber(std::string_view text) {
  if (text.empty()) return true;
  unsigned c = Byte(text, 0);
  if (CharLen(text, 0) == 2) {
    const unsigned half = tables::Lookup(tables::kHankakuOfDbcs, static_cast<uint16_t>(c * 256u + Byte(text, 1)));
    // Without a half-width form it stays a double-byte character.
    if (!half) return true;
    c = half >> 8;
  }
  // What the readers skip in front (blanks, commas) or may start with.
  return !(c <= 0x20 || c == ',' || c == '+' || c == '-' || c == '.' || c == '$' || (c >= '0' && c <= '9'));
}

bool IsNumericText(std::string_view text) {
  if (text.empty() || !IsDigit(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != 'E' && c != 'e') return false;
  }
  return true;
}

// ---- character classes ------------------------------------------------------

bool IsHiraganaText(std::string_view text) {
  if (text.size() < 2) return false;
  const unsigned code = Byte(text, 0) * 256u + Byte(text, 1);
  return code >= 0x829F && code <= 0x833E;
}

bool IsKatakanaText(std::string_view text) {
  if (text.size() < 2) return false;
  const unsigned code = Byte(text, 0) * 256u + Byte(text, 1);
  return code >= 0x8340 && code <= 0x839D;
}

// ---- width, kana and case ---------------------------------------------------

std::string ToZenkaku(std::string_view text) {
  std::string out;
  out.reserve(2 * text.size());
  for (size_t i = 0; i < text.size();) {
    if (CharLen(text, i) == 2) {
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    const unsigned char c = Byte(text, i);
    if (c >= 0xA6 && c <= 0xDD && i + 1 < text.size()) {
      const unsigned char mark = Byte(text, i + 1);
      if (mark == 0xDE || mark == 0xDF) {
        if (unsigned code = tables::Lookup(tables::kZenkakuOfMarked, static_cast<uint16_t>(c * 256u + mark))) {
          AppendCode(out, code);
          i += 2;
          continue;
        }
      }
    }
    if (unsigned code = tables::kZenkakuOfByte[c]) AppendCode(out, code);
    else out += static_cast<char>(c);
    ++i;
  }
  return out;
}

std::string ToHankaku(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Characters that stay as they are go over in runs.
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    if (CharLen(text, i) == 1) {
      ++i;
      continue;
    }
    const unsigned code = Byte(text, i) * 256u + Byte(text, i + 1);
    if (const unsigned half = tables::Lookup(tables::kHankakuOfDbcs, static_cast<uint16_t>(code))) {
      out.append(text, run, i - run);
      out += static_cast<char>(half >> 8);
      if (half & 0xFF) out += static_cast<char>(half & 0xFF);
      run = i + 2;
    }
    i += 2;
  }
  out.append(text, run);
  return out;
}

std::string ToHiragana(std::string_view text) {
  return MapText(text, tables::kHiraganaOfKatakana, [](char c) { return c; });
}

std::string ToKatakana(std::string_view text) {
  return MapText(text, tables::kKatakanaOfHiragana, [](char c) { return c; });
}

void JLowerCaseTo(std::string& out, std::string_view text) {
  MapTextTo(out, text, tables::kLowerOfDbcs,
            [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; },
            [](uint64_t word) { return FlipCaseOfEight<'A', 'Z'>(word); });
}

void JUpperCaseTo(std::string& out, std::string_view text) {
  MapTextTo(out, text, tables::kUpperOfDbcs, [](char c) { return AsciiUpper(c); },
            [](uint64_t word) { return FlipCaseOfEight<'a', 'z'>(word); });
}

std::string JLowerCase(std::string_view text) {
  std::string out;
  JLowerCaseTo(out, text);
  return out;
}

std::string JUpperCase(std::string_view text) {
  std::string out;
  JUpperCaseTo(out, text);
  return out;
}

// Full-width letters, digits and the usual symbols become half width, while
// half-width katakana and punctuation become full width, one character at a
// time. A character that has no form of the other width is copied as it is.
std::string AlnumToHankaku(std::string_view text) {
  static const std::vector<uint16_t> kFullWidth = [] {
    const std::string_view chars =
        "０１２３４５６７８９ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ"
        "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ！”＃＄％＆’（）＝－￥［］｛｝＿／＞＜，．＠‘　";
    std::vector<uint16_t> codes;
    for (size_t i = 0; i + 1 < chars.size(); i += 2) codes.push_back(static_cast<uint16_t>(Byte(chars, i) * 256u + Byte(chars, i + 1)));
    std::sort(codes.begin(), codes.end());
    return codes;
  }();
  std::string out;
  out.reserve(2 * text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = Byte(text, i);
    if (CharLen(text, i) == 2) {
      const uint16_t code = static_cast<uint16_t>(c * 256u + Byte(text, i + 1));
      const unsigned half = std::binary_search(kFullWidth.begin(), kFullWidth.end(), code)
                                ? tables::Lookup(tables::kHankakuOfDbcs, code)
                                : 0;
      if (half != 0 && (half & 0xFF) == 0) out += static_cast<char>(half >> 8);
      else out.append(text, i, 2);
      i += 2;
      continue;
    }
    const unsigned full = (c >= 0xA0 && c <= 0xDF) ? tables::kZenkakuOfByte[c] : 0;
    if (full) AppendCode(out, full);
    else out += static_cast<char>(c);
    ++i;
  }
  return out;
}

// ---- trimming and tags ------------------------------------------------------

std::string TrimAll(std::string_view text) {
  const std::string_view t = TrimControls(text);
  auto isBlank = [&](size_t i, size_t len) {
    if (len == 2) return Byte(t, i) == 0x81 && Byte(t, i + 1) == 0x40;
    const char c = t[i];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  size_t i = 0;
  while (i < t.size() && isBlank(i, CharLen(t, i))) i += CharLen(t, i);
  std::string out;
  out.reserve(t.size() - i);
  size_t runStart = std::string::npos;
  while (i < t.size()) {
    const size_t len = CharLen(t, i);
    if (isBlank(i, len)) {
      if (runStart == std::string::npos) runStart = out.size();
    } else {
      runStart = std::string::npos;
    }
    out.append(t, i, len);
    i += len;
  }
  if (runStart != std::string::npos) out.resize(runStart);
  return out;
}

std::string StripTags(std::string_view text) {
  const std::string_view t = TrimControls(text);
  std::string out;
  out.reserve(t.size());
  bool inTag = false;
  for (size_t i = 0; i < t.size();) {
    const size_t len = CharLen(t, i);
    if (len == 1 && t[i] == '<') inTag = true;
    else if (len == 1 && t[i] == '>') inTag = false;
    else if (!inTag) out.append(t, i, len);
    i += len;
  }
  return out;
}

std::string CutTags(std::string_view text, std::string_view tagName) {
  std::string upper;
  for (size_t i = 0; i < tagName.size();) {
    const size_t len = CharLen(tagName, i);
    if (len == 2) upper.append(tagName, i, 2);
    else if (tagName[i] != '<' && tagName[i] != '>') upper += AsciiUpper(tagName[i]);
    i += len;
  }
  std::string out;
  size_t from = 0;
  while (from < text.size()) {
    const std::string_view element = CutElement(text, from, upper);
    if (!element.empty()) {
      out.append(element);
      out.append("\r\n");
    }
  }
  return out;
}

// ---- paths, lines, dates and numbers ----------------------------------------

// ".." never climbs above the root of the base: the scheme and host of a
// URL ("s://h"), a network name ("//h", "\\h"), a drive ("C:") or a leading
// separator. So a reference of only "." and ".." items gives a folder of the
// base, and surplus ".." items are dropped.
std::string ExpandRelativePath(std::string_view reference, std::string_view base, char separator) {
  if (separator == '/') {
    const size_t p = reference.find('/');
    if (p != std::string_view::npos && p + 1 < reference.size() && reference[p + 1] == '/') return std::string(reference);
  } else if (reference.size() >= 3 && reference[1] == ':' && reference[2] == separator) {
    return std::string(reference);
  }
  const std::vector<std::string> refs = SplitText(separator, reference);
  std::vector<std::string> bases = SplitText(separator, base);

  size_t root = 0;
  if (!bases.empty()) {
    const bool network = bases.size() >= 2 && bases[0].empty() && bases[1].empty();
    const bool scheme = separator == '/' && bases.size() >= 2 && !bases[0].empty() && bases[0].back() == ':' &&
                        bases[1].empty();
    if (network || scheme) root = std::min<size_t>(3, bases.size());
    else if (bases[0].empty() || (separator != '/' && bases[0].back() == ':')) root = 1;
  }

  size_t r = 0;
  for (; r < refs.size() && (refs[r] == "." || refs[r] == ".."); ++r) {
    if (refs[r] == ".." && bases.size() > root) bases.pop_back();
  }
  std::string out;
  for (const std::string& item : bases) {
    out += item;
    out += separator;
  }
  for (; r < refs.size(); ++r) {
    out += refs[r];
    out += separator;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string AlignLines(std::string_view text, int width, int tabWidth, std::string_view forbidden) {
  if (width <= 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / static_cast<size_t>(width) * 2 + 2);
  long long column = 0;
  size_t i = 0;
  // Ends the line. A character that may not start a line is taken onto the
  // end of this one first; returns true when it was.
  auto lineBreak = [&]() {
    bool pulled = false;
    if (!forbidden.empty() && i < text.size()) {
      const size_t len = CharLen(text, i);
      if (JPosEx(text.substr(i, len), forbidden, 1) > 0) {
        out.append(text, i, len);
        i += len;
        pulled = true;
      }
    }
    out += "\r\n";
    column = 0;
    return pulled;
  };
  while (i < text.size()) {
    if (CharLen(text, i) == 2) {
      if (column + 2 > width && lineBreak()) continue;
      out.append(text, i, 2);
      i += 2;
      column += 2;
      continue;
    }
    if (column >= width && lineBreak()) continue;
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      ++i;
      if (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
      lineBreak();
      continue;
    }
    out += c;
    ++i;
    column += c == '\t' ? tabWidth : 1;
  }
  return out;
}

// Eras begin on their historical first day: 1989/01/07 is still 昭和64年.
std::string DateToJapaneseEra(TDateTime date) {
  if (std::isnan(date)) RangeError();
  if (date < kFirstDate) return {};
  const CivilDate d = DateOf(date);
  const civil::Era* e = civil::EraOf(d.year, d.month, d.day);
  if (!e) return {};
  const char* era = e->name;
  const long long year = d.year - e->year + 1;
  std::string out = era;
  out += year == 1 ? std::string("元") : std::to_string(year);
  out += "年";
  out += std::to_string(d.month);
  out += "月";
  out += std::to_string(d.day);
  out += "日";
  return out;
}

TDateTime AddTimeText(std::string_view offset, TDateTime date) {
  const Offset o = ReadOffset(offset, ':');
  const double seconds = static_cast<double>(o.field[0] * 3600 + o.field[1] * 60 + o.field[2]);
  double t = ToLinear(date) + o.sign * seconds / 86400.0;
  if (o.sign < 0 && t < 0) t += 1;
  return FromLinear(t);
}

TDateTime AddDateText(std::string_view offset, TDateTime date) {
  const Offset o = ReadOffset(offset, '/');
  const double linear = ToLinear(date);
  const double dayPart = std::floor(linear);
  const double time = linear - dayPart;
  const CivilDate c = DateOf(FromLinear(dayPart));
  long long year = c.year;
  unsigned month = c.month, day = c.day;
  // Years, then months: each step keeps the day, clamped to the month's end.
  for (long long months : {o.field[0] * 12, o.field[1]}) {
    const long long m = year * 12 + (month - 1) + o.sign * months;
    year = m >= 0 ? m / 12 : (m - 11) / 12;
    month = static_cast<unsigned>(m - year * 12) + 1;
    if (year < 1 || year > 9999) RangeError();
    day = std::min(day, DaysInMonth(year, month));
  }
  const double days = static_cast<double>(DaysFromCivil(year, month, day) - kOriginDays + o.sign * o.field[2]);
  const TDateTime result = FromLinear(days + time);
  if (!(result >= kFirstDate && result < kPastLastDate)) RangeError();
  return result;
}

std::string FormatCurrencyText(std::string_view text) {
  const double v = StrToNumber(text);
  // Held with four decimals, as a fixed-point currency value is.
  if (!(std::fabs(v) < 922337203685477.0)) RangeError();
  const long long scaled = std::llrint(v * 10000.0);
  const bool decimals = text.find('.') != std::string_view::npos;
  const long long unit = decimals ? 100 : 10000;
  // The shown digits are rounded half away from zero.
  long long q = scaled / unit;
  const long long rest = scaled % unit;
  if ((rest < 0 ? -rest : rest) * 2 >= unit) q += scaled < 0 ? -1 : 1;
  const unsigned long long mag = q < 0 ? static_cast<unsigned long long>(-q) : static_cast<unsigned long long>(q);
  const unsigned long long whole = decimals ? mag / 100 : mag;
  std::string digits = std::to_string(whole);
  std::string out;
  if (q < 0) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (decimals) {
    const unsigned cents = static_cast<unsigned>(mag % 100);
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
  }
  return out;
}

double TruncToDigits(int digits, double value) { return ScaleToDigits(digits, value, false); }

double RoundToDigits(int digits, double value) { return ScaleToDigits(digits, value, true); }

std::string CodeToDBCSChar(unsigned code) {
  std::string out;
  AppendCode(out, code & 0xFFFF);
  return out;
}

unsigned DBCSCharToCode(std::string_view text) {
  if (text.size() < 2) RangeError();
  return Byte(text, 0) * 256u + Byte(text, 1);
}

std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> TextLineCopies(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : TextLines(text)) lines.emplace_back(line);
  return lines;
}

}  // namespace pino
