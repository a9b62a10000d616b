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
inline constexpr uint32_t kPlayerRecords = 101;  // records 0 to 100 of USERFILE.QZ
inline constexpr uint32_t kFirstPlayerSlot = 1;
inline constexpr uint32_t kLastPlayerSlot = 100;

struct PlayerRecord {
  PString<20> Name;  // empty = free slot
  PString<30> RealName;
  PString<10> Password;  // upper case
  uint8_t Attr63 = 0;
  uint8_t Attr64 = 0;
  uint8_t Attr65 = 0;
  uint8_t Attr66 = 0;
  int16_t Attr67 = 0;
  uint8_t Attr69 = 0;
  // Element 0 is LastPlayDay (the DayNumber of the last visit); elements 1
  // and 2 belong to the game.
  std::array<int16_t, 3> DayMarks{};
  int32_t Attr76 = 0;
  int32_t Attr80 = 0;
  uint8_t Level = 0;
  int16_t Attr85 = 0;
  PString<20> Race;      // one of RaceNames
  uint8_t MapLevel = 0;  // 0 not placed, 1..5 a map level, 7 in the Hydrite Prison
  uint8_t MapX = 0;
  uint8_t MapY = 0;
  uint8_t EscapeSkill = 0;
  uint8_t Attr112 = 0;
  int16_t HitPoints = 0;  // 0 or less is dead
  int16_t Attr115 = 0;
  std::array<int16_t, 2> Attr117{};
  uint8_t Attr121 = 0;
  std::array<int16_t, 2> Attr122{};
  uint8_t Attr126 = 0;
  int16_t Weapon1 = 0;
  int16_t Ammo1 = 0;
  int16_t Rounds1 = 0;
  int16_t Weapon2 = 0;
  int16_t Ammo2 = 0;
  int16_t Rounds2 = 0;
  int16_t Armour = 0;
  int16_t ArmourHits = 0;
  std::array<uint8_t, 10> Items{};  // indices into ItemNames
  std::array<uint8_t, 10> Attr153{};
  uint8_t Attr163 = 0;
  uint8_t Attr164 = 0;
  uint8_t Attr165 = 0;
  int32_t BankBalance = 0;
  int32_t LoanBalance = 0;
  int16_t LoanDay = 0;
  uint8_t InPrison = 0;
  uint8_t HoldFlag = 0;
  std::array<uint8_t, 9> Attr178{};
  std::array<uint8_t, 22> Attr187{};  // eleven pairs of single bytes
  int16_t Attr209 = 0;

  [[nodiscard]] int16_t LastPlayDay() const { return DayMarks[0]; }
  void SetLastPlayDay(int16_t day) { DayMarks[0] = day; }

  bool operator==(const PlayerRecord&) const = default;
};

// The layout: each field at its byte offset (gamedata/bytes.h).
template <class IO>
constexpr void Fields(IO& io, Walked<IO, PlayerRecord>& r) {
  io.Field(0, r.Name);
  io.Field(21, r.RealName);
  io.Field(52, r.Password);
  io.Field(63, r.Attr63);
  io.Field(64, r.Attr64);
  io.Field(65, r.Attr65);
  io.Field(66, r.Attr66);
  io.Field(67, r.Attr67);
  io.Field(69, r.Attr69);
  io.Field(70, r.DayMarks);
  io.Field(76, r.Attr76);
  io.Field(80, r.Attr80);
  io.Field(84, r.Level);
  io.Field(85, r.Attr85);
  io.Field(87, r.Race);
  io.Field(108, r.MapLevel);
  io.Field(109, r.MapX);
  io.Field(110, r.MapY);
  io.Field(111, r.EscapeSkill);
  io.Field(112, r.Attr112);
  io.Field(113, r.HitPoints);
  io.Field(115, r.Attr115);
  io.Field(117, r.Attr117);
  io.Field(121, r.Attr121);
  io.Field(122, r.Attr122);
  io.Field(126, r.Attr126);
  io.Field(127, r.Weapon1);
  io.Field(129, r.Ammo1);
  io.Field(131, r.Rounds1);
  io.Field(133, r.Weapon2);
  io.Field(135, r.Ammo2);
  io.Field(137, r.Rounds2);
  io.Field(139, r.Armour);
  io.Field(141, r.ArmourHits);
  io.Field(143, r.Items);
  io.Field(153, r.Attr153);
  io.Field(163, r.Attr163);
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
}
static_assert(LayoutSize<PlayerRecord>() == kPlayerRecordSize);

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
