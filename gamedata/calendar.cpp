// Day numbers and the date and time texts of the maintenance program.
//
// A day number is the game's own count: every year has 365 days and
// 29 February shares its number with 1 March. The sums are made in signed
// 16-bit arithmetic, as the game makes them, so the stamps in the data files
// agree with what the game computes.
#include "gamedata/calendar.h"

#include <cstdio>
#include <string>

#include "gamedata/names.h"
#include "platform/run_end.h"

namespace qz {

namespace {

constexpr size_t kTimeTextWidth = 10;
constexpr size_t kDateTextWidth = 10;
constexpr size_t kLongDateTextWidth = 40;

int16_t Wrap16(int32_t v) { return static_cast<int16_t>(v); }

std::string Cut(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

}  // namespace

std::optional<DayNumber> DayNumberOf(uint16_t year, uint16_t month, uint16_t day) {
  // A clock set before 1990 is refused outright: far enough back, the 16-bit
  // product below would wrap round to a positive number and pass the check.
  if (year < 1990) return std::nullopt;
  int16_t years = Wrap16(static_cast<int32_t>(year) - 1990);
  int16_t n = Wrap16(static_cast<int32_t>(Wrap16(static_cast<int32_t>(years) * 365)) + day);
  if (n < 0) return std::nullopt;
  for (uint16_t i = 1; i < month && i <= 12; ++i)
    n = Wrap16(static_cast<int32_t>(n) + kMonthLengths[i]);
  return n;
}

std::optional<DayNumber> ComputeDayNumber(Platform& p) {
  ClockReading r = p.clock.Now();
  return DayNumberOf(r.Year, r.Month, r.Day);
}

bool ReadClock(Platform& p, Calendar& cal) {
  ClockReading r = p.clock.Now();
  cal.Reading.Hour = r.Hour;
  cal.Reading.Minute = r.Minute;
  cal.Reading.Second = r.Second;
  cal.Reading.Hundredths = r.Hundredths;
  const std::optional<DayNumber> today = ComputeDayNumber(p);
  if (!today) return false;
  cal.Today = *today;
  return true;
}

int WeekdayOf(uint16_t year, uint16_t month, uint16_t day) {
  if (month < 1 || month > 12 || day < 1) return -1;
  bool leapDay = month == 2 && GameLeapYear(year) && day == 29;
  if (!leapDay && day > kMonthLengths[month]) return -1;
  // The system calendar knows 29 February of a leap year, so its weekday is
  // used as it comes.
  return CalendarWeekday(year, month, day);
}

std::optional<CalendarDate> DateOfDayNumber(DayNumber d) {
  if (d <= 0) return std::nullopt;
  const int n = d - 1;
  CalendarDate date;
  date.Year = static_cast<uint16_t>(1990 + n / 365);
  int dayOfYear = n % 365 + 1;
  uint16_t month = 1;
  while (month < 12 && dayOfYear > kMonthLengths[month]) dayOfYear -= kMonthLengths[month++];
  date.Month = month;
  date.Day = static_cast<uint16_t>(dayOfYear);
  return date;
}

std::string IsoDateText(const std::optional<CalendarDate>& date) {
  if (!date) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(date->Year),
                static_cast<unsigned>(date->Month), static_cast<unsigned>(date->Day));
  return text;
}

void FormatDateTexts(const ClockReading& r, Calendar& cal) {
  std::string hour = std::to_string(r.Hour);
  if (hour.size() < 2) hour.insert(0, 2 - hour.size(), ' ');
  std::string minute = std::to_string(r.Minute);
  if (minute.size() < 2) minute.insert(0, "0");
  cal.TimeText = Cut(hour + ":" + minute, kTimeTextWidth);

  std::string year = std::to_string(r.Year);
  std::string date = std::to_string(r.Month) + "/" + std::to_string(r.Day);
  std::string yearDigits = year.size() > 2 ? year.substr(2, 2) : std::string();
  cal.DateText = Cut(date + "/" + yearDigits, kDateTextWidth);

  std::string_view dayName = r.Weekday < DayNames.size() ? DayNames[r.Weekday] : std::string_view();
  std::string_view monthName =
      r.Month < MonthNames.size() ? MonthNames[r.Month] : std::string_view();
  cal.LongDateText = Cut(std::string(dayName) + ", " + std::string(monthName) + " " +
                             std::to_string(r.Day) + ", " + year,
                         kLongDateTextWidth);
}

void BuildDateTexts(Platform& p, Calendar& cal) {
  ClockReading r = p.clock.Now();
  int weekday = WeekdayOf(r.Year, r.Month, r.Day);
  // A real clock never gives a day past its month's end; should one, the
  // clock's own weekday stands.
  if (weekday >= 0) r.Weekday = static_cast<uint16_t>(weekday);
  cal.Reading = r;
  FormatDateTexts(r, cal);
}

}  // namespace qz
