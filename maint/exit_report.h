// The maintenance program's status lines, node lock and exit report (its
// halt codes and messages: halts/halts.h; the lock's file name:
// gamedata/names.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gamedata/names.h"
#include "halts/halts.h"
#include "nodelock/node_lock.h"
#include "platform/platform.h"

namespace qz {

// Red status line: character 175, a blank and the text (cut to 150), then
// the colour goes back to cyan. An empty text gives an empty line.
void ShowStatusLine(Platform& p, std::string_view text);

// Takes the node lock for MAINTQZ (nodelock/node_lock.h); NodeAllowed
// false when another run holds it or no record explains it.
void LockNode(Platform& p, NodeLock& lock);
// Shows "Unlocking other node." and removes QZNODE.DAT, only when this run
// holds it, and only once.
void UnlockNode(Platform& p, NodeLock& lock);

// Writes the report of the run's end, releases the lock as the rules say,
// and gives the process exit status. Runs exactly once, in main. When
// `reported` is given, it receives the end the status is for: `end`, or the
// failure to release the lock.
int ExitReport(Platform& p, const RunEnd& end, NodeLock& lock, RunEnd* reported = nullptr);

// The status line and the standard error line of a run that took over a
// stale lock.
std::string TookOverStatusLine(const NodeHolder& gone);
std::string TookOverStandardErrorLine(const NodeHolder& gone);

// What the end writes to standard error beside the report on the screen,
// with its line end; empty for most ends. A run-time error: the line of
// RunTimeErrorStandardErrorLine. Halt 26: when QZNODE.DAT was made, and that
// it may be deleted when no node is running the game.
std::string MaintqzStandardErrorText(Platform& p, const RunEnd& end);

}  // namespace qz
