// What of the game may leave it: the facts the web site (html_site.h) and
// the bulletins (bulletin.h) show the board's callers. A caller sees here
// what a player sees in the game: each player's handle, level, race,
// whether alive, whether in the Hydrite Prison and how many days since the
// last visit; the prison's cells and inmates; the public message board; the
// news log; the world (Nukem, the thumpers, the cyclones, the ship, the
// Oracle, the maps); totals. Never a password, a player's real name, a
// player's bank balance or loan, a personal notice of the inform board, or
// a field only the game interprets; of the configuration only the complex's
// name and the sysop's handle and real name, which the sysop set to be shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/check.h"
#include "view/game_state.h"

namespace qz {

// The public name of each column of the standings, in order.
inline constexpr std::array<std::string_view, 6> kStandingColumns = {
    "Handle", "Level", "Race", "Alive", "In prison", "Days away"};

struct Standing {
  uint32_t Slot = 0;   // only to tell players apart; never shown
  std::string Handle;  // code page 437
  int Level = 0;
  std::string Race;
  bool Alive = false;
  bool InPrison = false;
  std::optional<std::string> ReleaseDate;  // "1992-06-11" when held in a cell with a date
  // Days since the last visit: nullopt when the player never came (no day
  // stamped), or the day lies after today or today is unknown.
  std::optional<int> DaysAway;
};

// The players in use, highest level first, then by handle.
std::vector<Standing> Standings(const GameState& g);
// The texts of a standing's cells, in the order of kStandingColumns.
std::array<std::string, 6> StandingTexts(const Standing& s);

struct PublicCell {
  uint32_t Number = 0;
  char Letter = ' ';
  std::string Inmate;       // empty for a free cell
  std::string ReleaseDate;  // "1992-06-11", or empty
};
std::vector<PublicCell> PublicPrison(const GameState& g);

// The last `count` lines of the news log, oldest first.
std::vector<std::string> LastNews(const GameState& g, size_t count);
inline constexpr size_t kSiteNewsLines = 100;

// "day 891, Wednesday 10 June 1992"; "an unknown day" before 1990.
std::string TodayText(const GameState& g);

// The index's facts, label and text, in the order shown.
struct PublicFact {
  std::string Id;  // a short name: "players", "nukem", ...
  std::string Label;
  std::string Text;  // code page 437
  int MapLevel = 0;  // 1 to 5: the fact concerns that map
};
std::vector<PublicFact> PublicFacts(const GameState& g, const std::vector<Finding>& findings);

}  // namespace qz
