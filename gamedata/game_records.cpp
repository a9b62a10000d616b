#include "gamedata/game_records.h"

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"

#include <stdexcept>
#include <string>

namespace qz {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

// ---- BASES.QZ

BaseRecord DecodeBaseRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kBaseRecordSize, "base record");
  FieldReader f(bytes);
  BaseRecord r;
  r.Attr0 = f.Str<20>(0);
  r.Attr21 = f.U8(21);
  r.Attr22 = f.U8(22);
  r.Attr23 = f.U8(23);
  r.Attr24 = f.I16(24);
  r.Attr26 = f.U8(26);
  r.Attr27 = f.I16(27);
  r.Attr29 = f.Str<2>(29);
  r.Attr32 = f.Str<20>(32);
  r.Attr53 = f.U8(53);
  r.Attr54 = f.U8(54);
  return r;
}

std::array<uint8_t, kBaseRecordSize> EncodeBaseRecord(const BaseRecord& r) {
  std::array<uint8_t, kBaseRecordSize> out{};
  FieldWriter f(out);
  f.Str(0, r.Attr0);
  f.U8(21, r.Attr21);
  f.U8(22, r.Attr22);
  f.U8(23, r.Attr23);
  f.I16(24, r.Attr24);
  f.U8(26, r.Attr26);
  f.I16(27, r.Attr27);
  f.Str(29, r.Attr29);
  f.Str(32, r.Attr32);
  f.U8(53, r.Attr53);
  f.U8(54, r.Attr54);
  return out;
}

BaseRecord NewGameBaseRecord() { return BaseRecord{}; }

// ---- TEAMS.QZ

TeamRecord DecodeTeamRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kTeamRecordSize, "team record");
  FieldReader f(bytes);
  TeamRecord r;
  r.Attr0 = f.Str<20>(0);
  r.Attr21 = f.Str<20>(21);
  r.Attr42 = f.Str<10>(42);
  return r;
}

std::array<uint8_t, kTeamRecordSize> EncodeTeamRecord(const TeamRecord& r) {
  std::array<uint8_t, kTeamRecordSize> out{};
  FieldWriter f(out);
  f.Str(0, r.Attr0);
  f.Str(21, r.Attr21);
  f.Str(42, r.Attr42);
  return out;
}

TeamRecord NewGameTeamRecord() { return TeamRecord{}; }

// ---- ITEMS.QZ

ItemRecord DecodeItemRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kItemRecordSize, "item record");
  FieldReader f(bytes);
  ItemRecord r;
  r.Attr0 = f.U8(0);
  r.Attr1 = f.I32(1);
  r.Attr5 = f.U8(5);
  r.Attr6 = f.U8(6);
  r.Attr7 = f.U8(7);
  r.Attr8 = f.U8(8);
  r.Attr9 = f.I16(9);
  r.Attr11 = f.I16(11);
  return r;
}

std::array<uint8_t, kItemRecordSize> EncodeItemRecord(const ItemRecord& r) {
  std::array<uint8_t, kItemRecordSize> out{};
  FieldWriter f(out);
  f.U8(0, r.Attr0);
  f.I32(1, r.Attr1);
  f.U8(5, r.Attr5);
  f.U8(6, r.Attr6);
  f.U8(7, r.Attr7);
  f.U8(8, r.Attr8);
  f.I16(9, r.Attr9);
  f.I16(11, r.Attr11);
  return out;
}

ItemRecord NewGameItemRecord() {
  ItemRecord r;
  r.Attr0 = 48;
  return r;
}

// ---- FAME.QZ

FameRecord DecodeFameRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kFameRecordSize, "hall of fame record");
  FieldReader f(bytes);
  FameRecord r;
  r.Fame1Value = f.I32(0);
  r.Fame1Name = f.Str<20>(4);
  r.Fame2Value = f.I32(25);
  r.Fame2Name = f.Str<20>(29);
  r.Fame3Value = f.U8(50);
  r.Fame3Name = f.Str<20>(51);
  r.Fame4Value = f.I16(72);
  r.Fame4Name = f.Str<20>(74);
  r.Fame5Value = f.U8(95);
  r.Fame5Name = f.Str<20>(96);
  r.Fame6Value = f.U8(117);
  r.Fame6Name = f.Str<20>(118);
  r.Fame7Value = f.I16(139);
  r.Fame7Name = f.Str<20>(141);
  r.Fame8Value = f.I32(162);
  r.Fame8Name = f.Str<20>(166);
  r.Fame9Value = f.I32(187);
  r.Fame9Name = f.Str<20>(191);
  r.FameLines = f.Strs<80, 10>(212);
  return r;
}

std::array<uint8_t, kFameRecordSize> EncodeFameRecord(const FameRecord& r) {
  std::array<uint8_t, kFameRecordSize> out{};
  FieldWriter f(out);
  f.I32(0, r.Fame1Value);
  f.Str(4, r.Fame1Name);
  f.I32(25, r.Fame2Value);
  f.Str(29, r.Fame2Name);
  f.U8(50, r.Fame3Value);
  f.Str(51, r.Fame3Name);
  f.I16(72, r.Fame4Value);
  f.Str(74, r.Fame4Name);
  f.U8(95, r.Fame5Value);
  f.Str(96, r.Fame5Name);
  f.U8(117, r.Fame6Value);
  f.Str(118, r.Fame6Name);
  f.I16(139, r.Fame7Value);
  f.Str(141, r.Fame7Name);
  f.I32(162, r.Fame8Value);
  f.Str(166, r.Fame8Name);
  f.I32(187, r.Fame9Value);
  f.Str(191, r.Fame9Name);
  f.Strs(212, r.FameLines);
  return out;
}

