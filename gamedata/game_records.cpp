/*
 * Turns the game-only records into their exact file bytes and back, and builds the contents of a
 * new game's data files. The Decode and Encode pairs hand their work to the generic field helpers,
 * with each record's size fixed at compile time. One static table gives record size, record count
 * and first real record per file. NewGameFileImage walks that table's count, asks
 * NewGameRecordImage for one record at a time and joins the results; that function picks the
 * NewGame builder by file name and encodes what it returns.
 */
#include "gamedata/game_records.h"

#include <stdexcept>
#include <string>

#include "gamedata/names.h"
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

// The contents come from the struct's member initializers, so changing a default there also
// changes the new-game file.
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
  // A default ItemRecord has 0 here, so this builder must be used for a fresh item. Record 0 of
  // the file doesn't pass through it, being a zero placeholder.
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
  // This file has no placeholder, so its record 0 comes from here and starts with a 1.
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
  // EMAIL1.QZ has first record 0 in the table, so its record 0 reaches this builder instead of
  // being zero-filled like that of EMAIL2.QZ.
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
  // Built on the first call and kept until the program ends, so references and pointers into it
  // stay valid. Keep kDataFileLayoutCount equal to the rows: a surplus row fails to compile, but a
  // lacking one leaves an empty layout at the end.
  static const std::array<DataFileLayout, kDataFileLayoutCount> kLayouts{{
      {kUserFile, static_cast<uint32_t>(kPlayerRecordSize), kPlayerRecords, 0},
      {kNukemFile, static_cast<uint32_t>(kNukemSlotSize), kNukemRecords, 0},
      {kShipFile, 1, static_cast<uint32_t>(kShipStateSize), 0},
      {kPrisonFile, static_cast<uint32_t>(kPrisonCellSize), kPrisonFileRecords, 1},
      {kInformFile, static_cast<uint32_t>(kInformRecordSize), kInformRecords, 0},
      {kMessagesFile, static_cast<uint32_t>(kMessageRecordSize), kMessageRecords, 1},
      {kBasesFile, static_cast<uint32_t>(kBaseRecordSize), kBaseRecords, 1},
      {kTeamsFile, static_cast<uint32_t>(kTeamRecordSize), kTeamRecords, 1},
      {kItemsFile, static_cast<uint32_t>(kItemRecordSize), kItemRecords, 1},
      {kFameFile, static_cast<uint32_t>(kFameRecordSize), kFameRecords, 0},
      {kKrathmorFile, static_cast<uint32_t>(kKrathmorRecordSize), kKrathmorRecords, 0},
      {kEmail1File, static_cast<uint32_t>(kMailIndexRecordSize), kMailIndexRecords, 0},
      {kEmail2File, static_cast<uint32_t>(kMailTextRecordSize), kMailTextRecords, 1},
  }};
  return kLayouts;
}

// The result points into the static table; the caller must not free it.
const DataFileLayout* FindDataFileLayout(std::string_view name) {
  for (const auto& layout : DataFileLayouts())
    if (SameNameIgnoringCase(layout.Name, name)) return &layout;
  return nullptr;
}

// ---- New-game contents

namespace {

template <size_t N>
std::vector<uint8_t> Image(const std::array<uint8_t, N>& bytes) {
  // Encoded arrays differ in type by size; a vector gives the branches below one return type.
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> NewGameRecordImage(std::string_view name, uint32_t n, const NukemSlot& nukem) {
  const DataFileLayout* layout = FindDataFileLayout(name);
  if (layout == nullptr) throw std::logic_error("no layout for " + std::string(name));
  // Must come before the builders: item 0 has to be 13 zero bytes, while the item builder would
  // put 48 in the first.
  if (n < layout->FirstRecord) return std::vector<uint8_t>(layout->RecordSize, 0);
  if (name == kMessagesFile) return Image(EncodeMessageRecord(NewGameMessageRecord()));
  if (name == kEmail1File) return Image(EncodeMailIndexRecord(NewGameMailIndexRecord(n)));
  if (name == kEmail2File) return Image(EncodeMailTextRecord(NewGameMailTextRecord()));
  // The drawn slot goes into record 0; for other files the argument has no effect.
  if (name == kNukemFile) return Image(EncodeNukemSlot(n == 0 ? nukem : NukemSlot{}));
  if (name == kItemsFile) return Image(EncodeItemRecord(NewGameItemRecord()));
  if (name == kFameFile) return Image(EncodeFameRecord(NewGameFameRecord()));
  if (name == kInformFile) return Image(EncodeInformRecord(NewGameInformRecord()));
  if (name == kPrisonFile) return Image(EncodePrisonCell(NewGamePrisonCell(n)));
  if (name == kBasesFile) return Image(EncodeBaseRecord(NewGameBaseRecord()));
  if (name == kTeamsFile) return Image(EncodeTeamRecord(NewGameTeamRecord()));
  if (name == kKrathmorFile) return Image(EncodeKrathmorRecord(NewGameKrathmorRecord()));
  if (name == kUserFile) return Image(EncodePlayerRecord(NewGamePlayerRecord()));
  // SHIP.QZ ends here: it has a layout but no builder above.
  throw std::logic_error("no new-game content for " + std::string(name));
}

std::vector<uint8_t> NewGameFileImage(std::string_view name, const NukemSlot& nukem) {
  const DataFileLayout* layout = FindDataFileLayout(name);
  if (layout == nullptr) throw std::logic_error("no layout for " + std::string(name));
  std::vector<uint8_t> file;
  file.reserve(layout->FileSize());
  // Starts at 0 so that placeholders take up their space and record n begins at n * RecordSize.
  // For ITEMS.QZ, item 1 begins at byte 13 and the whole file is 13 * 301 = 3913 bytes.
  for (uint32_t n = 0; n < layout->RecordCount; ++n) {
    const std::vector<uint8_t> record = NewGameRecordImage(name, n, nukem);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

}  // namespace qz
