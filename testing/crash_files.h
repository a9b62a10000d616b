// A Files that stands for a disk losing its power, for proving what a power
// cut at any moment of a run leaves behind (in the manner of SQLite's crash
// tests). Test support: no program uses it.
//
// CrashFiles passes every operation on to another Files (the real
// directory: the program under test sees the files as always) and keeps a
// model of the disk beneath the system's cache: for each file, what is
// durable (what its last Sync flushed) and the writes and truncations made
// since; for the directory, its durable entries and the creations, renames
// and removals made since the last SyncDirectory. Operations are counted as
// FaultyFiles counts them. At operation N (CrashAt) the power goes: that
// operation is not done, and it and every later call throw PowerCut, so the
// run stops where it stands and nothing of it reaches the directory any more.
//
// Images() then gives disk images the cut may leave: any subset of the
// pending changes survives, each write either whole or torn at 512-byte
// sectors (any of the sectors it touches written, the others not), each
// truncation and directory change either applied or not, in the order made.
// A part of a write past the end of the file that survives without the part
// before it leaves zeros between, as a file with a hole reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "testing/forwarding_files.h"

namespace qz {

// The files of a directory: name as spelled -> content.
using DiskImage = std::map<std::string, std::string>;

// The power went. Neither a RunEnd nor a std::exception: no handler of the
// programs mistakes it for an end of its own and goes on writing.
struct PowerCut {};

class CrashFiles final : public ForwardingFiles {
 public:
  static constexpr uint64_t kSectorSize = 512;

  // `start`: what the directory under `inner` holds, all of it durable.
  CrashFiles(Files& inner, const DiskImage& start);

  // The power goes at operation n (1-based), which is not done; 0: never.
  void CrashAt(uint64_t n) { crashAt_ = n; }
  bool Crashed() const { return crashed_; }
  uint64_t OperationCount() const { return count_; }
  // "7 write USERFILE.QZ": operation number, kind and name, for messages.
  std::string Describe(uint64_t n) const;
  std::string LogText() const;  // every operation, one per line

  DiskImage Live() const;     // the directory as the program sees it
  DiskImage Durable() const;  // only what has been flushed
  size_t PendingChanges() const { return pending_.size(); }
  // Each name a file was renamed to, with the content it had then, in order.
  const std::vector<std::pair<std::string, std::string>>& Renamed() const { return renamed_; }

  // One disk image: the files, and which pending change survived how (per
  // change: 0 lost; for a write, the bit mask of its sectors written; else 1).
  struct Image {
    DiskImage Files;
    std::vector<uint64_t> Kept;
  };
  // Ways the pending changes can survive (saturates at UINT64_MAX).
  uint64_t Combinations() const;
  // The images a cut leaves now: every combination when there are at most
  // `enumerateUpTo`; otherwise `draws` of them, a fixed set for a given
  // `seed`: the image where nothing pending survived, the one where all of it
  // did, then random ones (each change lost, kept or, for a write across
  // sectors, torn, with equal chances).
  std::vector<Image> Images(uint64_t enumerateUpTo, size_t draws, uint64_t seed) const;
  // The image's survivors, one line per pending change ("+" kept, "-" lost,
  // "~" torn, with the sectors written), for messages.
  std::string Explain(const Image& image) const;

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
  void RequireWritable(std::string_view name) override;
  void CloseQuietly(FileHandle h) noexcept override;
  // The disk's own times are not modelled.
  std::string LastWrittenText(std::string_view name) override {
    (void)name;
    return {};
  }
  std::optional<int64_t> LastWrittenSeconds(std::string_view name) override {
    (void)name;
    return std::nullopt;
  }
  // Folders are not modelled: making or removing one is refused (run-time
  // error 5); files in existing ones are modelled by their names.
  void MakeFolder(std::string_view name) override;
  void RemoveFolder(std::string_view name) override;

 private:
  enum class ChangeKind : uint8_t { Write, Truncate, Link, Rename, Unlink };
  struct Change {
    ChangeKind Kind;
    size_t Inode = 0;     // Write, Truncate, Link
    uint64_t Offset = 0;  // Write: where it begins; Truncate: the new length
    std::string Data;     // Write
    std::string From;     // Rename, Unlink: the name's key
    std::string To;       // Link, Rename: the name's key
    std::string Spelled;  // Link, Rename: the name as the program gave it
    std::string Label;    // "write USERFILE.QZ at 422, 211 bytes"
    uint64_t FirstSector() const { return Offset / kSectorSize; }
    uint64_t SectorCount() const;
    uint64_t Variants() const;  // ways it can survive (saturating)
  };
  struct Inode {
    std::string Durable;
    std::string Live;
  };
  struct Entry {
    std::string Spelled;
    size_t Inode = 0;
  };
  using Directory = std::map<std::string, Entry>;  // key: the name in upper case

  struct Operation {
    FileOp Kind;
    std::string Name;
    bool OfDirectory = false;
  };

  void Step(FileOp kind, std::string_view name, bool ofDirectory = false);
  size_t InodeOf(FileHandle h) const;
  const std::string& TrackedName(FileHandle h) const;
  size_t NewInode();
  void Add(Change change) { pending_.push_back(std::move(change)); }
  static void ApplyWrite(std::string& content, const Change& c, uint64_t sectorMask);
  static void ApplyToDirectory(Directory& dir, const Change& c);
  Image Build(const std::vector<uint64_t>& kept) const;

  uint64_t crashAt_ = 0;
  uint64_t count_ = 0;
  bool crashed_ = false;
  std::vector<Operation> log_;

  std::vector<Inode> inodes_;
  Directory durable_;
  Directory live_;
  std::vector<Change> pending_;  // in the order made
  std::map<int, size_t> open_;   // handle id -> inode
  std::map<int, std::string> openNames_;
  std::vector<std::pair<std::string, std::string>> renamed_;
};

}  // namespace qz
