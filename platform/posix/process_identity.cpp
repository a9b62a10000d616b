// Who this process is on Linux: the host name, the process id, its start
// time in clock ticks since the boot (field 22 of /proc/PID/stat) and the
// boot's id (/proc/sys/kernel/random/boot_id).
#include "platform/process_identity.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace qz {

namespace {

std::string FirstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  return line;
}

// Field 22 of /proc/PID/stat; empty when there is no such process. The
// second field, the command in parentheses, may hold blanks: the count
// starts after its closing parenthesis.
std::string StartTimeOf(int64_t pid) {
  const std::string stat = FirstLineOf("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(stat.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 22; ++n) {
    if (!(rest >> field)) return {};
  }
  return field;
}

}  // namespace

ProcessIdentity ThisProcess() {
  ProcessIdentity me;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) me.Host = host;
  me.Pid = static_cast<int64_t>(::getpid());
  me.Started = StartTimeOf(me.Pid);
  me.Boot = FirstLineOf("/proc/sys/kernel/random/boot_id");
  return me;
}

BootCheck CheckBoot(std::string_view boot) {
  const std::string now = FirstLineOf("/proc/sys/kernel/random/boot_id");
  if (now.empty() || boot.empty()) return BootCheck::CannotTell;
  return now == boot ? BootCheck::ThisBoot : BootCheck::OtherBoot;
}

bool ProcessIsGone(int64_t pid, std::string_view started) {
  if (pid <= 0 || started.empty()) return false;
  if (::access("/proc/self/stat", R_OK) != 0) return false;  // no /proc: cannot tell
  const std::string now = StartTimeOf(pid);
  return now.empty() || now != started;
}

}  // namespace qz
