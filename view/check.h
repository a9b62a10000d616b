// QZVIEW --check: what is wrong with a game, found without changing it. One
// finding names the file, the record and the field, says what is wrong and
// what the programs will do about it. Errors are what stops a program (a
// halt, a run-time error) or leaves the game unable to go on as it should;
// warnings are values the programs get past, but not as the sysop may expect.
#pragma once

#include <string>
#include <vector>

#include "view/game_state.h"

namespace qz {

enum class Severity { Warning, Error };

struct Finding {
  Severity Level = Severity::Warning;
  std::string File;         // the file, or "clock" for the system clock
  std::string Record;       // "slot 7", "record 0", "cell 3", "line 2"; empty for the whole file
  std::string Field;        // the field's name; empty for the whole record
  std::string Problem;      // what is wrong
  std::string Consequence;  // what the programs will do about it
};

// A lock file older than this cannot belong to a maintenance run still going.
inline constexpr int64_t kLockStaleSeconds = int64_t{10} * 60;

std::vector<Finding> CheckGame(const GameState& g);

// "error: USERFILE.QZ, slot 7, MapX: 31 lies outside the map (1 to 25); ..."
std::string FindingLine(const Finding& f);
const char* SeverityName(Severity s);  // "error", "warning"

// 0 with no finding, 1 with warnings only, 2 with an error.
int CheckExitStatus(const std::vector<Finding>& findings);

// The words for a run-time error code ("access denied" for 5).
std::string RunTimeErrorWords(uint16_t code);

}  // namespace qz
