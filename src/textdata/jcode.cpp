#include "textdata/jcode.h"

#include <algorithm>
#include <array>

#include "platform/text.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::string_view kShiftIn = "\x1b$B";   // JIS X 0208
constexpr std::string_view kShiftOut = "\x1b(J";  // JIS X 0201 Roman
constexpr std::string_view kMimeMarker = "=?ISO-2022-JP?B?";
constexpr std::string_view kMimeEnd = "?=";

inline unsigned char Byte(std::string_view t, size_t i) { return static_cast<unsigned char>(t[i]); }
inline bool InRange(unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }
inline bool IsHalfKana(unsigned c) { return InRange(c, 0xA1, 0xDF); }

// JIS X 0208 row/cell pair (j1, j2) to Shift_JIS. The arithmetic is applied to
// whatever bytes come in, so bytes outside the JIS range still map back and
// forth the same way.
inline void AppendJisAsSjis(std::string& out, unsigned j1, unsigned j2) {
  unsigned s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
  unsigned s2 = j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
  out += static_cast<char>(s1 & 0xFF);
  out += static_cast<char>(s2 & 0xFF);
}

// Shift_JIS pair to JIS X 0208 row/cell, as a 16-bit value.
inline unsigned SjisPairToJis(unsigned s1, unsigned s2) {
  unsigned j1 = 2 * (s1 - (s1 < 0xA0 ? 0x70 : 0xB0));
  unsigned j2;
  if (s2 < 0x9F) {
    j1 -= 1;
    j2 = s2 - (s2 < 0x80 ? 0x1F : 0x20);
  } else {
    j2 = s2 - 0x7E;
  }
  return ((j1 & 0xFF) << 8) | (j2 & 0xFF);
}

// Full-width JIS X 0208 characters of the half-width katakana 0xA1..0xDF.
constexpr std::array<unsigned short, 63> kHalfKanaToJis = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523,  // 。「」、・ヲァィ
    0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C,  // ゥェォャュョッー
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F,  // アイウエオカキク
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F,  // ケコサシスセソタ
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D,  // チツテトナニヌネ
    0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F,  // ノハヒフヘホマミ
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A,  // ムメモヤユヨラリ
    0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,          // ルレロワン゛゜
};

// The full-width JIS code of half-width kana `kana`, joined with the mark
// that follows it when `mark` (0xDE voiced, 0xDF semi-voiced, 0 none) can
// join. `joined` tells whether the mark was used.
unsigned HalfKanaToJis(unsigned kana, unsigned mark, bool& joined) {
  unsigned code = kHalfKanaToJis[kana - 0xA1];
  joined = false;
  if (mark == 0xDE) {
    if (kana == 0xB3) {  // ウ + ゛ = ヴ
      code = 0x2574;
      joined = true;
    } else if (InRange(kana, 0xB6, 0xC4) || InRange(kana, 0xCA, 0xCE)) {
      code += 1;
      joined = true;
    }
  } else if (mark == 0xDF && InRange(kana, 0xCA, 0xCE)) {
    code += 2;
    joined = true;
  }
  return code;
}

inline void AppendPair(std::string& out, unsigned code) {
  out += static_cast<char>((code >> 8) & 0xFF);
  out += static_cast<char>(code & 0xFF);
}

// Reads JIS text. In double-byte mode a control byte (below 0x21) is taken
// alone, so line breaks inside an unclosed double-byte run survive.
// ESC "(I" (JIS X 0201 katakana) is read as half-width katakana.
enum class JisMode { kRoman, kKanji, kKana };

template <typename Roman, typename Kanji, typename Kana>
void WalkJis(std::string_view t, Roman onByte, Kanji onPair, Kana onKana) {
  const size_t n = t.size();
  JisMode mode = JisMode::kRoman;
  size_t i = 0;
  while (i < n) {
    unsigned c = Byte(t, i);
    if (c == kEsc) {
      if (i + 1 >= n) break;  // an escape at the end adds nothing
      unsigned d = Byte(t, i + 1);
      if (d == '$' || d == '(') {
        if (i + 2 >= n) break;
        unsigned f = Byte(t, i + 2);
        mode = d == '$' ? JisMode::kKanji : (f == 'I' ? JisMode::kKana : JisMode::kRoman);
        i += 3;
        continue;
      }
      onByte(c);
      ++i;
      continue;
    }
    if (mode == JisMode::kKanji && c >= 0x21) {
      if (i + 1 < n && Byte(t, i + 1) >= 0x21) {
        onPair(c, Byte(t, i + 1));
        i += 2;
      } else {
        onByte(c);  // a lone byte before a control byte or the end
        ++i;
      }
      continue;
    }
    if (mode == JisMode::kKana && InRange(c, 0x21, 0x5F)) {
      onKana(c + 0x80);
    } else {
      onByte(c);
    }
    ++i;
  }
}

