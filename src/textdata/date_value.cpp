/*
 * Turns cell text into a day count since 1899-12-30, with the time of day as its fraction, and
 * converts between the linear and stored forms of that count. TryDateValue first tries a plain
 * decimal number with std::from_chars and falls back to TryReadDateTime. That reader tries a quick
 * yyyy/MM/dd check before the general ReadDate and ReadTime scanners. The scanners share a cursor
 * passed by reference, and each result is finally checked by TryEncodeDate or TryEncodeTime.
 * Two-digit years are widened against the local year, which is cached per thread.
 */
#include "textdata/date_value.h"

#include "textdata/civil_date.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string>

namespace pino {

namespace {

int DaysInMonth(int y, int m) { return static_cast<int>(civil::DaysInMonth(y, static_cast<unsigned>(m))); }
using civil::DaysFromCivil;

constexpr long long kDaysTo1970 = 25569;  // 1899-12-30 to 1970-01-01

// Every control byte and the space count as blank, so Trim also strips tabs and line breaks; bytes
// at or above 0x80 never do.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads 1 … maxDigits ASCII digits at pos.
inline bool ReadDigits(std::string_view s, size_t& pos, int maxDigits, int& value, int& digits) {
  value = 0;
  digits = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    // A digit beyond maxDigits fails the whole read rather than stopping there: "12345/1/1" is
    // rejected, not read as year 1234.
    if (digits == maxDigits) return false;
    value = value * 10 + (s[pos] - '0');
    ++digits;
    ++pos;
  }
  return digits > 0;
}

inline bool ReadLiteral(std::string_view s, size_t& pos, std::string_view lit) {
  if (s.size() - pos < lit.size() || s.compare(pos, lit.size(), lit) != 0) return false;
  pos += lit.size();
  return true;
}

inline bool ReadChar(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// "h:m" or "h:m:s" to the end of the text.
bool ReadTime(std::string_view s, size_t pos, TDateTime& out) {
  int h, m, sec = 0, digits;
  if (!ReadDigits(s, pos, 2, h, digits) || !ReadChar(s, pos, ':') || !ReadDigits(s, pos, 2, m, digits)) {
    return false;
  }
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ReadDigits(s, pos, 2, sec, digits)) return false;
  }
  // The time must run to the end of the text; seconds default to 0, so "7:05" encodes as 7:05:00.
  return pos == s.size() && TryEncodeTime(h, m, sec, out);
}

