/*
 * Tests how date and time text becomes a day count from 1899-12-30, with the time of day as the
 * fraction. TryReadDateTime reads dates and times. TryDateValue tries a plain number first and
 * falls back to a date. DateValue gives 0 wherever TryDateValue fails. ExpandTwoDigitYear is
 * checked against fixed current years, and the linear and stored forms are checked before the
 * origin.
 */
#include "textdata/date_value.h"

#include <gtest/gtest.h>

namespace pino {
namespace {

// Day counts from Python: (date(y, m, d) - date(1899, 12, 30)).days.
TEST(DateValue, ReadsDatesAndTimes) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"2004/01/01", true, 37987},
      {"2004/1/1", true, 37987},
      {"2004-01-01", true, 37987},
      {"2004年1月1日", true, 37987},
      {" 2004/01/05 ", true, 37991},
      {"2004/01/05 12:30:00", true, 37991 + 0.5208333333333334},
      {"2004/1/5  12:30", true, 37991 + 0.5208333333333334},
      {"2004年1月5日12:30", true, 37991 + 0.5208333333333334},
      {"12:30", true, 0.5208333333333334},
      {"1899/12/30", true, 0},
      {"1899/12/29 12:00", true, -0.5},  // later in the day is later, before the origin too
      {"2000/02/29", true, 36585},
      {"1900/02/29", false, 0},
      {"2004/02/30", false, 0},
      {"2004/13/01", false, 0},
      {"2004/1-1", false, 0},
      {"2004/01/01 24:00", false, 0},
      {"2004/01/0112:00", false, 0},
      {"2004/01/01 12", false, 0},
      {"2004年1月1", false, 0},
      {"12345/1/1", false, 0},
      {"2004-1/1", false, 0},     // one separator throughout
      {"2004年1/1日", false, 0},
      {"2004/01/", false, 0},
      {"2004/1/1 12:30:", false, 0},
      {"２００４/1/1", false, 0},  // digits in full width are no date
      {"2004/1/1 1:2:3", true, 37987 + (3600 + 120 + 3) / 86400.0},
      {"abc", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // -99 only marks the start; v is compared only when the read succeeds.
    TDateTime v = -99;
    EXPECT_EQ(TryReadDateTime(c.text, v), c.ok) << c.text;
    if (c.ok) {
      // 12:30 is 45000/86400 of a day, which is not exact in binary, so the comparison allows a
      // few ulps.
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(DateValue, TwoDigitYears) {
  // The window runs from current-50 to current+49. For 2025, 75 gives 1975 and 74 gives 2074; for
  // 2049, 99 gives 1999.
  EXPECT_EQ(ExpandTwoDigitYear(30, 2025), 2030);
  EXPECT_EQ(ExpandTwoDigitYear(75, 2025), 1975);
  EXPECT_EQ(ExpandTwoDigitYear(74, 2025), 2074);
  EXPECT_EQ(ExpandTwoDigitYear(0, 2049), 2000);
  EXPECT_EQ(ExpandTwoDigitYear(99, 2049), 1999);
  TDateTime shortYear = 0, longYear = 0;
  ASSERT_TRUE(TryReadDateTime("04/03/02", shortYear));
  // Both sides expand the year from the same clock, so the test holds in any year.
  ASSERT_TRUE(TryEncodeDate(ExpandTwoDigitYear(4, CurrentLocalYear()), 3, 2, longYear));
  EXPECT_EQ(shortYear, longYear);
}

TEST(DateValue, NumberFirstThenDate) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"38000", true, 38000}, {"-1.5", true, -1.5},   {"1e3", true, 1000},          {".5", true, 0.5},
      {"+2", true, 2},        {"2004/01/01", true, 37987}, {"1,000", false, 0}, {"12abc", false, 0},
      {"", false, 0},         {" ", false, 0},        {"-", false, 0},              {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryDateValue(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // Rejected text, such as the overflowing "1e999", gives 0.
    EXPECT_DOUBLE_EQ(DateValue(c.text), c.ok ? c.value : 0) << c.text;
  }
}

// Before the origin the stored form keeps the time of day after the day:
// 1899-12-29 06:00 is -1.25 stored and -0.75 linear.
TEST(DateValue, LinearAndStoredForms) {
  struct Case {
    double linear, stored;
  } cases[] = {{0, 0}, {1.5, 1.5}, {-0.75, -1.25}, {-1, -1}, {-2.5, -3.5}, {-0.25, -1.75}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(LinearToDateTime(c.linear), c.stored) << c.linear;
    EXPECT_DOUBLE_EQ(DateTimeToLinear(c.stored), c.linear) << c.stored;
  }
  double v = 0;
  // The reader returns the linear form, -0.75, as the 12:00 case returned -0.5.
  ASSERT_TRUE(TryReadDateTime("1899/12/29 06:00", v));
  EXPECT_DOUBLE_EQ(LinearToDateTime(v), -1.25);
}

}  // namespace
}  // namespace pino
