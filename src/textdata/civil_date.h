// Calendar arithmetic on the proleptic Gregorian calendar, shared by the date
// routines. A date-time value counts days from 1899-12-30.
#pragma once

namespace pino::civil {

// Days since 1970-01-01 of a date.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct CivilDate {
  long long year;
  unsigned month, day;
};

// The date of a day count since 1970-01-01.
constexpr CivilDate CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<long long>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr bool IsLeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned DaysInMonth(long long y, unsigned m) {
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// A Japanese era from its first day on.
struct Era {
  const char* name;
  long long year;
  unsigned month, day;
};

// The eras by their real first days (明治 counted from the start of 1868).
inline constexpr Era kEras[] = {
    {"明治", 1868, 1, 1}, {"大正", 1912, 7, 30}, {"昭和", 1926, 12, 25}, {"平成", 1989, 1, 8}, {"令和", 2019, 5, 1},
};

// The era a date falls in; null before the first one.
constexpr const Era* EraOf(long long y, unsigned m, unsigned d) {
  const Era* found = nullptr;
  for (const Era& e : kEras) {
    if (y > e.year || (y == e.year && (m > e.month || (m == e.month && d >= e.day)))) found = &e;
  }
  return found;
}

// 1899-12-30, day 0 of a date-time value, counted from 1970-01-01.
inline constexpr long long kOriginDays = DaysFromCivil(1899, 12, 30);

}  // namespace pino::civil
