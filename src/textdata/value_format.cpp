/*
 * Formats one value through a printf-style format that holds at most one conversion. The kind of
 * the value (float, integer or text) is chosen from the letters found anywhere in the format,
 * literal text included. The value is then read accordingly, and the conversion letter must suit
 * that kind. FormatValueText copies the format a character at a time, ReadConversion parses the
 * flags, width, precision and letter, and the field builders make the body, which Pad widens to
 * the width. Every format error raises ETextError("format").
 */
#include "textdata/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "textdata/sjis_string.h"

namespace pino {

namespace {

enum class ValueKind { kFloat, kInteger, kText };

// Widths and precisions beyond this are taken for a broken format rather
// than built.
constexpr long long kMaxField = 1 << 20;

[[noreturn]] void BadFormat() { throw ETextError("format"); }

struct Conversion {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  long long width = 0;
  // A precision of -1 means that none was given.
  long long precision = -1;
  char letter = 0;
};

long long ReadField(std::string_view f, size_t& i) {
  long long v = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    v = v * 10 + (f[i] - '0');
    // The check comes inside the loop, so v never grows past about ten times the limit and cannot
    // overflow.
    if (v > kMaxField) BadFormat();
    ++i;
  }
  return v;
}

// Reads the conversion after "%" (i is past the "%").
Conversion ReadConversion(std::string_view f, size_t& i) {
  Conversion s;
  for (; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '-') s.left = true;
    else if (c == '+') s.plus = true;
    else if (c == ' ') s.space = true;
    else if (c == '0') s.zero = true;
    else if (c == '#') s.alt = true;
    else break;
  }
  s.width = ReadField(f, i);
  if (i < f.size() && f[i] == '.') {
    ++i;
    s.precision = ReadField(f, i);
  }
  if (i >= f.size()) BadFormat();
  s.letter = f[i++];
  return s;
}

bool Fits(char letter, ValueKind kind) {
  switch (kind) {
    case ValueKind::kInteger: return std::string_view("diuxXo").find(letter) != std::string_view::npos;
    case ValueKind::kFloat: return letter == 'f' || letter == 'e' || letter == 'g';
    case ValueKind::kText: return letter == 's';
  }
  return false;
}

// Sign (or prefix) and body padded to the width: spaces on the left or
// right, or zeros between sign and body.
std::string Pad(const Conversion& s, std::string_view sign, std::string_view body, bool zeroAllowed) {
  const long long len = static_cast<long long>(sign.size() + body.size());
  std::string out;
  if (len >= s.width) {
    out.append(sign);
    out.append(body);
    return out;
  }
  const size_t fill = static_cast<size_t>(s.width - len);
  if (s.left) {
    out.append(sign);
    out.append(body);
    out.append(fill, ' ');
  } else if (s.zero && zeroAllowed) {
    out.append(sign);
    out.append(fill, '0');
    out.append(body);
  } else {
    out.append(fill, ' ');
    out.append(sign);
    out.append(body);
  }
  return out;
}

std::string IntegerField(const Conversion& s, int64_t v) {
  const bool isSigned = s.letter == 'd' || s.letter == 'i';
  std::string sign;
  uint64_t mag;
  if (isSigned) {
    // The negation is done in unsigned arithmetic, so the lowest 64-bit value becomes
    // 9223372036854775808 without overflowing.
    mag = v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) sign = "-";
    else if (s.plus) sign = "+";
    else if (s.space) sign = " ";
  } else {
    // Unsigned letters take the two's-complement bits, so -1 with %x gives ffffffffffffffff.
    mag = static_cast<uint64_t>(v);
  }
  const int base = s.letter == 'x' || s.letter == 'X' ? 16 : s.letter == 'o' ? 8 : 10;
  char buf[80];
  auto r = std::to_chars(buf, buf + sizeof buf, mag, base);
  std::string digits(buf, r.ptr);
  if (s.letter == 'X')
    for (char& c : digits) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c);
  // The precision sets the minimum number of digits, and precision 0 with value 0 prints no
  // digits. Once a precision is given, zero padding is turned off.
  if (s.precision >= 0) {
    if (s.precision == 0 && mag == 0) digits.clear();
    if (static_cast<long long>(digits.size()) < s.precision)
      digits.insert(0, static_cast<size_t>(s.precision) - digits.size(), '0');
  }
  // 0x or 0X is added only for a non-zero value; octal gets a leading 0 only when it has none yet.
  if (s.alt && mag != 0) {
    if (s.letter == 'x') sign = "0x";
    else if (s.letter == 'X') sign = "0X";
    else if (s.letter == 'o' && digits.front() != '0') digits.insert(0, 1, '0');
  }
  return Pad(s, sign, digits, s.precision < 0);
}

