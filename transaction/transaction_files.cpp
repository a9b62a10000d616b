// The transaction's view of the directory: the changes kept in memory,
// served to the program as if they were on the disk.
#include <algorithm>
#include <stdexcept>

#include "platform/process.h"
#include "platform/text.h"
#include "transaction/journal.h"
#include "transaction/transaction.h"

namespace qz {

namespace {

// Raised for misuse of this class or a broken rule within it, such as a second Begin. Failures of
// files go through RaiseRunTimeError instead.
[[noreturn]] void Fault(const std::string& what) { throw std::logic_error("transaction: " + what); }

}  // namespace

TransactionFiles::TransactionFiles(Files& inner) : inner_(inner) {}

// Discard comes first, so entries without a real handle are emptied before the loop closes the
// rest. Closing is quiet because an error must not leave a destructor.
TransactionFiles::~TransactionFiles() {
  Discard();
  for (Entry& e : handles_)
    if (e.Open && e.Inner.IsOpen()) inner_.CloseQuietly(e.Inner);
}

std::string TransactionFiles::Key(std::string_view name) { return UpperCaseText(name); }

// Handles that are open already stay usable. They have no node yet and get one by name, at the
// latest with their first write or truncation.
void TransactionFiles::Begin(std::string label) {
  if (open_) Fault("a transaction is open already");
  open_ = true;
  label_ = std::move(label);
}

// Node ids are indexes into nodes_, so every entry must lose its id when nodes_ is cleared. A kept
// id would point at some other file in the next transaction.
void TransactionFiles::Reset() noexcept {
  open_ = false;
  label_.clear();
  nodes_.clear();
  dir_.clear();
  for (Entry& e : handles_) {
    e.NodeId = -1;
    // A file the transaction made has no real handle: it is closed for good.
    if (e.Open && !e.Inner.IsOpen()) e = Entry{};
  }
}

void TransactionFiles::Discard() noexcept {
  if (!open_) return;
  Reset();
}

// A handle's Id is an index into handles_, not the id of the real handle, which is in the entry's
// Inner. Gives null for an id out of range and for a slot that is closed.
const TransactionFiles::Entry* TransactionFiles::Find(FileHandle h) const {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return nullptr;
  const Entry& e = handles_[static_cast<size_t>(h.Id)];
  return e.Open ? &e : nullptr;
}

// The reference points into handles_, which Open may enlarge and so move. Use it only within one
// call and never keep it across an Open.
TransactionFiles::Entry& TransactionFiles::At(FileHandle h, FileOp op, uint64_t offset) {
  if (!Find(h)) {
    RaiseRunTimeError(kErrAccessDenied, FilePlace({}, op, offset), "a file that is not open",
                      std::string(FileOpAction(op)), "Bad file descriptor");
  }
  return handles_[static_cast<size_t>(h.Id)];
}

// The two kinds of "not there" differ: nullopt means ask the real directory, while -1 means the
// name is gone even if the disk still has the file.
std::optional<int> TransactionFiles::Lookup(std::string_view name) const {
  const auto it = dir_.find(Key(name));
  if (it == dir_.end()) return std::nullopt;
  return it->second.NodeId;
}

// Finds the node by its name on the disk, ignoring case, so that all handles on one file share one
// set of changes. Nodes are only appended while a transaction is open, so ids stay valid, but the
// append may move the nodes: take a Node reference after this call, not before.
int TransactionFiles::NodeOfBase(std::string_view name) {
  const std::string key = Key(name);
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].Base && Key(nodes_[i].BaseName) == key) return static_cast<int>(i);
  Node node;
  node.Base = true;
  node.BaseName = std::string(name);
  node.Spelled = std::string(name);
  nodes_.push_back(std::move(node));
  return static_cast<int>(nodes_.size() - 1);
}

// Looks for a node without making one, so reading an untouched file adds nothing to the
// transaction. A node found is remembered in the entry. This is how a handle opened before Begin
// sees changes made through another handle.
int TransactionFiles::TouchedNode(Entry& e) const {
  if (e.NodeId >= 0) return e.NodeId;
  const std::string key = Key(e.Name);
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].Base && Key(nodes_[i].BaseName) == key) return e.NodeId = static_cast<int>(i);
  return -1;
}

