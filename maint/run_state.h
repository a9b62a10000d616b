// The run-wide state of one maintenance run, shared by the driver and the
// world steps. It lives for one run; nothing of it survives the run except
// what the steps write to the data files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/toolkit.h"
#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "maint/exit_report.h"
#include "platform/platform.h"

namespace qz {

struct MaintRun {
  explicit MaintRun(Platform& platform) : p(platform) {}

  Platform& p;
  std::vector<std::string> Args;  // command-line arguments after the program name
  MaintConfig Config;
  NodeLock Lock;
  bool DailyDue = false;
  bool DebugMode = false;
  Calendar Cal;  // Today, the last clock reading and the texts
  uint8_t HighestPlayerSlot = 1;
  std::unique_ptr<RecordFile> Players;  // USERFILE.QZ, 211-byte records, open for the whole run
  uint8_t PrisonX = 0, PrisonY = 0;
  ScreenMark StepMark;  // the check mark of the open step line
  // What the run changed that may still be only in the system's cache: the
  // files it wrote in place or appended to, and the files it created by name
  // (their directory entries). Flushed before the day is stamped.
  std::vector<std::string> Unsynced;
  std::vector<std::string> NewNames;
  // Lines for standard error that do not end the run (a stale lock cleared,
  // a snapshot that failed), each with its line end.
  std::string Warnings;
};

// Notes a file the run wrote in place or appended to (once is enough).
void NoteChanged(MaintRun& run, std::string_view name);
// Notes a file the run created by name.
void NoteCreated(MaintRun& run, std::string_view name);

// Every world step begins with OpenStepLine and ends with CloseStepLine.
void OpenStepLine(MaintRun& run, std::string_view title);
void CloseStepLine(MaintRun& run);
// Writes a line in DebugMode only (the text includes its "   --> " lead).
void DebugLine(MaintRun& run, std::string_view text);
// The typed heading lines: 30 ms a character.
void TypeOut(MaintRun& run, std::string_view text);

}  // namespace qz
