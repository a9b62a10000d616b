// The game's constant name tables, entry for entry as the game has them.
//
// Who reads them here: the date texts take MonthNames and DayNames
// (calendar.cpp); the inform board's detail texts take WeaponNames,
// AmmoNames, ArmourNames and ItemNames (maint/inform.cpp); the sample game
// tool gives its players a race of RaceNames. ThresholdTable, CannonNames,
// TableConstant10, DrugNames and DiseaseNames are used by the game alone and
// are kept so the data model is whole; names_test.cpp holds the tables to the
// game's entries and widths.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qz {

extern const std::array<std::string_view, 13> MonthNames;  // 1..12 (0 unused, empty)
extern const std::array<std::string_view, 7> DayNames;     // 0 = Sunday
extern const std::array<int32_t, 14> ThresholdTable;
extern const std::array<std::string_view, 5> RaceNames;
extern const std::array<std::string_view, 5> CannonNames;
extern const std::array<std::string_view, 16> WeaponNames;
extern const std::array<std::string_view, 5> AmmoNames;
extern const std::array<std::string_view, 36> ItemNames;
extern const std::array<std::string_view, 6> ArmourNames;
extern const int16_t TableConstant10;
extern const std::array<std::string_view, 12> DrugNames;
extern const std::array<std::string_view, 11> DiseaseNames;

// Looks a number up; a number outside the table gives "?".
template <size_t K>
std::string_view NameOf(const std::array<std::string_view, K>& table, int number) {
  return (number >= 0 && static_cast<size_t>(number) < K) ? table[static_cast<size_t>(number)]
                                                          : std::string_view("?");
}

// The data file names.
inline constexpr std::string_view kBasesFile = "BASES.QZ";
inline constexpr std::string_view kEmail1File = "EMAIL1.QZ";
inline constexpr std::string_view kEmail2File = "EMAIL2.QZ";
inline constexpr std::string_view kFameFile = "FAME.QZ";
inline constexpr std::string_view kFrontierFile = "FRONTIER.QZ";
inline constexpr std::string_view kInformFile = "INFORM.QZ";
inline constexpr std::string_view kItemsFile = "ITEMS.QZ";
inline constexpr std::string_view kMessagesFile = "MESSAGES.QZ";
inline constexpr std::string_view kMonsterFile = "MONSTER.DAT";
inline constexpr std::string_view kNukemFile = "NUKEM.QZ";
inline constexpr std::string_view kKrathmorFile = "KRATHMOR.QZ";
inline constexpr std::string_view kPrisonFile = "PRISON.QZ";
inline constexpr std::string_view kShipFile = "SHIP.QZ";
inline constexpr std::string_view kTeamsFile = "TEAMS.QZ";
inline constexpr std::string_view kUserFile = "USERFILE.QZ";
// The node lock of a multi-node board.
inline constexpr std::string_view kNodeLockFile = "QZNODE.DAT";

}  // namespace qz
