/*
 * Keeps a directory of files in memory. files_ maps an upper-cased name to the name as spelled and
 * a shared byte vector; Open puts that same vector in the handle table, so handles on one file see
 * each other's writes, and a handle keeps its bytes after the name is removed. Operations on
 * handles go through Handle, which raises an error for one that is not open. Locks are kept by the
 * vector's address, with the id of the handle that holds them.
 */
#include "testing/memory_files.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/run_end.h"
#include "platform/text.h"

namespace qz {

namespace {

// Must stay noreturn: callers such as Handle have no return after it.
[[noreturn]] void RaiseKind(FailureKind kind, ErrorPlace place, std::string_view name) {
  RaiseRunTimeError(RunTimeCodeFor(kind), place, std::string(name));
}

}  // namespace

std::string MemoryFiles::Key(std::string_view name) { return UpperCaseText(name); }

bool MemoryFiles::Exists(std::string_view name) { return files_.count(Key(name)) != 0; }

FileHandle MemoryFiles::Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                             Permissions perms) {
  (void)perms;
  const std::string key = Key(name);
  auto it = files_.find(key);
  Data data;
  switch (mode) {
    case OpenMode::ReadOnly:
    case OpenMode::ReadWrite:
      if (it == files_.end()) RaiseKind(FailureKind::NotFound, FilePlace(name, FileOp::Open), name);
      data = it->second.second;
      break;
    case OpenMode::CreateTruncate:
      if (it == files_.end()) {
        data = std::make_shared<std::vector<uint8_t>>();
        files_[key] = {std::string(name), data};
      } else {
        // An existing file is emptied in place, not given a new vector, so handles already open on
        // it see it empty too. The spelling in files_ stays as it was.
        data = it->second.second;
        data->clear();
      }
      break;
    case OpenMode::CreateExclusive:
      if (it != files_.end())
        RaiseKind(FailureKind::Exists, FilePlace(name, FileOp::CreateExclusive), name);
      data = std::make_shared<std::vector<uint8_t>>();
      files_[key] = {std::string(name), data};
      break;
  }
  return handles_.Add(data, name, recordSize);
}

MemoryFiles::Entry& MemoryFiles::Handle(FileHandle h, FileOp op, uint64_t offset) {
  if (Entry* e = handles_.Find(h)) return *e;
  RaiseKind(FailureKind::Other, FilePlace({}, op, offset), "a file that is not open");
}

size_t MemoryFiles::ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  const Entry& e = Handle(h, FileOp::Read, offset);
  const std::vector<uint8_t>& d = *e.Handle;
  // Also keeps the subtraction below from wrapping. With 10 bytes, a read of 5 at offset 8 returns
  // 2, and one at offset 10 returns 0.
  if (offset >= d.size()) return 0;
  const size_t n = std::min<uint64_t>(out.size(), d.size() - offset);
  std::memcpy(out.data(), d.data() + offset, n);
  return n;
}

void MemoryFiles::Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) {
  Entry& e = Handle(h, FileOp::Write, offset);
  // An empty write changes nothing, even past the end of the file, where a longer one would make
  // it grow.
  if (data.empty()) return;
  // Checked before the vector is touched, so a refused write leaves the file as it was. The limit
  // holds for each file by itself, not for their sum.
  if (offset + data.size() > kDiskSize)
    RaiseKind(FailureKind::NoSpace, PlaceOf(h, FileOp::Write, offset), e.Name);
  std::vector<uint8_t>& d = *e.Handle;
  // A gap before the offset is filled with zeros: 2 bytes written at offset 6 of a 4-byte file
  // make it 8 long, with bytes 4 and 5 zero.
  if (d.size() < offset + data.size()) d.resize(offset + data.size());
  std::memcpy(d.data() + offset, data.data(), data.size());
}

uint64_t MemoryFiles::Length(FileHandle h) { return Handle(h, FileOp::Length, 0).Handle->size(); }

