// Plain output: the pages as UTF-8 text, each table once, nothing cut.
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

// Runs the viewer with --plain and compares what it prints with literal text, whole pages where
// they are short. ViewTest holds the game being shown, with players in slots 1, 2, 3, 5 and 8, and
// RunOut returns the printed text as one string. Longer pages are compared up to a marker and then
// probed with find. The last test prints the pages together and counts titles and table headers in
// the result.
class PlainTest : public ViewTest {};

// Free slots such as 4, 6 and 7 get no row. Padding counts characters, not bytes: the Ç of VEGA
// ÇOR takes two bytes in UTF-8 but one column, so its level still lines up with the others.
TEST_F(PlainTest, ThePlayersWithTheirFullRaceDatesAndStatus) {
  EXPECT_EQ(
      RunOut({"--plain", "players"}),
      "Players: 5 in use, by slot\n"
      "Slt Handle     Lvl Rac        Pos        Bank    Loan Last       Status\n"
      "  1 THE WARDEN   9 Savian     -        500000       0 1992-06-10 alive\n"
      "  2 VEGA ÇOR     6 Xynthian   2:20,25  123456   25000 1992-06-08 alive\n"
      "  3 DEAD EYE     2 Dygamorian 4:1,30        0       0 1992-05-30 dead\n"
      "  5 JAILBIRD     5 ZZilenian  prison      999       0 1992-06-06 in prison until 1992-06-11\n"
      "  8 MOLE         4 New User   -       1000000 1000000 1992-06-04 alive\n");
}

TEST_F(PlainTest, ThePrisonAndTheInformRing) {
  EXPECT_EQ(RunOut({"--plain", "prison"}),
            "The Hydrite Prison: 1 of 9 cells taken\n"
            "Cell L Inmate   Release Date       Player\n"
            "   1 A free\n"
            "   2 B JAILBIRD     892 1992-06-11 slot 5, held\n"
            "   3 C free\n"
            "   4 D free\n"
            "   5 E free\n"
            "   6 F free\n"
            "   7 G free\n"
            "   8 H free\n"
            "   9 I free\n");
  // The board is a ring of 100 slots, so oldest first runs 98, 99, 100, 1, 2 rather than in slot
  // order, and the next notice goes to slot 3.
  EXPECT_EQ(RunOut({"--plain", "notices"}),
            "Inform board: 5 notices, oldest first, next slot 3\n"
            "Slt Stamp         Recipient  Knd                     Value   Text\n"
            " 98 6/9/92  9:05  VEGA ÇOR   13 deposit interest     128172  7716\n"
            " 99 6/9/92  9:05  VEGA ÇOR   15 loan interest        28571   3571 / 2 days to payoff\n"
            "100 6/9/92  9:06  JAILBIRD   12 kidnapped or escaped\n"
            "  1 6/10/92  9:01 MOLE       14 loan penalty         1000000\n"
            "  2 6/10/92  9:01 THE WARDEN 13 deposit interest     531250  31250\n");
  EXPECT_EQ(RunOut({"--plain", "messages"}),
            "Message board: 1 of 50 slots in use\n"
            " #1  6/10/92  9:01  from Hydrites (1) to HX-909, kind 3\n"
            "\n"
            "     Gawd!  Humans are UGLY!\n");
}

TEST_F(PlainTest, APlayerAndAMap) {
  const std::string player = RunOut({"--plain", "player", "5"});
  // If the marker were missing, find would give npos and substr the whole page, so the comparison
  // would fail and print it.
  EXPECT_EQ(player.substr(0, player.find(" Hit points")),
            "Player in slot 5: JAILBIRD\n"
            " Handle             JAILBIRD\n"
            " Real name\n"
            " Password           none\n"
            " Level              5\n"
            " Race               ZZilenian\n"
            " Position           in the Hydrite Prison (map level 7), X 7, Y 9\n"
            " Status             in prison, cell 2 (B) until day 892 (1992-06-11)\n");
  EXPECT_NE(player.find("  slot 100  6/9/92  9:06    kind 12 (kidnapped or escaped)\n"),
            std::string::npos);

  const std::string map = RunOut({"--plain", "map", "3"});
  EXPECT_EQ(map.substr(0, map.find("\n   1 ")),
            "Map level 3, KRATH.MP3, 750 bytes; X runs down, Y across\n"
            "              1         2         3\n"
            "   X 123456789012345678901234567890");
  // P is the ninth cell of row 7, which is X 7, Y 9, because X counts rows and Y columns.
  EXPECT_NE(map.find("\n   7 ▒≈≈≈≈≈≈≈P≈"), std::string::npos) << map;
  EXPECT_NE(map.find("   X 7, Y 9: prison cell\n"), std::string::npos);
  // The terrain count still finds code 13 once, although the map draws P over that cell.
  EXPECT_NE(map.find("   ■ 13: 1 (the Hydrite Prison)\n"), std::string::npos);

  std::string out, err;
  EXPECT_EQ(Run({"--plain", "player", "4"}, out, err), 3);  // a free slot
  EXPECT_EQ(err, "QZVIEW: slot 4 of USERFILE.QZ holds no player.\n");
}

TEST_F(PlainTest, EveryPageOnceWithEachTableHeaderOnce) {
  const std::string all = RunOut({"--plain"});
  auto count = [&](const std::string& text) {
    size_t n = 0;
    // Stepping on by one character finds overlapping matches too.
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  for (const char* title :
       {"Summary\n", "Players: 5 in use", "The Hydrite Prison:", "Inform board:", "Message board:",
        "News: FRONTIER.QZ", "Map level 1,", "Map level 5,", "The prison's inside,", "Check: "})
    EXPECT_EQ(count(title), 1u) << title;
  // The notices' header starts with "Slt Stamp", so this text can come from the players' table
  // alone.
  EXPECT_EQ(count("Slt Handle"), 1u);
  EXPECT_EQ(count("Cell L Inmate"), 1u);
  EXPECT_EQ(all.find('\x1b'), std::string::npos);  // no terminal codes
  EXPECT_EQ(all.find("\r"), std::string::npos);
}

}  // namespace
}  // namespace qz::testing_view
