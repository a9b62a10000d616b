// MAINTQZ from its start to its exit status.
#include "maint/driver.h"
#include "maint/exit_report.h"

namespace qz {

RunEnd RunMaintenanceToEnd(MaintRun& run) {
  const std::optional<RunEnd> end = RunUntilEnd([&run] { RunMaintenance(run); });
  // A day that did not end writes nothing; the player file is closed before
  // the report (quietly, when unwinding).
  if (run.Tx) run.Tx->Discard();
  // A daily snapshot begun and not finished lets its copies go; its .part is
  // removed by the next snapshot.
  run.Snapshot.Abandon();
  run.Players.reset();
  // The game is written: another run may have it (the node lock, when held,
  // goes in the exit report).
  run.GameLock.Release();
  return *end;  // RunMaintenance never returns
}

ProgramResult ReportMaintenanceEnd(MaintRun& run, const RunEnd& end) {
  ProgramResult result;
  RunEnd reported;
  result.Status = ExitReport(run.p, end, run.Lock, &reported);
  result.End = end;
  result.StandardError = run.Warnings + TakeToldStandardError() +
                         SettledText("MAINTQZ", run.Settled) +
                         MaintqzStandardErrorText(run.p, reported);
  return result;
}

ProgramResult RunMaintProgram(Platform& p, std::span<const std::string> args) {
  // Every file through the run's transaction layer.
  TransactionFiles tx(p.files);
  Platform through{tx, p.clock, p.random, p.screen, p.keys};
  MaintRun run(through);
  run.Tx = &tx;
  run.Args.assign(args.begin(), args.end());
  const RunEnd end = RunMaintenanceToEnd(run);
  return ReportMaintenanceEnd(run, end);
}

}  // namespace qz
