// Snapshots over faked days of MAINTQZ runs, and QZBACKUP putting one back.
#include "snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backup/qzbackup.h"
#include "config/config_editor.h"
#include "nodelock/node_lock.h"
#include "testing/crash_files.h"
#include "testing/maint_fixture.h"
#include "transaction/journal.h"
#include "transaction/transaction.h"

namespace qz::testing_maint {
namespace {

using Names = std::vector<std::string>;

// The names whose contents differ between two sets of files ("" when none).
std::string Differing(const std::map<std::string, std::string>& a,
                      const std::map<std::string, std::string>& b) {
  std::string out;
  // This pass finds names missing from b or changed in it, the next one names found only in b, so
  // no name appears twice. If SHIP.QZ alone changed, the result is " SHIP.QZ".
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out += " " + name;
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += " " + name;
  return out;
}

// The game's files: what the programs see, without the snapshots.
std::map<std::string, std::string> GameFiles(const TestPlatform& tp) {
  std::map<std::string, std::string> out;
  // Drops the name SNAPSHOTS itself and all under it. The slash in the prefix matters: without it,
  // a game file whose name merely began with SNAPSHOTS would be dropped too.
  for (const auto& [name, bytes] : tp.Contents())
    if (name != "SNAPSHOTS" && !name.starts_with("SNAPSHOTS/")) out[name] = bytes;
  return out;
}

// Gives each test a written game and a clock it sets itself. Snapshot names are made from that
// clock, so the tests can spell them out beforehand.
class SnapshotTest : public MaintFixture {
 protected:
  void SetUp() override {
    WriteGame();
    // Stamped on another day: the first run of each day below is daily.
    WriteDataFiles(28);
  }
  // Every day lies in March 1990, at second 0. The weekday is worked out from the date so that the
  // two agree.
  void At(int day, int hour, int minute) {
    tp.clock.Set(ClockReading{static_cast<uint16_t>(hour), static_cast<uint16_t>(minute), 0, 0,
                              1990, 3, static_cast<uint16_t>(day),
                              CalendarWeekday(1990, 3, static_cast<unsigned>(day))});
  }
  // Keeps the order ListSnapshots gives, so comparing with a list of names checks the order as
  // well.
  Names Listed() {
    Names names;
    for (const SnapshotInfo& s : ListSnapshots(P().files)) names.push_back(s.Name);
    return names;
  }
  // A snapshot's copy of a file.
  std::string InSnapshot(const std::string& snapshot, const std::string& name) {
    return tp.ReadFile("SNAPSHOTS/" + snapshot + "/" + name);
  }
  // Runs the program below main. Both texts are cleared first, so what a test reads afterwards
  // belongs to its last call alone.
  int Backup(std::vector<std::string> args) {
    out.clear();
    err.clear();
    return RunBackup(P(), args, out, err);
  }
  std::string out, err;
};

// Daily and PerPlay make the same call and differ only in what is expected: the second run of a
// day adds no snapshot. Reset and Convert call TakeSnapshot directly instead of running QZCONFIG
// or QZCONV.
enum class Act { Daily, PerPlay, Forced, Reset, Convert };

// The steps share one game and one snapshot folder, so each list of names depends on all the steps
// before it.
struct DayStep {
  int day, hour, minute;
  Act act;
  std::string added;  // the snapshot this step adds ("" none)
  Names after;        // every snapshot after it, oldest first
};

// Names ending in a daily kind have second 01 and the others second 00, because only the MAINTQZ
// run lets the clock move before its snapshot.
TEST_F(SnapshotTest, TenDaysOfRunsResetsAndAConversionKeepTheCountsOfEachKind) {
  const std::string d1 = "1990-03-01-040001-daily", d2 = "1990-03-02-040001-daily",
                    d2b = "1990-03-02-050001-daily", r3 = "1990-03-03-040000-reset",
                    d3 = "1990-03-03-043001-daily", c4 = "1990-03-04-040000-convert",
                    d4 = "1990-03-04-043001-daily", d5 = "1990-03-05-040001-daily",
                    d6 = "1990-03-06-040001-daily", d7 = "1990-03-07-040001-daily",
                    r8 = "1990-03-08-030000-reset", d8 = "1990-03-08-040001-daily",
                    r9 = "1990-03-09-030000-reset", d9 = "1990-03-09-040001-daily",
                    r10 = "1990-03-10-030000-reset", d10 = "1990-03-10-040001-daily";
  // Each kind is counted by itself. On day 9 the daily ones would be d2b and d3 to d9, eight in
  // all, so d2b goes. On day 10 the reset drops r3, the oldest of four, and the daily run drops
  // d3. The single conversion c4 stays to the end, though by then it is the oldest of all.
  const std::vector<DayStep> steps = {
      {1, 4, 0, Act::Daily, d1, {d1}},
      {1, 9, 0, Act::PerPlay, "", {d1}},
      {2, 4, 0, Act::Daily, d2, {d1, d2}},
      // Repeated on the same day (a run that failed, run again): replaces it.
      {2, 5, 0, Act::Forced, d2b, {d1, d2b}},
      {3, 4, 0, Act::Reset, r3, {d1, d2b, r3}},
      {3, 4, 30, Act::Daily, d3, {d1, d2b, r3, d3}},
      {4, 4, 0, Act::Convert, c4, {d1, d2b, r3, d3, c4}},
      {4, 4, 30, Act::Daily, d4, {d1, d2b, r3, d3, c4, d4}},
      {5, 4, 0, Act::Daily, d5, {d1, d2b, r3, d3, c4, d4, d5}},
      {6, 4, 0, Act::Daily, d6, {d1, d2b, r3, d3, c4, d4, d5, d6}},
      {7, 4, 0, Act::Daily, d7, {d1, d2b, r3, d3, c4, d4, d5, d6, d7}},
      // The eighth daily one: the oldest goes, seven stay.
      {8, 3, 0, Act::Reset, r8, {d1, d2b, r3, d3, c4, d4, d5, d6, d7, r8}},
      {8, 4, 0, Act::Daily, d8, {d2b, r3, d3, c4, d4, d5, d6, d7, r8, d8}},
      {9, 3, 0, Act::Reset, r9, {d2b, r3, d3, c4, d4, d5, d6, d7, r8, d8, r9}},
      {9, 4, 0, Act::Daily, d9, {r3, d3, c4, d4, d5, d6, d7, r8, d8, r9, d9}},
      // The fourth reset: three of them stay.
      {10, 3, 0, Act::Reset, r10, {d3, c4, d4, d5, d6, d7, r8, d8, r9, d9, r10}},
      {10, 4, 0, Act::Daily, d10, {c4, d4, d5, d6, d7, r8, d8, r9, d9, r10, d10}},
  };
  for (const DayStep& s : steps) {
    // A daily snapshot bears the time the run read the clock, after its
    // banner: a second after it started on the virtual clock.
    SCOPED_TRACE("day " + std::to_string(s.day) + " " + std::to_string(s.hour) + ":" +
                 std::to_string(s.minute));
    At(s.day, s.hour, s.minute);
    // Read before the run, which changes the game: the snapshot has to hold these bytes, not those
    // the run leaves behind.
    const auto before = GameFiles(tp);
    switch (s.act) {
      case Act::Daily:
      case Act::PerPlay: ASSERT_EQ(RunAndReport(), 0); break;
      case Act::Forced: ASSERT_EQ(RunAndReport({"X"}), 0); break;
      case Act::Reset: ASSERT_TRUE(TakeSnapshot(P(), kKindReset, "QZCONFIG").Taken); break;
      case Act::Convert: ASSERT_TRUE(TakeSnapshot(P(), kKindConvert, "QZCONV").Taken); break;
    }
    EXPECT_EQ(Listed(), s.after);
    if (!s.added.empty()) {
      // The game as the run found it, byte for byte, and its manifest.
      const SnapshotCheck c = CheckSnapshot(P().files, s.added);
      // An assertion that stops the test, as the loop below uses c.Read without testing it.
      ASSERT_TRUE(c.Whole) << c.Problem;
      std::set<std::string> listed;
      for (const ManifestEntry& e : c.Read->Files) {
        listed.insert(e.Name);
        // Stops before the next line, where at() would throw for a name the game did not have.
        ASSERT_TRUE(before.count(e.Name)) << e.Name;
        EXPECT_EQ(InSnapshot(s.added, e.Name), before.at(e.Name)) << e.Name;
      }
      // The loop above proves only that what is listed is right, and an empty manifest would pass
      // it. These names show that the game's main files are there.
      for (const char* name :
           {"QZCONFIG.DAT", "USERFILE.QZ", "SHIP.QZ", "FRONTIER.QZ", "ZAVERUS.MP3", "PRISON.MAP"})
        EXPECT_TRUE(listed.count(name)) << name;
      // Lock files and the transaction journal belong to a run, not to the game; put back later,
      // they would speak of a run long over.
      EXPECT_FALSE(listed.count("QZNODE.DAT"));
      EXPECT_FALSE(listed.count("QZHOLDER.DAT"));
      EXPECT_FALSE(listed.count("QZTRANS.JNL"));
    }
  }
  // Checked again at the end, to show that removing old snapshots did no harm to the ones that
  // stay.
  for (const std::string& name : Listed())
    EXPECT_TRUE(CheckSnapshot(P().files, name).Whole) << name;
}

TEST_F(SnapshotTest, TheCountsComeFromKeepTxt) {
  At(1, 4, 0);
  // This first snapshot also creates KEEP.TXT, which the test then replaces with its own counts.
  ASSERT_TRUE(TakeSnapshot(P(), kKindReset, "QZCONFIG").Taken);  // writes the defaults
  EXPECT_NE(tp.ReadFile("SNAPSHOTS/KEEP.TXT").find("daily=7\r\n"), std::string::npos);
  // Blanks around the equals sign are there on purpose. The four daily runs that follow must
  // respect this file and not write the defaults over it.
  tp.WriteFile("SNAPSHOTS/KEEP.TXT", "daily = 2\r\nreset=1\r\n");
  for (int day = 1; day <= 4; ++day) {
    At(day, 4, 0);
    ASSERT_EQ(RunAndReport(), 0);
  }
  At(5, 3, 0);
  ASSERT_TRUE(TakeSnapshot(P(), kKindReset, "QZCONFIG").Taken);
  // Of the daily snapshots of days 1 to 4, a count of 2 leaves days 3 and 4. The reset of day 5
  // pushes out that of day 1, as only one may stay.
  EXPECT_EQ(Listed(), (Names{"1990-03-03-040001-daily", "1990-03-04-040001-daily",
                             "1990-03-05-030000-reset"}));
}

// KEEP.TXT's rules: the last line of a kind counts, blanks do not, at least 1,
// at most four digits; anything else keeps the default.
TEST_F(SnapshotTest, KeepTxtLinesAndTheirBounds) {
  // Asked before the folder exists, so both counts have to be the built-in ones.
  EXPECT_EQ(KeepCount(P().files, kKindDaily), kKeepDaily);  // no KEEP.TXT
  EXPECT_EQ(KeepCount(P().files, kKindReset), kKeepOther);
  P().files.MakeFolder(kSnapshotFolder);
  // The two bounds act differently: daily=0 is raised to 1, but daily=10000, with five digits, is
  // ignored and the default stands. The case "daily=2\r\ndaily=4" also shows that a last line with
  // no line end still counts.
  const struct {
    const char* Text;
    int Daily;
  } kCases[] = {
      {"daily=3\r\n", 3},
      {" daily = 2\t\r\n", 2},
      {"daily=2\r\ndaily=4", 4},
      {"daily=0\r\n", 1},
      {"daily=1\r\n", 1},
      {"daily=9999\r\n", 9999},
      {"daily=10000\r\n", kKeepDaily},
      {"daily=-2\r\n", kKeepDaily},
      {"daily=\r\n", kKeepDaily},
      {"dailyx=3\r\nreset=5\r\n", kKeepDaily},
  };
  // Each case overwrites the same file, so KeepCount has to read it anew at every call.
  for (const auto& c : kCases) {
    tp.WriteFile("SNAPSHOTS/KEEP.TXT", c.Text);
    EXPECT_EQ(KeepCount(P().files, kKindDaily), c.Daily) << c.Text;
  }
}

// A number after the kind, as in "daily-2", is accepted and is not part of the kind. The name
// "1990-3-01-0400011-daily" is as long as a good one, so a check of the length alone would let it
// through. A ".part" ending is refused, which keeps unfinished folders out of the list.
TEST(SnapshotNameTest, TheNamesASnapshotFolderMayHave) {
  const struct {
    const char* Name;
    const char* Kind;  // nullptr: not a snapshot's name
  } kCases[] = {
      {"1990-03-01-040001-daily", "daily"},
      {"1990-03-01-040001-daily-2", "daily"},
      {"1990-03-01-040001-a", "a"},  // the shortest
      {"1990-03-01-040001-", nullptr},
      {"1990-03-01-04000-daily", nullptr},
      {"1990-03-01-040001-Daily", nullptr},
      {"1990-03-01-040001-daily-", nullptr},
      {"1990-03-01-040001-daily-x", nullptr},
      {"1990-03-01-040001-daily.part", nullptr},
      {"1990-3-01-0400011-daily", nullptr},
      {"1990-03-01-04a001-daily", nullptr},
      {"KEEP.TXT", nullptr},
  };
  for (const auto& c : kCases) {
    const auto got = ParseSnapshotName(c.Name);
    ASSERT_EQ(got.has_value(), c.Kind != nullptr) << c.Name;
    // A name rightly refused has no parts to compare.
    if (!got) continue;
    EXPECT_EQ(got->Kind, c.Kind) << c.Name;
    EXPECT_EQ(got->Day, "1990-03-01") << c.Name;
    // The six digits 040001 come back with colons, as 04:00:01.
    EXPECT_EQ(got->Time, "04:00:01") << c.Name;
  }
}

TEST_F(SnapshotTest, AnInterruptedSnapshotIsNeverListedAndTheNextOneRemovesIt) {
  At(1, 4, 0);
  ASSERT_EQ(RunAndReport(), 0);
  // What a cut leaves: a folder being made, part of its files, no manifest.
  const std::string part = "SNAPSHOTS/1990-03-02-040001-daily.part";
  // Made by hand, straight on the disk, since no run of the program leaves this behind unless it
  // is cut.
  std::filesystem::create_directory(tp.PathOf(part));
  tp.WriteFile(part + "/USERFILE.QZ", "half");
  EXPECT_EQ(Listed(), (Names{"1990-03-01-040001-daily"}));
  ASSERT_EQ(Backup({"list"}), 0);
  EXPECT_EQ(out.find(".part"), std::string::npos) << out;
  // At this hour the daily run makes 1990-03-02-040001-daily, the very name the leftover folder
  // was meant for, so the two meet.
  At(2, 4, 0);
  ASSERT_EQ(RunAndReport(), 0);
  EXPECT_FALSE(std::filesystem::exists(tp.PathOf(part)));
  EXPECT_EQ(Listed(), (Names{"1990-03-01-040001-daily", "1990-03-02-040001-daily"}));
}

TEST_F(SnapshotTest, AFailedSnapshotWarnsAndTheRunGoesOn) {
  // A file where the folder should be: nothing can be made there.
  tp.WriteFile("SNAPSHOTS", "not a folder");
  At(1, 4, 0);
  // The status stays 0: a snapshot that cannot be taken is a warning to a maintenance run. A
  // restore, by contrast, stops there with kBackupNotKept.
  ASSERT_EQ(RunAndReport(), 0);
  const ProgramResult r = ReportMaintenanceEnd(*run, lastEnd);
  EXPECT_NE(r.StandardError.find("MAINTQZ: no snapshot was taken; the old ones are kept and the "
                                 "run goes on: SNAPSHOTS"),
            std::string::npos)
      << r.StandardError;
  // SetUp stamped the game with day 28, so a 1 here can only come from this run.
  EXPECT_EQ(Ship().LastMaintDay, 1);  // the daily run was done
}

TEST_F(SnapshotTest, RestoreAfterADailyRunGivesTheEarlierGameByteForByte) {
  At(1, 4, 0);
  // Gives the daily steps players to work on, so that the run changes the game.
  SetPlayersForEveryDailyStep(*DayNumberOf(1990, 3, 1));
  const auto before = GameFiles(tp);
  ASSERT_EQ(RunAndReport(), 0);
  const auto ran = GameFiles(tp);
  // Guards the test itself: had the run changed nothing, the game would equal the earlier one
  // without any restore.
  ASSERT_NE(Differing(ran, before), "");

  // The later hour gives the restore snapshot its name, 1990-03-01-100000-restore.
  At(1, 10, 0);
  ASSERT_EQ(Backup({"restore", "latest"}), kBackupOk) << err;
  // The number of files is taken from the manifest, not written out, so the test holds if the set
  // of game files changes.
  EXPECT_EQ(out, "Restored 1990-03-01-040001-daily (" +
                     std::to_string(
                         CheckSnapshot(P().files, "1990-03-01-040001-daily").Read->Files.size()) +
                     " files); the game as it was is kept as 1990-03-01-100000-restore.\n");
  EXPECT_EQ(Differing(GameFiles(tp), before), "");
  // The game it replaced is kept, and can be put back in turn.
  EXPECT_EQ(Listed(), (Names{"1990-03-01-040001-daily", "1990-03-01-100000-restore"}));
  // Has to be asked for by its full name, because "latest" skips snapshots of the restore kind.
  ASSERT_EQ(Backup({"restore", "1990-03-01-100000-restore"}), kBackupOk) << err;
  EXPECT_EQ(Differing(GameFiles(tp), ran), "");
}

TEST_F(SnapshotTest, RestoreRemovesTheDataFilesTheSnapshotHasNoneOf) {
  // Gone before the snapshot is taken, so its manifest has no SHIP.QZ. Copying files back would
  // not be enough later: the restore has to delete the one the run makes.
  tp.RemoveFile("SHIP.QZ");
  At(1, 4, 0);
  ASSERT_TRUE(TakeSnapshot(P(), kKindReset, "QZCONFIG").Taken);
  const auto before = GameFiles(tp);
  ASSERT_EQ(RunAndReport(), 0);  // makes SHIP.QZ
  ASSERT_TRUE(tp.Has("SHIP.QZ"));
  // The time ends in 00 because TakeSnapshot was called directly, with no run before it to move
  // the clock.
  ASSERT_EQ(Backup({"restore", "1990-03-01-040000-reset"}), kBackupOk) << err;
  EXPECT_EQ(Differing(GameFiles(tp), before), "");
}

TEST_F(SnapshotTest, ADamagedSnapshotIsRefusedByVerifyAndRestore) {
  At(1, 4, 0);
  ASSERT_EQ(RunAndReport(), 0);
  const std::string name = "1990-03-01-040001-daily";
  ASSERT_EQ(Backup({"verify", name}), kBackupOk) << err;
  EXPECT_NE(out.find(name + ": whole: "), std::string::npos) << out;

  std::string players = InSnapshot(name, "USERFILE.QZ");
  // Flips a single bit and leaves the size alone, so only the checksum can tell.
  players[300] ^= 1;
  tp.WriteFile("SNAPSHOTS/" + name + "/USERFILE.QZ", players);
  // The damage lies under SNAPSHOTS, which GameFiles leaves out, so this is the untouched game
  // that both refusals must leave as it is.
  const auto game = GameFiles(tp);
  EXPECT_EQ(Backup({"verify", name}), kBackupDamaged);
  EXPECT_EQ(err, "QZBACKUP: " + name + ": damaged: USERFILE.QZ does not match its CRC-32.\n");
  EXPECT_EQ(Backup({"restore", name}), kBackupDamaged);
  EXPECT_NE(err.find("nothing was restored"), std::string::npos) << err;
  EXPECT_EQ(Differing(GameFiles(tp), game), "");
  EXPECT_EQ(Listed(), (Names{name}));  // no restore snapshot either
  // Listing succeeds although the snapshot is damaged; the damage is told in its row.
  ASSERT_EQ(Backup({"list"}), 0);
  EXPECT_NE(out.find("damaged: USERFILE.QZ does not match its CRC-32"), std::string::npos) << out;

  // With the manifest gone there is nothing to check the files against, and the message names the
  // manifest in place of USERFILE.QZ.
  tp.RemoveFile("SNAPSHOTS/" + name + "/MANIFEST.TXT");
  EXPECT_EQ(Backup({"verify", name}), kBackupDamaged);
  EXPECT_EQ(err, "QZBACKUP: " + name + ": damaged: MANIFEST.TXT is missing.\n");
}

TEST_F(SnapshotTest, ListAndTheNamesItAccepts) {
  // No snapshot has been taken yet, and an empty list is a success, not an error.
  ASSERT_EQ(Backup({"list"}), kBackupOk);
  EXPECT_EQ(out, "No snapshots in SNAPSHOTS.\n");
  ASSERT_EQ(Backup({"list", "--json"}), kBackupOk);
  EXPECT_EQ(out, "{\"snapshots\": []}\n");
  // The same emptiness is an error for a restore, which has nothing to work on.
  EXPECT_EQ(Backup({"restore", "latest"}), kBackupNoSuchSnapshot);
  EXPECT_EQ(err,
            "QZBACKUP: there is no snapshot to restore in SNAPSHOTS (QZBACKUP list shows them).\n");

  At(1, 4, 0);
  ASSERT_EQ(RunAndReport(), 0);
  ASSERT_EQ(Backup({"list"}), kBackupOk);
  const uint64_t bytes = CheckSnapshot(P().files, "1990-03-01-040001-daily").Bytes;
  // The row is built from the real size, padded to the ten columns of the Bytes heading. The
  // subtraction is unsigned, so it holds for sizes of at most ten digits.
  EXPECT_EQ(out,
            "Name                        Kind     Day         Bytes     Manifest\n"
            "1990-03-01-040001-daily     daily    1990-03-01  " +
                std::to_string(bytes) + std::string(10 - std::to_string(bytes).size(), ' ') +
                "ok\n");
  ASSERT_EQ(Backup({"list", "--json"}), kBackupOk);
  EXPECT_NE(out.find("{\"name\": \"1990-03-01-040001-daily\", \"kind\": \"daily\", \"day\": "
                     "\"1990-03-01\", \"time\": \"04:00:01\", \"bytes\": " +
                     std::to_string(bytes)),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"whole\": true, \"problem\": null}"), std::string::npos) << out;

