/*
 * Converts text between UTF-8 and UTF-16 and turns a Windows error code into a raised run-time
 * error with a readable reason. RaiseWindowsError takes its reason from ReasonForWindowsError,
 * which passes the system's UTF-16 message through Narrow. The functions share no state.
 */
#include "platform/windows/system_error.h"

#include <windows.h>

#include <utility>

#include "platform/windows/error_codes.h"

namespace qz::win {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call has no buffer and only measures; the second fills a string of exactly that
  // size. A failed measurement gives an empty string.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::string ReasonForWindowsError(uint32_t error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer in `text`, hence the cast and the LocalFree
  // below. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (n > 0 && text != nullptr) reason = Narrow(std::wstring_view(text, n));
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  // A code without a message still gets a reason, such as "Windows error 12345".
  if (reason.empty()) reason = "Windows error " + std::to_string(error);
  return reason;
}

void RaiseWindowsError(uint32_t error, ErrorPlace place, std::string_view name,
                       std::string action) {
  if (action.empty()) action = FileOpAction(FileOpOf(place));
  RaiseRunTimeError(RunTimeCodeFor(FailureKindOfWindowsError(error)), place, std::string(name),
                    std::move(action), ReasonForWindowsError(error));
}

}  // namespace qz::win
