// The maintenance program's halts, shared by MAINTQZ, which ends with them,
// and QZVIEW, which says which of them a game would give: the codes (the
// board's script tests them; 0 means the game may be played), their
// messages, the run-time error messages, and the halt a reading of the
// configuration gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "gamedata/config_file.h"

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

// The message line of a halt code; empty for a code without one.
[[nodiscard]] std::string_view HaltMessage(uint16_t code);
// The message line of a run-time error code ("Unknown Error" for others).
[[nodiscard]] std::string_view RunTimeErrorMessage(uint16_t code);

// The halt the maintenance program ends with for this reading of
// QZCONFIG.DAT: 1 when the file is missing, 2, 3 or 4 for line 2, 5 or 7 not
// a number; kHaltComplete when it can work with the settings.
[[nodiscard]] uint16_t HaltOfConfigReading(const MaintConfigReading& reading);

}  // namespace qz
