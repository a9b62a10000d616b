// A daily run that cannot finish fails before it writes: in a read-only game
// directory (the day's journal, and a trim's new log, are new files there),
// or with a data file the daily steps cannot write, the run ends with its
// run-time error and the game is as it was, however often it is retried; the
// next run that can finish does the whole day. A per-play run, which makes
// no file, still works in a read-only directory whose files are writable.
#include <sys/stat.h>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

constexpr char kBanner[] = "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DailyCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);  // reachable by the ordinary user
  }
  // The sample game, the day not yet done, with `extraLines` more news; the
  // board's ordinary user owns it all when the tests run as root.
  fs::path Game(const std::string& name, int extraLines) {
    const fs::path dir = root_.Path() / name;
    fs::create_directories(dir);
    EXPECT_TRUE(MakeSampleGame(dir));
    WriteAll(dir / "SHIP.QZ", ShipNotStampedToday());
    std::string news = ReadAll(dir / "FRONTIER.QZ");
    for (int i = 0; i < extraLines; ++i) news += "     OLD NEWS " + std::to_string(i) + "\r\n";
    WriteAll(dir / "FRONTIER.QZ", news);
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown(dir.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
      for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(::chown(e.path().c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    }
    return dir;
  }
  // A run of MAINTQZ without arguments as the board's user (root ignores
  // the permissions these tests are about).
  Outcome Maintqz(const fs::path& dir, std::string* err = nullptr) {
    SpawnOptions opt{dir, root_.Path() / (dir.filename().string() + ".log")};
    opt.asOrdinaryUser = true;
    opt.clockSpeed = 100;  // the run's pauses are not what these tests measure
    opt.errLog = root_.Path() / (dir.filename().string() + ".err");
    Outcome o = RunProgram({kBin + "/MAINTQZ"}, opt);
    if (err) *err = ReadAll(opt.errLog);
    return o;
  }
  TempDir root_{"qz-dailycheck"};
};

class ReadOnlyDailyTest : public DailyCheckTest, public ::testing::WithParamInterface<int> {};

// With a long log (the trim writes a new one) and a short one (only the
// journal is new).
TEST_P(ReadOnlyDailyTest, AReadOnlyDirectoryFailsTheDailyRunBeforeItWrites) {
  const fs::path dir = Game("news" + std::to_string(GetParam()), GetParam());
  const Snapshot before = Snap(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::string err;
    const Outcome o = Maintqz(dir, &err);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 5) << o.output;
    // The directory is named, not the temporary file that could not be made in it.
    EXPECT_EQ(err, "MAINTQZ: cannot create files in " + fs::canonical(dir).string() +
                       ": Permission denied (run-time error 5 at 2802:0000)\n");
    EXPECT_TRUE(Contains(o.output, "Exitcode = 5\n")) << o.output;
    EXPECT_EQ(ReadAll(dir / "FRONTIER.QZ"), before.at("FRONTIER.QZ"));
    EXPECT_EQ(Snap(dir), before);
  }

  // Writable again: the next run does the whole day, once.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const Outcome o = Maintqz(dir);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0) << o.output;
  const std::string news = ReadAll(dir / "FRONTIER.QZ");
  EXPECT_EQ(Count(news, kBanner), Count(before.at("FRONTIER.QZ"), kBanner) + 1);
  EXPECT_TRUE(Contains(news, "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE \r\n"));
  EXPECT_EQ(Contains(news, "     OLD NEWS 0\r\n"), GetParam() < 100) << "the trim";
  EXPECT_TRUE(Contains(news, "     OLD NEWS " + std::to_string(GetParam() - 1) + "\r\n"));
  const std::string ship = ReadAll(dir / "SHIP.QZ");
  ASSERT_EQ(ship.size(), 10u);
  EXPECT_EQ(ship[9], static_cast<char>(TodayDayOfMonth()));
}

TEST_F(DailyCheckTest, ADataFileTheDayCannotWriteStopsTheRunBeforeItWrites) {
  const fs::path dir = Game("prison", 0);
  ASSERT_EQ(::chmod((dir / "PRISON.QZ").c_str(), 0444), 0);
  const Snapshot before = Snap(dir);
  std::string err;
  const Outcome o = Maintqz(dir, &err);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 5) << o.output;
  EXPECT_EQ(err,
            "MAINTQZ: PRISON.QZ: cannot open for reading and writing: Permission denied "
            "(run-time error 5 at 0C01:0000)\n");
  EXPECT_EQ(Snap(dir), before);
}

INSTANTIATE_TEST_SUITE_P(LongAndShortLog, ReadOnlyDailyTest, ::testing::Values(150, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "With" + std::to_string(info.param) + "OldNewsLines";
                         });

TEST_F(DailyCheckTest, APerPlayRunStillWorksInAReadOnlyDirectory) {
  const fs::path dir = Game("short", 10);
  ASSERT_EQ(Maintqz(dir).status, 0);  // the day, done
  const std::string news = ReadAll(dir / "FRONTIER.QZ");
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const Outcome o = Maintqz(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(ReadAll(dir / "FRONTIER.QZ"), news);
}

}  // namespace
}  // namespace qz::proc
