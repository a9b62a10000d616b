// The machine's clock on Windows: local time from GetLocalTime, pauses on
// the performance counter, slept on a high-resolution waitable timer (or,
// where the system has none, one in whole milliseconds).
#include <windows.h>

#include "platform/clock.h"
#include "platform/pause_schedule.h"
#include "platform/process.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace qz {

namespace {

// The longest single wait, so that a stop noted by the console's control
// handler (another thread) is acted on within it.
constexpr int64_t kSliceNs = 50'000'000;

class PerformanceCounterTimer final : public MonotonicTimer {
 public:
  PerformanceCounterTimer() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency_ = f.QuadPart > 0 ? f.QuadPart : 1;
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }
  ~PerformanceCounterTimer() override {
    if (timer_ != nullptr) CloseHandle(timer_);
  }
  PerformanceCounterTimer(const PerformanceCounterTimer&) = delete;
  PerformanceCounterTimer& operator=(const PerformanceCounterTimer&) = delete;

  int64_t NowNs() override {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    const int64_t secs = c.QuadPart / frequency_;
    const int64_t rest = c.QuadPart % frequency_;
    return secs * 1'000'000'000 + rest * 1'000'000'000 / frequency_;
  }

  void SleepUntilNs(int64_t deadline) override {
    for (;;) {
      CheckForStopSignal();
      const int64_t left = deadline - NowNs();
      if (left <= 0) return;
      const int64_t wait = left < kSliceNs ? left : kSliceNs;
      if (timer_ != nullptr) {
        LARGE_INTEGER due{};
        due.QuadPart = -((wait + 99) / 100);  // relative, in 100 ns units
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
          WaitForSingleObject(timer_, INFINITE);
          continue;
        }
      }
      Sleep(static_cast<DWORD>((wait + 999'999) / 1'000'000));
    }
  }

 private:
  int64_t frequency_ = 1;
  HANDLE timer_ = nullptr;
};

class SystemClock final : public Clock {
 public:
  ClockReading Now() override {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    ClockReading r;
    r.Hour = t.wHour;
    r.Minute = t.wMinute;
    r.Second = t.wSecond > 59 ? 59 : t.wSecond;
    r.Hundredths = static_cast<uint16_t>(t.wMilliseconds / 10);
    r.Year = t.wYear;
    r.Month = t.wMonth;
    r.Day = t.wDay;
    r.Weekday = t.wDayOfWeek;
    return r;
  }

  void Pause(uint32_t ms) override {
    CheckForStopSignal();
    schedule_.Pause(ms);
  }

  void StartPausesAfresh() override { schedule_.StartAfresh(); }

 private:
  PerformanceCounterTimer timer_;
  PauseSchedule schedule_{timer_};
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace qz
