#include "editor/search.h"

#include <array>
#include <vector>

#include "textdata/sjis_string.h"

namespace pino {

namespace {

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool Pair(std::string_view s, size_t i) {
  if (i + 1 >= s.size() || !IsLead(static_cast<unsigned char>(s[i]))) return false;
  const char next = s[i + 1];
  return next != '\0' && next != '\r' && next != '\n';
}

// Letters fold by the ASCII table only: our text is Shift_JIS whatever the
// machine's locale is.
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

bool IsDelimiter(unsigned char c) {
  return c <= 0x2F || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x80) ||
         (c >= 0xA0 && c <= 0xA5) || c >= 0xFD;
}

// The full-width form of each byte (empty: the byte has none and stays).
const std::array<std::string, 256>& FullWidthTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int c = 0x20; c <= 0xDF; ++c) {
      if (c >= 0x7F && c <= 0xA0) continue;
      const std::string z = ToZenkaku(std::string(1, static_cast<char>(c)));
      if (z.size() == 2) t[static_cast<size_t>(c)] = z;
    }
    return t;
  }();
  return table;
}

// Half-width katakana that take a voiced mark, and those that take the
// semi-voiced one.
bool TakesVoiced(unsigned char c) { return (c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE); }
bool TakesSemiVoiced(unsigned char c) { return c >= 0xCA && c <= 0xCE; }
bool Combines(unsigned char kana, unsigned char mark) {
  return (mark == 0xDE && (TakesVoiced(kana) || kana == 0xB3)) || (mark == 0xDF && TakesSemiVoiced(kana));
}

// The full-width form of the character at p of s (one byte, a double-byte
// character, or a half-width kana with its mark); len gets its bytes.
std::string FullWidthAt(std::string_view s, size_t p, size_t& len) {
  const unsigned char c = static_cast<unsigned char>(s[p]);
  if (Pair(s, p)) {
    len = 2;
    return std::string(s.substr(p, 2));
  }
  len = 1;
  const std::string& full = FullWidthTable()[c];
  if (full.empty()) return std::string(1, static_cast<char>(c));
  if (p + 1 < s.size() && Combines(c, static_cast<unsigned char>(s[p + 1]))) {
    len = 2;
    if (c == 0xB3) return "\x83\x94";  // ヴ
    std::string k = full;
    // The voiced kana follows its plain one, the semi-voiced the voiced.
    k[1] = static_cast<char>(static_cast<unsigned char>(k[1]) + (s[p + 1] == '\xDE' ? 1 : 2));
    return k;
  }
  return full;
}

// One double-byte character of the value (v) against one of the text (t):
// small full-width Latin, Greek and Cyrillic letters and small Roman
// numerals of the text match their capitals.
bool CompareDbcsChar(const unsigned char* v, const unsigned char* t) {
  if (v[0] == t[0] && v[1] == t[1]) return true;
  const unsigned char tl = t[0], tt = t[1];
  if (v[0] == tl) {
    if (tl == 0x82 && tt >= 0x81 && tt <= 0x9A) return tt - 0x21 == v[1];
    if (tl == 0x83 && tt >= 0xBF && tt <= 0xD6) return tt - 0x20 == v[1];
    if (tl == 0x84 && tt >= 0x70 && tt <= 0x7E) return tt - 0x30 == v[1];
    if (tl == 0x84 && tt >= 0x80 && tt <= 0x91) return tt - 0x31 == v[1];
    return false;
  }
  if (v[0] == 0x87 && tl == 0xEE && tt >= 0xEF && tt <= 0xF8) return tt - 0xEF + 0x54 == v[1];
  return false;
}

struct Searcher {
  std::string_view text;
  std::string value;
  TSearchOptions options;
  std::vector<char> cls;  // '0' single, '1' lead, '2' trail

  bool Trail(long p) const { return p >= 0 && p < static_cast<long>(text.size()) && cls[static_cast<size_t>(p)] == '2'; }
  // A word character starts at p: the character before is a delimiter (a
  // double-byte character belongs to words) or p is the text start.
  bool WordStart(long p) const {
    if (p < 0 || p >= static_cast<long>(text.size())) return false;
    if (cls[static_cast<size_t>(p)] == '0' && IsDelimiter(static_cast<unsigned char>(text[static_cast<size_t>(p)])))
      return false;
    if (p == 0) return true;
    if (Trail(p - 1)) return false;
    return IsDelimiter(static_cast<unsigned char>(text[static_cast<size_t>(p - 1)])) &&
           cls[static_cast<size_t>(p - 1)] == '0';
  }

  size_t SkipBlanks(size_t q) const {
    for (;;) {
      if (q >= text.size()) return q;
      const char c = text[q];
      if ((options & sfrIncludeCRLF) && (c == '\r' || c == '\n')) {
        ++q;
      } else if ((options & sfrIncludeSpace) && (c == '\t' || c == ' ')) {
        ++q;
      } else if ((options & sfrIncludeSpace) && cls[q] == '1' && c == '\x81' && text[q + 1] == '\x40') {
        q += 2;
      } else {
        return q;
      }
    }
  }

