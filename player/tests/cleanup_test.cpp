// cleanup --absent DAYS over players whose last visits lie around DAYS days
// back, in the game's 16-bit day count.
#include <gtest/gtest.h>

#include "player/tests/player_fixture.h"

namespace qz::testing_player {
namespace {

constexpr int16_t kDays = 30;

class Cleanup : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    for (uint32_t n = 2; n <= kLastPlayerSlot; ++n) players[n] = NewGamePlayerRecord();
    // Slot 1, the sysop, last played 400 days ago.
    players[2] = Named("AWAY29", kToday - (kDays - 1));
    players[3] = Named("AWAY30", kToday - kDays);
    players[4] = Named("AWAY31", kToday - (kDays + 1));
    players[5] = Named("TOMORROW", kToday + 1);  // a negative age
    // 891 - (-32000) wraps to -32645 in 16 bits: a negative age too.
    players[6] = Named("WRAPPED", -32000);
    players[7] = Named("NEVER", 0);  // never stamped: 891 days
    players[8] = Jailbird();         // in cell 5, away 40 days
    players[8].SetLastPlayDay(kToday - 40);
    players[10] = NewGamePlayerRecord();  // free, with an old day in it
    players[10].SetLastPlayDay(5);
    WritePlayers();
    cells[kJailbirdCell] = NewGamePrisonCell(kJailbirdCell);
    cells[5].Prisoner.Set("JAILBIRD");
    cells[5].ReleaseDay = 900;
    WriteCells();
  }
  const std::string kListed =
      "slot 3 AWAY30: last played 1992-05-11 (day 861), 30 days ago: %\n"
      "slot 4 AWAY31: last played 1992-05-10 (day 860), 31 days ago: %\n"
      "slot 7 NEVER: last played day 0, 891 days ago: %\n"
      "slot 8 JAILBIRD: last played 1992-05-01 (day 851), 40 days ago: %\n";
  std::string Listed(const std::string& what) {
    std::string s = kListed;
    for (size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, what);
    return s;
  }
};

TEST_F(Cleanup, DryRunListsWhoWouldGoAndChangesNothing) {
  const auto before = tp.Contents();
  const PlayerRunResult r = Qzplayer({"cleanup", "--dry-run", "--absent", "30"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, Listed("would be deleted"));
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(tp.Contents(), before);
}

TEST_F(Cleanup, DeletesThoseAwayDaysOrMoreButNeverSlot1) {
  const auto before = GameContents();
  const PlayerRunResult r = Qzplayer({"cleanup", "--absent", "30"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, Listed("deleted"));
  for (uint32_t n : {3u, 4u, 7u, 8u}) players[n] = NewGamePlayerRecord();
  cells[5].Prisoner.Set("");
  cells[5].ReleaseDay = 0;
  EXPECT_EQ(GameContents(), Expected(before));
  // One time-stamped line for each deletion and for the freed cell.
  EXPECT_EQ(r.Err.find(std::string(kStamp) + "slot 3 AWAY30: deleted"), 0u) << r.Err;
  EXPECT_NE(r.Err.find(std::string(kStamp) + "slot 8 JAILBIRD: cell 5 (E) of PRISON.QZ freed"),
            std::string::npos)
      << r.Err;
  size_t lines = 0;
  for (char ch : r.Err) lines += ch == '\n';
  EXPECT_EQ(lines, 5u);
}

TEST_F(Cleanup, NobodyAwayLongEnough) {
  const auto before = tp.Contents();
  const PlayerRunResult r = Qzplayer({"cleanup", "--absent", "892"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "No player but the sysop has been away 892 days or more; nothing changed.\n");
  EXPECT_EQ(tp.Contents(), before);
}

}  // namespace
}  // namespace qz::testing_player
