/*
 * Wraps another Files and makes one numbered operation fail. Each counted override first calls
 * Step, which logs the operation and says whether its number is the chosen one; if so, Fail raises
 * the run-time error and the call never reaches inner_, except in Close, which still releases the
 * handle. Operations on handles get their logged name from names_, which Open fills in.
 * SnapshotOperations later sorts such a log into the operations that belong to a snapshot and the
 * rest.
 */
#include "testing/fault_injection.h"

#include "platform/text.h"

#include <string>

#include "platform/run_end.h"

namespace qz {

namespace {

ErrorPlace NamedPlace(std::string_view name, FileOp op) { return FilePlace(name, op); }

}  // namespace

std::string FaultyFiles::Describe(uint64_t n) const {
  // Numbers start at 1, so 0 and numbers past the log get a text instead of reading outside log_.
  if (n == 0 || n > log_.size()) return std::to_string(n) + " (no such operation)";
  const Operation& op = log_[n - 1];
  return std::to_string(n) + " " + std::string(FileOpWord(op.Kind)) + " " + op.Name;
}

std::string FaultyFiles::LogText() const {
  std::string out;
  for (uint64_t i = 1; i <= log_.size(); ++i) {
    out += Describe(i);
    out += '\n';
  }
  return out;
}

// The count goes up before the comparison, so the first operation is number 1 and a failAt_ of 0
// matches none. The operation is logged even when it is the one to fail.
bool FaultyFiles::Step(FileOp kind, std::string_view name) {
  ++count_;
  log_.push_back(Operation{kind, std::string(name)});
  return count_ == failAt_;
}

const std::string& FaultyFiles::HandleName(FileHandle h) const {
  // Static because the method returns a reference, which must stay valid after the call for an
  // unknown handle too.
  static const std::string kNone;
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= names_.size()) return kNone;
  return names_[static_cast<size_t>(h.Id)];
}

void FaultyFiles::Fail(ErrorPlace place, std::string_view name) {
  // Set before the raise, since RaiseRunTimeError does not come back here.
  failed_ = true;
  RaiseRunTimeError(RunTimeCodeFor(kind_), place, std::string(name),
                    std::string(FileOpAction(FileOpOf(place))), std::string(ReasonFor(kind_)));
}

FileHandle FaultyFiles::Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                             Permissions perms) {
  const FileOp kind = OpenOp(mode);
  if (Step(kind, name)) Fail(NamedPlace(name, kind), name);
  const FileHandle h = inner_.Open(name, mode, recordSize, perms);
  if (h.Id >= 0) {
    // Handle ids index names_ directly, so it grows to fit: id 4 needs five entries. A reused id
    // takes the new file's name.
    if (static_cast<size_t>(h.Id) >= names_.size()) names_.resize(static_cast<size_t>(h.Id) + 1);
    names_[static_cast<size_t>(h.Id)] = std::string(name);
  }
  return h;
}

size_t FaultyFiles::ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  if (Step(FileOp::Read, HandleName(h)))
    Fail(inner_.PlaceOf(h, FileOp::Read, offset), HandleName(h));
  return inner_.ReadSome(h, offset, out);
}

void FaultyFiles::Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) {
  if (Step(FileOp::Write, HandleName(h)))
    Fail(inner_.PlaceOf(h, FileOp::Write, offset), HandleName(h));
  inner_.Write(h, offset, data);
}

uint64_t FaultyFiles::Length(FileHandle h) {
  if (Step(FileOp::Length, HandleName(h)))
    Fail(inner_.PlaceOf(h, FileOp::Length, 0), HandleName(h));
  return inner_.Length(h);
}

void FaultyFiles::Truncate(FileHandle h, uint64_t length) {
  if (Step(FileOp::Truncate, HandleName(h))) {
    Fail(inner_.PlaceOf(h, FileOp::Truncate, length), HandleName(h));
  }
  inner_.Truncate(h, length);
}

void FaultyFiles::Sync(FileHandle h) {
  if (Step(FileOp::Sync, HandleName(h))) Fail(inner_.PlaceOf(h, FileOp::Sync, 0), HandleName(h));
  inner_.Sync(h);
}

void FaultyFiles::Close(FileHandle h) {
  if (Step(FileOp::Close, HandleName(h))) {
    // The place is asked for before CloseQuietly, while inner_ still has the handle open.
    const ErrorPlace place = inner_.PlaceOf(h, FileOp::Close, 0);
    const std::string name = HandleName(h);
    inner_.CloseQuietly(h);  // close(2) releases the descriptor even when it fails
    Fail(place, name);
  }
  inner_.Close(h);
}

void FaultyFiles::Rename(std::string_view from, std::string_view to) {
  if (Step(FileOp::Rename, from)) Fail(NamedPlace(from, FileOp::Rename), from);
  inner_.Rename(from, to);
}

void FaultyFiles::Remove(std::string_view name) {
  if (Step(FileOp::Delete, name)) Fail(NamedPlace(name, FileOp::Delete), name);
  inner_.Remove(name);
}

void FaultyFiles::SyncDirectory(std::string_view name) {
  if (Step(FileOp::Sync, name)) Fail(NamedPlace(name, FileOp::Sync), name);
  inner_.SyncDirectory(name);
}

void FaultyFiles::RequireWritable(std::string_view name) {
  if (Step(FileOp::Open, name)) Fail(NamedPlace(name, FileOp::Open), name);
  inner_.RequireWritable(name);
}

void FaultyFiles::CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) {
  if (Step(FileOp::Permissions, to)) Fail(NamedPlace(to, FileOp::Permissions), to);
  inner_.CarryOwnerAndMode(from, to, perms);
}

bool IsSnapshotName(std::string_view name) {
  constexpr std::string_view kFolder = "SNAPSHOTS";
  if (name.size() < kFolder.size() ||
      !SameNameIgnoringCase(name.substr(0, kFolder.size()), kFolder))
    return false;
  // The name must end after the folder or go on with a slash: "snapshots/a" counts, "SNAPSHOTS2"
  // does not.
  return name.size() == kFolder.size() || name[kFolder.size()] == '/';
}

OperationRange SnapshotOperations(const std::vector<FaultyFiles::Operation>& log) {
  OperationRange r;
  // One entry more than the log, so that operation numbers from 1 index it directly; entry 0 stays
  // false.
  r.Named.assign(log.size() + 1, false);
  bool copying = false;
  for (uint64_t i = 1; i <= log.size(); ++i) {
    const FaultyFiles::Operation& op = log[i - 1];
    if (!IsSnapshotName(op.Name)) continue;
    r.Named[i] = true;
    if (r.First == 0) {
      r.First = i;
      copying = true;
    }
    // Example: 1 opens a game file, 2 opens a copy in SNAPSHOTS/, 3 reads the game file, 4 writes
    // the manifest, 5 syncs it. First is 2 and Last is 4, so Holds(3) is true by the range;
    // Holds(5) is true by Named alone.
    if (copying) r.Last = i;
    const std::string& n = op.Name;
    // Ends the range after Last has taken this number, so the manifest's first write is inside it.
    // The 12 is the length of MANIFEST.TXT.
    if (copying && op.Kind == FileOp::Write && n.size() >= 12 &&
        SameNameIgnoringCase(std::string_view(n).substr(n.size() - 12), "MANIFEST.TXT"))
      copying = false;
  }
  return r;
}

}  // namespace qz
