// The usage arguments of the programs: each prints its text (or its
// version) on standard output and ends with 0, and the game in the current
// directory is left exactly as it was, every file's bytes and times. Any
// other first argument of MAINTQZ still forces the daily maintenance. The
// developer tool answers --help and never takes an option for its target.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string_view>

#include "backup/qzbackup.h"
#include "config/config_editor.h"
#include "convert/convert_game.h"
#include "maint/driver.h"
#include "platform/command_line.h"
#include "player/qzplayer.h"
#include "testing/file_times.h"
#include "tests/process_helpers.h"
#include "view/qzview.h"

namespace qz::proc {
namespace {

// Every entry of a directory: its bytes (for a regular file) and its times,
// the modification time and, on POSIX machines, the status change time too
// (which Windows does not keep).
struct EntryState {
  std::string bytes;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const EntryState&) const = default;
};
using FullSnapshot = std::map<std::string, EntryState>;

EntryState StateOf(const fs::path& path) {
  EntryState state;
  if (fs::is_regular_file(path)) state.bytes = ReadAll(path);
  state.mtimeNs = ModificationTimeNs(path);
#ifndef _WIN32
  struct stat st {};
  ::stat(path.c_str(), &st);
  state.ctimeNs = int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
#endif
  return state;
}

FullSnapshot SnapWithTimes(const fs::path& dir) {
  FullSnapshot s;
  for (const auto& e : fs::directory_iterator(dir))
    s[e.path().filename().string()] = StateOf(e.path());
  s["."] = StateOf(dir);
  return s;
}

// Standard output alone (standard error goes to a file of its own).
struct Split {
  Outcome outcome;
  std::string out, err;
};
Split RunSplit(const std::string& program, const std::vector<std::string>& args,
               const fs::path& dir, const fs::path& logs) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions opt{dir, logs / "stdout"};
  opt.errLog = logs / "stderr";
#ifndef _WIN32
  // A forced daily run prescribes seconds of pauses that no test here
  // measures: the program's clock runs a hundred times as fast.
  opt.clockSpeed = 100;
#endif
  Split s;
  s.outcome = RunProgram(argv, opt);
  s.out = ReadAll(logs / "stdout");
  s.err = ReadAll(logs / "stderr");
  return s;
}

class UsageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    game_ = root_.Path() / "game";
    fs::create_directories(game_);
    ASSERT_TRUE(MakeSampleGame(game_));
    // Today's day already done: a run that went on would show in the news log.
    WriteAll(game_ / "SHIP.QZ",
             std::string{5, 6, 1, 7, 8, 5, 9, 10, 0, static_cast<char>(TodayDayOfMonth())});
    // Multi-node: a run that went on would make and remove its lock, which
    // shows in the directory's times even if nothing else did.
    WriteAll(game_ / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(game_ / "QZCONFIG.DAT"), true));
  }
  TempDir root_{"qz-usage"};
  fs::path game_;
};

TEST_F(UsageTest, UsageArgumentsPrintTheirTextAndTouchNothing) {
  struct Usage {
    const char* name;
    std::string_view usage;
  };
  const Usage programs[] = {{"MAINTQZ", MaintqzUsage()}, {"QZCONFIG", QzconfigUsage()},
                            {"QZCONV", QzconvUsage()},   {"QZPLAYER", QzplayerUsage()},
                            {"QZVIEW", QzviewUsage()},   {"QZBACKUP", QzbackupUsage()}};
  const FullSnapshot before = SnapWithTimes(game_);
  for (const Usage& prog : programs) {
    for (const char* arg : {"--help", "-h", "-?", "/?", "--version"}) {
      SCOPED_TRACE(std::string(prog.name) + " " + arg);
      const Split s = RunSplit(Program(prog.name), {arg}, game_, root_.Path());
      ASSERT_TRUE(s.outcome.finished);
      ASSERT_TRUE(s.outcome.exited);
      EXPECT_EQ(s.outcome.status, 0);
      const std::string want =
          std::string(arg) == "--version" ? VersionLine(prog.name) + "\n" : std::string(prog.usage);
      EXPECT_EQ(s.out, want);
      EXPECT_EQ(s.err, "");
      EXPECT_TRUE(SnapWithTimes(game_) == before) << "the game directory changed";
    }
  }
}

