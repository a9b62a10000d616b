// A game directory held in memory, for the fuzz targets and tests that want
// speed more than a real disk. Test support: no program uses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/handle_table.h"

namespace qz {

// A directory of files held in memory. Names are matched without regard to
// letter case. Failures raise the same run-time errors as the real directory
// (2 for a missing file, 5 for an existing one in an exclusive create, 101
// past a size cap that stands in for a full disk).
class MemoryFiles final : public Files {
 public:
  static constexpr uint64_t kDiskSize = 64ull << 20;

  bool Exists(std::string_view name) override;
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
  void CloseQuietly(FileHandle h) noexcept override;
  // One holder at a time among the Files that reach this directory.
  bool TryLockRun() override;
  void UnlockRun() override;
  ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override;
  std::string NameOf(FileHandle h) const override;
  // The lock of each file: held by one open handle at a time.
  bool TryLock(FileHandle h) override;
  bool LockedElsewhere(FileHandle h) override;
  // Folders: names with a '/' are files inside them.
  void MakeFolder(std::string_view name) override;
  std::optional<std::vector<std::string>> ListFolder(std::string_view directory) override;
  void RemoveFolder(std::string_view name) override;

  // Direct access for the harness, bypassing the checks.
  void Put(std::string_view name, std::string_view bytes);
  std::optional<std::string> Get(std::string_view name) const;
  std::vector<std::string> Names() const;
  void Clear();
  size_t OpenHandles() const;

 private:
  using Data = std::shared_ptr<std::vector<uint8_t>>;
  using Entry = HandleTable<Data>::Entry;  // its Handle is the file's bytes
  static std::string Key(std::string_view name);
  Entry& Handle(FileHandle h, FileOp op, uint64_t offset);

  std::map<std::string, std::pair<std::string, Data>> files_;  // key -> (name as spelled, data)
  HandleTable<Data> handles_;
  bool runLocked_ = false;
  std::map<std::string, std::string> directories_;    // key -> name as spelled
  std::map<const std::vector<uint8_t>*, int> locks_;  // file -> handle holding its lock
};

}  // namespace qz
