// The real QZCONFIG program under a pseudo-terminal of 80 x 25: the sysop
// changes the handle, saves, types the password twice; the files and the
// final screen are checked. A small terminal emulator keeps the screen.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Enough of an ANSI terminal for what the program sends: cursor moves,
// erasing, colours (ignored), auto-wrap, UTF-8 text.
class MiniTerminal {
 public:
  static constexpr int kCols = 80, kRows = 25;
  MiniTerminal() { Clear(0, 0, kCols - 1, kRows - 1); }

  void Feed(std::string_view bytes) {
    for (char ch : bytes) FeedByte(static_cast<unsigned char>(ch));
  }
  std::string Row(int y) const {  // 0-based, right-trimmed
    std::string out;
    for (const auto& cell : cells_[static_cast<size_t>(y)]) out += cell;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string All() const {
    std::string out;
    for (int y = 0; y < kRows; ++y) out += Row(y) + "\n";
    return out;
  }
  bool Shows(std::string_view text) const { return All().find(text) != std::string::npos; }

 private:
  void Clear(int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) cells_[static_cast<size_t>(y)][static_cast<size_t>(x)] = " ";
  }
  void LineFeed() {
    if (y_ < kRows - 1) {
      ++y_;
      return;
    }
    for (int y = 0; y < kRows - 1; ++y) cells_[static_cast<size_t>(y)] = cells_[static_cast<size_t>(y) + 1];
    Clear(0, kRows - 1, kCols - 1, kRows - 1);
  }
  void Put(const std::string& glyph) {
    if (x_ >= kCols) {
      if (autoWrap_) {
        x_ = 0;
        LineFeed();
      } else {
        x_ = kCols - 1;
      }
    }
    cells_[static_cast<size_t>(y_)][static_cast<size_t>(x_)] = glyph;
    ++x_;
  }
  int Param(size_t i, int dflt) const {
    if (i >= params_.size() || params_[i] == 0) return dflt;
    return params_[i];
  }
  void Csi(char final) {
    switch (final) {
      case 'H': case 'f':
        y_ = std::clamp(Param(0, 1) - 1, 0, kRows - 1);
        x_ = std::clamp(Param(1, 1) - 1, 0, kCols - 1);
        break;
      case 'A': y_ = std::max(0, y_ - Param(0, 1)); break;
      case 'B': y_ = std::min(kRows - 1, y_ + Param(0, 1)); break;
      case 'C': x_ = std::min(kCols - 1, x_ + Param(0, 1)); break;
      case 'D': x_ = std::max(0, std::min(x_, kCols - 1) - Param(0, 1)); break;
      case 'G': x_ = std::clamp(Param(0, 1) - 1, 0, kCols - 1); break;
      case 'd': y_ = std::clamp(Param(0, 1) - 1, 0, kRows - 1); break;
      case 'J': {
        const int mode = params_.empty() ? 0 : params_[0];
        if (mode == 2 || mode == 3) Clear(0, 0, kCols - 1, kRows - 1);
        else if (mode == 0) {
          Clear(std::min(x_, kCols - 1), y_, kCols - 1, y_);
          if (y_ < kRows - 1) Clear(0, y_ + 1, kCols - 1, kRows - 1);
        }
        break;
      }
      case 'K': {
        const int mode = params_.empty() ? 0 : params_[0];
        if (mode == 0) Clear(std::min(x_, kCols - 1), y_, kCols - 1, y_);
        else if (mode == 2) Clear(0, y_, kCols - 1, y_);
        break;
      }
      case 'h': case 'l':
        if (private_ && Param(0, 0) == 7) autoWrap_ = final == 'h';
        break;
      default: break;  // colours and the rest do not change the text
    }
  }
  void FeedByte(unsigned char b) {
    if (state_ == State::Esc) {
      if (b == '[') {
        state_ = State::Csi;
        params_.assign(1, 0);
        private_ = false;
      } else {
        state_ = State::Text;
      }
      return;
    }
    if (state_ == State::Csi) {
      if (b == '?') private_ = true;
      else if (b >= '0' && b <= '9') params_.back() = params_.back() * 10 + (b - '0');
      else if (b == ';') params_.push_back(0);
      else if (b >= 0x40 && b <= 0x7E) {
        if (params_.size() == 1 && params_[0] == 0) params_.clear();
        Csi(static_cast<char>(b));
        state_ = State::Text;
      }
      return;
    }
    if (utfLeft_ > 0) {
      utf_ += static_cast<char>(b);
      if (--utfLeft_ == 0) Put(utf_);
      return;
    }
    if (b == 0x1B) { state_ = State::Esc; return; }
    if (b == '\r') { x_ = 0; return; }
    if (b == '\n') { LineFeed(); return; }
    if (b == '\b') { if (x_ > 0) --x_; return; }
    if (b < 0x20) return;
    if (b >= 0xC0) {
      utf_ = std::string(1, static_cast<char>(b));
      utfLeft_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      return;
    }
    Put(std::string(1, static_cast<char>(b)));
  }

