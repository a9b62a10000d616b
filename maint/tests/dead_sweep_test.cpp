// The dead sweep, checked on the bytes of USERFILE.QZ and FRONTIER.QZ.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gamedata/player_record.h"
#include "maint/tests/player_file_run.h"
#include "maint/world_steps.h"
#include "testing/param_name.h"

namespace qz {
namespace {

using testing_maint::kToday;
using DeadSweepRun = testing_maint::PlayerFileRun;

// One row of the sweep table, applied to the record in slot 2. Marked means the hit points become
// -10 and the body keeps its place on the map; Swept means the map position is zeroed and a line
// with the name goes to the log; Untouched means the record stays as it was and the log holds just
// the heading.
struct SweepCase {
  const char* what;
  const char* name;
  uint8_t mapLevel;
  int16_t hitPoints;
  int16_t age;  // Today - LastPlayDay
  uint8_t inPrison, holdFlag;
  enum { Untouched, Marked, Swept } outcome;
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.what; }

class SweepDeadCases : public DeadSweepRun, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepDeadCases, TakesTheFirstRuleThatApplies) {
  const SweepCase& c = GetParam();
  PlayerRecord& r = players[2];
  r.Name.Set(c.name);
  r.MapLevel = c.mapLevel;
  r.MapX = 12;
  r.MapY = 17;
  r.HitPoints = c.hitPoints;
  r.SetLastPlayDay(static_cast<int16_t>(kToday - c.age));
  r.InPrison = c.inPrison;
  r.HoldFlag = c.holdFlag;
  r.BankBalance = 555;
  Start(3);

  SweepDead(run);

  std::string log = Log();
  EXPECT_EQ(log.find("     Sweeping Out The Dead\r\n"), 0u) << c.what;
  PlayerRecord after = OnDisk(2);
  switch (c.outcome) {
    case SweepCase::Untouched:
      EXPECT_TRUE(Untouched(2)) << c.what;
      EXPECT_EQ(log, "     Sweeping Out The Dead\r\n") << c.what;
      break;
    case SweepCase::Marked: {
      // The expected record is a full copy with one field changed, so a stray write to another
      // field, such as the balance of 555, fails the comparison too.
      PlayerRecord expected = r;
      expected.HitPoints = -10;
      EXPECT_EQ(after, expected) << c.what;
      EXPECT_EQ(log, "     Sweeping Out The Dead\r\n") << c.what;
      break;
    }
    case SweepCase::Swept: {
      // HitPoints is left out on purpose: a swept body keeps the value it had. In the age 8 row it
      // stays -3 and does not become -10, so sweeping and marking exclude each other within one
      // pass.
      PlayerRecord expected = r;
      expected.MapLevel = 0;
      expected.MapX = 0;
      expected.MapY = 0;
      EXPECT_EQ(after, expected) << c.what;
      EXPECT_EQ(log, "     Sweeping Out The Dead\r\n          " + std::string(c.name) +
                         " -- Rest In Peace\r\n")
          << c.what;
      break;
    }
  }
  EXPECT_TRUE(Untouched(1));
  EXPECT_TRUE(Untouched(3));
}

// The rows pair up around the limits: age 7 marks and age 8 sweeps, 0 hit points is dead and 1 is
// alive. Prison blocks the sweep of an old body (age 30) but not the marking of a recent one (age
// 2).
INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepDeadCases,
    ::testing::Values(
        SweepCase{"age 7 is still lying", "Grim", 2, -3, 7, 0, 0, SweepCase::Marked},
        SweepCase{"age 8 is swept", "Grim", 2, -3, 8, 0, 0, SweepCase::Swept},
        SweepCase{"0 hit points is dead", "Grim", 1, 0, 3, 0, 0, SweepCase::Marked},
        SweepCase{"-10 already marked", "Grim", 2, -10, 3, 0, 0, SweepCase::Untouched},
        SweepCase{"-10 and old is swept", "Grim", 2, -10, 8, 0, 0, SweepCase::Swept},
        SweepCase{"below -10 and old is swept", "Grim", 5, -400, 30, 0, 0, SweepCase::Swept},
        SweepCase{"1 hit point is alive", "Grim", 2, 1, 30, 0, 0, SweepCase::Untouched},
        SweepCase{"in prison is not swept", "Grim", 2, -3, 30, 1, 0, SweepCase::Untouched},
        SweepCase{"held is not swept", "Grim", 2, -3, 30, 0, 1, SweepCase::Untouched},
        SweepCase{"marking ignores the prison", "Grim", 2, -3, 2, 1, 0, SweepCase::Marked},
        SweepCase{"not on a map, recent", "Grim", 0, -3, 2, 0, 0, SweepCase::Untouched},
        SweepCase{"not on a map, old", "Grim", 0, -3, 30, 0, 0, SweepCase::Untouched},
        SweepCase{"free slot with leftovers", "", 2, -3, 30, 0, 0, SweepCase::Untouched},
        SweepCase{"negative age counts as recent", "Grim", 2, -3, -5, 0, 0, SweepCase::Marked},
        SweepCase{"twenty-character name", "ABCDEFGHIJKLMNOPQRST", 2, -3, 9, 0, 0,
                  SweepCase::Swept}),
    PrintedName());

TEST_F(DeadSweepRun, SweepAgeIsSixteenBitArithmetic) {
  // 32000 - (-32000) wraps to -1536: a recent visit, so only marked.
  run.Cal.Today = 32000;
  players[1].Name.Set("Wrap");
  players[1].MapLevel = 1;
  players[1].HitPoints = -1;
  players[1].SetLastPlayDay(-32000);
  Start(1);
  SweepDead(run);
  // With wider arithmetic the age would be 64000, far above 7, and the record would be swept:
  // MapLevel would be 0 and HitPoints still -1.
  EXPECT_EQ(OnDisk(1).HitPoints, -10);
  EXPECT_EQ(OnDisk(1).MapLevel, 1);
}

TEST_F(DeadSweepRun, SweepVisitsOnlySlotsUpToTheHighest) {
  for (uint32_t s : {1u, 4u}) {
    players[s].Name.Set("Body" + std::to_string(s));
    players[s].MapLevel = 2;
    players[s].HitPoints = -2;
    players[s].SetLastPlayDay(kToday - 20);
  }
  // The copy is named, dead and 20 days old, so it meets every condition for sweeping and stays
  // unchanged only if the pass begins at slot 1. Slot 4 does the same for the upper end.
  players[0] = players[1];  // record 0 is never a player
  Start(3);
  SweepDead(run);
  EXPECT_EQ(OnDisk(1).MapLevel, 0);
  EXPECT_TRUE(Untouched(0));
  EXPECT_TRUE(Untouched(4));
}

}  // namespace
}  // namespace qz
