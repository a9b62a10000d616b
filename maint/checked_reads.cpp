/*
 * Turns a failed reading into a raised halt, so a caller that gets control back holds values it
 * can use.
 */
#include "maint/checked_reads.h"

#include "maint/halt_codes.h"
#include "platform/run_end.h"

namespace qz {

MaintConfig ReadConfigChecked(Platform& p) {
  const MaintConfigReading r = ReadMaintConfig(p);
  if (r.Missing) RaiseHalt(kHaltConfigMissing);
  // Set before the number lines are judged, so a halt raised below already reports through the
  // configured output.
  if (r.VideoRead) p.screen.SetDirectVideo(r.Config.DirectVideo);
  switch (r.BadNumberLine) {
    case 0: break;
    case 2: RaiseHalt(kHaltBadHoursBetweenCalls);
    case 5: RaiseHalt(kHaltBadMinutesPerPlayer);
    // RaiseHalt does not return, so no case falls into the next.
    default: RaiseHalt(kHaltBadCombatDelay);
  }
  return r.Config;
}

void ReadClockChecked(Platform& p, Calendar& cal) {
  if (!ReadClock(p, cal)) RaiseHalt(kHaltInvalidDate);
}

void FindPrisonCellChecked(const MapGrid& grid, uint8_t& prisonX, uint8_t& prisonY) {
  if (!FindPrisonCell(grid, prisonX, prisonY)) RaiseHalt(kHaltPrisonMissing);
}

}  // namespace qz
