// The built programs run as a board runs them: in the game directory, with
// the output going to a log file and no keyboard. On POSIX machines also on
// fixed dates (libfaketime preloaded into the program), and none of them
// leaves anything in /dev/shm, even when it is killed. Windows has no way to
// give one program a date of its own: the runs on a fixed date are POSIX by
// nature.
#ifndef _WIN32
#include <signal.h>
#endif

#include <set>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

constexpr milliseconds kRunBound(120000);

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    fs::create_directories(game_);
    ASSERT_TRUE(fs::exists(Program("MAINTQZ"))) << "build MAINTQZ first";
  }

  // In the game directory, stdout and stderr to a log of the run's own.
  SpawnOptions Options(Input in = Input::DevNull) {
    return {game_, root_.Path() / ("run" + std::to_string(++runs_) + ".log"), in};
  }
  virtual std::unique_ptr<Child> Start(const std::vector<std::string>& argv,
                                       const SpawnOptions& opt) {
    return Spawn(argv, opt);
  }
  // Runs argv to its end.
  Outcome Run(const std::vector<std::string>& argv, const SpawnOptions& opt) {
    auto child = Start(argv, opt);
    if (!child->Started()) return {};
    const Outcome o = child->Finish(kRunBound);
    EXPECT_TRUE(o.finished) << argv[0] << " overran and was killed";
    return o;
  }

  Outcome Maint(const SpawnOptions& opt, std::vector<std::string> args = {}) {
    args.insert(args.begin(), Program("MAINTQZ"));
    return Run(args, opt);
  }

  void MakeSampleGame(const SpawnOptions& opt, int players) {
    const Outcome o = Run({Tool("qz-sample-game"), game_.string(), std::to_string(players)}, opt);
    ASSERT_EQ(o.status, 0) << o.output;
  }

  std::string GameFile(const std::string& name) const { return ReadAll(game_ / name); }

  TempDir root_{"qz-e2e"};
  fs::path game_ = root_.Path() / "game";
  int runs_ = 0;
};

TEST_F(EndToEndTest, MissingConfigurationEndsWithStatusOne) {
  const Outcome o = Maint(Options());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("Halt Code = 1"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("QZCONFIG.DAT file not found!  Run QZCONFIG."), std::string::npos)
      << o.output;
  EXPECT_FALSE(fs::exists(game_ / "SHIP.QZ"));
}

#ifndef _WIN32  // fixed dates: libfaketime preloaded into the program
// The libfaketime entries in /dev/shm, by name.
std::set<std::string> FaketimeEntriesNow() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/dev/shm", ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("faketime_") || name.starts_with("sem.faketime_")) names.insert(name);
  }
  return names;
}

class FixedDateTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    entriesAtStart_ = FaketimeEntriesNow();
  }
  // No program run here on a fixed date left an entry in /dev/shm.
  void TearDown() override {
    for (const pid_t pid : fakedPids_)
      for (const fs::path& entry : FaketimeEntries(pid))
        EXPECT_TRUE(!fs::exists(entry) || entriesAtStart_.count(entry.filename().string()))
            << entry << " was left by process " << pid;
  }

  // Options() on `when` (the real clock when empty).
  SpawnOptions On(const std::string& when, Input in = Input::DevNull) {
    SpawnOptions opt = Options(in);
    opt.fakeTime = when;
    // The runs' pauses are not what these tests measure; the dates are far
    // enough from midnight for a clock a hundred times as fast.
    if (!when.empty()) opt.clockSpeed = 100;
    return opt;
  }
  std::unique_ptr<Child> Start(const std::vector<std::string>& argv,
                               const SpawnOptions& opt) override {
    auto child = Spawn(argv, opt);
    if (!opt.fakeTime.empty() && child->Started()) fakedPids_.push_back(child->Pid());
    return child;
  }

  std::set<std::string> entriesAtStart_;
  std::vector<pid_t> fakedPids_;
};

