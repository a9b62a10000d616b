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
// BuildDateTexts and writes the 10 bytes back. In a daily run this is the
// last change of the day's transaction, which the driver commits next: the
// stamp and the day's work reach the disk together or not at all. A
// per-play run writes back the stamp it found and flushes nothing.
void StampMaintenanceDay(MaintRun& run);

// The 10 bytes of SHIP.QZ, read and written whole.
ShipState ReadShipFile(Platform& p);
void WriteShipFile(Platform& p, const ShipState& ship);

}  // namespace qz