bool ReadDate(std::string_view s, size_t& pos, TDateTime& out) {
  int y, m, d, yearDigits, digits;
  if (!ReadDigits(s, pos, 4, y, yearDigits)) return false;
  bool kanji = false;
  char sep = 0;
  if (pos < s.size() && (s[pos] == '/' || s[pos] == '-')) {
    sep = s[pos];
    ++pos;
  } else if (ReadLiteral(s, pos, "年")) {
    kanji = true;
  } else {
    return false;
  }
  if (!ReadDigits(s, pos, 2, m, digits)) return false;
  // A slash or dash date must repeat the same separator, so "2024/01-02" fails.
  if (kanji ? !ReadLiteral(s, pos, "月") : !ReadChar(s, pos, sep)) return false;
  if (!ReadDigits(s, pos, 2, d, digits)) return false;
  if (kanji && !ReadLiteral(s, pos, "日")) return false;
  // Only one- and two-digit years are widened; a three-digit year such as 999 stays year 999.
  if (yearDigits <= 2) y = ExpandTwoDigitYear(y, CurrentLocalYear());
  return TryEncodeDate(y, m, d, out);
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  // The day is bounded by DaysInMonth of that very year, so a day the month lacks fails instead of
  // rolling into the next month.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  out = static_cast<double>(DaysFromCivil(year, month, day) + kDaysTo1970);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // Example: 6:30:00 gives 23400 / 86400 = 0.2708…, and every accepted time stays within [0, 1).
  out = (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

int ExpandTwoDigitYear(int yy, int currentYear) {
  const int window = 50;
  const int base = currentYear - window;
  // Example with currentYear 2024: base is 1974 and its century 1900, so yy 80 gives 1980, while
  // yy 30 gives 1930, which is below base, and becomes 2030.
  int year = yy + base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

int CurrentLocalYear() {
  // Asked for every two-digit year a date walk reads: the local time is
  // worked out again only when the clock has moved on.
  thread_local std::time_t lastNow = -1;
  thread_local int lastYear = 0;
  const std::time_t now = std::time(nullptr);
  // std::time counts whole seconds, so calls within one second reuse the year; thread_local keeps
  // each thread's cache apart.
  if (now == lastNow) return lastYear;
  std::tm local{};
  localtime_r(&now, &local);
  lastNow = now;
  lastYear = local.tm_year + 1900;
  return lastYear;
}

bool TryReadDateTime(std::string_view text, TDateTime& out) {
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  // The form the runtime writes itself, yyyy/MM/dd, in one step.
  if (s.size() == 10 && s[4] == '/' && s[7] == '/') {
    auto digit = [&](size_t i) { return static_cast<unsigned char>(s[i]) - unsigned{'0'}; };
    const unsigned y0 = digit(0), y1 = digit(1), y2 = digit(2), y3 = digit(3);
    const unsigned m0 = digit(5), m1 = digit(6), d0 = digit(8), d1 = digit(9);
    // Each digit is an unsigned difference, so a byte below '0' wraps to a large value and fails
    // the <= 9 test. A well-formed but impossible date such as 2024/02/30 is rejected here without
    // trying the general reader.
    if ((y0 <= 9) & (y1 <= 9) & (y2 <= 9) & (y3 <= 9) & (m0 <= 9) & (m1 <= 9) & (d0 <= 9) & (d1 <= 9)) {
      return TryEncodeDate(static_cast<int>(y0 * 1000 + y1 * 100 + y2 * 10 + y3), static_cast<int>(m0 * 10 + m1),
                           static_cast<int>(d0 * 10 + d1), out);
    }
  }
  size_t pos = 0;
  TDateTime date = 0;
  // Text that opens with no date is tried as a time alone, giving a value in [0, 1).
  if (!ReadDate(s, pos, date)) return ReadTime(s, 0, out);
  if (pos == s.size()) {
    out = date;
    return true;
  }
  // After "日" the time may follow directly; after digits a blank must part them.
  const bool kanji = s.substr(0, pos).ends_with("日");
  size_t timeStart = pos;
  while (timeStart < s.size() && IsBlank(s[timeStart])) ++timeStart;
  // So "2024/1/2 7:05" and "2024年1月2日7:05" both read, but "2024/1/27:05" fails.
  if (timeStart == pos && !kanji) return false;
  TDateTime time = 0;
  if (!ReadTime(s, timeStart, time)) return false;
  // Continuous over the whole range: before the origin too, a later time
  // gives a larger value.
  out = date + time;
  return true;
}

bool TryDateValue(std::string_view text, double& out) {
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  // A plain decimal number: sign, digits with an optional point, exponent.
  size_t p = 0;
  if (s[p] == '+' || s[p] == '-') ++p;
  size_t digits = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++digits;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++digits;
  }
  // An exponent counts only after mantissa digits and with digits of its own; "1e" leaves p at the
  // e, so the text goes to the date reader.
  if (digits > 0 && p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    size_t q = p + 1;
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
    size_t expDigits = 0;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q, ++expDigits;
    if (expDigits) p = q;
  }
  if (digits > 0 && p == s.size()) {
    // std::from_chars rejects a leading '+', so it is dropped here; a leading '-' is passed on.
    std::string_view num = s[0] == '+' ? s.substr(1) : s;
    double v = 0;
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    if (ec == std::errc() && ptr == num.data() + num.size()) {
      out = v;
      return true;
    }
    // A number too large for a double fails outright instead of being tried as a date.
    if (ec == std::errc::result_out_of_range) return false;
  }
  return TryReadDateTime(s, out);
}

double DateValue(std::string_view text) {
  double v = 0;
  // A failed read and a real 0, the origin day, both give 0.
  return TryDateValue(text, v) ? v : 0;
}

double DateTimeToLinear(TDateTime d) {
  if (d >= 0) return d;
  const double day = std::trunc(d);
  // Example: stored -1.25 has day -1 and fraction 0.25, giving -1 + 0.25 = -0.75.
  return day + (day - d);
}

TDateTime LinearToDateTime(double t) {
  if (t >= 0) return t;
  const double day = std::floor(t);
  // Example: linear -0.75 floors to -1 and lies 0.25 past it, giving -1 - 0.25 = -1.25, the
  // inverse of DateTimeToLinear.
  return day - (t - day);
}

}  // namespace pino
