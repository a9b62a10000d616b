// The notes a stop signal or a resize leaves, and the RunEnd a stop raises.
// Portable: a backend's signal handlers (platform/posix/signals.cpp) only
// set the notes.
#include "platform/process.h"

#include <atomic>
#include <string>

#include "platform/run_end.h"

namespace qz {

namespace {

// Set by a POSIX signal handler, or by Windows' control handler on a thread
// of its own: lock-free atomics are safe in both.
std::atomic<int> g_stopSignal{0};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_stopReceived{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

}  // namespace

void CheckForStopSignal() {
  const int signo = g_stopSignal.exchange(0);
  if (signo == 0) return;
  RunEnd end;
  end.Kind = EndKind::Signalled;
  end.Code = static_cast<uint16_t>(signo);
  switch (signo) {
    case kSignalTerminate: end.Detail = "stopped by SIGTERM"; break;
    case kSignalHangUp: end.Detail = "stopped by SIGHUP"; break;
    case kSignalInterrupt: end.Detail = "stopped by SIGINT"; break;
    default: end.Detail = "stopped by signal " + std::to_string(signo); break;
  }
  throw end;
}

void NoteStopSignal(int signo) noexcept {
  g_stopReceived = true;
  g_stopSignal = signo;
}

bool StopSignalReceived() noexcept { return g_stopReceived; }

void NoteResize() noexcept { g_resized = true; }

void StopAsInterrupted() {
  RunEnd end;
  end.Kind = EndKind::Signalled;
  end.Code = static_cast<uint16_t>(kSignalInterrupt);
  end.Detail = "stopped by Ctrl-C";
  throw end;
}

bool TakeResizeNote() noexcept { return g_resized.exchange(false); }

}  // namespace qz
