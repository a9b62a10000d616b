// QZBACKUP: the game's snapshots (snapshot/snapshot.h) for the sysop: list
// them, check one, and put one back in place of the game.
//
//   QZBACKUP list [--json]      every snapshot: name, kind, day, size, whether its manifest checks out
//   QZBACKUP verify NAME        checks one against its manifest
//   QZBACKUP restore NAME       puts it in place of the game
//   QZBACKUP restore latest     the newest of any kind but "restore"
//
// A restore checks the snapshot first, takes the node lock when the board
// is multi-node and then the run lock, settles an interrupted transaction,
// keeps the present game as a "restore" snapshot, and applies the snapshot
// as one transaction: after a cut in the middle the game is the old one or
// the restored one, never a mix.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qz {

inline constexpr int kBackupOk = 0;
inline constexpr int kBackupDamaged = 1;         // the snapshot does not match its manifest
inline constexpr int kBackupNoSuchSnapshot = 6;  // no snapshot of that name (or none at all)
inline constexpr int kBackupNotKept = 7;         // the present game could not be kept first
inline constexpr int kBackupHeld = 26;           // another run holds the game
inline constexpr int kBackupUsage = 64;          // the arguments were not understood

// The text of --help, -h, -? and /?.
std::string_view QzbackupUsage();

// The whole program on a platform: what it prints on standard output and
// standard error, and its exit status. A run-time error of a file gives its
// code, a stop signal 128 + its number.
int RunBackup(Platform& p, std::span<const std::string> args, std::string& out, std::string& err);

}  // namespace qz
