// The one line QZCONFIG prints when a run ends early, and the run that
// ends with it.
#include "config/config_editor.h"

namespace qz {

namespace {

// Turns an early end into the report line, error text and exit status of the program's result.
// RunQzconfigProgram holds the ConfigRun outside the editor call, so the stage reached can still
// be read after the editor was cut short, and WhatWasKept words that stage as what is on disk.
std::string WhatWasKept(ConfigStage stage) {
  switch (stage) {
    case ConfigStage::Editing: return "nothing was saved.";
    case ConfigStage::CreatingFiles:
      return "QZCONFIG.DAT was saved; the data files finished so far are complete, "
             "the others were left as they were.";
    case ConfigStage::CheckingFiles: return "everything was already saved.";
  }
  return {};
}

}  // namespace

std::string RunEndReportLine(const RunEnd& end, ConfigStage stage) {
  switch (end.Kind) {
    case EndKind::Halt: return {};
    case EndKind::RunTimeError: return RunTimeErrorReportLine(end);
    case EndKind::InputEnded:
      // While the files are made, the password is the one thing read from the keyboard, and
      // USERFILE.QZ is not yet committed then.
      if (stage == ConfigStage::CreatingFiles) {
        return "QZCONFIG: keyboard input ended at the sysop's password; " + WhatWasKept(stage) +
               " USERFILE.QZ was not written.";
      }
      return "QZCONFIG: keyboard input ended before the configuration was finished; " +
             WhatWasKept(stage);
    case EndKind::Signalled:
      return "QZCONFIG: stopped by signal " + std::to_string(end.Code) + "; " + WhatWasKept(stage);
  }
  return {};
}

ProgramResult RunQzconfigProgram(Platform& p, std::span<const std::string> /*args*/) {
  ConfigRun run;
  ProgramResult result;
  result.End = RunUntilEnd([&] { RunConfigEditor(p, run); });
  // No end value means the editor returned normally, so the result keeps its defaults.
  if (!result.End) return result;
  result.ReportLine = RunEndReportLine(*result.End, run.Stage);
  if (const std::string err = RunTimeErrorStandardErrorLine("QZCONFIG", *result.End); !err.empty())
    result.StandardError = err + "\n";
  result.Status = ExitStatusOf(*result.End);
  return result;
}

}  // namespace qz
