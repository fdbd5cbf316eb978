#include "textdata/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pino {

void FormatIntegerTo(std::string& out, int64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char buf[24];
  char* const end = buf + sizeof buf;
  char* p = end;
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  while (u >= 100) {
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
  // clear and append: the cheapest way to overwrite a short text in place.
  out.clear();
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

void FormatNumberTo(std::string& out, double value) {
  // Most numbers are integers that print exactly in fixed notation.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    FormatIntegerTo(out, static_cast<int64_t>(value));
    return;
  }
  if (std::isnan(value)) {
    out = "NAN";
    return;
  }
  if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
    return;
  }

  // Round to 15 significant digits first; the exponent after rounding decides
  // the notation (9.999999999999999e14 rounds to 1E15).
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", value);  // "-d.dddddddddddddde+XX"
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

}  // namespace pino
