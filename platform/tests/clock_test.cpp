// The clocks: the virtual clock's calendar and pauses, the weekday of a
// date, the system clock's local time, and Delay.
#include <stdlib.h>
#include <time.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// Weekday is not set here, so the wd digit in the expected texts comes from the clock's own
// reckoning and not from the start value.
ClockReading At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s,
                uint16_t hu = 0) {
  ClockReading r;
  r.Year = y, r.Month = mo, r.Day = d, r.Hour = h, r.Minute = mi, r.Second = s, r.Hundredths = hu;
  return r;
}

// One comparison of this text checks all eight fields; wd0 is Sunday and wd6 Saturday.
std::string Text(const ClockReading& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%02u wd%u", r.Year, r.Month, r.Day,
                r.Hour, r.Minute, r.Second, r.Hundredths, r.Weekday);
  return buf;
}

TEST(VirtualClockTest, RollsOverWithTheCalendar) {
  struct Case {
    const char* What;
    ClockReading Start;
    uint64_t Ms;
    const char* Expected;
  };
  // Each row adds Ms to Start: 23:59:59.90 plus 200 ms is 00:00:00.10 of the next day. The 53 ms
  // of the first row read as .05, since the odd 3 ms do not fill a hundredth.
  const Case cases[] = {
      {"hundredths", At(1990, 3, 5, 9, 5, 0), 53, "1990-03-05 09:05:00.05 wd1"},
      {"midnight", At(1990, 3, 5, 23, 59, 59, 90), 200, "1990-03-06 00:00:00.10 wd2"},
      {"end of a 30-day month", At(1990, 4, 30, 23, 59, 0), 60'000, "1990-05-01 00:00:00.00 wd2"},
      {"february of a common year", At(1990, 2, 28, 23, 0, 0), 3'600'000,
       "1990-03-01 00:00:00.00 wd4"},
      {"february of a leap year", At(1992, 2, 28, 12, 0, 0), 86'400'000,
       "1992-02-29 12:00:00.00 wd6"},
      {"leap day to march", At(1992, 2, 29, 23, 59, 59), 1000, "1992-03-01 00:00:00.00 wd0"},
      {"2000 is a leap year", At(2000, 2, 28, 23, 59, 59), 1000, "2000-02-29 00:00:00.00 wd2"},
      {"1900 is not", At(1900, 2, 28, 23, 59, 59), 1000, "1900-03-01 00:00:00.00 wd4"},
      {"year end", At(1999, 12, 31, 23, 59, 59, 99), 10, "2000-01-01 00:00:00.00 wd6"},
      {"before 1990 and 1970", At(1969, 12, 31, 23, 59, 59), 1000, "1970-01-01 00:00:00.00 wd4"},
      {"many days", At(1990, 1, 1, 0, 0, 0), uint64_t{365} * 86'400'000,
       "1991-01-01 00:00:00.00 wd2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    VirtualClock clock(c.Start);
    clock.Advance(c.Ms);
    EXPECT_EQ(Text(clock.Now()), c.Expected);
  }
}

TEST(VirtualClockTest, PausesMoveTimeAndAreCounted) {
  VirtualClock clock(At(1990, 3, 5, 23, 59, 59));
  clock.Pause(600);
  // A pause of no length still counts: three pauses, 1100 ms in all, and 23:59:59 plus 1.1 seconds
  // reads 00:00:00.10.
  clock.Pause(0);
  clock.Pause(500);
  EXPECT_EQ(Text(clock.Now()), "1990-03-06 00:00:00.10 wd2");
  EXPECT_EQ(clock.PauseCount(), 3u);
  EXPECT_EQ(clock.TotalPausedMs(), 1100u);
  clock.Advance(5000);  // time outside the program is not a pause
  EXPECT_EQ(clock.TotalPausedMs(), 1100u);
  clock.Set(At(1991, 1, 1, 0, 0, 0));
  EXPECT_EQ(Text(clock.Now()), "1991-01-01 00:00:00.00 wd2");
  EXPECT_EQ(clock.PauseCount(), 3u);
}

TEST(VirtualClockTest, APauseIsASafePointForAStopSignal) {
  VirtualClock clock(At(1990, 3, 5, 9, 5, 0));
  // The signal is only noted here; Pause raises it as a RunEnd before counting itself, so
  // PauseCount stays 0.
  NoteStopSignal(SIGTERM);
  try {
    clock.Pause(53);
    FAIL() << "the noted signal was not raised";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::Signalled);
    EXPECT_EQ(end.Code, SIGTERM);
  }
  EXPECT_EQ(clock.PauseCount(), 0u);
}

TEST(CalendarWeekdayTest, KnownDates) {
  EXPECT_EQ(CalendarWeekday(1990, 1, 1), 1);    // Monday
  EXPECT_EQ(CalendarWeekday(1990, 3, 5), 1);    // Monday
  EXPECT_EQ(CalendarWeekday(1992, 2, 29), 6);   // Saturday
  EXPECT_EQ(CalendarWeekday(2000, 10, 10), 2);  // Tuesday
  EXPECT_EQ(CalendarWeekday(2078, 12, 31), 6);  // Saturday
}

#ifndef _WIN32  // the time zone from TZ, as POSIX reads it
TEST(SystemClockTest, ReadsLocalTimeOfTheTimeZone) {
  const char* old = getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "QZT-5", 1);  // five hours east of UTC
  tzset();
  auto clock = MakeSystemClock();
  ClockReading r;
  tm utc{};
  // The seconds are read from the clock the system clock reads: time() may
  // come from a coarser one that lags by a tick, and just after a second
  // begins it still gives the last.
  auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  for (int tries = 0; tries < 5; ++tries) {
    const time_t before = seconds();
    r = clock->Now();
    if (seconds() == before) {
      gmtime_r(&before, &utc);
      break;
    }
  }
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(r.Hour, (utc.tm_hour + 5) % 24);
  EXPECT_EQ(r.Minute, utc.tm_min);
  EXPECT_EQ(r.Second, utc.tm_sec);
  EXPECT_LT(r.Hundredths, 100);
  EXPECT_EQ(r.Weekday, CalendarWeekday(r.Year, r.Month, r.Day));
}
#endif

// Counts what the screen is asked to show.
struct FlushCounter : ScreenSink {
  int Flushes = 0;
  // Starts at the largest value, so the check for 0 also fails when no flush happened.
  uint64_t PausesAtFirstFlush = ~uint64_t{0};
  VirtualClock* Clock = nullptr;
  void Flush(const Screen&) override {
    if (Flushes++ == 0) PausesAtFirstFlush = Clock->PauseCount();
  }
};

TEST(DelayTest, ShowsTheScreenThenPauses) {
  TestPlatform tp;
  FlushCounter sink;
  sink.Clock = &tp.clock;
  tp.screen.AttachSink(&sink);
  Delay(tp.Get(), 1500);
  // The sink is destroyed before tp, which was declared first, so the screen must let go of it
  // here.
  tp.screen.AttachSink(nullptr);
  EXPECT_EQ(sink.Flushes, 1);
  EXPECT_EQ(sink.PausesAtFirstFlush, 0u);  // shown before the wait
  EXPECT_EQ(tp.clock.TotalPausedMs(), 1500u);
}

}  // namespace
}  // namespace qz
