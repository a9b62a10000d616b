// The terminal and keyboard of the POSIX backend, on file descriptors. The
// real platform (real_platform.cpp) is built from these; tests that drive a
// pipe or a pseudo-terminal use them too.
#pragma once

#include <functional>
#include <memory>

#include "platform/byte_output.h"
#include "platform/keyboard.h"

namespace qz {

// Writes to a file descriptor, ignoring failures: a closed terminal or a
// broken pipe does not end the program, and no SIGPIPE is left behind by
// the write. Tells the terminal's size when fd is a terminal.
std::unique_ptr<ByteOutput> MakeFdOutput(int fd);

// Reads keys from a file descriptor (a terminal in raw mode, or a pipe).
// While it waits, a change of the terminal's size (TakeResizeNote) calls
// onResize, when given.
// While holdKeys says so (the window is too small to show the screen), the
// keys typed are kept, in order, and given once it no longer does.
std::unique_ptr<Keyboard> MakeTerminalKeyboard(int fd, std::function<void()> onResize = {},
                                               std::function<bool()> holdKeys = {});

// Puts the terminal into raw input mode (no echo, no line buffering, no
// signals from the interrupt keys) and hides nothing; restores it, the
// colours and the cursor on Restore(), at normal exit, and on a fatal signal.
class TerminalModes {
 public:
  // `drawsScreen`: the output is a terminal the screen is drawn on, whose
  // colours and cursor are put back at the end (not a dumb terminal's).
  explicit TerminalModes(int inFd, int outFd, bool drawsScreen = true);
  ~TerminalModes();
  void Restore();
};

// Restores the terminal from anywhere (async-signal-safe).
void RestoreTerminalNow() noexcept;

}  // namespace qz
