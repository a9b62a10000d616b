// QZVIEW --check: a sound game gives nothing; each damaged game its
// findings, in their words, and its exit status.
#include <cctype>
#include <functional>
#include <ostream>

#include "nodelock/node_lock.h"
#include "platform/process_identity.h"
#include "transaction/journal.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

// Adds nothing to ViewTest; it gives the undamaged game a suite of its own, apart from the
// parameterized one below.
class CheckTest : public ViewTest {};

// The baseline for the cases below: as the untouched fixture gives no finding, whatever a damaged
// game reports comes from its damage.
TEST_F(CheckTest, ASoundGameGivesNoFindingAndStatus0) {
  std::string out, err;
  EXPECT_EQ(Run({"--check"}, out, err), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// One row of the table: `damage` alters the fixture's game, then `want` and `status` are compared
// with what --check gives. An empty `want` with status 0 marks a change that must stay unreported.
// Status 1 goes with warnings alone, 2 with an error.
struct DamageCase {
  const char* name;
  std::function<void(ViewTest&)> damage;
  std::vector<std::string> want;  // the finding lines, in order
  int status;
};

// Each game is the sound one with one fault.
std::vector<DamageCase> DamageCases() {
  // Some rows rewrite a file's bytes directly; others change a member such as players or ship and
  // then call its Write method, without which the change would not reach the file that --check
  // reads. GoogleTest makes a new fixture object for each row, so member changes do not carry
  // over.
  return {
      {"player file 5 bytes short",
       [](ViewTest& t) {
         // The whole file is 101 * 211 = 21311 bytes, so 21306 remain. The cut falls in the last
         // record, slot 100, which starts at 100 * 211 = 21100 and keeps 206 of its 211 bytes.
         std::string b = t.tp.ReadFile("USERFILE.QZ");
         t.tp.WriteFile("USERFILE.QZ", b.substr(0, b.size() - 5));
       },
       {"error: USERFILE.QZ: 21306 bytes; its layout needs 21311 (101 records of 211); MAINTQZ ends at start with "
        "run-time error 100 (it reads slot 100 first)."},
       2},
      {"no NUKEM.QZ",
       [](ViewTest& t) { std::filesystem::remove(t.tp.PathOf("NUKEM.QZ")); },
       {"error: NUKEM.QZ: missing; every MAINTQZ run ends with run-time error 2; QZCONFIG creates missing data files "
        "after a save."},
       2},
      {"no SHIP.QZ",
       [](ViewTest& t) { std::filesystem::remove(t.tp.PathOf("SHIP.QZ")); },
       {"warning: SHIP.QZ: missing; the next MAINTQZ run creates it with fresh cyclones and does the daily "
        "maintenance."},
       1},
      {"SHIP.QZ of 9 bytes",
       [](ViewTest& t) { t.tp.WriteFile("SHIP.QZ", t.tp.ReadFile("SHIP.QZ").substr(0, 9)); },
       {"error: SHIP.QZ: 9 bytes; its layout needs 10 (10 records of 1); every MAINTQZ run ends with run-time error "
        "100 before the per-play step."},
       2},
      {"a byte too many in MESSAGES.QZ",
       [](ViewTest& t) { t.tp.WriteFile("MESSAGES.QZ", t.tp.ReadFile("MESSAGES.QZ") + "x"); },
       {"warning: MESSAGES.QZ: 86956 bytes; its layout needs 86955 (51 records of 1705); the bytes past 86955 "
        "belong to no record; MAINTQZ's daily check names it."},
       1},
      {"no FAME.QZ",
       [](ViewTest& t) { std::filesystem::remove(t.tp.PathOf("FAME.QZ")); },
       {"error: FAME.QZ: missing; the game stops with halt 14 (\"FAME.QZ Not Found - Run QZCONFIG!\"); QZCONFIG "
        "creates missing data files after a save."},
       2},
      {"minutes per player not a number",
       [](ViewTest& t) {
         auto lines = ViewTest::ConfigLines();
         // The second character is the letter O, not a zero, so the text looks like 30 but does
         // not parse as a number.
         lines[4] = "3O";
         t.WriteConfig(lines);
       },
       {"error: QZCONFIG.DAT, line 5, MinutesPerPlayer: \"3O\" is not a whole number; MAINTQZ ends with halt 3 "
        "(\"Error in Time-Per-Call field in QZCONFIG!\")."},
       2},
      {"combat delay 300",
       [](ViewTest& t) {
         auto lines = ViewTest::ConfigLines();
         // 300 is above 70 and also above 255, so the finding can show what the low 8 bits keep:
         // 300 - 256 = 44.
         lines[6] = "300";
         t.WriteConfig(lines);
       },
       {"warning: QZCONFIG.DAT, line 7, CombatDelay: 300 is outside 20 to 70; MAINTQZ keeps its low 8 bits, 44; "
        "QZCONFIG shows 300 until the row is edited."},
       1},
      {"no QZCONFIG.DAT",
       [](ViewTest& t) { std::filesystem::remove(t.tp.PathOf("QZCONFIG.DAT")); },
       {"error: QZCONFIG.DAT: missing; MAINTQZ ends with halt 1 (\"QZCONFIG.DAT file not found!  Run QZCONFIG.\"); "
        "QZCONFIG creates it with the defaults.",
        "error: ZAVERUS.MP1: missing (without QZCONFIG.DAT the default name \"ZAVERUS\" is used); MAINTQZ ends with "
        "halt 19 (\"Error in Map file has occured - Check QZCONFIG!\").",
        "error: ZAVERUS.MP2: missing (without QZCONFIG.DAT the default name \"ZAVERUS\" is used); MAINTQZ ends with "
        "halt 19 (\"Error in Map file has occured - Check QZCONFIG!\").",
        "error: ZAVERUS.MP3: missing (without QZCONFIG.DAT the default name \"ZAVERUS\" is used); MAINTQZ ends with "
        "halt 19 (\"Error in Map file has occured - Check QZCONFIG!\").",
        "error: ZAVERUS.MP4: missing (without QZCONFIG.DAT the default name \"ZAVERUS\" is used); MAINTQZ ends with "
        "halt 19 (\"Error in Map file has occured - Check QZCONFIG!\").",
        "error: ZAVERUS.MP5: missing (without QZCONFIG.DAT the default name \"ZAVERUS\" is used); MAINTQZ ends with "
        "halt 19 (\"Error in Map file has occured - Check QZCONFIG!\")."},
       2},
      {"level 3 without the prison",
       [](ViewTest& t) { t.tp.WriteFile("KRATH.MP3", ViewTest::LevelBytes(2)); },
       {"error: KRATH.MP3: no cell holds 13, the Hydrite Prison; every daily run ends with halt 28 (\"The Hydrite "
        "Prison not found on Map 3!\")."},
       2},
      {"level 2 in the old format",
       [](ViewTest& t) { t.tp.WriteFile("KRATH.MP2", std::string(1001 * 128, '\x03')); },
       {"error: KRATH.MP2: 128128 bytes, more than 1000 blocks of 128: the old map format; MAINTQZ ends with halt 30 "
        "(\"Map File Using Old Map Format - RUN EDITQZII to Convert it\")."},
       2},
      {"level 4 of 700 bytes",
       [](ViewTest& t) { t.tp.WriteFile("KRATH.MP4", ViewTest::LevelBytes(4).substr(0, 700)); },
       {"warning: KRATH.MP4: 700 bytes of 750: the cells from X 1, Y 29 on are not in the file; MAINTQZ takes them "
        "as terrain 0, open ground."},
       1},
      {"level 1 without ground for a cyclone",
       [](ViewTest& t) { t.tp.WriteFile("KRATH.MP1", std::string(750, '\x01')); },
       {"warning: KRATH.MP1: every cell with X 2 to 24 and Y 2 to 29 holds 1; the daily weather finds no ground for "
        "cyclone 1 and leaves it where it was."},
       1},
      {"no PRISON.MAP",
       [](ViewTest& t) { std::filesystem::remove(t.tp.PathOf("PRISON.MAP")); },
       {"error: PRISON.MAP: missing; the game stops with halt 23 (\"PRISON.MAP file is missing!\"); QZCONFIG's "
        "closing check names it."},
       2},
      {"a player off the map",
       [](ViewTest& t) {
         // The index in `players` is the slot number the finding names; MapX alone is changed, so
         // a single line is expected.
         t.players[2].MapX = 31;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 2, MapX: 31 lies outside the map (1 to 25); MAINTQZ leaves it as it is."},
       1},
      // The map's bounds at their valid ends and one past them.
      {"a player on the map's last cell",
       [](ViewTest& t) {
         // Both coordinates at their highest valid values, 25 and 30: a check that stopped one
         // short would report this player.
         t.players[2].MapX = 25, t.players[2].MapY = 30;
         t.WritePlayers();
       },
       {},
       0},
      {"a player on level 1's last cell",
       [](ViewTest& t) {
         // The same corner with the level set to 1 as well, so the result does not hang on the
         // level the fixture gave him.
         t.players[2].MapLevel = 1, t.players[2].MapX = 25, t.players[2].MapY = 30;
         t.WritePlayers();
       },
       {},
       0},
      {"a player on the map's first cell",
       [](ViewTest& t) {
         // The lowest valid corner: the coordinates count from 1, so 1 and 1 must pass where a 0
         // must not.
         t.players[2].MapX = 1, t.players[2].MapY = 1;
         t.WritePlayers();
       },
       {},
       0},
      {"a player one column past the map",
       [](ViewTest& t) {
         // MapY stays at its highest valid value, so the one warning can come from MapX alone.
         t.players[2].MapX = 26, t.players[2].MapY = 30;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 2, MapX: 26 lies outside the map (1 to 25); MAINTQZ leaves it as it is."},
       1},
      {"a player one row past the map",
       [](ViewTest& t) {
         // The mirror of the case before: MapX is at its valid end and MapY is one past its own.
         t.players[2].MapX = 25, t.players[2].MapY = 31;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 2, MapY: 31 lies outside the map (1 to 30); MAINTQZ leaves it as it is."},
       1},
      {"a player in column 0",
       [](ViewTest& t) {
         // One below the lowest column, with a valid row, so 0 must be reported and not pass for
         // an unset value.
         t.players[2].MapX = 0, t.players[2].MapY = 1;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 2, MapX: 0 lies outside the map (1 to 25); MAINTQZ leaves it as it is."},
       1},
      {"a player in row 0",
       [](ViewTest& t) {
         // The same for the row: MapX 1 is valid and MapY 0 gives the only line.
         t.players[2].MapX = 1, t.players[2].MapY = 0;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 2, MapY: 0 lies outside the map (1 to 30); MAINTQZ leaves it as it is."},
       1},
      {"a cyclone on the last cell of level 5",
       [](ViewTest& t) {
         // X, Y and level all at their highest valid values together; the three cases after this
         // one move one of them past its end.
         t.ship.Cyclone1X = 25, t.ship.Cyclone1Y = 30, t.ship.Cyclone1Level = 5;
         t.WriteShip();
       },
       {},
       0},
      {"a cyclone one column past the map",
       [](ViewTest& t) {
         // X is one too high while Y 30 and level 5 are valid. The finding gives all three
         // numbers, whichever of them is wrong.
         t.ship.Cyclone1X = 26, t.ship.Cyclone1Y = 30, t.ship.Cyclone1Level = 5;
         t.WriteShip();
       },
       {"warning: SHIP.QZ, Cyclone1: cyclone 1 at X 26, Y 30, level 5 is off the map; the next daily run logs \"WARNING !!  Cyclone1 has went off the Map !!\" and sets it down afresh."},
       1},
      {"a cyclone one row past the map",
       [](ViewTest& t) {
         // Here Y is the one past its end, 31 against 30.
         t.ship.Cyclone1X = 25, t.ship.Cyclone1Y = 31, t.ship.Cyclone1Level = 5;
         t.WriteShip();
       },
       {"warning: SHIP.QZ, Cyclone1: cyclone 1 at X 25, Y 31, level 5 is off the map; the next daily run logs \"WARNING !!  Cyclone1 has went off the Map !!\" and sets it down afresh."},
       1},
      {"a cyclone on level 6",
       [](ViewTest& t) {
         // Here the level is the one past its end, 6 against 5, while the cell itself is valid.
         t.ship.Cyclone1X = 25, t.ship.Cyclone1Y = 30, t.ship.Cyclone1Level = 6;
         t.WriteShip();
       },
       {"warning: SHIP.QZ, Cyclone1: cyclone 1 at X 25, Y 30, level 6 is off the map; the next daily run logs \"WARNING !!  Cyclone1 has went off the Map !!\" and sets it down afresh."},
       1},
      {"a prisoner in no cell",
       [](ViewTest& t) {
         // Empties the cell that held JAILBIRD but leaves his player record saying he is held. The
         // finding therefore falls on USERFILE.QZ, slot 5, and not on the cell, and it is an error
         // because no cell can give him a release day.
         t.cells[2].Prisoner.Set("");
         t.WriteCells();
       },
       {"error: USERFILE.QZ, slot 5, InPrison: the player \"JAILBIRD\" is held, but no cell of PRISON.QZ holds him; "
        "no cell gives him a release day."},
       2},
      {"a cell holding no player",
       [](ViewTest& t) {
         // The opposite mismatch: a taken cell whose name matches no player record. It is a
         // warning, as the cell is merely lost to the kidnapping.
         t.cells[4].Prisoner.Set("NOBODY");
         t.WriteCells();
       },
       {"warning: PRISON.QZ, cell 4, Prisoner: \"NOBODY\" is no player of USERFILE.QZ; the cell stays taken: the "
        "kidnapping uses the next free one."},
       1},
      {"a cell holding a free player",
       [](ViewTest& t) {
         // MOLE is a real player, in slot 8, so the name is found; what is wrong is that his own
         // record says he is free. The wording must differ from that for an unknown name.
         t.cells[6].Prisoner.Set("MOLE");
         t.WriteCells();
       },
       {"warning: PRISON.QZ, cell 6, Prisoner: \"MOLE\" (slot 8) is not held: his InPrison is 0; the cell stays "
        "taken: the kidnapping uses the next free one."},
       1},
      {"inform header 0",
       [](ViewTest& t) {
         // Record 0 is the header, and its Kind is reported as InformNextSlot, the slot for the
         // next notice. 0 lies one below the valid 1 to 100.
         t.inform[0].Kind = 0;
         t.WriteInform();
       },
       {"error: INFORM.QZ, record 0, Kind: InformNextSlot 0 is outside 1 to 100; MAINTQZ posts its next notice into "
        "slot 1."},
       2},
      {"a loan taken in the future",
       [](ViewTest& t) {
         // Day 900 is 9 days after today's 891. The difference 891 - 900 is -9, and 256 - 9 gives
         // the 247 days in the finding.
         t.players[2].LoanDay = 900;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 2, LoanDay: day 900 (1992-06-19) lies after today, day 891 (1992-06-10); the "
        "bank counts 247 days since the loan and charges the 50000-crystal penalty every day."},
       1},
      {"a last visit in the future",
       [](ViewTest& t) {
         // 109 days ahead of today, 891. Unlike the loan above, which comes out as 247 days old, a
         // visit in the future is reported as counting within the week.
         t.players[3].SetLastPlayDay(1000);
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 3, LastPlayDay: day 1000 (1992-09-27) lies after today, day 891 (1992-06-10); "
        "the dead sweep counts his last visit as within the week."},
       1},
      {"a balance above the ceiling",
       [](ViewTest& t) {
         // One crystal above the ceiling of 1000000, the smallest excess there is.
         t.players[8].BankBalance = 1000001;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 8, BankBalance: 1000001 is above the ceiling of 1000000; the next daily run pays "
        "interest and sets it back to 1000000."},
       1},
      {"a negative loan",
       [](ViewTest& t) {
         // The field is signed, so a negative amount can be stored and has to be reported.
         t.players[1].LoanBalance = -5;
         t.WritePlayers();
       },
       {"warning: USERFILE.QZ, slot 1, LoanBalance: -5 is negative; the bank charges nothing on it."},
       1},
      {"a lock left behind an hour ago",
       [](ViewTest& t) { t.WriteLock(LocalTime(1992, 6, 10, 8, 5)); },
       {"error: QZNODE.DAT: present since 1992-06-10 08:05 (60 minutes), longer than a maintenance run lasts: left "
        "behind by a run that did not end; every MAINTQZ run ends with halt 26 (\"Aborting due to Multinode "
        "play.\") until it is deleted."},
       2},
      {"a lock left by a run that is gone",
       [](ViewTest& t) {
         // Taking this process's own host, id and boot leaves the start as the one difference, so
         // the holder must be judged gone although a process with its id is running.
         const ProcessIdentity me = ThisProcess();
         // This process's id, with another start: the process that held it is gone.
         const NodeHolder gone{"MAINTQZ", me.Host, me.Pid, "1", me.Boot, "1992-06-10 08:05:00"};
         // The holder's record is what changes the outcome: the lock is as old as in the case
         // before, yet it gives a warning and status 1 in place of an error and status 2, because
         // the next run can clear it.
         t.tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(gone));
         // The file's time is set to the moment written inside the record, and the lock below gets
         // the same one, so all three agree on 08:05.
         SetFileTime(t.tp.PathOf("QZHOLDER.DAT"), LocalTime(1992, 6, 10, 8, 5));
         t.WriteLock(LocalTime(1992, 6, 10, 8, 5));
       },
       {"warning: QZNODE.DAT: left by MAINTQZ, process " + std::to_string(ThisProcess().Pid) +
        " on host " + ThisProcess().Host +
        ", since 1992-06-10 08:05:00, which is gone; the next MAINTQZ run clears it and goes on."},
       1},
      {"a lock two minutes old",
       [](ViewTest& t) { t.WriteLock(LocalTime(1992, 6, 10, 9, 3)); },
       {"warning: QZNODE.DAT: present since 1992-06-10 09:03: a maintenance run is under way on another node; a "
        "MAINTQZ run started before it is removed ends with halt 26 (\"Aborting due to Multinode play.\")."},
       1},
      {"a lock on a single-node board",
       [](ViewTest& t) {
         // lines[8] is the MultiNode row. The lock is an hour old, which is an error while
         // MultiNode is on; with it off the same lock gives a warning, since MAINTQZ leaves it
         // alone.
         auto lines = ViewTest::ConfigLines();
         lines[8] = "N";
         t.WriteConfig(lines);
         t.WriteLock(LocalTime(1992, 6, 10, 8, 5));
       },
       {"warning: QZNODE.DAT: present, while MultiNode is off; MAINTQZ leaves it alone; once MultiNode is on, every "
        "run ends with halt 26 (\"Aborting due to Multinode play.\") until it is deleted."},
       1},
      {"a journal a cut run committed",
       [](ViewTest& t) {
         // EncodeJournal makes a complete record, so the journal counts as committed and the next
         // run is said to finish it. The torn one in the next case is said to be removed instead.
         Journal j;
         j.Label = "the daily maintenance of Wednesday, June 10, 1992";
         // The finding lists the files in the order of the entries added here, USERFILE.QZ and
         // then SHIP.QZ.
         j.Changes.push_back({JournalChange::Write, Permissions::Shared, "USERFILE.QZ", 211, "x"});
         j.Changes.push_back({JournalChange::Write, Permissions::Shared, "SHIP.QZ", 9, "\x0a"});
         t.tp.WriteFile("QZTRANS.JNL", EncodeJournal(j));
       },
       {"warning: QZTRANS.JNL: the daily maintenance of Wednesday, June 10, 1992 was committed by a run that was "
        "cut short before it had written it all (USERFILE.QZ, SHIP.QZ); the next run of MAINTQZ, QZCONFIG or "
        "QZCONV finishes it before anything else; what is shown here may be older."},
       1},
      {"a journal cut short",
       [](ViewTest& t) { t.tp.WriteFile("QZTRANS.JNL", std::string("QZTRANS\x01", 8) + "torn"); },
       {"warning: QZTRANS.JNL: the unfinished record of a change by a run that was cut short; nothing of it was "
        "written; the next run of MAINTQZ, QZCONFIG or QZCONV removes it."},
       1},
      {"no day of the month in SHIP.QZ",
       [](ViewTest& t) {
         // Days of a month start at 1, so 0 cannot match any day and the daily maintenance would
         // be done at each run.
         t.ship.LastMaintDay = 0;
         t.WriteShip();
       },
       {"warning: SHIP.QZ, LastMaintDay: 0 is no day of a month; every MAINTQZ run does the daily maintenance until "
        "a complete run stamps the day."},
       1},
      {"cyclone 2 on level 6",
       [](ViewTest& t) {
         // Just the level is changed; the X 7 and Y 8 in the finding are the fixture's own. It
         // also shows that the second cyclone is checked and named apart from the first.
         t.ship.Cyclone2Level = 6;
         t.WriteShip();
       },
       {"warning: SHIP.QZ, Cyclone2: cyclone 2 at X 7, Y 8, level 6 is off the map; the next daily run logs "
        "\"WARNING !!  Cyclone2 has went off the Map !!\" and sets it down afresh."},
       1},
      {"a gap among the thumpers",
       [](ViewTest& t) {
         // Empties slot 1 while slot 2 stays in use. The finding names record 2, the first one
         // after the gap, rather than the empty slot itself.
         t.nukem[1] = NukemSlot{};
         t.WriteNukem();
       },
       {"warning: NUKEM.QZ, record 2: a thumper slot in use after the empty slot 1; Nukem still finds it; the game "
        "keeps the thumpers packed at the front."},
       1},
      {"a standing thumper without a place",
       [](ViewTest& t) {
         // X keeps the fixture's 22, so one zero coordinate is enough to count as having no
         // position. The slots before it stay in use, so no gap is reported as well.
         t.nukem[2].Y = 0;
         t.WriteNukem();
       },
       {"warning: NUKEM.QZ, record 2: a standing thumper without a position (X 22, Y 0); Nukem passes it over."},
       1},
      {"a Ctrl-Z inside the news log",
       [](ViewTest& t) { t.tp.WriteFile("FRONTIER.QZ", "one\r\n\x1atwo\r\n"); },
       {"warning: FRONTIER.QZ: a Ctrl-Z at byte 5 hides the 5 bytes after it; the programs read the log only up to "
        "it, and the next daily cut drops what follows."},
       1},
      {"a name longer than its field",
       [](ViewTest& t) {
         // Patched as raw bytes, so that the length can be set beyond what the field holds. Slot 2
         // starts at 2 * 211 = 422, and its first byte is the length of Name.
         std::string b = t.tp.ReadFile("USERFILE.QZ");
         b[2 * kPlayerRecordSize] = 25;  // slot 2's Name length byte
         t.tp.WriteFile("USERFILE.QZ", b);
       },
       {"warning: USERFILE.QZ, slot 2, Name: its length byte 25 is more than its 20 characters; the programs read "
        "its first 20."},
       1},
  };
}

// GoogleTest finds this by argument-dependent lookup and shows the row's name when a test fails;
// without it a struct like this one is printed as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The ViewTest fixture with a row of the table as its parameter; the rows' functions take it as a
// plain ViewTest&.
class DamagedGame : public ViewTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedGame, GivesItsFindingsAndStatus) {
  const DamageCase& c = GetParam();
  // Must come before Run, as the command has to find the damage already in the files.
  c.damage(*this);
  std::string out, err;
  const int status = Run({"--check"}, out, err);
  // Each wanted line gets the newline that --check puts after a finding. The whole text is
  // compared, so a missing line, an extra one or a changed order fails, and an empty list demands
  // empty output.
  std::string want;
  for (const std::string& line : c.want) want += line + "\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(status, c.status);
  // Findings belong on `out`, even when they are errors; `err` is kept for complaints about the
  // command itself.
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, DamagedGame, ::testing::ValuesIn(DamageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           // GoogleTest takes letters, digits and underscores in a test's name, so
                           // the other characters become underscores: "no NUKEM.QZ" turns into
                           // "no_NUKEM_QZ". Names in the table must still differ after this, as
                           // duplicates are refused.
                           std::string name;
                           // The cast is needed because std::isalnum has no defined result for a
                           // negative char.
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
}  // namespace qz::testing_view