std::string FloatField(const Conversion& s, double v) {
  std::string sign;
  // A negative zero prints without a minus sign because v != 0 fails.
  if (std::signbit(v) && v != 0) sign = "-";
  else if (s.plus) sign = "+";
  else if (s.space) sign = " ";
  const double mag = std::fabs(v);
  const int precision = static_cast<int>(s.precision < 0 ? 6 : s.precision);
  std::string body;
  if (!std::isfinite(mag)) {
    body = std::isnan(mag) ? "nan" : "inf";
  } else {
    const std::chars_format fmt = s.letter == 'f'   ? std::chars_format::fixed
                                  : s.letter == 'e' ? std::chars_format::scientific
                                                    : std::chars_format::general;
    // %g with precision 0 is treated as precision 1.
    const int p = s.letter == 'g' && precision == 0 ? 1 : precision;
    // Fixed notation of a large number with a long precision needs room for
    // every digit.
    std::string buf(static_cast<size_t>(p) + 400, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), mag, fmt, p);
    if (r.ec != std::errc()) BadFormat();
    body.assign(buf.data(), r.ptr);
    // With the # flag and precision 0, a point is added before any exponent: "3e+00" becomes
    // "3.e+00".
    if (s.alt && p == 0 && s.letter != 'g' && body.find('.') == std::string::npos) {
      const size_t e = body.find('e');
      body.insert(e == std::string::npos ? body.size() : e, ".");
    }
  }
  return Pad(s, sign, body, std::isfinite(mag));
}

std::string TextField(const Conversion& s, std::string_view v) {
  // The precision counts bytes. With precision 3, "あい" (4 bytes) is cut to "あ" rather than
  // splitting the second character.
  if (s.precision >= 0 && static_cast<long long>(v.size()) > s.precision) {
    // Cut at a character boundary at or before the precision.
    size_t end = 0;
    while (end < v.size() && static_cast<long long>(end + CharLen(v, end)) <= s.precision) end += CharLen(v, end);
    v = v.substr(0, end);
  }
  return Pad(s, "", v, false);
}

}  // namespace

std::string FormatValueText(std::string_view format, std::string_view value) {
  ValueKind kind = ValueKind::kText;
  // Any 'f' or 'm' makes the kind float; otherwise any 'd' makes it integer; otherwise the kind is
  // text.
  if (format.find_first_of("fm") != std::string_view::npos) kind = ValueKind::kFloat;
  else if (format.find('d') != std::string_view::npos) kind = ValueKind::kInteger;

  std::string out;
  bool converted = false;
  for (size_t i = 0; i < format.size();) {
    const size_t len = CharLen(format, i);
    // Double-byte characters are copied whole; only a single-byte '%' starts a conversion.
    if (len == 2 || format[i] != '%') {
      out.append(format, i, len);
      i += len;
      continue;
    }
    ++i;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const Conversion conv = ReadConversion(format, i);
    // A second conversion raises even when it would fit the kind.
    if (converted || !Fits(conv.letter, kind)) BadFormat();
    converted = true;
    switch (kind) {
      case ValueKind::kFloat: out += FloatField(conv, StrToNumber(value)); break;
      case ValueKind::kInteger: {
        // Truncates toward zero ("-3.9" gives -3). NaN fails the range check and raises, as does
        // "1e19".
        const double v = std::trunc(static_cast<double>(StrToNumber(value)));
        if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) BadFormat();
        out += IntegerField(conv, static_cast<int64_t>(v));
        break;
      }
      case ValueKind::kText: out += TextField(conv, value); break;
    }
  }
  return out;
}

}  // namespace pino
