// Whole maintenance runs in-process: the halts in the order the start-up
// meets them, complete per-play and daily runs, the screen, the node lock,
// the highest slot and the pauses a run prescribes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gamedata/frontier_log.h"
#include "maint/driver.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"
#include "testing/screen_block.h"

namespace qz::testing_maint {
namespace {

class DriverTest : public MaintFixture {};

void ExpectHalt(const RunEnd& end, uint16_t code) {
  EXPECT_EQ(end.Kind, EndKind::Halt);
  EXPECT_EQ(end.Code, code);
}

void ExpectRunTimeError(const RunEnd& end, uint16_t code) {
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  EXPECT_EQ(end.Code, code);
}

// ---- halts of the start-up, in the order of the checks

TEST_F(DriverTest, MissingConfigurationHaltsWithOne) {
  // Maps and data files are in place, so the configuration is the one thing that can stop this
  // run.
  WriteMaps();
  WriteDataFiles(5);
  EXPECT_EQ(RunAndReport(), 1);
  ExpectHalt(lastEnd, 1);
  EXPECT_NE(FindRow("Halt Code = 1"), 0);
  EXPECT_NE(FindRow("QZCONFIG.DAT file not found!  Run QZCONFIG."), 0);
}

struct BadNumberCase {
  int line;
  std::string text;
  uint16_t halt;
};
void PrintTo(const BadNumberCase& c, std::ostream* os) {
  *os << "line " << c.line << " \"" << c.text << "\"";
}

class BadNumberTest : public MaintFixture, public ::testing::WithParamInterface<BadNumberCase> {};

TEST_P(BadNumberTest, HaltsWithTheCodeOfTheFirstBadLine) {
  const BadNumberCase& c = GetParam();
  auto lines = DefaultConfigLines();
  lines[c.line - 1] = c.text;
  WriteConfigLines(lines);
  WriteMaps();
  WriteDataFiles(5);
  // The bytes are kept to show that a run refused for its configuration has not reached the step
  // that rewrites this table.
  const std::string nukemBefore = tp.ReadFile("NUKEM.QZ");
  ExpectHalt(Run(), c.halt);
  EXPECT_EQ(tp.ReadFile("NUKEM.QZ"), nukemBefore);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
}

INSTANTIATE_TEST_SUITE_P(ConfigNumbers, BadNumberTest,
                         ::testing::Values(BadNumberCase{2, "4 hours", 2}, BadNumberCase{2, "", 2},
                                           BadNumberCase{5, "thirty", 3},
                                           BadNumberCase{5, "30 ", 3}, BadNumberCase{7, "x32", 4}),
                         PrintedName());

TEST_F(DriverTest, OtherNodesLockHaltsWith26AndLeavesTheFile) {
  auto lines = DefaultConfigLines();
  // Element 8 is the ninth line of the configuration; "Y" there turns on multinode play and with
  // it the lock file.
  lines[8] = "Y";
  WriteConfigLines(lines);
  WriteMaps();
  WriteDataFiles(5);
  tp.WriteFile("QZNODE.DAT", "Krathmor is locking the door.\r\n");
  EXPECT_EQ(RunAndReport(), 26);
  EXPECT_NE(FindRow("Aborting due to Multinode play."), 0);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), "Krathmor is locking the door.\r\n");
  // The lock belongs to another node, so the exit report must neither remove the file nor announce
  // an unlocking. Doing so would let two programs work on the same data.
  EXPECT_EQ(FindRow("Unlocking other node."), 0);
}

