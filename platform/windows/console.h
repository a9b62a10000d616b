// The console of the Windows backend: output to a console with its virtual
// terminal processing on (UTF-8 code page), or plain bytes to a file or a
// pipe; keys from console input records, or from a pipe as on Linux.
#pragma once

#include <functional>
#include <memory>

#include "platform/byte_output.h"
#include "platform/keyboard.h"

namespace qz::win {

// True when the standard handle (STD_INPUT_HANDLE / STD_OUTPUT_HANDLE) is a console.
bool IsConsole(unsigned long stdHandle);

// Writes to the standard output handle, ignoring failures (a closed pipe
// does not end the program). Tells the console window's size.
std::unique_ptr<ByteOutput> MakeConsoleOutput();

// Reads keys from the standard input handle: console input records through
// AppendKeyCodes (console_keys.h), anything else as bytes through the
// portable KeyDecoder. A change of the console's size calls onResize.
std::unique_ptr<Keyboard> MakeConsoleKeyboard(std::function<void()> onResize = {});

// Puts the console into the modes the programs draw in: raw key input,
// virtual terminal output, the UTF-8 output code page; Restore() puts back
// what was there, and the colours and the cursor.
class ConsoleModes {
 public:
  ConsoleModes();
  ~ConsoleModes();
  void Restore();
};

// Restores the console from anywhere (a crash's handler).
void RestoreConsoleNow() noexcept;

}  // namespace qz::win