TEST_F(UsageTest, EachUsageTextNamesItsProgramAndItsExitStatuses) {
  const std::pair<std::string_view, std::string_view> texts[] = {
      {"MAINTQZ", MaintqzUsage()},   {"QZCONFIG", QzconfigUsage()}, {"QZCONV", QzconvUsage()},
      {"QZPLAYER", QzplayerUsage()}, {"QZVIEW", QzviewUsage()},     {"QZBACKUP", QzbackupUsage()}};
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(text.starts_with("Usage: " + std::string(name)));
    EXPECT_TRUE(Contains(std::string(text), "Exit statuses: 0 "));
    EXPECT_TRUE(Contains(std::string(text), "see " + std::string(name) + "(1)."));
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1)
      EXPECT_LE(end - at, 80u) << text.substr(at, end - at);
    EXPECT_EQ(at, text.size()) << "the text ends with a line end";
  }
  EXPECT_EQ(VersionLine("QZCONV"), "QZCONV (Krathmor II sysop utilities) " QZ_VERSION);
}

TEST_F(UsageTest, AnyOtherFirstArgumentStillForcesTheDailyMaintenance) {
  // Single node again, and the day already stamped: only a forced run
  // writes its daily banner into the news log.
  WriteAll(game_ / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(game_ / "QZCONFIG.DAT"), false));
  for (const char* arg : {"--HELP", "-x"}) {
    SCOPED_TRACE(arg);
    const std::string news = ReadAll(game_ / "FRONTIER.QZ");
    const Split s = RunSplit(Program("MAINTQZ"), {arg}, game_, root_.Path());
    ASSERT_TRUE(s.outcome.exited);
    EXPECT_EQ(s.outcome.status, 0) << s.out << s.err;
    const std::string after = ReadAll(game_ / "FRONTIER.QZ");
    ASSERT_GT(after.size(), news.size());
    EXPECT_TRUE(Contains(after.substr(news.size()), "BEGINNING DAILY MAINTENANCE FOR KRATHMOR"));
  }
}

TEST_F(UsageTest, TheDeveloperToolAnswersHelpAndRefusesAnOptionAsItsTarget) {
  const std::string tool = Tool("qz-sample-game");
  const fs::path here = root_.Path() / "here";
  fs::create_directories(here);

  const Split help = RunSplit(tool, {"--help"}, here, root_.Path());
  ASSERT_TRUE(help.outcome.exited);
  EXPECT_EQ(help.outcome.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: qz-sample-game DIR [PLAYERS]")) << help.out;

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-x"}, {"--game", "3"}, {"--pauses", "-x"}, {"-"}}) {
    SCOPED_TRACE(args.front());
    const Split s = RunSplit(tool, args, here, root_.Path());
    ASSERT_TRUE(s.outcome.exited);
    EXPECT_EQ(s.outcome.status, 2);
    EXPECT_TRUE(s.err.starts_with("usage: qz-sample-game")) << s.err;
  }
  EXPECT_TRUE(fs::is_empty(here)) << "a directory was made for an option";

  // A folder whose name begins with '-' is still reachable as ./-name.
  const Split dotted = RunSplit(tool, {"./-odd"}, here, root_.Path());
  EXPECT_EQ(dotted.outcome.status, 0) << dotted.err;
  EXPECT_TRUE(fs::exists(here / "-odd" / "USERFILE.QZ"));
}

TEST(BuildLayoutTest, TheProgramsFolderHoldsTheProgramsOnly) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kBin)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> programs;
  for (const char* name : {"MAINTQZ", "QZBACKUP", "QZCONFIG", "QZCONV", "QZPLAYER", "QZVIEW"})
    programs.push_back(name + std::string(kProgramSuffix));
  EXPECT_EQ(names, programs);
  EXPECT_TRUE(fs::exists(Tool("qz-sample-game")));
}

}  // namespace
}  // namespace qz::proc
