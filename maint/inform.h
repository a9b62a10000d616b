// The inform board, INFORM.QZ: the game's mailbox of short personal notices.
//
// Record 0 is the header; its Kind byte holds InformNextSlot, the ring slot
// (1 to 100) the next notice takes. Records 1 to 100 are the ring: a notice
// overwrites the slot named by InformNextSlot, which then advances, 100
// being followed by 1.
//
// A batch (the bank) opens the board once, posts its notices and closes it,
// so the header is read once and written once. PostInform is a batch of one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gamedata/player_record.h"
#include "maint/run_state.h"
#include "platform/files.h"

namespace qz {

// Notice kinds the maintenance program posts.
inline constexpr uint8_t kNoticeHydrites = 12;      // kidnapping or escape
inline constexpr uint8_t kNoticeDeposit = 13;       // deposit interest
inline constexpr uint8_t kNoticeLoanPenalty = 14;   // loan past its grace days
inline constexpr uint8_t kNoticeLoanInterest = 15;  // loan interest

inline constexpr uint8_t kInformFirstSlot = 1;
inline constexpr uint8_t kInformLastSlot = 100;

struct InformBoard {
  std::unique_ptr<RecordFile> File;  // INFORM.QZ, 165-byte records
  uint8_t InformNextSlot = kInformFirstSlot;
};

// Opens INFORM.QZ and reads InformNextSlot from the header. A header holding
// a slot outside 1 to 100 (a damaged file) starts the ring again at slot 1.
InformBoard OpenInformBoard(MaintRun& run);

// Writes a whole notice at InformNextSlot, stamped with DateText + " " +
// TimeText of run.Cal as they stand, and advances the slot.
void PostNotice(MaintRun& run, InformBoard& board, std::string_view recipient,
                std::string_view valueText, uint8_t kind, std::string_view text);

// Writes the header (empty texts, Kind = InformNextSlot) and closes the file.
void CloseInformBoard(InformBoard& board);

// What a single notice says. The maintenance program's own notices give only
// the kind and the recipient.
struct InformPost {
  uint8_t Kind = 0;
  std::string_view RecipientName{};
  std::string_view SecondText{};  // the notice's ValueText
  // The notice's Text is empty unless WithText is 1; then it is built from
  // Variant, Amount and the player record in memory with the name tables:
  // 1 and 2 a weapon with its ammunition and rounds, 3 the armour and its
  // hits, 4 to 11 an item slot, 12 Amount in crystals, any other nothing.
  uint8_t WithText = 0;
  uint8_t Variant = 0;
  int32_t Amount = 0;
};

// A single notice: BuildDateTexts, then open, post and close. `current` is
// the player record in memory, read only for a Text of WithText = 1.
void PostInform(MaintRun& run, const InformPost& post, const PlayerRecord& current);

}  // namespace qz
