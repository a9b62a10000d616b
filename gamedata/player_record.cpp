#include "gamedata/player_record.h"

#include <stdexcept>
#include <string>

namespace qz {
namespace {

// Byte offsets of the fields.
enum : size_t {
  kName = 0,
  kRealName = 21,
  kPassword = 52,
  kAttr63 = 63,
  kAttr64 = 64,
  kAttr65 = 65,
  kAttr66 = 66,
  kAttr67 = 67,
  kAttr69 = 69,
  kDayMarks = 70,
  kAttr76 = 76,
  kAttr80 = 80,
  kLevel = 84,
  kAttr85 = 85,
  kRace = 87,
  kMapLevel = 108,
  kMapX = 109,
  kMapY = 110,
  kEscapeSkill = 111,
  kAttr112 = 112,
  kHitPoints = 113,
  kAttr115 = 115,
  kAttr117 = 117,
  kAttr121 = 121,
  kAttr122 = 122,
  kAttr126 = 126,
  kWeapon1 = 127,
  kAmmo1 = 129,
  kRounds1 = 131,
  kWeapon2 = 133,
  kAmmo2 = 135,
  kRounds2 = 137,
  kArmour = 139,
  kArmourHits = 141,
  kItems = 143,
  kAttr153 = 153,
  kAttr163 = 163,
  kAttr164 = 164,
  kAttr165 = 165,
  kBankBalance = 166,
  kLoanBalance = 170,
  kLoanDay = 174,
  kInPrison = 176,
  kHoldFlag = 177,
  kAttr178 = 178,
  kAttr187 = 187,
  kAttr209 = 209,
};
static_assert(kAttr209 + 2 == kPlayerRecordSize);

template <size_t K>
std::array<int16_t, K> ReadI16s(const FieldReader& r, size_t at) {
  std::array<int16_t, K> a{};
  for (size_t i = 0; i < K; ++i) a[i] = r.I16(at + 2 * i);
  return a;
}

template <size_t K>
void WriteI16s(FieldWriter& w, size_t at, const std::array<int16_t, K>& a) {
  for (size_t i = 0; i < K; ++i) w.I16(at + 2 * i, a[i]);
}

}  // namespace

PlayerRecord DecodePlayerRecord(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kPlayerRecordSize, "player record");
  FieldReader f(bytes);
  PlayerRecord r;
  r.Name = f.Str<20>(kName);
  r.RealName = f.Str<30>(kRealName);
  r.Password = f.Str<10>(kPassword);
  r.Attr63 = f.U8(kAttr63);
  r.Attr64 = f.U8(kAttr64);
  r.Attr65 = f.U8(kAttr65);
  r.Attr66 = f.U8(kAttr66);
  r.Attr67 = f.I16(kAttr67);
  r.Attr69 = f.U8(kAttr69);
  r.DayMarks = ReadI16s<3>(f, kDayMarks);
  r.Attr76 = f.I32(kAttr76);
  r.Attr80 = f.I32(kAttr80);
  r.Level = f.U8(kLevel);
  r.Attr85 = f.I16(kAttr85);
  r.Race = f.Str<20>(kRace);
  r.MapLevel = f.U8(kMapLevel);
  r.MapX = f.U8(kMapX);
  r.MapY = f.U8(kMapY);
  r.EscapeSkill = f.U8(kEscapeSkill);
  r.Attr112 = f.U8(kAttr112);
  r.HitPoints = f.I16(kHitPoints);
  r.Attr115 = f.I16(kAttr115);
  r.Attr117 = ReadI16s<2>(f, kAttr117);
  r.Attr121 = f.U8(kAttr121);
  r.Attr122 = ReadI16s<2>(f, kAttr122);
  r.Attr126 = f.U8(kAttr126);
  r.Weapon1 = f.I16(kWeapon1);
  r.Ammo1 = f.I16(kAmmo1);
  r.Rounds1 = f.I16(kRounds1);
  r.Weapon2 = f.I16(kWeapon2);
  r.Ammo2 = f.I16(kAmmo2);
  r.Rounds2 = f.I16(kRounds2);
  r.Armour = f.I16(kArmour);
  r.ArmourHits = f.I16(kArmourHits);
  r.Items = f.Bytes<10>(kItems);
  r.Attr153 = f.Bytes<10>(kAttr153);
  r.Attr163 = f.U8(kAttr163);
  r.Attr164 = f.U8(kAttr164);
  r.Attr165 = f.U8(kAttr165);
  r.BankBalance = f.I32(kBankBalance);
  r.LoanBalance = f.I32(kLoanBalance);
  r.LoanDay = f.I16(kLoanDay);
  r.InPrison = f.U8(kInPrison);
  r.HoldFlag = f.U8(kHoldFlag);
  r.Attr178 = f.Bytes<9>(kAttr178);
  r.Attr187 = f.Bytes<22>(kAttr187);
  r.Attr209 = f.I16(kAttr209);
  return r;
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& r) {
  std::array<uint8_t, kPlayerRecordSize> out{};
  FieldWriter f(out);
  f.Str(kName, r.Name);
  f.Str(kRealName, r.RealName);
  f.Str(kPassword, r.Password);
  f.U8(kAttr63, r.Attr63);
  f.U8(kAttr64, r.Attr64);
  f.U8(kAttr65, r.Attr65);
  f.U8(kAttr66, r.Attr66);
  f.I16(kAttr67, r.Attr67);
  f.U8(kAttr69, r.Attr69);
  WriteI16s(f, kDayMarks, r.DayMarks);
  f.I32(kAttr76, r.Attr76);
  f.I32(kAttr80, r.Attr80);
  f.U8(kLevel, r.Level);
  f.I16(kAttr85, r.Attr85);
  f.Str(kRace, r.Race);
  f.U8(kMapLevel, r.MapLevel);
  f.U8(kMapX, r.MapX);
  f.U8(kMapY, r.MapY);
  f.U8(kEscapeSkill, r.EscapeSkill);
  f.U8(kAttr112, r.Attr112);
  f.I16(kHitPoints, r.HitPoints);
  f.I16(kAttr115, r.Attr115);
  WriteI16s(f, kAttr117, r.Attr117);
  f.U8(kAttr121, r.Attr121);
  WriteI16s(f, kAttr122, r.Attr122);
  f.U8(kAttr126, r.Attr126);
  f.I16(kWeapon1, r.Weapon1);
  f.I16(kAmmo1, r.Ammo1);
  f.I16(kRounds1, r.Rounds1);
  f.I16(kWeapon2, r.Weapon2);
  f.I16(kAmmo2, r.Ammo2);
  f.I16(kRounds2, r.Rounds2);
  f.I16(kArmour, r.Armour);
  f.I16(kArmourHits, r.ArmourHits);
  f.Bytes(kItems, r.Items);
  f.Bytes(kAttr153, r.Attr153);
  f.U8(kAttr163, r.Attr163);
  f.U8(kAttr164, r.Attr164);
  f.U8(kAttr165, r.Attr165);
  f.I32(kBankBalance, r.BankBalance);
  f.I32(kLoanBalance, r.LoanBalance);
  f.I16(kLoanDay, r.LoanDay);
  f.U8(kInPrison, r.InPrison);
  f.U8(kHoldFlag, r.HoldFlag);
  f.Bytes(kAttr178, r.Attr178);
  f.Bytes(kAttr187, r.Attr187);
  f.I16(kAttr209, r.Attr209);
  return out;
}

