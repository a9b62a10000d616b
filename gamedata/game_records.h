// The files only the game interprets (BASES.QZ, TEAMS.QZ, ITEMS.QZ,
// FAME.QZ, KRATHMOR.QZ, EMAIL1.QZ, EMAIL2.QZ), and the table of every data
// file's record layout.
//
// Fields are named Attr plus their byte offset within their record; they are
// carried byte for byte. A new game and the converter build these records.
// Each record's field list gives its layout (gamedata/bytes.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gamedata/bytes.h"
#include "gamedata/world_records.h"

namespace qz {

// ---- BASES.QZ: bases 1 to 30, record 0 a zero placeholder.
inline constexpr size_t kBaseRecordSize = 55;
inline constexpr uint32_t kBaseRecords = 31;

struct BaseRecord {
  PString<20> Attr0;
  uint8_t Attr21 = 0;
  uint8_t Attr22 = 0;
  uint8_t Attr23 = 0;
  int16_t Attr24 = 0;
  uint8_t Attr26 = 0;
  int16_t Attr27 = 0;
  PString<2> Attr29;
  PString<20> Attr32;
  uint8_t Attr53 = 0;
  uint8_t Attr54 = 0;  // the byte added in version .997
  bool operator==(const BaseRecord&) const = default;
};

// Bytes 0 to 53, laid out alike in the .996 record.
template <class IO, class R>
constexpr void BaseFields0To53(IO& io, R& r) {
  io.Field(0, r.Attr0);
  io.Field(21, r.Attr21);
  io.Field(22, r.Attr22);
  io.Field(23, r.Attr23);
  io.Field(24, r.Attr24);
  io.Field(26, r.Attr26);
  io.Field(27, r.Attr27);
  io.Field(29, r.Attr29);
  io.Field(32, r.Attr32);
  io.Field(53, r.Attr53);
}

template <class IO>
constexpr void Fields(IO& io, Walked<IO, BaseRecord>& r) {
  BaseFields0To53(io, r);
  io.Field(54, r.Attr54);
}
static_assert(LayoutSize<BaseRecord>() == kBaseRecordSize);

BaseRecord DecodeBaseRecord(std::span<const uint8_t> bytes);  // exactly 55 bytes
std::array<uint8_t, kBaseRecordSize> EncodeBaseRecord(const BaseRecord& r);
BaseRecord NewGameBaseRecord();  // all empty / 0

// ---- TEAMS.QZ: teams 1 to 10, record 0 a zero placeholder.
inline constexpr size_t kTeamRecordSize = 53;
inline constexpr uint32_t kTeamRecords = 11;

struct TeamRecord {
  PString<20> Attr0;
  PString<20> Attr21;
  PString<10> Attr42;
  bool operator==(const TeamRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, TeamRecord>& r) {
  io.Field(0, r.Attr0);
  io.Field(21, r.Attr21);
  io.Field(42, r.Attr42);
}
static_assert(LayoutSize<TeamRecord>() == kTeamRecordSize);

TeamRecord DecodeTeamRecord(std::span<const uint8_t> bytes);  // exactly 53 bytes
std::array<uint8_t, kTeamRecordSize> EncodeTeamRecord(const TeamRecord& r);
TeamRecord NewGameTeamRecord();  // all empty

// ---- ITEMS.QZ: items 1 to 300, record 0 a zero placeholder.
inline constexpr size_t kItemRecordSize = 13;
inline constexpr uint32_t kItemRecords = 301;

struct ItemRecord {
  uint8_t Attr0 = 0;
  int32_t Attr1 = 0;
  uint8_t Attr5 = 0;
  uint8_t Attr6 = 0;
  uint8_t Attr7 = 0;
  uint8_t Attr8 = 0;
  int16_t Attr9 = 0;
  int16_t Attr11 = 0;
  bool operator==(const ItemRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, ItemRecord>& r) {
  io.Field(0, r.Attr0);
  io.Field(1, r.Attr1);
  io.Field(5, r.Attr5);
  io.Field(6, r.Attr6);
  io.Field(7, r.Attr7);
  io.Field(8, r.Attr8);
  io.Field(9, r.Attr9);
  io.Field(11, r.Attr11);
}
static_assert(LayoutSize<ItemRecord>() == kItemRecordSize);

ItemRecord DecodeItemRecord(std::span<const uint8_t> bytes);  // exactly 13 bytes
std::array<uint8_t, kItemRecordSize> EncodeItemRecord(const ItemRecord& r);
ItemRecord NewGameItemRecord();  // Attr0 48 (the character '0'), the rest 0

// ---- FAME.QZ: the single record 0, the hall of fame.
inline constexpr size_t kFameRecordSize = 1022;
inline constexpr uint32_t kFameRecords = 1;

struct FameRecord {
  int32_t Fame1Value = 0;
  PString<20> Fame1Name;
  int32_t Fame2Value = 0;
  PString<20> Fame2Name;
  uint8_t Fame3Value = 0;
  PString<20> Fame3Name;
  int16_t Fame4Value = 0;
  PString<20> Fame4Name;
  uint8_t Fame5Value = 0;
  PString<20> Fame5Name;
  uint8_t Fame6Value = 0;
  PString<20> Fame6Name;
  int16_t Fame7Value = 0;
  PString<20> Fame7Name;
  int32_t Fame8Value = 0;  // entry added in version .997
  PString<20> Fame8Name;
  int32_t Fame9Value = 0;  // entry added in version .997
  PString<20> Fame9Name;
  std::array<PString<80>, 10> FameLines;
  bool operator==(const FameRecord&) const = default;
};

// Bytes 0 to 161 (entries 1 to 7) have the same layout in the .996 record.
inline constexpr size_t kFameEntries1To7Size = 162;

template <class IO, class R>
constexpr void FameEntries1To7(IO& io, R& r) {
  io.Field(0, r.Fame1Value);
  io.Field(4, r.Fame1Name);
  io.Field(25, r.Fame2Value);
  io.Field(29, r.Fame2Name);
  io.Field(50, r.Fame3Value);
  io.Field(51, r.Fame3Name);
  io.Field(72, r.Fame4Value);
  io.Field(74, r.Fame4Name);
  io.Field(95, r.Fame5Value);
  io.Field(96, r.Fame5Name);
  io.Field(117, r.Fame6Value);
  io.Field(118, r.Fame6Name);
  io.Field(139, r.Fame7Value);
  io.Field(141, r.Fame7Name);
}

template <class IO>
constexpr void Fields(IO& io, Walked<IO, FameRecord>& r) {
  FameEntries1To7(io, r);
  io.Field(kFameEntries1To7Size, r.Fame8Value);
  io.Field(166, r.Fame8Name);
  io.Field(187, r.Fame9Value);
  io.Field(191, r.Fame9Name);
  io.Field(212, r.FameLines);
}
static_assert(LayoutSize<FameRecord>() == kFameRecordSize);

FameRecord DecodeFameRecord(std::span<const uint8_t> bytes);  // exactly 1022 bytes
std::array<uint8_t, kFameRecordSize> EncodeFameRecord(const FameRecord& r);
FameRecord NewGameFameRecord();  // 1022 zero bytes

// ---- KRATHMOR.QZ: the single record 0.
inline constexpr size_t kKrathmorRecordSize = 63;
inline constexpr uint32_t kKrathmorRecords = 1;

struct KrathmorRecord {
  uint8_t Attr0 = 0;
  PString<20> Attr1;
  PString<40> Attr22;
  bool operator==(const KrathmorRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, KrathmorRecord>& r) {
  io.Field(0, r.Attr0);
  io.Field(1, r.Attr1);
  io.Field(22, r.Attr22);
}
static_assert(LayoutSize<KrathmorRecord>() == kKrathmorRecordSize);

KrathmorRecord DecodeKrathmorRecord(std::span<const uint8_t> bytes);  // exactly 63 bytes
std::array<uint8_t, kKrathmorRecordSize> EncodeKrathmorRecord(const KrathmorRecord& r);
KrathmorRecord NewGameKrathmorRecord();  // Attr0 1, the rest empty

// ---- EMAIL1.QZ: records 0 to 50; 1 to 50 go with the same records of EMAIL2.QZ.
inline constexpr size_t kMailIndexRecordSize = 108;
inline constexpr uint32_t kMailIndexRecords = 51;

struct MailIndexRecord {
  PString<20> Attr0;
  PString<20> Attr21;
  PString<20> Attr42;
  PString<40> Attr63;
  uint8_t Attr104 = 0;
  uint8_t Attr105 = 0;
  int16_t Attr106 = 0;
  bool operator==(const MailIndexRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, MailIndexRecord>& r) {
  io.Field(0, r.Attr0);
  io.Field(21, r.Attr21);
  io.Field(42, r.Attr42);
  io.Field(63, r.Attr63);
  io.Field(104, r.Attr104);
  io.Field(105, r.Attr105);
  io.Field(106, r.Attr106);
}
static_assert(LayoutSize<MailIndexRecord>() == kMailIndexRecordSize);

MailIndexRecord DecodeMailIndexRecord(std::span<const uint8_t> bytes);  // exactly 108 bytes
std::array<uint8_t, kMailIndexRecordSize> EncodeMailIndexRecord(const MailIndexRecord& r);
// Record n of a new game: all empty / 0, except Attr104 = 1 in record 0.
MailIndexRecord NewGameMailIndexRecord(uint32_t recordNumber);

// ---- EMAIL2.QZ: message texts 1 to 50, record 0 a zero placeholder.
inline constexpr size_t kMailTextRecordSize = 1620;
inline constexpr uint32_t kMailTextRecords = 51;

struct MailTextRecord {
  std::array<PString<80>, 20> Lines;  // line 1 first
  bool operator==(const MailTextRecord&) const = default;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, MailTextRecord>& r) {
  io.Field(0, r.Lines);
}
static_assert(LayoutSize<MailTextRecord>() == kMailTextRecordSize);

MailTextRecord DecodeMailTextRecord(std::span<const uint8_t> bytes);  // exactly 1620 bytes
std::array<uint8_t, kMailTextRecordSize> EncodeMailTextRecord(const MailTextRecord& r);
MailTextRecord NewGameMailTextRecord();  // twenty empty lines

// ---- Every record file of the game, with the exact size of its layout.
struct DataFileLayout {
  std::string_view Name;
  uint32_t RecordSize;
  uint32_t RecordCount;  // records in the file including placeholder 0
  uint32_t FirstRecord;  // 1 when record 0 is a zero placeholder, else 0
  [[nodiscard]] uint64_t FileSize() const {
    return static_cast<uint64_t>(RecordSize) * RecordCount;
  }
};

inline constexpr size_t kDataFileLayoutCount = 13;

// USERFILE.QZ, NUKEM.QZ, SHIP.QZ, PRISON.QZ, INFORM.QZ, MESSAGES.QZ, BASES.QZ,
// TEAMS.QZ, ITEMS.QZ, FAME.QZ, KRATHMOR.QZ, EMAIL1.QZ, EMAIL2.QZ, in this
// order. SHIP.QZ is 10 records of one byte.
const std::array<DataFileLayout, kDataFileLayoutCount>& DataFileLayouts();
// The layout of a file by name (letter case ignored); nullptr when it is not
// a record file of the game.
const DataFileLayout* FindDataFileLayout(std::string_view name);

// The new-game content of record `n` of a data file of the table: a zero
// placeholder below its FirstRecord, else its record of a new game; record 0
// of NUKEM.QZ is `nukem` (DrawNewGameNukem), its others empty. USERFILE.QZ's
// records are all NewGamePlayerRecord; QZCONFIG puts the sysop in slot 1.
std::vector<uint8_t> NewGameRecordImage(std::string_view name, uint32_t n,
                                        const NukemSlot& nukem = {});
// The whole file of a new game: every record of the table's count.
std::vector<uint8_t> NewGameFileImage(std::string_view name, const NukemSlot& nukem = {});

}  // namespace qz
