// What QZVIEW works out from the records, shared by its screens, its plain
// text and its JSON: a player's status and cell, the day's maintenance,
// totals, the names of notice kinds and the player's game-only fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/game_state.h"

namespace qz {

enum class PlayerStatus { Alive, Dead, InPrison };
PlayerStatus StatusOf(const PlayerRecord& r);  // InPrison first, then HitPoints <= 0
std::string_view StatusWord(PlayerStatus s);   // "alive", "dead", "in prison"

// The prison cell holding the player (by name), if any.
const Numbered<PrisonCell>* CellOf(const GameState& g, const PlayerRecord& r);
// The player a cell's inmate names, if any.
const PlayerSlot* PlayerNamed(const GameState& g, std::string_view name);

// Whether the next maintenance run does the daily maintenance: no SHIP.QZ,
// or its day differs from today's day of the month. nullopt when SHIP.QZ is
// there but cannot be read whole.
std::optional<bool> DailyMaintenanceDue(const GameState& g);

struct GameTotals {
  int InUse = 0, Dead = 0, InPrison = 0;
  int64_t Bank = 0, Loans = 0;
  int ThumpersStanding = 0;
};
GameTotals TotalsOf(const GameState& g);

// "kidnapped or escaped" for 12, "deposit interest" for 13, "loan penalty"
// for 14, "loan interest" for 15; "" for the game's own kinds.
std::string_view NoticeKindName(uint8_t kind);

// A field of the player record that only the game interprets.
struct GameField {
  std::string_view Name;
  size_t Offset;
  size_t Size;
};
const std::vector<GameField>& PlayerGameFields();

std::string HexBytes(std::span<const uint8_t> bytes);  // "0A FF 00"

// "3/14/90", the game's own short date of a day number; "" for none.
std::string ShortDate(int16_t day);
// "1990-03-05 09:05"
std::string ReadingText(const ClockReading& r);
// "1990-03-05T09:05:00"
std::string ReadingIso(const ClockReading& r);

// The date of the last maintenance, "1992-06-10": the latest day on or
// before `now` whose day of the month is `day`; "" when there is none.
std::string LastMaintenanceDate(const ClockReading& now, uint8_t day);

// The players standing on a map cell (level 1 to 5).
std::vector<const PlayerSlot*> PlayersAt(const GameState& g, int level, int x, int y);

}  // namespace qz
