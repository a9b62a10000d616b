// The one line QZCONFIG prints when a run ends early.
#include <cstdio>

#include "config/config_editor.h"

namespace qz {

namespace {

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

std::string WhatWasKept(ConfigStage stage) {
  switch (stage) {
    case ConfigStage::Editing:
      return "nothing was saved.";
    case ConfigStage::CreatingFiles:
      return "QZCONFIG.DAT was saved; the data files finished so far are complete, "
             "the others were left as they were.";
    case ConfigStage::CheckingFiles:
      return "everything was already saved.";
  }
  return {};
}

}  // namespace

std::string RunEndReportLine(const RunEnd& end, ConfigStage stage) {
  switch (end.Kind) {
    case EndKind::Halt:
      return {};
    case EndKind::RunTimeError:
      return "Runtime error " + std::to_string(end.Code) + " at " + Hex4(end.Place.Segment) + ":" +
             Hex4(end.Place.Offset) + ".";
    case EndKind::InputEnded:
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

}  // namespace qz
