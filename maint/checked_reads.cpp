#include "maint/checked_reads.h"

#include "halts/halts.h"
#include "platform/run_end.h"

namespace qz {

MaintConfig ReadConfigChecked(Platform& p) {
  const MaintConfigReading r = ReadMaintConfig(p);
  if (r.VideoRead) p.screen.SetDirectVideo(r.Config.DirectVideo);
  if (const uint16_t halt = HaltOfConfigReading(r); halt != kHaltComplete) RaiseHalt(halt);
  return r.Config;
}

void ReadClockChecked(Platform& p, Calendar& cal) {
  if (!ReadClock(p, cal)) RaiseHalt(kHaltInvalidDate);
}

void FindPrisonCellChecked(const MapGrid& grid, uint8_t& prisonX, uint8_t& prisonY) {
  if (!FindPrisonCell(grid, prisonX, prisonY)) RaiseHalt(kHaltPrisonMissing);
}

}  // namespace qz
