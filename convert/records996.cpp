/*
 * Carries records one at a time from the .996 layout to the .997 layout, in two stages. A decoder
 * turns the raw image into a plain struct, and a converter copies that struct field by field into
 * a new record. Neither stage keeps state or touches a file, so choosing and writing records is
 * left to the caller.
 */
#include "convert/records996.h"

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
  return DecodeFields<BaseRecord996, kBaseRecord996Size>(bytes, ".996 base record");
}

PlayerRecord996 DecodePlayerRecord996(std::span<const uint8_t> bytes) {
  return DecodeFields<PlayerRecord996, kPlayerRecord996Size>(bytes, ".996 player record");
}

FameRecord996 DecodeFameRecord996(std::span<const uint8_t> bytes) {
  return DecodeFields<FameRecord996, kFameRecord996Size>(bytes, ".996 hall of fame record");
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

// Old byte 64 is dropped, so the fields behind it move down by one: HitPoints goes from offset 114
// to 113. The new byte Attr165 makes up the difference, and from BankBalance at 166 on the offsets
// agree again.
PlayerRecord ConvertPlayerRecord(const PlayerRecord996& old) {
  PlayerRecord r;
  r.Name = Carried(old.Name);
  r.RealName = Carried(old.RealName);
  r.Password = Carried(old.Password);
  r.Attr63 = old.Attr63;
  // Both structs have an Attr65, so pairing equal names here would compile and still put the value
  // in the wrong field.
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
  // The last turn, i = 7, copies old byte 151 to new byte 150 and old byte 161 to new byte 160.
  // Assigning the whole arrays would bring elements 9 and 10 along.
  for (size_t i = 0; i < kCarriedSlots; ++i) {
    r.Items[i] = old.Items[i];
    r.Attr153[i] = old.Attr154[i];
  }
  r.Attr163 = old.Attr164;
  r.Attr164 = old.Attr165;
  // The old Attr165 has already gone to Attr164, so this byte has no source.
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
  // Entries 8 and 9 add 50 bytes (972 to 1022), which moves the ten lines from offset 162 to 212.
  r.Fame8Value = 0;
  r.Fame8Name = {};
  r.Fame9Value = 0;
  r.Fame9Name = {};
  for (auto& line : r.FameLines) line = {};
  return r;
}

}  // namespace qz