TEST_F(DriverTest, MissingMapLevelHaltsWith19AfterTheCyanLines) {
  WriteGame();
  // Guards the test itself: if the fixture named its maps differently, the removal below would do
  // nothing and the halt would prove nothing.
  ASSERT_TRUE(tp.Has("ZAVERUS.MP4"));
  P().files.Remove("ZAVERUS.MP4");
  EXPECT_EQ(RunAndReport(), 19);
  const int row = FindRow("The Map File ZAVERUS.MP4 could not be found!!");
  // The row above the message is read next, so the message must be found, and not on row 1;
  // FindRow gives 0 when there is no match.
  ASSERT_GT(row, 1);
  EXPECT_EQ(Row(row - 1), "");  // the line holding one blank
  // Row gives an empty string for this line, so the cell is read directly to check the blank. The
  // colour checks split the attribute byte: the low four bits are the foreground, and bits 4 to 6
  // the background.
  EXPECT_EQ(tp.screen.At(1, row - 1).Char, ' ');
  EXPECT_EQ(tp.screen.At(1, row).Attr & 0x0F, 3);  // cyan
  EXPECT_NE(FindRow("Error in Map file has occured - Check QZCONFIG!"), 0);
}

// level1Bytes is the full size wanted for the level 1 file. It must be at least 750, since the
// test subtracts that from it as an unsigned number to get the length of the padding.
struct MapSizeCase {
  size_t level1Bytes;
  bool level2Missing;
  uint16_t halt;
};
void PrintTo(const MapSizeCase& c, std::ostream* os) {
  *os << "level 1 of " << c.level1Bytes << " bytes" << (c.level2Missing ? " level 2 missing" : "");
}

class MapSizeTest : public MaintFixture, public ::testing::WithParamInterface<MapSizeCase> {};

TEST_P(MapSizeTest, LevelsAreCheckedOneAfterTheOtherSizeIncluded) {
  const MapSizeCase& c = GetParam();
  WriteGame();
  tp.WriteFile("ZAVERUS.MP1", MapLevelBytes(1) + std::string(c.level1Bytes - 750, '\x02'));
  if (c.level2Missing) P().files.Remove("ZAVERUS.MP2");
  tp.random.Push(100);  // Nukem stays
  ExpectHalt(Run(), c.halt);
}

// The size limit lies at 1001 * 128 = 128128 bytes, which is refused with 30 whether or not level
// 2 exists. The last two rows both use 128127 bytes, written in two ways: level 1 passes, and the
// result then depends on level 2, 19 when it is absent and 0 when it is there.
INSTANTIATE_TEST_SUITE_P(MapCheck, MapSizeTest,
                         ::testing::Values(MapSizeCase{1001 * 128, true, 30},  // level 1 first
                                           MapSizeCase{1001 * 128, false, 30},
                                           MapSizeCase{1001 * 128 - 1, true,
                                                       19},  // passes the size
                                           MapSizeCase{1000 * 128 + 127, false, 0}),
                         PrintedName());

TEST_F(DriverTest, DateBefore1990HaltsWith6) {
  WriteGame();
  // The last day before the accepted range, so the limit is tested at its edge.
  tp.clock.Set({12, 0, 0, 0, 1989, 12, 31, 0});
  EXPECT_EQ(RunAndReport(), 6);
  EXPECT_NE(FindRow("Invalid System Date"), 0);
}

TEST_F(DriverTest, NoPrisonOnLevelThreeHaltsADailyRunWith28) {
  WriteGame();
  // Level 2's map is stored under level 3's name: the file exists and has an acceptable size, so
  // the map check passes and the run fails later, for want of a prison.
  tp.WriteFile("ZAVERUS.MP3", MapLevelBytes(2));
  tp.random.Push(100);
  // The data files are already stamped with the 5th, today's day, so an argument is needed to
  // force the daily run in which the prison is looked for.
  ExpectHalt(Run({"X"}), 28);
  EXPECT_EQ(Ship().LastMaintDay, 5);
}

TEST_F(DriverTest, NoPrisonDoesNotStopAPerPlayRun) {
  WriteGame();
  tp.WriteFile("ZAVERUS.MP3", MapLevelBytes(2));
  tp.random.Push(100);
  ExpectHalt(Run(), 0);
}

