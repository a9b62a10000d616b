// The node lock of a multi-node board, for every program that changes the
// game while other nodes may run (MAINTQZ, QZBACKUP, QZPLAYER).
//
// QZNODE.DAT is the lock the game knows: while it exists, some run holds the
// game; its content is one line, "Krathmor is locking the door.", CR LF.
// Beside it the run that holds it keeps QZHOLDER.DAT, a record the game never
// reads: which program, the host, the process id, the process's start time,
// the boot, and when it was taken. The record is written (whole, by one
// rename) before QZNODE.DAT is created, and removed after it. For the whole
// run the holder also keeps QZNODE.DAT open with a lock of the operating
// system on it (Files::TryLock), which goes with the process however it ends.
//
// A run that finds QZNODE.DAT takes it over only when it is provably stale:
// the record names this host, was written at most a few seconds before
// QZNODE.DAT was (a lock some other program made later is not the record's),
// and either the machine has booted since, or the process is gone and nobody
// holds the lock of the operating system. Every other lock (no record, a
// record of another host, a holder that is alive) is left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gamedata/names.h"
#include "platform/files.h"

namespace qz {

inline constexpr std::string_view kNodeHolderFile = "QZHOLDER.DAT";
inline constexpr std::string_view kNodeLockLine = "Krathmor is locking the door.";

// How far the record's time may lie before QZNODE.DAT's, and after it (the
// file system's clock steps, and a holder that rewrote its record).
inline constexpr int64_t kHolderBeforeLockSeconds = 5;
inline constexpr int64_t kHolderAfterLockSeconds = 2;

// The record of who holds the lock.
struct NodeHolder {
  std::string Program;  // "MAINTQZ"
  std::string Host;
  int64_t Pid = 0;
  std::string Started;  // the process's start time, in the system's terms
  std::string Boot;
  std::string Since;  // when it was taken, local "YYYY-MM-DD HH:MM:SS"
  bool operator==(const NodeHolder&) const = default;
};

// The record's text (DOS text, one "key=value" a line) and back; nothing
// when the text is not such a record.
std::string EncodeNodeHolder(const NodeHolder& holder);
std::optional<NodeHolder> DecodeNodeHolder(std::string_view text);

// "MAINTQZ, process 1234 on host node1, since 2027-01-01 04:00:00".
std::string DescribeNodeHolder(const NodeHolder& holder);

enum class NodeLockVerdict : uint8_t {
  Free,       // no QZNODE.DAT
  Live,       // held by a run this machine knows to be running, or cannot prove gone
  Stale,      // provably left by a run that is gone: the next run takes it over
  Foreign,    // no record of ours explains it (the game, another program, a hand)
  OtherHost,  // the record names another machine: nothing here can tell
};

// What a look at the lock finds; changes nothing. A failure to read the
// files raises.
struct NodeLockState {
  NodeLockVerdict Verdict = NodeLockVerdict::Free;
  std::optional<NodeHolder> Holder;  // the record, when it belongs to the lock
  std::string Made;                  // QZNODE.DAT's time, local text; empty when unknown
  bool LeftoverRecord = false;       // a record without QZNODE.DAT
};
NodeLockState InspectNodeLock(Files& files);

// The lock one run holds.
struct NodeLock {
  bool MultiNode = false;    // line 9 of the configuration
  bool NodeAllowed = false;  // this run holds the lock, or needs none
  bool Held = false;         // this run made (or took over) QZNODE.DAT and has not removed it
  FileHandle Os;             // QZNODE.DAT, open with the lock of the operating system
  NodeHolder Me;             // the record this run wrote
  // When this run took over a stale lock: the record of the run that left it.
  std::optional<NodeHolder> TookOver;
};

// Takes the lock for `program`: NodeAllowed true when taken (fresh, or
// taken over from a provably stale holder, then TookOver says whose), false
// when another run holds it or no record explains it.
void TakeNodeLock(Files& files, NodeLock& lock, std::string_view program);

// Removes this run's lock, only when it holds it, and only once: closes
// QZNODE.DAT (the lock of the operating system goes), removes it, then
// removes the record when it is still this run's.
void ReleaseNodeLock(Files& files, NodeLock& lock);

}  // namespace qz
