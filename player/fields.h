// The fields of a player record that QZPLAYER may set: those the programs
// give a meaning and a range (the money, the loan, the day marks, hit
// points, level, escape skill, weapons, armour and items). The fields that
// only the game interprets, and the texts, are not among them and are never
// touched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/calendar.h"
#include "gamedata/player_record.h"

namespace qz {

// A name table a field's numbers index, or none.
enum class FieldTable : uint8_t { None, Weapons, Ammo, Armour, Items };

struct PlayerField {
  std::string_view Name;  // as the record's layout names it: "BankBalance", "Items3"
  size_t Offset;          // where its bytes lie in the 211-byte record
  size_t Size;            // 1, 2 or 4
  int32_t Low, High;      // the values it takes
  FieldTable Table;
  bool Day;  // a DayNumber: also takes a date (YYYY-MM-DD) or "today"
  std::string_view Meaning;
  int32_t (*Get)(const PlayerRecord& r);
  void (*Set)(PlayerRecord& r, int32_t value);
};

// Every settable field, in record order.
const std::vector<PlayerField>& PlayerFields();
// The field of that name, letter case ignored; nullptr when none.
const PlayerField* FindPlayerField(std::string_view name);

// Reads a value for the field: a whole decimal number within its range, a
// name of its table (letter case ignored), or for a day a date or "today"
// (`today` nullopt: the clock cannot count the date). nullopt and `why` set
// when the value is not one the field takes.
std::optional<int32_t> ParseFieldValue(const PlayerField& f, std::string_view text,
                                       std::optional<DayNumber> today, std::string& why);

// The value as the sysop reads it: "5 (Electric Sword)", "890 (1992-06-09)", "123456".
std::string FieldValueText(const PlayerField& f, int32_t value);
// "0 to 1000000", "0 to 15 or a name of the weapons table", ...
std::string FieldRangeText(const PlayerField& f);

// The text of QZPLAYER fields: each field with its range and meaning.
std::string FieldListText();

}  // namespace qz