// Shared writer of SjisToJis and EucToJis: ESC "$B" before the first
// double-byte character of a run, ESC "(J" before the next ASCII byte and at
// the end.
class JisWriter {
 public:
  explicit JisWriter(size_t sizeHint) { out_.reserve(sizeHint + sizeHint / 4 + 8); }
  void Ascii(char c) {
    if (kanji_) {
      out_ += kShiftOut;
      kanji_ = false;
    }
    out_ += c;
  }
  void OpenKanji() {
    if (!kanji_) {
      out_ += kShiftIn;
      kanji_ = true;
    }
  }
  void Pair(unsigned code) { AppendPair(out_, code); }
  void Raw(char c) { out_ += c; }
  std::string Finish() {
    if (kanji_) out_ += kShiftOut;
    return std::move(out_);
  }

 private:
  std::string out_;
  bool kanji_ = false;
};

inline int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Position of the mail-header marker at or after `from`, in any letter case.
size_t FindMimeMarker(std::string_view t, size_t from) {
  const size_t m = kMimeMarker.size();
  for (size_t i = from; i + m <= t.size(); ++i) {
    if (t[i] != '=') continue;
    size_t k = 1;
    while (k < m) {
      unsigned char c = Byte(t, i + k);
      if (c >= 'a' && c <= 'z') c -= 0x20;
      if (c != static_cast<unsigned char>(kMimeMarker[k])) break;
      ++k;
    }
    if (k == m) return i;
  }
  return std::string_view::npos;
}

inline bool IsHeaderBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character that goes into an encoded word: a whole double-byte character
// or a half-width katakana.
inline bool IsWordChar(std::string_view t, size_t i) {
  unsigned c = Byte(t, i);
  return (IsLeadByte(c) && i + 1 < t.size()) || IsHalfKana(c);
}

}  // namespace

int DetectJCode(std::string_view t) {
  const size_t n = t.size();
  // Control bytes early in the text mark it as binary.
  const size_t probe = std::min<size_t>(512, n == 0 ? 0 : n - 1);
  for (size_t i = 0; i < probe; ++i) {
    unsigned c = Byte(t, i);
    if (c < 0x08 || c == 0xFF) return kJCodeBinary;
  }
  int code = kJCodeUnknown;
  size_t i = 0;
  // Every examined byte has a byte after it, which the rules may read.
  while (i + 1 < n && (code == kJCodeUnknown || code == kJCodeEucOrSjis)) {
    unsigned c = Byte(t, i++);
    if (c == kEsc) {
      unsigned d = Byte(t, i++);
      if (d == '$' && i < n) {  // ESC "$" at the very end decides nothing
        unsigned e = Byte(t, i++);
        if (e == 'B') code = kJCodeJis;
        else if (e == '@') code = kJCodeOldJis;
      }
    } else if (c < 0x08 || c == 0xFF) {
      code = kJCodeBinary;
    } else if (InRange(c, 0x81, 0x8D) || InRange(c, 0x8F, 0x9F)) {
      code = kJCodeSjis;
    } else if (c == 0x8E) {
      unsigned d = Byte(t, i++);
      if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xA0) || InRange(d, 0xE0, 0xFC)) code = kJCodeSjis;
      else if (IsHalfKana(d)) code = kJCodeEucOrSjis;
    } else if (IsHalfKana(c)) {
      unsigned d = Byte(t, i++);
      if (InRange(d, 0xF0, 0xFE)) {
        code = kJCodeEuc;
      } else if (IsHalfKana(d)) {
        code = kJCodeEucOrSjis;
      } else if (InRange(d, 0xE0, 0xEF)) {
        code = kJCodeEucOrSjis;
        while (i < n && Byte(t, i) >= 0x40 && code == kJCodeEucOrSjis) {
          unsigned e = Byte(t, i++);
          if (InRange(e, 0x81, 0x8D) || InRange(e, 0x8F, 0x9C)) code = kJCodeSjis;
          else if (InRange(e, 0xFD, 0xFE)) code = kJCodeEuc;
        }
      } else if (d < 0xA0) {
        code = kJCodeSjis;
      }
    } else if (InRange(c, 0xF0, 0xFE)) {
      code = kJCodeEuc;
    } else if (InRange(c, 0xE0, 0xEF)) {
      unsigned d = Byte(t, i++);
      if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xA0)) code = kJCodeSjis;
      else if (InRange(d, 0xFD, 0xFE)) code = kJCodeEuc;
      else if (InRange(d, 0xA1, 0xFC)) code = kJCodeEucOrSjis;
    }
  }
  return code;
}