TEST_F(DriverTest, MissingPlayerFileIsRunTimeError2) {
  WriteGame();
  P().files.Remove("USERFILE.QZ");
  EXPECT_EQ(RunAndReport(), 2);
  ExpectRunTimeError(lastEnd, 2);
  EXPECT_NE(FindRow("File Not Found"), 0);
}

TEST_F(DriverTest, PlayerFileOfHundredRecordsIsRunTimeError100) {
  WriteGame();
  // Records are 211 bytes and counted from 0, so 100 of them hold slots 0 to 99 and the file ends
  // just before slot 100. Reading the last slot then runs past the end, which is error 100.
  tp.WriteFile("USERFILE.QZ", tp.ReadFile("USERFILE.QZ").substr(0, 100 * 211));
  ExpectRunTimeError(Run(), 100);
  EXPECT_EQ(tp.random.Requests().size(), 0u);  // stopped before the per-play step
}

// ---- complete runs

TEST_F(DriverTest, PerPlayRunMovesNukemWritesNoNewsAndKeepsTheDay) {
  WriteGame();
  tp.WriteFile("FRONTIER.QZ", "old news\r\n");
  auto table = Nukem();
  // The entry sits at index 1. After the run it is at index 0 with its first number changed from 1
  // to 4 and the other three as before, and index 1 is empty.
  table[1] = NukemSlot{1, 14, 17, 2};
  WriteNukem(table);
  const std::string shipBefore = ShipBytes();
  // The scripted value is the result of the die: 1 is within the 40 in 100 that make Nukem bored,
  // while the 100 pushed in other tests is outside it and leaves the table alone.
  tp.random.Push(1);  // bored
  EXPECT_EQ(RunAndReport(), 0);
  EXPECT_FALSE(run->DailyDue);
  EXPECT_EQ(Nukem()[0], (NukemSlot{4, 14, 17, 2}));
  EXPECT_EQ(Nukem()[1], NukemSlot{});
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "old news\r\n");
  EXPECT_EQ(ShipBytes(), shipBefore);
  // A per-play run draws one die of 100 sides and nothing more; an extra draw would also add a
  // pause to every start of the game.
  EXPECT_EQ(tp.random.Requests(), std::vector<uint16_t>{100});
}

TEST_F(DriverTest, DailyRunWritesTheNewsLinesAndStampsTheDay) {
  WriteConfig();
  WriteMaps();
  WriteDataFiles(4);  // last complete run on the 4th
  tp.WriteFile("FRONTIER.QZ", "yesterday\r\n");
  EXPECT_EQ(RunAndReport(), 0);
  EXPECT_TRUE(run->DailyDue);
  const auto lines = FrontierLines();
  // Six opening and three closing lines are compared below, so fewer than nine would make the
  // iterator ranges overlap or run outside the vector.
  ASSERT_GE(lines.size(), 9u);
  const std::vector<std::string> opening = {
      "yesterday",
      " ",
      "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR",
      "  [\\/\\/\\/\\] For The Day Of Monday, March 5, 1990",
      " ",
      "     Cutting Back The Frontier Log"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), opening);
  const std::vector<std::string> closing = {" ", "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE ", " "};
  // Counting from the end keeps this check independent of how many lines the steps in between
  // write.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), closing);
  EXPECT_EQ(Ship().LastMaintDay, 5);
  EXPECT_EQ(Ship().OracleMood, 0);  // the weather ran
}

TEST_F(DriverTest, DailyRunWithoutNewsLogCreatesItAndTrims) {
  WriteConfig();
  WriteMaps();
  // Without a log the first daily line has to create it. The four opening lines take indexes 0 to
  // 3, so the trim heading is at 4, and cutting a log this short must remove nothing.
  WriteDataFiles(4, /*withFrontier=*/false);
  ExpectHalt(Run(), 0);
  const auto lines = FrontierLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[4], "     Cutting Back The Frontier Log");
}

