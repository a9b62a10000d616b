// The process: signals and the end of a run.
#pragma once

namespace qz {

struct SignalPolicy {
  bool IgnoreInterruptKeys = false;  // SIGINT and SIGQUIT do nothing (the maintenance program)
};

// SIGXFSZ is ignored, so a file-size limit makes the write fail (101)
// instead of killing the program. SIGTERM and SIGHUP are noted; the next
// file operation, pause or key read then raises a RunEnd of kind Signalled,
// so the run ends through its one report, with no record half-written.
// SIGINT ends the run the same way unless the policy ignores it.
void InstallSignalHandling(SignalPolicy policy);

// Raises the RunEnd for a noted signal; called by the platform at its safe points.
void CheckForStopSignal();

}  // namespace qz
