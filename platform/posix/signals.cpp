// The signals of the POSIX backend: handlers that note a stop or a resize
// (platform/process.cpp keeps the notes) and put the terminal back on a
// fatal signal.
#include <csignal>
#include <initializer_list>

#include "platform/process.h"

namespace qz {

static_assert(SIGHUP == kSignalHangUp && SIGINT == kSignalInterrupt && SIGTERM == kSignalTerminate,
              "the stop signals' numbers are the exit statuses' (128 + number)");

namespace {

void (*volatile g_onFatal)() noexcept = nullptr;

extern "C" void NoteSignal(int signo) { NoteStopSignal(signo); }
extern "C" void NoteResizeSignal(int) { NoteResize(); }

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
  if (policy.NoteResizes) Handle(SIGWINCH, NoteResizeSignal, SA_RESTART);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) {
    Handle(s, FatalSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
}

}  // namespace qz
