// How the POSIX backend names its failures: errno mapped onto the neutral
// FailureKind of platform/errors.h, and the run-time error it raises.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/run_end.h"

namespace qz {

FailureKind FailureKindOfErrno(int err);

// The system's own words for an errno ("Permission denied").
std::string ReasonForErrno(int err);

// Raises the run-time error of a failed system call: the code of its errno's
// kind, the place, the file's name, what could not be done (the place's
// operation when empty) and the system's reason.
[[noreturn]] void RaiseSystemError(int err, ErrorPlace place, std::string_view name,
                                   std::string action = {});

}  // namespace qz
