// The per-play world step: Nukem and the thumpers of NUKEM.QZ.
#pragma once

#include <array>
#include <cstdint>

#include "gamedata/world_records.h"
#include "maint/run_state.h"

namespace qz {

// Entry 0 is Nukem, entries 1 to 19 the thumper slots, packed at the front.
using ThumperTable = std::array<NukemSlot, kNukemRecords>;

inline constexpr uint16_t kNukemBoredChance = 40;  // RollDie(100) <= 40 moves him
inline constexpr int16_t kNoThumperScore = 1000;
inline constexpr int16_t kLevelPenalty = 5;

// Nearest integer to the straight-line distance, squares and sum in 16 bits.
int16_t MapDistance(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

void ReadThumpers(MaintRun& run, ThumperTable& table);
// One die: a bored Nukem (1 to 40) moves to the thumper of the lowest score,
// distance + 5 per level apart; that thumper is used up and the slots behind
// it move up one place.
void NukemThinks(MaintRun& run, ThumperTable& table);
void WriteThumpers(MaintRun& run, const ThumperTable& table);

}  // namespace qz
