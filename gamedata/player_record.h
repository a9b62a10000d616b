// USERFILE.QZ: one 211-byte PlayerRecord per slot, record n at byte n * 211.
//
// Record 0 is never a player; slots 1 to 100 are the players, and a slot is
// free when its Name is empty. Fields named Attr plus their byte offset
// belong to the game: they are decoded and encoded like the others so that a
// record read and written back keeps every byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gamedata/bytes.h"
#include "platform/files.h"

namespace qz {

inline constexpr size_t kPlayerRecordSize = 211;
inline constexpr uint32_t kPlayerRecords = 101;     // records 0 to 100 of USERFILE.QZ
inline constexpr uint32_t kFirstPlayerSlot = 1;
inline constexpr uint32_t kLastPlayerSlot = 100;

// Fields in file order; the comment gives the byte offset.
struct PlayerRecord {
  PString<20> Name;       // 0; empty = free slot
  PString<30> RealName;   // 21
  PString<10> Password;   // 52, upper case
  uint8_t Attr63 = 0;     // 63
  uint8_t Attr64 = 0;     // 64
  uint8_t Attr65 = 0;     // 65
  uint8_t Attr66 = 0;     // 66
  int16_t Attr67 = 0;     // 67
  uint8_t Attr69 = 0;     // 69
  // 70: element 0 is LastPlayDay (the DayNumber of the last visit);
  // elements 1 and 2 belong to the game.
  std::array<int16_t, 3> DayMarks{};
  int32_t Attr76 = 0;     // 76
  int32_t Attr80 = 0;     // 80
  uint8_t Level = 0;      // 84
  int16_t Attr85 = 0;     // 85
  PString<20> Race;       // 87, one of RaceNames
  uint8_t MapLevel = 0;   // 108: 0 not placed, 1..5 a map level, 7 in the Hydrite Prison
  uint8_t MapX = 0;       // 109
  uint8_t MapY = 0;       // 110
  uint8_t EscapeSkill = 0;  // 111
  uint8_t Attr112 = 0;    // 112
  int16_t HitPoints = 0;  // 113; 0 or less is dead
  int16_t Attr115 = 0;    // 115
  std::array<int16_t, 2> Attr117{};  // 117
  uint8_t Attr121 = 0;    // 121
  std::array<int16_t, 2> Attr122{};  // 122
  uint8_t Attr126 = 0;    // 126
  int16_t Weapon1 = 0;    // 127
  int16_t Ammo1 = 0;      // 129
  int16_t Rounds1 = 0;    // 131
  int16_t Weapon2 = 0;    // 133
  int16_t Ammo2 = 0;      // 135
  int16_t Rounds2 = 0;    // 137
  int16_t Armour = 0;     // 139
  int16_t ArmourHits = 0; // 141
  std::array<uint8_t, 10> Items{};    // 143, indices into ItemNames
  std::array<uint8_t, 10> Attr153{};  // 153
  uint8_t Attr163 = 0;    // 163
  uint8_t Attr164 = 0;    // 164
  uint8_t Attr165 = 0;    // 165
  int32_t BankBalance = 0;  // 166
  int32_t LoanBalance = 0;  // 170
  int16_t LoanDay = 0;      // 174
  uint8_t InPrison = 0;     // 176
  uint8_t HoldFlag = 0;     // 177
  std::array<uint8_t, 9> Attr178{};   // 178
  std::array<uint8_t, 22> Attr187{};  // 187, eleven pairs of single bytes
  int16_t Attr209 = 0;      // 209

  int16_t LastPlayDay() const { return DayMarks[0]; }
  void SetLastPlayDay(int16_t day) { DayMarks[0] = day; }

  bool operator==(const PlayerRecord&) const = default;
};

// bytes must be exactly kPlayerRecordSize long (std::invalid_argument otherwise).
PlayerRecord DecodePlayerRecord(std::span<const uint8_t> bytes);
std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& r);

// A slot is in use when its Name is not empty.
bool SlotInUse(const PlayerRecord& r);

// The record a new game writes into every slot 0 to 100.
PlayerRecord NewGamePlayerRecord();
// Slot 1 of a new game: the sysop's account on top of the new-game values.
// The texts are stored as given (cut to their widths); the caller upper-cases
// the password.
PlayerRecord SysopPlayerRecord(std::string_view handle, std::string_view realName,
                               std::string_view password);

// Whole-record access to USERFILE.QZ open with 211-byte records. Reading past
// the end raises run-time error 100.
PlayerRecord ReadPlayer(RecordFile& f, uint32_t slot);
void WritePlayer(RecordFile& f, uint32_t slot, const PlayerRecord& r);

}  // namespace qz
