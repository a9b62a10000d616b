/*
 * Wraps three reading steps so that a failure ends the run with a halt code and an explanation,
 * instead of a result the caller must test. ReadConfigChecked relies on RaiseHalt not returning.
 */
#include "maint/checked_reads.h"

#include <cstdio>
#include <string>

#include "gamedata/names.h"
#include "halts/halts.h"
#include "platform/run_end.h"

namespace qz {

MaintConfig ReadConfigChecked(Platform& p) {
  const MaintConfigReading r = ReadMaintConfig(p);
  // The video setting is applied before the halt is decided, so it takes effect even when a bad
  // number then ends the run.
  if (r.VideoRead) p.screen.SetDirectVideo(r.Config.DirectVideo);
  const uint16_t halt = HaltOfConfigReading(r);
  if (halt == kHaltComplete) return r.Config;
  // The line on standard error: the file, or the line and what it holds.
  if (r.Missing) RaiseHalt(halt, WhyNotThere(kConfigFileName, r.Look));
  RaiseHalt(halt, std::string(kConfigFileName) + ": line " + std::to_string(r.BadNumberLine) +
                      " (" +
                      (r.BadNumberLine == 2   ? "hours between calls"
                       : r.BadNumberLine == 5 ? "minutes per player"
                                              : "combat delay") +
                      ") is not a whole number: \"" + r.BadNumberText + "\"");
}

void ReadClockChecked(Platform& p, Calendar& cal) {
  if (ReadClock(p, cal)) return;
  // The clock is read again only to put the date into the message.
  const ClockReading now = p.clock.Now();
  char date[40];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", static_cast<unsigned>(now.Year),
                static_cast<unsigned>(now.Month), static_cast<unsigned>(now.Day));
  RaiseHalt(kHaltInvalidDate, std::string("the system date ") + date +
                                  " lies before 1990, which the day count cannot hold; set "
                                  "the clock");
}

void FindPrisonCellChecked(const MapGrid& grid, uint8_t& prisonX, uint8_t& prisonY,
                           std::string_view mapName) {
  if (!FindPrisonCell(grid, prisonX, prisonY))
    RaiseHalt(kHaltPrisonMissing,
              std::string(mapName) + ": no cell of the Hydrite Prison (terrain code 13)");
}

}  // namespace qz
