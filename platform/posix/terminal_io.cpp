// The terminal on POSIX file descriptors: output that survives a closed
// reader, the terminal's size, its input modes, and the keyboard.
#include "platform/posix/terminal_io.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include "platform/process.h"

namespace qz {

namespace {

// Writes everything it can and ignores failures: a closed terminal or a
// broken pipe must not end the program, so SIGPIPE is held back (and any
// SIGPIPE this write causes is taken off) while writing.
void WriteQuietly(int fd, std::string_view data) {
  if (data.empty() || fd < 0) return;
  sigset_t pipeOnly, old, pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipeOnly, &old);
  sigemptyset(&pending);
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE) == 1;

  size_t done = 0;
  while (done < data.size()) {
    size_t chunk = data.size() - done;
    if (StopSignalReceived()) {
      // Told to stop: only what the reader has room for goes out (a pipe
      // with room takes PIPE_BUF bytes without waiting); the rest is dropped.
      pollfd pfd{fd, POLLOUT, 0};
      if (poll(&pfd, 1, 0) <= 0 || (pfd.revents & POLLOUT) == 0) break;
      chunk = std::min<size_t>(chunk, PIPE_BUF);
    }
    ssize_t n = write(fd, data.data() + done, chunk);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;  // a stop is seen at the top of the loop
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      if (poll(&pfd, 1, 1000) > 0) continue;
    }
    break;
  }

  if (!wasPending) {
    sigemptyset(&pending);
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      timespec zero{0, 0};
      sigtimedwait(&pipeOnly, nullptr, &zero);
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

class FdOutput final : public ByteOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override { WriteQuietly(fd_, bytes); }
  bool TerminalSize(int& columns, int& rows) override {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    columns = ws.ws_col;
    rows = ws.ws_row;
    return true;
  }

 private:
  int fd_;
};

// Terminal modes: one saved state for the process, reachable from a signal
// handler.

termios gSavedModes{};
volatile sig_atomic_t gModesSaved = 0;
volatile sig_atomic_t gInFd = -1;
volatile sig_atomic_t gOutFd = -1;
volatile sig_atomic_t gOutIsTerminal = 0;

}  // namespace

std::unique_ptr<ByteOutput> MakeFdOutput(int fd) { return std::make_unique<FdOutput>(fd); }

void WriteStandardStream(int stream, std::string_view text) {
  WriteQuietly(stream == 2 ? 2 : 1, text);
}

TerminalModes::TerminalModes(int inFd, int outFd, bool drawsScreen) {
  gOutFd = outFd;
  gOutIsTerminal = drawsScreen && isatty(outFd) ? 1 : 0;
  termios modes{};
  if (isatty(inFd) && tcgetattr(inFd, &modes) == 0) {
    gSavedModes = modes;
    gInFd = inFd;
    gModesSaved = 1;
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSANOW, &modes);
  }
}

TerminalModes::~TerminalModes() { Restore(); }

void TerminalModes::Restore() { RestoreTerminalNow(); }

void RestoreTerminalNow() noexcept {
  // Only async-signal-safe calls: tcsetattr and write.
  if (gModesSaved) {
    tcsetattr(gInFd, TCSANOW, &gSavedModes);
    gModesSaved = 0;
  }
  if (gOutIsTerminal && gOutFd >= 0) {
    static constexpr char kSeq[] = "\x1b[0m\x1b[?7h\x1b[?25h";
    // A terminal that takes nothing (held with Ctrl-S) is not waited for.
    pollfd pfd{gOutFd, POLLOUT, 0};
    if (poll(&pfd, 1, 0) <= 0 || (pfd.revents & POLLOUT) == 0) {
      gOutIsTerminal = 0;
      return;
    }
    ssize_t ignored = write(gOutFd, kSeq, sizeof kSeq - 1);
    (void)ignored;
    gOutIsTerminal = 0;
  }
}

}  // namespace qz