TEST_F(DriverTest, DailyRunCutsALongNewsLogToItsLastHundredLines) {
  WriteConfig();
  WriteMaps();
  WriteDataFiles(4);
  std::string log;
  for (int i = 1; i <= 300; ++i) log += "line " + std::to_string(i) + "\r\n";
  tp.WriteFile("FRONTIER.QZ", log);
  ExpectHalt(Run(), 0);
  const auto lines = FrontierLines();
  // 300 + 4 opening lines + the trim line: the first 205 are gone.
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0], "line 206");
  EXPECT_EQ(lines[99], "     Cutting Back The Frontier Log");
}

// ---- the screen

TEST_F(DriverTest, BannerFrameAndPerPlayHeading) {
  WriteGame();
  // A complete run clears the screen at its end, so the run is broken off here to leave the frame
  // and the open step line standing for inspection.
  P().files.Remove("NUKEM.QZ");  // stops the run in its first step
  ExpectRunTimeError(Run(), 2);
  const Screen& s = tp.screen;
  // The frame (columns 8 to 76, rows 3 to 22), the banner, the per-play
  // heading, and the step that failed with its brackets empty.
  const std::string_view screen = R"screen(

       ╔═══════════════════════════════════════════════════════════════════╗
       ║                                                                   ║
       ║ Krathmor II Maintenance Program                                   ║
       ║ For the sysop's utilities of Krathmor II                          ║
       ║ Run this program in the game's directory                          ║
       ║                                                                   ║
       ║  [[ Initiating Per Play Maintenance for Krathmor II ]]            ║
       ║                                                                   ║
       ║  [ ] Reading In Thumper Locations                                 ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ╚═══════════════════════════════════════════════════════════════════╝



)screen";
  EXPECT_TRUE(SameRows(ScreenBlock(s), screen));
  EXPECT_EQ(s.At(8, 3).Attr & 0x0F, 13);       // light magenta
  EXPECT_EQ((s.At(1, 1).Attr >> 4) & 7, 1);    // blue outside the frame
  EXPECT_EQ((s.At(40, 15).Attr >> 4) & 7, 0);  // black inside
  EXPECT_EQ(s.At(11, 9).Attr & 0x0F, 11);      // light cyan
}

TEST_F(DriverTest, DailyStepLinesCarryTheirCheckMarks) {
  WriteConfig();
  WriteMaps();
  WriteDataFiles(4);
  // The bank step fails on a header it cannot read (a missing file would
  // stop the run before its first daily line).
  tp.WriteFile("INFORM.QZ", "");
  // An empty file can be opened but not read, hence code 100; an absent one would give 2. The
  // first two steps have finished by then and carry their marks, while the bank's brackets stay
  // empty.
  ExpectRunTimeError(Run(), 100);
  const Screen& s = tp.screen;
  const std::string_view screen = R"screen(

       ╔═══════════════════════════════════════════════════════════════════╗
       ║                                                                   ║
       ║ Krathmor II Maintenance Program                                   ║
       ║ For the sysop's utilities of Krathmor II                          ║
       ║ Run this program in the game's directory                          ║
       ║                                                                   ║
       ║  [[ Daily Maintenance for Monday, March 5, 1990 ]]                ║
       ║                                                                   ║
       ║  [√] Cutting Back The Frontier Log                                ║
       ║  [√] Sweeping Out All The Dead                                    ║
       ║  [ ] Taking Care Of Business At the Bank                          ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ║                                                                   ║
       ╚═══════════════════════════════════════════════════════════════════╝



)screen";
  EXPECT_TRUE(SameRows(ScreenBlock(s), screen));
  EXPECT_EQ(s.At(12, 11).Attr & 0x0F, 10);  // light green mark
  EXPECT_EQ(s.At(11, 11).Attr & 0x0F, 14);  // yellow bracket
  EXPECT_EQ(s.At(15, 11).Attr & 0x0F, 15);  // white title
  EXPECT_EQ(Ship().LastMaintDay, 4);        // not stamped
}

