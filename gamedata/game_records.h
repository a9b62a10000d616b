// The files only the game interprets (BASES.QZ, TEAMS.QZ, ITEMS.QZ,
// FAME.QZ, KRATHMOR.QZ, EMAIL1.QZ, EMAIL2.QZ), and the table of every data
// file's record layout.
//
// Fields are named Attr plus their byte offset within their record; they are
// carried byte for byte. A new game and the converter build these records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gamedata/bytes.h"

namespace qz {

// ---- BASES.QZ: bases 1 to 30, record 0 a zero placeholder.
inline constexpr size_t kBaseRecordSize = 55;
inline constexpr uint32_t kBaseRecords = 31;

struct BaseRecord {
  PString<20> Attr0;    // 0
  uint8_t Attr21 = 0;   // 21
  uint8_t Attr22 = 0;   // 22
  uint8_t Attr23 = 0;   // 23
  int16_t Attr24 = 0;   // 24
  uint8_t Attr26 = 0;   // 26
  int16_t Attr27 = 0;   // 27
  PString<2> Attr29;    // 29
  PString<20> Attr32;   // 32
  uint8_t Attr53 = 0;   // 53
  uint8_t Attr54 = 0;   // 54 (the byte added in version .997)
  bool operator==(const BaseRecord&) const = default;
};

BaseRecord DecodeBaseRecord(std::span<const uint8_t> bytes);  // exactly 55 bytes
std::array<uint8_t, kBaseRecordSize> EncodeBaseRecord(const BaseRecord& r);
BaseRecord NewGameBaseRecord();  // all empty / 0

// ---- TEAMS.QZ: teams 1 to 10, record 0 a zero placeholder.
inline constexpr size_t kTeamRecordSize = 53;
inline constexpr uint32_t kTeamRecords = 11;

struct TeamRecord {
  PString<20> Attr0;   // 0
  PString<20> Attr21;  // 21
  PString<10> Attr42;  // 42
  bool operator==(const TeamRecord&) const = default;
};

TeamRecord DecodeTeamRecord(std::span<const uint8_t> bytes);  // exactly 53 bytes
std::array<uint8_t, kTeamRecordSize> EncodeTeamRecord(const TeamRecord& r);
TeamRecord NewGameTeamRecord();  // all empty

// ---- ITEMS.QZ: items 1 to 300, record 0 a zero placeholder.
inline constexpr size_t kItemRecordSize = 13;
inline constexpr uint32_t kItemRecords = 301;

struct ItemRecord {
  uint8_t Attr0 = 0;   // 0
  int32_t Attr1 = 0;   // 1
  uint8_t Attr5 = 0;   // 5
  uint8_t Attr6 = 0;   // 6
  uint8_t Attr7 = 0;   // 7
  uint8_t Attr8 = 0;   // 8
  int16_t Attr9 = 0;   // 9
  int16_t Attr11 = 0;  // 11
  bool operator==(const ItemRecord&) const = default;
};

ItemRecord DecodeItemRecord(std::span<const uint8_t> bytes);  // exactly 13 bytes
std::array<uint8_t, kItemRecordSize> EncodeItemRecord(const ItemRecord& r);
ItemRecord NewGameItemRecord();  // Attr0 48 (the character '0'), the rest 0

// ---- FAME.QZ: the single record 0, the hall of fame.
inline constexpr size_t kFameRecordSize = 1022;
inline constexpr uint32_t kFameRecords = 1;

struct FameRecord {
  int32_t Fame1Value = 0;  // 0
  PString<20> Fame1Name;   // 4
  int32_t Fame2Value = 0;  // 25
  PString<20> Fame2Name;   // 29
  uint8_t Fame3Value = 0;  // 50
  PString<20> Fame3Name;   // 51
  int16_t Fame4Value = 0;  // 72
  PString<20> Fame4Name;   // 74
  uint8_t Fame5Value = 0;  // 95
  PString<20> Fame5Name;   // 96
  uint8_t Fame6Value = 0;  // 117
  PString<20> Fame6Name;   // 118
  int16_t Fame7Value = 0;  // 139
  PString<20> Fame7Name;   // 141
  int32_t Fame8Value = 0;  // 162 (entry added in version .997)
  PString<20> Fame8Name;   // 166
  int32_t Fame9Value = 0;  // 187 (entry added in version .997)
  PString<20> Fame9Name;   // 191
  std::array<PString<80>, 10> FameLines;  // 212
  bool operator==(const FameRecord&) const = default;
};

// Bytes 0 to 161 (entries 1 to 7) have the same layout in the .996 record.
inline constexpr size_t kFameEntries1To7Size = 162;

FameRecord DecodeFameRecord(std::span<const uint8_t> bytes);  // exactly 1022 bytes
std::array<uint8_t, kFameRecordSize> EncodeFameRecord(const FameRecord& r);
FameRecord NewGameFameRecord();  // 1022 zero bytes

// ---- KRATHMOR.QZ: the single record 0.
inline constexpr size_t kKrathmorRecordSize = 63;
inline constexpr uint32_t kKrathmorRecords = 1;

struct KrathmorRecord {
  uint8_t Attr0 = 0;    // 0
  PString<20> Attr1;    // 1
  PString<40> Attr22;   // 22
  bool operator==(const KrathmorRecord&) const = default;
};

KrathmorRecord DecodeKrathmorRecord(std::span<const uint8_t> bytes);  // exactly 63 bytes
std::array<uint8_t, kKrathmorRecordSize> EncodeKrathmorRecord(const KrathmorRecord& r);
KrathmorRecord NewGameKrathmorRecord();  // Attr0 1, the rest empty

// ---- EMAIL1.QZ: records 0 to 50; 1 to 50 go with the same records of EMAIL2.QZ.
inline constexpr size_t kMailIndexRecordSize = 108;
inline constexpr uint32_t kMailIndexRecords = 51;

struct MailIndexRecord {
  PString<20> Attr0;    // 0
  PString<20> Attr21;   // 21
  PString<20> Attr42;   // 42
  PString<40> Attr63;   // 63
  uint8_t Attr104 = 0;  // 104
  uint8_t Attr105 = 0;  // 105
  int16_t Attr106 = 0;  // 106
  bool operator==(const MailIndexRecord&) const = default;
};

MailIndexRecord DecodeMailIndexRecord(std::span<const uint8_t> bytes);  // exactly 108 bytes
std::array<uint8_t, kMailIndexRecordSize> EncodeMailIndexRecord(const MailIndexRecord& r);
// Record n of a new game: all empty / 0, except Attr104 = 1 in record 0.
MailIndexRecord NewGameMailIndexRecord(uint32_t recordNumber);

// ---- EMAIL2.QZ: message texts 1 to 50, record 0 a zero placeholder.
inline constexpr size_t kMailTextRecordSize = 1620;
inline constexpr uint32_t kMailTextRecords = 51;

struct MailTextRecord {
  std::array<PString<80>, 20> Lines;  // 0, line 1 first
  bool operator==(const MailTextRecord&) const = default;
};

MailTextRecord DecodeMailTextRecord(std::span<const uint8_t> bytes);  // exactly 1620 bytes
std::array<uint8_t, kMailTextRecordSize> EncodeMailTextRecord(const MailTextRecord& r);
MailTextRecord NewGameMailTextRecord();  // twenty empty lines

// ---- Every record file of the game, with the exact size of its layout.
struct DataFileLayout {
  std::string_view Name;
  uint32_t RecordSize;
  uint32_t RecordCount;  // records in the file including placeholder 0
  uint32_t FirstRecord;  // 1 when record 0 is a zero placeholder, else 0
  uint64_t FileSize() const { return static_cast<uint64_t>(RecordSize) * RecordCount; }
};

inline constexpr size_t kDataFileLayoutCount = 13;

// USERFILE.QZ, NUKEM.QZ, SHIP.QZ, PRISON.QZ, INFORM.QZ, MESSAGES.QZ, BASES.QZ,
// TEAMS.QZ, ITEMS.QZ, FAME.QZ, KRATHMOR.QZ, EMAIL1.QZ, EMAIL2.QZ, in this
// order. SHIP.QZ is 10 records of one byte.
const std::array<DataFileLayout, kDataFileLayoutCount>& DataFileLayouts();
// The layout of a file by name (letter case ignored); nullptr when it is not
// a record file of the game.
const DataFileLayout* FindDataFileLayout(std::string_view name);

}  // namespace qz
