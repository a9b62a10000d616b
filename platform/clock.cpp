#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>

#include "platform/pause_schedule.h"
#include "platform/platform.h"
#include "platform/process.h"

// For measurement only: a library preloaded into a program (the benchmark
// builds one) may define this, and is then told the length of every pause
// the program asks for, before it is slept. Without such a library the
// symbol stays unresolved and the call is skipped.
extern "C" void qz_pause_requested(uint32_t ms) __attribute__((weak));

namespace qz {

namespace {

// CLOCK_MONOTONIC and an absolute sleep on it: an interrupted sleep goes on
// to the same moment, so a signal does not stretch the pause.
class MonotonicSystemTimer final : public MonotonicTimer {
 public:
  int64_t NowNs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  }

  void SleepUntilNs(int64_t deadline) override {
    const timespec at{static_cast<time_t>(deadline / 1'000'000'000),
                      static_cast<long>(deadline % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) CheckForStopSignal();
  }
};

class SystemClock final : public Clock {
 public:
  ClockReading Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t secs = ts.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    ClockReading r;
    r.Hour = static_cast<uint16_t>(local.tm_hour);
    r.Minute = static_cast<uint16_t>(local.tm_min);
    r.Second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // leap second
    r.Hundredths = static_cast<uint16_t>(ts.tv_nsec / 10'000'000);
    r.Year = static_cast<uint16_t>(local.tm_year + 1900);
    r.Month = static_cast<uint16_t>(local.tm_mon + 1);
    r.Day = static_cast<uint16_t>(local.tm_mday);
    r.Weekday = static_cast<uint16_t>(local.tm_wday);
    return r;
  }

  void Pause(uint32_t ms) override {
    CheckForStopSignal();
    if (qz_pause_requested) qz_pause_requested(ms);
    schedule_.Pause(ms);
  }

  void StartPausesAfresh() override { schedule_.StartAfresh(); }

 private:
  MonotonicSystemTimer timer_;
  PauseSchedule schedule_{timer_};
};

using Millis = std::chrono::duration<int64_t, std::milli>;

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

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

// Delay lives with the clock rather than with RealPlatform, so that code and
// tests using it do not pull in the real terminal.
void Delay(Platform& p, uint32_t ms) {
  p.screen.Flush();
  p.clock.Pause(ms);
}

}  // namespace qz
