// The pauses' schedule on a fake monotonic clock: no drift, bounded
// catch-up, the die's floor, a fresh start after a key; and the real clock's
// report of each pause to a measurement hook.
#include "platform/pause_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "testing/test_platform.h"

// The hook a preloaded measuring library would define: here the test binary
// defines it, so the real clock's calls can be seen.
static std::vector<uint32_t> g_requested;
extern "C" void qz_pause_requested(uint32_t ms) { g_requested.push_back(ms); }

namespace qz {
namespace {

constexpr int64_t kUs = 1000;
constexpr int64_t kMs = kNsPerMs;

// Time moves only when told: Work() is the program's own time, a sleep ends
// at its deadline plus the next of the wake-up latencies (cycled).
class FakeTimer final : public MonotonicTimer {
 public:
  explicit FakeTimer(std::vector<int64_t> latencies = {0}) : latencies_(std::move(latencies)) {}
  int64_t NowNs() override { return now_; }
  void SleepUntilNs(int64_t deadline) override {
    Asked.push_back(now_);
    Deadlines.push_back(deadline);
    if (deadline > now_) now_ = deadline;
    now_ += latencies_[next_++ % latencies_.size()];
  }
  void Work(int64_t ns) { now_ += ns; }
  int64_t Now() const { return now_; }
  // How long the last pause was to last from the moment it was asked for.
  int64_t LastLength() const { return Deadlines.back() - Asked.back(); }

  std::vector<int64_t> Asked, Deadlines;

 private:
  int64_t now_ = 1'000'000 * kMs;  // any start: the schedule only takes differences
  std::vector<int64_t> latencies_;
  size_t next_ = 0;
};

TEST(PauseScheduleTest, LateWakeUpsAndSmallStepsDoNotAddUp) {
  // The wake-ups of a loaded machine, 0.15 to 0.6 ms late, and a little work
  // between pauses: every pause still ends where the prescribed lengths put it.
  FakeTimer timer({150 * kUs, 600 * kUs, 200 * kUs, 450 * kUs});
  PauseSchedule schedule(timer);
  const uint32_t lengths[] = {30, 30, 53, 30, 500, 53, 53, 30};
  const int64_t start = timer.Now();
  int64_t prescribed = 0;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t ms = lengths[i % 8];
    timer.Work(40 * kUs);
    schedule.Pause(ms);
    prescribed += ms * kMs;
    ASSERT_EQ(timer.Deadlines.back(), start + 40 * kUs + prescribed) << "pause " << i;
  }
  // 1000 pauses took their prescribed time, one late wake-up and one step.
  EXPECT_LE(timer.Now() - start - prescribed, 600 * kUs + 40 * kUs);
}

TEST(PauseScheduleTest, TimeSpentBeforeAPauseIsMadeGoodWithinABound) {
  struct Case {
    uint32_t Ms;
    int64_t Step;    // the program's time between the previous pause's end and this one
    int64_t Length;  // how long this pause then lasts
  } cases[] = {
      {30, 0, 30 * kMs},          {30, 3 * kMs, 27 * kMs},     // a short step is made good in full
      {30, 5 * kMs, 25 * kMs},    {30, 2000 * kMs, 25 * kMs},  // a long one by 5 ms at most
      {53, 2000 * kMs, 48 * kMs}, {500, 9000 * kMs, 495 * kMs},
      {8, 2000 * kMs, 4 * kMs},  // and by half the length of a short pause
      {1, 2000 * kMs, 500 * kUs}, {0, 2000 * kMs, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Ms << " ms after a step of " << c.Step << " ns");
    FakeTimer timer;
    PauseSchedule schedule(timer);
    schedule.Pause(30);
    timer.Work(c.Step);
    schedule.Pause(c.Ms);
    EXPECT_EQ(timer.LastLength(), c.Length);
    // What was not made good is not carried on: the next pause is whole.
    const int64_t end = timer.Deadlines.back();
    schedule.Pause(30);
    EXPECT_EQ(timer.Deadlines.back(), end + 30 * kMs);
  }
}

TEST(PauseScheduleTest, TheDiePauseNeverFallsBelowItsFloor) {
  // Whatever the step before it, two draws' clock readings lie at least the
  // floor apart, so they never read the same hundredths.
  FakeTimer timer({0, 300 * kUs, 2 * kMs});
  PauseSchedule schedule(timer);
  const int64_t steps[] = {0,        1,        10 * kMs,   26 * kMs,    48 * kMs,
                           53 * kMs, 54 * kMs, 1000 * kMs, 10'000 * kMs};
  for (int round = 0; round < 3; ++round) {
    for (int64_t step : steps) {
      timer.Work(step);
      const int64_t drawnAt = timer.Now();
      schedule.Pause(kDiePauseMs);
      EXPECT_GE(timer.LastLength(), int64_t{kDieLeastPauseMs} * kMs) << "after a step of " << step;
      EXPECT_GE(timer.Now() - drawnAt, int64_t{kDieLeastPauseMs} * kMs);
    }
  }
  EXPECT_EQ(ShortestPauseNs(kDiePauseMs), 48 * kMs);
}

TEST(PauseScheduleTest, AfterAKeyTheScheduleStartsAfresh) {
  FakeTimer timer({300 * kUs});
  PauseSchedule schedule(timer);
  schedule.Pause(200);
  schedule.Pause(50);
  timer.Work(3000 * kMs);  // the sysop thinks
  schedule.StartAfresh();
  schedule.Pause(50);
  EXPECT_EQ(timer.LastLength(), 50 * kMs);  // whole, not shortened to make good the wait
  const int64_t end = timer.Deadlines.back();
  schedule.Pause(200);  // and on the schedule again from there
  EXPECT_EQ(timer.Deadlines.back(), end + 200 * kMs);

  // Without the fresh start, the wait would have been taken for a slow step.
  FakeTimer other;
  PauseSchedule without(other);
  without.Pause(50);
  other.Work(3000 * kMs);
  without.Pause(50);
  EXPECT_EQ(other.LastLength(), 45 * kMs);
}

// A virtual clock that counts the fresh starts it is told of.
class CountingClock final : public VirtualClock {
 public:
  using VirtualClock::VirtualClock;
  void StartPausesAfresh() override { ++FreshStarts; }
  int FreshStarts = 0;
};

TEST(PauseScheduleTest, EveryKeyReadStartsThePausesAfresh) {
  TestPlatform tp;
  CountingClock clock(ClockReading{});
  Platform p{*tp.files, clock, tp.random, tp.screen, tp.keys};
  tp.keys.Push("xab\r");
  ReadKey(p);
  EXPECT_EQ(clock.FreshStarts, 1);
  EXPECT_EQ(ReadLine(p), "ab");
  EXPECT_EQ(clock.FreshStarts, 4);
}

#ifndef _WIN32  // the measurement hook is a weak symbol of the POSIX clock
TEST(PauseScheduleTest, TheRealClockTellsTheMeasurementHookOfEveryPause) {
  g_requested.clear();
  std::unique_ptr<Clock> clock = MakeSystemClock();
  clock->Pause(2);
  clock->Pause(1);
  clock->StartPausesAfresh();
  clock->Pause(3);
  EXPECT_EQ(g_requested, (std::vector<uint32_t>{2, 1, 3}));
}
#endif

}  // namespace
}  // namespace qz
