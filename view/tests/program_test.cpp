// The QZVIEW program itself: its usage and version touch nothing, its exit
// statuses, its plain output when not a terminal, and a run on a terminal.
#include <nlohmann/json.hpp>

#include "platform/command_line.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

namespace proc = qz::proc;
// The build directory comes from a compile-time macro, so these tests run the built binary as a
// child process.
const std::string kQzview =
    std::string(QZ_BUILD_BIN) + "/QZVIEW" + std::string(proc::kProgramSuffix);

// Adds runs of the real program to the in-process fixture. The log has a directory of its own, so
// it never appears among the game's files.
class ProgramTest : public ViewTest {
 public:
  // The program in the game's directory, its output (stdout and stderr) in a log.
  proc::Outcome Start(const std::vector<std::string>& args) {
    // Runs at each Start, so a test changes the game's files before calling it, and a test that
    // starts the program twice seals twice.
    Seal();
    std::vector<std::string> argv = {kQzview};
    argv.insert(argv.end(), args.begin(), args.end());
    proc::SpawnOptions opt;
    opt.dir = tp.Dir();
    opt.log = logDir.Path() / "out.log";
    return proc::RunProgram(argv, opt);
  }
  TemporaryDirectory logDir{"qzview-log"};
};

TEST_F(ProgramTest, UsageAndVersionTouchNothing) {
  TemporaryDirectory empty("qzview-empty");
  for (const char* arg : {"--help", "-h", "-?", "/?", "--version"}) {
    proc::SpawnOptions opt;
    opt.dir = empty.Path();
    // Kept out of the directory under test, since a log there would fail the is_empty check below.
    opt.log = logDir.Path() / "usage.log";
    const proc::Outcome o = proc::RunProgram({kQzview, arg}, opt);
    ASSERT_TRUE(o.finished && o.exited) << arg;
    EXPECT_EQ(o.status, 0) << arg;
    // The usage text brings its own final newline; the version line needs one added.
    EXPECT_EQ(o.output, std::string(arg) == "--version" ? VersionLine("QZVIEW") + "\n"
                                                        : std::string(QzviewUsage()));
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path())) << arg;
  }
  // The same switches again among the game's files, which must not alter the output.
  const proc::Outcome help = Start({"--help"});
  EXPECT_EQ(help.output, std::string(QzviewUsage()));
  // Spelled out rather than built with VersionLine, so a change to that function's wording shows
  // here.
  EXPECT_EQ(Start({"--version"}).output, "QZVIEW (Krathmor II sysop utilities) " QZ_VERSION "\n");
}

TEST_F(ProgramTest, ExitStatusesOfTheCheck) {
  proc::Outcome o = Start({"--check"});
  EXPECT_EQ(o.status, 0);
  // Start logs stderr too, so a game without findings prints nothing on either stream.
  EXPECT_EQ(o.output, "");
}

TEST_F(ProgramTest, ArgumentsItDoesNotTakeEndWithStatus3) {
  // Unknown words, a missing number, numbers not accepted and surplus words all end alike. Map 6
  // is refused here although the browser pages through six maps.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--frobnicate"},
                                             {"player"},
                                             {"player", "101"},
                                             {"map", "6"},
                                             {"--json", "players", "prison"},
                                             {"--check", "now"},
                                             {"bank"}}) {
    const proc::Outcome o = Start(args);
    EXPECT_EQ(o.status, 3) << args[0];
    EXPECT_NE(o.output.find("QZVIEW --help lists what it takes."), std::string::npos) << o.output;
  }
}

// On Windows too, where main's own arguments would hold '?' for what the
// console's code page lacks.
TEST_F(ProgramTest, AnArgumentOutsideASCIIReachesTheProgramIntact) {
  // The escape \xa4 ends before the g only because g is no hex digit; a letter from a to f there
  // would be read into it.
  const proc::Outcome o = Start({"p\xc3\xa4ge\xe2\x82\xac"});  // "päge€"
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.output.find("there is no page \"p\xc3\xa4ge\xe2\x82\xac\""), std::string::npos)
      << o.output;
}

TEST_F(ProgramTest, APageIntoAFileIsPlainText) {
  const proc::Outcome o = Start({"players"});
  EXPECT_EQ(o.status, 0);
  std::string out, err;
  // The expected text comes from an in-process run with --plain. The child gets no such switch and
  // must choose plain output itself.
  ViewTest::Run({"--plain", "players"}, out, err);
  EXPECT_EQ(o.output, out);
  const proc::Outcome json = Start({"--json", "summary"});
  EXPECT_EQ(json.status, 0);
  // The log must parse as a whole, so a stray message on stderr would fail the test as well.
  EXPECT_EQ(nlohmann::json::parse(json.output)["summary"]["complex_name"], "HYDRA HALL");
}

TEST_F(ProgramTest, WarningsGiveStatus1) {
  // The index is the slot number: this is slot 2, and 31 lies beyond the map's last X, 25.
  players[2].MapX = 31;
  WritePlayers();
  EXPECT_EQ(Start({"--check"}).status, 1);
}

TEST_F(ProgramTest, AnErrorGivesStatus2) {
  players[2].MapX = 31;
  WritePlayers();
  std::filesystem::remove(tp.PathOf("NUKEM.QZ"));
  const proc::Outcome o = Start({"--check"});
  // The warning is still there, but the error decides the status.
  EXPECT_EQ(o.status, 2);
  // Compares the whole output, so errors must come before warnings and no further finding may
  // appear.
  EXPECT_EQ(
      o.output,
      "error: NUKEM.QZ: missing; every MAINTQZ run ends with run-time error 2; QZCONFIG creates missing data "
      "files after a save.\n"
      "warning: USERFILE.QZ, slot 2, MapX: 31 lies outside the map (1 to 25); MAINTQZ leaves it as it is.\n");
}

#ifndef _WIN32  // a pseudo-terminal, which Windows does not have
TEST_F(ProgramTest, BrowsingOnATerminalAndLeavingWithQ) {
  Seal();
  proc::SpawnOptions opt;
  opt.dir = tp.Dir();
  opt.input = proc::Input::Pty;
  auto child = proc::Spawn({kQzview}, opt);
  ASSERT_TRUE(child->Started());
  // Keys are sent only once the first page has been drawn.
  ASSERT_TRUE(proc::WaitFor([&] { return child->Output().find("Summary") != std::string::npos; },
                            std::chrono::milliseconds(10000)));
  child->Send("\t");
  // MOLE is a handle in the players list and not on the summary, so seeing it proves that Tab
  // changed the page.
  ASSERT_TRUE(proc::WaitFor([&] { return child->Output().find("MOLE") != std::string::npos; },
                            std::chrono::milliseconds(10000)));
  // No player is open, so one q leaves the program; with one open it would only return to the
  // list.
  child->Send("q");
  const proc::Outcome o = child->Finish(std::chrono::milliseconds(10000));
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.output.find("HYDRA HALL"), std::string::npos);
}
#endif

}  // namespace
}  // namespace qz::testing_view
