// Changes to a game that become durable all at once, or not at all.
//
// A program runs on a TransactionFiles laid over the real directory for its
// whole run. Outside a transaction it passes every operation through. Between
// Begin and Commit it keeps every change in memory instead (writes at
// offsets, lengths, files made, renamed and removed) and answers reads and
// lookups from them, so the steps' code sees its own changes as always and
// the disk sees none. Commit then:
//
//   1. writes the redo journal QZTRANS.JNL in the game's directory: a header,
//      each change as it must end up on the disk (the bytes and lengths of a
//      file written in place, the whole content of a file made or replaced,
//      a removal), and a trailer with the journal's length and a CRC-32;
//   2. flushes the journal and the directory: this is the commit point;
//   3. applies the changes: a file that existed is written in place, record
//      by record at its offsets (the game on another node may hold it open,
//      and a file replaced by rename would leave its writes in a file that
//      has no name any more); a file made or given a whole new content is
//      written beside its name and renamed over it; flushes each file and
//      the directory;
//   4. removes the journal and flushes the directory.
//
// A run cut short before step 2 leaves the game as it was; one cut short
// after it leaves a journal with a whole trailer, which the next program
// finishes at its start (SettleInterruptedTransaction): every change is
// stated absolutely (offsets, lengths, whole contents), so applying it once
// more is harmless. Discard, or destroying an open transaction, writes
// nothing at all.
//
// While a transaction is open, Sync and SyncDirectory do nothing (the commit
// flushes what it wrote), and the real directory's errors of an open come at
// the open as always; a failure to write comes at the commit, before its
// commit point, and then nothing has changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

namespace qz {

// The journal's name: the game never uses it.
inline constexpr std::string_view kJournalFile = "QZTRANS.JNL";

class TransactionFiles final : public Files {
 public:
  explicit TransactionFiles(Files& inner);
  ~TransactionFiles() override;

  // Opens a transaction; `label` names it in the journal and in the message
  // of a program that finishes it ("the daily maintenance of 5 March 1990").
  void Begin(std::string label);
  // Makes every change of the transaction durable (see above); when it
  // returns, they are on the disk. A failure before the commit point leaves
  // the game as it was (the transaction is discarded); one after it leaves
  // the journal for the next program to finish.
  void Commit();
  // Forgets the transaction's changes; nothing of them reaches the disk.
  void Discard() noexcept;
  [[nodiscard]] bool InTransaction() const { return open_; }
  // The directory beneath, for what is never part of a transaction (the
  // snapshots).
  Files& Underneath() { return inner_; }

  bool Exists(std::string_view name) override;
  FileLook Look(std::string_view name) override;
  std::string AccessRefused(std::string_view name, bool write) override {
    return inner_.AccessRefused(name, write);
  }
  std::string CreateRefused(std::string_view name) override { return inner_.CreateRefused(name); }
  std::string WrittenThrough(std::string_view name) override { return inner_.WrittenThrough(name); }
  std::optional<std::string> GroupCannotWrite(std::string_view name) override {
    return inner_.GroupCannotWrite(name);
  }
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize = 1,
                  Permissions perms = Permissions::Shared) override;
  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override;
  void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) override;
  uint64_t Length(FileHandle h) override;
  void Truncate(FileHandle h, uint64_t length) override;
  void Sync(FileHandle h) override;
  void Close(FileHandle h) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view name) override;
  void SyncDirectory(std::string_view name) override;
  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override;
  void RequireWritable(std::string_view name) override;
  void CloseQuietly(FileHandle h) noexcept override;
  [[nodiscard]] ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override;
  [[nodiscard]] std::string NameOf(FileHandle h) const override;
  std::string LastWrittenText(std::string_view name) override;
  bool TryLockRun() override { return inner_.TryLockRun(); }
  void UnlockRun() override { inner_.UnlockRun(); }
  // The node lock and the snapshots' folders are never part of a
  // transaction: they pass through.
  bool TryLock(FileHandle h) override;
  bool LockedElsewhere(FileHandle h) override;
  std::optional<int64_t> LastWrittenSeconds(std::string_view name) override {
    return inner_.LastWrittenSeconds(name);
  }
  void MakeFolder(std::string_view name) override { inner_.MakeFolder(name); }
  std::optional<std::vector<std::string>> ListFolder(std::string_view directory) override {
    return inner_.ListFolder(directory);
  }
  void RemoveFolder(std::string_view name) override { inner_.RemoveFolder(name); }

 private:
  // A file as the transaction sees it: an existing file of the directory
  // (Base) with the changes made to it, or one the transaction made.
  struct Node {
    bool Base = false;
    std::string BaseName;  // Base: the name it has in the directory
    std::string Spelled;   // the name it was made with
    Permissions Perms = Permissions::Shared;
    std::optional<uint64_t> Cut;                    // Base: truncated to this length at least once
    std::optional<uint64_t> Size;                   // the length, when the changes have set it
    std::map<uint64_t, std::vector<uint8_t>> Runs;  // written bytes, non-overlapping
    bool Changed = false;
  };
  struct Entry {  // an open handle
    bool Open = false;
    std::string Name;
    OpenMode Mode = OpenMode::ReadOnly;
    uint32_t RecordSize = 1;
    FileHandle Inner;  // the real file, when there is one
    int NodeId = -1;   // in a transaction: its file, once known
  };
  struct DirEntry {
    std::string Spelled;
    int NodeId = -1;  // -1: the name is gone
  };

  static std::string Key(std::string_view name);
  Entry& At(FileHandle h, FileOp op, uint64_t offset);
  [[nodiscard]] const Entry* Find(FileHandle h) const;
  int NodeOfBase(std::string_view name);
  int NodeOf(Entry& e);
  int TouchedNode(Entry& e) const;
  // The directory as the transaction sees it: a node, -1 for a name it
  // removed, nullopt for a name it has not touched.
  [[nodiscard]] std::optional<int> Lookup(std::string_view name) const;
  uint64_t NodeLength(int id, Entry* e);
  size_t ReadNode(int id, Entry* e, uint64_t offset, std::span<uint8_t> out);
  std::string WholeContent(int id);
  void Reset() noexcept;
  [[noreturn]] void RaiseMissing(std::string_view name, FileOp op) const;

  Files& inner_;
  bool open_ = false;
  std::string label_;
  std::vector<Entry> handles_;
  std::vector<Node> nodes_;
  std::map<std::string, DirEntry> dir_;  // key: the name in upper case
};

