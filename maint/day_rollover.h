// Whether the daily maintenance is due, and the stamp of a complete run: the
// day of the month in the last byte of SHIP.QZ.
#pragma once

#include "gamedata/world_records.h"
#include "maint/run_state.h"

namespace qz {

// Sets DailyDue from SHIP.QZ's LastMaintDay and today's day of the month;
// creates SHIP.QZ with fresh cyclones when it is missing (a daily run). Any
// command-line argument makes the run daily. A SHIP.QZ shorter than 10 bytes
// raises run-time error 100.
void CheckDailyDue(MaintRun& run);

// Reads SHIP.QZ again, sets LastMaintDay to the day of the month last read by
// BuildDateTexts and writes the 10 bytes back. When the run did the daily
// work or the stamp changes, everything the run changed is flushed to the
// disk first (FlushRunChanges) and the stamp right after it is written.
void StampMaintenanceDay(MaintRun& run);

// Flushes every file the run noted as changed, then the directory when the
// run created a file: after it a power cut loses nothing the run wrote.
void FlushRunChanges(MaintRun& run);

// The 10 bytes of SHIP.QZ, read and written whole; `flush` puts them on the
// disk before the file is closed.
ShipState ReadShipFile(Platform& p);
void WriteShipFile(Platform& p, const ShipState& ship, bool flush = false);

}  // namespace qz
