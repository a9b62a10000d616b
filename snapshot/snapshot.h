// Snapshots of the game: whole copies of its files, kept in the folder
// SNAPSHOTS of the game's directory, one folder each, named by the date and
// time it was taken and why ("2027-01-01-040000-daily").
//
//   SNAPSHOTS/
//     KEEP.TXT                     how many of each kind are kept (the sysop edits it)
//     2027-01-01-040000-daily/     a plain game directory: QZVIEW can look at it
//       MANIFEST.TXT               the files' names, sizes and CRC-32s
//       QZCONFIG.DAT USERFILE.QZ ... ZAVERUS.MP1 ... PRISON.MAP ...
//     2027-01-02-040000-daily.part/   one being made, or one a cut interrupted
//
// A snapshot holds every file of the game that exists by the names the
// programs, the game and its map editor use (the configuration, the data
// files, the news log, the five maps and the prison map, the game's own
// read-only files); never QZNODE.DAT, its record or the transaction's files.
// It is made under NAME.part, each file and the manifest flushed, and renamed
// to NAME only when whole: a NAME.part is never listed, and the next snapshot
// removes it. Then, and only then, the oldest of its kind beyond the count
// kept are removed; a daily snapshot replaces the one taken earlier on the
// same day (a board stuck on a failing daily run does not rotate its good
// days away). The folders and files are given the game directory's owner
// and group when the program runs as root, as the programs' new files are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qz {

inline constexpr std::string_view kSnapshotFolder = "SNAPSHOTS";
inline constexpr std::string_view kKeepFile = "KEEP.TXT";
inline constexpr std::string_view kManifestFile = "MANIFEST.TXT";
inline constexpr std::string_view kPartSuffix = ".part";

// The kinds the programs take: MAINTQZ before a daily run changes anything,
// QZCONFIG before a new-game reset, QZCONV before a conversion, QZBACKUP
// before a restore, QZPLAYER before it changes a player. Any other name of
// lower-case letters is a kind too.
inline constexpr std::string_view kKindDaily = "daily";
inline constexpr std::string_view kKindReset = "reset";
inline constexpr std::string_view kKindConvert = "convert";
inline constexpr std::string_view kKindRestore = "restore";
inline constexpr std::string_view kKindPlayer = "player";
// What is kept of each kind when KEEP.TXT does not say.
inline constexpr int kKeepDaily = 7;
inline constexpr int kKeepOther = 3;

// The files a snapshot holds, of those that exist: QZCONFIG.DAT, the data
// files, the five maps of the configuration's name (ZAVERUS without one) and
// PRISON.MAP, and the game's own read-only files.
std::vector<std::string> GameFileNames(Platform& p);
// Of those, the ones a restore removes when the snapshot has none of them
// (the data files; never a map or a file of the game's own).
bool RemovedWhenAbsent(std::string_view name);

struct ManifestEntry {
  std::string Name;
  uint64_t Size = 0;
  uint32_t Crc = 0;
  bool operator==(const ManifestEntry&) const = default;
};
struct Manifest {
  std::string Kind;
  std::string Taken;  // "2027-01-01 04:00:00"
  std::vector<ManifestEntry> Files;
};
std::string EncodeManifest(const Manifest& m);
std::optional<Manifest> DecodeManifest(std::string_view text);

// One snapshot as the folder holds it.
struct SnapshotInfo {
  std::string Name;  // "2027-01-01-040000-daily"
  std::string Kind;  // "daily"
  std::string Day;   // "2027-01-01"
  std::string Time;  // "04:00:00"
};
// The name's parts; nothing for a name that is no snapshot's (a ".part", KEEP.TXT).
std::optional<SnapshotInfo> ParseSnapshotName(std::string_view name);
// The finished snapshots, oldest first.
std::vector<SnapshotInfo> ListSnapshots(Files& files);

// What a look at one snapshot finds.
struct SnapshotCheck {
  bool Whole = false;   // the manifest reads and every file matches it
  uint64_t Bytes = 0;   // the files' sizes, as found
  std::string Problem;  // why it is not whole ("USERFILE.QZ: CRC-32 ... not ...")
  std::optional<Manifest> Read;
};
SnapshotCheck CheckSnapshot(Files& files, std::string_view name);

// The counts kept, from KEEP.TXT ("daily=7", one kind a line); the defaults
// for a kind it does not name.
int KeepCount(Files& files, std::string_view kind);

struct SnapshotResult {
  bool Taken = false;
  std::string Name;     // the new snapshot
  std::string Warning;  // "PROGRAM: no snapshot was taken: ...", with its line end, when not taken
};
// Takes a snapshot of kind `kind` for `program` (the name on a warning) and
// rotates the old ones. It is named by `at` (the clock now when null): a run
// gives the time it read at its start, so that its daily snapshot bears the
// day the run works for. Never ends the run: a failure (a full disk, a folder
// it may not write) is a warning, the old snapshots stay, and whatever it
// made is removed. Only a stop signal passes through. Take it outside a
// transaction (before TransactionFiles::Begin), holding the run lock.
SnapshotResult TakeSnapshot(Platform& p, std::string_view kind, std::string_view program,
                            const ClockReading* at = nullptr);

// A snapshot in two steps, for a run whose pauses may let the disk write its
// copies meanwhile: BeginSnapshot makes NAME.part and writes every copy and
// the manifest, flushing none (the disk is set writing them); FinishSnapshot
// flushes them, renames the folder into place and rotates, as TakeSnapshot
// does. Between the two the game may change: the copies are of the game as
// it was at the beginning. A failure of either is a warning in its result;
// a snapshot begun and never finished (the run ended first) leaves its
// .part for the next snapshot to remove.
class SnapshotInProgress {
 public:
  SnapshotInProgress() = default;
  SnapshotInProgress(const SnapshotInProgress&) = delete;
  SnapshotInProgress& operator=(const SnapshotInProgress&) = delete;
  ~SnapshotInProgress();
  [[nodiscard]] bool Active() const { return files_ != nullptr; }
  // Closes its copies quietly and lets go: the .part stays.
  void Abandon() noexcept;

 private:
  friend SnapshotResult BeginSnapshot(Platform&, std::string_view, std::string_view,
                                      SnapshotInProgress&, const ClockReading*);
  friend SnapshotResult FinishSnapshot(SnapshotInProgress&);
  Files* files_ = nullptr;
  std::string program_, kind_, name_, day_, part_;
  std::vector<FileHandle> open_;
};
// Result: Name set when begun; Warning when it failed (then not Active).
SnapshotResult BeginSnapshot(Platform& p, std::string_view kind, std::string_view program,
                             SnapshotInProgress& snap, const ClockReading* at = nullptr);
// Result: Taken and Name when the snapshot is in place; nothing when none was begun.
SnapshotResult FinishSnapshot(SnapshotInProgress& snap);

// Puts the snapshot's files in place of the game's, through `files` (a
// transaction, which makes them one change), and removes the data files it
// has none of. The snapshot is checked first: raises run-time error 154
// ("CRC error in data") naming the first file that does not match.
void ApplySnapshot(Files& files, std::string_view name);

}  // namespace qz
