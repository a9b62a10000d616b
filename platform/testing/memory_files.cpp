/*
 * Holds files as byte vectors in memory and serves them through numbered handles. A map leads from
 * the upper-cased name to the spelling in use and a shared pointer to the bytes; Open copies that
 * pointer into a handle slot, and reading, writing and truncating go through the slot. Handles on
 * one file therefore see each other's writes at once, and an open handle keeps its bytes after
 * Remove, Rename or Put has changed the map.
 */
#include "platform/testing/memory_files.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/run_end.h"
#include "platform/text.h"

namespace qz {

namespace {

// Turns a byte offset into a record number: offset 256 with records of 128 gives 2. A record size
// of 0 counts as 1, which avoids dividing by zero.
ErrorPlace PlaceFor(std::string_view name, FileOp op, uint64_t offset = 0,
                    uint32_t recordSize = 1) {
  return FilePlace(name, op, offset / (recordSize == 0 ? 1 : recordSize));
}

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
      if (it == files_.end()) RaiseKind(FailureKind::NotFound, PlaceFor(name, FileOp::Open), name);
      data = it->second.second;
      break;
    case OpenMode::CreateTruncate:
      if (it == files_.end()) {
        data = std::make_shared<std::vector<uint8_t>>();
        files_[key] = {std::string(name), data};
      } else {
        // Emptied in place, not replaced: handles already open on the file see it become empty
        // too, and the old spelling of its name stays.
        data = it->second.second;
        data->clear();
      }
      break;
    case OpenMode::CreateExclusive:
      if (it != files_.end())
        RaiseKind(FailureKind::Exists, PlaceFor(name, FileOp::CreateExclusive), name);
      data = std::make_shared<std::vector<uint8_t>>();
      files_[key] = {std::string(name), data};
      break;
  }
  // The lowest free slot is used again: with 0, 1 and 2 open, closing 1 makes the next Open return
  // 1. A handle kept after Close may therefore come to mean another file.
  size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].File) ++slot;
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = Entry{data, std::string(name), recordSize == 0 ? 1 : recordSize};
  return FileHandle{static_cast<int>(slot)};
}

// The reference points into handles_, so it must not be kept across an Open, which may move the
// entries, or a Clear.
MemoryFiles::Entry& MemoryFiles::Handle(FileHandle h, FileOp op, uint64_t offset) {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size() ||
      !handles_[static_cast<size_t>(h.Id)].File) {
    RaiseKind(FailureKind::Other, PlaceFor({}, op, offset), "a file that is not open");
  }
  return handles_[static_cast<size_t>(h.Id)];
}

size_t MemoryFiles::ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  const Entry& e = Handle(h, FileOp::Read, offset);
  const std::vector<uint8_t>& d = *e.File;
  // Also keeps the subtraction below from wrapping. Near the end the read is short: 4 bytes asked
  // at offset 8 of a 10-byte file give 2.
  if (offset >= d.size()) return 0;
  const size_t n = std::min<uint64_t>(out.size(), d.size() - offset);
  std::memcpy(out.data(), d.data() + offset, n);
  return n;
}

void MemoryFiles::Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) {
  Entry& e = Handle(h, FileOp::Write, offset);
  // An empty write never lengthens the file, even at an offset past its end.
  if (data.empty()) return;
  if (offset + data.size() > kDiskSize)
    RaiseKind(FailureKind::NoSpace, PlaceOf(h, FileOp::Write, offset), e.Name);
  std::vector<uint8_t>& d = *e.File;
  // A gap is filled with zeros: 4 bytes written at offset 20 of a 10-byte file make it 24 long,
  // with 10 to 19 zero.
  if (d.size() < offset + data.size()) d.resize(offset + data.size());
  std::memcpy(d.data() + offset, data.data(), data.size());
}

uint64_t MemoryFiles::Length(FileHandle h) { return Handle(h, FileOp::Length, 0).File->size(); }

void MemoryFiles::Truncate(FileHandle h, uint64_t length) {
  Entry& e = Handle(h, FileOp::Truncate, length);
  if (length > kDiskSize)
    RaiseKind(FailureKind::NoSpace, PlaceOf(h, FileOp::Truncate, length), e.Name);
  // Lengthens as well as shortens; added bytes are zero.
  e.File->resize(length);
}

void MemoryFiles::Sync(FileHandle h) { (void)Handle(h, FileOp::Sync, 0); }

void MemoryFiles::Close(FileHandle h) {
  Entry& e = Handle(h, FileOp::Close, 0);
  // An entry without File marks the slot as free. The bytes go too if neither the map nor another
  // handle holds them.
  e = Entry{};
}

void MemoryFiles::Rename(std::string_view from, std::string_view to) {
  auto it = files_.find(Key(from));
  if (it == files_.end()) RaiseKind(FailureKind::NotFound, PlaceFor(from, FileOp::Rename), from);
  Data data = it->second.second;
  // Erased before the target is looked up, so that renaming "a.dat" to "A.DAT" finds no target and
  // takes the new spelling.
  files_.erase(it);
  auto target = files_.find(Key(to));
  // A renamed file keeps the spelling of the name it replaces, as the real
  // directory does when it matches the target without regard to case.
  std::string spelled = target == files_.end() ? std::string(to) : target->second.first;
  files_[Key(to)] = {spelled, data};
}

void MemoryFiles::Remove(std::string_view name) {
  if (files_.erase(Key(name)) == 0)
    RaiseKind(FailureKind::NotFound, PlaceFor(name, FileOp::Delete), name);
}

// Nothing in memory outlives the process: there is no disk to flush to.
void MemoryFiles::SyncDirectory(std::string_view name) { (void)name; }

void MemoryFiles::CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) {
  (void)perms;
  if (!Exists(from)) RaiseKind(FailureKind::NotFound, PlaceFor(from, FileOp::Permissions), from);
  if (!Exists(to)) RaiseKind(FailureKind::NotFound, PlaceFor(to, FileOp::Permissions), to);
}

bool MemoryFiles::TryLockRun() {
  if (runLocked_) return false;
  runLocked_ = true;
  return true;
}

void MemoryFiles::UnlockRun() { runLocked_ = false; }

// Unlike Close, accepts a handle that is out of range or already closed, since an exception
// leaving a noexcept function would end the process.
void MemoryFiles::CloseQuietly(FileHandle h) noexcept {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return;
  handles_[static_cast<size_t>(h.Id)] = Entry{};
}

ErrorPlace MemoryFiles::PlaceOf(FileHandle h, FileOp op, uint64_t offset) const {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return PlaceFor({}, op);
  const Entry& e = handles_[static_cast<size_t>(h.Id)];
  return PlaceFor(e.Name, op, offset, e.RecordSize);
}

std::string MemoryFiles::NameOf(FileHandle h) const {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return {};
  return handles_[static_cast<size_t>(h.Id)].Name;
}

void MemoryFiles::Put(std::string_view name, std::string_view bytes) {
  auto data = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
  // A new vector, unlike CreateTruncate: handles open on the old contents keep them.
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

// Leaves the run lock as it was.
void MemoryFiles::Clear() {
  files_.clear();
  handles_.clear();
}

size_t MemoryFiles::OpenHandles() const {
  size_t n = 0;
  for (const Entry& e : handles_) n += e.File ? 1 : 0;
  return n;
}

}  // namespace qz