FameRecord NewGameFameRecord() { return FameRecord{}; }

// ---- KRATHMOR.QZ

KrathmorRecord DecodeKrathmorRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kKrathmorRecordSize, "Krathmor record");
  FieldReader f(bytes);
  KrathmorRecord r;
  r.Attr0 = f.U8(0);
  r.Attr1 = f.Str<20>(1);
  r.Attr22 = f.Str<40>(22);
  return r;
}

std::array<uint8_t, kKrathmorRecordSize> EncodeKrathmorRecord(const KrathmorRecord& r) {
  std::array<uint8_t, kKrathmorRecordSize> out{};
  FieldWriter f(out);
  f.U8(0, r.Attr0);
  f.Str(1, r.Attr1);
  f.Str(22, r.Attr22);
  return out;
}

KrathmorRecord NewGameKrathmorRecord() {
  KrathmorRecord r;
  r.Attr0 = 1;
  return r;
}

// ---- EMAIL1.QZ

MailIndexRecord DecodeMailIndexRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kMailIndexRecordSize, "e-mail index record");
  FieldReader f(bytes);
  MailIndexRecord r;
  r.Attr0 = f.Str<20>(0);
  r.Attr21 = f.Str<20>(21);
  r.Attr42 = f.Str<20>(42);
  r.Attr63 = f.Str<40>(63);
  r.Attr104 = f.U8(104);
  r.Attr105 = f.U8(105);
  r.Attr106 = f.I16(106);
  return r;
}

std::array<uint8_t, kMailIndexRecordSize> EncodeMailIndexRecord(const MailIndexRecord& r) {
  std::array<uint8_t, kMailIndexRecordSize> out{};
  FieldWriter f(out);
  f.Str(0, r.Attr0);
  f.Str(21, r.Attr21);
  f.Str(42, r.Attr42);
  f.Str(63, r.Attr63);
  f.U8(104, r.Attr104);
  f.U8(105, r.Attr105);
  f.I16(106, r.Attr106);
  return out;
}

MailIndexRecord NewGameMailIndexRecord(uint32_t recordNumber) {
  MailIndexRecord r;
  r.Attr104 = recordNumber == 0 ? 1 : 0;
  return r;
}

// ---- EMAIL2.QZ

MailTextRecord DecodeMailTextRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kMailTextRecordSize, "e-mail text record");
  FieldReader f(bytes);
  MailTextRecord r;
  r.Lines = f.Strs<80, 20>(0);
  return r;
}

std::array<uint8_t, kMailTextRecordSize> EncodeMailTextRecord(const MailTextRecord& r) {
  std::array<uint8_t, kMailTextRecordSize> out{};
  FieldWriter f(out);
  f.Strs(0, r.Lines);
  return out;
}

MailTextRecord NewGameMailTextRecord() { return MailTextRecord{}; }

// ---- The table of data files

const std::array<DataFileLayout, kDataFileLayoutCount>& DataFileLayouts() {
  static const std::array<DataFileLayout, kDataFileLayoutCount> kLayouts{{
      {"USERFILE.QZ", static_cast<uint32_t>(kPlayerRecordSize), kPlayerRecords, 0},
      {"NUKEM.QZ", static_cast<uint32_t>(kNukemSlotSize), kNukemRecords, 0},
      {"SHIP.QZ", 1, static_cast<uint32_t>(kShipStateSize), 0},
      {"PRISON.QZ", static_cast<uint32_t>(kPrisonCellSize), kPrisonFileRecords, 1},
      {"INFORM.QZ", static_cast<uint32_t>(kInformRecordSize), kInformRecords, 0},
      {"MESSAGES.QZ", static_cast<uint32_t>(kMessageRecordSize), kMessageRecords, 1},
      {"BASES.QZ", static_cast<uint32_t>(kBaseRecordSize), kBaseRecords, 1},
      {"TEAMS.QZ", static_cast<uint32_t>(kTeamRecordSize), kTeamRecords, 1},
      {"ITEMS.QZ", static_cast<uint32_t>(kItemRecordSize), kItemRecords, 1},
      {"FAME.QZ", static_cast<uint32_t>(kFameRecordSize), kFameRecords, 0},
      {"KRATHMOR.QZ", static_cast<uint32_t>(kKrathmorRecordSize), kKrathmorRecords, 0},
      {"EMAIL1.QZ", static_cast<uint32_t>(kMailIndexRecordSize), kMailIndexRecords, 0},
      {"EMAIL2.QZ", static_cast<uint32_t>(kMailTextRecordSize), kMailTextRecords, 1},
  }};
  return kLayouts;
}

const DataFileLayout* FindDataFileLayout(std::string_view name) {
  for (const auto& layout : DataFileLayouts())
    if (SameNameIgnoringCase(layout.Name, name)) return &layout;
  return nullptr;
}

}  // namespace qz
