// What the whole-run tests (every operation failed in turn, a power cut at
// every operation) share: the files a new game holds, the menu keys that
// move down, and the dice of a daily run whose every step writes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "gamedata/names.h"
#include "platform/keyboard.h"

namespace qz {

inline std::set<std::string> NewGameFileNames(bool withShip) {
  std::set<std::string> names = {std::string(kConfigFileName)};
  for (const GameFileEntry& e : kGameFiles) names.insert(std::string(e.Name));
  if (withShip) names.insert(std::string(kShipFile));
  return names;
}

inline std::string Down(int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += kDown;
  return keys;
}

// Nukem stays; a radio message (number 7); the theft hits slot 1 and leaves
// 1000; a kidnapping attempt draws slot 4, who does not escape. The weather
// draws from the fallback.
inline const std::vector<uint16_t> kDailyDice = {100, 1, 7, 1, 1000, 1, 3, 99};

}  // namespace qz
