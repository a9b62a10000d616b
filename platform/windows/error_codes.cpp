/*
 * Sorts a Windows error code into a neutral FailureKind with one switch that keeps no state.
 * RaiseWindowsError feeds the result to RunTimeCodeFor, so moving a code to another group changes
 * the run-time error a failed call raises.
 */
#include "platform/windows/error_codes.h"

namespace qz::win {

// Grouped labels fall through to the return that ends their group: 32 and 33 both leave as
// AccessDenied. A code can stand in one group only, since a repeated case value does not compile.
FailureKind FailureKindOfWindowsError(uint32_t error) {
  switch (error) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorDirectory: return FailureKind::NotFound;
    case kErrorFilenameExcedRange:
    case kErrorInvalidName:
    case kErrorBadPathname:
    case kErrorInvalidDrive:
    case kErrorBadNetPath:
    case kErrorBadNetName: return FailureKind::NameTooLong;
    case kErrorTooManyOpenFiles: return FailureKind::TooManyOpen;
    case kErrorAccessDenied:
    case kErrorSharingViolation:
    case kErrorLockViolation:
    case kErrorDeletePending:
    case kErrorUserMappedFile:
    case kErrorCantAccessFile: return FailureKind::AccessDenied;
    case kErrorFileExists:
    case kErrorAlreadyExists: return FailureKind::Exists;
    case kErrorHandleDiskFull:
    case kErrorDiskFull:
    case kErrorDiskQuotaExceeded:
    case kErrorFileTooLarge: return FailureKind::NoSpace;
    case kErrorWriteProtect: return FailureKind::ReadOnly;
    case kErrorNotReady:
    case kErrorBadUnit:
    case kErrorDevNotExist:
    case kErrorDeviceNotConnected: return FailureKind::NotReady;
    case kErrorCrc:
    case kErrorSeek:
    case kErrorSectorNotFound:
    case kErrorWriteFault:
    case kErrorReadFault:
    case kErrorGenFailure:
    case kErrorIoDevice: return FailureKind::IoError;
    case kErrorNotEnoughMemory:
    case kErrorOutOfMemory:
    case kErrorNoSystemResources:
    case kErrorCommitmentLimit: return FailureKind::NoMemory;
    // Also takes kErrorInvalidHandle (6), which WindowsFiles raises for a handle that is not open.
    default: return FailureKind::Other;
  }
}

}  // namespace qz::win
