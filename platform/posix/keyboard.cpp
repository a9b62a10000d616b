// The keyboard on a file descriptor: a terminal in raw mode, or a pipe.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/posix/terminal_io.h"
#include "platform/process.h"
#include "platform/run_end.h"

namespace qz {

namespace {

// How long an unfinished sequence may wait for its next byte before the decoder is told that none
// is coming.
constexpr int kEscapeWaitMs = 50;

[[noreturn]] void RaiseInputEnded(std::string detail) {
  RunEnd end;
  end.Kind = EndKind::InputEnded;
  end.Detail = std::move(detail);
  throw end;
}

class FdKeyboard : public Keyboard {
 public:
  FdKeyboard(int fd, std::function<void()> onResize, std::function<bool()> holdKeys)
      : fd_(fd), onResize_(std::move(onResize)), holdKeys_(std::move(holdKeys)) {}

  // Each pass hands out an already decoded key before it looks at signals or input. Whatever
  // changes the state goes back to the top, so the hold, the end and the stop signal are tested
  // again before the next wait.
  uint8_t ReadKey() override {
    for (;;) {
      // Once input has ended nothing is held any more: the keys left in the decoder are given out
      // first, and only then is the end raised.
      const bool hold = holdKeys_ && !ended_ && holdKeys_();
      if (!hold) {
        if (auto k = decoder_.Next()) return *k;
      }
      if (ended_) RaiseInputEnded("keyboard input ended");
      CheckForStopSignal();
      if (TakeResizeNote() && onResize_) {
        onResize_();
        continue;  // the window may show the screen now: held keys go first
      }
      bool escapeWait = decoder_.WantsMore();
      pollfd pfd{fd_, POLLIN, 0};
      // With no sequence open the wait has no limit; a signal's handler breaks it with EINTR.
      int ready = poll(&pfd, 1, escapeWait ? kEscapeWaitMs : -1);
      if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;  // the signal check comes first
        Fail(errno);
      }
      if (ready == 0) {
        decoder_.TimedOut();
        continue;
      }
      uint8_t buf[64];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        Fail(errno);
      }
      // Zero bytes mean the writer has closed the pipe or the terminal is gone. The loop runs on
      // so that keys completed by EndOfInput still reach the caller.
      if (n == 0) {
        decoder_.EndOfInput();
        ended_ = true;
        continue;
      }
      for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i]);
    }
  }

 private:
  // With ended_ set, a later ReadKey gives any keys still decoded and then raises, without
  // touching the descriptor again.
  [[noreturn]] void Fail(int err) {
    ended_ = true;
    RaiseInputEnded(std::string("keyboard input failed: ") + std::strerror(err));
  }

  int fd_;
  std::function<void()> onResize_;
  std::function<bool()> holdKeys_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> MakeTerminalKeyboard(int fd, std::function<void()> onResize,
                                               std::function<bool()> holdKeys) {
  return std::make_unique<FdKeyboard>(fd, std::move(onResize), std::move(holdKeys));
}

}  // namespace qz
