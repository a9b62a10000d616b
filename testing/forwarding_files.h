// A Files that passes every operation on to another: the base of the test
// doubles of the file layer, each overriding only what it changes.
#pragma once

#include <string>

#include "platform/files.h"

namespace qz {

// Holds a reference to another Files and hands each call on with its arguments unchanged. It keeps
// no state of its own: handles come from the inner object and go back to it as they are, so a
// derived class can mix its own overrides with the inherited ones on the same handle.
class ForwardingFiles : public Files {
 public:
  // The inner object is not owned and must outlive this one.
  explicit ForwardingFiles(Files& inner) : inner_(inner) {}

  bool Exists(std::string_view name) override { return inner_.Exists(name); }
  FileLook Look(std::string_view name) override { return inner_.Look(name); }
  // Default arguments follow the static type of the object, not the override that runs, so a
  // derived class that declares Open again should repeat these same values, as FaultyFiles does.
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize = 1,
                  Permissions perms = Permissions::Shared) override {
    return inner_.Open(name, mode, recordSize, perms);
  }
  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    return inner_.ReadSome(h, offset, out);
  }
  void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) override {
    inner_.Write(h, offset, data);
  }
  uint64_t Length(FileHandle h) override { return inner_.Length(h); }
  void Truncate(FileHandle h, uint64_t length) override { inner_.Truncate(h, length); }
  void Sync(FileHandle h) override { inner_.Sync(h); }
  // An override in a derived class must be noexcept as well, or it does not compile.
  void StartWriteBack(FileHandle h) noexcept override { inner_.StartWriteBack(h); }
  void Close(FileHandle h) override { inner_.Close(h); }
  void Rename(std::string_view from, std::string_view to) override { inner_.Rename(from, to); }
  void Remove(std::string_view name) override { inner_.Remove(name); }
  void SyncDirectory(std::string_view name) override { inner_.SyncDirectory(name); }
  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override {
    inner_.CarryOwnerAndMode(from, to, perms);
  }
  void RequireWritable(std::string_view name) override { inner_.RequireWritable(name); }
  std::string AccessRefused(std::string_view name, bool write) override {
    return inner_.AccessRefused(name, write);
  }
  std::string CreateRefused(std::string_view name) override { return inner_.CreateRefused(name); }
  std::string WrittenThrough(std::string_view name) override { return inner_.WrittenThrough(name); }
  std::optional<std::string> GroupCannotWrite(std::string_view name) override {
    return inner_.GroupCannotWrite(name);
  }
  // FaultyFiles does not override this, so its quiet closes come straight here and are neither
  // counted nor made to fail.
  void CloseQuietly(FileHandle h) noexcept override { inner_.CloseQuietly(h); }
  bool TryLockRun() override { return inner_.TryLockRun(); }
  void UnlockRun() override { inner_.UnlockRun(); }
  ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override {
    return inner_.PlaceOf(h, op, offset);
  }
  std::string NameOf(FileHandle h) const override { return inner_.NameOf(h); }
  std::string LastWrittenText(std::string_view name) override {
    return inner_.LastWrittenText(name);
  }
  std::optional<int64_t> LastWrittenSeconds(std::string_view name) override {
    return inner_.LastWrittenSeconds(name);
  }
  bool TryLock(FileHandle h) override { return inner_.TryLock(h); }
  bool LockedElsewhere(FileHandle h) override { return inner_.LockedElsewhere(h); }
  void MakeFolder(std::string_view name) override { inner_.MakeFolder(name); }
  std::optional<std::vector<std::string>> ListFolder(std::string_view directory) override {
    return inner_.ListFolder(directory);
  }
  void RemoveFolder(std::string_view name) override { inner_.RemoveFolder(name); }

 protected:
  // Protected so that an override can do its own work and then call the inner object directly, as
  // FaultyFiles does after Step.
  Files& inner_;
};

}  // namespace qz
