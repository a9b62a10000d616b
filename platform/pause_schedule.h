// The program's pauses kept on a schedule. A pause that is slept as "this
// many milliseconds from now" ends late by the machine's wake-up latency, and
// over a run of a hundred pauses those late wake-ups add up. The schedule
// instead ends each pause at the end of the previous one plus its length, so
// a late wake-up is made good by the next pause. Work done between two pauses
// is made good the same way, within a bound: a pause is never shortened by
// more than the smaller of 5 ms and half its length, so a slow step (a large
// news log, a slow disk) is not hidden by pauses that shrink to nothing. Once
// a pause has had to stay longer than the schedule, the schedule goes on from
// its end. After a wait for a key the schedule starts afresh.
//
// Portable: the machine's monotonic clock and its sleep until a given moment
// come in through MonotonicTimer.
#pragma once

#include <cstdint>
#include <optional>

namespace qz {

// A monotonic clock counted in nanoseconds and a sleep until a moment of it.
class MonotonicTimer {
 public:
  virtual ~MonotonicTimer() = default;
  virtual int64_t NowNs() = 0;
  // Returns once the clock has reached `deadline` (at once when it has).
  virtual void SleepUntilNs(int64_t deadline) = 0;
};

inline constexpr int64_t kNsPerMs = 1'000'000;

// The most a pause of `ms` milliseconds may be shortened to make good time
// spent before it: the smaller of 5 ms and half its length.
constexpr int64_t LargestCatchUpNs(uint32_t ms) {
  const int64_t half = int64_t{ms} * kNsPerMs / 2;
  return half < 5 * kNsPerMs ? half : 5 * kNsPerMs;
}

// The shortest a pause of `ms` milliseconds ever lasts.
constexpr int64_t ShortestPauseNs(uint32_t ms) {
  return int64_t{ms} * kNsPerMs - LargestCatchUpNs(ms);
}

class PauseSchedule {
 public:
  explicit PauseSchedule(MonotonicTimer& timer) : timer_(timer) {}

  // Sleeps until the end of the previous pause plus `ms` milliseconds, but
  // at least ShortestPauseNs(ms) from now. The first pause, and the first
  // after StartAfresh, lasts `ms` from now.
  void Pause(uint32_t ms);
  // The next pause is measured from the moment it is asked for (a wait for
  // a key has ended, and the time it took is no part of the schedule).
  void StartAfresh() { end_.reset(); }

 private:
  MonotonicTimer& timer_;
  std::optional<int64_t> end_;  // the moment the previous pause was to end
};

}  // namespace qz