TEST_F(DriverTest, CompleteRunEndsOnAClearedScreenWithNormalExit) {
  WriteGame();
  tp.random.Push(100);
  EXPECT_EQ(RunAndReport(), 0);
  // The first row holds the status and the other 24 must be blank, so any leftover of the frame or
  // the step lines fails the comparison.
  EXPECT_TRUE(SameRows(ScreenBlock(tp.screen), "» Normal Exit\n" + std::string(24, '\n')));
  EXPECT_EQ(tp.screen.At(1, 1).Attr & 0x0F, 4);  // red status line
  EXPECT_EQ((tp.screen.At(40, 12).Attr >> 4) & 7, 0);
}

// ---- the node lock

class MultiNodeTest : public MaintFixture {
 protected:
  // The usual game with multinode play switched on, stamped with today's day so that the runs are
  // per-play runs.
  void SetUp() override {
    auto lines = DefaultConfigLines();
    lines[8] = "Y";
    WriteConfigLines(lines);
    WriteMaps();
    WriteDataFiles(5);
  }
};

TEST_F(MultiNodeTest, CompleteRunTakesAndReleasesTheLock) {
  tp.random.Push(100);
  // Run and ExitReport are called separately, unlike in RunAndReport, to look at the lock between
  // them: it has to outlast the run itself and go only with the report.
  lastEnd = Run();
  ExpectHalt(lastEnd, 0);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"),
            "Krathmor is locking the door.\r\n");  // held until the report
  EXPECT_EQ(ExitReport(P(), lastEnd, run->Lock), 0);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  EXPECT_EQ(Row(1), "» Normal Exit");
  EXPECT_EQ(Row(2), "» Unlocking other node.");
}

TEST_F(MultiNodeTest, RunTimeErrorUnlocksTwiceAndRemovesTheFile) {
  P().files.Remove("USERFILE.QZ");
  EXPECT_EQ(RunAndReport(), 2);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  // The unlocking line appears once after a normal run but twice after a run-time error, and the
  // second time must do no harm although the file is already gone.
  EXPECT_EQ(CountRows("Unlocking other node."), 2);
}

// A halt must leave no lock file either. The run's own text is the same as that in the other
// node's file above, so a leftover would make the next start halt with 26.
TEST_F(MultiNodeTest, MapHaltRemovesTheLock) {
  P().files.Remove("ZAVERUS.MP1");
  EXPECT_EQ(RunAndReport(), 19);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
}

// With multinode play off, a lock file that happens to exist neither stops the run with 26 nor is
// removed by the exit report.
TEST_F(DriverTest, SingleNodeNeverTouchesALockFile) {
  WriteGame();
  tp.WriteFile("QZNODE.DAT", "someone\r\n");
  tp.random.Push(100);
  EXPECT_EQ(RunAndReport(), 0);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), "someone\r\n");
}

// ---- the highest slot

struct HighestSlotCase {
  std::vector<uint32_t> used;
  uint8_t highest;
};
void PrintTo(const HighestSlotCase& c, std::ostream* os) {
  *os << "slots";
  if (c.used.empty()) *os << " none";
  for (uint32_t u : c.used) *os << " " << u;
}

class HighestSlotTest : public MaintFixture,
                        public ::testing::WithParamInterface<HighestSlotCase> {};

TEST_P(HighestSlotTest, IsTheHighestNamedSlot) {
  WriteGame();
  for (uint32_t slot : GetParam().used) SetPlayer(slot, NamedPlayer("P" + std::to_string(slot)));
  // Leftovers in a free slot and in record 0 do not count.
  PlayerRecord leftover = NewGamePlayerRecord();
  leftover.BankBalance = 99;
  // The record has money but no name, so a search that looked at any field other than the name
  // would report 50 in the rows whose named slots lie lower.
  SetPlayer(50, leftover);
  SetPlayer(0, NamedPlayer("RECORD ZERO"));
  tp.random.Push(100);
  ExpectHalt(Run(), 0);
  EXPECT_EQ(run->HighestPlayerSlot, GetParam().highest);
}

