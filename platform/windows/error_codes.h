// Windows system error codes (what GetLastError gives after a failed file
// operation) and the neutral FailureKind of platform/errors.h they stand for,
// which gives the run-time error. The kinds are the ones the POSIX backend
// gives for the same failure (platform/posix/errno_kind.cpp), so a board's
// scripts see the same error number on both:
//
//   kind          code  Windows error                       the same failure on Linux
//   NotFound      2     ERROR_FILE_NOT_FOUND,               ENOENT, ENOTDIR
//                       ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY
//   NameTooLong   3     ERROR_FILENAME_EXCED_RANGE,         ENAMETOOLONG
//                       ERROR_INVALID_NAME, ERROR_BAD_PATHNAME,
//                       ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH,
//                       ERROR_BAD_NET_NAME
//   TooManyOpen   4     ERROR_TOO_MANY_OPEN_FILES           EMFILE, ENFILE
//   AccessDenied  5     ERROR_ACCESS_DENIED,                EACCES, EPERM, EISDIR
//                       ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
//                       ERROR_DELETE_PENDING, ERROR_USER_MAPPED_FILE,
//                       ERROR_CANT_ACCESS_FILE
//   Exists        5     ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS  EEXIST
//   NoSpace       101   ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL,  ENOSPC, EFBIG, EDQUOT
//                       ERROR_DISK_QUOTA_EXCEEDED, ERROR_FILE_TOO_LARGE
//   ReadOnly      150   ERROR_WRITE_PROTECT                 EROFS
//   NotReady      152   ERROR_NOT_READY, ERROR_BAD_UNIT,    ENXIO, ENODEV
//                       ERROR_DEV_NOT_EXIST, ERROR_DEVICE_NOT_CONNECTED
//   IoError       154   ERROR_CRC, ERROR_SEEK,              EIO
//                       ERROR_SECTOR_NOT_FOUND, ERROR_WRITE_FAULT,
//                       ERROR_READ_FAULT, ERROR_GEN_FAILURE, ERROR_IO_DEVICE
//   NoMemory      203   ERROR_NOT_ENOUGH_MEMORY,            ENOMEM
//                       ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES,
//                       ERROR_COMMITMENT_LIMIT
//   Other         5     any other code                      any other errno
//
// A missing folder on the way to a file is ERROR_PATH_NOT_FOUND on Windows
// and ENOENT on Linux: both are NotFound (2). A name Windows cannot hold at
// all (too long, a character it refuses, a drive or share that does not
// exist) is NameTooLong (3, "path not found"). A positioned read at or past
// the end of a file may fail with ERROR_HANDLE_EOF: the file backend takes
// that as a read of no bytes (its caller reports the short read, 100); here
// it is Other, like any code the backend did not foresee.
//
// Only numbers here, no Windows header: the table is built and tested on
// every platform.
#pragma once

#include <cstdint>

#include "platform/errors.h"

namespace qz::win {

// The values of winerror.h.
inline constexpr uint32_t kErrorFileNotFound = 2;           // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t kErrorPathNotFound = 3;           // ERROR_PATH_NOT_FOUND
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;       // ERROR_TOO_MANY_OPEN_FILES
inline constexpr uint32_t kErrorAccessDenied = 5;           // ERROR_ACCESS_DENIED
inline constexpr uint32_t kErrorInvalidHandle = 6;          // ERROR_INVALID_HANDLE
inline constexpr uint32_t kErrorNotEnoughMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
inline constexpr uint32_t kErrorOutOfMemory = 14;           // ERROR_OUTOFMEMORY
inline constexpr uint32_t kErrorInvalidDrive = 15;          // ERROR_INVALID_DRIVE
inline constexpr uint32_t kErrorNotSameDevice = 17;         // ERROR_NOT_SAME_DEVICE
inline constexpr uint32_t kErrorWriteProtect = 19;          // ERROR_WRITE_PROTECT
inline constexpr uint32_t kErrorBadUnit = 20;               // ERROR_BAD_UNIT
inline constexpr uint32_t kErrorNotReady = 21;              // ERROR_NOT_READY
inline constexpr uint32_t kErrorCrc = 23;                   // ERROR_CRC
inline constexpr uint32_t kErrorSeek = 25;                  // ERROR_SEEK
inline constexpr uint32_t kErrorSectorNotFound = 27;        // ERROR_SECTOR_NOT_FOUND
inline constexpr uint32_t kErrorWriteFault = 29;            // ERROR_WRITE_FAULT
inline constexpr uint32_t kErrorReadFault = 30;             // ERROR_READ_FAULT
inline constexpr uint32_t kErrorGenFailure = 31;            // ERROR_GEN_FAILURE
inline constexpr uint32_t kErrorSharingViolation = 32;      // ERROR_SHARING_VIOLATION
inline constexpr uint32_t kErrorLockViolation = 33;         // ERROR_LOCK_VIOLATION
inline constexpr uint32_t kErrorHandleEof = 38;             // ERROR_HANDLE_EOF
inline constexpr uint32_t kErrorHandleDiskFull = 39;        // ERROR_HANDLE_DISK_FULL
inline constexpr uint32_t kErrorBadNetPath = 53;            // ERROR_BAD_NETPATH
inline constexpr uint32_t kErrorDevNotExist = 55;           // ERROR_DEV_NOT_EXIST
inline constexpr uint32_t kErrorBadNetName = 67;            // ERROR_BAD_NET_NAME
inline constexpr uint32_t kErrorFileExists = 80;            // ERROR_FILE_EXISTS
inline constexpr uint32_t kErrorInvalidParameter = 87;      // ERROR_INVALID_PARAMETER
inline constexpr uint32_t kErrorDiskFull = 112;             // ERROR_DISK_FULL
inline constexpr uint32_t kErrorInvalidName = 123;          // ERROR_INVALID_NAME
inline constexpr uint32_t kErrorDirNotEmpty = 145;          // ERROR_DIR_NOT_EMPTY
inline constexpr uint32_t kErrorBadPathname = 161;          // ERROR_BAD_PATHNAME
inline constexpr uint32_t kErrorAlreadyExists = 183;        // ERROR_ALREADY_EXISTS
inline constexpr uint32_t kErrorFilenameExcedRange = 206;   // ERROR_FILENAME_EXCED_RANGE
inline constexpr uint32_t kErrorFileTooLarge = 223;         // ERROR_FILE_TOO_LARGE
inline constexpr uint32_t kErrorDirectory = 267;            // ERROR_DIRECTORY
inline constexpr uint32_t kErrorDeletePending = 303;        // ERROR_DELETE_PENDING
inline constexpr uint32_t kErrorIoDevice = 1117;            // ERROR_IO_DEVICE
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED
inline constexpr uint32_t kErrorUserMappedFile = 1224;      // ERROR_USER_MAPPED_FILE
inline constexpr uint32_t kErrorDiskQuotaExceeded = 1295;   // ERROR_DISK_QUOTA_EXCEEDED
inline constexpr uint32_t kErrorNoSystemResources = 1450;   // ERROR_NO_SYSTEM_RESOURCES
inline constexpr uint32_t kErrorCommitmentLimit = 1455;     // ERROR_COMMITMENT_LIMIT
inline constexpr uint32_t kErrorCantAccessFile = 1920;      // ERROR_CANT_ACCESS_FILE

// Windows error code -> the kind of failure, as in the table above
// (RunTimeCodeFor gives its run-time error).
FailureKind FailureKindOfWindowsError(uint32_t error);

}  // namespace qz::win
