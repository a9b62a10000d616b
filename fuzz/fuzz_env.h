// What the fuzz targets share: a game directory made once per process, in
// memory (fast) or on the disk (QZ_FUZZ_DISK=1: a real temporary directory
// through the real file layer), a platform around it, and a check that
// aborts with a message so that libFuzzer records the input.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qz::fuzz {

// Stops the run with a message; libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define QZ_FUZZ_CHECK(cond, what)                                      \
  do {                                                                 \
    if (!(cond)) ::qz::fuzz::Fail(__FILE__, __LINE__, std::string(#cond) + ": " + (what)); \
  } while (0)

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
  ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override;

  // Direct access for the harness, bypassing the checks.
  void Put(std::string_view name, std::string_view bytes);
  std::optional<std::string> Get(std::string_view name) const;
  std::vector<std::string> Names() const;
  void Clear();
  size_t OpenHandles() const;

 private:
  using Data = std::shared_ptr<std::vector<uint8_t>>;
  struct Entry {
    Data File;  // null when the slot is free
    std::string Name;
    uint32_t RecordSize = 1;
  };
  static std::string Key(std::string_view name);
  Entry& Handle(FileHandle h, FileOp op, uint64_t offset);

  std::map<std::string, std::pair<std::string, Data>> files_;  // key -> (name as spelled, data)
  std::vector<Entry> handles_;
};

// One game directory and platform for the whole process.
class Env {
 public:
  static Env& Get();

  Platform& P() { return *platform_; }
  Screen& screen() { return screen_; }

  void Put(std::string_view name, std::string_view bytes);
  std::optional<std::string> Read(std::string_view name) const;  // nullopt when missing
  std::vector<std::string> Names() const;  // every file in the directory
  void Clear();                            // removes every file
  bool OnDisk() const { return !dir_.empty(); }
  // Handles still open (memory directory only; 0 on the disk).
  size_t OpenHandles() const;

 private:
  Env();
  std::string dir_;  // the disk directory, empty in memory
  MemoryFiles* memory_ = nullptr;
  std::unique_ptr<Files> files_;
  VirtualClock clock_;
  ScriptedRandom random_;
  Screen screen_;
  ScriptedKeyboard keys_;
  std::unique_ptr<Platform> platform_;
};

// Describes a RunEnd for a failure message.
std::string Describe(const RunEnd& end);
// Hex dump of a few bytes for messages.
std::string Hex(std::string_view bytes, size_t max = 64);

// The text model of a DOS text file: the lines a reader sees (up to a
// Ctrl-Z; CR LF or a bare LF ends a line; a last line without a line end
// counts).
std::vector<std::string> TextLines(std::string_view bytes);
// The same text as characters (0 to 255) and line ends (kLineEnd), up to a Ctrl-Z.
inline constexpr int kLineEnd = 256;
std::vector<int> TextTokens(std::string_view bytes);

}  // namespace qz::fuzz
