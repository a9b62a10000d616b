// The one line QZCONFIG prints when a run ends early, and the run that
// ends with it.
#include <algorithm>
#include <optional>
#include <vector>

#include "config/config_editor.h"
#include "gamedata/names.h"

namespace qz {

namespace {

std::string WhatWasKept(ConfigStage stage) {
  switch (stage) {
    case ConfigStage::Editing: return "nothing was saved.";
    case ConfigStage::CreatingFiles:
      return "nothing was saved: QZCONFIG.DAT and the data files are as they were.";
    case ConfigStage::CheckingFiles: return "everything was already saved.";
  }
  return {};
}

}  // namespace

std::string RunEndReportLine(const RunEnd& end, ConfigStage stage) {
  switch (end.Kind) {
    case EndKind::Halt:
      if (end.Detail == kRunLockHeldText)
        return "QZCONFIG: " + std::string(kRunLockHeldText) + "; " + WhatWasKept(stage);
      return {};
    case EndKind::RunTimeError: return RunTimeErrorReportLine(end);
    case EndKind::InputEnded:
      if (stage == ConfigStage::CreatingFiles) {
        return "QZCONFIG: keyboard input ended at the sysop's password; " + WhatWasKept(stage);
      }
      return "QZCONFIG: keyboard input ended before the configuration was finished; " +
             WhatWasKept(stage);
    case EndKind::Signalled:
      return "QZCONFIG: stopped by signal " + std::to_string(end.Code) + "; " + WhatWasKept(stage);
  }
  return {};
}

std::string GroupWriteWarning(Platform& p, const std::vector<std::string>& made) {
  std::optional<std::string> group;
  std::string listed, words;
  for (const std::string& name : made) {
    const auto g = p.files.GroupCannotWrite(name);
    if (!g) continue;
    group = g;
    listed += (listed.empty() ? "" : ", ") + name;
    words += " " + name;
  }
  if (!group) return {};
  return "QZCONFIG: warning: the game directory's group " + *group + " cannot write " + listed +
         ", which this run made; the board's runs as another member of " + *group +
         " end with run-time error 5 on them. Give the group write access (chgrp " + *group +
         words + " && chmod g+w" + words + "), and run QZCONFIG with umask 002 from now on.\n";
}

ProgramResult RunQzconfigProgram(Platform& p, std::span<const std::string> /*args*/) {
  // Every file through the run's transaction layer.
  TransactionFiles tx(p.files);
  Platform through{tx, p.clock, p.random, p.screen, p.keys};
  ConfigRun run;
  run.Tx = &tx;
  ProgramResult result;
  // What this run will make: QZCONFIG.DAT when it is missing (the defaults)
  // or saved, and on a save each data file that is missing, or all of them
  // on an armed reset.
  std::vector<std::string> missing;
  result.End = RunUntilEnd([&] {
    for (std::string_view name : {kConfigFileName}) {
      if (p.files.Look(name).Kind == FileLookKind::Missing) missing.emplace_back(name);
    }
    for (const GameFileEntry& f : kGameFiles)
      if (p.files.Look(f.Name).Kind == FileLookKind::Missing) missing.emplace_back(f.Name);
    RunConfigEditor(through, run);
  });
  tx.Discard();  // a save that did not end writes nothing
  // The save made its files only when its transaction was committed.
  const bool saved = run.Saved && run.Stage == ConfigStage::CheckingFiles;
  std::string warning;
  std::vector<std::string> made;
  (void)RunUntilEnd([&] {
    const auto wasMissing = [&](std::string_view name) {
      return std::find(missing.begin(), missing.end(), name) != missing.end();
    };
    if (saved || wasMissing(kConfigFileName)) made.emplace_back(kConfigFileName);
    if (saved) {
      for (const GameFileEntry& f : kGameFiles)
        if (run.NewGameArmed || wasMissing(f.Name)) made.emplace_back(f.Name);
    }
    warning = GroupWriteWarning(p, made);
  });
  const std::string early =
      run.Warnings + TakeToldStandardError() + SettledText("QZCONFIG", run.Settled);
  result.StandardError = early + warning;
  if (!result.End) return result;
  result.ReportLine = RunEndReportLine(*result.End, run.Stage);
  if (const std::string err = RunTimeErrorStandardErrorLine("QZCONFIG", *result.End); !err.empty())
    result.StandardError = early + err + "\n" + warning;
  result.Status = ExitStatusOf(*result.End);
  return result;
}

}  // namespace qz
