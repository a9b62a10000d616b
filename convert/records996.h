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
// .996 record. Each record's field list gives its layout (gamedata/bytes.h).
// Texts are carried by their length and characters: the bytes after a text
// are written as zero, as everywhere else.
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
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, BaseRecord996>& r) {
  BaseFields0To53(io, r);
}
static_assert(LayoutSize<BaseRecord996>() == kBaseRecord996Size);

// ---- USERFILE.QZ, .996: records 0 to 100 of 216 bytes.
inline constexpr size_t kPlayerRecord996Size = 216;

// Each field goes to the one of the same name in PlayerRecord unless its
// comment says otherwise.
struct PlayerRecord996 {
  PString<20> Name;
  PString<30> RealName;
  PString<10> Password;
  uint8_t Attr63 = 0;
  uint8_t Attr64 = 0;  // dropped
  uint8_t Attr65 = 0;  // -> Attr64
  uint8_t Attr66 = 0;  // -> Attr65
  uint8_t Attr67 = 0;  // -> Attr66
  int16_t Attr68 = 0;  // -> Attr67
  uint8_t Attr70 = 0;  // -> Attr69
  std::array<int16_t, 3> DayMarks{};
  int32_t Attr77 = 0;  // -> Attr76
  int32_t Attr81 = 0;  // -> Attr80
  uint8_t Level = 0;
  int16_t Attr86 = 0;  // -> Attr85
  PString<20> Race;
  uint8_t MapLevel = 0;
  uint8_t MapX = 0;
  uint8_t MapY = 0;
  uint8_t EscapeSkill = 0;
  uint8_t Attr113 = 0;  // -> Attr112
  int16_t HitPoints = 0;
  int16_t Attr116 = 0;               // -> Attr115
  std::array<int16_t, 2> Attr118{};  // -> Attr117
  uint8_t Attr122 = 0;               // -> Attr121
  std::array<int16_t, 2> Attr123{};  // -> Attr122
  uint8_t Attr127 = 0;               // -> Attr126
  int16_t Weapon1 = 0;
  int16_t Ammo1 = 0;
  int16_t Rounds1 = 0;
  int16_t Weapon2 = 0;
  int16_t Ammo2 = 0;
  int16_t Rounds2 = 0;
  int16_t Armour = 0;
  int16_t ArmourHits = 0;
  std::array<uint8_t, 10> Items{};    // the first eight become Items 1 to 8
  std::array<uint8_t, 10> Attr154{};  // the first eight become Attr153 1 to 8
  uint8_t Attr164 = 0;                // -> Attr163
  uint8_t Attr165 = 0;                // -> Attr164
  int32_t BankBalance = 0;
  int32_t LoanBalance = 0;
  int16_t LoanDay = 0;
  uint8_t InPrison = 0;
  uint8_t HoldFlag = 0;
  std::array<uint8_t, 9> Attr178{};
  std::array<uint8_t, 22> Attr187{};
  int16_t Attr209 = 0;
  std::array<uint8_t, 5> Attr211{};  // dropped
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, PlayerRecord996>& r) {
  io.Field(0, r.Name);
  io.Field(21, r.RealName);
  io.Field(52, r.Password);
  io.Field(63, r.Attr63);
  io.Field(64, r.Attr64);
  io.Field(65, r.Attr65);
  io.Field(66, r.Attr66);
  io.Field(67, r.Attr67);
  io.Field(68, r.Attr68);
  io.Field(70, r.Attr70);
  io.Field(71, r.DayMarks);
  io.Field(77, r.Attr77);
  io.Field(81, r.Attr81);
  io.Field(85, r.Level);
  io.Field(86, r.Attr86);
  io.Field(88, r.Race);
  io.Field(109, r.MapLevel);
  io.Field(110, r.MapX);
  io.Field(111, r.MapY);
  io.Field(112, r.EscapeSkill);
  io.Field(113, r.Attr113);
  io.Field(114, r.HitPoints);
  io.Field(116, r.Attr116);
  io.Field(118, r.Attr118);
  io.Field(122, r.Attr122);
  io.Field(123, r.Attr123);
  io.Field(127, r.Attr127);
  io.Field(128, r.Weapon1);
  io.Field(130, r.Ammo1);
  io.Field(132, r.Rounds1);
  io.Field(134, r.Weapon2);
  io.Field(136, r.Ammo2);
  io.Field(138, r.Rounds2);
  io.Field(140, r.Armour);
  io.Field(142, r.ArmourHits);
  io.Field(144, r.Items);
  io.Field(154, r.Attr154);
  io.Field(164, r.Attr164);
  io.Field(165, r.Attr165);
  io.Field(166, r.BankBalance);
  io.Field(170, r.LoanBalance);
  io.Field(174, r.LoanDay);
  io.Field(176, r.InPrison);
  io.Field(177, r.HoldFlag);
  io.Field(178, r.Attr178);
  io.Field(187, r.Attr187);
  io.Field(209, r.Attr209);
  io.Field(211, r.Attr211);
}
static_assert(LayoutSize<PlayerRecord996>() == kPlayerRecord996Size);

// ---- FAME.QZ, .996: the single record 0 of 972 bytes: entries 1 to 7 laid
// out as bytes 0 to 161 of FameRecord, then ten lines.
inline constexpr size_t kFameRecord996Size = 972;

struct FameRecord996 {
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
  std::array<PString<80>, 10> FameLines;
};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, FameRecord996>& r) {
  FameEntries1To7(io, r);
  io.Field(kFameEntries1To7Size, r.FameLines);
}
static_assert(LayoutSize<FameRecord996>() == kFameRecord996Size);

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
