// The one line QZCONV prints when a run ends early, and the run that ends
// with it.
#include "convert/convert_game.h"
#include "transaction/transaction.h"

namespace qz {

std::string QzconvReportLine(const RunEnd& end) {
  if (end.Kind == EndKind::Signalled) {
    return "QZCONV: stopped by signal " + std::to_string(end.Code) +
           "; each file is either converted whole or left as it was, and running QZCONV again "
           "finishes the conversion.";
  }
  if (end.Kind == EndKind::Halt && end.Detail == kRunLockHeldText)
    return "QZCONV: " + std::string(kRunLockHeldText) + "; nothing was converted.";
  return RunTimeErrorReportLine(end);
}

ProgramResult RunQzconvProgram(Platform& p, std::span<const std::string> /*args*/) {
  ProgramResult result;
  SettleReport settled;
  RunLock lock;
  std::string warnings;
  result.End = RunUntilEnd([&] {
    // The run lock for the whole run; what an interrupted run of any of the
    // programs left is settled before anything is looked at.
    lock = TakeRunLock(p, "QZCONV");
    settled = SettleInterruptedTransaction(p.files);
    ConvertGame(p, &warnings);
  });
  lock.Release();
  result.StandardError = TakeToldStandardError() + SettledText("QZCONV", settled) + warnings;
  if (!result.End) return result;
  result.ReportLine = QzconvReportLine(*result.End);
  if (const std::string err = RunTimeErrorStandardErrorLine("QZCONV", *result.End); !err.empty())
    result.StandardError += err + "\n";
  result.Status = ExitStatusOf(*result.End);
  return result;
}

}  // namespace qz