// ------------------------------------------------------------- settling

// What a program found at its start and did with it.
struct SettleReport {
  bool Journal = false;                // QZTRANS.JNL was there
  bool Completed = false;              // its commit was durable: its changes were applied
  std::string Label;                   // the transaction's label, when the journal says it
  std::vector<std::string> Files;      // the files it changed (Completed)
  std::vector<std::string> Leftovers;  // temporary files removed
  [[nodiscard]] bool Settled() const { return Journal || !Leftovers.empty(); }
};

// Settles what an interrupted run left, before anything else is done: a
// journal with a whole trailer is applied again and removed; one without is
// removed; either way the temporary files a run of these programs makes
// (names ending in ".$$$", NEWBASE.QZ, NEWUSER.QZ, NEWFAME.QZ, NUKEM.NEW) are
// removed. Call it holding the run lock, on the real directory (not inside
// a transaction). Raises the run-time error of a file it cannot settle.
SettleReport SettleInterruptedTransaction(Files& files);
// The line for standard error that says what was settled, e.g.
//   MAINTQZ: finished the interrupted daily maintenance of 5 March 1990
//   (QZTRANS.JNL): USERFILE.QZ, SHIP.QZ
// with its line end; empty when nothing was settled.
std::string SettledText(std::string_view program, const SettleReport& report);
// The one status line MAINTQZ shows in its frame (no program name).
std::string SettledStatusLine(const SettleReport& report);

// What a reader sees without changing anything (QZVIEW).
enum class JournalState : uint8_t { None, Committed, Unfinished };
struct JournalFinding {
  JournalState State = JournalState::None;
  std::string Label;
  std::vector<std::string> Files;
};
JournalFinding InspectJournal(Files& files);

// ------------------------------------------------------------- the run lock

// How long a second run waits for the run lock before it gives up.
inline constexpr uint32_t kRunLockWaitMs = 60000;
inline constexpr uint32_t kRunLockPollMs = 250;

// Holds the game's run lock (Files::TryLockRun) until destroyed.
class RunLock {
 public:
  RunLock() = default;
  explicit RunLock(Files& files) : files_(&files) {}
  RunLock(RunLock&& other) noexcept : files_(other.files_) { other.files_ = nullptr; }
  RunLock& operator=(RunLock&& other) noexcept;
  ~RunLock() { Release(); }
  [[nodiscard]] bool Held() const { return files_ != nullptr; }
  void Release() noexcept;

 private:
  Files* files_ = nullptr;
};

// Takes the run lock: at once when it is free; otherwise says so once on
// standard error ("PROGRAM: waiting for another run of the game's programs
// on this machine to end"), waits for it on the program's clock up to
// kRunLockWaitMs, and then raises halt 26 with `Detail` saying that another
// run on this machine holds the game.
RunLock TakeRunLock(Platform& p, std::string_view program);
inline constexpr uint16_t kRunLockHalt = 26;
// The detail of that halt, for the programs' report lines.
inline constexpr std::string_view kRunLockHeldText =
    "another run of the game's programs on this machine holds the game";

}  // namespace qz
