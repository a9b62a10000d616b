// MAINTQZ's daily run as one transaction: what a run finds of an
// interrupted one at its start, the run lock another run holds, a failure
// inside the daily steps, and a game file another program holds open.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "maint/driver.h"
#include "platform/program.h"
#include "testing/forwarding_files.h"
#include "testing/maint_fixture.h"
#include "transaction/journal.h"

namespace qz::testing_maint {
namespace {

class TransactionRunTest : public MaintFixture {
 protected:
  // A game stamped yesterday whose daily run writes in every step.
  void SetUp() override {
    WriteConfig();
    WriteMaps();
    WriteDataFiles(4);
    SetPlayersForEveryDailyStep(kToday);
    (void)TakeToldStandardError();
  }
  ProgramResult RunWithReport() {
    lastEnd = Run();
    return ReportMaintenanceEnd(*run, lastEnd);
  }
  static constexpr int16_t kToday = 31 + 28 + 5;  // 5 March 1990, the fixture's clock
};

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every row the screen showed at a flush (before each pause), to find a
// line the run's end clears again.
class ShownRows final : public ScreenSink {
 public:
  void Flush(const Screen& s) override {
    for (int y = 1; y <= Screen::kRows; ++y) rows_.insert(s.RowUtf8(y));
  }
  bool Shown(std::string_view text) const {
    for (const std::string& r : rows_)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::set<std::string> rows_;
};

TEST_F(TransactionRunTest, ACommittedJournalIsFinishedFirstAndSaidOnStandardErrorAndScreen) {
  ShownRows shown;
  tp.screen.AttachSink(&shown);
  // An interrupted run committed: SHIP.QZ stamped today (day 5), a player
  // renamed. The run finishes it, so it is a per-play run.
  std::string ship = tp.ReadFile("SHIP.QZ");
  ship[9] = 5;
  Journal j;
  j.Label = "the daily maintenance of Monday, March 5, 1990";
  j.Changes.push_back({JournalChange::Write, Permissions::Shared, "SHIP.QZ", 0, ship});
  j.Changes.push_back(
      {JournalChange::Write, Permissions::Shared, "USERFILE.QZ", 6 * kPlayerRecordSize + 1, "ZED"});
  tp.WriteFile("QZTRANS.JNL", EncodeJournal(j));
  tp.WriteFile("SHIP.$$$", "half");
  const std::string newsBefore = tp.ReadFile("FRONTIER.QZ");

  const ProgramResult r = RunWithReport();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.StandardError,
            "MAINTQZ: finished the daily maintenance of Monday, March 5, 1990, which an "
            "interrupted run had committed to QZTRANS.JNL: wrote SHIP.QZ, USERFILE.QZ\n"
            "MAINTQZ: removed the temporary files of an interrupted run: SHIP.$$$\n");
  EXPECT_FALSE(run->DailyDue);
  EXPECT_FALSE(tp.Has("QZTRANS.JNL"));
  EXPECT_FALSE(tp.Has("SHIP.$$$"));
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ").substr(6 * kPlayerRecordSize + 1, 3), "ZED");
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), newsBefore);
  // A status line in the step window (67 columns: it runs on to the next row).
  EXPECT_TRUE(shown.Shown("\xC2\xBB Finished what an interrupted run had committed: the"));
  tp.screen.AttachSink(nullptr);
}

TEST_F(TransactionRunTest, ATornJournalIsThrownAwayAndTheDayIsDone) {
  Journal j;
  j.Label = "the daily maintenance of Monday, March 5, 1990";
  j.Changes.push_back({JournalChange::Write, Permissions::Shared, "SHIP.QZ", 9, "\x05"});
  const std::string bytes = EncodeJournal(j);
  tp.WriteFile("QZTRANS.JNL", bytes.substr(0, bytes.size() - 3));
  const ProgramResult r = RunWithReport();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.StandardError,
            "MAINTQZ: threw away QZTRANS.JNL, the unfinished record of the daily maintenance of "
            "Monday, March 5, 1990 by an interrupted run; that run had changed no file\n");
  EXPECT_TRUE(run->DailyDue);
  EXPECT_EQ(Ship().LastMaintDay, 5);
  EXPECT_FALSE(tp.Has("QZTRANS.JNL"));
}

// Refuses the second opening of a file for writing: the first is the
// daily run's check before it begins, the second a daily step's.
class RefusesSecondOpen final : public ForwardingFiles {
 public:
  RefusesSecondOpen(Files& inner, std::string name) : ForwardingFiles(inner), name_(name) {}
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    if (name == name_ && mode == OpenMode::ReadWrite && ++opens_ == 2)
      RaiseRunTimeError(kErrAccessDenied, FilePlace(name, FileOp::Open), std::string(name));
    return ForwardingFiles::Open(name, mode, recordSize, perms);
  }

 private:
  std::string name_;
  int opens_ = 0;
};

