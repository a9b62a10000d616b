// Who this process is on Windows: the computer's name, the process id, its
// creation time (GetProcessTimes, 100 ns since 1601) and the boot: the time
// the machine started, in seconds since 1601, read as now less the time
// since the start.
#include <windows.h>

#include <string>

#include "platform/process_identity.h"
#include "platform/windows/system_error.h"

namespace qz {

namespace {

// Two readings of the boot time differ by the jitter of the two clocks read;
// a new boot lies further away than this.
constexpr long long kBootSlackSeconds = 30;

long long BootSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  const long long nowSeconds = static_cast<long long>(t.QuadPart / 10000000ull);
  return nowSeconds - static_cast<long long>(GetTickCount64() / 1000ull);
}

std::string CreationTimeOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return {};
  ULARGE_INTEGER t{};
  t.LowPart = created.dwLowDateTime;
  t.HighPart = created.dwHighDateTime;
  return std::to_string(t.QuadPart);
}

}  // namespace

ProcessIdentity ThisProcess() {
  ProcessIdentity me;
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(name, &size)) me.Host = win::Narrow(std::wstring(name, size));
  me.Pid = static_cast<int64_t>(GetCurrentProcessId());
  me.Started = CreationTimeOf(GetCurrentProcess());
  me.Boot = std::to_string(BootSeconds());
  return me;
}

BootCheck CheckBoot(std::string_view boot) {
  long long then = 0;
  try {
    then = std::stoll(std::string(boot));
  } catch (...) {
    return BootCheck::CannotTell;
  }
  const long long now = BootSeconds();
  return now - then <= kBootSlackSeconds && then - now <= kBootSlackSeconds ? BootCheck::ThisBoot
                                                                            : BootCheck::OtherBoot;
}

bool ProcessIsGone(int64_t pid, std::string_view started) {
  if (pid <= 0 || started.empty()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  const std::string now = CreationTimeOf(process);
  CloseHandle(process);
  return ended || (!now.empty() && now != started);
}

}  // namespace qz
