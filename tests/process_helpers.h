// Running the built programs from tests: the child process runner of the
// testing library (testing/child_process.h) with where the programs
// are built and what their runs share.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/dos_text.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace qz::proc {

inline const std::string kBin = QZ_BUILD_BIN;      // the programs
inline const std::string kTools = QZ_BUILD_TOOLS;  // the developer tool qz-sample-game

// The path of one of the programs (Program("MAINTQZ")) or of a developer
// tool (Tool("qz-sample-game")), its name ending as this machine's programs
// do (MAINTQZ.exe on Windows).
inline std::string Program(std::string_view name) {
  return kBin + "/" + std::string(name) + std::string(kProgramSuffix);
}
inline std::string Tool(std::string_view name) {
  return kTools + "/" + std::string(name) + std::string(kProgramSuffix);
}

// A fresh directory under the system's temporary directory, removed at the end.
using TempDir = ::qz::TemporaryDirectory;

// A complete small game in `dir` from the developer tool.
inline bool MakeSampleGame(const fs::path& dir, int players = 8) {
  const Outcome o =
      RunProgram({Tool("qz-sample-game"), dir.string(), std::to_string(players)},
                 {dir.parent_path(), dir.parent_path() / "sample-game.log"}, milliseconds(10000));
  return o.finished && o.exited && o.status == 0;
}

// QZCONFIG.DAT's text with line 9 (MultiNode) set.
inline std::string ConfigWithMultiNode(const std::string& config, bool on) {
  std::vector<std::string> lines = SplitDosText(config);
  if (lines.size() >= 9) lines[8] = on ? "Y" : "N";
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Today's day of the month, as the programs read the clock.
inline int TodayDayOfMonth() {
  const std::time_t now = std::time(nullptr);
  return std::localtime(&now)->tm_mday;
}

// A SHIP.QZ whose last maintenance day is not today: a run without
// arguments is then a daily one.
inline std::string ShipNotStampedToday() {
  const int today = TodayDayOfMonth();
  const char day = static_cast<char>(today == 1 ? 2 : today - 1);
  return std::string{5, 6, 1, 7, 8, 5, 9, 10, 0, day};
}

}  // namespace qz::proc
