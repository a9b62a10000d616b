/*
 * Gathers whole encoded records and writes them to the game's files under its locks. A GameChange
 * collects the writes and the lines that tell of them; constructing an EditSession takes the locks
 * and settles an interrupted transaction, so records should be read only after that. Commit takes
 * a snapshot, writes through one transaction and keeps a copy of the writes. After a failure,
 * WhatWasLeft uses that copy, the journal and the records on disk to tell what happened.
 */
#include "player/change.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/config_file.h"
#include "gamedata/names.h"
#include "nodelock/node_lock.h"
#include "platform/program.h"
#include "player/qzplayer.h"
#include "player/roster.h"
#include "snapshot/snapshot.h"
#include "transaction/transaction.h"

namespace qz {

namespace {
constexpr std::string_view kProgram = "QZPLAYER";
}  // namespace

// The record is encoded at once, so later changes to `r` do not reach the write.
void GameChange::SetPlayer(uint32_t slot, const PlayerRecord& r) {
  const auto image = EncodePlayerRecord(r);
  Writes.push_back({kUserFile, kPlayerRecordSize, slot, {image.begin(), image.end()}});
}

void GameChange::SetCell(uint32_t cell, const PrisonCell& c) {
  const auto image = EncodePrisonCell(c);
  Writes.push_back({kPrisonFile, kPrisonCellSize, cell, {image.begin(), image.end()}});
}

std::string ChangeStamp(Platform& p) {
  const ClockReading r = p.clock.Now();
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", r.Year, r.Month, r.Day, r.Hour,
                r.Minute, r.Second);
  return "QZPLAYER " + std::string(text) + ": ";
}

// Held through a member of EditSession, so locks already taken are released even when its
// constructor throws and ~EditSession does not run. They go in the reverse of the order they were
// taken.
struct EditSession::Locks {
  explicit Locks(Files& f) : files(f) {}
  ~Locks() {
    run.Release();
    try {
      ReleaseNodeLock(files, node);
    } catch (...) {
      // The command's own end is what the sysop sees; a lock left behind
      // is taken over by the next run once it is provably stale.
    }
  }
  Files& files;
  NodeLock node;
  RunLock run;
};

EditSession::EditSession(Platform& p, std::string& err)
    : p_(p), err_(err), locks_(std::make_unique<Locks>(p.files)) {
  // The node lock first, then the run lock.
  const MaintConfigReading config = ReadMaintConfig(p);
  // A missing configuration counts as a board with one node, and no node lock is taken.
  if (!config.Missing && config.Config.MultiNode) {
    NodeLock& lock = locks_->node;
    lock.MultiNode = true;
    TakeNodeLock(p.files, lock, kProgram);
    if (!lock.NodeAllowed) {
      std::string who = "another node is running the game";
      // The lock is read again only to name its holder. If none is found by then, the general
      // wording stays.
      const NodeLockState state = InspectNodeLock(p.files);
      if (state.Holder) who = DescribeNodeHolder(*state.Holder) + " holds it";
      Refuse(kPlayerStatusBusy, std::string(kNodeLockFile) + ": " + who +
                                    "; try again when no node is running the game");
    }
    if (lock.TookOver)
      err_ += std::string(kProgram) + ": " + std::string(kNodeLockFile) + " was left by " +
              DescribeNodeHolder(*lock.TookOver) + ", which is gone: the lock was cleared.\n";
  }
  try {
    locks_->run = TakeRunLock(p, kProgram);
  } catch (const RunEnd& e) {
    // Text told during the call is moved to `err_` before either way out, so it is not lost when
    // the error is passed on. Only a Halt is read as the lock being held.
    err_ += TakeToldStandardError();
    if (e.Kind != EndKind::Halt) throw;
    Refuse(kPlayerStatusBusy, std::string(kRunLockHeldText));
  }
  err_ += TakeToldStandardError();
  // Comes after the locks, so that the transaction of a program still running is not taken for an
  // interrupted one.
  err_ += SettledText(kProgram, SettleInterruptedTransaction(p.files));
}

EditSession::~EditSession() = default;

void EditSession::Commit(const GameChange& change, const std::string& label) {
  if (change.Empty()) return;
  err_ += TakeSnapshot(p_, kKindPlayer, kProgram).Warning;
  // Set only after the snapshot: if that throws, WhatWasLeft answers that nothing was changed
  // without reading the disk.
  began_ = true;
  writes_ = change.Writes;
  TransactionFiles tx(p_.files);
  tx.Begin(label);
  // Each file once, its records written whole at their places.
  std::vector<std::string_view> files;
  for (const RecordWrite& w : change.Writes)
    if (std::find(files.begin(), files.end(), w.File) == files.end()) files.push_back(w.File);
  for (std::string_view name : files) {
    const Permissions perms = name == kUserFile ? Permissions::NoOthers : Permissions::Shared;
    uint32_t size = 0;
    for (const RecordWrite& w : change.Writes)
      if (w.File == name) size = w.RecordSize;
    RecordFile f(tx, name, size, OpenMode::ReadWrite, perms);
    // Writes to one file go in their listed order, so the later of two to the same record stands.
    for (const RecordWrite& w : change.Writes)
      if (w.File == name) f.Write(w.Record, w.Bytes);
    f.Close();
  }
  tx.Commit();
  // One stamp serves all the lines, and they are added only once the transaction is committed.
  const std::string stamp = ChangeStamp(p_);
  for (const std::string& line : change.Lines) err_ += stamp + line + "\n";
}

std::string EditSession::WhatWasLeft() {
  constexpr std::string_view kNothing = "; nothing was changed";
  if (!began_) return std::string(kNothing);
  try {
    if (p_.files.Exists(kJournalFile))
      return "; the change is kept whole in " + std::string(kJournalFile) +
             ", and the next program of the game finishes it";
    // No journal: it was never committed, or the change was made and the
    // journal removed. The records tell which.
    bool made = true;
    // One record that differs from its new image is enough to answer that nothing was changed,
    // because the transaction puts in all of the records or none.
    for (const RecordWrite& w : writes_) {
      RecordFile f(p_.files, w.File, w.RecordSize, OpenMode::ReadOnly);
      std::vector<uint8_t> now(w.Bytes.size());
      f.Read(w.Record, now);
      f.Close();
      made = made && now == w.Bytes;
    }
    return made ? "; the change was made" : std::string(kNothing);
  } catch (const RunEnd&) {
    return "; whether the change was made is not known (QZPLAYER show tells)";
  }
}

}  // namespace qz
