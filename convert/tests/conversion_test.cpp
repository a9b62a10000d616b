// A whole conversion of a .996 game, in-process: every carried field at its
// new offset, the new fields zero, the dropped bytes gone.

#include <gtest/gtest.h>

#include <set>

#include "console/toolkit.h"
#include "convert/convert_game.h"
#include "convert/testing/game996.h"
#include "testing/file_modes.h"
#include "testing/screen_block.h"

namespace qz {
namespace {

using namespace testing996;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// The test's own mapping table must itself be sound: every byte of the new
// record filled at most once, and the ones left are exactly the new fields.
TEST(PlayerMappingTable, FillsEveryNewByteOnceExceptTheNewFields) {
  std::vector<int> filled(kNewPlayer, 0);
  std::set<size_t> oldUsed;
  for (const Carry& c : PlayerNumbers())
    for (size_t k = 0; k < c.Len; ++k) ++filled[c.New + k], oldUsed.insert(c.Old + k);
  for (const Carry& c : PlayerTexts())
    for (size_t k = 0; k <= c.Len; ++k) ++filled[c.New + k], oldUsed.insert(c.Old + k);
  std::set<size_t> unfilled;
  for (size_t i = 0; i < kNewPlayer; ++i) {
    EXPECT_LE(filled[i], 1) << "new byte " << i;
    if (filled[i] == 0) unfilled.insert(i);
  }
  // Items 9 and 10, Attr153 9 and 10, Attr165.
  EXPECT_EQ(unfilled, (std::set<size_t>{151, 152, 161, 162, 165}));
  std::set<size_t> dropped;
  for (size_t i = 0; i < kOldPlayer; ++i)
    if (!oldUsed.count(i)) dropped.insert(i);
  EXPECT_EQ(dropped, (std::set<size_t>{64, 152, 153, 162, 163, 211, 212, 213, 214, 215}));
}

class ConvertedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGame996(tp);
    before = Snapshot(tp);
    tp.random.Push({24, 29, 4});  // Nukem's X, Y and Level
    ConvertGame(tp.Get());
    after = Snapshot(tp);
  }
  std::string Player(uint32_t slot) const {
    return after.at("USERFILE.QZ").substr(slot * kNewPlayer, kNewPlayer);
  }

  TestPlatform tp;
  std::map<std::string, std::string> before, after;
};

TEST_F(ConvertedGame, EverySlotIsItsOldRecordMappedFieldByField) {
  ASSERT_EQ(after.at("USERFILE.QZ").size(), kPlayers * kNewPlayer);
  for (uint32_t slot = 0; slot < kPlayers; ++slot)
    EXPECT_EQ(Hex(Player(slot)), Hex(ExpectedPlayer(slot))) << "slot " << slot;
}

TEST_F(ConvertedGame, NewFieldsAreZeroAndDroppedBytesAreGone) {
  const std::string old = OldPlayer(12);
  const std::string now = Player(12);
  // The old bytes 144-153 are all non-zero; only the first eight are items.
  for (size_t i = 144; i < 164; ++i) ASSERT_NE(old[i], '\0');
  EXPECT_EQ(now.substr(143, 8), old.substr(144, 8));
  EXPECT_EQ(now.substr(151, 2), std::string(2, '\0'));  // Items 9 and 10
  EXPECT_EQ(now.substr(153, 8), old.substr(154, 8));
  EXPECT_EQ(now.substr(161, 2), std::string(2, '\0'));  // Attr153 9 and 10
  EXPECT_EQ(now[165], '\0');                            // Attr165
  // Old byte 64 is gone: new byte 64 is the old byte 65.
  EXPECT_EQ(now[64], old[65]);
  EXPECT_NE(old[64], old[65]);
  // Old bytes 211-215 are gone: the record ends with Attr209.
  EXPECT_EQ(now.substr(209, 2), old.substr(209, 2));
}

TEST_F(ConvertedGame, FreeSlotStaysFreeWithItsOtherFieldsMapped) {
  const std::string slot7 = Player(kFreeSlot);
  EXPECT_EQ(slot7[0], '\0');
  EXPECT_EQ(slot7.substr(0, 21), std::string(21, '\0'));  // nothing behind the empty name
  EXPECT_EQ(slot7.substr(113, 4), OldPlayer(kFreeSlot).substr(114, 4));
  EXPECT_NE(Player(6)[0], '\0');
}

TEST_F(ConvertedGame, TextsKeepLengthAndCharactersOnly) {
  // Slot 19: Name of 20 characters (full), RealName of 26, Password of 8.
  const std::string old = OldPlayer(19), now = Player(19);
  EXPECT_EQ(now.substr(0, 21), old.substr(0, 21));
  EXPECT_EQ(static_cast<uint8_t>(now[21]), 26);
  EXPECT_EQ(now.substr(22, 26), old.substr(22, 26));
  EXPECT_EQ(now.substr(48, 4), std::string(4, '\0'));
  // Race moves from 88 to 87.
  EXPECT_EQ(static_cast<uint8_t>(now[87]), 7);
  EXPECT_EQ(now.substr(88, 7), old.substr(89, 7));
  EXPECT_EQ(now.substr(95, 13), std::string(13, '\0'));
}

