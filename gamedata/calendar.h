// Day numbers and the date and time texts.
#pragma once

#include <cstdint>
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

inline constexpr uint16_t kMonthLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// (Year - 1990) * 365 + Day + the lengths of the months before; halt 6 when
// the first sum is negative. From a given reading (pure).
DayNumber DayNumberOf(uint16_t year, uint16_t month, uint16_t day);  // raises halt 6
DayNumber ComputeDayNumber(Platform& p);    // from the system date
void ReadClock(Platform& p, Calendar& cal);        // reading and Today
void BuildDateTexts(Platform& p, Calendar& cal);   // reading and the three texts
// 0 = Sunday to 6 = Saturday; -1 for a day beyond the month's length
// (29 February of a year divisible by four is allowed).
int WeekdayOf(uint16_t year, uint16_t month, uint16_t day);
// The three texts for a reading (pure; used by BuildDateTexts).
void FormatDateTexts(const ClockReading& r, Calendar& cal);

}  // namespace qz