int TransactionFiles::NodeOf(Entry& e) {
  if (e.NodeId < 0) e.NodeId = NodeOfBase(e.Name);  // opened before the transaction began
  return e.NodeId;
}

void TransactionFiles::RaiseMissing(std::string_view name, FileOp op) const {
  RaiseRunTimeError(kErrFileNotFound, FilePlace(name, op), std::string(name),
                    std::string(FileOpAction(op)), std::string(ReasonFor(FailureKind::NotFound)));
}

bool TransactionFiles::Exists(std::string_view name) {
  if (open_) {
    if (const auto id = Lookup(name)) return *id >= 0;
  }
  return inner_.Exists(name);
}

FileLook TransactionFiles::Look(std::string_view name) {
  if (open_) {
    if (const auto id = Lookup(name))
      return {*id >= 0 ? FileLookKind::Readable : FileLookKind::Missing, {}};
  }
  return inner_.Look(name);
}

// Within a transaction the name is first resolved through dir_, then one of three things happens:
// a node already known under this name is reused, an existing file is opened for real, or a new
// node is made with no real handle. The handle given back is the first free slot of handles_.
FileHandle TransactionFiles::Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                                  Permissions perms) {
  Entry e;
  e.Open = true;
  e.Name = std::string(name);
  e.Mode = mode;
  e.RecordSize = recordSize == 0 ? 1 : recordSize;
  if (!open_) {
    e.Inner = inner_.Open(name, mode, recordSize, perms);
  } else {
    const std::optional<int> known = Lookup(name);
    const bool made = known && *known >= 0 && !nodes_[static_cast<size_t>(*known)].Base;
    const bool gone = known && *known < 0;
    // True for a file renamed in the transaction. After A is renamed to B, B leads to a node whose
    // BaseName is A, so B exists here although the directory may have no such file.
    const bool baseUnderOtherName = known && *known >= 0 &&
                                    nodes_[static_cast<size_t>(*known)].Base &&
                                    Key(nodes_[static_cast<size_t>(*known)].BaseName) != Key(name);
    // A removed name counts as absent without asking the directory, where the old file is still
    // present until the commit.
    const bool exists = made || baseUnderOtherName || (!gone && inner_.Exists(name));
    switch (mode) {
      case OpenMode::ReadOnly:
      case OpenMode::ReadWrite:
        if (!exists) RaiseMissing(name, FileOp::Open);
        break;
      case OpenMode::CreateExclusive:
        if (exists) {
          RaiseRunTimeError(kErrAccessDenied, FilePlace(name, FileOp::CreateExclusive),
                            std::string(name), "cannot create",
                            std::string(ReasonFor(FailureKind::Exists)));
        }
        break;
      case OpenMode::CreateTruncate: break;
    }
    if (made || baseUnderOtherName) {
      e.NodeId = *known;
      if (baseUnderOtherName) {
        // A file renamed in the transaction: read through its old name.
        e.Inner = inner_.Open(nodes_[static_cast<size_t>(*known)].BaseName, OpenMode::ReadOnly,
                              recordSize, perms);
      }
    } else if (exists) {
      // An existing file: opened for real, so that its errors come here, as
      // they would without a transaction; written only at the commit.
      e.Inner =
          inner_.Open(name, mode == OpenMode::ReadOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite,
                      recordSize, perms);
      // Done after the real open, so an open that fails leaves no node behind.
      e.NodeId = NodeOfBase(name);
    } else {
      // A file the transaction makes (a name it removed comes back new).
      inner_.RequireWritable(name);
      // Size is set from the start because there is no real handle to ask for a length; NodeLength
      // relies on this for every file that is not Base.
      Node node;
      node.Spelled = std::string(name);
      node.Perms = perms;
      node.Size = 0;
      node.Changed = true;
      nodes_.push_back(std::move(node));
      e.NodeId = static_cast<int>(nodes_.size() - 1);
      dir_[Key(name)] = DirEntry{std::string(name), e.NodeId};
    }
    // Empties the existing node rather than making a new one, so other handles on the same file
    // see it emptied too. Cut = 0 hides all the old bytes from reads and makes the commit shorten
    // the file before writing it.
    if (mode == OpenMode::CreateTruncate && (made || baseUnderOtherName || exists)) {
      Node& node = nodes_[static_cast<size_t>(e.NodeId)];
      node.Runs.clear();
      node.Size = 0;
      if (node.Base) node.Cut = 0;
      node.Changed = true;
      if (node.Base) node.Perms = perms;
    }
  }
  size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].Open) ++slot;
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = std::move(e);
  return FileHandle{static_cast<int>(slot)};
}

