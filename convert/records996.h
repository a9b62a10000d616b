// The record layouts of game version .996 that changed in version .997, and
// how each is carried over into the .997 record.
//
// BASES.QZ:    54-byte BaseRecord996   -> 55-byte BaseRecord (Attr54 added)
// USERFILE.QZ: 216-byte PlayerRecord996 -> 211-byte PlayerRecord
// FAME.QZ:     972-byte FameRecord996  -> 1022-byte FameRecord (entries 8, 9 added)
//
// Every other data file has the same layout in both versions.
//
// Fields are named as in the .997 records where they have a name there;
// the ones only the game interprets are Attr plus their byte offset in the
// .996 record. Texts are carried by their length and characters: the bytes
// after a text are written as zero, as everywhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gamedata/bytes.h"
#include "gamedata/game_records.h"
#include "gamedata/player_record.h"

namespace qz {

// ---- BASES.QZ, .996: records 0 to 30 of 54 bytes; bytes 0 to 53 are laid
// out as in BaseRecord.
inline constexpr size_t kBaseRecord996Size = 54;

struct BaseRecord996 {
  PString<20> Attr0;   // 0
  uint8_t Attr21 = 0;  // 21
  uint8_t Attr22 = 0;  // 22
  uint8_t Attr23 = 0;  // 23
  int16_t Attr24 = 0;  // 24
  uint8_t Attr26 = 0;  // 26
  int16_t Attr27 = 0;  // 27
  PString<2> Attr29;   // 29
  PString<20> Attr32;  // 32
  uint8_t Attr53 = 0;  // 53
};

// ---- USERFILE.QZ, .996: records 0 to 100 of 216 bytes.
inline constexpr size_t kPlayerRecord996Size = 216;

struct PlayerRecord996 {
  PString<20> Name;       // 0
  PString<30> RealName;   // 21
  PString<10> Password;   // 52
  uint8_t Attr63 = 0;     // 63  -> Attr63
  uint8_t Attr64 = 0;     // 64  dropped
  uint8_t Attr65 = 0;     // 65  -> Attr64
  uint8_t Attr66 = 0;     // 66  -> Attr65
  uint8_t Attr67 = 0;     // 67  -> Attr66
  int16_t Attr68 = 0;     // 68  -> Attr67
  uint8_t Attr70 = 0;     // 70  -> Attr69
  std::array<int16_t, 3> DayMarks{};  // 71 -> 70
  int32_t Attr77 = 0;     // 77  -> Attr76
  int32_t Attr81 = 0;     // 81  -> Attr80
  uint8_t Level = 0;      // 85  -> 84
  int16_t Attr86 = 0;     // 86  -> Attr85
  PString<20> Race;       // 88  -> 87
  uint8_t MapLevel = 0;   // 109 -> 108
  uint8_t MapX = 0;       // 110 -> 109
  uint8_t MapY = 0;       // 111 -> 110
  uint8_t EscapeSkill = 0;  // 112 -> 111
  uint8_t Attr113 = 0;    // 113 -> Attr112
  int16_t HitPoints = 0;  // 114 -> 113
  int16_t Attr116 = 0;    // 116 -> Attr115
  std::array<int16_t, 2> Attr118{};  // 118 -> Attr117
  uint8_t Attr122 = 0;    // 122 -> Attr121
  std::array<int16_t, 2> Attr123{};  // 123 -> Attr122
  uint8_t Attr127 = 0;    // 127 -> Attr126
  int16_t Weapon1 = 0;    // 128 -> 127
  int16_t Ammo1 = 0;      // 130 -> 129
  int16_t Rounds1 = 0;    // 132 -> 131
  int16_t Weapon2 = 0;    // 134 -> 133
  int16_t Ammo2 = 0;      // 136 -> 135
  int16_t Rounds2 = 0;    // 138 -> 137
  int16_t Armour = 0;     // 140 -> 139
  int16_t ArmourHits = 0; // 142 -> 141
  // 144: ten item slots; the first eight become Items 1 to 8 (143).
  std::array<uint8_t, 10> Items{};
  // 154: ten bytes; the first eight become Attr153 1 to 8 (153).
  std::array<uint8_t, 10> Attr154{};
  uint8_t Attr164 = 0;    // 164 -> Attr163
  uint8_t Attr165 = 0;    // 165 -> Attr164
  int32_t BankBalance = 0;  // 166
  int32_t LoanBalance = 0;  // 170
  int16_t LoanDay = 0;      // 174
  uint8_t InPrison = 0;     // 176
  uint8_t HoldFlag = 0;     // 177
  std::array<uint8_t, 9> Attr178{};   // 178
  std::array<uint8_t, 22> Attr187{};  // 187
  int16_t Attr209 = 0;      // 209
  std::array<uint8_t, 5> Attr211{};   // 211 dropped
};

// ---- FAME.QZ, .996: the single record 0 of 972 bytes: entries 1 to 7 laid
// out as bytes 0 to 161 of FameRecord, then ten lines.
inline constexpr size_t kFameRecord996Size = 972;

struct FameRecord996 {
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
  std::array<PString<80>, 10> FameLines;  // 162
};

// Each takes exactly the record's size (std::invalid_argument otherwise).
BaseRecord996 DecodeBaseRecord996(std::span<const uint8_t> bytes);
PlayerRecord996 DecodePlayerRecord996(std::span<const uint8_t> bytes);
FameRecord996 DecodeFameRecord996(std::span<const uint8_t> bytes);

// Attr0 to Attr53 carried, Attr54 = 0.
BaseRecord ConvertBaseRecord(const BaseRecord996& old);
// Every carried field to its new place; Items 9 and 10, Attr153 9 and 10 and
// Attr165 = 0; old bytes 64, 152-153, 162-163 and 211-215 are dropped.
PlayerRecord ConvertPlayerRecord(const PlayerRecord996& old);
// Entries 1 to 7 carried; entries 8 and 9 and the ten lines empty (the old
// lines are not carried over).
FameRecord ConvertFameRecord(const FameRecord996& old);

}  // namespace qz