  // A date and time with no kind names no snapshot.
  EXPECT_EQ(Backup({"restore", "1990-03-01-040000"}), kBackupNoSuchSnapshot);
  // These four are refused for their arguments alone: a missing name, an unknown command, no
  // command at all and an unknown option.
  EXPECT_EQ(Backup({"verify"}), kBackupUsage);
  EXPECT_EQ(Backup({"remove", "x"}), kBackupUsage);
  EXPECT_EQ(Backup({}), kBackupUsage);
  EXPECT_EQ(Backup({"list", "--xml"}), kBackupUsage);
}

TEST_F(SnapshotTest, ARestoreIsRefusedWhileANodeHoldsTheGame) {
  GameConfig multi;
  multi.MultiNode = 'Y';
  WriteConfig(multi);
  At(1, 4, 0);
  // Leaves the daily snapshot that "restore latest" will find, and has let go of the node lock by
  // the time it ends.
  ASSERT_EQ(RunAndReport(), 0);
  // Another node's run, alive: this very process holds the lock.
  auto other = MakeSystemFiles(tp.Dir());
  NodeLock held;
  // Taken through a second Files on the same folder, as another program would. The name given here
  // is the one the refusal must show.
  TakeNodeLock(*other, held, "MAINTQZ");
  ASSERT_TRUE(held.NodeAllowed);
  const auto game = GameFiles(tp);
  EXPECT_EQ(Backup({"restore", "latest"}), kBackupHeld);
  // The process number differs from run to run, so the text is compared only up to it.
  EXPECT_NE(err.find("QZBACKUP: QZNODE.DAT: MAINTQZ, process "), std::string::npos) << err;
  EXPECT_NE(err.find("nothing was restored"), std::string::npos) << err;
  EXPECT_EQ(Differing(GameFiles(tp), game), "");
  ReleaseNodeLock(*other, held);

  // Free again: the restore takes the lock, and lets it go.
  ASSERT_EQ(Backup({"restore", "latest"}), kBackupOk) << err;
  // Both files must be gone: one left behind would show that the restore had not let go of the
  // node lock.
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
}

TEST_F(SnapshotTest, ARestoreIsRefusedWhileAnotherRunHoldsTheRunLock) {
  At(1, 4, 0);
  ASSERT_EQ(RunAndReport(), 0);
  // A second Files on the same folder stands for the other program that holds the run lock.
  auto other = MakeSystemFiles(tp.Dir());
  ASSERT_TRUE(other->TryLockRun());
  const auto game = GameFiles(tp);
  EXPECT_EQ(Backup({"restore", "latest"}), kBackupHeld);  // after the wait, on the virtual clock
  EXPECT_NE(err.find("nothing was restored"), std::string::npos) << err;
  EXPECT_EQ(Differing(GameFiles(tp), game), "");
  other->UnlockRun();
}

// A power cut at every operation of the restore's change: once the next
// program has settled, the game is the old one or the restored one.
TEST(RestoreCut, APowerCutAnywhereLeavesTheOldGameOrTheRestoredOne) {
  TestPlatform made(FilesIn::Memory);
  made.WriteFile("QZCONFIG.DAT", "D\r\n4\r\n");
  made.WriteFile("USERFILE.QZ", std::string(2000, 'a'));
  made.WriteFile("NUKEM.QZ", std::string(80, 'n'));
  made.WriteFile("ZAVERUS.MP1", std::string(750, '\2'));
  ASSERT_TRUE(TakeSnapshot(made.Get(), kKindDaily, "MAINTQZ").Taken);
  const std::string name = ListSnapshots(made.Get().files).at(0).Name;
  // Taken while the game still equals its snapshot, so it is the whole disk, snapshot folder
  // included, that a finished restore has to give.
  const DiskImage end = made.Contents();
  // The game the day after: players changed, a new SHIP.QZ, Nukem's file
  // the same.
  made.WriteFile("USERFILE.QZ", std::string(1500, 'b') + std::string(500, 'a'));
  made.WriteFile("SHIP.QZ", std::string(10, 's'));
  const DiskImage start = made.Contents();

  uint64_t operations = 0, old = 0, restored = 0;
  // Has no upper bound: each round cuts one operation later, and the loop ends with the first
  // round in which the change completes before its cut.
  for (uint64_t cut = 1;; ++cut) {
    TestPlatform tp(FilesIn::Memory);
    for (const auto& [n, bytes] : start) tp.WriteFile(n, bytes);
    // Each round starts from a new disk holding the same files, so nothing carries over from the
    // cut before.
    CrashFiles disk(*tp.files, start);
    disk.CrashAt(cut);
    bool wasCut = false;
    try {
      TransactionFiles tx(disk);
      tx.Begin("the restore of " + name);
      ApplySnapshot(tx, name);
      tx.Commit();
    } catch (const PowerCut&) {
      wasCut = true;
    }
    if (!wasCut) {
      // If cut 21 is the first never reached, the change took 20 operations.
      operations = cut - 1;
      // Compares the whole disk, so a journal left over after Commit would fail here too.
      EXPECT_TRUE(disk.Live() == end);
      break;
    }
    // One cut can leave the disk in more than one state, and each state given is tried by itself.
    for (const CrashFiles::Image& image : disk.Images(64, 16, cut)) {
      TestPlatform after(FilesIn::Memory);
      for (const auto& [n, bytes] : image.Files) after.WriteFile(n, bytes);
      // Does what the next program would do at its start; only after this must the game be one of
      // the two.
      SettleInterruptedTransaction(*after.files);
      const DiskImage got = after.Contents();
      if (got == start) {
        ++old;
      } else if (got == end) {
        ++restored;
      } else {
        ADD_FAILURE() << "cut at " << disk.Describe(cut) << ": neither old nor restored\n"
                      << disk.Explain(image);
        // Stops at the first mixture, since later cuts would mostly repeat the same report.
        return;
      }
    }
  }
  // Guards against a test that proves nothing: the change must have had enough places to cut, and
  // both outcomes must have been seen.
  EXPECT_GT(operations, 10u);
  EXPECT_GT(old, 0u);
  EXPECT_GT(restored, 0u);
}

// The files a snapshot holds are every file QZCONFIG's closing check looks
// for, and the data files.
TEST(GameFileNamesTest, HoldTheRequiredFilesAndTheDataFiles) {
  TestPlatform tp;
  // KRATH in the last line is the same name that RequiredFiles is given below, so both sides speak
  // of the same files.
  tp.WriteFile("QZCONFIG.DAT", "D\r\n4\r\nA\r\nB\r\n30\r\nKRATH\r\n");
  const std::vector<std::string> names = GameFileNames(tp.Get());
  const std::set<std::string> set(names.begin(), names.end());
  for (const RequiredFile& f : RequiredFiles("KRATH"))
    EXPECT_TRUE(set.count(std::string(f.Name))) << f.Name;
  for (const char* n : {"QZCONFIG.DAT", "USERFILE.QZ", "SHIP.QZ", "FRONTIER.QZ", "BASES.QZ",
                        "EMAIL1.QZ", "EMAIL2.QZ", "FAME.QZ", "INFORM.QZ", "ITEMS.QZ", "MESSAGES.QZ",
                        "NUKEM.QZ", "KRATHMOR.QZ", "PRISON.QZ", "TEAMS.QZ"})
    EXPECT_TRUE(set.count(n)) << n;
  for (const char* n : {"QZNODE.DAT", "QZHOLDER.DAT", "QZTRANS.JNL"})
    EXPECT_FALSE(set.count(n)) << n;
}

TEST(ManifestTest, ReadsBackAndACutOneIsNone) {
  // The second entry has a blank in its name, a size of 0 and a checksum of 0, so a line cannot
  // simply be split at its first blank and zeros must survive the trip.
  Manifest m{
      "daily", "1990-03-01 04:00:00", {{"USERFILE.QZ", 21311, 0xdeadbeef}, {"A B.TXT", 0, 0}}};
  const std::string text = EncodeManifest(m);
  const auto back = DecodeManifest(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Files, m.Files);
  EXPECT_EQ(back->Kind, "daily");
  EXPECT_EQ(back->Taken, m.Taken);
  // Without its closing files= line a manifest is refused, which is how one cut short is told from
  // a complete one.
  EXPECT_FALSE(DecodeManifest(text.substr(0, text.rfind("files="))));
  EXPECT_FALSE(DecodeManifest("Another list\r\nfiles=0\r\n"));
  EXPECT_TRUE(DecodeManifest("Krathmor snapshot\r\n\r\n\nfiles=0\n"));  // blank lines
  EXPECT_FALSE(DecodeManifest("something else\r\n"));
  // A file line is a name, a size and eight lowercase hex digits.
  const std::string head = "Krathmor snapshot\r\nkind=daily\r\n";
  // The good line from which each bad one below departs in a single respect.
  EXPECT_TRUE(DecodeManifest(head + "file=A 1 0123abcd\r\nfiles=1\r\n"));
  // In order: seven digits, nine digits, capitals, a size that is no number, an empty name, no
  // size, and a letter that is not hexadecimal.
  for (const char* line :
       {"file=A 1 0123abc", "file=A 1 0123abcde", "file=A 1 0123ABCD", "file=A x 0123abcd",
        "file= 1 0123abcd", "file=A 0123abcd", "file=A 1 0123abcg"})
    EXPECT_FALSE(DecodeManifest(head + line + "\r\nfiles=1\r\n")) << line;
  EXPECT_FALSE(DecodeManifest(head + "files=1x\r\n"));
  // The count must equal the number of file lines: 2 is claimed here and 1 is given.
  EXPECT_FALSE(DecodeManifest(head + "file=A 1 0123abcd\r\nfiles=2\r\n"));
}

}  // namespace
}  // namespace qz::testing_maint