// Size wins once a change has set it. Until then the length is the real file's, so a Base node
// needs an entry with an open real handle.
uint64_t TransactionFiles::NodeLength(int id, Entry* e) {
  Node& node = nodes_[static_cast<size_t>(id)];
  if (node.Size) return *node.Size;
  if (!e || !e->Inner.IsOpen()) Fault("a file without a length");
  return inner_.Length(e->Inner);
}

// Builds the answer in layers: zeros, then the disk's bytes below Cut, then the written runs on
// top. With 100 bytes on the disk and 10 written at 150, the length is 160 and bytes 100 to 149
// read as zeros.
size_t TransactionFiles::ReadNode(int id, Entry* e, uint64_t offset, std::span<uint8_t> out) {
  const uint64_t length = NodeLength(id, e);
  if (offset >= length) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(out.size(), length - offset));
  const Node& node = nodes_[static_cast<size_t>(id)];
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
  if (node.Base) {
    // The bytes of the file on the disk, up to where the transaction cut it.
    const uint64_t limit = node.Cut ? std::min(*node.Cut, length) : length;
    if (offset < limit) {
      if (!e || !e->Inner.IsOpen()) Fault("a file of the directory without its handle");
      const size_t want = static_cast<size_t>(std::min<uint64_t>(n, limit - offset));
      inner_.ReadSome(e->Inner, offset, out.subspan(0, want));
    }
  }
  // Then what the transaction wrote over them.
  const uint64_t end = offset + n;
  // The run that starts at or before offset may reach into the range, so the search steps back by
  // one; runs that end too early are skipped in the loop.
  auto it = node.Runs.upper_bound(offset);
  if (it != node.Runs.begin()) --it;
  for (; it != node.Runs.end() && it->first < end; ++it) {
    const uint64_t runEnd = it->first + it->second.size();
    if (runEnd <= offset) continue;
    // Only the shared part is copied. For a read of 10 bytes at 5 and a run of 4 bytes at 8, from
    // is 8 and to is 12, so the whole run lands at out[3] to out[6].
    const uint64_t from = std::max(offset, it->first), to = std::min(end, runEnd);
    std::copy(it->second.begin() + static_cast<std::ptrdiff_t>(from - it->first),
              it->second.begin() + static_cast<std::ptrdiff_t>(to - it->first),
              out.begin() + static_cast<std::ptrdiff_t>(from - offset));
  }
  return n;
}

size_t TransactionFiles::ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  Entry& e = At(h, FileOp::Read, offset);
  if (!open_) return inner_.ReadSome(e.Inner, offset, out);
  CheckForStopSignal();
  // A file the transaction has not changed: as it is.
  const int id = TouchedNode(e);
  if (id < 0) return inner_.ReadSome(e.Inner, offset, out);
  return ReadNode(id, &e, offset, out);
}