// A file without players still gives 1, not 0, the same as one with slot 1 in use. The row with 3
// and 7 shows that gaps below the highest slot do not matter, and 100 is the last slot of the
// file.
INSTANTIATE_TEST_SUITE_P(Slots, HighestSlotTest,
                         ::testing::Values(HighestSlotCase{{}, 1}, HighestSlotCase{{3, 7}, 7},
                                           HighestSlotCase{{100}, 100}, HighestSlotCase{{1}, 1}),
                         PrintedName());

// ---- arguments

TEST_F(DriverTest, SecondArgumentDebugOnlyInUpperCase) {
  struct Case {
    std::vector<std::string> args;
    bool debug;
  };
  for (const Case& c : std::vector<Case>{{{}, false},
                                         {{"X"}, false},
                                         {{"DEBUG"}, false},
                                         {{"X", "DEBUG"}, true},
                                         {{"X", "debug"}, false},
                                         {{"X", "DEBUG "}, false}}) {
    // The game is written afresh for each case because a daily run changes the files. The stamp is
    // today's each time, so DailyDue depends on the arguments alone.
    WriteGame();
    tp.random.Push(100);
    RunEnd end = Run(c.args);
    EXPECT_EQ(end.Code, 0);
    // Position, case and length all count: DEBUG as the first argument, "debug" and "DEBUG " with
    // a trailing blank leave the mode off, though each still forces the daily run.
    EXPECT_EQ(run->DebugMode, c.debug) << c.args.size();
    EXPECT_EQ(run->DailyDue, !c.args.empty());
  }
}

// ---- the pauses

TEST_F(DriverTest, PerPlayRunPausesForTheTypedHeadingsTheFinalWaitAndTheDice) {
  WriteGame();
  tp.random.Push(100);
  ExpectHalt(Run(), 0);
  // Headings are typed at 30 ms a character. These two have 55 and 52 characters, so with the
  // final wait of 500 ms and one die of 53 ms the run pauses for 107 * 30 + 500 + 53 = 3763 ms.
  const size_t typed =
      std::string("  [[ Initiating Per Play Maintenance for Krathmor II ]]").size() +
      std::string(" [[ Maintenance Complete - Krathmor Can Be Played ]]").size();
  EXPECT_EQ(tp.random.Requests().size(), 1u);
  EXPECT_EQ(tp.clock.TotalPausedMs(), typed * 30 + 500 + 53 * tp.random.Requests().size());
}

TEST_F(DriverTest, FirstRunWithoutShipFilePausesForSevenDice) {
  WriteConfig();
  WriteMaps();
  WriteDataFiles(0);
  // If the file existed, the six dice that place the cyclones and the ship would not be drawn, and
  // the count of seven would be wrong.
  ASSERT_FALSE(tp.Has("SHIP.QZ"));
  // Six results for the three positions, then 100 for the per-play step, so that Nukem stays.
  tp.random.Push({1, 1, 1, 1, 1, 1, 100});
  RunEnd end;
  // The daily steps follow; the pauses up to the per-play step are what is
  // checked here, so the run is stopped in the first daily step.
  tp.WriteFile("ZAVERUS.MP3", MapLevelBytes(1));
  end = Run();
  ExpectHalt(end, 28);
  const size_t typed =
      std::string("  [[ Initiating Per Play Maintenance for Krathmor II ]]").size() +
      std::string("  [[ Daily Maintenance for Monday, March 5, 1990 ]]").size();
  // The headings have 55 and 51 characters, giving 106 * 30 + 7 * 53 = 3551 ms. The final 500 ms
  // are absent because the halt comes before the end of the run.
  EXPECT_EQ(tp.clock.TotalPausedMs(), typed * 30 + 7 * 53);
}

}  // namespace
}  // namespace qz::testing_maint
