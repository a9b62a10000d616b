#include "gamedata/world_records.h"

#include <stdexcept>
#include <string>

namespace qz {

// ---- NUKEM.QZ

NukemSlot DecodeNukemSlot(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kNukemSlotSize, "Nukem slot");
  FieldReader f(bytes);
  NukemSlot r;
  r.State = f.U8(0);
  r.X = f.U8(1);
  r.Y = f.U8(2);
  r.Level = f.U8(3);
  return r;
}

std::array<uint8_t, kNukemSlotSize> EncodeNukemSlot(const NukemSlot& r) {
  std::array<uint8_t, kNukemSlotSize> out{};
  FieldWriter f(out);
  f.U8(0, r.State);
  f.U8(1, r.X);
  f.U8(2, r.Y);
  f.U8(3, r.Level);
  return out;
}

NukemSlot NewGameNukemRecord(uint8_t x, uint8_t y, uint8_t level) {
  return NukemSlot{kNukemState, x, y, level};
}

// ---- SHIP.QZ

ShipState DecodeShipState(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kShipStateSize, "ship state");
  FieldReader f(bytes);
  ShipState s;
  s.Cyclone1X = f.U8(0);
  s.Cyclone1Y = f.U8(1);
  s.Cyclone1Level = f.U8(2);
  s.Cyclone2X = f.U8(3);
  s.Cyclone2Y = f.U8(4);
  s.Cyclone2Level = f.U8(5);
  s.ShipX = f.U8(6);
  s.ShipY = f.U8(7);
  s.OracleMood = f.U8(8);
  s.LastMaintDay = f.U8(9);
  return s;
}

std::array<uint8_t, kShipStateSize> EncodeShipState(const ShipState& s) {
  std::array<uint8_t, kShipStateSize> out{};
  FieldWriter f(out);
  f.U8(0, s.Cyclone1X);
  f.U8(1, s.Cyclone1Y);
  f.U8(2, s.Cyclone1Level);
  f.U8(3, s.Cyclone2X);
  f.U8(4, s.Cyclone2Y);
  f.U8(5, s.Cyclone2Level);
  f.U8(6, s.ShipX);
  f.U8(7, s.ShipY);
  f.U8(8, s.OracleMood);
  f.U8(9, s.LastMaintDay);
  return out;
}

// ---- PRISON.QZ

PrisonCell DecodePrisonCell(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kPrisonCellSize, "prison cell");
  FieldReader f(bytes);
  PrisonCell r;
  r.Prisoner = f.Str<20>(0);
  r.CellLetter = f.U8(21);
  r.ReleaseDay = f.I16(22);
  return r;
}

std::array<uint8_t, kPrisonCellSize> EncodePrisonCell(const PrisonCell& r) {
  std::array<uint8_t, kPrisonCellSize> out{};
  FieldWriter f(out);
  f.Str(0, r.Prisoner);
  f.U8(21, r.CellLetter);
  f.I16(22, r.ReleaseDay);
  return out;
}

PrisonCell NewGamePrisonCell(uint32_t n) {
  PrisonCell r;
  r.CellLetter = static_cast<uint8_t>(64 + n);
  return r;
}

// ---- INFORM.QZ

InformRecord DecodeInformRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kInformRecordSize, "inform record");
  FieldReader f(bytes);
  InformRecord r;
  r.Recipient = f.Str<20>(0);
  r.ValueText = f.Str<20>(21);
  r.Kind = f.U8(42);
  r.Text = f.Str<80>(43);
  r.Stamp = f.Str<40>(124);
  return r;
}

std::array<uint8_t, kInformRecordSize> EncodeInformRecord(const InformRecord& r) {
  std::array<uint8_t, kInformRecordSize> out{};
  FieldWriter f(out);
  f.Str(0, r.Recipient);
  f.Str(21, r.ValueText);
  f.U8(42, r.Kind);
  f.Str(43, r.Text);
  f.Str(124, r.Stamp);
  return out;
}

InformRecord NewGameInformRecord() {
  InformRecord r;
  r.Kind = 1;
  return r;
}

// ---- MESSAGES.QZ

MessageRecord DecodeMessageRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kMessageRecordSize, "message record");
  FieldReader f(bytes);
  MessageRecord r;
  r.Stamp = f.Str<40>(0);
  r.From = f.Str<20>(41);
  r.FromKind = f.U8(62);
  r.To = f.Str<20>(63);
  r.MessageKind = f.U8(84);
  r.Lines = f.Strs<80, 20>(85);
  return r;
}

std::array<uint8_t, kMessageRecordSize> EncodeMessageRecord(const MessageRecord& r) {
  std::array<uint8_t, kMessageRecordSize> out{};
  FieldWriter f(out);
  f.Str(0, r.Stamp);
  f.Str(41, r.From);
  f.U8(62, r.FromKind);
  f.Str(63, r.To);
  f.U8(84, r.MessageKind);
  f.Strs(85, r.Lines);
  return out;
}

MessageRecord NewGameMessageRecord() { return MessageRecord{}; }

}  // namespace qz