void TransactionFiles::Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) {
  Entry& e = At(h, FileOp::Write, offset);
  if (!open_) return inner_.Write(e.Inner, offset, data);
  CheckForStopSignal();
  // Checked here because the write goes to memory: the real handle never sees it and so cannot
  // refuse it.
  if (e.Mode == OpenMode::ReadOnly) {
    RaiseRunTimeError(kErrAccessDenied, PlaceOf(h, FileOp::Write, offset), e.Name, "cannot write",
                      "the file is open for reading only");
  }
  const int id = NodeOf(e);
  const uint64_t length = NodeLength(id, &e);
  Node& node = nodes_[static_cast<size_t>(id)];
  node.Changed = true;
  if (data.empty()) return;
  // Merged with every run it overlaps or touches, so runs never overlap.
  uint64_t start = offset, end = offset + data.size();
  // Only the run just before can reach back over start, as runs never overlap. With runs 0-9 and
  // 20-29, writing 10 bytes at 10 touches both, and one run 0-29 replaces them.
  auto it = node.Runs.upper_bound(start);
  if (it != node.Runs.begin()) {
    auto before = std::prev(it);
    if (before->first + before->second.size() >= start) it = before;
  }
  std::vector<uint8_t> merged;
  auto first = it;
  while (it != node.Runs.end() && it->first <= end) {
    start = std::min(start, it->first);
    end = std::max<uint64_t>(end, it->first + it->second.size());
    ++it;
  }
  merged.assign(static_cast<size_t>(end - start), 0);
  for (auto r = first; r != it; ++r)
    std::copy(r->second.begin(), r->second.end(),
              merged.begin() + static_cast<std::ptrdiff_t>(r->first - start));
  // Copied after the old runs, so that the newest bytes win where they overlap.
  std::copy(data.begin(), data.end(), merged.begin() + static_cast<std::ptrdiff_t>(offset - start));
  node.Runs.erase(first, it);
  node.Runs.emplace(start, std::move(merged));
  node.Size = std::max<uint64_t>(length, offset + data.size());
}

uint64_t TransactionFiles::Length(FileHandle h) {
  Entry& e = At(h, FileOp::Length, 0);
  if (!open_) return inner_.Length(e.Inner);
  const int id = TouchedNode(e);
  if (id < 0) return inner_.Length(e.Inner);
  return NodeLength(id, &e);
}

void TransactionFiles::Truncate(FileHandle h, uint64_t length) {
  Entry& e = At(h, FileOp::Truncate, length);
  if (!open_) return inner_.Truncate(e.Inner, length);
  CheckForStopSignal();
  if (e.Mode == OpenMode::ReadOnly) {
    RaiseRunTimeError(kErrAccessDenied, PlaceOf(h, FileOp::Truncate, length), e.Name,
                      "cannot truncate", "the file is open for reading only");
  }
  const int id = NodeOf(e);
  const uint64_t old = NodeLength(id, &e);
  Node& node = nodes_[static_cast<size_t>(id)];
  node.Changed = true;
  // Cut only ever goes down: it marks how much of the disk's content is still visible. A file of
  // 300 bytes cut to 100 and then grown to 250 keeps Cut at 100, so bytes 100 to 249 read as zeros
  // and the old ones do not come back.
  if (length < old && node.Base) node.Cut = std::min(node.Cut.value_or(length), length);
  // Drop what lies past the new end.
  for (auto it = node.Runs.begin(); it != node.Runs.end();) {
    if (it->first >= length) {
      it = node.Runs.erase(it);
    } else {
      if (it->first + it->second.size() > length)
        it->second.resize(static_cast<size_t>(length - it->first));
      ++it;
    }
  }
  // Grown: the new bytes read as zeros (a base file's bytes past its old
  // end are not there to read).
  if (length > old && node.Base) node.Cut = std::min(node.Cut.value_or(old), old);
  node.Size = length;
}

void TransactionFiles::Sync(FileHandle h) {
  Entry& e = At(h, FileOp::Sync, 0);
  if (!open_) return inner_.Sync(e.Inner);
  // The commit flushes what it writes.
}

// The slot is freed before the real close, so it is free even if that close raises an error.
void TransactionFiles::Close(FileHandle h) {
  Entry& e = At(h, FileOp::Close, 0);
  const FileHandle inner = e.Inner;
  e = Entry{};
  if (inner.IsOpen()) inner_.Close(inner);
}

void TransactionFiles::CloseQuietly(FileHandle h) noexcept {
  if (!Find(h)) return;
  Entry& e = handles_[static_cast<size_t>(h.Id)];
  const FileHandle inner = e.Inner;
  e = Entry{};
  if (inner.IsOpen()) inner_.CloseQuietly(inner);
}

