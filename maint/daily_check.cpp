// Before a daily run writes its first line: what its steps will need that
// can be known at the start. A daily run that cannot finish then ends with
// its run-time error before anything in the game has changed, instead of
// after its opening lines are in the news log (which every retry would
// repeat).
#include "gamedata/frontier_log.h"
#include "gamedata/names.h"
#include "maint/driver.h"

namespace qz {

namespace {

// The data files that the per-play and the daily steps open for writing
// (USERFILE.QZ is open already). A missing one ends the run with 2 here, as
// it would in the step.
constexpr std::string_view kWrittenByTheSteps[] = {kNukemFile, kInformFile, kMessagesFile,
                                                   kPrisonFile};

void OpenForWriting(Platform& p, std::string_view name) {
  const FileHandle h = p.files.Open(name, OpenMode::ReadWrite);
  p.files.Close(h);
}

}  // namespace

void CheckDailyRunCanFinish(MaintRun& run) {
  Platform& p = run.p;
  for (std::string_view name : kWrittenByTheSteps) OpenForWriting(p, name);
  for (std::string_view name : {kShipFile, kFrontierFile}) {
    if (p.files.Exists(name)) OpenForWriting(p, name);  // made by the run when missing
  }
  {
    // The day's journal is a new file in the directory (and the trim may
    // write a new log beside the old one): the directory must take one.
    // A probe left by a run that died here is simply made again. Should the
    // disk refuse to delete it, the run ends with that error and the next
    // run's probe takes it away.
    const FileHandle h = p.files.Open(kDailyProbeFile, OpenMode::CreateTruncate);
    try {
      p.files.Close(h);
    } catch (const RunEnd&) {
      try {
        p.files.Remove(kDailyProbeFile);
      } catch (const RunEnd&) {
        // The close's error is the one reported.
      }
      throw;
    }
    p.files.Remove(kDailyProbeFile);
  }
}

}  // namespace qz
