// Two MAINTQZ runs started at once on one game, as the board's scripts may:
// with Multi-node off (a board that forgot to set it) the run lock makes the
// second wait for the first, so the day is done once and neither fails on
// the other's files; with Multi-node on the second still ends at once with
// halt 26.
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#endif

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

constexpr milliseconds kRunTimeout(30000);

#ifndef _WIN32
// The runs' clocks run ten times as fast (their pauses are no part of what
// is tested): a daily run holds the game for about half a second, time
// enough to see it holding it. The first is then stopped (SIGSTOP) until the
// second has given its sign, so the two meet whatever the machine's load;
// the second's wait for the run lock (60 s of its pauses) is then 6 s.
constexpr unsigned kClockSpeed = 10;

// Whether the process `pid` holds a flock() on the directory `dir` (the run
// lock), as the kernel lists it in /proc/locks.
bool HoldsRunLock(const fs::path& dir, pid_t pid) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream f(line);
    std::string n, kind, advisory, mode, owner, device;
    if (!(f >> n >> kind >> advisory >> mode >> owner >> device)) continue;
    if (kind == "FLOCK" && owner == std::to_string(pid) && device.ends_with(inode)) return true;
  }
  return false;
}
#else
constexpr unsigned kClockSpeed = 1;
#endif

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
  SpawnOptions Options(const fs::path& dir, const std::string& run,
                       [[maybe_unused]] unsigned clockSpeed = 1) {
    SpawnOptions opt{dir, root_.Path() / (dir.filename().string() + "-" + run + ".log")};
    opt.errLog = root_.Path() / (dir.filename().string() + "-" + run + ".err");
#ifndef _WIN32
    opt.clockSpeed = clockSpeed;
#endif
    return opt;
  }
  TempDir root_{"qz-racing"};
};

TEST_F(RacingRunsTest, WithMultiNodeOffTheSecondWaitsAndTheDayIsDoneOnce) {
  const fs::path dir = Game("single", false);
  const std::string newsBefore = ReadAll(dir / "FRONTIER.QZ");
  const std::string waiting = "MAINTQZ: waiting for another run of the game's programs";
  auto first = Spawn({Program("MAINTQZ")}, Options(dir, "a", kClockSpeed));
#ifndef _WIN32
  // The sign: the first holds the run lock; it is held still there until
  // the second says it waits.
  ASSERT_TRUE(WaitFor([&] { return HoldsRunLock(dir, first->Pid()) || first->Poll(); },
                      milliseconds(20000)));
  first->Signal(SIGSTOP);
  ASSERT_FALSE(first->Poll()) << "the first run ended before it was seen holding the game";
#endif
  auto second = Spawn({Program("MAINTQZ")}, Options(dir, "b", kClockSpeed));
#ifndef _WIN32
  const fs::path secondErr = Options(dir, "b").errLog;
  const bool saidItWaits = WaitFor(
      [&] { return Contains(ReadAll(secondErr), waiting) || second->Poll(); }, milliseconds(20000));
  first->Signal(SIGCONT);
  ASSERT_TRUE(saidItWaits);
#endif
  const Outcome a = first->Finish(kRunTimeout);
  const Outcome b = second->Finish(kRunTimeout);
  ASSERT_TRUE(a.finished && b.finished);
  EXPECT_EQ(a.status, 0) << a.output;
  EXPECT_EQ(b.status, 0) << b.output;
  const std::string errA = ReadAll(Options(dir, "a").errLog),
                    errB = ReadAll(Options(dir, "b").errLog);
  // One of them waited for the other, and said so.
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
  auto first = Spawn({Program("MAINTQZ")}, Options(dir, "a", kClockSpeed));
  // The sign: the lock's line is written.
  ASSERT_TRUE(WaitFor([&] { return ReadAll(dir / "QZNODE.DAT").size() == 31 || first->Poll(); },
                      milliseconds(20000)));
#ifndef _WIN32
  // Held still while it holds the game: the second can end only without it.
  first->Signal(SIGSTOP);
#endif
  ASSERT_FALSE(first->Poll()) << "the first run ended before the second started";
  const Outcome b = RunProgram({Program("MAINTQZ")}, Options(dir, "b", kClockSpeed), kRunTimeout);
#ifndef _WIN32
  first->Signal(SIGCONT);
#else
  EXPECT_FALSE(first->Poll()) << "the second did not end at once";
#endif
  EXPECT_EQ(b.status, 26) << b.output;
  EXPECT_EQ(ReadAll(Options(dir, "b").errLog).find("waiting"), std::string::npos);
  const Outcome a = first->Finish(kRunTimeout);
  EXPECT_EQ(a.status, 0) << a.output;
}

}  // namespace
}  // namespace qz::proc