  // The value matches at p; end gets the end of the text it covers.
  bool Match(size_t p, size_t& end) const {
    size_t q = p;
    const bool matchCase = options & sfrMatchCase;
    for (size_t i = 0; i < value.size();) {
      if (i > 0) q = SkipBlanks(q);
      if (q >= text.size()) return false;
      const size_t vlen = Pair(value, i) ? 2 : 1;
      const auto* v = reinterpret_cast<const unsigned char*>(value.data() + i);
      if (options & sfrNoMatchZenkaku) {
        size_t tlen = 0;
        const std::string full = FullWidthAt(text, q, tlen);
        const auto* t = reinterpret_cast<const unsigned char*>(full.data());
        if (full.size() != vlen) return false;
        if (vlen == 2 ? !(matchCase ? v[0] == t[0] && v[1] == t[1] : CompareDbcsChar(v, t))
                      : (matchCase ? v[0] != t[0] : v[0] != Upper(t[0])))
          return false;
        q += tlen;
      } else {
        const size_t tlen = cls[q] == '1' ? 2 : 1;
        if (tlen != vlen) return false;
        const auto* t = reinterpret_cast<const unsigned char*>(text.data() + q);
        if (vlen == 2) {
          if (matchCase ? !(v[0] == t[0] && v[1] == t[1]) : !CompareDbcsChar(v, t)) return false;
        } else if (matchCase ? v[0] != t[0] : v[0] != Upper(t[0])) {
          return false;
        }
        q += tlen;
      }
      i += vlen;
    }
    end = q;
    return true;
  }
};

}  // namespace

std::string SearchZenkaku(std::string_view s) {
  std::string out;
  for (size_t p = 0; p < s.size();) {
    size_t len = 0;
    out += FullWidthAt(s, p, len);
    p += len;
  }
  return out;
}

bool SearchText(std::string_view text, TSearchInfo& info, std::string_view value, TSearchOptions options) {
  // The text ends at its first NUL.
  text = text.substr(0, text.find('\0'));
  if (value.empty() || text.empty()) return false;
  const long L = static_cast<long>(text.size());
  if (info.Start < 0 || info.Start > L || info.Length < 0) return false;

  Searcher s{text, std::string(), options, {}};
  // The value, upper-cased character by character (never a trail byte).
  if (options & sfrMatchCase) {
    s.value.assign(value);
  } else {
    for (size_t i = 0; i < value.size();) {
      if (Pair(value, i)) {
        s.value += JUpperCase(value.substr(i, 2));
        i += 2;
      } else {
        s.value += static_cast<char>(Upper(static_cast<unsigned char>(value[i])));
        ++i;
      }
    }
  }
  long chars = 0;
  if (options & sfrNoMatchZenkaku) {
    s.value = SearchZenkaku(s.value);
    for (size_t i = 0; i < s.value.size(); i += Pair(s.value, i) ? 2 : 1) ++chars;
  }
  // Byte classes of the text; a lead byte before CR, LF or the end is a
  // character of its own.
  s.cls.assign(text.size(), '0');
  for (size_t i = 0; i < text.size();) {
    if (Pair(text, i)) {
      s.cls[i] = '1';
      s.cls[i + 1] = '2';
      i += 2;
    } else {
      ++i;
    }
  }

  const bool forward = options & sfrDown;
  const long vlen = static_cast<long>(s.value.size());
  long p;
  long lastStart;  // forward: the last start that can hold the value
  if (forward) {
    p = info.Start + info.Length;
    if (s.Trail(p)) ++p;
    lastStart = L - ((options & sfrNoMatchZenkaku) ? chars : vlen);
    if (lastStart < p) return false;
  } else {
    if (options & sfrNoMatchZenkaku) {
      p = info.Start;
      for (long n = 0; n < chars && p > 0; ++n) {
        --p;
        if (s.Trail(p)) {
          --p;
        } else if (p > 0 && s.cls[static_cast<size_t>(p - 1)] == '0' &&
                   Combines(static_cast<unsigned char>(text[static_cast<size_t>(p - 1)]),
                            static_cast<unsigned char>(text[static_cast<size_t>(p)]))) {
          --p;
        }
      }
    } else {
      p = info.Start - vlen;
    }
    if (s.Trail(p)) --p;
    lastStart = 0;
    if (p < 0) return false;
  }
  const long step = forward ? 1 : -1;
  auto inRange = [&](long q) { return forward ? q <= lastStart : q >= 0; };
  while (inRange(p)) {
    if (options & sfrWholeWord) {
      while (inRange(p) && !s.WordStart(p)) {
        p += step;
        if (s.Trail(p)) p += step;
      }
      if (!inRange(p)) return false;
    }
    size_t end = 0;
    if (s.Match(static_cast<size_t>(p), end)) {
      // A whole word ends before a delimiter or at the end of the text.
      const bool wordEnd = end >= text.size() ||
                           (s.cls[end] == '0' && IsDelimiter(static_cast<unsigned char>(text[end])));
      if (!(options & sfrWholeWord) || wordEnd) {
        info.Start = static_cast<int32_t>(p);
        info.Length = static_cast<int32_t>(end - static_cast<size_t>(p));
        return true;
      }
    }
    p += step;
    if (s.Trail(p)) p += step;
  }
  return false;
}

}  // namespace pino
