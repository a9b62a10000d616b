// The daily integrity check of the data files: every record file of the game
// that exists must be exactly as long as its layout says. A file that is not
// is reported to the sysop; nothing is changed and the run goes on.
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/game_records.h"
#include "maint/exit_report.h"
#include "maint/world_steps.h"

namespace qz {

void CheckDataFileSizes(MaintRun& run) {
  OpenStepLine(run, "Checking The Data Files");
  std::vector<std::string> findings;
  for (const DataFileLayout& layout : DataFileLayouts()) {
    if (!run.p.files.Exists(layout.Name)) continue;
    // Opened for reading only: taking the length must leave the file as it is.
    RecordFile file(run.p.files, layout.Name, layout.RecordSize, OpenMode::ReadOnly);
    uint64_t length = file.Length();
    file.Close();
    if (length != layout.FileSize()) {
      findings.push_back(std::string(layout.Name) + " is " + std::to_string(length) +
                         " bytes; its layout needs " + std::to_string(layout.FileSize()) + ".");
    }
  }
  CloseStepLine(run);
  // Below the closed step line, where the next step line does not write
  // over them.
  for (const std::string& line : findings) ShowStatusLine(run.p, line);
}

}  // namespace qz