// Only dir_ changes: the old name is marked gone and the new one leads to the same node. Open
// handles hold the node's id, so they follow the file to its new name. Whatever the new name led
// to before is replaced.
void TransactionFiles::Rename(std::string_view from, std::string_view to) {
  if (!open_) return inner_.Rename(from, to);
  CheckForStopSignal();
  std::optional<int> id = Lookup(from);
  if (id && *id < 0) RaiseMissing(from, FileOp::Rename);
  if (!id) {
    if (!inner_.Exists(from)) RaiseMissing(from, FileOp::Rename);
    id = NodeOfBase(from);
  }
  // A change of letter case alone is no rename here, as names are compared in upper case.
  // Recording it would mark the name gone and then bind it again.
  if (Key(from) == Key(to)) return;
  inner_.RequireWritable(to);
  nodes_[static_cast<size_t>(*id)].Changed = true;
  dir_[Key(from)] = DirEntry{std::string(from), -1};
  dir_[Key(to)] = DirEntry{std::string(to), *id};
}

// The node, if there is one, is kept, so handles still open on the file go on reading and writing
// it. Commit leaves those changes out because the name no longer leads to the node.
void TransactionFiles::Remove(std::string_view name) {
  if (!open_) return inner_.Remove(name);
  CheckForStopSignal();
  const std::optional<int> id = Lookup(name);
  if ((id && *id < 0) || (!id && !inner_.Exists(name))) RaiseMissing(name, FileOp::Delete);
  dir_[Key(name)] = DirEntry{std::string(name), -1};
}

void TransactionFiles::SyncDirectory(std::string_view name) {
  if (!open_) inner_.SyncDirectory(name);
}

void TransactionFiles::CarryOwnerAndMode(std::string_view from, std::string_view to,
                                         Permissions perms) {
  if (!open_) return inner_.CarryOwnerAndMode(from, to, perms);
  // The commit gives a replacement the owner and mode of the file it
  // replaces; what is kept here is whether others lose their permissions.
  const std::optional<int> id = Lookup(to);
  if (id && *id >= 0) nodes_[static_cast<size_t>(*id)].Perms = perms;
}

void TransactionFiles::RequireWritable(std::string_view name) {
  if (open_) {
    if (const auto id = Lookup(name); id && (*id < 0 || !nodes_[static_cast<size_t>(*id)].Base))
      return;  // made or removed by the transaction
  }
  inner_.RequireWritable(name);
}

ErrorPlace TransactionFiles::PlaceOf(FileHandle h, FileOp op, uint64_t offset) const {
  const Entry* e = Find(h);
  if (!e) return FilePlace({}, op);
  if (e->Inner.IsOpen()) return inner_.PlaceOf(e->Inner, op, offset);
  // Turns the byte offset into a record number: offset 256 with records of 128 bytes is record 2.
  // Open stores a record size of 0 as 1, so the division is always defined.
  return FilePlace(e->Name, op, offset / e->RecordSize);
}

std::string TransactionFiles::NameOf(FileHandle h) const {
  const Entry* e = Find(h);
  return e ? e->Name : std::string();
}

std::string TransactionFiles::LastWrittenText(std::string_view name) {
  return inner_.LastWrittenText(name);
}

// A file made in the transaction has no real handle to lock, so the answer for it is false.
bool TransactionFiles::TryLock(FileHandle h) {
  const Entry* e = Find(h);
  return e && e->Inner.IsOpen() && inner_.TryLock(e->Inner);
}

bool TransactionFiles::LockedElsewhere(FileHandle h) {
  const Entry* e = Find(h);
  return e && e->Inner.IsOpen() && inner_.LockedElsewhere(e->Inner);
}

// Gives the file's final content as the transaction sees it, for changes that state a whole file.
// The local entry has no slot in handles_, so its real handle must be closed here on both paths.
std::string TransactionFiles::WholeContent(int id) {
  // Read through a handle of its own on the file's name on the disk.
  Node& node = nodes_[static_cast<size_t>(id)];
  Entry e;
  if (node.Base) e.Inner = inner_.Open(node.BaseName, OpenMode::ReadOnly);
  std::string content;
  try {
    const uint64_t length = NodeLength(id, &e);
    content.resize(static_cast<size_t>(length));
    ReadNode(id, &e, 0,
             std::span<uint8_t>(reinterpret_cast<uint8_t*>(content.data()), content.size()));
  } catch (...) {
    if (e.Inner.IsOpen()) inner_.CloseQuietly(e.Inner);
    throw;
  }
  if (e.Inner.IsOpen()) inner_.Close(e.Inner);
  return content;
}

