// The players and the prison cells as QZPLAYER reads them for a change, and
// how a command line's NAME or SLOT finds a player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "platform/platform.h"
#include "view/game_state.h"

namespace qz {

// Slots 1 to 100 of USERFILE.QZ, read whole through p.files (run-time error
// 2 when the file is missing, 100 when it is shorter than 101 records).
std::vector<PlayerSlot> ReadPlayerSlots(Platform& p);
// Cells 1 to 9 of PRISON.QZ, the same way.
std::vector<Numbered<PrisonCell>> ReadPrisonCells(Platform& p);

// "12" (1 to 100, digits only) is a slot; anything else is a name.
std::optional<uint32_t> SlotNumberOf(std::string_view word);

// A command line's text as the game spells names: UTF-8 characters become
// their code page 437 bytes ('?' when it lacks them); other bytes pass.
std::string ArgumentToCp437(std::string_view text);

// The player a word names among `slots` (those in use): the slot it gives, or
// the one slot whose Name equals it with letter case ignored. Otherwise ends
// the run with status kPlayerStatusNoPlayer: a free slot, an unknown name
// (with the names that come close), or a name in more than one slot.
const PlayerSlot& FindPlayer(const std::vector<PlayerSlot>& slots, std::string_view word);

// "slot 5 JAILBIRD", the name as UTF-8.
std::string PlayerLabel(const PlayerSlot& s);

// The cells holding a player of that name (the name as the game wrote it,
// byte for byte).
std::vector<const Numbered<PrisonCell>*> CellsHolding(
    const std::vector<Numbered<PrisonCell>>& cells, const PlayerRecord& player);

// Ends the run with one of QZPLAYER's statuses and the sentence that says why.
[[noreturn]] void Refuse(int status, std::string why);

}  // namespace qz
