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
// Checks every data file that exists for the exact size of its layout and
// shows a status line for each one that does not fit. Never halts, writes
// nothing to the news log.
void CheckDataFileSizes(MaintRun& run);

}  // namespace qz
