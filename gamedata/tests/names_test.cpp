/*
 * Guards the fixed name tables and the NameOf lookup over them. ExpectAllFit walks a whole table
 * for overlong entries and gaps, while the other tests pin chosen entries by index, the
 * placeholder at number 0 and the result for numbers outside a table. The tests share no state, so
 * they can run in any order.
 */
#include "gamedata/names.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

// Every entry must fit the string[N] it is stored in by the game.
template <size_t K>
void ExpectAllFit(const std::array<std::string_view, K>& table, size_t capacity, const char* what) {
  for (size_t i = 0; i < K; ++i) {
    EXPECT_LE(table[i].size(), capacity) << what << " entry " << i << " \"" << table[i] << "\"";
    // Only entry 0 may be empty. The message carries the table's name and the index because one
    // helper serves nine tables, and EXPECT lets the loop go on past a failure.
    EXPECT_FALSE(i > 0 && table[i].empty()) << what << " entry " << i << " is empty";
  }
}

TEST(NameTables, EveryEntryFitsItsCapacity) {
  ExpectAllFit(DayNames, 20, "DayNames");
  ExpectAllFit(RaceNames, 11, "RaceNames");
  ExpectAllFit(CannonNames, 40, "CannonNames");
  ExpectAllFit(WeaponNames, 20, "WeaponNames");
  ExpectAllFit(AmmoNames, 20, "AmmoNames");
  ExpectAllFit(ItemNames, 20, "ItemNames");
  ExpectAllFit(ArmourNames, 20, "ArmourNames");
  ExpectAllFit(DrugNames, 14, "DrugNames");
  ExpectAllFit(DiseaseNames, 14, "DiseaseNames");
  for (size_t m = 1; m <= 12; ++m) EXPECT_LE(MonthNames[m].size(), 20u);
}

TEST(NameTables, MonthsAreNumberedFromOneWithTheGamesSpelling) {
  EXPECT_EQ(MonthNames[0], "");
  EXPECT_EQ(MonthNames[1], "January");
  // The misspelling is expected: correcting it in the table fails this test.
  EXPECT_EQ(MonthNames[2], "Feburary");
  EXPECT_EQ(MonthNames[12], "December");
  EXPECT_EQ(DayNames[0], "Sunday");
  EXPECT_EQ(DayNames[6], "Saturday");
}

TEST(NameTables, NumberZeroIsNilInTheTablesRecordsIndex) {
  // Number 0 counts as a valid index, so NameOf must return the entry itself and not its
  // out-of-range mark.
  EXPECT_EQ(NameOf(WeaponNames, 0), "Nil");
  EXPECT_EQ(NameOf(AmmoNames, 0), "Nil");
  EXPECT_EQ(NameOf(ArmourNames, 0), "Nil");
  EXPECT_EQ(NameOf(ItemNames, 0), "Nil");
  EXPECT_EQ(NameOf(CannonNames, 0), "Nil");
  EXPECT_EQ(NameOf(DrugNames, 0), "Nil");
  EXPECT_EQ(NameOf(DiseaseNames, 0), "Nil");
}

// Entries looked up by the number a record stores: an entry out of place
// would name the wrong thing in every notice.
TEST(NameTables, EntriesSitAtTheirNumbers) {
  struct Case {
    std::string_view got, want;
  } cases[] = {
      {WeaponNames[1], "Steel Chain"},
      {WeaponNames[8], "Trilasm"},
      {WeaponNames[15], "TrigNet"},
      {AmmoNames[4], "Infinex"},
      {ArmourNames[5], "Reflecto"},
      {ItemNames[7], "Thumpers"},
      {ItemNames[14], "Red key"},
      {ItemNames[25], "Remote Control"},
      {ItemNames[32], "Enviromental Suit"},
      {ItemNames[35], "Sniffer"},
      {CannonNames[4], "Zaxtron Accelerator"},
      {RaceNames[1], "Savian"},
      {RaceNames[4], "Dygamorian"},
      {DrugNames[11], "Detox"},
      {DiseaseNames[8], "Black Plague"},
      {DiseaseNames[10], "Poison"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(ThresholdTable.front(), 1000);
  // Index 9 is the tenth value; a threshold lost before it would shift the later ones and show up
  // here.
  EXPECT_EQ(ThresholdTable[9], 406000);
  EXPECT_EQ(ThresholdTable.back(), 4000000);
  EXPECT_EQ(TableConstant10, 10);
}

TEST(NameTables, NumberOutsideTheTableGivesAMark) {
  // 15 is the last weapon number, so 16 is the first past the end; -1 shows that a negative number
  // is caught before it is used as an index.
  EXPECT_EQ(NameOf(WeaponNames, 16), "?");
  EXPECT_EQ(NameOf(ItemNames, -1), "?");
}

}  // namespace
}  // namespace qz
