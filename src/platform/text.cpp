#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace pino::platform {
namespace {

constexpr char32_t kRawByteBase = 0xF700;  // U+F780..U+F7FF carry raw bytes 0x80..0xFF

// One cached descriptor per direction; iconv descriptors are not thread-safe,
// so each conversion holds the descriptor's lock.
struct Converter {
  iconv_t cd;
  std::mutex lock;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

Converter& SjisToUtf8Conv() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& Utf8ToSjisConv() {
  static Converter c("CP932", "UTF-8");
  return c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the
// bytes there are not a valid sequence.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = b(i);
  if (c < 0x80) { cp = c; return 1; }
  size_t len;
  char32_t min;
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Converts as much of in[pos..] as iconv accepts, appending to out. Returns
// the position of the first byte iconv rejected (or in.size()).
size_t ConvertRun(Converter& conv, std::string_view in, size_t pos, std::string& out) {
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data() + pos);
  size_t srcLeft = in.size() - pos;
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) break;  // EILSEQ or EINVAL
  }
  return in.size() - srcLeft;
}

// The length of the text's leading run of ASCII bytes, which both
// encodings write alike: most texts that cross are ASCII (paths, numbers),
// and those need no converter at all.
size_t AsciiPrefix(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    if (v & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view sjis) {
  const size_t ascii = AsciiPrefix(sjis);
  if (ascii == sjis.size()) return std::string(sjis);
  std::string out;
  out.reserve(sjis.size() * 3 / 2 + 4);
  out.append(sjis.substr(0, ascii));
  Converter& conv = SjisToUtf8Conv();
  std::lock_guard<std::mutex> guard(conv.lock);
  size_t i = ascii;
  while (i < sjis.size()) {
    i = ConvertRun(conv, sjis, i, out);
    if (i < sjis.size()) {
      // A byte CP932 does not define, or a lead byte whose pair is broken:
      // keep it as its private-use code point and go on with the next byte.
      const unsigned char c = static_cast<unsigned char>(sjis[i]);
      AppendUtf8(out, kRawByteBase + c);
      ++i;
      // A lead byte still takes a non-ASCII trail byte with it (an unassigned
      // pair such as 0xEE 0xED): read on its own, that trail byte could pair
      // with the next byte into a character whose way back is another code
      // (0xED 0x41 returns as 0xFA 0x5D), and the bytes would not come back.
      const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      if (lead && i < sjis.size()) {
        const unsigned char t = static_cast<unsigned char>(sjis[i]);
        if (t >= 0x80 && t <= 0xFC) {
          AppendUtf8(out, kRawByteBase + t);
          ++i;
        }
      }
    }
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) { return Utf8ToCp932(utf8, nullptr); }

std::string Utf8ToCp932(std::string_view utf8, const LostCharacterFn& lost) {
  const size_t ascii = AsciiPrefix(utf8);
  if (ascii == utf8.size()) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  out.append(utf8.substr(0, ascii));
  Converter& conv = Utf8ToSjisConv();
  std::lock_guard<std::mutex> guard(conv.lock);
  size_t i = ascii;
  while (i < utf8.size()) {
    i = ConvertRun(conv, utf8, i, out);
    if (i >= utf8.size()) break;
    char32_t cp;
    size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out += '?';
      ++i;
    } else {
      if (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF) {
        out += static_cast<char>(cp - kRawByteBase);
      } else {
        out += '?';
        if (lost) lost(i, len);
      }
      i += len;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace pino::platform
