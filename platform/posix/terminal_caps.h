// What the terminal can do, as the system describes it: TERM and the
// terminal database (terminfo, read in its compiled form without a library),
// and the locale's character set. These describe the terminal, not the
// game: they are the only variables of the environment the programs read,
// and only here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz {

struct TerminalDescription {
  std::string Term;               // $TERM; empty when unset
  bool Known = false;             // found in the terminal database
  bool CursorAddressing = false;  // the database gives it "cup"
  // The line-drawing set: enter and exit ("smacs", "rmacs"), the sequence
  // that makes it available ("enacs", often none) and the pairs of the
  // VT100 character and the terminal's own for it ("acsc").
  std::string EnterLineDrawing, ExitLineDrawing, EnableLineDrawing, LineDrawingPairs;
  bool Utf8 = true;  // the locale's character set is UTF-8

  // Empty when the terminal can show a screen; else what it lacks, in words
  // for the sysop ("TERM is not set", "TERM=dumb has no cursor addressing").
  [[nodiscard]] std::string ScreenMissing() const;
};

// The compiled terminfo entry of `term`, looked for in `directories` in
// order (each holding the usual one-letter or two-hex-digit subfolders);
// false when none holds one that can be read.
bool ReadTerminfo(std::string_view term, const std::vector<std::string>& directories,
                  TerminalDescription& out);

// The terminal the program's standard output is on, from TERM, TERMINFO,
// TERMINFO_DIRS, HOME and the locale (LC_ALL, LC_CTYPE, LANG).
TerminalDescription DescribeTerminal();

}  // namespace qz
