// How a change holds the game: a snapshot of kind "player" first, the node
// lock on a multi-node board, the run lock, and what an interrupted run
// left settled before anything is read.
#include <gtest/gtest.h>

#include <filesystem>

#include "nodelock/node_lock.h"
#include "player/tests/player_fixture.h"
#include "snapshot/snapshot.h"

namespace qz::testing_player {
namespace {

TEST_F(PlayerTest, AChangeKeepsTheGameAsItWasInAPlayerSnapshotFirst) {
  const std::string users = tp.ReadFile(std::string(kUserFile));
  const std::string prison = tp.ReadFile(std::string(kPrisonFile));
  ASSERT_EQ(Qzplayer({"delete", "JAILBIRD"}).Status, 0);
  const auto snapshots = ListSnapshots(P().files);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].Kind, kKindPlayer);
  EXPECT_EQ(snapshots[0].Name, "1992-06-10-090500-player");
  EXPECT_TRUE(CheckSnapshot(P().files, snapshots[0].Name).Whole);
  EXPECT_EQ(tp.ReadFile("SNAPSHOTS/" + snapshots[0].Name + "/USERFILE.QZ"), users);
  EXPECT_EQ(tp.ReadFile("SNAPSHOTS/" + snapshots[0].Name + "/PRISON.QZ"), prison);
  EXPECT_NE(tp.ReadFile(std::string(kUserFile)), users);
}

TEST_F(PlayerTest, NothingToChangeTakesNoSnapshot) {
  ASSERT_EQ(Qzplayer({"set", "2", "Level", "3"}).Status, 0);
  ASSERT_EQ(Qzplayer({"cleanup", "--absent", "30", "--dry-run"}).Status, 0);
  EXPECT_TRUE(ListSnapshots(P().files).empty());
}

TEST_F(PlayerTest, OnAMultiNodeBoardAnotherNodesLockRefusesTheChange) {
  GameConfig config;
  config.MultiNode = 'Y';
  WriteConfig(config);
  tp.WriteFile("QZNODE.DAT", "Krathmor is locking the door.\r\n");
  const auto before = tp.Contents();
  const PlayerRunResult r = Qzplayer({"set", "2", "Level", "5"});
  EXPECT_EQ(r.Status, kPlayerStatusBusy);
  EXPECT_NE(r.Err.find("QZPLAYER: QZNODE.DAT: another node is running the game"), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("nothing was changed"), std::string::npos) << r.Err;
  EXPECT_EQ(tp.Contents(), before);

  // Free, the change takes the lock and lets it go.
  tp.RemoveFile("QZNODE.DAT");
  EXPECT_EQ(Qzplayer({"set", "2", "Level", "5"}).Status, 0);
  EXPECT_EQ(Player(kVegaSlot).Level, 5);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  EXPECT_FALSE(tp.Has(std::string(kNodeHolderFile)));
}

TEST_F(PlayerTest, ASingleNodeBoardLeavesAnyQznodeDatAlone) {
  tp.WriteFile("QZNODE.DAT", "Krathmor is locking the door.\r\n");
  EXPECT_EQ(Qzplayer({"set", "2", "Level", "5"}).Status, 0);
  EXPECT_TRUE(tp.Has("QZNODE.DAT"));
}

// On Windows the run lock is a mutex, which the thread that holds it takes
// again: a second holder in this one thread is no other run there.
#ifndef _WIN32
TEST_F(PlayerTest, AnotherRunHoldingTheRunLockRefusesTheChangeAfterTheWait) {
  auto other = MakeSystemFiles(tp.Dir());
  ASSERT_TRUE(other->TryLockRun());
  const auto before = tp.Contents();
  const uint64_t paused = tp.clock.TotalPausedMs();
  const PlayerRunResult r = Qzplayer({"delete", "2"});
  EXPECT_EQ(r.Status, kPlayerStatusBusy);
  EXPECT_TRUE(r.Err.starts_with("QZPLAYER: waiting for another run")) << r.Err;
  EXPECT_NE(r.Err.find("holds the game; nothing was changed"), std::string::npos) << r.Err;
  EXPECT_GE(tp.clock.TotalPausedMs() - paused, 60000u);  // on the virtual clock
  EXPECT_EQ(tp.Contents(), before);
  // show takes no lock.
  EXPECT_EQ(Qzplayer({"show", "2"}).Status, 0);
  other->UnlockRun();
  EXPECT_EQ(Qzplayer({"delete", "2"}).Status, 0);
}
#endif

// Mode bits are POSIX's.
#ifndef _WIN32
TEST_F(PlayerTest, TheEditedFilesKeepTheirMode) {
  namespace fs = std::filesystem;
  fs::permissions(tp.PathOf(std::string(kUserFile)), fs::perms(0640));
  fs::permissions(tp.PathOf(std::string(kPrisonFile)), fs::perms(0604));
  ASSERT_EQ(Qzplayer({"delete", "JAILBIRD"}).Status, 0);
  EXPECT_EQ(fs::status(tp.PathOf(std::string(kUserFile))).permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(tp.PathOf(std::string(kPrisonFile))).permissions(), fs::perms(0604));
  EXPECT_EQ(Player(kJailbirdSlot), NewGamePlayerRecord());
}
#endif

TEST_F(PlayerTest, WhatAnInterruptedRunLeftIsSettledFirst) {
  tp.WriteFile("USERFILE.$$$", "half a new player file");
  const PlayerRunResult r = Qzplayer({"set", "2", "Level", "5"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(tp.Has("USERFILE.$$$"));
  EXPECT_NE(r.Err.find("USERFILE.$$$"), std::string::npos) << r.Err;
  // A refusal reads nothing before it refuses, and settles nothing.
  tp.WriteFile("USERFILE.$$$", "again");
  EXPECT_EQ(Qzplayer({"set", "2", "Level", "256"}).Status, kPlayerStatusRefused);
  EXPECT_TRUE(tp.Has("USERFILE.$$$"));
}

}  // namespace
}  // namespace qz::testing_player
