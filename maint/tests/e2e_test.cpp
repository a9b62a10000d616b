// The built programs run as a board runs them: in the game directory, with
// the output going to a log file and no keyboard, on fixed dates set with
// faketime.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBin = QZ_BUILD_BIN;

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status = -1;
  std::string output;
};

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faketime_ = FindOnPath("faketime");
    std::string tmpl = (fs::temp_directory_path() / "qz-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    game_ = dir_ / "game";
    fs::create_directories(game_);
    ASSERT_TRUE(fs::exists(kBin + "/MAINTQZ")) << "build MAINTQZ first";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs argv in the game directory, stdin from /dev/null, stdout and
  // stderr to a log file; under faketime at `when` unless it is empty.
  Outcome RunAt(const std::string& when, std::vector<std::string> argv) {
    if (!when.empty()) {
      if (faketime_.empty()) {
        ADD_FAILURE() << "faketime is not installed: install Debian's faketime package "
                         "(apt-get install faketime); scripts/setup.sh does it";
        return {};
      }
      argv.insert(argv.begin(), {faketime_, when});
    }
    const fs::path log = dir_ / ("run" + std::to_string(++runs_) + ".log");
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(game_.c_str()) != 0) ::_exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    Outcome o;
    int raw = 0;
    if (pid > 0 && ::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
    o.output = ReadAll(log);
    return o;
  }

  Outcome Maint(const std::string& when, std::vector<std::string> args = {}) {
    args.insert(args.begin(), kBin + "/MAINTQZ");
    return RunAt(when, std::move(args));
  }

  void MakeSampleGame(const std::string& when, int players) {
    const Outcome o = RunAt(when, {kBin + "/qz-sample-game", game_.string(), std::to_string(players)});
    ASSERT_EQ(o.status, 0) << o.output;
  }

  std::string GameFile(const std::string& name) const { return ReadAll(game_ / name); }

  std::string faketime_;
  fs::path dir_, game_;
  int runs_ = 0;
};

TEST_F(EndToEndTest, MissingConfigurationEndsWithStatusOne) {
  const Outcome o = Maint("");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("Halt Code = 1"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("QZCONFIG.DAT file not found!  Run QZCONFIG."), std::string::npos) << o.output;
  EXPECT_FALSE(fs::exists(game_ / "SHIP.QZ"));
}

TEST_F(EndToEndTest, DailyRunThenPerPlayRunOnTheSameDay) {
  MakeSampleGame("1995-03-05 07:00:00", 8);
  ASSERT_FALSE(fs::exists(game_ / "SHIP.QZ"));

  const Outcome daily = Maint("1995-03-05 08:00:00", {"X"});
  ASSERT_EQ(daily.status, 0) << daily.output;
  EXPECT_NE(daily.output.find("Normal Exit"), std::string::npos);
  EXPECT_NE(daily.output.find("Daily Maintenance for Sunday, March 5, 1995"), std::string::npos) << daily.output;
  const std::string news = GameFile("FRONTIER.QZ");
  EXPECT_NE(news.find("  [\\/\\/\\/\\] For The Day Of Sunday, March 5, 1995\r\n"), std::string::npos) << news;
  EXPECT_NE(news.find("     Cutting Back The Frontier Log\r\n"), std::string::npos);
  EXPECT_NE(news.find("  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE \r\n \r\n"), std::string::npos);
  const std::string ship = GameFile("SHIP.QZ");
  ASSERT_EQ(ship.size(), 10u);
  EXPECT_EQ(ship[9], 5);
  EXPECT_EQ(ship[8], 0);

  const Outcome perPlay = Maint("1995-03-05 20:00:00");
  ASSERT_EQ(perPlay.status, 0) << perPlay.output;
  EXPECT_NE(perPlay.output.find("Initiating Per Play Maintenance"), std::string::npos);
  EXPECT_EQ(perPlay.output.find("Daily Maintenance for"), std::string::npos) << perPlay.output;
  EXPECT_NE(perPlay.output.find("Sticking The Thumpers Back Into The Wasteland"), std::string::npos);
  EXPECT_EQ(GameFile("FRONTIER.QZ"), news);
  EXPECT_EQ(GameFile("SHIP.QZ"), ship);
  EXPECT_EQ(GameFile("NUKEM.QZ").size(), 80u);
}

TEST_F(EndToEndTest, DateBefore1990EndsWithStatusSix) {
  MakeSampleGame("", 3);
  const std::string users = GameFile("USERFILE.QZ");
  const Outcome o = Maint("1989-12-31 12:00:00");
  EXPECT_EQ(o.status, 6) << o.output;
  EXPECT_NE(o.output.find("Invalid System Date"), std::string::npos) << o.output;
  EXPECT_FALSE(fs::exists(game_ / "SHIP.QZ"));
  EXPECT_EQ(GameFile("USERFILE.QZ"), users);
}

}  // namespace