void MemoryFiles::Truncate(FileHandle h, uint64_t length) {
  Entry& e = Handle(h, FileOp::Truncate, length);
  if (length > kDiskSize)
    RaiseKind(FailureKind::NoSpace, PlaceOf(h, FileOp::Truncate, length), e.Name);
  // Works both ways: a greater length extends the file with zeros.
  e.Handle->resize(length);
}

void MemoryFiles::Sync(FileHandle h) { (void)Handle(h, FileOp::Sync, 0); }

// Handle comes first because CloseQuietly ignores a handle that is not open, while Close must
// raise an error for it.
void MemoryFiles::Close(FileHandle h) {
  (void)Handle(h, FileOp::Close, 0);
  CloseQuietly(h);
}

void MemoryFiles::Rename(std::string_view from, std::string_view to) {
  // Folders are tried first. An existing target is an error for a folder, while a file takes its
  // target's place.
  if (auto dir = directories_.find(Key(from)); dir != directories_.end()) {
    const std::string oldPrefix = Key(from) + "/";
    if (directories_.count(Key(to)) || files_.count(Key(to)))
      RaiseKind(FailureKind::Exists, FilePlace(from, FileOp::Rename), from);
    directories_.erase(dir);
    directories_[Key(to)] = std::string(to);
    // Files under the folder get new keys, since each key holds the whole path: renaming A to B
    // turns A/x.txt into B/x.txt. They are gathered apart so that the loop does not meet them
    // again under their new keys.
    std::map<std::string, std::pair<std::string, Data>> moved;
    for (auto f = files_.begin(); f != files_.end();) {
      if (f->first.compare(0, oldPrefix.size(), oldPrefix) == 0) {
        const std::string rest = f->second.first.substr(oldPrefix.size());
        moved[Key(std::string(to) + "/" + rest)] = {std::string(to) + "/" + rest, f->second.second};
        f = files_.erase(f);
      } else {
        ++f;
      }
    }
    files_.merge(moved);
    return;
  }
  auto it = files_.find(Key(from));
  if (it == files_.end()) RaiseKind(FailureKind::NotFound, FilePlace(from, FileOp::Rename), from);
  Data data = it->second.second;
  // Erased before the target is looked up, so renaming a.txt to A.TXT, the same key, finds no
  // target and takes the new spelling.
  files_.erase(it);
  auto target = files_.find(Key(to));
  // A renamed file keeps the spelling of the name it replaces, as the real
  // directory does when it matches the target without regard to case.
  std::string spelled = target == files_.end() ? std::string(to) : target->second.first;
  files_[Key(to)] = {spelled, data};
}

void MemoryFiles::Remove(std::string_view name) {
  if (files_.erase(Key(name)) == 0)
    RaiseKind(FailureKind::NotFound, FilePlace(name, FileOp::Delete), name);
}

// Nothing in memory outlives the process: there is no disk to flush to.
void MemoryFiles::SyncDirectory(std::string_view name) { (void)name; }

void MemoryFiles::CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) {
  (void)perms;
  // Memory files have no owner or mode, so checking that both names exist is all there is to do.
  if (!Exists(from)) RaiseKind(FailureKind::NotFound, FilePlace(from, FileOp::Permissions), from);
  if (!Exists(to)) RaiseKind(FailureKind::NotFound, FilePlace(to, FileOp::Permissions), to);
}

bool MemoryFiles::TryLockRun() {
  if (runLocked_) return false;
  runLocked_ = true;
  return true;
}

void MemoryFiles::UnlockRun() { runLocked_ = false; }

void MemoryFiles::CloseQuietly(FileHandle h) noexcept {
  // The released entry still holds the vector, so its address stays valid for the lookup. A lock
  // held through another handle on the same file is left alone.
  const std::optional<Entry> e = handles_.Release(h);
  if (!e) return;
  if (auto it = locks_.find(e->Handle.get()); it != locks_.end() && it->second == h.Id)
    locks_.erase(it);
}

