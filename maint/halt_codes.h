// The halt codes the maintenance program ends with; their messages are in
// exit_report.h. The board's script tests them: 0 means the game may be played.
#pragma once

#include <cstdint>

namespace qz {

inline constexpr uint16_t kHaltComplete = 0;
inline constexpr uint16_t kHaltConfigMissing = 1;
inline constexpr uint16_t kHaltBadHoursBetweenCalls = 2;
inline constexpr uint16_t kHaltBadMinutesPerPlayer = 3;
inline constexpr uint16_t kHaltBadCombatDelay = 4;
inline constexpr uint16_t kHaltInvalidDate = 6;
inline constexpr uint16_t kHaltMapMissing = 19;
inline constexpr uint16_t kHaltOtherNode = 26;
inline constexpr uint16_t kHaltPrisonMissing = 28;
inline constexpr uint16_t kHaltOldMapFormat = 30;

}  // namespace qz
