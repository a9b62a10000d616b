// The daily world steps of the maintenance run, in the order the driver
// calls them. Each shows its step line and writes the data files it owns.
#pragma once

#include "maint/run_state.h"

namespace qz {

void SweepDead(MaintRun& run);
void BankBusiness(MaintRun& run);
void HydriteChatter(MaintRun& run);
void HydriteTheft(MaintRun& run);
void HydriteKidnap(MaintRun& run);
void UpdateWeather(MaintRun& run);
// Each placement attempt of a cyclone draws an X and a Y (two dice, 106 ms of
// pauses). On a level that is nearly all ground of code 1 the drawing stops
// after this many attempts and the first open cell in file order is taken, so
// a damaged map costs the board seconds, not minutes.
inline constexpr int kCyclonePlacementAttempts = 100;
// Checks every data file that exists for the exact size of its layout and
// shows a status line for each one that does not fit. Never halts, writes
// nothing to the news log.
void CheckDataFileSizes(MaintRun& run);

}  // namespace qz