// Turns the nodes and dir_ into a list of absolute changes, closes the transaction, and only then
// writes to the disk. Whole files come first, then changes in place, then removals. All content is
// read before anything is applied, so two files that swapped names through a third each get the
// other's old bytes.
void TransactionFiles::Commit() {
  if (!open_) Fault("no transaction to commit");
  Journal journal;
  journal.Label = label_;
  // What each name must end up as, from the changes kept.
  std::vector<std::string> removals;
  for (const auto& [key, d] : dir_) {
    if (d.NodeId < 0) {
      // A file both made and removed in the transaction was never on the disk, so it needs no
      // change.
      if (inner_.Exists(d.Spelled)) removals.push_back(d.Spelled);
      continue;
    }
    const Node& node = nodes_[static_cast<size_t>(d.NodeId)];
    if (node.Base && Key(node.BaseName) == key) continue;  // in place, below
    JournalChange c;
    c.Kind = JournalChange::Replace;
    c.Name = d.Spelled;
    c.Perms = node.Perms;
    c.Data = WholeContent(d.NodeId);
    journal.Changes.push_back(std::move(c));
  }
  for (size_t id = 0; id < nodes_.size(); ++id) {
    const Node& node = nodes_[id];
    if (!node.Base || !node.Changed) continue;
    const auto d = dir_.find(Key(node.BaseName));
    // Renamed away, removed or replaced: not written in place.
    if (d != dir_.end() && d->second.NodeId != static_cast<int>(id)) continue;
    // The cut must come before the writes. For a file cut to 100 and then given 50 bytes at 120,
    // the changes are length 100, the write, length 170. Without the first, the old bytes 100 to
    // 119 would stay where zeros belong.
    if (node.Cut) {
      JournalChange c;
      c.Kind = JournalChange::SetLength;
      c.Name = node.BaseName;
      c.Offset = *node.Cut;
      journal.Changes.push_back(std::move(c));
    }
    for (const auto& [offset, bytes] : node.Runs) {
      JournalChange c;
      c.Kind = JournalChange::Write;
      c.Name = node.BaseName;
      c.Offset = offset;
      c.Data.assign(bytes.begin(), bytes.end());
      journal.Changes.push_back(std::move(c));
    }
    // Needed when the file was grown past its last written byte, or not written at all after the
    // cut. Without a cut the writes alone bring the file to its length.
    if (node.Cut && node.Size) {
      JournalChange c;
      c.Kind = JournalChange::SetLength;
      c.Name = node.BaseName;
      c.Offset = *node.Size;
      journal.Changes.push_back(std::move(c));
    }
  }
  for (const std::string& name : removals) {
    JournalChange c;
    c.Kind = JournalChange::Remove;
    c.Name = name;
    journal.Changes.push_back(std::move(c));
  }
  // Handles on files of the directory see them as they are from now on.
  Reset();
  // With nothing to change, no journal is written. The transaction is closed by now, so an error
  // from WriteJournal finds its changes already dropped.
  if (journal.Changes.empty()) return;
  // A failure up to the journal's flush leaves the game as it was (a torn
  // journal is thrown away by the next program); after it, the next program
  // finishes the change.
  WriteJournal(inner_, journal);
  // Committed: a stop signal now (SIGTERM, SIGHUP) waits until the change is
  // written and its journal gone, then is noted again for the run to end at
  // its next safe point. Applying again from the start is harmless.
  int signal = 0;
  for (;;) {
    try {
      ApplyJournal(inner_, journal);
      RemoveJournal(inner_);
      break;
    } catch (const RunEnd& end) {
      // Only the first stop signal is held back. A second one, or any other end of the run, goes
      // on to the caller and leaves the remaining work to the journal.
      if (end.Kind != EndKind::Signalled || signal != 0) throw;
      signal = end.Code;
    }
  }
  if (signal != 0) NoteStopSignal(signal);
}

}  // namespace qz
