// The terminal as the system describes it: a TERM without cursor
// addressing gets the plain output a pipe gets (QZCONFIG, which needs a
// screen, refuses); a locale that is not UTF-8 gets the frames through the
// terminal's line-drawing set or ASCII; a window smaller than 80 x 24 is told
// what is needed, with the keys kept until it grows; 80 x 24 shows it whole.
#include <algorithm>

#include "testing/terminal_emulator.h"
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

class TerminalKindsTest : public ::testing::Test {
 protected:
  fs::path Game(const std::string& name) {
    const fs::path dir = root_.Path() / name;
    fs::create_directories(dir);
    EXPECT_TRUE(MakeSampleGame(dir));
    // Stamped today: MAINTQZ's runs are the short per-play ones.
    WriteAll(dir / "SHIP.QZ",
             std::string{5, 6, 1, 7, 8, 5, 9, 10, 0, static_cast<char>(TodayDayOfMonth())});
    return dir;
  }
  // The program started on a terminal; Finished sends the keys once it has
  // written something, and waits for its end.
  std::unique_ptr<Child> Started(const fs::path& dir, const std::vector<std::string>& argv,
                                 std::vector<std::string> env, int columns = 80, int rows = 25) {
    SpawnOptions opt{dir, {}, Input::Pty};
    opt.env = std::move(env);
    opt.terminalColumns = columns;
    opt.terminalRows = rows;
    return Spawn(argv, opt);
  }
  static Outcome Finished(Child& child, const std::string& keys = {}) {
    if (!keys.empty()) {
      EXPECT_TRUE(
          WaitFor([&] { return !child.Output().empty() || child.Poll(); }, milliseconds(10000)));
      child.Send(keys);
    }
    return child.Finish(milliseconds(20000));
  }
  Outcome OnTerminal(const fs::path& dir, const std::vector<std::string>& argv,
                     std::vector<std::string> env, const std::string& keys = {}, int columns = 80,
                     int rows = 25) {
    auto child = Started(dir, argv, std::move(env), columns, rows);
    return Finished(*child, keys);
  }
  TempDir root_{"qz-terminals"};
};

bool HasEscape(const std::string& s) { return s.find('\x1b') != std::string::npos; }
size_t HighBytes(const std::string& s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) >= 128; }));
}

const std::vector<std::string> kNoCursorAddressing = {"TERM=dumb",
                                                      "TERM=", "TERM=no-such-terminal"};

TEST_F(TerminalKindsTest, ATerminalThatCannotPlaceTheCursorGetsThePlainOutputOfAPipe) {
  // All at once, each in a game of its own: MAINTQZ's pauses are real.
  std::vector<std::unique_ptr<Child>> maint, view;
  for (size_t i = 0; i < kNoCursorAddressing.size(); ++i) {
    const fs::path dir = Game("plain" + std::to_string(i));
    maint.push_back(Started(dir, {Program("MAINTQZ")}, {kNoCursorAddressing[i]}));
    view.push_back(Started(dir, {Program("QZVIEW")}, {kNoCursorAddressing[i]}));
  }
  for (size_t i = 0; i < kNoCursorAddressing.size(); ++i) {
    SCOPED_TRACE(kNoCursorAddressing[i]);
    Outcome o = Finished(*maint[i]);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_TRUE(Contains(o.output, "[[ Initiating Per Play Maintenance for Krathmor II ]]"))
        << o.output;
    EXPECT_FALSE(HasEscape(o.output)) << o.output;
    o = Finished(*view[i]);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_TRUE(o.output.starts_with("Summary")) << o.output;
    EXPECT_FALSE(HasEscape(o.output)) << o.output;
  }
}

TEST_F(TerminalKindsTest, QzconfigRefusesATerminalThatCannotPlaceTheCursorAndSaysWhy) {
  const std::vector<std::string> lacks = {"TERM=dumb has no cursor addressing", "TERM is not set",
                                          "TERM=no-such-terminal is not in the terminal database"};
  for (size_t i = 0; i < kNoCursorAddressing.size(); ++i) {
    SCOPED_TRACE(kNoCursorAddressing[i]);
    const fs::path dir = root_.Path() / ("config" + std::to_string(i));
    fs::create_directories(dir);
    const Outcome o = OnTerminal(dir, {Program("QZCONFIG")}, {kNoCursorAddressing[i]});
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 64);
    EXPECT_EQ(o.output, "QZCONFIG: the terminal cannot show the menu: " + lacks[i] +
                            "; set TERM to the terminal's type (xterm, linux, vt100), or send the "
                            "output to a file or a pipe. Nothing was changed.\r\n");
    EXPECT_TRUE(fs::is_empty(dir));
  }
  // Keys from a pipe and the output to a file: as ever, whatever TERM says.
  const fs::path dir = root_.Path() / "config-piped";
  fs::create_directories(dir);
  SpawnOptions opt{dir, root_.Path() / "config-piped.log", Input::Pipe};
  opt.env = {"TERM=dumb"};
  auto child = Spawn({Program("QZCONFIG")}, opt);
  child->Send("\x1b[A\rN");
  child->CloseInput();
  const Outcome o = child->Finish(milliseconds(20000));
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_TRUE(Contains(o.output, "Changes to QZCONFIG.DAT file have been discarded!!")) << o.output;
}

