#include "textdata/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "textdata/sjis_string.h"

namespace pino {

// Decimal digits of a number (at least 1). In a loop the count rarely
// changes, so the comparisons are well predicted and cost next to nothing.
size_t DecimalDigits(uint64_t u) {
  static constexpr uint64_t kPowers[20] = {
      1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
      1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
      100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
      1000000000000000000ULL, 10000000000000000000ULL};
  size_t digits = 1;
  while (digits < 20 && u >= kPowers[digits]) ++digits;
  return digits;
}

void FormatIntegerTo(std::string& out, int64_t value) {
  out.clear();
  AppendInteger(out, value);
}

void AppendInteger(std::string& out, int64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Written from the end of a buffer of its own, then added in one step
  // (the text's storage is reused; its length is set once).
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  // Four digits a step: the two pairs of a step do not wait for each other.
  while (u >= 10000) {
    const auto four = static_cast<uint32_t>(u % 10000);
    u /= 10000;
    const char* low = kPairs + 2 * (four % 100);
    const char* high = kPairs + 2 * (four / 100);
    p -= 4;
    p[0] = high[0];
    p[1] = high[1];
    p[2] = low[0];
    p[3] = low[1];
  }
  if (u >= 100) {
    const char* pair = kPairs + 2 * (u % 100);
    u /= 100;
    *--p = pair[1];
    *--p = pair[0];
  }
  if (u >= 10) {
    *--p = kPairs[2 * u + 1];
    *--p = kPairs[2 * u];
  } else {
    *--p = static_cast<char>('0' + u);
  }
  if (value < 0) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

std::string FormatInteger(int64_t value) {
  std::string out;
  FormatIntegerTo(out, value);
  return out;
}

std::string FormatNumber(double value) {
  std::string out;
  FormatNumberTo(out, value);
  return out;
}

namespace {

// Writes the text of "%.14e" (or "%.14Le") output: 15 significant digits
// in the runtime's own notation.
void WriteRounded(std::string& out, const char* buf);

}  // namespace

namespace {

// Writes the numbers that need no rounding: whole numbers below 10^15 (most
// numbers, printed exactly in fixed notation), NaN and the infinities.
template <class Float>
bool WriteWithoutRounding(std::string& out, Float value) {
  if (value > Float(-1e15) && value < Float(1e15)) {
    const auto whole = static_cast<int64_t>(value);
    if (static_cast<Float>(whole) == value) {
      FormatIntegerTo(out, whole);
      return true;
    }
  }
  if (std::isnan(value)) {
    out = "NAN";
    return true;
  }
  if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

}  // namespace

void FormatNumberTo(std::string& out, double value) {
  if (WriteWithoutRounding(out, value)) return;

  // Round to 15 significant digits first; the exponent after rounding decides
  // the notation (9.999999999999999e14 rounds to 1E15).
  // "-d.dddddddddddddde+XX", with a point whatever the user's locale.
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  WriteRounded(out, buf);
}

std::string FormatExtended(long double value) {
  std::string out;
  FormatExtendedTo(out, value);
  return out;
}

void FormatExtendedTo(std::string& out, long double value) {
  if (WriteWithoutRounding(out, value)) return;
  // Within a double's normal range the double nearest the value has the
  // same 15 digits (it holds almost 16), and is written much faster.
  if (const double d = static_cast<double>(value); std::isnormal(d)) {
    FormatNumberTo(out, d);
    return;
  }
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  WriteRounded(out, buf);
}

bool ReadBackWithoutText(long double value, WrittenNumber& out) {
  // The text is that of the nearest double (FormatExtendedTo): its 15
  // significant digits N (10^14 <= N <= 10^15, the last after rounding up
  // 999...9) and the exponent of the last one, k, so that the text stands
  // for N * 10^k exactly. Every text reader rounds that decimal once to the
  // nearest extended number; so does the one division or multiplication
  // below, whose operands are exact. The digits are those to_chars gives:
  // the double's exact value rounded to 15 digits, a tie to the even digit.
  const double d = static_cast<double>(value);
  if (!std::isnormal(d)) return false;
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  const bool negative = (bits >> 63) != 0;
  const int binaryExponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;  // |d| in [2^b, 2^(b+1))
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = binaryExponent - 52;  // |d| = mantissa * 2^shift
  using u128 = unsigned __int128;
  static constexpr uint64_t kPow10[20] = {
      1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
      1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
      100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
      1000000000000000000ULL, 10000000000000000000ULL};
  // 10^0 ... 10^22, each exact as an extended number.
  static const long double kPow10L[23] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                          1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                          1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};
  // The doubles nearest 10^-8 ... 10^28, to find the first digit's place.
  static const double kPow10D[37] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,
                                     1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                     1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28};
  constexpr uint64_t kLow = 100000000000000ULL;    // 10^14
  constexpr uint64_t kHigh = 1000000000000000ULL;  // 10^15
  // The decimal exponent of the first digit: floor(b * log10(2)), or one
  // more when |d| reaches the next power (a power not exact as a double
  // may put it one off; the digits tell, and the loop moves it).
  int exponent = (binaryExponent * 78913) >> 18;
  if (exponent < -9 || exponent > 27) return false;
  if (std::fabs(d) >= kPow10D[exponent + 9]) ++exponent;
  uint64_t digits = 0;
  for (int tries = 0;; ++tries) {
    if (tries == 3 || exponent < -8 || exponent > 27) return false;
    uint64_t quotient;
    bool up;
    if (exponent <= 14) {
      // N = |d| * 10^p, p = 14 - exponent (0 to 22). |d| < 2^50 here, so
      // the point lies `drop` (3 to 79) bits up from the product's end.
      const int p = 14 - exponent;
      const int drop = -shift;
      if (drop < 3 || drop > 79) return false;
      const u128 scaled = p <= 19 ? u128{mantissa} * kPow10[p]
                                  : u128{mantissa * kPow10[p - 19]} * kPow10[19];  // below 2^127
      // The whole part and the fraction's first 64 bits (bit 63: one half),
      // and whether any fraction bit lies below those.
      uint64_t fraction;
      bool below = false;
      if (drop <= 64) {
        const u128 moved = scaled << (64 - drop);
        quotient = static_cast<uint64_t>(moved >> 64);
        fraction = static_cast<uint64_t>(moved);
      } else {
        const int extra = drop - 64;
        const auto high = static_cast<uint64_t>(scaled >> 64);
        const auto low = static_cast<uint64_t>(scaled);
        quotient = high >> extra;
        fraction = (high << (64 - extra)) | (low >> extra);
        below = (low & ((uint64_t{1} << extra) - 1)) != 0;
      }
      constexpr uint64_t kHalf = uint64_t{1} << 63;
      up = fraction > kHalf || (fraction == kHalf && (below || (quotient & 1) != 0));
    } else {
      // N = |d| / 10^k, k = exponent - 14 (1 to 13).
      const int k = exponent - 14;
      u128 dividend = mantissa;
      u128 divisor = kPow10[k];
      if (shift >= 0)
        dividend <<= shift;  // below 2^94
      else
        divisor <<= -shift;
      const u128 whole = dividend / divisor;
      const u128 rest = dividend - whole * divisor;
      if (whole >= kHigh) {
        ++exponent;
        continue;
      }
      quotient = static_cast<uint64_t>(whole);
      up = 2 * rest > divisor || (2 * rest == divisor && (quotient & 1) != 0);
    }
    if (quotient >= kHigh) {
      ++exponent;
      continue;
    }
    if (quotient < kLow) {
      --exponent;
      continue;
    }
    digits = quotient + (up ? 1 : 0);
    break;
  }
  long double number = static_cast<long double>(static_cast<int64_t>(digits));
  bool isWhole = false;
  int64_t whole = 0;
  if (exponent <= 14) {
    const int p = 14 - exponent;
    number /= kPow10L[p];
    // Whole when 10^p divides the digits (2^p first: most fractions fail
    // there; from p = 16 on the digits are below 10^p); 10^15 itself (p = 0)
    // is not below 10^15.
    if (p == 0) {
      isWhole = digits < kHigh;
      whole = static_cast<int64_t>(digits);
    } else if (p < 16 && (digits & ((uint64_t{1} << p) - 1)) == 0 && digits % kPow10[p] == 0) {
      isWhole = true;
      whole = static_cast<int64_t>(digits / kPow10[p]);
    }
  } else {
    number *= kPow10L[exponent - 14];
  }
  out.number = negative ? -number : number;
  out.isWhole = isWhole;
  out.whole = negative ? -whole : whole;
  return true;
}

bool TryPlainDecimal(std::string_view t, long double& out) {
  // 10^0 … 10^27, each exact in 64 bits of mantissa.
  static const long double kPowers[28] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
      1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;  // the value is mantissa * 10^scale
  bool anyDigit = false;
  auto digit = [&](char c) {
    anyDigit = true;
    if (mantissa == 0 && c == '0') return true;
    if (++significant > 19) return false;
    mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    return true;
  };
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    if (!digit(t[i])) return false;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (!digit(t[i])) return false;
      --scale;
    }
  }
  if (!anyDigit) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    if (i == t.size()) return false;
    int exponent = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      exponent = exponent * 10 + (t[i] - '0');
      if (exponent > 100) return false;
    }
    scale += expNegative ? -exponent : exponent;
  }
  if (i != t.size() || scale < -27 || scale > 27) return false;
  // One operation on exact operands: correctly rounded.
  long double v = static_cast<long double>(mantissa);
  if (scale < 0)
    v /= kPowers[-scale];
  else
    v *= kPowers[scale];
  out = (negative && v != 0) ? -v : v;
  return true;
}