bool MemoryFiles::TryLock(FileHandle h) {
  const Entry& e = Handle(h, FileOp::Open, 0);
  // emplace leaves an existing lock as it is. If handle 3 has the lock, handle 4 gets false, and 3
  // asking again gets true.
  auto [it, taken] = locks_.emplace(e.Handle.get(), h.Id);
  return taken || it->second == h.Id;
}

bool MemoryFiles::LockedElsewhere(FileHandle h) {
  const Entry& e = Handle(h, FileOp::Open, 0);
  auto it = locks_.find(e.Handle.get());
  return it != locks_.end() && it->second != h.Id;
}

void MemoryFiles::MakeFolder(std::string_view name) {
  const std::string key = Key(name);
  if (directories_.count(key) || files_.count(key))
    RaiseKind(FailureKind::Exists, FilePlace(name, FileOp::Create), name);
  // The parent folder must exist already: A/B needs A. A name without a slash has no parent to
  // check.
  if (auto slash = key.rfind('/');
      slash != std::string::npos && !directories_.count(key.substr(0, slash)))
    RaiseKind(FailureKind::NotFound, FilePlace(name, FileOp::Create), name);
  directories_[key] = std::string(name);
}

std::optional<std::vector<std::string>> MemoryFiles::ListFolder(std::string_view directory) {
  const std::string key = Key(directory);
  // No such folder gives nullopt; an empty folder gives an empty list.
  if (!directories_.count(key)) return std::nullopt;
  const std::string prefix = key + "/";
  std::vector<std::string> names;
  auto add = [&](const std::string& k, const std::string& spelled) {
    if (k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) return;
    // Direct children only: listing A gives B for A/B but leaves out A/B/C.
    if (k.find('/', prefix.size()) != std::string::npos) return;
    const auto slash = spelled.rfind('/');
    names.push_back(slash == std::string::npos ? spelled : spelled.substr(slash + 1));
  };
  for (const auto& [k, entry] : files_) add(k, entry.first);
  for (const auto& [k, spelled] : directories_) add(k, spelled);
  return names;
}

void MemoryFiles::RemoveFolder(std::string_view name) {
  const std::string key = Key(name);
  if (!directories_.count(key))
    RaiseKind(FailureKind::NotFound, FilePlace(name, FileOp::Delete), name);
  // The check above makes sure that ListFolder has a value here.
  if (!ListFolder(name)->empty())
    RaiseKind(FailureKind::AccessDenied, FilePlace(name, FileOp::Delete), name);
  directories_.erase(key);
}

ErrorPlace MemoryFiles::PlaceOf(FileHandle h, FileOp op, uint64_t offset) const {
  return handles_.PlaceOf(h, op, offset);
}

std::string MemoryFiles::NameOf(FileHandle h) const { return handles_.NameOf(h); }

void MemoryFiles::Put(std::string_view name, std::string_view bytes) {
  // Always a new vector, so handles open on the old file keep reading the old bytes.
  auto data = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
  files_[Key(name)] = {std::string(name), data};
}

std::optional<std::string> MemoryFiles::Get(std::string_view name) const {
  auto it = files_.find(Key(name));
  if (it == files_.end()) return std::nullopt;
  const auto& d = *it->second.second;
  return std::string(d.begin(), d.end());
}

std::vector<std::string> MemoryFiles::Names() const {
  std::vector<std::string> out;
  for (const auto& [key, entry] : files_) out.push_back(entry.first);
  return out;
}

void MemoryFiles::Clear() {
  files_.clear();
  directories_.clear();
  locks_.clear();
  // Nothing to do for each handle: the shared vectors free themselves.
  handles_.CloseAll([](const Data&) {});
}

size_t MemoryFiles::OpenHandles() const { return handles_.OpenCount(); }

}  // namespace qz
