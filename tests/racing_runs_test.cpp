// Two MAINTQZ runs started at once on one game, as the board's scripts may:
// with Multi-node off (a board that forgot to set it) the run lock makes the
// second wait for the first, so the day is done once and neither fails on
// the other's files; with Multi-node on the second still ends at once with
// halt 26.
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

constexpr milliseconds kRunTimeout(30000);

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RacingRunsTest : public ::testing::Test {
 protected:
  // The sample game, the day not yet done.
  fs::path Game(const std::string& name, bool multiNode) {
    const fs::path dir = root_.Path() / name;
    fs::create_directories(dir);
    EXPECT_TRUE(MakeSampleGame(dir));
    WriteAll(dir / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(dir / "QZCONFIG.DAT"), multiNode));
    WriteAll(dir / "SHIP.QZ", ShipNotStampedToday());
    return dir;
  }
  SpawnOptions Options(const fs::path& dir, const std::string& run) {
    SpawnOptions opt{dir, root_.Path() / (dir.filename().string() + "-" + run + ".log")};
    opt.errLog = root_.Path() / (dir.filename().string() + "-" + run + ".err");
    return opt;
  }
  TempDir root_{"qz-racing"};
};

TEST_F(RacingRunsTest, WithMultiNodeOffTheSecondWaitsAndTheDayIsDoneOnce) {
  const fs::path dir = Game("single", false);
  const std::string newsBefore = ReadAll(dir / "FRONTIER.QZ");
  auto first = Spawn({Program("MAINTQZ")}, Options(dir, "a"));
  auto second = Spawn({Program("MAINTQZ")}, Options(dir, "b"));
  const Outcome a = first->Finish(kRunTimeout);
  const Outcome b = second->Finish(kRunTimeout);
  ASSERT_TRUE(a.finished && b.finished);
  EXPECT_EQ(a.status, 0) << a.output;
  EXPECT_EQ(b.status, 0) << b.output;
  const std::string errA = ReadAll(Options(dir, "a").errLog),
                    errB = ReadAll(Options(dir, "b").errLog);
  // One of them waited for the other, and said so.
  const std::string waiting = "MAINTQZ: waiting for another run of the game's programs";
  EXPECT_EQ(Count(errA + errB, waiting), 1u) << errA << errB;
  // The day once: one daily run, then a per-play one.
  EXPECT_EQ(Count(a.output + b.output, "Daily Maintenance for"), 1u);
  const std::string news = ReadAll(dir / "FRONTIER.QZ");
  EXPECT_EQ(Count(news, "DAILY MAINTENANCE COMPLETE"),
            Count(newsBefore, "DAILY MAINTENANCE COMPLETE") + 1);
  EXPECT_FALSE(fs::exists(dir / "QZTRANS.JNL"));
}

TEST_F(RacingRunsTest, WithMultiNodeOnTheSecondStillEndsWith26AtOnce) {
  const fs::path dir = Game("multi", true);
  auto first = Spawn({Program("MAINTQZ")}, Options(dir, "a"));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "QZNODE.DAT") || first->Poll(); },
                      milliseconds(10000)));
  ASSERT_FALSE(first->Poll()) << "the first run ended before the second started";
  const Outcome b = RunProgram({Program("MAINTQZ")}, Options(dir, "b"), kRunTimeout);
  EXPECT_FALSE(first->Poll()) << "the second did not end at once";
  EXPECT_EQ(b.status, 26) << b.output;
  EXPECT_EQ(ReadAll(Options(dir, "b").errLog).find("waiting"), std::string::npos);
  const Outcome a = first->Finish(kRunTimeout);
  EXPECT_EQ(a.status, 0) << a.output;
}

}  // namespace
}  // namespace qz::proc
