/*
 * Describes the fields of a player record that can be set by name, and turns typed text into
 * checked values and values back into text. MakeFields builds the table once, and PlayerFields,
 * FindPlayerField and FieldListText all work from it. ParseFieldValue holds a value to the field's
 * Low and High; the setters only cast, so a value must pass through it before it is stored.
 * FieldRangeText words the limits for both the help and the refusals.
 */
#include "player/fields.h"

#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include "gamedata/names.h"
#include "platform/text.h"

namespace qz {

namespace {

// The member is a template argument, so each instance is a plain function whose address fits the
// get and set pointers of PlayerField.
template <auto Member>
int32_t GetMember(const PlayerRecord& r) {
  return static_cast<int32_t>(r.*Member);
}
template <auto Member>
void SetMember(PlayerRecord& r, int32_t v) {
  using T = std::remove_reference_t<decltype(r.*Member)>;
  // The cast drops whatever the member's type cannot hold, so `v` must already lie within the
  // field's range.
  r.*Member = static_cast<T>(v);
}
template <size_t I>
int32_t GetItem(const PlayerRecord& r) {
  return r.Items[I];
}
template <size_t I>
void SetItem(PlayerRecord& r, int32_t v) {
  // Without the range check before it, 300 would be stored here as 44.
  r.Items[I] = static_cast<uint8_t>(v);
}
// The day is reached through methods of the record, not a data member, so GetMember and SetMember
// cannot serve it.
int32_t GetLastPlayDay(const PlayerRecord& r) { return r.LastPlayDay(); }
void SetLastPlayDay(PlayerRecord& r, int32_t v) { r.SetLastPlayDay(static_cast<int16_t>(v)); }

constexpr int32_t kMoneyCeiling = 1000000;  // the bank's ceiling for balances and loans
// The escape roll is RollDie(100 - EscapeSkill div 2): defined up to 201.
constexpr int32_t kEscapeSkillHigh = 201;
constexpr int32_t kInt16Low = std::numeric_limits<int16_t>::min();
constexpr int32_t kInt16High = std::numeric_limits<int16_t>::max();

// The highest valid index, taken from the table's own size: a table of 10 names allows 0 to 9.
// Adding a name therefore widens the range of its fields by itself.
constexpr int32_t TableHigh(FieldTable t) {
  switch (t) {
    case FieldTable::Weapons: return static_cast<int32_t>(WeaponNames.size()) - 1;
    case FieldTable::Ammo: return static_cast<int32_t>(AmmoNames.size()) - 1;
    case FieldTable::Armour: return static_cast<int32_t>(ArmourNames.size()) - 1;
    case FieldTable::Items: return static_cast<int32_t>(ItemNames.size()) - 1;
    case FieldTable::None: break;
  }
  return 0;
}

// FieldTable::None gives an empty span, over which a search loop makes no turn.
std::span<const std::string_view> TableOf(FieldTable t) {
  switch (t) {
    case FieldTable::Weapons: return WeaponNames;
    case FieldTable::Ammo: return AmmoNames;
    case FieldTable::Armour: return ArmourNames;
    case FieldTable::Items: return ItemNames;
    case FieldTable::None: break;
  }
  return {};
}

std::string_view TableWord(FieldTable t) {
  switch (t) {
    case FieldTable::Weapons: return "weapon";
    case FieldTable::Ammo: return "ammunition";
    case FieldTable::Armour: return "armour";
    case FieldTable::Items: return "item";
    case FieldTable::None: break;
  }
  return "";
}

PlayerField Number(std::string_view name, size_t offset, size_t size, int32_t low, int32_t high,
                   std::string_view meaning, int32_t (*get)(const PlayerRecord&),
                   void (*set)(PlayerRecord&, int32_t)) {
  return {name, offset, size, low, high, FieldTable::None, false, meaning, get, set};
}
// Day fields are two bytes wide and start at 0, so the negative half of the 16-bit range is
// refused.
PlayerField Day(std::string_view name, size_t offset, std::string_view meaning,
                int32_t (*get)(const PlayerRecord&), void (*set)(PlayerRecord&, int32_t)) {
  return {name, offset, 2, 0, kInt16High, FieldTable::None, true, meaning, get, set};
}
PlayerField Indexed(std::string_view name, size_t offset, size_t size, FieldTable table,
                    std::string_view meaning, int32_t (*get)(const PlayerRecord&),
                    void (*set)(PlayerRecord&, int32_t)) {
  return {name, offset, size, 0, TableHigh(table), table, false, meaning, get, set};
}

// The index must be known at compile time to choose GetItem<I> and SetItem<I>, hence a pack and
// not a loop. The comma fold adds the slots in order, with one byte each: Items1 at offset 143,
// Items10 at 152.
template <size_t... I>
void AddItems(std::vector<PlayerField>& v, std::index_sequence<I...>) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "Items1", "Items2", "Items3", "Items4", "Items5",
      "Items6", "Items7", "Items8", "Items9", "Items10"};
  (v.push_back(Indexed(kNames[I], 143 + I, 1, FieldTable::Items, "item slot, a number of ItemNames",
                       &GetItem<I>, &SetItem<I>)),
   ...);
}

