// Run-time error numbers and how the operating system's failures map onto them.
//
// A backend names each failure of the system by a FailureKind (the POSIX
// backend maps errno in platform/posix/errno_kind.cpp); this is the one place
// where a kind becomes a run-time error code. Every file operation of the
// platform layer that fails raises a run-time error with:
//
//   code     FailureKind    (POSIX errno)                  DOS meaning
//   2        NotFound       ENOENT, ENOTDIR                file not found
//   3        NameTooLong    ENAMETOOLONG                   path not found
//   4        TooManyOpen    EMFILE, ENFILE                 too many open files
//   5        AccessDenied   EACCES, EPERM, EISDIR          file access denied
//   5        Exists         EEXIST                         file access denied
//   100      (short read)                                  read past the end of a file
//   101      NoSpace        ENOSPC, EFBIG, EDQUOT          disk write error (disk full, file-size limit)
//   150      ReadOnly       EROFS                          disk is write protected
//   152      NotReady       ENXIO, ENODEV                  drive not ready
//   154      IoError        EIO                            CRC error in data (an I/O error of the device)
//   203      NoMemory       ENOMEM                         heap overflow
//   106      (malformed number on a text read; raised by the readers, not here)
//   5        Other          any other errno
//
// The error place (two 16-bit numbers printed as Segment:Offset) says which
// operation failed:
//
//   Segment = file code * 256 + operation code
//   Offset  = record number of the failing read or write (byte offset divided
//             by the record size the file was opened with; 0 for operations
//             that have no record), low 16 bits
//
// File codes: 1 to 15 the data files in the order of their name table
// (1 BASES.QZ, 2 EMAIL1.QZ, 3 EMAIL2.QZ, 4 FAME.QZ, 5 FRONTIER.QZ,
// 6 INFORM.QZ, 7 ITEMS.QZ, 8 MESSAGES.QZ, 9 MONSTER.DAT, 10 NUKEM.QZ,
// 11 KRATHMOR.QZ, 12 PRISON.QZ, 13 SHIP.QZ, 14 TEAMS.QZ, 15 USERFILE.QZ),
// 16 QZCONFIG.DAT, 17 QZNODE.DAT, 18 FRONTIER.OLD, 21 to 25 the map levels
// .MP1 to .MP5, 26 PRISON.MAP, 32 NEWBASE.QZ, 33 NEWUSER.QZ, 34 NEWFAME.QZ,
// 35 NUKEM.NEW, 40 a temporary file of a one-step replace (name ending in
// ".$$$"), 0 any other name.
//
// Operation codes: the values of FileOp below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/run_end.h"

namespace qz {

enum class FileOp : uint8_t {
  Open = 1,
  Create = 2,
  Read = 3,
  Write = 4,
  Length = 5,
  Close = 6,
  Rename = 7,
  Delete = 8,
  Sync = 9,  // flush to disk: a file, or the directory that holds it
  Truncate = 10,
  CreateExclusive = 11,
  // Carrying the owner, group and mode of a replaced file over to its replacement.
  Permissions = 12,
};

// The names of each operation: its word in a log of operations (a test's
// account of a run: "3 write FAME.$$$"), and what a failed one could not do,
// for the sysop's error line ("FAME.QZ: cannot write: ..."). In the order of
// the codes, one entry for each.
struct FileOpNames {
  FileOp Op;
  std::string_view Word;
  std::string_view Action;
};
inline constexpr FileOpNames kFileOpNames[] = {
    {FileOp::Open, "open", "cannot open"},
    {FileOp::Create, "create", "cannot create"},
    {FileOp::Read, "read", "cannot read"},
    {FileOp::Write, "write", "cannot write"},
    {FileOp::Length, "length", "cannot take the length"},
    {FileOp::Close, "close", "cannot close"},
    {FileOp::Rename, "rename", "cannot rename"},
    {FileOp::Delete, "delete", "cannot delete"},
    {FileOp::Sync, "sync", "cannot flush to disk"},
    {FileOp::Truncate, "truncate", "cannot truncate"},
    {FileOp::CreateExclusive, "create-exclusive", "cannot create"},
    {FileOp::Permissions, "carry-owner-and-mode",
     "cannot take on the owner and mode of the file it replaces"},
};
static_assert(
    [] {
      for (size_t i = 0; i < std::size(kFileOpNames); ++i) {
        if (static_cast<size_t>(kFileOpNames[i].Op) != i + 1) return false;
      }
      return true;
    }(),
    "kFileOpNames holds each operation once, in the order of the codes");

// The operation of an error place (its segment's low byte).
[[nodiscard]] inline FileOp FileOpOf(ErrorPlace place) {
  return static_cast<FileOp>(place.Segment & 0xFF);
}

// Run-time error codes used by the programs.
inline constexpr uint16_t kErrFileNotFound = 2;
inline constexpr uint16_t kErrPathNotFound = 3;
inline constexpr uint16_t kErrTooManyFiles = 4;
inline constexpr uint16_t kErrAccessDenied = 5;
inline constexpr uint16_t kErrReadPastEnd = 100;
inline constexpr uint16_t kErrDiskWrite = 101;
inline constexpr uint16_t kErrBadNumber = 106;
inline constexpr uint16_t kErrWriteProtected = 150;
inline constexpr uint16_t kErrDriveNotReady = 152;
inline constexpr uint16_t kErrDeviceIo = 154;
inline constexpr uint16_t kErrRange = 201;
inline constexpr uint16_t kErrHeapOverflow = 203;

// What went wrong, in words every backend can map its own codes onto.
enum class FailureKind : uint8_t {
  NotFound,
  AccessDenied,
  Exists,
  NoSpace,
  ReadOnly,
  NotReady,
  IoError,
  TooManyOpen,
  NameTooLong,
  NoMemory,
  Other,
};

// FailureKind -> run-time error code, as in the table above.
uint16_t RunTimeCodeFor(FailureKind kind);

// Plain words for a kind ("No space left on device"), for a failure that
// was not the system's own (a test's double); the backends give the
// system's own words for their failures.
std::string_view ReasonFor(FailureKind kind);

// The names of kFileOpNames. The word of a number that is no operation is
// "?", its action "cannot use". An open's action is "cannot open"; the
// platform names the open's mode where it knows it (OpenAction, files.h).
[[nodiscard]] std::string_view FileOpWord(FileOp op);
[[nodiscard]] std::string_view FileOpAction(FileOp op);

// File code of a name (upper-cased comparison), as in the table above.
uint8_t FileCodeOf(std::string_view name);

// The error place of an operation on a file, as above: the file's code * 256
// + the operation's code, and the record number's low 16 bits.
ErrorPlace FilePlace(std::string_view name, FileOp op, uint64_t record = 0);

}  // namespace qz
