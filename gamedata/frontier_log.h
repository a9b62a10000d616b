// FRONTIER.QZ, the game's news log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace qz {

inline constexpr int kFrontierKeepLines = 100;
// The log is counted and cut in one pass over it in blocks of this size.
inline constexpr size_t kFrontierBlockBytes = size_t{64} * 1024;

// Appends one line (cut to 80 characters); creates the log when missing.
void AppendFrontierLine(Platform& p, std::string_view text);
// Lines of a text file (a last line without a line end counts; the text ends at a Ctrl-Z).
int16_t CountTextLines(Platform& p, std::string_view name);
// Cuts the log back to its last 100 lines (each kept to 80 characters) when
// it has more, by writing the new log beside it and renaming it over the old
// one. Does nothing with 100 lines or fewer. Gives the count it found
// (counted wide, so that a log of more than 32767 lines is cut too). Reads
// the log once and copies only the kept lines; its memory does not grow
// with the log.
int64_t CutFrontierLog(Platform& p);

}  // namespace qz
