// The maintenance program's daily run after an edit treats the edited
// player as it treats any player: a freed prisoner stays held until the game
// releases him at his next call, his cell due today; a deleted slot is a
// free slot that no step visits; with the last player gone, the highest slot
// in use is lower.
#include <gtest/gtest.h>

#include "maint/inform.h"
#include "player/tests/player_fixture.h"

namespace qz::testing_player {
namespace {

class AfterEdit : public PlayerTest {
 protected:
  // A forced daily run of MAINTQZ: it must complete.
  void DailyRun() {
    const RunEnd end = Run({"FORCE"});
    ASSERT_EQ(end.Kind, EndKind::Halt);
    ASSERT_EQ(end.Code, 0) << end.Detail;
  }
  std::string Slot(uint32_t n) const {
    return tp.ReadFile(std::string(kUserFile)).substr(n * kPlayerRecordSize, kPlayerRecordSize);
  }
  std::string Cell(uint32_t n) const {
    return tp.ReadFile(std::string(kPrisonFile)).substr(n * kPrisonCellSize, kPrisonCellSize);
  }
  // The notices of the inform board for a name.
  int NoticesFor(std::string_view name) const {
    const std::string b = tp.ReadFile(std::string(kInformFile));
    int n = 0;
    for (uint32_t k = 1; k < kInformRecords; ++k) {
      std::array<uint8_t, kInformRecordSize> raw{};
      for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(b[k * kInformRecordSize + i]);
      n += DecodeInformRecord(raw).Recipient.Text() == name ? 1 : 0;
    }
    return n;
  }
};

TEST_F(AfterEdit, AFreedPrisonersCellIsDueTodayAndNothingElseChanges) {
  ASSERT_EQ(Qzplayer({"free", "JAILBIRD"}).Status, 0);
  const std::string slot = Slot(kJailbirdSlot), cell = Cell(kJailbirdCell);
  DailyRun();
  EXPECT_EQ(Slot(kJailbirdSlot), slot);  // still held: releasing him is the game's business
  EXPECT_EQ(Cell(kJailbirdCell), cell);
  PrisonCell want = cells[kJailbirdCell];
  want.ReleaseDay = kToday;
  EXPECT_EQ(cell, testing_maint::AsString(EncodePrisonCell(want)));
  EXPECT_EQ(NoticesFor("JAILBIRD"), 0);
}

TEST_F(AfterEdit, ADeletedSlotIsSkipped) {
  // Vega has money in the bank and a loan: the bank would write to his slot.
  ASSERT_EQ(Qzplayer({"delete", "2"}).Status, 0);
  const std::string freed = Slot(kVegaSlot);
  DailyRun();
  EXPECT_EQ(Slot(kVegaSlot), freed);
  EXPECT_EQ(NoticesFor("VEGA \x80OR"), 0);
  EXPECT_EQ(run->HighestPlayerSlot, kLastSlot);
}

TEST_F(AfterEdit, TheBankStillPaysAnEditedBalance) {
  ASSERT_EQ(Qzplayer({"set", "2", "BankBalance", "1600", "LoanBalance", "0"}).Status, 0);
  DailyRun();
  EXPECT_EQ(Player(kVegaSlot).BankBalance, 1700);  // 1600 + 1600 div 16
  EXPECT_EQ(NoticesFor("VEGA \x80OR"), 1);
}

TEST_F(AfterEdit, DeletingTheLastPlayerLowersTheHighestSlot) {
  ASSERT_EQ(Qzplayer({"delete", "LASTONE"}).Status, 0);
  DailyRun();
  EXPECT_EQ(run->HighestPlayerSlot, kJohnLowerSlot);
}

}  // namespace
}  // namespace qz::testing_player
