// The day rollover: when the daily maintenance is due, the creation of a
// missing SHIP.QZ and the stamp of a complete run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "maint/day_rollover.h"
#include "maint/driver.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"

namespace qz::testing_maint {
namespace {

class DayRolloverTest : public MaintFixture {
 protected:
  void SetUp() override {
    WriteConfig();
    WriteMaps();
  }
  // A complete run at the given moment; whether it was daily.
  bool CompleteRunAt(ClockReading at, std::vector<std::string> args = {}) {
    tp.clock.Set(at);
    RunEnd end = Run(std::move(args));
    EXPECT_EQ(end.Kind, EndKind::Halt);
    EXPECT_EQ(end.Code, 0);
    return run->DailyDue;
  }
};

ClockReading At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour) {
  return {hour, 0, 0, 0, year, month, day, CalendarWeekday(year, month, day)};
}

struct SequenceCase {
  const char* name;
  ClockReading first, second;
  bool secondDaily;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class RunSequenceTest : public DayRolloverTest,
                        public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(RunSequenceTest, DecidesByTheDayOfTheMonthOnly) {
  const SequenceCase& c = GetParam();
  WriteDataFiles(/*shipDay=*/0);  // a new game: the first run is daily
  EXPECT_TRUE(CompleteRunAt(c.first));
  EXPECT_EQ(Ship().LastMaintDay, c.first.Day);
  EXPECT_EQ(CompleteRunAt(c.second), c.secondDaily);
  EXPECT_EQ(Ship().LastMaintDay, c.second.Day);
}

INSTANTIATE_TEST_SUITE_P(
    Days, RunSequenceTest,
    ::testing::Values(
        SequenceCase{"SameDayMorningAndEvening", At(1990, 3, 5, 8), At(1990, 3, 5, 20), false},
        SequenceCase{"SameDayNextMonth", At(1990, 3, 5, 8), At(1990, 4, 5, 8), false},
        SequenceCase{"NextDayOfNextMonth", At(1990, 4, 5, 8), At(1990, 4, 6, 8), true},
        SequenceCase{"EndOfJanuaryToFebruary", At(1991, 1, 31, 22), At(1991, 2, 1, 6), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DayRolloverTest, MissingShipFileIsCreatedWithSixDiceInOrder) {
  WriteDataFiles(0);
  tp.random.Push({1, 28, 23, 5, 10, 20});
  MaintRun& r = PrepareRun({"X", "DEBUG"});
  CheckDailyDue(r);
  EXPECT_TRUE(r.DailyDue);
  EXPECT_EQ(tp.random.Requests(), (std::vector<uint16_t>{23, 28, 23, 28, 23, 28}));
  const std::string b = ShipBytes();
  ASSERT_EQ(b.size(), 10u);
  // Not yet stamped: the day is stamped at the end of the complete run.
  EXPECT_EQ(b, std::string("\x02\x1D\x01\x18\x06\x05\x0B\x15\x00\x00", 10));
  EXPECT_NE(FindRow("   --> Creating New SHIP.QZ"), 0);
  EXPECT_EQ(tp.clock.TotalPausedMs(), 6u * 53);
}

TEST_F(DayRolloverTest, MissingShipFileMakesADailyRunWithCoordinatesInRange) {
  WriteDataFiles(0);
  EXPECT_TRUE(CompleteRunAt(At(1990, 3, 5, 9)));
  const ShipState s = Ship();
  EXPECT_EQ(s.LastMaintDay, 5);
  EXPECT_EQ(s.OracleMood, 0);
  for (uint8_t x : {s.Cyclone1X, s.Cyclone2X, s.ShipX}) {
    EXPECT_GE(x, 2);
    EXPECT_LE(x, 24);
  }
  for (uint8_t y : {s.Cyclone1Y, s.Cyclone2Y, s.ShipY}) {
    EXPECT_GE(y, 2);
    EXPECT_LE(y, 29);
  }
}

struct ArgumentCase {
  std::vector<std::string> args;
  bool daily;
  bool debugLine;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) {
  if (c.args.empty()) *os << "no arguments";
  for (const auto& a : c.args) *os << a << " ";
}

class ArgumentTest : public DayRolloverTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, AnyArgumentForcesTheDailyRunOnlyASecondDebugShowsTheDays) {
  WriteDataFiles(5);  // stamped today
  MaintRun& r = *(run = std::make_unique<MaintRun>(P()));
  r.Args = GetParam().args;
  tp.random.Push(100);
  StartMaintenance(r);
  EXPECT_EQ(r.DailyDue, GetParam().daily);
  EXPECT_EQ(FindRow("   --> Current Day =   5  Last Maint Day = 5") != 0, GetParam().debugLine);
  r.Players.reset();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentTest,
                         ::testing::Values(ArgumentCase{{}, false, false},
                                           ArgumentCase{{"X"}, true, false},
                                           ArgumentCase{{"DEBUG"}, true, false},
                                           ArgumentCase{{"X", "DEBUG"}, true, true},
                                           ArgumentCase{{"X", "Debug"}, true, false}),
                         PrintedName());

TEST_F(DayRolloverTest, DamagedDayMakesEveryRunDailyUntilStamped) {
  WriteDataFiles(5);
  ShipState s = Ship();
  s.LastMaintDay = 0;
  WriteShip(s);
  EXPECT_TRUE(CompleteRunAt(At(1990, 3, 5, 9)));
  EXPECT_FALSE(CompleteRunAt(At(1990, 3, 5, 10)));
}

TEST_F(DayRolloverTest, FailedDailyStepKeepsTheOldDaySoTheNextRunIsDailyAgain) {
  WriteDataFiles(4);
  const std::string inform = tp.ReadFile("INFORM.QZ");
  P().files.Remove("INFORM.QZ");
  tp.clock.Set(At(1990, 3, 5, 9));
  RunEnd end = Run();
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  EXPECT_EQ(Ship().LastMaintDay, 4);
  tp.WriteFile("INFORM.QZ", inform);
  EXPECT_TRUE(CompleteRunAt(At(1990, 3, 5, 10)));
  EXPECT_EQ(Ship().LastMaintDay, 5);
}

// A new game's first run makes SHIP.QZ; when it stops in a daily step the
// new file is not stamped either, so the next run does the day in full. (An
// empty INFORM.QZ passes the check before the daily run, which only opens
// it, and fails in the bank's step, which reads its header.)
TEST_F(DayRolloverTest, FailedFirstRunOfANewGameLeavesItsNewShipFileUnstamped) {
  WriteDataFiles(0);
  const std::string inform = tp.ReadFile("INFORM.QZ");
  tp.WriteFile("INFORM.QZ", "");
  tp.clock.Set(At(1990, 3, 5, 9));
  RunEnd end = Run();
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  ASSERT_TRUE(tp.Has("SHIP.QZ"));
  EXPECT_EQ(Ship().LastMaintDay, 0);
  tp.WriteFile("INFORM.QZ", inform);
  EXPECT_TRUE(CompleteRunAt(At(1990, 3, 5, 10)));
  EXPECT_EQ(Ship().LastMaintDay, 5);
}

TEST_F(DayRolloverTest, ShortShipFileIsRunTimeError100BeforeThePerPlayStep) {
  WriteDataFiles(5);
  tp.WriteFile("SHIP.QZ", std::string("\x05\x05\x01\x05\x05", 5));
  const std::string nukem = tp.ReadFile("NUKEM.QZ");
  RunEnd end = Run();
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  EXPECT_EQ(end.Code, 100);
  EXPECT_EQ(tp.random.Requests().size(), 0u);
  EXPECT_EQ(tp.ReadFile("NUKEM.QZ"), nukem);
  EXPECT_EQ(ShipBytes().size(), 5u);
}

TEST_F(DayRolloverTest, StampRereadsTheFileAndTakesTheDayLastRead) {
  WriteDataFiles(4);
  tp.clock.Set({23, 59, 0, 0, 1990, 3, 5, 1});
  MaintRun& r = PrepareRun();
  // The weather changed the file since the day was checked.
  tp.WriteFile("SHIP.QZ", std::string("\x0A\x0B\x02\x0C\x0D\x04\x0E\x0F\x07\x04", 10));
  tp.clock.Advance(2 * 60 * 1000);  // past midnight
  BuildDateTexts(P(), r.Cal);
  StampMaintenanceDay(r);
  EXPECT_EQ(ShipBytes(), std::string("\x0A\x0B\x02\x0C\x0D\x04\x0E\x0F\x07\x06", 10));
}

}  // namespace
}  // namespace qz::testing_maint
