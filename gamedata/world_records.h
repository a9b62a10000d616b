// The world state files the maintenance program reads and writes:
// NUKEM.QZ, SHIP.QZ, PRISON.QZ, INFORM.QZ and MESSAGES.QZ.
//
// Every record is decoded and encoded field by field at its offset; texts
// keep their raw bytes. Positions store X before Y.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gamedata/bytes.h"

namespace qz {

// ---- NUKEM.QZ: records 0 to 19. Record 0 is Nukem, 1 to 19 the thumpers,
// kept packed at the front.
inline constexpr size_t kNukemSlotSize = 4;
inline constexpr uint32_t kNukemRecords = 20;
inline constexpr uint8_t kNukemState = 4;         // State of record 0
inline constexpr uint8_t kThumperStanding = 1;    // State of a planted thumper

struct NukemSlot {
  uint8_t State = 0;  // 0
  uint8_t X = 0;      // 1
  uint8_t Y = 0;      // 2
  uint8_t Level = 0;  // 3
  bool operator==(const NukemSlot&) const = default;
};

NukemSlot DecodeNukemSlot(std::span<const uint8_t> bytes);  // exactly 4 bytes
std::array<uint8_t, kNukemSlotSize> EncodeNukemSlot(const NukemSlot& r);
// Record 0 of a new game: State 4 at the three draws the caller made
// (X 1..24, Y 1..29, Level 1..4). Records 1 to 19 are NukemSlot{}.
NukemSlot NewGameNukemRecord(uint8_t x, uint8_t y, uint8_t level);

// ---- SHIP.QZ: exactly 10 single bytes, read and written whole.
inline constexpr size_t kShipStateSize = 10;

struct ShipState {
  uint8_t Cyclone1X = 0;      // 0
  uint8_t Cyclone1Y = 0;      // 1
  uint8_t Cyclone1Level = 0;  // 2
  uint8_t Cyclone2X = 0;      // 3
  uint8_t Cyclone2Y = 0;      // 4
  uint8_t Cyclone2Level = 0;  // 5
  uint8_t ShipX = 0;          // 6, carried unchanged
  uint8_t ShipY = 0;          // 7, carried unchanged
  uint8_t OracleMood = 0;     // 8, 0 = calm
  uint8_t LastMaintDay = 0;   // 9, day of the month of the last daily run
  bool operator==(const ShipState&) const = default;
};

ShipState DecodeShipState(std::span<const uint8_t> bytes);  // exactly 10 bytes
std::array<uint8_t, kShipStateSize> EncodeShipState(const ShipState& s);

// ---- PRISON.QZ: cells 1 to 9, record 0 a zero placeholder.
inline constexpr size_t kPrisonCellSize = 24;
inline constexpr uint32_t kPrisonCells = 9;         // cells 1 to 9
inline constexpr uint32_t kPrisonFileRecords = 10;  // records in the file, placeholder included

struct PrisonCell {
  PString<20> Prisoner;    // 0; empty = free cell
  uint8_t CellLetter = 0;  // 21
  int16_t ReleaseDay = 0;  // 22, a DayNumber
  bool operator==(const PrisonCell&) const = default;
};

PrisonCell DecodePrisonCell(std::span<const uint8_t> bytes);  // exactly 24 bytes
std::array<uint8_t, kPrisonCellSize> EncodePrisonCell(const PrisonCell& r);
// Cell n (1 to 9) of a new game: empty, letter 64 + n ('A' to 'I').
PrisonCell NewGamePrisonCell(uint32_t n);

// ---- INFORM.QZ: records 0 to 100. Record 0's Kind is InformNextSlot;
// records 1 to 100 are the ring of notices.
inline constexpr size_t kInformRecordSize = 165;
inline constexpr uint32_t kInformRecords = 101;

struct InformRecord {
  PString<20> Recipient;  // 0
  PString<20> ValueText;  // 21
  uint8_t Kind = 0;       // 42; in record 0 the next ring slot
  PString<80> Text;       // 43
  PString<40> Stamp;      // 124, date text, blank, time text
  bool operator==(const InformRecord&) const = default;
};

InformRecord DecodeInformRecord(std::span<const uint8_t> bytes);  // exactly 165 bytes
std::array<uint8_t, kInformRecordSize> EncodeInformRecord(const InformRecord& r);
// Every record 0 to 100 of a new game: texts empty, Kind 1.
InformRecord NewGameInformRecord();

// ---- MESSAGES.QZ: messages 1 to 50, record 0 a zero placeholder.
inline constexpr size_t kMessageRecordSize = 1705;
inline constexpr uint32_t kMessageRecords = 51;  // placeholder 0 included

struct MessageRecord {
  PString<40> Stamp;           // 0; empty = free slot
  PString<20> From;            // 41
  uint8_t FromKind = 0;        // 62
  PString<20> To;              // 63
  uint8_t MessageKind = 0;     // 84
  std::array<PString<80>, 20> Lines;  // 85, line 1 first
  bool operator==(const MessageRecord&) const = default;
};

MessageRecord DecodeMessageRecord(std::span<const uint8_t> bytes);  // exactly 1705 bytes
std::array<uint8_t, kMessageRecordSize> EncodeMessageRecord(const MessageRecord& r);
// Records 1 to 50 of a new game: every text empty, both kinds 0.
MessageRecord NewGameMessageRecord();

}  // namespace qz
