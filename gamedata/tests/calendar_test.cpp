#include "gamedata/calendar.h"

#include <gtest/gtest.h>

#include "testing/test_platform.h"

namespace qz {
namespace {

template <typename F>
RunEnd EndOf(F&& f) {
  try {
    f();
  } catch (const RunEnd& e) {
    return e;
  }
  ADD_FAILURE() << "the run did not end";
  return RunEnd{EndKind::Halt, 0xFFFF, {}, {}};
}

// The two leap rules part in the century years: the game's lets 29 February
// stand in 1900 and 2100, the system calendar has none there.
TEST(LeapRules, TheGamesEveryFourthYearAndTheSystemCalendarsGregorian) {
  struct Case {
    int year;
    bool game, gregorian;
  } cases[] = {{1990, false, false}, {1992, true, true},  {1900, true, false},
               {2000, true, true},   {2100, true, false}, {2400, true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(GameLeapYear(c.year), c.game) << c.year;
    EXPECT_EQ(GregorianLeapYear(c.year), c.gregorian) << c.year;
    EXPECT_EQ(SystemMonthLength(c.year, 2), c.gregorian ? 29 : 28) << c.year;
  }
  EXPECT_EQ(SystemMonthLength(2024, 1), 31);
  EXPECT_EQ(SystemMonthLength(2024, 4), 30);
  EXPECT_EQ(SystemMonthLength(2024, 12), 31);
  EXPECT_EQ(WeekdayOf(2100, 2, 29), WeekdayOf(2100, 3, 1)) << "the game's rule lets the day stand";
  EXPECT_EQ(WeekdayOf(2101, 2, 29), -1);
}

TEST(DayNumber, CountsDaysWithAFixedTwentyEightDayFebruary) {
  struct Case {
    uint16_t y, m, d;
    int want;
  } cases[] = {
      {1990, 1, 1, 1},       {1990, 12, 31, 365}, {1991, 1, 1, 366}, {1990, 3, 5, 64},
      {1992, 2, 28, 789},    {1992, 2, 29, 790},  {1992, 3, 1, 790}, {1990, 2, 1, 32},
      {2078, 12, 31, 32485}, {1990, 1, 0, 0},  // the first sum is 0, not negative: counted
  };
  for (const auto& c : cases)
    EXPECT_EQ(DayNumberOf(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

// The game computes its stamps in 16 bits; past the range the sum wraps
// exactly as the game's does (its own concern, not needed by the game).
TEST(DayNumber, WrapsInSixteenBitsLikeTheGame) {
  // The sum is 32850, past the int16_t limit of 32767, and wraps to 32850 - 65536 = -32686.
  EXPECT_EQ(DayNumberOf(2079, 12, 31), static_cast<int16_t>(89 * 365 + 334 + 31));
  EXPECT_LT(DayNumberOf(2079, 12, 31), 0);
}

// Having no number is kept apart from a wrapped negative one: 31 December 2079 still has a value,
// 1 January 2080 has none.
TEST(DayNumber, DatesTheCountCannotHoldHaveNone) {
  struct Case {
    uint16_t y, m, d;
  } cases[] = {{1989, 12, 31}, {1980, 1, 1}, {1900, 1, 1}, {1800, 6, 1}, {2080, 1, 1}};
  for (const auto& c : cases) EXPECT_FALSE(DayNumberOf(c.y, c.m, c.d).has_value()) << c.y;
}

TEST(DayNumber, FromTheSystemClock) {
  TestPlatform tp({9, 5, 0, 0, 1992, 3, 1, 0});
  EXPECT_EQ(ComputeDayNumber(tp.Get()), 790);

  Calendar cal;
  tp.clock.Set({17, 42, 13, 55, 1990, 1, 1, 1});
  EXPECT_TRUE(ReadClock(tp.Get(), cal));
  EXPECT_EQ(cal.Today, 1);
  EXPECT_EQ(cal.Reading.Hour, 17);
  EXPECT_EQ(cal.Reading.Minute, 42);
  EXPECT_EQ(cal.Reading.Second, 13);
  EXPECT_EQ(cal.Reading.Hundredths, 55);

  tp.clock.Set({0, 0, 0, 0, 1989, 12, 31, 0});
  EXPECT_FALSE(ReadClock(tp.Get(), cal));
  // The failed read must leave the earlier day number alone, which is why the same Calendar is
  // used for both readings.
  EXPECT_EQ(cal.Today, 1);
}

TEST(DayNumber, ReadsBackAsTheDateItCounts) {
  struct Case {
    int16_t day;
    const char* want;
  } cases[] = {
      {1, "1990-01-01"},
      {64, "1990-03-05"},
      {365, "1990-12-31"},
      {366, "1991-01-01"},
      {789, "1992-02-28"},
      {790, "1992-03-01"},  // shared by 29 February and 1 March
      {32485, "2078-12-31"},
      {32767, "2079-10-09"},
      {0, ""},
      {-5, ""},
  };
  // Day 32767 is 282 days after 32485, the end of 2078, which is 9 October 2079. Zero and negative
  // numbers give no date and so an empty text.
  for (const auto& c : cases) EXPECT_EQ(IsoDateText(DateOfDayNumber(c.day)), c.want) << c.day;
  // Every date of a year without 29 February reads back as itself.
  for (uint16_t m = 1; m <= 12; ++m) {
    for (uint16_t d = 1; d <= kMonthLengths[m]; ++d) {
      auto date = DateOfDayNumber(*DayNumberOf(1995, m, d));
      ASSERT_TRUE(date.has_value());
      EXPECT_EQ(date->Year, 1995);
      EXPECT_EQ(date->Month, m);
      EXPECT_EQ(date->Day, d);
    }
  }
}

TEST(Weekday, FromTheCalendarOrMinusOneBeyondTheMonth) {
  struct Case {
    uint16_t y, m, d;
    int want;
  } cases[] = {
      {1990, 3, 5, 1},   {2000, 10, 10, 2}, {1990, 1, 1, 1},
      {1995, 12, 31, 0}, {1992, 2, 29, 6},  // a real leap day: its true weekday, a Saturday
      {1992, 3, 1, 0},   {1990, 2, 29, -1}, {1990, 4, 31, -1},
      {1992, 2, 30, -1}, {1990, 1, 32, -1}, {1990, 12, 31, 1},
      {1990, 0, 1, -1},  {1990, 13, 1, -1}, {1990, 1, 0, -1},  // no such month or day
  };
  for (const auto& c : cases)
    EXPECT_EQ(WeekdayOf(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

TEST(DateTexts, Formats) {
  struct Case {
    ClockReading r;
    const char* time;
    const char* date;
    const char* longDate;
  } cases[] = {
      {{9, 5, 0, 0, 1990, 3, 5, 1}, " 9:05", "3/5/90", "Monday, March 5, 1990"},
      {{14, 30, 0, 0, 1990, 3, 5, 1}, "14:30", "3/5/90", "Monday, March 5, 1990"},
      {{0, 0, 0, 0, 1990, 3, 5, 1}, " 0:00", "3/5/90", "Monday, March 5, 1990"},
      {{7, 7, 0, 0, 1990, 3, 5, 1}, " 7:07", "3/5/90", "Monday, March 5, 1990"},
      {{23, 59, 0, 0, 1999, 12, 12, 0}, "23:59", "12/12/99", "Sunday, December 12, 1999"},
      {{10, 0, 0, 0, 2000, 10, 10, 2}, "10:00", "10/10/00", "Tuesday, October 10, 2000"},
      {{12, 10, 0, 0, 2005, 2, 1, 2}, "12:10", "2/1/05", "Tuesday, Feburary 1, 2005"},
      {{1, 2, 0, 0, 1990, 9, 26, 3}, " 1:02", "9/26/90", "Wednesday, September 26, 1990"},
  };
  // The hour is padded to two places with a blank and the minute with a zero, while month and day
  // in the short date are not padded. The year keeps two digits, so 2005 ends in 05.
  for (const auto& c : cases) {
    Calendar cal;
    FormatDateTexts(c.r, cal);
    EXPECT_EQ(cal.TimeText, c.time);
    EXPECT_EQ(cal.DateText, c.date);
    EXPECT_EQ(cal.LongDateText, c.longDate);
  }
}

TEST(DateTexts, BuiltFromTheClockWithTheCalendarsWeekday) {
  TestPlatform tp({9, 5, 0, 0, 1990, 3, 5, 1});
  Calendar cal;
  BuildDateTexts(tp.Get(), cal);
  EXPECT_EQ(cal.TimeText, " 9:05");
  EXPECT_EQ(cal.DateText, "3/5/90");
  EXPECT_EQ(cal.LongDateText, "Monday, March 5, 1990");
  EXPECT_EQ(cal.Reading.Weekday, 1);

  // The calendar's weekday stands over the clock's, Sunday (0) included.
  tp.clock.Set({9, 5, 0, 0, 1995, 3, 5, 3});
  BuildDateTexts(tp.Get(), cal);
  EXPECT_EQ(cal.Reading.Weekday, 0);
  EXPECT_EQ(cal.LongDateText, "Sunday, March 5, 1995");

  // A leap day keeps its true weekday; it is not stepped back to Friday.
  tp.clock.Set({18, 0, 0, 0, 1992, 2, 29, 6});
  BuildDateTexts(tp.Get(), cal);
  EXPECT_EQ(cal.LongDateText, "Saturday, Feburary 29, 1992");
  EXPECT_EQ(cal.DateText, "2/29/92");
  EXPECT_EQ(cal.TimeText, "18:00");

  // Every call reads the clock afresh: a later stamp shows the later time.
  tp.clock.Advance(65 * 60 * 1000);
  BuildDateTexts(tp.Get(), cal);
  EXPECT_EQ(cal.TimeText, "19:05");
}

}  // namespace
}  // namespace qz
