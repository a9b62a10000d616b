// The system clock and the program's pauses.
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

// One reading of the clock. Weekday: 0 = Sunday to 6 = Saturday.
struct ClockReading {
  uint16_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
  uint16_t Year = 1990, Month = 1, Day = 1, Weekday = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;  // local date and time of day
  // Waits ms milliseconds. Programs call Delay() (platform.h), which shows
  // the screen first, rather than this.
  virtual void Pause(uint32_t ms) = 0;
  // A wait for a key has ended: the next pause is measured from the moment
  // it is asked for (see pause_schedule.h). ReadKey (keyboard.h) calls it.
  virtual void StartPausesAfresh() {}
};

// The machine's local time (honours TZ and tools such as faketime). Its
// pauses keep to a schedule on the monotonic clock (pause_schedule.h), so
// that the wake-up latency of one pause is made good by the next.
std::unique_ptr<Clock> MakeSystemClock();

// Weekday (0 = Sunday) of a date of the proleptic Gregorian calendar.
uint16_t CalendarWeekday(int year, unsigned month, unsigned day);

}  // namespace qz
