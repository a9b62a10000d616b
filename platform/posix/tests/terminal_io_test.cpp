// The terminal on file descriptors: a closed reader, a pseudo-terminal's
// modes, a pipe.
#include "platform/posix/terminal_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace qz {
namespace {

TEST(TerminalSink, AClosedReaderIsNoFailure) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no read end left, a write to the pipe fails with EPIPE and raises SIGPIPE, whose default
  // action would kill the test program.
  close(fds[0]);
  Screen s;
  auto out = MakeFdOutput(fds[1]);
  auto sink = MakeTerminalSink(*out, true, 80, 25);
  s.AttachSink(sink.get());
  s.ClrScr();
  s.WriteLn("nobody reads this");
  EXPECT_NO_THROW(s.Flush());  // and SIGPIPE did not end the test program
  EXPECT_NO_THROW(s.Finish());
  // A SIGPIPE that was merely blocked would still be pending here and could strike once unblocked,
  // so not having died is not proof enough.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  close(fds[1]);
}

class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY, here and on the slave, keeps the pair from becoming the test program's controlling
    // terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    termios t{};
    tcgetattr(slave_, &t);
    // Starts from known modes, the opposite of raw input. VMIN is 4 because raw input sets 1, so
    // the test can tell a restored value from a leftover one.
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_cc[VMIN] = 4;
    tcsetattr(slave_, TCSANOW, &t);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  std::string FromTerminal() {
    std::string got;
    pollfd pfd{master_, POLLIN, 0};
    char buf[256];
    // The zero timeout makes poll return at once, so an empty result means nothing was waiting,
    // and the read never blocks.
    while (poll(&pfd, 1, 0) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  termios Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(Pty, RawInputWhileRunningAndTheModesBackAfterwards) {
  {
    TerminalModes modes(slave_, slave_);
    termios raw = Modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    modes.Restore();
    termios back = Modes();
    EXPECT_EQ(back.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
    EXPECT_EQ(back.c_cc[VMIN], 4);
    // The text resets the attributes, turns automatic wrapping on and shows the cursor.
    EXPECT_EQ(FromTerminal(), "\x1b[0m\x1b[?7h\x1b[?25h");
  }
  // The destructor has run by now, after the explicit Restore, and must not have written the
  // sequence again.
  EXPECT_EQ(FromTerminal(), "");  // restored once only
}

TEST_F(Pty, TheSignalPathRestoresToo) {
  TerminalModes modes(slave_, slave_);
  // Called while the object is still alive and without any argument, so it has to find the
  // terminal's saved modes by itself.
  RestoreTerminalNow();
  EXPECT_EQ(Modes().c_lflag & ICANON, tcflag_t(ICANON));
  EXPECT_EQ(FromTerminal(), "\x1b[0m\x1b[?7h\x1b[?25h");
}

TEST(TerminalModesOnAPipe, ChangeAndWriteNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  { TerminalModes modes(fds[0], fds[1]); }
  // The write end is still open on purpose: a closed one would make poll report a hang-up and
  // return 1 even with no byte written.
  pollfd pfd{fds[0], POLLIN, 0};
  EXPECT_EQ(poll(&pfd, 1, 0), 0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace qz
