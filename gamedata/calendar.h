// Day numbers and the date and time texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace qz {

using DayNumber = int16_t;

// The run-wide calendar state: the last clock reading, Today and the texts.
struct Calendar {
  ClockReading Reading{};
  DayNumber Today = 0;
  std::string TimeText;      // up to 10: hour right-aligned in 2, ":", minute in 2 digits
  std::string DateText;      // up to 10: M/D/YY
  std::string LongDateText;  // up to 40: "Monday, March 5, 1990"
};

// The months of a common year; the game's day count takes every year as one.
inline constexpr uint16_t kMonthLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Two calendars meet here; keep them apart.
// The game's leap rule: a date check lets 29 February stand in every year
// divisible by four (its day count still gives every year 365 days).
[[nodiscard]] constexpr bool GameLeapYear(int year) { return year % 4 == 0; }
// The system calendar's leap rule, the Gregorian one: every fourth year, but
// not a century year unless it is divisible by 400.
[[nodiscard]] constexpr bool GregorianLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
// The days of a month (1 to 12) of the system calendar.
[[nodiscard]] constexpr int SystemMonthLength(int year, int month) {
  return month == 2 && GregorianLeapYear(year) ? 29 : kMonthLengths[month];
}

// (Year - 1990) * 365 + Day + the lengths of the months before; nothing for
// a date the count cannot hold (before 1990, or the first sum negative). From
// a given reading (pure).
std::optional<DayNumber> DayNumberOf(uint16_t year, uint16_t month, uint16_t day);
std::optional<DayNumber> ComputeDayNumber(Platform& p);  // from the system date
// The reading and Today; false, with Today left as it was, for a date
// DayNumberOf cannot count.
bool ReadClock(Platform& p, Calendar& cal);
void BuildDateTexts(Platform& p, Calendar& cal);  // reading and the three texts
// 0 = Sunday to 6 = Saturday; -1 for a day beyond the month's length
// (29 February of a year divisible by four is allowed).
int WeekdayOf(uint16_t year, uint16_t month, uint16_t day);
// The calendar date a day number stands for, read back by the same count:
// year 1990 + (d - 1) div 365, the day of that year by MonthLengths. So a
// number that 29 February shares with 1 March gives 1 March. nullopt for a
// day number of 0 or less, which no date has (a field never stamped).
struct CalendarDate {
  uint16_t Year = 1990, Month = 1, Day = 1;
};
std::optional<CalendarDate> DateOfDayNumber(DayNumber d);
// "1990-03-05" for a date; empty for none.
std::string IsoDateText(const std::optional<CalendarDate>& date);

// The three texts for a reading (pure; used by BuildDateTexts).
void FormatDateTexts(const ClockReading& r, Calendar& cal);

}  // namespace qz
