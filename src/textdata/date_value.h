// Dates and times read from text, shared by the table sorts and conditions
// and the date commands. A date-time is a day count since 1899-12-30 with the
// time of day as its fraction (TDateTime).
#pragma once

#include <string_view>

#include "textdata/sjis_string.h"

namespace pino {

// False for a date outside 1/1/1 … 9999/12/31 or a day the month lacks.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// False outside 0:00:00 … 23:59:59.
bool TryEncodeTime(int hour, int minute, int second, TDateTime& out);

// A year written with one or two digits: the century is chosen so that the
// year falls at most 50 years before the current one (2-digit window).
int ExpandTwoDigitYear(int yy, int currentYear);
int CurrentLocalYear();

// Reads "y/m/d", "y-m-d" or "y年m月d日", optionally followed by a time
// "h:m" or "h:m:s", or a time alone (then the day count is 0). Blanks at both
// ends are ignored. False for anything else, impossible dates included.
bool TryReadDateTime(std::string_view text, TDateTime& out);

// The date value of a table cell: a plain decimal number as it stands, else a
// date read by TryReadDateTime. False for an empty or unreadable text.
bool TryDateValue(std::string_view text, double& out);
// As TryDateValue, with 0 for what it cannot read.
double DateValue(std::string_view text);

// TryReadDateTime gives a linear day count, running straight through the
// origin. The stored date-time form (what the date routines of sjis_string.h
// take) keeps the time of day as a positive fraction after a negative day
// number instead: -1.25 is 1899-12-29 06:00. These convert between the two.
double DateTimeToLinear(TDateTime d);
TDateTime LinearToDateTime(double t);

}  // namespace pino
