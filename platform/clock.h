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

// A clock for tests: time stands still except when the program pauses, and a
// pause returns at once, moving the time on by exactly its length (there is
// no schedule to keep). Dates roll over with the real calendar.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(ClockReading start);
  ClockReading Now() override;
  void Pause(uint32_t ms) override;
  void Set(ClockReading at);
  void Advance(uint64_t ms);          // time passing outside the program
  uint64_t TotalPausedMs() const { return paused_; }
  uint64_t PauseCount() const { return pauses_; }

 private:
  int64_t millis_ = 0;  // since 1970-01-01 00:00 in local time
  uint64_t paused_ = 0;
  uint64_t pauses_ = 0;
};

// Weekday (0 = Sunday) of a date of the proleptic Gregorian calendar.
uint16_t CalendarWeekday(int year, unsigned month, unsigned day);

}  // namespace qz