// The order here is the order in which FieldListText prints. Offsets and sizes are written by hand
// and have to agree with the record's layout: ArmourHits, two bytes at 141, ends just where Items1
// begins at 143.
std::vector<PlayerField> MakeFields() {
  using R = PlayerRecord;
  std::vector<PlayerField> v;
  v.push_back(Day("LastPlayDay", 70, "day of the player's last visit; QZPLAYER cleanup reads it",
                  &GetLastPlayDay, &SetLastPlayDay));
  v.push_back(Number("Level", 84, 1, 0, 255,
                     "the player's level; the Hydrites grab players of level 4 or more and hold "
                     "them that many days",
                     &GetMember<&R::Level>, &SetMember<&R::Level>));
  // 201 div 2 is 100, which leaves RollDie a 0; 202 would give it -1.
  v.push_back(Number("EscapeSkill", 111, 1, 0, kEscapeSkillHigh,
                     "raises the chance to escape a kidnapping (certain from 142)",
                     &GetMember<&R::EscapeSkill>, &SetMember<&R::EscapeSkill>));
  v.push_back(Number("HitPoints", 113, 2, kInt16Low, kInt16High, "0 or less is dead",
                     &GetMember<&R::HitPoints>, &SetMember<&R::HitPoints>));
  v.push_back(Indexed("Weapon1", 127, 2, FieldTable::Weapons,
                      "first weapon, a number of WeaponNames (0 Nil: none)",
                      &GetMember<&R::Weapon1>, &SetMember<&R::Weapon1>));
  v.push_back(Indexed("Ammo1", 129, 2, FieldTable::Ammo, "its ammunition, a number of AmmoNames",
                      &GetMember<&R::Ammo1>, &SetMember<&R::Ammo1>));
  v.push_back(Number("Rounds1", 131, 2, kInt16Low, kInt16High, "its rounds",
                     &GetMember<&R::Rounds1>, &SetMember<&R::Rounds1>));
  v.push_back(Indexed("Weapon2", 133, 2, FieldTable::Weapons,
                      "second weapon, a number of WeaponNames", &GetMember<&R::Weapon2>,
                      &SetMember<&R::Weapon2>));
  v.push_back(Indexed("Ammo2", 135, 2, FieldTable::Ammo, "its ammunition, a number of AmmoNames",
                      &GetMember<&R::Ammo2>, &SetMember<&R::Ammo2>));
  v.push_back(Number("Rounds2", 137, 2, kInt16Low, kInt16High, "its rounds",
                     &GetMember<&R::Rounds2>, &SetMember<&R::Rounds2>));
  v.push_back(Indexed("Armour", 139, 2, FieldTable::Armour, "armour, a number of ArmourNames",
                      &GetMember<&R::Armour>, &SetMember<&R::Armour>));
  v.push_back(Number("ArmourHits", 141, 2, kInt16Low, kInt16High, "hits the armour has left",
                     &GetMember<&R::ArmourHits>, &SetMember<&R::ArmourHits>));
  // The count must not exceed the ten names listed in AddItems.
  AddItems(v, std::make_index_sequence<10>{});
  v.push_back(Number("BankBalance", 166, 4, 0, kMoneyCeiling,
                     "crystals in the bank; interest is paid daily up to the ceiling",
                     &GetMember<&R::BankBalance>, &SetMember<&R::BankBalance>));
  v.push_back(Number("LoanBalance", 170, 4, 0, kMoneyCeiling,
                     "crystals owed; interest on days 1 to 3 after LoanDay, a penalty from day 4",
                     &GetMember<&R::LoanBalance>, &SetMember<&R::LoanBalance>));
  v.push_back(Day("LoanDay", 174, "day the loan was taken", &GetMember<&R::LoanDay>,
                  &SetMember<&R::LoanDay>));
  return v;
}

// Takes an optional sign and then digits only: blanks, a lone sign and empty text all give no
// value.
std::optional<int32_t> WholeNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  // The index moves past either sign, but only '-' sets `negative`.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so the multiplication cannot overflow 64 bits however long the
    // text is. A row of nines stops at the 13th, the first to pass 2^40 (1099511627776).
    if (v > int64_t{1} << 40) return std::nullopt;
  }
  if (negative) v = -v;
  // Tested after the sign is applied, so -2147483648 is accepted and 2147483648 is not.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(v);
}

