// The real QZCONFIG program under a pseudo-terminal of 80 x 25: the sysop
// changes the handle, saves, types the password twice; the files and the
// final screen are checked. A small terminal emulator keeps the screen.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"

namespace {

using qz::TerminalEmulator;

// QZCONFIG on a pseudo-terminal of 80 x 25 (the testing library's child
// process), its output replayed on a terminal emulator.
class PtyProgram {
 public:
  PtyProgram(const std::string& program, const std::filesystem::path& dir) {
    qz::proc::SpawnOptions opt;
    opt.dir = dir;
    opt.input = qz::proc::Input::Pty;
    opt.env = {"TERM=xterm"};
    child_ = qz::proc::Spawn({program}, opt);
  }
  bool Started() const { return child_->Started(); }

  // Replays what the program writes for up to ms milliseconds (less once
  // the program has ended).
  void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      Take();
      if (child_->Poll()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    Take();
  }
  // Waits by the clock: once the program has ended, at once.
  bool WaitFor(std::string_view text, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Take();
      if (term.Shows(text)) return true;
      if (child_->Poll()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Take();
    return term.Shows(text);
  }
  // The terminal changes size: the program gets SIGWINCH.
  void Resize(int cols, int rows) { ASSERT_TRUE(child_->Resize(cols, rows)); }
  void Send(std::string_view keys) { ASSERT_TRUE(child_->Send(keys)); }
  // The exit status (128 + the signal for one that ended it), or -1 when the
  // program did not end within ms.
  int WaitForExit(int ms = 10000) {
    const qz::proc::Outcome o = child_->Finish(std::chrono::milliseconds(ms));
    Take();
    if (!o.finished) return -1;
    return o.exited ? o.status : 128 + o.signal;
  }

  TerminalEmulator term;

 private:
  // Feeds the terminal what came since the last time.
  void Take() {
    const std::string out = child_->Output();
    if (out.size() > fed_) term.Feed(std::string_view(out).substr(fed_));
    fed_ = out.size();
  }

  std::unique_ptr<qz::proc::Child> child_;
  size_t fed_ = 0;
};

std::string ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(QzconfigUnderTerminal, ChangeHandleSaveAndCreateTheGame) {
  const std::string program = std::string(QZ_BUILD_BIN) + "/QZCONFIG";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " has not been built";
  const qz::TemporaryDirectory game("qzconfig-pty");
  ASSERT_FALSE(game.Path().empty()) << "no temporary directory";
  const std::filesystem::path& dir = game.Path();

  int status = -1;
  std::string screen;
  {
    PtyProgram run(program, dir.string());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("[ Krathmor II Configuration ]")) << run.term.All();
    ASSERT_TRUE(run.WaitFor("Sysop's Handle              > ZZEXON")) << run.term.All();
    run.Send("\x1b[B\x1b[B\r");  // Down, Down, Enter: the handle prompt
    ASSERT_TRUE(run.WaitFor("Sysop's Handle  -/\\-:")) << run.term.All();
    run.Send("Captain Zed\r");
    ASSERT_TRUE(run.WaitFor("Sysop's Handle              > CAPTAIN ZED")) << run.term.All();
    run.Send("\x1b");  // Esc alone: Exit
    run.Pump(600);
    run.Send("\r");
    ASSERT_TRUE(run.WaitFor("Save config file?")) << run.term.All();
    run.Send("y");
    ASSERT_TRUE(run.WaitFor("Enter the Sysop's password to logon to QZII")) << run.term.All();
    run.Send("Open Sesame\r");
    ASSERT_TRUE(run.WaitFor("Re-enter it again for verification.")) << run.term.All();
    run.Send("open sesame\r");
    status = run.WaitForExit();
    screen = run.term.All();
  }
  EXPECT_EQ(status, 0) << screen;
  if (std::getenv("QZ_SHOW_SCREEN")) std::fputs(screen.c_str(), stderr);
  EXPECT_NE(screen.find("Checking for required files for Krathmor II:"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("WARNING: The Monster File [MONSTER.DAT] must be in this directory!"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("WARNING: The Map for Level 5 [ZAVERUS.MP5] must be in this directory!"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Configuration complete."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("OPEN SESAME"), std::string::npos) << "the password was shown";

  const std::string config = ReadWhole(dir / "QZCONFIG.DAT");
  EXPECT_EQ(config,
            "D\r\n4\r\nCAPTAIN ZED\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n32\r\nN\r\nN\r\nSYSOP\r\n"
            "UNKNOWN\r\n0\r\nTOPTENC.BUL\r\nTOPTENA.BUL\r\n");
  const std::string users = ReadWhole(dir / "USERFILE.QZ");
  ASSERT_EQ(users.size(), 101u * 211u);
  EXPECT_EQ(users.substr(211, 12), std::string("\x0b") + "CAPTAIN ZED");
  EXPECT_EQ(users.substr(211 + 52, 11), std::string("\x0a") + "OPEN SESAM");
  EXPECT_EQ(users.substr(211 + 87, 7), std::string("\x06") + "Savian");
  struct stat st {};
  ASSERT_EQ(stat((dir / "USERFILE.QZ").c_str(), &st), 0);
  const mode_t mask = ::umask(022);  // the program's, inherited from here
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0660u & ~mask);

  const std::pair<const char*, size_t> sizes[] = {
      {"MESSAGES.QZ", 51 * 1705}, {"EMAIL1.QZ", 51 * 108},  {"EMAIL2.QZ", 51 * 1620},
      {"FRONTIER.QZ", 0},         {"NUKEM.QZ", 80},         {"ITEMS.QZ", 301 * 13},
      {"FAME.QZ", 1022},          {"INFORM.QZ", 101 * 165}, {"PRISON.QZ", 10 * 24},
      {"BASES.QZ", 31 * 55},      {"TEAMS.QZ", 11 * 53},    {"KRATHMOR.QZ", 63}};
  for (const auto& [name, size] : sizes) {
    ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(std::filesystem::file_size(dir / name), size) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "SHIP.QZ"));
  const std::string nukem = ReadWhole(dir / "NUKEM.QZ");
  EXPECT_EQ(nukem[0], 4);
  EXPECT_GE(nukem[1], 1);
  EXPECT_LE(nukem[1], 24);
  EXPECT_GE(nukem[2], 1);
  EXPECT_LE(nukem[2], 29);
  EXPECT_GE(nukem[3], 1);
  EXPECT_LE(nukem[3], 4);
}

// A resize redraws the whole screen from the model at once, without a key;
// Ctrl-C then ends the program without saving, and the shell's prompt (here
// the program's last line) starts below the frame, on a row of its own.
TEST(QzconfigUnderTerminal, AResizeRedrawsAtOnceAndCtrlCLeavesThePromptBelowTheFrame) {
  const std::string program = std::string(QZ_BUILD_BIN) + "/QZCONFIG";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " has not been built";
  const qz::TemporaryDirectory game("qzconfig-pty");
  ASSERT_FALSE(game.Path().empty()) << "no temporary directory";
  const std::filesystem::path& dir = game.Path();

  PtyProgram run(program, dir.string());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor("Ascii Top10 Name/Path       > TOPTENA.BUL")) << run.term.All();
  run.Pump(300);
  const std::string settings = ReadWhole(dir / "QZCONFIG.DAT");

  run.term = TerminalEmulator();  // what comes from here on, on a blank terminal
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitFor("Ascii Top10 Name/Path       > TOPTENA.BUL", 5000)) << run.term.All();
  EXPECT_TRUE(run.term.Shows("[ Krathmor II Configuration ]")) << run.term.All();
  EXPECT_TRUE(run.term.Shows("Video Screen Output         > Direct")) << run.term.All();

  run.Send("\x03");
  EXPECT_EQ(run.WaitForExit(), 130) << run.term.All();
  const std::string report = "QZCONFIG: stopped by signal 2; nothing was saved.";
  int row = -1;
  for (int y = 1; y <= run.term.Rows(); ++y)
    if (run.term.TrimmedRow(y).find(report) != std::string::npos) row = y;
  ASSERT_GE(row, 2) << run.term.All();
  EXPECT_EQ(run.term.TrimmedRow(row), report) << "the line is not a row of its own:\n"
                                              << run.term.All();
  EXPECT_NE(run.term.TrimmedRow(row - 1).find("\u255a"), std::string::npos)
      << "not right below the frame's bottom edge:\n"
      << run.term.All();
  EXPECT_EQ(ReadWhole(dir / "QZCONFIG.DAT"), settings);
}

}  // namespace