// A failure inside the daily steps (the inform board, refused to the first
// step that posts a notice, after the sweep has written its players): the
// game is as the day started, with the opening lines in the news log and
// none of the day's, and no journal.
TEST_F(TransactionRunTest, AFailureInTheDailyStepsLeavesTheDaysStart) {
  const auto before = tp.Contents();
  RefusesSecondOpen refusing(*tp.files, std::string(kInformFile));
  TransactionFiles tx(refusing);
  Platform through{tx, tp.clock, tp.random, tp.screen, tp.keys};
  MaintRun r(through);
  r.Tx = &tx;
  const RunEnd end = RunMaintenanceToEnd(r);
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  EXPECT_EQ(end.Code, kErrAccessDenied);
  EXPECT_EQ(end.Detail, kInformFile);
  for (const auto& [name, bytes] : before) {
    if (name == kFrontierFile || name == kNukemFile) continue;  // the day's start
    EXPECT_TRUE(tp.ReadFile(name) == bytes) << name << " changed";
  }
  const std::string news = tp.ReadFile(std::string(kFrontierFile));
  EXPECT_NE(news.find("BEGINNING DAILY MAINTENANCE"), std::string::npos);
  EXPECT_EQ(news.find("Sweeping Out The Dead"), std::string::npos);
  EXPECT_FALSE(tp.Has("QZTRANS.JNL"));
}

// Another run holds the game: the run waits 60 s on its clock, says so at
// once, then ends with halt 26 and removes the node lock it took.
TEST_F(TransactionRunTest, AnotherRunHoldingTheRunLockEndsItWith26AfterTheWait) {
  for (const char multiNode : {'N', 'Y'}) {
    SCOPED_TRACE(multiNode);
    GameConfig c;
    c.MultiNode = multiNode;
    WriteConfig(c);
    const auto before = tp.Contents();
    auto other = MakeSystemFiles(tp.Dir());
    ASSERT_TRUE(other->TryLockRun());
    const uint64_t pausedBefore = tp.clock.TotalPausedMs();
    const ProgramResult r = RunWithReport();
    EXPECT_EQ(r.Status, 26);
    EXPECT_EQ(tp.clock.TotalPausedMs() - pausedBefore, kRunLockWaitMs);
    EXPECT_EQ(r.StandardError,
              "MAINTQZ: waiting for another run of the game's programs on this machine to end (at "
              "most 60 seconds)\n"
              "MAINTQZ: another run of the game's programs on this machine holds the game (halt "
              "26); it did not end within 60 seconds. Run MAINTQZ again when it has ended.\n");
    EXPECT_EQ(tp.Contents(), before);  // QZNODE.DAT, when taken, removed again
    other->UnlockRun();
  }
}

// The game on another node holds its files open across the run: the day is
// written into those files, in place, so what that program writes after
// the run lands in the files that have the names.
TEST_F(TransactionRunTest, AFileHeldOpenAcrossTheDailyRunIsTheOneWithTheName) {
  const std::string usersBefore = tp.ReadFile(std::string(kUserFile));
  auto game = MakeSystemFiles(tp.Dir());
  const FileHandle players = game->Open(kUserFile, OpenMode::ReadWrite, kPlayerRecordSize);
  const FileHandle inform = game->Open(kInformFile, OpenMode::ReadWrite);
  ASSERT_EQ(Run().Code, 0);
  ASSERT_TRUE(run->DailyDue);
  // What the day wrote is seen through the handles held all along.
  const std::string users = tp.ReadFile(std::string(kUserFile));
  std::string seen(users.size(), '\0');
  game->ReadExact(players, 0,
                  std::span<uint8_t>(reinterpret_cast<uint8_t*>(seen.data()), seen.size()));
  EXPECT_EQ(seen, users);
  EXPECT_NE(users, usersBefore);
  // And what is written through them afterwards lands under the names.
  game->Write(players, 9 * kPlayerRecordSize + 1, Bytes("LATE"));
  game->Write(inform, 0, Bytes("\x09"));
  game->Close(players);
  game->Close(inform);
  EXPECT_EQ(tp.ReadFile(std::string(kUserFile)).substr(9 * kPlayerRecordSize + 1, 4), "LATE");
  EXPECT_EQ(tp.ReadFile(std::string(kInformFile))[0], '\x09');
}

}  // namespace
}  // namespace qz::testing_maint
