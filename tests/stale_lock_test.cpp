// A lock left by a run that was killed clears itself: the built MAINTQZ,
// killed in the middle of a multi-node run, and the runs after it.
#include <string>
#include <vector>

#include "nodelock/node_lock.h"
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

// The runs after the killed one: their pauses are no part of what is tested,
// so their clocks run ten times as fast (Windows has no libfaketime).
SpawnOptions Unpaced(SpawnOptions opt) {
#ifndef _WIN32
  opt.clockSpeed = 10;
#endif
  return opt;
}

class StaleLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Program("MAINTQZ"))) << "build MAINTQZ first";
    game = root.Path() / "game";
    fs::create_directories(game);
    ASSERT_TRUE(MakeSampleGame(game));
    WriteAll(game / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(game / "QZCONFIG.DAT"), true));
    // Stamped today: every run is a per-play one.
    WriteAll(game / "SHIP.QZ",
             std::string{5, 6, 1, 7, 8, 5, 9, 10, 0, static_cast<char>(TodayDayOfMonth())});
  }

  // Starts MAINTQZ and kills it once it holds the lock; gives its process id.
  int64_t KillARunHoldingTheLock() {
    auto child = Spawn({Program("MAINTQZ")}, {game, root.Path() / "killed.log"});
    // The sign: the lock's line is written (the record came before it).
    EXPECT_TRUE(
        WaitFor([&] { return ReadAll(game / "QZNODE.DAT").size() == 31; }, milliseconds(20000)));
    const Outcome o = child->Finish(milliseconds(0));  // killed where it stands
    EXPECT_FALSE(o.finished);
    EXPECT_TRUE(fs::exists(game / "QZNODE.DAT"));
    const auto record = DecodeNodeHolder(ReadAll(game / "QZHOLDER.DAT"));
    EXPECT_TRUE(record.has_value());
    return record ? record->Pid : 0;
  }

  TempDir root{"qz-stale"};
  fs::path game;
};

TEST_F(StaleLockTest, ARunAfterAKilledOneClearsTheLockAndSaysSo) {
  const int64_t killed = KillARunHoldingTheLock();
  ASSERT_NE(killed, 0);
  const std::string left = ReadAll(game / "QZNODE.DAT");

  const fs::path err = root.Path() / "after.err";
  SpawnOptions options{game, root.Path() / "after.log"};
  options.errLog = err;
  auto next = Spawn({Program("MAINTQZ")}, Unpaced(options));
  const Outcome o = next->Finish(milliseconds(60000));
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.status, 0) << o.output;
  const std::string said = ReadAll(err);
  EXPECT_TRUE(Contains(said, "MAINTQZ: QZNODE.DAT was left by MAINTQZ, process " +
                                 std::to_string(killed) + " on host "))
      << said;
  EXPECT_TRUE(Contains(said, "which is gone: the lock was cleared and the run went on.")) << said;
  EXPECT_TRUE(
      Contains(o.output, "Cleared the lock left by MAINTQZ, process " + std::to_string(killed)))
      << o.output;
  EXPECT_TRUE(Contains(o.output, "Normal Exit")) << o.output;
  EXPECT_FALSE(fs::exists(game / "QZNODE.DAT"));
  EXPECT_FALSE(fs::exists(game / "QZHOLDER.DAT"));
}

// Many nodes start at once on a lock a killed run left: exactly one takes it
// over (the lock of the operating system decides). A node that starts after
// the winner has ended (a loaded machine starts forty processes slowly) may
// take the free lock afresh; every other stops with halt 26. That two
// holders never run at once is the many-nodes test's watch.
TEST_F(StaleLockTest, NodesRacingForAStaleLockNeverBothHoldIt) {
  ASSERT_NE(KillARunHoldingTheLock(), 0);
  constexpr int kNodes = 40;
  std::vector<std::unique_ptr<Child>> nodes;
  for (int i = 0; i < kNodes; ++i)
    nodes.push_back(Spawn({Program("MAINTQZ")},
                          Unpaced({game, root.Path() / ("node" + std::to_string(i) + ".log")})));
  int cleared = 0, refused = 0;
  size_t complete = 0;
  for (auto& n : nodes) {
    const Outcome o = n->Finish(milliseconds(90000));
    ASSERT_TRUE(o.finished);
    if (o.status == 0) {
      ++complete;
      if (Contains(o.output, "Cleared the lock left by MAINTQZ")) ++cleared;
    } else {
      EXPECT_EQ(o.status, 26) << o.output;
      ++refused;
    }
  }
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(complete + static_cast<size_t>(refused), static_cast<size_t>(kNodes));
  EXPECT_FALSE(fs::exists(game / "QZNODE.DAT"));
  EXPECT_FALSE(fs::exists(game / "QZHOLDER.DAT"));
}

}  // namespace
}  // namespace qz::proc
