// The kinds of failure Windows error codes stand for, and the run-time
// errors they raise.
#include "platform/windows/error_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/errors.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qz::win {
namespace {

// Checks two steps in a row: from the Windows code to a kind of failure, then from that kind to
// the run-time error.
TEST(WindowsErrorCodes, StandForTheirKindAndItsRunTimeError) {
  using K = FailureKind;
  // The kind and the run-time code are listed separately because the number alone does not tell
  // the kind: AccessDenied, Exists and Other all give 5.
  struct Case {
    const char* name;
    // 32 bits unsigned, as wide as a Windows DWORD, so the largest code in the table fits.
    uint32_t error;
    FailureKind kind;
    uint16_t code;
  };
  // A sharing violation, for example, becomes AccessDenied and then 5, and a full disk becomes
  // NoSpace and then 101. Codes without a kind of their own become Other, which still gives 5.
  // Zero does so too: the mapping has no result for success, so it is to be asked only after a
  // call has failed.
  const std::vector<Case> cases = {
      {"file not found", kErrorFileNotFound, K::NotFound, 2},
      {"a folder on the way missing", kErrorPathNotFound, K::NotFound, 2},
      {"a file where a folder should be", kErrorDirectory, K::NotFound, 2},
      {"name too long", kErrorFilenameExcedRange, K::NameTooLong, 3},
      {"a character Windows refuses", kErrorInvalidName, K::NameTooLong, 3},
      {"a bad path", kErrorBadPathname, K::NameTooLong, 3},
      {"no such drive", kErrorInvalidDrive, K::NameTooLong, 3},
      {"no such server", kErrorBadNetPath, K::NameTooLong, 3},
      {"no such share", kErrorBadNetName, K::NameTooLong, 3},
      {"too many open files", kErrorTooManyOpenFiles, K::TooManyOpen, 4},
      {"access denied", kErrorAccessDenied, K::AccessDenied, 5},
      {"held open by another process", kErrorSharingViolation, K::AccessDenied, 5},
      {"a locked region", kErrorLockViolation, K::AccessDenied, 5},
      {"deleted while open", kErrorDeletePending, K::AccessDenied, 5},
      {"mapped by another process", kErrorUserMappedFile, K::AccessDenied, 5},
      {"cannot be accessed", kErrorCantAccessFile, K::AccessDenied, 5},
      {"exclusive create of an existing file", kErrorFileExists, K::Exists, 5},
      {"already exists", kErrorAlreadyExists, K::Exists, 5},
      {"disk full", kErrorDiskFull, K::NoSpace, 101},
      {"disk full on a handle", kErrorHandleDiskFull, K::NoSpace, 101},
      {"quota", kErrorDiskQuotaExceeded, K::NoSpace, 101},
      {"file too large", kErrorFileTooLarge, K::NoSpace, 101},
      {"write protected", kErrorWriteProtect, K::ReadOnly, 150},
      {"drive not ready", kErrorNotReady, K::NotReady, 152},
      {"no such unit", kErrorBadUnit, K::NotReady, 152},
      {"device gone", kErrorDevNotExist, K::NotReady, 152},
      {"device not connected", kErrorDeviceNotConnected, K::NotReady, 152},
      {"CRC error", kErrorCrc, K::IoError, 154},
      {"seek error", kErrorSeek, K::IoError, 154},
      {"sector not found", kErrorSectorNotFound, K::IoError, 154},
      {"write fault", kErrorWriteFault, K::IoError, 154},
      {"read fault", kErrorReadFault, K::IoError, 154},
      {"device failure", kErrorGenFailure, K::IoError, 154},
      {"I/O error", kErrorIoDevice, K::IoError, 154},
      {"out of memory", kErrorNotEnoughMemory, K::NoMemory, 203},
      {"out of memory too", kErrorOutOfMemory, K::NoMemory, 203},
      {"no system resources", kErrorNoSystemResources, K::NoMemory, 203},
      {"commit limit", kErrorCommitmentLimit, K::NoMemory, 203},
      // The backend reads at the end as no bytes; should the code reach the
      // table, it is no failure the table foresees.
      {"read at the end", kErrorHandleEof, K::Other, 5},
      {"a bad handle", kErrorInvalidHandle, K::Other, 5},
      {"rename across drives", kErrorNotSameDevice, K::Other, 5},
      {"a folder not empty", kErrorDirNotEmpty, K::Other, 5},
      {"a bad parameter", kErrorInvalidParameter, K::Other, 5},
      {"a code of no file operation", 1460, K::Other, 5},
      {"zero", 0, K::Other, 5},
      {"the largest code", 0xFFFFFFFFu, K::Other, 5},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row by its name.
  for (const Case& c : cases) {
    const FailureKind kind = FailureKindOfWindowsError(c.error);
    EXPECT_EQ(kind, c.kind) << c.name;
    // Uses the kind just computed, not the expected one, so the whole chain is tested. If a full
    // disk came out as Other, this line would see 5 instead of 101 and fail as well.
    EXPECT_EQ(RunTimeCodeFor(kind), c.code) << c.name;
  }
}

#if defined(_WIN32)
// The numbers the table is written with are the system's own.
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
// These comparisons stop the build when a number differs. Without them the table test could still
// pass with a wrong number, because it uses the same constants as the mapping.
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
// A different number from ERROR_NOT_ENOUGH_MEMORY, though both mean NoMemory and give 203, so each
// needs its own constant and its own row.
static_assert(kErrorOutOfMemory == ERROR_OUTOFMEMORY);
static_assert(kErrorInvalidDrive == ERROR_INVALID_DRIVE);
// Has no kind of its own: the table expects Other, and so 5.
static_assert(kErrorNotSameDevice == ERROR_NOT_SAME_DEVICE);
static_assert(kErrorWriteProtect == ERROR_WRITE_PROTECT);
static_assert(kErrorBadUnit == ERROR_BAD_UNIT);
static_assert(kErrorNotReady == ERROR_NOT_READY);
static_assert(kErrorCrc == ERROR_CRC);
static_assert(kErrorSeek == ERROR_SEEK);
static_assert(kErrorSectorNotFound == ERROR_SECTOR_NOT_FOUND);
static_assert(kErrorWriteFault == ERROR_WRITE_FAULT);
static_assert(kErrorReadFault == ERROR_READ_FAULT);
static_assert(kErrorGenFailure == ERROR_GEN_FAILURE);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
// A sharing violation concerns opening the file, a lock violation a region of it; both count as
// AccessDenied.
static_assert(kErrorLockViolation == ERROR_LOCK_VIOLATION);
// ConsoleKeyboard::ReadBytes takes this code for the end of input and does not report it as a
// failure.
static_assert(kErrorHandleEof == ERROR_HANDLE_EOF);
// Windows has two codes for a full disk, this one and ERROR_DISK_FULL; both must lead to 101.
static_assert(kErrorHandleDiskFull == ERROR_HANDLE_DISK_FULL);
// A missing server or share counts as a bad name and gives 3, unlike a missing file or folder,
// which gives 2.
static_assert(kErrorBadNetPath == ERROR_BAD_NETPATH);
static_assert(kErrorDevNotExist == ERROR_DEV_NOT_EXIST);
static_assert(kErrorBadNetName == ERROR_BAD_NET_NAME);
// This code and ERROR_ALREADY_EXISTS are separate numbers for one kind, Exists.
static_assert(kErrorFileExists == ERROR_FILE_EXISTS);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorDiskFull == ERROR_DISK_FULL);
static_assert(kErrorInvalidName == ERROR_INVALID_NAME);
// Expected as Other: a folder that still has entries is neither AccessDenied nor Exists, although
// all three give 5.
static_assert(kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY);
static_assert(kErrorBadPathname == ERROR_BAD_PATHNAME);
static_assert(kErrorAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(kErrorFileTooLarge == ERROR_FILE_TOO_LARGE);
// Grouped with the missing files, so a path that runs through a plain file gives 2, as a missing
// folder does.
static_assert(kErrorDirectory == ERROR_DIRECTORY);
static_assert(kErrorDeletePending == ERROR_DELETE_PENDING);
static_assert(kErrorIoDevice == ERROR_IO_DEVICE);
// Counts as NotReady and gives 152, while a fault during the transfer itself, such as
// ERROR_IO_DEVICE, gives 154.
static_assert(kErrorDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED);
static_assert(kErrorUserMappedFile == ERROR_USER_MAPPED_FILE);
// ERROR_DISK_QUOTA_EXCEEDED (1295) is missing from MinGW-w64's winerror.h.
static_assert(kErrorNoSystemResources == ERROR_NO_SYSTEM_RESOURCES);
// Running out of commit space is treated as running out of memory: NoMemory, 203.
static_assert(kErrorCommitmentLimit == ERROR_COMMITMENT_LIMIT);
static_assert(kErrorCantAccessFile == ERROR_CANT_ACCESS_FILE);
#endif

}  // namespace
}  // namespace qz::win
