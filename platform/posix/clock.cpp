// The machine's clock on POSIX: local time from CLOCK_REALTIME, pauses on
// CLOCK_MONOTONIC.
#include <time.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/pause_schedule.h"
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
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR)
      CheckForStopSignal();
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

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace qz
