/*
 * Converts the five world state records to and from fixed-size byte images and builds the starting
 * records of a new game. Each Decode and Encode pair relies on the record's Fields list in the
 * header, so offsets are changed there and not here. Only DrawNewGameNukem needs the platform, for
 * its random numbers; the other functions work from their arguments alone.
 */
#include "gamedata/world_records.h"

#include "platform/platform.h"
#include "platform/random.h"

namespace qz {

// ---- NUKEM.QZ

NukemSlot DecodeNukemSlot(std::span<const uint8_t> bytes) {
  return DecodeFields<NukemSlot, kNukemSlotSize>(bytes, "Nukem slot");
}

std::array<uint8_t, kNukemSlotSize> EncodeNukemSlot(const NukemSlot& r) {
  return EncodeFields<kNukemSlotSize>(r);
}

NukemSlot NewGameNukemRecord(uint8_t x, uint8_t y, uint8_t level) {
  return NukemSlot{kNukemState, x, y, level};
}

NukemSlot DrawNewGameNukem(Platform& p) {
  // Seeding has to come before the draws. Each draw is its own statement because function
  // arguments are evaluated in an unspecified order, which could swap the values.
  SeedFromTimeOfDay(p);
  // The + 1 moves a draw that starts at 0 to the range 1 to 24.
  const auto x = static_cast<uint8_t>(p.random.Next(24) + 1);
  const auto y = static_cast<uint8_t>(p.random.Next(29) + 1);
  const auto level = static_cast<uint8_t>(p.random.Next(4) + 1);
  return NewGameNukemRecord(x, y, level);
}

// ---- SHIP.QZ

ShipState DecodeShipState(std::span<const uint8_t> bytes) {
  return DecodeFields<ShipState, kShipStateSize>(bytes, "ship state");
}

std::array<uint8_t, kShipStateSize> EncodeShipState(const ShipState& s) {
  return EncodeFields<kShipStateSize>(s);
}

// ---- PRISON.QZ

PrisonCell DecodePrisonCell(std::span<const uint8_t> bytes) {
  return DecodeFields<PrisonCell, kPrisonCellSize>(bytes, "prison cell");
}

std::array<uint8_t, kPrisonCellSize> EncodePrisonCell(const PrisonCell& r) {
  return EncodeFields<kPrisonCellSize>(r);
}

PrisonCell NewGamePrisonCell(uint32_t n) {
  PrisonCell r;
  // n must be 1 to 9: 1 gives 65, 'A', and 9 gives 73, 'I'.
  r.CellLetter = static_cast<uint8_t>(64 + n);
  return r;
}

// ---- INFORM.QZ

InformRecord DecodeInformRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<InformRecord, kInformRecordSize>(bytes, "inform record");
}

std::array<uint8_t, kInformRecordSize> EncodeInformRecord(const InformRecord& r) {
  return EncodeFields<kInformRecordSize>(r);
}

InformRecord NewGameInformRecord() {
  InformRecord r;
  r.Kind = 1;
  return r;
}

// ---- MESSAGES.QZ

MessageRecord DecodeMessageRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<MessageRecord, kMessageRecordSize>(bytes, "message record");
}

std::array<uint8_t, kMessageRecordSize> EncodeMessageRecord(const MessageRecord& r) {
  return EncodeFields<kMessageRecordSize>(r);
}

MessageRecord NewGameMessageRecord() { return MessageRecord{}; }

}  // namespace qz
