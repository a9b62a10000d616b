// How the Windows backend names its failures: GetLastError's codes mapped
// through FailureKindOfWindowsError (error_codes.h) onto the run-time error
// they raise, with the system's own words for the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/run_end.h"

namespace qz::win {

// The system's own words for a Windows error code, in UTF-8, without the
// closing full stop and line end.
std::string ReasonForWindowsError(uint32_t error);

// Raises the run-time error of a failed call: the code of its error's kind,
// the place, the file's name, what could not be done (the place's operation
// when empty) and the system's reason.
[[noreturn]] void RaiseWindowsError(uint32_t error, ErrorPlace place, std::string_view name,
                                    std::string action = {});

// UTF-8 to UTF-16 and back, for the wide-character calls.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace qz::win
