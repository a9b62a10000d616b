#include "platform/clock.h"

#include <chrono>

#include "platform/process.h"

namespace qz {

namespace {

using Millis = std::chrono::duration<int64_t, std::milli>;

}  // namespace

uint16_t CalendarWeekday(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  const sys_days d{year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                  std::chrono::day{day}}};
  return static_cast<uint16_t>(weekday{d}.c_encoding());
}

VirtualClock::VirtualClock(ClockReading start) { Set(start); }

void VirtualClock::Set(ClockReading at) {
  using namespace std::chrono;
  // Days counted from the first of the month, so a day beyond the month's
  // length rolls over into the next month as the calendar would.
  const sys_days first{year_month_day{std::chrono::year{at.Year}, std::chrono::month{at.Month},
                                      std::chrono::day{1}}};
  const sys_days date = first + days{static_cast<int>(at.Day) - 1};
  const Millis sinceMidnight = hours{at.Hour} + minutes{at.Minute} + seconds{at.Second} +
                               milliseconds{at.Hundredths * 10};
  millis_ = (duration_cast<Millis>(date.time_since_epoch()) + sinceMidnight).count();
}

ClockReading VirtualClock::Now() {
  using namespace std::chrono;
  const Millis t{millis_};
  const sys_days date = floor<days>(sys_time<Millis>{t});
  const year_month_day ymd{date};
  const Millis inDay = t - duration_cast<Millis>(date.time_since_epoch());
  const int64_t ms = inDay.count();
  ClockReading r;
  r.Hour = static_cast<uint16_t>(ms / 3'600'000);
  r.Minute = static_cast<uint16_t>(ms / 60'000 % 60);
  r.Second = static_cast<uint16_t>(ms / 1000 % 60);
  r.Hundredths = static_cast<uint16_t>(ms / 10 % 100);
  r.Year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
  r.Month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
  r.Day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
  r.Weekday = static_cast<uint16_t>(weekday{date}.c_encoding());
  return r;
}

void VirtualClock::Pause(uint32_t ms) {
  CheckForStopSignal();
  millis_ += ms;
  paused_ += ms;
  ++pauses_;
}

void VirtualClock::Advance(uint64_t ms) { millis_ += static_cast<int64_t>(ms); }

}  // namespace qz
