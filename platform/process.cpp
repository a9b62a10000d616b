// The notes a stop signal or a resize leaves, and the RunEnd a stop raises.
// Portable: a backend's signal handlers (platform/posix/signals.cpp) only
// set the notes.
#include "platform/process.h"

#include <csignal>
#include <string>

#include "platform/run_end.h"

namespace qz {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
volatile std::sig_atomic_t g_resized = 0;

}  // namespace

void CheckForStopSignal() {
  const int signo = g_stopSignal;
  if (signo == 0) return;
  g_stopSignal = 0;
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

void NoteStopSignal(int signo) noexcept { g_stopSignal = signo; }

void NoteResize() noexcept { g_resized = 1; }

void StopAsInterrupted() {
  RunEnd end;
  end.Kind = EndKind::Signalled;
  end.Code = static_cast<uint16_t>(kSignalInterrupt);
  end.Detail = "stopped by Ctrl-C";
  throw end;
}

bool TakeResizeNote() noexcept {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

}  // namespace qz