// "1992-06-10": the day number the game gives that date.
std::optional<DayNumber> DayOfIsoDate(std::string_view text) {
  // Month and day need their leading zeros: "1992-6-10" has nine characters and is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto part = [&](size_t at, size_t n) -> std::optional<int32_t> {
    return WholeNumber(text.substr(at, n));
  };
  const auto y = part(0, 4), m = part(5, 2), d = part(8, 2);
  // The day has no upper limit here; a date that WeekdayOf answers with a negative number is
  // refused below.
  if (!y || !m || !d || *y < 1990 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  if (WeekdayOf(static_cast<uint16_t>(*y), static_cast<uint16_t>(*m), static_cast<uint16_t>(*d)) <
      0)
    return std::nullopt;
  return DayNumberOf(static_cast<uint16_t>(*y), static_cast<uint16_t>(*m),
                     static_cast<uint16_t>(*d));
}

}  // namespace

// Built on the first call and not changed afterwards, so the pointers that FindPlayerField hands
// out stay valid until the program ends.
const std::vector<PlayerField>& PlayerFields() {
  static const std::vector<PlayerField> fields = MakeFields();
  return fields;
}

// Gives null for an unknown name, which the caller has to test for.
const PlayerField* FindPlayerField(std::string_view name) {
  for (const PlayerField& f : PlayerFields())
    if (SameNameIgnoringCase(f.Name, name)) return &f;
  return nullptr;
}

std::string FieldRangeText(const PlayerField& f) {
  std::string range = std::to_string(f.Low) + " to " + std::to_string(f.High);
  if (f.Table != FieldTable::None)
    range += ", or a name of the " + std::string(TableWord(f.Table)) + " table";
  if (f.Day) range += " (a day number), a date YYYY-MM-DD from 1990-01-01, or \"today\"";
  return range;
}

// Tries the text as a number, then as a name of the field's table, then as "today" or a date.
// `why` is written only when no value is returned.
std::optional<int32_t> ParseFieldValue(const PlayerField& f, std::string_view text,
                                       std::optional<DayNumber> today, std::string& why) {
  // A number comes first for every kind of field, so a weapon or a day can be given by its plain
  // number too.
  std::optional<int32_t> v = WholeNumber(text);
  if (!v && f.Table != FieldTable::None) {
    const auto table = TableOf(f.Table);
    for (size_t i = 0; i < table.size(); ++i)
      if (SameNameIgnoringCase(table[i], text)) v = static_cast<int32_t>(i);
  }
  if (!v && f.Day) {
    if (SameNameIgnoringCase(text, "today")) {
      // A missing `today` matters only for this word; numbers and written dates still work without
      // it.
      if (!today) {
        why = "the system clock gives a date the game cannot count";
        return std::nullopt;
      }
      v = *today;
    } else if (auto day = DayOfIsoDate(text)) {
      v = *day;
    }
  }
  // Unreadable text and a value out of range get the same answer. For Level, "300" gives: Level
  // takes 0 to 255; "300" is not one of them.
  if (!v || *v < f.Low || *v > f.High) {
    why = std::string(f.Name) + " takes " + FieldRangeText(f) + "; \"" + std::string(text) +
          "\" is not one of them";
    return std::nullopt;
  }
  return v;
}

// Makes no demand on the value's range, so a number outside the table can still be shown: -1 in a
// weapon field becomes "-1 (?)".
std::string FieldValueText(const PlayerField& f, int32_t value) {
  std::string text = std::to_string(value);
  if (f.Table != FieldTable::None) {
    const auto table = TableOf(f.Table);
    const bool known = value >= 0 && static_cast<size_t>(value) < table.size();
    text +=
        " (" + (known ? std::string(table[static_cast<size_t>(value)]) : std::string("?")) + ")";
  }
  if (f.Day) {
    const std::string date = IsoDateText(DateOfDayNumber(static_cast<DayNumber>(value)));
    // A day number for which there is no date text is shown as the bare number.
    if (!date.empty()) text += " (" + date + ")";
  }
  return text;
}

// Uses the same range text as a refusal, so the help and the error messages cannot drift apart.
std::string FieldListText() {
  std::string out = "The fields QZPLAYER set takes (letter case ignored):\n";
  for (const PlayerField& f : PlayerFields()) {
    out += "  " + std::string(f.Name) + ": " + FieldRangeText(f) + ".\n";
    out += "      " + std::string(f.Meaning) + ".\n";
  }
  return out;
}

}  // namespace qz
