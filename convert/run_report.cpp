// The one line QZCONV prints when a run ends early, and the run that ends
// with it.
#include "convert/convert_game.h"

namespace qz {

std::string QzconvReportLine(const RunEnd& end) {
  if (end.Kind == EndKind::Signalled) {
    return "QZCONV: stopped by signal " + std::to_string(end.Code) +
           "; each file is either converted whole or left as it was, and running QZCONV again "
           "finishes the conversion.";
  }
  return RunTimeErrorReportLine(end);
}

ProgramResult RunQzconvProgram(Platform& p, std::span<const std::string> /*args*/) {
  ProgramResult result;
  std::string warnings;
  result.End = RunUntilEnd([&] { ConvertGame(p, &warnings); });
  result.StandardError = warnings;
  if (!result.End) return result;
  result.ReportLine = QzconvReportLine(*result.End);
  if (const std::string err = RunTimeErrorStandardErrorLine("QZCONV", *result.End); !err.empty())
    result.StandardError += err + "\n";
  result.Status = ExitStatusOf(*result.End);
  return result;
}

}  // namespace qz
