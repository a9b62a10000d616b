#include "convert/records996.h"

#include <stdexcept>
#include <string>

namespace qz {
namespace {

// A text carried into a new record: its length and characters, nothing of
// the bytes after it.
template <size_t N>
PString<N> Carried(const PString<N>& old) {
  return PString<N>(old.Text());
}

// Item slots and the bytes after them that the .997 record carries over.
constexpr size_t kCarriedSlots = 8;

}  // namespace

BaseRecord996 DecodeBaseRecord996(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kBaseRecord996Size, ".996 base record");
  FieldReader f(bytes);
  BaseRecord996 r;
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
  return r;
}

PlayerRecord996 DecodePlayerRecord996(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kPlayerRecord996Size, ".996 player record");
  FieldReader f(bytes);
  PlayerRecord996 r;
  r.Name = f.Str<20>(0);
  r.RealName = f.Str<30>(21);
  r.Password = f.Str<10>(52);
  r.Attr63 = f.U8(63);
  r.Attr64 = f.U8(64);
  r.Attr65 = f.U8(65);
  r.Attr66 = f.U8(66);
  r.Attr67 = f.U8(67);
  r.Attr68 = f.I16(68);
  r.Attr70 = f.U8(70);
  for (size_t i = 0; i < 3; ++i) r.DayMarks[i] = f.I16(71 + 2 * i);
  r.Attr77 = f.I32(77);
  r.Attr81 = f.I32(81);
  r.Level = f.U8(85);
  r.Attr86 = f.I16(86);
  r.Race = f.Str<20>(88);
  r.MapLevel = f.U8(109);
  r.MapX = f.U8(110);
  r.MapY = f.U8(111);
  r.EscapeSkill = f.U8(112);
  r.Attr113 = f.U8(113);
  r.HitPoints = f.I16(114);
  r.Attr116 = f.I16(116);
  for (size_t i = 0; i < 2; ++i) r.Attr118[i] = f.I16(118 + 2 * i);
  r.Attr122 = f.U8(122);
  for (size_t i = 0; i < 2; ++i) r.Attr123[i] = f.I16(123 + 2 * i);
  r.Attr127 = f.U8(127);
  r.Weapon1 = f.I16(128);
  r.Ammo1 = f.I16(130);
  r.Rounds1 = f.I16(132);
  r.Weapon2 = f.I16(134);
  r.Ammo2 = f.I16(136);
  r.Rounds2 = f.I16(138);
  r.Armour = f.I16(140);
  r.ArmourHits = f.I16(142);
  r.Items = f.Bytes<10>(144);
  r.Attr154 = f.Bytes<10>(154);
  r.Attr164 = f.U8(164);
  r.Attr165 = f.U8(165);
  r.BankBalance = f.I32(166);
  r.LoanBalance = f.I32(170);
  r.LoanDay = f.I16(174);
  r.InPrison = f.U8(176);
  r.HoldFlag = f.U8(177);
  r.Attr178 = f.Bytes<9>(178);
  r.Attr187 = f.Bytes<22>(187);
  r.Attr209 = f.I16(209);
  r.Attr211 = f.Bytes<5>(211);
  return r;
}

FameRecord996 DecodeFameRecord996(std::span<const uint8_t> bytes) {
  RequireRecordSize(bytes, kFameRecord996Size, ".996 hall of fame record");
  FieldReader f(bytes);
  FameRecord996 r;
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
  r.FameLines = f.Strs<80, 10>(162);
  return r;
}

BaseRecord ConvertBaseRecord(const BaseRecord996& old) {
  BaseRecord r;
  r.Attr0 = Carried(old.Attr0);
  r.Attr21 = old.Attr21;
  r.Attr22 = old.Attr22;
  r.Attr23 = old.Attr23;
  r.Attr24 = old.Attr24;
  r.Attr26 = old.Attr26;
  r.Attr27 = old.Attr27;
  r.Attr29 = Carried(old.Attr29);
  r.Attr32 = Carried(old.Attr32);
  r.Attr53 = old.Attr53;
  r.Attr54 = 0;
  return r;
}

PlayerRecord ConvertPlayerRecord(const PlayerRecord996& old) {
  PlayerRecord r;
  r.Name = Carried(old.Name);
  r.RealName = Carried(old.RealName);
  r.Password = Carried(old.Password);
  r.Attr63 = old.Attr63;
  r.Attr64 = old.Attr65;
  r.Attr65 = old.Attr66;
  r.Attr66 = old.Attr67;
  r.Attr67 = old.Attr68;
  r.Attr69 = old.Attr70;
  r.DayMarks = old.DayMarks;
  r.Attr76 = old.Attr77;
  r.Attr80 = old.Attr81;
  r.Level = old.Level;
  r.Attr85 = old.Attr86;
  r.Race = Carried(old.Race);
  r.MapLevel = old.MapLevel;
  r.MapX = old.MapX;
  r.MapY = old.MapY;
  r.EscapeSkill = old.EscapeSkill;
  r.Attr112 = old.Attr113;
  r.HitPoints = old.HitPoints;
  r.Attr115 = old.Attr116;
  r.Attr117 = old.Attr118;
  r.Attr121 = old.Attr122;
  r.Attr122 = old.Attr123;
  r.Attr126 = old.Attr127;
  r.Weapon1 = old.Weapon1;
  r.Ammo1 = old.Ammo1;
  r.Rounds1 = old.Rounds1;
  r.Weapon2 = old.Weapon2;
  r.Ammo2 = old.Ammo2;
  r.Rounds2 = old.Rounds2;
  r.Armour = old.Armour;
  r.ArmourHits = old.ArmourHits;
  r.Items = {};    // slots 9 and 10 stay empty
  r.Attr153 = {};  // and so do elements 9 and 10
  for (size_t i = 0; i < kCarriedSlots; ++i) {
    r.Items[i] = old.Items[i];
    r.Attr153[i] = old.Attr154[i];
  }
  r.Attr163 = old.Attr164;
  r.Attr164 = old.Attr165;
  r.Attr165 = 0;
  r.BankBalance = old.BankBalance;
  r.LoanBalance = old.LoanBalance;
  r.LoanDay = old.LoanDay;
  r.InPrison = old.InPrison;
  r.HoldFlag = old.HoldFlag;
  r.Attr178 = old.Attr178;
  r.Attr187 = old.Attr187;
  r.Attr209 = old.Attr209;
  return r;
}

FameRecord ConvertFameRecord(const FameRecord996& old) {
  FameRecord r;
  r.Fame1Value = old.Fame1Value;
  r.Fame1Name = Carried(old.Fame1Name);
  r.Fame2Value = old.Fame2Value;
  r.Fame2Name = Carried(old.Fame2Name);
  r.Fame3Value = old.Fame3Value;
  r.Fame3Name = Carried(old.Fame3Name);
  r.Fame4Value = old.Fame4Value;
  r.Fame4Name = Carried(old.Fame4Name);
  r.Fame5Value = old.Fame5Value;
  r.Fame5Name = Carried(old.Fame5Name);
  r.Fame6Value = old.Fame6Value;
  r.Fame6Name = Carried(old.Fame6Name);
  r.Fame7Value = old.Fame7Value;
  r.Fame7Name = Carried(old.Fame7Name);
  r.Fame8Value = 0;
  r.Fame8Name = {};
  r.Fame9Value = 0;
  r.Fame9Name = {};
  for (auto& line : r.FameLines) line = {};
  return r;
}

}  // namespace qz
