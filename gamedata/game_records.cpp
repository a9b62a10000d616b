#include "gamedata/game_records.h"

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "platform/text.h"

namespace qz {
// ---- BASES.QZ

BaseRecord DecodeBaseRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<BaseRecord, kBaseRecordSize>(bytes, "base record");
}

std::array<uint8_t, kBaseRecordSize> EncodeBaseRecord(const BaseRecord& r) {
  return EncodeFields<kBaseRecordSize>(r);
}

BaseRecord NewGameBaseRecord() { return BaseRecord{}; }

// ---- TEAMS.QZ

TeamRecord DecodeTeamRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<TeamRecord, kTeamRecordSize>(bytes, "team record");
}

std::array<uint8_t, kTeamRecordSize> EncodeTeamRecord(const TeamRecord& r) {
  return EncodeFields<kTeamRecordSize>(r);
}

TeamRecord NewGameTeamRecord() { return TeamRecord{}; }

// ---- ITEMS.QZ

ItemRecord DecodeItemRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<ItemRecord, kItemRecordSize>(bytes, "item record");
}

std::array<uint8_t, kItemRecordSize> EncodeItemRecord(const ItemRecord& r) {
  return EncodeFields<kItemRecordSize>(r);
}

ItemRecord NewGameItemRecord() {
  ItemRecord r;
  r.Attr0 = 48;
  return r;
}

// ---- FAME.QZ

FameRecord DecodeFameRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<FameRecord, kFameRecordSize>(bytes, "hall of fame record");
}

std::array<uint8_t, kFameRecordSize> EncodeFameRecord(const FameRecord& r) {
  return EncodeFields<kFameRecordSize>(r);
}

FameRecord NewGameFameRecord() { return FameRecord{}; }

// ---- KRATHMOR.QZ

KrathmorRecord DecodeKrathmorRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<KrathmorRecord, kKrathmorRecordSize>(bytes, "Krathmor record");
}

std::array<uint8_t, kKrathmorRecordSize> EncodeKrathmorRecord(const KrathmorRecord& r) {
  return EncodeFields<kKrathmorRecordSize>(r);
}

KrathmorRecord NewGameKrathmorRecord() {
  KrathmorRecord r;
  r.Attr0 = 1;
  return r;
}

// ---- EMAIL1.QZ

MailIndexRecord DecodeMailIndexRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<MailIndexRecord, kMailIndexRecordSize>(bytes, "e-mail index record");
}

std::array<uint8_t, kMailIndexRecordSize> EncodeMailIndexRecord(const MailIndexRecord& r) {
  return EncodeFields<kMailIndexRecordSize>(r);
}

MailIndexRecord NewGameMailIndexRecord(uint32_t recordNumber) {
  MailIndexRecord r;
  r.Attr104 = recordNumber == 0 ? 1 : 0;
  return r;
}

// ---- EMAIL2.QZ

MailTextRecord DecodeMailTextRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<MailTextRecord, kMailTextRecordSize>(bytes, "e-mail text record");
}

std::array<uint8_t, kMailTextRecordSize> EncodeMailTextRecord(const MailTextRecord& r) {
  return EncodeFields<kMailTextRecordSize>(r);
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
