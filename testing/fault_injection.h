// A Files that fails one chosen operation, for proving that every file
// operation of a program is checked and ends the run cleanly. Test support:
// no program uses it.
//
// FaultyFiles passes everything on to another Files and counts the
// operations (Open, ReadSome, Write, Length, Truncate, Sync, SyncDirectory
// (as a Sync of the name), Close, Rename, Remove, CarryOwnerAndMode,
// RequireWritable (as an Open); ReadExact counts as its ReadSome; Exists
// and CloseQuietly are not counted). Operation number N (from 1) fails as the
// real directory would fail for the chosen errno: the same run-time error
// code and error place are raised, and nothing is done (a failed Write
// writes nothing; a failed Close still releases the handle, as close(2)
// does). Running a program once to count its operations and then once per
// operation with that operation failing covers every failure point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "testing/forwarding_files.h"

namespace qz {

class FaultyFiles final : public ForwardingFiles {
 public:
  struct Operation {
    FileOp Kind;       // Open, Create or CreateExclusive for the three kinds of open
    std::string Name;  // the file's name as the program spelled it
  };

  explicit FaultyFiles(Files& inner) : ForwardingFiles(inner) {}

  // Operation n (1-based) fails as `kind`; 0 = no operation fails.
  void FailAt(uint64_t n, FailureKind kind = FailureKind::NoSpace) {
    failAt_ = n;
    kind_ = kind;
  }
  uint64_t OperationCount() const { return count_; }
  const std::vector<Operation>& Log() const { return log_; }
  // True once the chosen operation has been reached and failed.
  bool Failed() const { return failed_; }
  // "7 write USERFILE.QZ": operation number, kind and name, for test messages.
  std::string Describe(uint64_t n) const;
  std::string LogText() const;  // every operation, one per line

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

 private:
  // Counts and logs one operation; true when it is the one to fail.
  bool Step(FileOp kind, std::string_view name);
  const std::string& HandleName(FileHandle h) const;
  [[noreturn]] void Fail(ErrorPlace place, std::string_view name);

  uint64_t failAt_ = 0;
  FailureKind kind_ = FailureKind::NoSpace;
  uint64_t count_ = 0;
  bool failed_ = false;
  std::vector<Operation> log_;
  std::vector<std::string> names_;  // by handle id
};

// The operations of the snapshot a run takes (snapshot/snapshot.h): from the
// first on a name in SNAPSHOTS/ to the writing of its manifest (the copies'
// reads of the game's files among them), and every later one on a name in
// SNAPSHOTS/ (a snapshot finished at the end of a run: its flushes, its
// rename, its rotation). A failure there does not end the run: it is a
// warning, and the run goes on as if it had not failed. First is 0 when the
// run took none.
struct OperationRange {
  uint64_t First = 0, Last = 0;  // the copies: the first operation to the manifest's write
  std::vector<bool> Named;       // by operation (from 1): on a name in SNAPSHOTS/
  bool Holds(uint64_t n) const {
    if (First != 0 && n >= First && n <= Last) return true;
    return n < Named.size() && Named[n];
  }
};
OperationRange SnapshotOperations(const std::vector<FaultyFiles::Operation>& log);
// A name in the snapshots' folder (or the folder itself), in any letter case.
bool IsSnapshotName(std::string_view name);

}  // namespace qz