#ifndef _WIN32  // mode bits: Windows has none
TEST(ConversionModes, ThePlayerFileKeepsItsModeLessEveryPermissionForOthers) {
  // The passwords are kept in the clear: a player file readable by others
  // before the conversion is not readable by them after it; the owner's and
  // the group's permissions stay as the sysop set them. The other files
  // keep their mode as it was.
  for (const unsigned old : {0664u, 0644u, 0660u, 0600u}) {
    SCOPED_TRACE(std::to_string(old));
    TestPlatform tp;
    WriteGame996(tp);
    ASSERT_TRUE(SetPermissions(tp.PathOf("USERFILE.QZ"), old));
    ASSERT_TRUE(SetPermissions(tp.PathOf("BASES.QZ"), old));
    tp.random.Push({24, 29, 4});
    ConvertGame(tp.Get());
    ASSERT_TRUE(tp.Has("USERFILE.QZ"));
    EXPECT_EQ(PermissionsOf(tp.PathOf("USERFILE.QZ")), old & 0770u);
    ASSERT_TRUE(tp.Has("BASES.QZ"));
    EXPECT_EQ(PermissionsOf(tp.PathOf("BASES.QZ")), old);
  }
}
#endif

TEST_F(ConvertedGame, BasesGainAZeroAttr54AndKeepTheRest) {
  const std::string& bases = after.at("BASES.QZ");
  ASSERT_EQ(bases.size(), kBases * kNewBase);
  EXPECT_EQ(bases.substr(0, kNewBase), std::string(kNewBase, '\0'));
  EXPECT_EQ(Hex(bases), Hex(ExpectedBasesFile()));
  for (uint32_t n = 1; n < kBases; ++n) {
    EXPECT_EQ(bases[n * kNewBase + 54], '\0') << "base " << n;
    EXPECT_EQ(bases.substr(n * kNewBase + 21, 8), OldBase(n).substr(21, 8)) << "base " << n;
  }
}

TEST_F(ConvertedGame, HallOfFameKeepsEntriesOneToSevenAndEmptiesTheRest) {
  const std::string& fame = after.at("FAME.QZ");
  ASSERT_EQ(fame.size(), kNewFame);
  EXPECT_EQ(Hex(fame), Hex(ExpectedFameFile()));
  EXPECT_EQ(fame.substr(162), std::string(kNewFame - 162, '\0'));
}

TEST_F(ConvertedGame, NukemIsPlacedAnewAtTheDrawnPlaceAndTheThumpersAreGone) {
  const std::string& nukem = after.at("NUKEM.QZ");
  EXPECT_EQ(FreshNukemProblem(nukem), "");
  EXPECT_EQ(nukem.substr(0, 4), std::string("\x04\x18\x1d\x04", 4));
  EXPECT_EQ(tp.random.Requests(), (std::vector<uint16_t>{24, 29, 4}));
  EXPECT_GE(tp.random.SeedCount(), 1u);
}

TEST_F(ConvertedGame, ShipIsDeletedOtherFilesUntouchedAndNoTemporaryFileLeft) {
  EXPECT_FALSE(after.count("SHIP.QZ"));
  EXPECT_EQ(after.at("TEAMS.QZ"), before.at("TEAMS.QZ"));
  EXPECT_EQ(after.at("PRISON.QZ"), before.at("PRISON.QZ"));
  std::set<std::string> names;
  for (const auto& [name, bytes] : after) names.insert(name);
  // The game as it was is kept in SNAPSHOTS.
  EXPECT_EQ(names, (std::set<std::string>{"BASES.QZ", "FAME.QZ", "NUKEM.QZ", "PRISON.QZ",
                                          "SNAPSHOTS", "TEAMS.QZ", "USERFILE.QZ"}));
}

TEST_F(ConvertedGame, ScreenShowsTheFiveStepsAndTheClosingLine) {
  const Screen& s = tp.screen;
  // One spinner step per record: 30 bases, 20 Nukem slots, 100 players,
  // one for the ship and one for the hall of fame.
  const std::string_view screen = R"screen(Krathmor II v.996 to v.997 Conversion Program

Reading BASES.QZ     /  Converting...  [\]
Reading NUKEM.QZ     /  Converting...  [/]
Reading USERFILE.QZ  /  Converting...  [/]
Reading SHIP.QZ      /  Converting...  [-]
Reading FAME.QZ      /  Converting...  [-]


Conversion Completed.















)screen";
  EXPECT_TRUE(SameRows(ScreenBlock(s), screen));
  EXPECT_EQ(s.At(1, 1).Attr & 15, kYellow);
  for (int y = 3; y <= 7; ++y) {
    EXPECT_EQ(s.At(1, y).Attr & 15, kLightGreen) << "row " << y;
    EXPECT_EQ(s.At(25, y).Attr & 15, kLightCyan) << "row " << y;
    EXPECT_EQ(s.At(40, y).Attr & 15, kYellow) << "row " << y;
    EXPECT_EQ(s.At(41, y).Attr & 15, kWhite) << "row " << y;
  }
  EXPECT_EQ(s.At(1, 10).Attr & 15, kCyan);
  EXPECT_EQ(s.WhereY(), 12);  // an empty line after it
}

}  // namespace
}  // namespace qz