bool SlotInUse(const PlayerRecord& r) { return !r.Name.Empty(); }

PlayerRecord NewGamePlayerRecord() {
  PlayerRecord r;
  r.Attr66 = 1;
  r.Attr67 = 1000;
  r.Attr69 = 1;
  r.Attr164 = 10;
  return r;
}

PlayerRecord SysopPlayerRecord(std::string_view handle, std::string_view realName,
                               std::string_view password) {
  PlayerRecord r = NewGamePlayerRecord();
  r.Name.Set(handle);
  r.RealName.Set(realName);
  r.Password.Set(password);
  r.Race.Set("Savian");
  r.EscapeSkill = 20;
  r.Attr112 = 19;
  r.HitPoints = 20;
  r.Attr115 = 20;
  r.Attr76 = 1000;
  r.Attr80 = 1;
  r.Items[0] = 1;  // Rations
  r.Items[1] = 1;  // Rations
  r.Items[2] = 6;  // Medical Kit
  r.Attr153[0] = 8;
  return r;
}

PlayerRecord ReadPlayer(RecordFile& f, uint32_t slot) {
  std::array<uint8_t, kPlayerRecordSize> buf{};
  f.Read(slot, buf);
  return DecodePlayerRecord(buf);
}

void WritePlayer(RecordFile& f, uint32_t slot, const PlayerRecord& r) {
  auto image = EncodePlayerRecord(r);
  f.Write(slot, image);
}

}  // namespace qz