std::string ConvertJCodeFrom(std::string_view text, int source, int target) {
  const bool fromJis = source == kJCodeJis || source == kJCodeOldJis;
  switch (target) {
    case kJCodeJis:
      if (source == kJCodeEuc) return EucToJis(text);
      if (source == kJCodeSjis) return SjisToJis(text);
      break;
    case kJCodeEuc:
      if (fromJis) return JisToEuc(text);
      if (source == kJCodeSjis) return SjisToEuc(text);
      break;
    case kJCodeSjis:
      if (fromJis) return JisToSjis(text);
      if (source == kJCodeEuc) return EucToSjis(text);
      break;
    default:
      break;
  }
  return std::string(text);
}

std::string ConvertJCode(std::string_view text, int target) {
  return ConvertJCodeFrom(text, DetectJCode(text), target);
}

std::string JisToSjis(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  WalkJis(
      text, [&](unsigned c) { out += static_cast<char>(c); },
      [&](unsigned j1, unsigned j2) { AppendJisAsSjis(out, j1, j2); },
      [&](unsigned kana) { out += static_cast<char>(kana); });
  return out;
}

std::string JisToEuc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto high = [](unsigned c) { return static_cast<char>(InRange(c, 0x21, 0x7E) ? c | 0x80 : c); };
  WalkJis(
      text, [&](unsigned c) { out += static_cast<char>(c); },
      [&](unsigned j1, unsigned j2) {
        out += high(j1);
        out += high(j2);
      },
      [&](unsigned kana) {
        out += '\x8e';
        out += static_cast<char>(kana);
      });
  return out;
}

std::string EucToSjis(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    unsigned c = Byte(t, i);
    if (c < 0x81 || c == 0xFF || i + 1 >= n) {
      out += static_cast<char>(c);  // also a lone byte at the end
      ++i;
    } else if (c == 0x8E) {
      out += t[i + 1];  // half-width katakana
      i += 2;
    } else {
      AppendJisAsSjis(out, c & 0x7F, Byte(t, i + 1) & 0x7F);
      i += 2;
    }
  }
  return out;
}

std::string SjisToEuc(std::string_view t) {
  std::string out;
  out.reserve(t.size() + t.size() / 2);
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    unsigned c = Byte(t, i);
    if (c <= 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (IsHalfKana(c)) {
      out += '\x8e';
      out += static_cast<char>(c);
      ++i;
    } else if (i + 1 >= n) {
      out += static_cast<char>(c);
      ++i;
    } else {
      AppendPair(out, SjisPairToJis(c, Byte(t, i + 1)) | 0x8080);
      i += 2;
    }
  }
  return out;
}

std::string SjisToJis(std::string_view t) {
  JisWriter w(t.size());
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    unsigned c = Byte(t, i);
    if (c < 0x80) {
      w.Ascii(static_cast<char>(c));
      ++i;
      continue;
    }
    w.OpenKanji();
    if (IsHalfKana(c)) {
      bool joined;
      w.Pair(HalfKanaToJis(c, i + 1 < n ? Byte(t, i + 1) : 0, joined));
      i += joined ? 2 : 1;
    } else if (i + 1 < n) {
      w.Pair(SjisPairToJis(c, Byte(t, i + 1)));
      i += 2;
    } else {
      w.Raw(static_cast<char>(c));  // a lead byte at the end stays as it is
      ++i;
    }
  }
  return w.Finish();
}

