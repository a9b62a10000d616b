// QZVIEW --json: the game as one JSON document for scripts and a board's web
// page. The schema is documented, with its version, in docs/qzview-json.md;
// a change that removes or changes the meaning of a member raises
// kJsonSchemaVersion. Texts are UTF-8 from code page 437; day numbers come
// with their dates as ISO text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "view/check.h"
#include "view/game_state.h"

namespace qz {

inline constexpr int kJsonSchemaVersion = 1;

// The sections in document order: summary, config, players, prison,
// notices, messages, news, world, maps, files, check.
const std::vector<std::string_view>& JsonSections();
bool IsJsonSection(std::string_view name);

// The whole document, or (section not empty) its header and that section.
nlohmann::ordered_json GameJson(const GameState& g, const std::vector<Finding>& findings,
                                std::string_view section = {});

// The one player's object, as in the players section (the second form with
// the notices already in ring order).
nlohmann::ordered_json PlayerJson(const GameState& g, const PlayerSlot& s);
nlohmann::ordered_json PlayerJson(const GameState& g, const PlayerSlot& s,
                                  const std::vector<const Numbered<InformRecord>*>& oldestFirst);

}  // namespace qz
