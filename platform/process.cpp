#include "platform/process.h"

#include <csignal>
#include <string>

#include "platform/run_end.h"

namespace qz {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
volatile std::sig_atomic_t g_resized = 0;
void (*volatile g_onFatal)() noexcept = nullptr;

extern "C" void NoteSignal(int signo) { g_stopSignal = signo; }
extern "C" void NoteResize(int) { g_resized = 1; }

extern "C" void FatalSignal(int signo) {
  if (auto hook = g_onFatal) hook();
  // SA_RESETHAND has put the default action back; raise it again so the
  // process ends the way the signal means (core dump and status).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signo, &dfl, nullptr);
  raise(signo);
}

void Handle(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(signo, &sa, nullptr);
}

}  // namespace

void InstallSignalHandling(SignalPolicy policy) {
  g_onFatal = policy.OnFatalSignal;
  Handle(SIGXFSZ, SIG_IGN, 0);
  Handle(SIGPIPE, SIG_IGN, 0);
  // No SA_RESTART: a wait is interrupted so the signal is seen promptly.
  Handle(SIGTERM, NoteSignal, 0);
  Handle(SIGHUP, NoteSignal, 0);
  if (policy.IgnoreInterruptKeys) {
    Handle(SIGINT, SIG_IGN, 0);
    Handle(SIGQUIT, SIG_IGN, 0);
  } else {
    Handle(SIGINT, NoteSignal, 0);
  }
  if (policy.NoteResizes) Handle(SIGWINCH, NoteResize, SA_RESTART);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) {
    Handle(s, FatalSignal, SA_RESETHAND | SA_NODEFER);
  }
}

void CheckForStopSignal() {
  const int signo = g_stopSignal;
  if (signo == 0) return;
  g_stopSignal = 0;
  RunEnd end;
  end.Kind = EndKind::Signalled;
  end.Code = static_cast<uint16_t>(signo);
  switch (signo) {
    case SIGTERM: end.Detail = "stopped by SIGTERM"; break;
    case SIGHUP: end.Detail = "stopped by SIGHUP"; break;
    case SIGINT: end.Detail = "stopped by SIGINT"; break;
    default: end.Detail = "stopped by signal " + std::to_string(signo); break;
  }
  throw end;
}

void NoteStopSignal(int signo) noexcept { g_stopSignal = signo; }

void StopAsInterrupted() {
  RunEnd end;
  end.Kind = EndKind::Signalled;
  end.Code = static_cast<uint16_t>(SIGINT);
  end.Detail = "stopped by Ctrl-C";
  throw end;
}

bool TakeResizeNote() noexcept {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

}  // namespace qz
