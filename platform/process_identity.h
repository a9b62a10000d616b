// Who this process is, for the record a run leaves beside a lock it holds,
// and whether the process such a record names is provably gone. Each backend
// (platform/posix/, platform/windows/) gives its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

struct ProcessIdentity {
  std::string Host;     // the machine's name
  int64_t Pid = 0;      // the process id
  std::string Started;  // when the process started, in the system's own terms (opaque)
  std::string Boot;     // the boot: Linux's boot id, Windows' boot time in seconds
};

// This process on this machine.
ProcessIdentity ThisProcess();

enum class BootCheck : uint8_t { ThisBoot, OtherBoot, CannotTell };
// Whether `boot` (a ProcessIdentity::Boot) is the machine's present boot.
BootCheck CheckBoot(std::string_view boot);

// True only when no process of this boot is that process: no process with
// the id, or one with the id that started at another time (the id was given
// again). False when it is running, or when the system cannot tell.
bool ProcessIsGone(int64_t pid, std::string_view started);

}  // namespace qz
