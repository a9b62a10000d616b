// The process: signals and the end of a run. The notes and the RunEnd they
// raise are portable (process.cpp); each backend installs its own handlers.
#pragma once

#include "platform/run_end.h"

namespace qz {

// The numbers of the stop signals, as the exit status reports them (128 +
// number) on every platform.
inline constexpr int kSignalHangUp = 1;
inline constexpr int kSignalInterrupt = 2;
inline constexpr int kSignalTerminate = 15;

struct SignalPolicy {
  bool IgnoreInterruptKeys = false;  // SIGINT and SIGQUIT do nothing (the maintenance program)
  // SIGWINCH is noted (TakeResizeNote) for a program that redraws its
  // screen when the terminal changes size; interrupted calls restart.
  bool NoteResizes = false;
  // Called from the handler of a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
  // SIGABRT, SIGILL) before the signal takes its default action; must be
  // async-signal-safe. The real platform puts the terminal back with it.
  void (*OnFatalSignal)() noexcept = nullptr;
};

// SIGXFSZ is ignored, so a file-size limit makes the write fail (101)
// instead of killing the program; SIGPIPE is ignored, so a closed output
// fails the write. SIGTERM and SIGHUP are noted; the next file operation,
// pause or key read then raises a RunEnd of kind Signalled, so the run ends
// through its one report, with no record half-written. SIGINT ends the run
// the same way unless the policy ignores it. The handlers do not restart
// interrupted system calls: a blocking wait returns EINTR, and the waiting
// code calls CheckForStopSignal before it waits again.
void InstallSignalHandling(SignalPolicy policy);

// Raises the RunEnd for a noted signal, once (the note is cleared); called by
// the platform at its safe points.
void CheckForStopSignal();

// Notes a stop signal as the handler does: for putting back a note that a
// cleanup swallowed, and for tests.
void NoteStopSignal(int signo) noexcept;

// A cleanup step (of a destructor, or after a failure): never throws. A
// pending stop signal must neither keep the cleanup from being done nor be
// lost: when the step is refused because of one, it is done again (the note
// is now cleared) and the note is put back, so the run still ends at its
// next safe point.
template <typename F>
void Quietly(F&& f) noexcept {
  try {
    f();
  } catch (const RunEnd& end) {
    if (end.Kind != EndKind::Signalled) return;
    try {
      f();
    } catch (...) {}
    NoteStopSignal(end.Code);
  } catch (...) {}
}

// True from the first stop signal on, also once its RunEnd has been raised:
// the output to the terminal then never waits for a reader that does not
// read (what cannot go out at once is dropped), so that a run told to stop
// always gets to its end.
bool StopSignalReceived() noexcept;

// Ends the run as SIGINT would: Ctrl-C or Ctrl-Break read as a key by a
// program whose interrupt keys stop it.
[[noreturn]] void StopAsInterrupted();

// True once after the terminal changed size (SIGWINCH, with NoteResizes).
bool TakeResizeNote() noexcept;
// Notes a change of the terminal's size, as the handler does.
void NoteResize() noexcept;

}  // namespace qz