TEST_F(TerminalKindsTest, ALocaleThatIsNotUtf8GetsTheLineDrawingSetOrAscii) {
  struct Case {
    std::string term;
    const char* enter;  // the terminal's way into its line-drawing set; "" for ASCII frames
  };
  const std::vector<std::pair<std::string, std::string>> programs = {
      {"MAINTQZ", ""}, {"QZCONFIG", "\x1b[A\rN"}, {"QZVIEW", "q"}};
  const std::vector<Case> cases = {{"TERM=xterm", "\x1b(0"}, {"TERM=sun", ""}};
  std::vector<std::unique_ptr<Child>> children;  // all at once, a game each
  for (const Case& c : cases)
    for (const auto& [program, keys] : programs)
      children.push_back(
          Started(Game(c.term.substr(5) + program), {Program(program)}, {c.term, "LC_ALL=C"}));
  for (size_t i = 0; i < children.size(); ++i) {
    Child& child = *children[i];
    if (programs[i % programs.size()].second.empty()) continue;
    EXPECT_TRUE(
        WaitFor([&] { return !child.Output().empty() || child.Poll(); }, milliseconds(10000)));
    child.Send(programs[i % programs.size()].second);
  }
  for (size_t i = 0; i < children.size(); ++i) {
    const Case& c = cases[i / programs.size()];
    SCOPED_TRACE(c.term + " " + programs[i % programs.size()].first);
    const Outcome o = Finished(*children[i]);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(HighBytes(o.output), 0u) << o.output;
    EXPECT_TRUE(HasEscape(o.output));  // drawn as a screen
    if (*c.enter)
      EXPECT_TRUE(Contains(o.output, std::string(c.enter) + "l")) << o.output;
    else
      EXPECT_TRUE(Contains(o.output, "+=")) << o.output;
  }
}

TEST_F(TerminalKindsTest, ASmallWindowIsToldWhatIsNeededAndNoKeyIsLost) {
  const fs::path dir = Game("small");
  for (const auto& [argv, keys, done] :
       std::vector<std::tuple<std::vector<std::string>, std::string, std::string>>{
           {{Program("QZCONFIG")}, "\x1b[A\rN", "Changes to QZCONFIG.DAT file have been discarded"},
           {{Program("QZVIEW")}, "2q", "Players"}}) {
    SCOPED_TRACE(argv[0]);
    SpawnOptions opt{dir, {}, Input::Pty};
    opt.terminalColumns = 60;
    opt.terminalRows = 20;
    auto child = Spawn(argv, opt);
    ASSERT_TRUE(WaitFor([&] { return Contains(child->Output(), "needs 80x25, have 60x20"); },
                        milliseconds(10000)))
        << child->Output();
    child->Send(keys);  // typed while the window is too small: kept
    ASSERT_TRUE(child->Resize(80, 24));
    const Outcome o = child->Finish(milliseconds(20000));
    ASSERT_TRUE(o.exited) << o.output;
    EXPECT_EQ(o.status, 0);
    const std::string after = o.output.substr(o.output.find("have 60x20"));
    EXPECT_TRUE(Contains(after, done)) << after;
  }
}

// Rows 1 to 24 are all of the configuration screen: on 80 x 24 nothing is
// drawn on a 25th row, so nothing scrolls out.
TEST_F(TerminalKindsTest, QzconfigIsWholeOnEightyByTwentyFour) {
  const fs::path dir = Game("24rows");
  const Outcome o = OnTerminal(dir, {Program("QZCONFIG")}, {}, "\x1b[A\rN", 80, 24);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(Contains(o.output, "\x1b[25;")) << o.output;
  EXPECT_TRUE(Contains(o.output, "[ Krathmor II Configuration ]"));
  EXPECT_TRUE(Contains(o.output, "Use Up/Down Arrows"));
  EXPECT_FALSE(Contains(o.output, "needs 80x25"));
}

// QZVIEW on 80 x 24 as the window shows it: the key line in row 24, the
// map's last row (X 25) in view once the cursor went down to it, and nothing
// drawn on a 25th row, so nothing scrolled out; on 80 x 25 the key line is
// row 25.
TEST_F(TerminalKindsTest, QzviewIsWholeOnEightyByTwentyFour) {
  const fs::path dir = Game("view24");
  for (const int rows : {24, 25}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    auto child = Started(dir, {Program("QZVIEW")}, {}, 80, rows);
    ASSERT_TRUE(WaitFor([&] { return Contains(child->Output(), "Summary") || child->Poll(); },
                        milliseconds(10000)));
    child->Send("7\x1b[F");  // the map, its cursor to X 25, Y 30
    TerminalEmulator term(80, rows);
    const auto shows = [&](const std::string& text) {
      term = TerminalEmulator(80, rows);
      term.Feed(child->Output());
      return term.Shows(text);
    };
    EXPECT_TRUE(
        WaitFor([&] { return shows("Cursor X 25, Y 30") || child->Poll(); }, milliseconds(10000)))
        << child->Output();
    EXPECT_TRUE(term.TrimmedRow(rows).ends_with(" PgUp PgDn map  arrows move  Tab page  Esc quit"))
        << term.All();
    EXPECT_EQ(term.Y(), rows) << "the cursor on the map's last row";
    EXPECT_EQ(term.Scrolls(), 0);
    child->Send("q");
    const Outcome o = child->Finish(milliseconds(20000));
    ASSERT_TRUE(o.exited) << o.output;
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(Contains(o.output, "needs 80x25"));
    EXPECT_EQ(Contains(o.output, "\x1b[25;"), rows == 25) << o.output;
  }
}

}  // namespace
}  // namespace qz::proc