long double StrToExtended(std::string_view text) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    return t;
  };
  std::string_view t = trim(text);
  if (t.empty()) return 0;
  if (double v; TryPlainInteger(t, v)) return v;
  if (CannotStartNumber(t)) return 0;
  if (t.size() > 254) t = t.substr(0, 254);
  std::string s = ToHankaku(t);
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  std::string_view u = trim(s);
  // Hexadecimal is an integer: the double reader has it exactly.
  if (!u.empty() && u[0] == '$') return StrToNumber(u);
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  bool negative = false;
  if (i < u.size() && (u[i] == '+' || u[i] == '-')) negative = u[i++] == '-';
  const size_t begin = i;
  while (i < u.size() && isDigit(u[i])) ++i;
  if (i < u.size() && u[i] == '.') {
    ++i;
    while (i < u.size() && isDigit(u[i])) ++i;
    if (i < u.size() && (u[i] == 'E' || u[i] == 'e')) {
      size_t j = i + 1;
      if (j < u.size() && (u[j] == '+' || u[j] == '-')) ++j;
      const size_t digits = j;
      while (j < u.size() && isDigit(u[j])) ++j;
      if (j > digits) i = j;
    }
  }
  const std::string_view prefix = u.substr(begin, i - begin);
  if (prefix.empty()) return 0;
  // A lone "." is the reader's error, raised as the double reader raises it.
  if (prefix == ".") return StrToNumber(prefix);
  long double v = 0;
  const auto res = std::from_chars(prefix.data(), prefix.data() + prefix.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    const size_t e = prefix.find_first_of("eE");
    v = (e != std::string_view::npos && e + 1 < prefix.size() && prefix[e + 1] == '-') ? 0.0L : HUGE_VALL;
  }
  return (negative && v != 0) ? -v : v;
}

namespace {

void WriteRounded(std::string& out, const char* buf) {
  const char* p = buf;
  bool negative = false;
  if (*p == '-') { negative = true; ++p; }
  std::string digits;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    size_t intLen = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
      out += digits;
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out += '.';
      out.append(digits, intLen, std::string::npos);
    }
  }
}

}  // namespace

}  // namespace pino
