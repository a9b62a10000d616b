// The same failure is the same kind, and so the same run-time error, on
// Linux and on Windows: errno against the Windows error code.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/posix/errno_kind.h"
#include "platform/windows/error_codes.h"

namespace qz {
namespace {

// The two mappings are checked against each other, not against a kind written here, so moving an
// error to another kind on one side means moving its partner too.
TEST(SameFailure, IsTheSameKindAsOnWindows) {
  struct Case {
    const char* name;
    int err;
    uint32_t windowsError;
  };
  // One errno may stand in several rows: Windows tells a missing file from a missing folder on the
  // way, while POSIX gives ENOENT for both, so both Windows codes must land on the kind of ENOENT.
  const std::vector<Case> cases = {
      {"file not found", ENOENT, win::kErrorFileNotFound},
      {"a folder on the way missing", ENOENT, win::kErrorPathNotFound},
      {"a file where a folder should be", ENOTDIR, win::kErrorDirectory},
      {"name too long", ENAMETOOLONG, win::kErrorFilenameExcedRange},
      {"too many open files", EMFILE, win::kErrorTooManyOpenFiles},
      {"access denied", EACCES, win::kErrorAccessDenied},
      {"exclusive create of an existing file", EEXIST, win::kErrorFileExists},
      {"disk full", ENOSPC, win::kErrorDiskFull},
      {"file too large", EFBIG, win::kErrorFileTooLarge},
      {"quota", EDQUOT, win::kErrorDiskQuotaExceeded},
      {"write protected", EROFS, win::kErrorWriteProtect},
      {"drive not ready", ENXIO, win::kErrorNotReady},
      {"device gone", ENODEV, win::kErrorDevNotExist},
      {"I/O error", EIO, win::kErrorIoDevice},
      {"out of memory", ENOMEM, win::kErrorNotEnoughMemory},
      {"a bad handle", EBADF, win::kErrorInvalidHandle},
      {"rename across drives", EXDEV, win::kErrorNotSameDevice},
      {"a folder not empty", ENOTEMPTY, win::kErrorDirNotEmpty},
      {"a bad parameter", EINVAL, win::kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the streamed name tells
    // which row failed.
    EXPECT_EQ(FailureKindOfErrno(c.err), win::FailureKindOfWindowsError(c.windowsError)) << c.name;
  }
}

}  // namespace
}  // namespace qz
