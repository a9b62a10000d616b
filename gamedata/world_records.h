// The world state files the maintenance program reads and writes:
// NUKEM.QZ, SHIP.QZ, PRISON.QZ, INFORM.QZ and MESSAGES.QZ.
//
// Each record's field list gives its layout (gamedata/bytes.h); texts keep
// their raw bytes. Positions store X before Y.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gamedata/bytes.h"

namespace qz {

struct Platform;

// ---- NUKEM.QZ: records 0 to 19. Record 0 is Nukem, 1 to 19 the thumpers,
// kept packed at the front.
inline constexpr size_t kNukemSlotSize = 4;
inline constexpr uint32_t kNukemRecords = 20;
inline constexpr uint8_t kNukemState = 4;       // State of record 0
inline constexpr uint8_t kThumperStanding = 1;  // State of a planted thumper

struct NukemSlot {
  uint8_t State = 0;
  uint8_t X = 0;
  uint8_t Y = 0;
  uint8_t Level = 0;
  bool operator==(const NukemSlot&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, NukemSlot>& r) {
  io.Field(0, r.State);
  io.Field(1, r.X);
  io.Field(2, r.Y);
  io.Field(3, r.Level);
}
static_assert(LayoutSize<NukemSlot>() == kNukemSlotSize);

NukemSlot DecodeNukemSlot(std::span<const uint8_t> bytes);  // exactly 4 bytes
std::array<uint8_t, kNukemSlotSize> EncodeNukemSlot(const NukemSlot& r);
// Record 0 of a new game: State 4 at the three draws the caller made
// (X 1..24, Y 1..29, Level 1..4). Records 1 to 19 are NukemSlot{}.
NukemSlot NewGameNukemRecord(uint8_t x, uint8_t y, uint8_t level);
// Nukem's place in a new game (QZCONFIG's new game, QZCONV's new NUKEM.QZ),
// drawn afresh: the generator seeded from the time of day, then X, Y and
// Level in that order.
NukemSlot DrawNewGameNukem(Platform& p);

// ---- SHIP.QZ: exactly 10 single bytes, read and written whole.
inline constexpr size_t kShipStateSize = 10;

struct ShipState {
  uint8_t Cyclone1X = 0;
  uint8_t Cyclone1Y = 0;
  uint8_t Cyclone1Level = 0;
  uint8_t Cyclone2X = 0;
  uint8_t Cyclone2Y = 0;
  uint8_t Cyclone2Level = 0;
  uint8_t ShipX = 0;         // carried unchanged
  uint8_t ShipY = 0;         // carried unchanged
  uint8_t OracleMood = 0;    // 0 = calm
  uint8_t LastMaintDay = 0;  // day of the month of the last daily run
  bool operator==(const ShipState&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, ShipState>& s) {
  io.Field(0, s.Cyclone1X);
  io.Field(1, s.Cyclone1Y);
  io.Field(2, s.Cyclone1Level);
  io.Field(3, s.Cyclone2X);
  io.Field(4, s.Cyclone2Y);
  io.Field(5, s.Cyclone2Level);
  io.Field(6, s.ShipX);
  io.Field(7, s.ShipY);
  io.Field(8, s.OracleMood);
  io.Field(9, s.LastMaintDay);
}
static_assert(LayoutSize<ShipState>() == kShipStateSize);

ShipState DecodeShipState(std::span<const uint8_t> bytes);  // exactly 10 bytes
std::array<uint8_t, kShipStateSize> EncodeShipState(const ShipState& s);

// ---- PRISON.QZ: cells 1 to 9, record 0 a zero placeholder.
inline constexpr size_t kPrisonCellSize = 24;
inline constexpr uint32_t kPrisonCells = 9;         // cells 1 to 9
inline constexpr uint32_t kPrisonFileRecords = 10;  // records in the file, placeholder included

struct PrisonCell {
  PString<20> Prisoner;  // empty = free cell
  uint8_t CellLetter = 0;
  int16_t ReleaseDay = 0;  // a DayNumber
  bool operator==(const PrisonCell&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, PrisonCell>& r) {
  io.Field(0, r.Prisoner);
  io.Field(21, r.CellLetter);
  io.Field(22, r.ReleaseDay);
}
static_assert(LayoutSize<PrisonCell>() == kPrisonCellSize);

PrisonCell DecodePrisonCell(std::span<const uint8_t> bytes);  // exactly 24 bytes
std::array<uint8_t, kPrisonCellSize> EncodePrisonCell(const PrisonCell& r);
// Cell n (1 to 9) of a new game: empty, letter 64 + n ('A' to 'I').
PrisonCell NewGamePrisonCell(uint32_t n);

// ---- INFORM.QZ: records 0 to 100. Record 0's Kind is InformNextSlot;
// records 1 to 100 are the ring of notices.
inline constexpr size_t kInformRecordSize = 165;
inline constexpr uint32_t kInformRecords = 101;

struct InformRecord {
  PString<20> Recipient;
  PString<20> ValueText;
  uint8_t Kind = 0;  // in record 0 the next ring slot
  PString<80> Text;
  PString<40> Stamp;  // date text, blank, time text
  bool operator==(const InformRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, InformRecord>& r) {
  io.Field(0, r.Recipient);
  io.Field(21, r.ValueText);
  io.Field(42, r.Kind);
  io.Field(43, r.Text);
  io.Field(124, r.Stamp);
}
static_assert(LayoutSize<InformRecord>() == kInformRecordSize);

InformRecord DecodeInformRecord(std::span<const uint8_t> bytes);  // exactly 165 bytes
std::array<uint8_t, kInformRecordSize> EncodeInformRecord(const InformRecord& r);
// Every record 0 to 100 of a new game: texts empty, Kind 1.
InformRecord NewGameInformRecord();

// ---- MESSAGES.QZ: messages 1 to 50, record 0 a zero placeholder.
inline constexpr size_t kMessageRecordSize = 1705;
inline constexpr uint32_t kMessageRecords = 51;  // placeholder 0 included

struct MessageRecord {
  PString<40> Stamp;  // empty = free slot
  PString<20> From;
  uint8_t FromKind = 0;
  PString<20> To;
  uint8_t MessageKind = 0;
  std::array<PString<80>, 20> Lines;  // line 1 first
  bool operator==(const MessageRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, MessageRecord>& r) {
  io.Field(0, r.Stamp);
  io.Field(41, r.From);
  io.Field(62, r.FromKind);
  io.Field(63, r.To);
  io.Field(84, r.MessageKind);
  io.Field(85, r.Lines);
}
static_assert(LayoutSize<MessageRecord>() == kMessageRecordSize);

MessageRecord DecodeMessageRecord(std::span<const uint8_t> bytes);  // exactly 1705 bytes
std::array<uint8_t, kMessageRecordSize> EncodeMessageRecord(const MessageRecord& r);
// Records 1 to 50 of a new game: every text empty, both kinds 0.
MessageRecord NewGameMessageRecord();

}  // namespace qz
