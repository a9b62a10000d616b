/*
 * Sorts errno values into failure kinds and raises run-time errors that carry both the kind's code
 * and the system's own text.
 */
#include "platform/posix/errno_kind.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace qz {

FailureKind FailureKindOfErrno(int err) {
  switch (err) {
    case ENOENT:
    // A part of the path that is not a directory means the name cannot exist, so it counts as
    // missing.
    case ENOTDIR: return FailureKind::NotFound;
    case ENAMETOOLONG: return FailureKind::NameTooLong;
    case EMFILE:
    case ENFILE: return FailureKind::TooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR: return FailureKind::AccessDenied;
    case EEXIST: return FailureKind::Exists;
    case ENOSPC:
    case EFBIG:
#if defined(EDQUOT)
    case EDQUOT:
#endif
      return FailureKind::NoSpace;
    case EROFS: return FailureKind::ReadOnly;
    case ENXIO:
    case ENODEV: return FailureKind::NotReady;
    case EIO: return FailureKind::IoError;
    case ENOMEM: return FailureKind::NoMemory;
    default: return FailureKind::Other;
  }
}

std::string ReasonForErrno(int err) { return std::strerror(err); }

void RaiseSystemError(int err, ErrorPlace place, std::string_view name, std::string action) {
  if (action.empty()) action = FileOpAction(FileOpOf(place));
  // The reason comes from err itself, not its kind: EFBIG and ENOSPC share the NoSpace code yet
  // keep different texts.
  RaiseRunTimeError(RunTimeCodeFor(FailureKindOfErrno(err)), place, std::string(name),
                    std::move(action), ReasonForErrno(err));
}

}  // namespace qz