  enum class State { Text, Esc, Csi } state_ = State::Text;
  std::array<std::array<std::string, kCols>, kRows> cells_;
  int x_ = 0, y_ = 0;
  bool autoWrap_ = true;
  bool private_ = false;
  std::vector<int> params_;
  std::string utf_;
  int utfLeft_ = 0;
};

class PtyProgram {
 public:
  PtyProgram(const std::string& program, const std::string& dir) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slaveName = ptsname(master_);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int slave = open(slaveName.c_str(), O_RDWR);
      if (slave < 0) _exit(126);
      ioctl(slave, TIOCSCTTY, 0);
      ioctl(slave, TIOCSWINSZ, &ws);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master_);
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return master_ >= 0 && pid_ > 0; }

  // Reads what the program writes for up to ms milliseconds (less once the
  // program's side is closed).
  void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!closed_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      term.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  // Waits by the clock: once the terminal is closed, Pump returns at once.
  bool WaitFor(std::string_view text, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (term.Shows(text)) return true;
      if (closed_) break;
      Pump(50);
    }
    return term.Shows(text);
  }
  // The terminal changes size: the program gets SIGWINCH.
  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  }
  void Send(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status, or -1 when the program did not end within ms.
  int WaitForExit(int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Pump(50);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        Pump(200);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (closed_) ::usleep(20 * 1000);  // the program is still ending after closing its terminal
    }
    return -1;
  }

  MiniTerminal term;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool closed_ = false;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends, however it ends.
class TempGameDir {
 public:
  TempGameDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qzconfig-pty-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempGameDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempGameDir(const TempGameDir&) = delete;
  TempGameDir& operator=(const TempGameDir&) = delete;
  bool Made() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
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
  const TempGameDir game;
  ASSERT_TRUE(game.Made()) << "no temporary directory";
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
  EXPECT_NE(screen.find("Checking for required files for Krathmor II:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("WARNING: The Monster File [MONSTER.DAT] must be in this directory!"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find("WARNING: The Map for Level 5 [ZAVERUS.MP5] must be in this directory!"),
            std::string::npos) << screen;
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
      {"MESSAGES.QZ", 51 * 1705}, {"EMAIL1.QZ", 51 * 108}, {"EMAIL2.QZ", 51 * 1620},
      {"FRONTIER.QZ", 0},         {"NUKEM.QZ", 80},        {"ITEMS.QZ", 301 * 13},
      {"FAME.QZ", 1022},          {"INFORM.QZ", 101 * 165}, {"PRISON.QZ", 10 * 24},
      {"BASES.QZ", 31 * 55},      {"TEAMS.QZ", 11 * 53},   {"KRATHMOR.QZ", 63}};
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
  const TempGameDir game;
  ASSERT_TRUE(game.Made()) << "no temporary directory";
  const std::filesystem::path& dir = game.Path();

  PtyProgram run(program, dir.string());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor("Ascii Top10 Name/Path       > TOPTENA.BUL")) << run.term.All();
  run.Pump(300);
  const std::string settings = ReadWhole(dir / "QZCONFIG.DAT");

  run.term = MiniTerminal();  // what comes from here on, on a blank terminal
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitFor("Ascii Top10 Name/Path       > TOPTENA.BUL", 5000)) << run.term.All();
  EXPECT_TRUE(run.term.Shows("[ Krathmor II Configuration ]")) << run.term.All();
  EXPECT_TRUE(run.term.Shows("Video Screen Output         > Direct")) << run.term.All();

  run.Send("\x03");
  EXPECT_EQ(run.WaitForExit(), 130) << run.term.All();
  const std::string report = "QZCONFIG: stopped by signal 2; nothing was saved.";
  int row = -1;
  for (int y = 0; y < MiniTerminal::kRows; ++y)
    if (run.term.Row(y).find(report) != std::string::npos) row = y;
  ASSERT_GE(row, 1) << run.term.All();
  EXPECT_EQ(run.term.Row(row), report) << "the line is not a row of its own:\n" << run.term.All();
  EXPECT_NE(run.term.Row(row - 1).find("\u255a"), std::string::npos)
      << "not right below the frame's bottom edge:\n" << run.term.All();
  EXPECT_EQ(ReadWhole(dir / "QZCONFIG.DAT"), settings);
}

}  // namespace
