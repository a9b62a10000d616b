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

// How the characters of code page 437 above 127 reach a terminal whose
// locale is not UTF-8: the frame's lines and corners through the terminal's
// own line-drawing set when it has one (Enter and Exit, "smacs" and
// "rmacs"; Enable, "enacs", sent once; Pairs, "acsc": the VT100 character
// and the terminal's for it), every other character as its nearest ASCII.
// No byte of 128 or more is written.
struct LineDrawingSet {
  std::string Enter, Exit, Enable, Pairs;
};

struct TerminalOptions {
  int Columns = 0, Rows = 0;  // 0: asked of the output
  bool Utf8 = true;
  LineDrawingSet LineDrawing;  // with Utf8 false
  // A full-screen program: on a terminal smaller than 80 x 24 the screen is
  // not drawn; the terminal shows "needs 80x25, have WxH" until it grows
  // (Invalidate, on the resize, draws it all again). 80 x 24 shows rows 1 to
  // 24 (the sink's Rows says so, for a program that fits its screen to them).
  bool WholeScreen = false;
};
std::unique_ptr<ScreenSink> MakeTerminalSink(ByteOutput& out, bool isTerminal,
                                             const TerminalOptions& options);

// The nearest ASCII of a code page 437 character (itself below 128): letters
// without their accents, '+', '-', '=', '|' for the frames, '#' for blocks.
char AsciiOfCp437(uint8_t c);
// UTF-8 text (QZVIEW's plain pages) for a terminal whose locale is not
// UTF-8: each character as the nearest ASCII of its code page 437 byte.
std::string AsciiOfUtf8(std::string_view utf8);
// The VT100 line-drawing character for a frame character of code page 437
// ('l' for a top-left corner, 'q' for a horizontal line ...); 0 for others.
char LineDrawingOfCp437(uint8_t c);

// The escape sequence that sets a PC text attribute on an ANSI.SYS screen,
// as a board's ANSI bulletins use it: "\x1b[0;1;33;44m" for yellow on blue
// (a bright colour as bold, blink as 5).
std::string DosAnsiSgr(uint8_t attr);

}  // namespace qz
