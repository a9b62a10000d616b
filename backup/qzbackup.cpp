/*
 * Turns a command line into a listing, a check or a restore of the game's snapshots, and gives
 * back text and an exit status. RunBackup runs Dispatch under RunUntilEnd, so a run that ends
 * early still yields a status and keeps the text gathered so far in the caller's out and err.
 * Verify and Restore both resolve the name through Find and judge the folder through
 * CheckSnapshot. Restore makes its refusals before it begins its transaction, and the order of its
 * locks, its settling and its safety snapshot matters.
 */
#include "backup/qzbackup.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "gamedata/config_file.h"
#include "nodelock/node_lock.h"
#include "platform/program.h"
#include "snapshot/snapshot.h"
#include "transaction/transaction.h"

namespace qz {

namespace {

constexpr std::string_view kProgram = "QZBACKUP";

// Bytes of 0x80 and up are copied as they are, so UTF-8 text stays UTF-8.
std::string Json(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // Without the cast, a platform with signed char would see byte 0xE9 as -23, below 0x20, and
    // escape it as a control character.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Text already at or over the width comes back whole, never cut; "daily" at width 9 gains four
// blanks.
std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Checks each snapshot as it lists it. A damaged one shows in its own row and leaves the status at
// kBackupOk; only Verify and Restore turn damage into a status.
int List(Platform& p, bool json, std::string& out) {
  const std::vector<SnapshotInfo> all = ListSnapshots(p.files);
  if (json) {
    out += "{\"snapshots\": [";
    for (size_t i = 0; i < all.size(); ++i) {
      const SnapshotInfo& s = all[i];
      const SnapshotCheck c = CheckSnapshot(p.files, s.Name);
      // Read may be empty, and then the file count is given as 0. The problem is null exactly when
      // the snapshot is whole.
      out += std::string(i ? "," : "") + "\n  {\"name\": " + Json(s.Name) +
             ", \"kind\": " + Json(s.Kind) + ", \"day\": " + Json(s.Day) +
             ", \"time\": " + Json(s.Time) + ", \"bytes\": " + std::to_string(c.Bytes) +
             ", \"files\": " + std::to_string(c.Read ? c.Read->Files.size() : 0) +
             ", \"whole\": " + (c.Whole ? "true" : "false") +
             ", \"problem\": " + (c.Whole ? std::string("null") : Json(c.Problem)) + "}";
    }
    out += all.empty() ? "]}\n" : "\n]}\n";
    return kBackupOk;
  }
  if (all.empty()) {
    out += "No snapshots in " + std::string(kSnapshotFolder) + ".\n";
    return kBackupOk;
  }
  out += Padded("Name", 28) + Padded("Kind", 9) + Padded("Day", 12) + Padded("Bytes", 10) +
         "Manifest\n";
  for (const SnapshotInfo& s : all) {
    const SnapshotCheck c = CheckSnapshot(p.files, s.Name);
    std::string bytes = std::to_string(c.Bytes);
    out += Padded(s.Name, 28) + Padded(s.Kind, 9) + Padded(s.Day, 12) + Padded(bytes, 10) +
           (c.Whole ? "ok" : "damaged: " + c.Problem) + "\n";
  }
  return kBackupOk;
}

// The snapshot a name given on the command line stands for.
std::optional<SnapshotInfo> Find(Platform& p, std::string_view name) {
  // Going backwards for "latest" relies on ListSnapshots giving the oldest first. Restore
  // snapshots are passed over because each restore adds one: otherwise a second "restore latest"
  // would undo the first.
  const std::vector<SnapshotInfo> all = ListSnapshots(p.files);
  if (name == "latest") {
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->Kind != kKindRestore) return *it;
    return std::nullopt;
  }
  // Only the whole name matches; the start of one is not enough.
  for (const SnapshotInfo& s : all)
    if (s.Name == name) return s;
  return std::nullopt;
}

// Returns the status as well as adding the message, so a caller can refuse in one statement. For
// "latest" it also covers a folder that holds nothing but restore snapshots.
int NoSuch(std::string_view name, std::string& err) {
  err += std::string(kProgram) + ": " +
         (name == "latest" ? std::string("there is no snapshot to restore")
                           : "no snapshot named " + std::string(name)) +
         " in " + std::string(kSnapshotFolder) + " (QZBACKUP list shows them).\n";
  return kBackupNoSuchSnapshot;
}

int Verify(Platform& p, std::string_view name, std::string& out, std::string& err) {
  const auto s = Find(p, name);
  if (!s) return NoSuch(name, err);
  const SnapshotCheck c = CheckSnapshot(p.files, s->Name);
  if (!c.Whole) {
    err += std::string(kProgram) + ": " + s->Name + ": damaged: " + c.Problem + ".\n";
    return kBackupDamaged;
  }
  // Reads the manifest without testing for it, so it relies on Whole meaning that Read is filled.
  out += s->Name + ": whole: " + std::to_string(c.Read->Files.size()) + " files, " +
         std::to_string(c.Bytes) + " bytes, each as its manifest says.\n";
  return kBackupOk;
}

// Holds the node lock for the restore when the board is multi-node, and lets
// go of it however the restore ends.
struct HeldNodeLock {
  Files& files;
  // Left as it was made when the board is not multi-node; the destructor hands it to
  // ReleaseNodeLock all the same.
  NodeLock lock;
  ~HeldNodeLock() {
    // A destructor is noexcept by default, so an exception leaving it would end the program, even
    // after a restore that succeeded.
    try {
      ReleaseNodeLock(files, lock);
    } catch (...) {
      // Reported by nothing: the restore's own end is what the sysop sees.
    }
  }
};

int Restore(Platform& p, std::string_view name, std::string& out, std::string& err) {
  const auto s = Find(p, name);
  if (!s) return NoSuch(name, err);
  // Checked before any lock is asked for, so a damaged snapshot is refused without waiting for
  // another run.
  const SnapshotCheck c = CheckSnapshot(p.files, s->Name);
  if (!c.Whole) {
    err += std::string(kProgram) + ": " + s->Name + ": damaged: " + c.Problem +
           "; nothing was restored.\n";
    return kBackupDamaged;
  }

  // The node lock first, then the run lock.
  HeldNodeLock node{p.files, {}};
  // A missing configuration counts as a single-node board.
  const MaintConfigReading config = ReadMaintConfig(p);
  if (!config.Missing && config.Config.MultiNode) {
    node.lock.MultiNode = true;
    TakeNodeLock(p.files, node.lock, kProgram);
    if (!node.lock.NodeAllowed) {
      std::string who = "another node is running the game";
      // The holder is looked up after the attempt failed and may not be found; the general wording
      // then stands.
      const NodeLockState state = InspectNodeLock(p.files);
      if (state.Holder) who = DescribeNodeHolder(*state.Holder) + " holds it";
      err += std::string(kProgram) + ": " + std::string(kNodeLockFile) + ": " + who +
             "; nothing was restored. Try again when no node is running the game.\n";
      return kBackupHeld;
    }
    if (node.lock.TookOver)
      err += std::string(kProgram) + ": " + std::string(kNodeLockFile) + " was left by " +
             DescribeNodeHolder(*node.lock.TookOver) + ", which is gone: the lock was cleared.\n";
  }
  // Declared outside the try so that it lasts to the end of Restore. Being declared after node, it
  // is destroyed before it.
  RunLock run;
  try {
    run = TakeRunLock(p, kProgram);
  } catch (const RunEnd& e) {
    // Only a halt means the lock is held; another end, such as a signal, goes on up to RunUntilEnd
    // in RunBackup.
    if (e.Kind != EndKind::Halt) throw;
    err += TakeToldStandardError() + std::string(kProgram) + ": " + std::string(kRunLockHeldText) +
           "; nothing was restored.\n";
    return kBackupHeld;
  }
  err += TakeToldStandardError();
  // Must come before the snapshot below, or a half-made change would be kept as the present game.
  err += SettledText(kProgram, SettleInterruptedTransaction(p.files));

  const SnapshotResult kept = TakeSnapshot(p, kKindRestore, kProgram);
  // Going on without this copy would replace the present game with no way back to it.
  if (!kept.Taken) {
    err += kept.Warning;
    err += std::string(kProgram) +
           ": nothing was restored: the present game could not be kept as a snapshot first.\n";
    return kBackupNotKept;
  }
  err += kept.Warning;  // the old ones not all removed: the restore goes on

  TransactionFiles tx(p.files);
  tx.Begin("the restore of " + s->Name);
  // Works through tx, not p.files, so that its changes belong to the one transaction Commit
  // completes.
  ApplySnapshot(tx, s->Name);
  tx.Commit();
  out += "Restored " + s->Name + " (" + std::to_string(c.Read->Files.size()) +
         " files); the game as it was is kept as " + kept.Name + ".\n";
  return kBackupOk;
}

int Usage(std::string& err, std::string_view why) {
  err +=
      std::string(kProgram) + ": " + std::string(why) + " (QZBACKUP --help lists the commands).\n";
  return kBackupUsage;
}

}  // namespace

// The statuses in this text repeat the kBackup constants by hand; change both together.
std::string_view QzbackupUsage() {
  return "Usage: QZBACKUP list [--json]\n"
         "       QZBACKUP verify NAME\n"
         "       QZBACKUP restore NAME|latest\n"
         "Keeps and restores the snapshots of the Krathmor II game in the current\n"
         "directory, kept in its folder SNAPSHOTS (MAINTQZ takes one before each daily\n"
         "run, QZCONFIG before a reset, QZCONV before a conversion, QZBACKUP before a\n"
         "restore; SNAPSHOTS/KEEP.TXT says how many of each kind are kept).\n"
         "  list       every snapshot: name, kind, day, size, whether its manifest checks\n"
         "             out; --json as a JSON document\n"
         "  verify     checks one snapshot's files against its manifest\n"
         "  restore    puts a snapshot in place of the game, as one change, after keeping\n"
         "             the game as it was as a \"restore\" snapshot; latest is the newest\n"
         "             snapshot of any kind but restore\n"
         "  --help, -h, -?, /?  this text; --version  the version; neither touches a file\n"
         "Exit statuses: 0 done; 1 the snapshot is damaged; 6 no such snapshot; 7 the game\n"
         "could not be kept first; 26 another run holds the game; 64 arguments not\n"
         "understood; 2-203 a file's run-time error; 128+n a signal; see QZBACKUP(1).\n";
}

static int Dispatch(Platform& p, std::span<const std::string> args, std::string& out,
                    std::string& err) {
  // Has to come first, as args[0] does not exist in an empty list.
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  if (command == "list") {
    if (args.size() == 1) return List(p, false, out);
    if (args.size() == 2 && args[1] == "--json") return List(p, true, out);
    return Usage(err, "list takes only --json");
  }
  if (command == "verify" || command == "restore") {
    if (args.size() != 2) return Usage(err, command + " takes one snapshot's name");
    return command == "verify" ? Verify(p, args[1], out, err) : Restore(p, args[1], out, err);
  }
  return Usage(err, "unknown command \"" + command + "\"");
}

int RunBackup(Platform& p, std::span<const std::string> args, std::string& out, std::string& err) {
  int status = kBackupOk;
  // The lambda sets status only if Dispatch returns; when the run ends early, the status comes
  // from the RunEnd instead.
  const std::optional<RunEnd> end = RunUntilEnd([&] { status = Dispatch(p, args, out, err); });
  if (!end) return status;
  // Other kinds of end add no line here and show only in the status. SIGTERM, number 15, gives
  // 143.
  if (end->Kind == EndKind::RunTimeError) {
    err += RunTimeErrorStandardErrorLine(kProgram, *end) + "\n";
  } else if (end->Kind == EndKind::Signalled) {
    err += std::string(kProgram) + ": stopped by signal " + std::to_string(end->Code) + ".\n";
  }
  return ExitStatusOf(*end);
}

}  // namespace qz