TEST_F(FixedDateTest, DailyRunThenPerPlayRunOnTheSameDay) {
  MakeSampleGame(On("1995-03-05 07:00:00"), 8);
  ASSERT_FALSE(fs::exists(game_ / "SHIP.QZ"));

  const Outcome daily = Maint(On("1995-03-05 08:00:00"), {"X"});
  ASSERT_EQ(daily.status, 0) << daily.output;
  EXPECT_NE(daily.output.find("Normal Exit"), std::string::npos);
  EXPECT_NE(daily.output.find("Daily Maintenance for Sunday, March 5, 1995"), std::string::npos)
      << daily.output;
  const std::string news = GameFile("FRONTIER.QZ");
  EXPECT_NE(news.find("  [\\/\\/\\/\\] For The Day Of Sunday, March 5, 1995\r\n"),
            std::string::npos)
      << news;
  EXPECT_NE(news.find("     Cutting Back The Frontier Log\r\n"), std::string::npos);
  EXPECT_NE(news.find("  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE \r\n \r\n"), std::string::npos);
  const std::string ship = GameFile("SHIP.QZ");
  ASSERT_EQ(ship.size(), 10u);
  EXPECT_EQ(ship[9], 5);
  EXPECT_EQ(ship[8], 0);

  const Outcome perPlay = Maint(On("1995-03-05 20:00:00"));
  ASSERT_EQ(perPlay.status, 0) << perPlay.output;
  EXPECT_NE(perPlay.output.find("Initiating Per Play Maintenance"), std::string::npos);
  EXPECT_EQ(perPlay.output.find("Daily Maintenance for"), std::string::npos) << perPlay.output;
  EXPECT_NE(perPlay.output.find("Sticking The Thumpers Back Into The Wasteland"),
            std::string::npos);
  EXPECT_EQ(GameFile("FRONTIER.QZ"), news);
  EXPECT_EQ(GameFile("SHIP.QZ"), ship);
  EXPECT_EQ(GameFile("NUKEM.QZ").size(), 80u);
}

TEST_F(FixedDateTest, DateBefore1990EndsWithStatusSix) {
  MakeSampleGame(Options(), 3);
  const std::string users = GameFile("USERFILE.QZ");
  const Outcome o = Maint(On("1989-12-31 12:00:00"));
  EXPECT_EQ(o.status, 6) << o.output;
  EXPECT_NE(o.output.find("Invalid System Date"), std::string::npos) << o.output;
  EXPECT_FALSE(fs::exists(game_ / "SHIP.QZ"));
  EXPECT_EQ(GameFile("USERFILE.QZ"), users);
}

// A program killed while it runs on a fixed date is the program itself (no
// wrapper around it), and what libfaketime made for it in /dev/shm is gone
// once it has been reaped (the fixture checks that).
TEST_F(FixedDateTest, ProgramKilledOnAFixedDateLeavesNothingInSharedMemory) {
  MakeSampleGame(On("1995-03-05 07:00:00"), 3);
  // QZCONFIG waits at its menu while its input stays open.
  auto child = Start({Program("QZCONFIG")}, On("1995-03-05 09:00:00", Input::Pipe));
  ASSERT_TRUE(child->Started());
  const pid_t pid = child->Pid();
  // The library makes its entries as it loads (in the versions that make
  // any); the run is killed once they are there, or after the bound.
  const bool made =
      WaitFor([&] { return fs::exists(FaketimeEntries(pid)[1]); }, milliseconds(10000));
  ASSERT_FALSE(child->Poll()) << child->Output();
  std::error_code ec;
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec),
            fs::path(Program("QZCONFIG")));
  child->Signal(SIGKILL);
  const Outcome o = child->Finish(kRunBound);
  EXPECT_EQ(o.signal, SIGKILL) << o.output;
  for (const fs::path& entry : FaketimeEntries(pid))
    EXPECT_FALSE(fs::exists(entry) && !entriesAtStart_.count(entry.filename().string()))
        << entry << (made ? " (made by the library as it loaded)" : "");
}
#endif

}  // namespace
}  // namespace qz::proc
