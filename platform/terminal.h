// Showing the console model on a real terminal, or as plain text when the
// output is not a terminal. Portable: the bytes go to a ByteOutput.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_output.h"
#include "platform/screen.h"

namespace qz {

// Terminal mode (the output is a tty): ANSI escape sequences, PC colours
// mapped onto the terminal's colours, blink as blinking text, code page 437
// shown as UTF-8. No alternate screen: until the program first clears the
// whole screen its output appears at the terminal's cursor like any command's
// output; after that the 80 x 25 model is drawn at the top-left of the
// terminal, clipped to the terminal's size, updated by differences at every
// Flush; Invalidate (Screen::Redraw) draws it all again. Finish leaves the
// screen as it stands, restores colours and the cursor, and puts the
// terminal's cursor at the start of the row below the lowest row that holds
// anything (a frame's bottom edge, say), that row and the rest cleared, so
// that the shell's prompt starts on a clean row.
//
// Log mode (not a tty): no escape sequences; plain UTF-8 lines, each piece of
// text once, in the order written, right-trimmed; frame drawing characters
// are left out.
//
// The sink writes to `out`, which must outlive it. The terminal's size
// (columns, rows) is asked of `out` at every Flush unless given here; 0 for
// either asks `out`. Log mode ignores the size.
std::unique_ptr<ScreenSink> MakeTerminalSink(ByteOutput& out, bool isTerminal, int columns = 0,
                                             int rows = 0);

// The escape sequence that sets a PC text attribute on an ANSI.SYS screen,
// as a board's ANSI bulletins use it: "\x1b[0;1;33;44m" for yellow on blue
// (a bright colour as bold, blink as 5).
std::string DosAnsiSgr(uint8_t attr);

}  // namespace qz