std::string EucToJis(std::string_view t) {
  JisWriter w(t.size());
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    unsigned c = Byte(t, i);
    if (c < 0x80) {
      w.Ascii(static_cast<char>(c));
      ++i;
      continue;
    }
    w.OpenKanji();
    if (c == 0x8E && i + 1 < n && IsHalfKana(Byte(t, i + 1))) {
      unsigned mark = (i + 3 < n && Byte(t, i + 2) == 0x8E) ? Byte(t, i + 3) : 0;
      bool joined;
      w.Pair(HalfKanaToJis(Byte(t, i + 1), mark, joined));
      i += joined ? 4 : 2;
    } else if (i + 1 < n) {
      w.Pair(((c & 0x7F) << 8) | (Byte(t, i + 1) & 0x7F));
      i += 2;
    } else {
      w.Raw(static_cast<char>(c));
      ++i;
    }
  }
  return w.Finish();
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = (Byte(bytes, i) << 16) | (Byte(bytes, i + 1) << 8) | Byte(bytes, i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = Byte(bytes, i) << 16;
    if (rest == 2) v |= Byte(bytes, i + 1) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    int v = Base64Value(c);
    if (v < 0) continue;
    acc = ((acc << 6) | static_cast<unsigned>(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string EncodeMimeHeader(std::string_view t) {
  std::string out;
  out.reserve(t.size() * 2);
  const size_t n = t.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  auto isBreak = [&](char c) { return isBlank(c) || c == '\r' || c == '\n'; };
  // End of the blank-delimited token at p; `japanese` tells whether it holds
  // a character that needs encoding.
  auto tokenEnd = [&](size_t p, bool& japanese) {
    japanese = false;
    while (p < n && !isBreak(t[p])) {
      if (IsWordChar(t, p)) japanese = true;
      p += CharLen(t, p);
    }
    return p;
  };
  size_t i = 0;
  while (i < n) {
    if (isBreak(t[i])) {
      out += t[i++];
      continue;
    }
    bool japanese;
    size_t end = tokenEnd(i, japanese);
    if (!japanese) {
      out += t.substr(i, end - i);
      i = end;
      continue;
    }
    // An encoded word must stand between blanks, and a reader drops the
    // blanks between two adjacent words: so the word takes whole tokens,
    // together with the following tokens that need encoding and the blanks
    // between them.
    for (;;) {
      size_t j = end;
      while (j < n && isBlank(t[j])) ++j;
      if (j == end || j >= n) break;
      bool more;
      size_t next = tokenEnd(j, more);
      if (!more) break;
      end = next;
    }
    out += kMimeMarker;
    out += Base64Encode(SjisToJis(t.substr(i, end - i)));
    out += kMimeEnd;
    i = end;
  }
  if (out.find(kMimeMarker) != std::string::npos && out.find(kMimeEnd) == std::string::npos) out += kMimeEnd;
  return out;
}

std::string DecodeMimeHeader(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  size_t i = 0;
  bool afterWord = false;
  for (;;) {
    const size_t m = FindMimeMarker(t, i);
    if (m == std::string_view::npos) break;
    std::string_view between = t.substr(i, m - i);
    const size_t payload = m + kMimeMarker.size();
    const size_t e = t.find(kMimeEnd, payload);
    if (e == std::string_view::npos) {
      // A word without its end: the marker goes, the rest stays as it is.
      out += between;
      i = payload;
      afterWord = false;
      continue;
    }
    if (!(afterWord && std::all_of(between.begin(), between.end(), IsHeaderBlank))) out += between;
    out += Base64Decode(t.substr(payload, e - payload));
    out += kShiftOut;
    i = e + kMimeEnd.size();
    afterWord = true;
  }
  out += t.substr(i);
  return out;
}

std::string CutAtControlChar(std::string_view t) {
  size_t i = 0;
  while (i < t.size()) {
    unsigned c = Byte(t, i);
    if (IsLeadByte(c) && i + 1 < t.size()) {
      i += 2;
    } else if (c == '\t' || c == '\n' || c == '\r' || InRange(c, 0x20, 0x7E)) {
      ++i;
    } else {
      break;
    }
  }
  return std::string(t.substr(0, i));
}

std::string ReadLineCRLF(std::string_view text, size_t& pos) {
  if (pos >= text.size()) {
    pos = text.size();
    return {};
  }
  const size_t e = text.find("\r\n", pos);
  std::string line;
  if (e == std::string_view::npos) {
    line = text.substr(pos);
    pos = text.size();
  } else {
    line = text.substr(pos, e - pos);
    pos = e + 2;
  }
  return line;
}

std::string ReadMbxMessage(std::string& text) {
  std::string message;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string line = ReadLineCRLF(text, pos);
    message += line;
    message += "\r\n";
    if (line == ".") break;
  }
  text.erase(0, pos);
  return message;
}

std::string SjisToUtf8(std::string_view sjis) { return platform::Cp932ToUtf8(sjis); }

std::string Utf8ToSjis(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

}  // namespace pino
