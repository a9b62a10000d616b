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
#include "snapshot/snapshot.h"
#include "transaction/transaction.h"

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
  // The daily snapshot, begun before the daily run changes anything and
  // finished before the day is stamped (its copies reach the disk during
  // the run's pauses). It goes to the directory itself, beneath the run's
  // transaction.
  SnapshotInProgress Snapshot;
  // Lines for standard error that do not end the run (a stale lock cleared,
  // a snapshot that failed), each with its line end.
  std::string Warnings;
  // The run's files: the daily steps and the stamp are one transaction,
  // begun after the per-play step and committed after the stamp.
  TransactionFiles* Tx = nullptr;
  RunLock GameLock;          // the run lock, held from the node lock to the end
  SettleReport Settled;      // what the run found of an interrupted one at its start
  bool NewsLogMade = false;  // the daily run's opening lines made FRONTIER.QZ
};

// Every world step begins with OpenStepLine and ends with CloseStepLine.
void OpenStepLine(MaintRun& run, std::string_view title);
void CloseStepLine(MaintRun& run);
// Writes a line in DebugMode only (the text includes its "   --> " lead).
void DebugLine(MaintRun& run, std::string_view text);
// The typed heading lines: 30 ms a character.
void TypeOut(MaintRun& run, std::string_view text);

}  // namespace qz
