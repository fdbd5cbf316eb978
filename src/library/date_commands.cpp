// Date and time commands of the script: the current date and time, weekdays,
// the Japanese era, date and time arithmetic on texts and the system tick
// count. Dates are read by the one date reader (date_value.h); the fixed
// formats are yyyy/MM/dd and HH:mm:ss.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/errors.h"
#include "core/pino.h"
#include "core/type_tag.h"
#include "textdata/civil_date.h"
#include "library/commands.h"
#include "library/value_args.h"
#include "textdata/date_value.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace cmdargs;

constexpr const char* kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
constexpr const char* kBadDateText = "日時の指定が不正です。";

// Appends v with at least `width` digits (zeros in front); v >= 0. Written by
// hand: a date walked day by day formats its text on every step.
void AppendPadded(std::string& out, unsigned long long v, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

std::string TwoDigits(int v) {
  if (v < 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
  }
  std::string out;
  AppendPadded(out, static_cast<unsigned>(v), 2);
  return out;
}

// "HH:mm:ss" of a time of day given in whole seconds.
std::string TimeText(long long seconds) {
  return TwoDigits(static_cast<int>(seconds / 3600)) + ":" + TwoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
         TwoDigits(static_cast<int>(seconds % 60));
}

std::string DateText(long long year, unsigned month, unsigned day) {
  if (year < 0 || year > 9999 || month > 99 || day > 99) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld/%02u/%02u", year, month, day);
    return buf;
  }
  // The usual case in one piece: a date walked day by day is written on
  // every step.
  const unsigned y = static_cast<unsigned>(year);
  const char text[10] = {static_cast<char>('0' + y / 1000),      static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),   static_cast<char>('0' + y % 10),
                         '/',
                         static_cast<char>('0' + month / 10),    static_cast<char>('0' + month % 10),
                         '/',
                         static_cast<char>('0' + day / 10),      static_cast<char>('0' + day % 10)};
  return std::string(text, sizeof text);
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

void CmdNow(TfrmPino& frm) {
  const std::tm t = LocalNow();
  frm.SetResult(TimeText(t.tm_hour * 3600LL + t.tm_min * 60 + t.tm_sec), "s");
}

void CmdToday(TfrmPino& frm) {
  const std::tm t = LocalNow();
  frm.SetResult(DateText(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)),
                "s");
}

// Milliseconds since the system started, wrapping at 2^32 as a 32-bit tick
// count does.
void CmdSystemTime(TfrmPino& frm) {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  frm.SetResult(std::to_string(ms & 0xFFFFFFFFu), "e");
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// A date (and time) text as a linear day count; false when it is none.
bool ReadLinear(std::string_view text, double& out) { return TryReadDateTime(TrimBlanks(text), out); }

// The day number (days since 1899-12-30) of a weekday command's argument.
long long WeekdayIndex(TfrmPino& frm, const char* word) {
  double linear = 0;
  std::string room;
  if (!ReadLinear(frm.GetArgView(room), linear)) {
    throw EPino(FormatErrorMsg(frm.base, ArgumentErrorText(word) + "：年月日の取得に失敗"));
  }
  // Day 0, 1899-12-30, was a Saturday.
  const long long day = static_cast<long long>(std::floor(linear));
  return ((day + 6) % 7 + 7) % 7;
}

void CmdWeekday(TfrmPino& frm) {
  const std::string_view name = kWeekdayNames[WeekdayIndex(frm, "曜日")];
  // Written into それ's own room: a date walk asks on every step.
  if (const PHashNode& sore = frm.base.Held(HeldWord::Sore)) {
    sore->table.reset();
    sore->SetText(name);
    SetTypeTag(sore->typeTag, "s");
  }
  SetTypeTag(frm.lastTag, "s");
}

void CmdWeekdayNumber(TfrmPino& frm) { frm.SetResult(FormatInteger(WeekdayIndex(frm, "曜日を数値で得る") + 1), "e"); }

void CmdToJapaneseEra(TfrmPino& frm) {
  double linear = 0;
  if (!ReadLinear(frm.GetArgStr(), linear)) throw EPino(FormatErrorMsg(frm.base, kBadDateText));
  frm.SetResult(DateToJapaneseEra(LinearToDateTime(linear)), "s");
}

// 時間加算 / 日付加算: a failure of reading or adding is one error line.
template <class Add>
double AddToDate(TfrmPino& frm, Add add) {
  // The offset is copied: working the date out may run code that changes
  // the word it was read from. The date is read where it stands.
  std::string room;
  const std::string offsetArg(frm.GetArgView(room));
  const std::string_view offset = TrimBlanks(offsetArg);
  const std::string_view dateText = frm.GetArgView(room);
  try {
    double linear = 0;
    if (!ReadLinear(dateText, linear)) throw ETextError(kBadDateText);
    return DateTimeToLinear(add(offset, LinearToDateTime(linear)));
  } catch (const ETextError& e) {
    throw EPino(FormatErrorMsg(frm.base, e.what()));
  }
}

void CmdAddTime(TfrmPino& frm) {
  const double t = AddToDate(frm, AddTimeText);
  const double fraction = t - std::floor(t);
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) seconds -= 86400;
  SetValueOnly(frm, TimeText(seconds));
}

void CmdAddDate(TfrmPino& frm) {
  const double t = AddToDate(frm, AddDateText);
  const civil::CivilDate d = civil::CivilFromDays(static_cast<long long>(std::floor(t)) + civil::kOriginDays);
  SetValueOnly(frm, DateText(d.year, d.month, d.day));
}

// The two dates of 日数差 / 秒差 (the と date, then the の date), linear.
void ReadTwoDates(TfrmPino& frm, double& a, double& b) {
  const std::string second = frm.GetArgStr();
  const std::string first = frm.GetArgStr();
  if (!ReadLinear(first, a) || !ReadLinear(second, b)) throw EPino(FormatErrorMsg(frm.base, kBadDateText));
}

void CmdDaysBetween(TfrmPino& frm) {
  double a = 0, b = 0;
  ReadTwoDates(frm, a, b);
  frm.SetResult(FormatInteger(CutToInt64(a - b)), "e");
}

// Seconds rounded to the nearest, ties to even.
void CmdSecondsBetween(TfrmPino& frm) {
  double a = 0, b = 0;
  ReadTwoDates(frm, a, b);
  frm.SetResult(FormatInteger(CutToInt32(std::nearbyint((a - b) * 86400.0))), "e");
}

}  // namespace

void RegisterDateCommands(HandlerTable& table) {
  table.Set(34, CmdNow);
  table.Set(35, CmdToday);
  table.Set(142, CmdWeekday);
  table.Set(302, CmdAddTime);
  table.Set(303, CmdAddDate);
  table.Set(304, CmdDaysBetween);
  table.Set(305, CmdSecondsBetween);
  table.Set(376, CmdWeekdayNumber);
  table.Set(377, CmdSystemTime);
  table.Set(389, CmdToJapaneseEra);
}

}  // namespace pino
