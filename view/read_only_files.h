// The game directory as QZVIEW sees it: every file can be looked at, none
// can be changed. Opening for anything but reading, and every operation that
// writes, renames or removes, is refused as a fault of the calling code
// (std::logic_error), before it reaches the directory.
#pragma once

#include "platform/files.h"

namespace qz {

class ReadOnlyFiles final : public Files {
 public:
  explicit ReadOnlyFiles(Files& inner) : inner_(inner) {}

  bool Exists(std::string_view name) override { return inner_.Exists(name); }
  FileLook Look(std::string_view name) override { return inner_.Look(name); }
  // Asking about rights opens nothing.
  std::string AccessRefused(std::string_view name, bool write) override {
    return inner_.AccessRefused(name, write);
  }
  std::string CreateRefused(std::string_view name) override { return inner_.CreateRefused(name); }
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize = 1,
                  Permissions perms = Permissions::Shared) override;
  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    return inner_.ReadSome(h, offset, out);
  }
  uint64_t Length(FileHandle h) override { return inner_.Length(h); }
  void Close(FileHandle h) override { inner_.Close(h); }
  void CloseQuietly(FileHandle h) noexcept override { inner_.CloseQuietly(h); }
  [[nodiscard]] ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override {
    return inner_.PlaceOf(h, op, offset);
  }
  [[nodiscard]] std::string NameOf(FileHandle h) const override { return inner_.NameOf(h); }
  std::string LastWrittenText(std::string_view name) override {
    return inner_.LastWrittenText(name);
  }
  std::optional<int64_t> LastWrittenSeconds(std::string_view name) override {
    return inner_.LastWrittenSeconds(name);
  }
  // Looking at a lock is not taking it.
  bool LockedElsewhere(FileHandle h) override { return inner_.LockedElsewhere(h); }
  std::optional<std::vector<std::string>> ListFolder(std::string_view directory) override {
    return inner_.ListFolder(directory);
  }

  void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) override;
  void Truncate(FileHandle h, uint64_t length) override;
  void Sync(FileHandle h) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view name) override;
  void SyncDirectory(std::string_view name) override;
  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override;
  void RequireWritable(std::string_view name) override;
  // QZVIEW never takes the run lock: refused as a fault of the code.
  bool TryLockRun() override;
  void UnlockRun() override {}
  bool TryLock(FileHandle h) override;
  void MakeFolder(std::string_view name) override;
  void RemoveFolder(std::string_view name) override;

 private:
  Files& inner_;
};

}  // namespace qz
