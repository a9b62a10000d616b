// What the maintenance program reads through the data model, with its halts
// for what it cannot work with.
#pragma once

#include <cstdint>
#include <string_view>

#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "gamedata/map_level.h"
#include "platform/platform.h"

namespace qz {

// QZCONFIG.DAT as the maintenance program reads it: halt 1 when it is
// missing, halt 2, 3 or 4 for line 2, 5 or 7 not a number, the first in line
// order. Line 1's video output goes to the screen as soon as it is read.
MaintConfig ReadConfigChecked(Platform& p);

// The clock's reading and Today; halt 6 for a date the day count cannot hold.
void ReadClockChecked(Platform& p, Calendar& cal);

// The prison's cell of a level; halt 28 when the level has none.
// Each halt carries its line for standard error (RunEnd::Detail): the file
// or setting, and the cause.
void FindPrisonCellChecked(const MapGrid& grid, uint8_t& prisonX, uint8_t& prisonY,
                           std::string_view mapName = "map level 3");

}  // namespace qz
