// The stop requests of a Windows console: Ctrl-C, Ctrl-Break, closing the
// console window, log-off and shut-down reach a control handler (on a thread
// of its own), which notes them as SIGINT, SIGTERM and SIGHUP are noted on
// Linux; the next file operation, pause or key read ends the run through its
// one report. A crash puts the console back before the process ends.
#include <windows.h>

#include <csignal>

#include "platform/process.h"

namespace qz {

namespace {

volatile LONG g_ignoreInterruptKeys = 0;
void (*volatile g_onFatal)() noexcept = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (g_ignoreInterruptKeys == 0) NoteStopSignal(kSignalInterrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      NoteStopSignal(event == CTRL_CLOSE_EVENT ? kSignalHangUp : kSignalTerminate);
      // Windows ends the process when this handler returns (or some seconds
      // after the event): the main thread is given that time to reach its
      // next safe point and finish; its exit ends this thread too.
      Sleep(4000);
      return TRUE;
    default: return FALSE;
  }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  if (auto hook = g_onFatal) hook();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallSignalHandling(SignalPolicy policy) {
  g_onFatal = policy.OnFatalSignal;
  g_ignoreInterruptKeys = policy.IgnoreInterruptKeys ? 1 : 0;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  // An abort() (a failed check) restores the console too.
  std::signal(SIGABRT, [](int) {
    if (auto hook = g_onFatal) hook();
  });
}

}  // namespace qz
