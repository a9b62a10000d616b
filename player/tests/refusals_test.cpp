// What QZPLAYER refuses, with the status and the reason it gives, leaving
// every file as it was; and show, which changes nothing either.
#include <gtest/gtest.h>

#include "player/tests/player_fixture.h"
#include "view/json_out.h"
#include "view/pages.h"
#include "view/read_only_files.h"

namespace qz::testing_player {
namespace {

// One command line and how it must be refused. The cases are run by Refusals, which adds the
// checks that hold for every refusal.
struct RefusalCase {
  std::string Name;
  std::vector<std::string> Args;
  // The line on standard input. No value means that input ends at once, while "" is a line that is
  // empty; PasswordNoLine and PasswordEmpty expect different reasons for the two.
  std::optional<std::string> Line;
  int Status;
  std::string Says;  // a part of standard error
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class Refusals : public PlayerTest, public ::testing::WithParamInterface<RefusalCase> {};

// The contents of the game are taken before and after the run and compared as a whole, so a stray
// file left behind fails the test as much as a changed record does.
TEST_P(Refusals, ChangeNothing) {
  const RefusalCase& c = GetParam();
  const auto before = tp.Contents();
  const PlayerRunResult r = Qzplayer(c.Args, c.Line);
  EXPECT_EQ(r.Status, c.Status) << r.Err;
  EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  EXPECT_TRUE(r.Err.starts_with("QZPLAYER: ")) << r.Err;
  // The time stamp belongs to the report of a change that was made, so its absence shows that none
  // was reported.
  EXPECT_EQ(r.Err.find(kStamp), std::string::npos) << "a refusal reports no change";
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(tp.Contents(), before);
}

// Status 1 is for a command line that is not understood, 7 for a player not found or not unique,
// and 8 for a change that is refused. Where a range is tested, the value lies just outside it
// where possible: 36 against 35 for Items1, 202 against 201 for EscapeSkill, -1 against 0 for
// LoanBalance. A new case needs a Name of its own made of letters and digits, as it becomes part
// of the test's name.
const RefusalCase kRefusals[] = {
    // The player.
    {"UnknownName", {"show", "NOBODY"}, {}, 7, "no player is named \"NOBODY\""},
    {"UnknownNameWithCloseOnes",
     {"delete", "JON"},
     {},
     7,
     "names that come close: slot 6 JOHN and slot 7 john"},
    {"AmbiguousName",
     {"set", "John", "Level", "2"},
     {},
     7,
     "the name \"John\" is in slot 6 JOHN and slot 7 john: give the slot number instead"},
    {"FreeSlot", {"free", "4"}, {}, 7, "slot 4 is free: no player"},
    // Slot 1.
    {"SysopBySlot", {"delete", "1"}, {}, 8, "slot 1 is the sysop's own account"},
    {"SysopByName", {"delete", "the warden"}, {}, 8, "never deleted"},
    // Values out of range or not in their table.
    {"BankAboveTheCeiling",
     {"set", "2", "BankBalance", "1000001"},
     {},
     8,
     "BankBalance takes 0 to 1000000; \"1000001\""},
    {"NegativeLoan", {"set", "2", "LoanBalance", "-1"}, {}, 8, "LoanBalance takes 0 to 1000000"},
    {"WeaponPastItsTable", {"set", "2", "Weapon1", "16"}, {}, 8, "Weapon1 takes 0 to 15"},
    {"WeaponNotInItsTable", {"set", "2", "Weapon2", "Laser"}, {}, 8, "the weapon table"},
    {"ItemPastItsTable", {"set", "2", "Items1", "36"}, {}, 8, "Items1 takes 0 to 35"},
    {"EscapeSkillPastTheRoll", {"set", "2", "EscapeSkill", "202"}, {}, 8, "0 to 201"},
    {"LevelPastAByte", {"set", "2", "Level", "256"}, {}, 8, "Level takes 0 to 255"},
    {"HitPointsPastTheWidth", {"set", "2", "HitPoints", "32768"}, {}, 8, "-32768 to 32767"},
    {"ADateBefore1990", {"set", "2", "LoanDay", "1989-12-31"}, {}, 8, "LoanDay takes"},
    {"NoSuchDate", {"set", "2", "LoanDay", "1992-02-30"}, {}, 8, "LoanDay takes"},
    {"NotANumber", {"set", "2", "Rounds1", "12x"}, {}, 8, "Rounds1 takes"},
    // One bad value stops them all.
    {"OneBadValueOfTwo",
     {"set", "2", "BankBalance", "5", "Armour", "6"},
     {},
     8,
     "Armour takes 0 to 5"},
    // Fields that are not for setting.
    {"AFieldOnlyTheGameReads", {"set", "2", "Attr63", "1"}, {}, 1, "there is no field \"Attr63\""},
    {"TheName", {"set", "2", "Name", "X"}, {}, 1, "there is no field \"Name\""},
    {"AFieldTwice", {"set", "2", "Level", "1", "level", "2"}, {}, 1, "Level is given twice"},
    // Prison.
    {"FreeOneNotInPrison", {"free", "VEGA \xc3\x87OR"}, {}, 8, "is not in the Hydrite Prison"},
    // Passwords.
    {"PasswordTooLong",
     {"password", "2", "--stdin"},
     "abcdefghijk",
     8,
     "at most 10 characters; the one given has 11"},
    {"PasswordEmpty", {"password", "2", "--stdin"}, "", 8, "an empty password is refused"},
    {"PasswordNotAscii", {"password", "2", "--stdin"}, "caf\xc3\xa9", 8, "ASCII"},
    {"PasswordNoLine", {"password", "2", "--stdin"}, std::nullopt, 8, "standard input ended"},
    {"PasswordWithoutTerminalOrStdin", {"password", "2"}, {}, 1, "with --stdin"},
    // The command line.
    {"NoCommand", {}, {}, 1, "no command given"},
    {"UnknownCommand", {"remove", "2"}, {}, 1, "there is no command \"remove\""},
    {"CleanupWithoutDays", {"cleanup"}, {}, 1, "cleanup takes --absent DAYS"},
    {"CleanupNoDays", {"cleanup", "--absent", "0"}, {}, 1, "from 1 to 32767"},
    {"CleanupWithAName", {"cleanup", "--absent", "5", "JOHN"}, {}, 1, "no NAME"},
    {"AnOptionOfAnotherCommand", {"delete", "2", "--dry-run"}, {}, 1, "\"--dry-run\""},
    {"SetWithoutAValue", {"set", "2", "Level"}, {}, 1, "FIELD VALUE pairs"},
    {"TwoPlayers", {"delete", "2", "3"}, {}, 1, "one NAME or SLOT"},
};

// The lambda names each test after its case, so a failure reads as UnknownName and not as a
// number.
INSTANTIATE_TEST_SUITE_P(Player, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.Name; });

// A command that only reads and two that edit must all fail alike. The last check makes sure that
// none of them created a new player file in place of the missing one.
TEST_F(PlayerTest, AMissingPlayerFileIsARunTimeError) {
  tp.RemoveFile(std::string(kUserFile));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"show", "2"}, {"set", "2", "Level", "1"}, {"cleanup", "--absent", "3"}}) {
    const PlayerRunResult r = Qzplayer(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("QZPLAYER: USERFILE.QZ: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("nothing was changed"), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(tp.Has(std::string(kUserFile)));
}

// Slots run from 1 to 100 and the slot number is the record index, so a whole file needs 101
// records. Cut to 100, it lacks only slot 100. Slot 2, the one to be edited, is still there, yet
// the run must fail and write nothing.
TEST_F(PlayerTest, AShortPlayerFileIsARunTimeError) {
  const std::string users = tp.ReadFile(std::string(kUserFile));
  tp.WriteFile(std::string(kUserFile), users.substr(0, 100 * kPlayerRecordSize));
  const auto before = tp.Contents();
  EXPECT_EQ(Qzplayer({"set", "2", "Level", "1"}).Status, 100);
  EXPECT_EQ(tp.Contents(), before);
}

// The clock stands at 1989-12-31, one day before the first day that can be counted. Freeing a
// prisoner and cleaning up both need today's day number and end with status 6.
TEST_F(PlayerTest, AClockBefore1990CountsNoDays) {
  tp.clock.Set({9, 5, 0, 0, 1989, 12, 31, 0});
  const auto before = tp.Contents();
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"free", "JAILBIRD"}, {"cleanup", "--absent", "3"}}) {
    const PlayerRunResult r = Qzplayer(args);
    EXPECT_EQ(r.Status, 6);
    EXPECT_NE(r.Err.find("set the clock"), std::string::npos) << r.Err;
  }
  // Here the missing day number is met while a value is checked, so it counts as a refused value,
  // status 8, and not as a clock error.
  EXPECT_EQ(Qzplayer({"set", "2", "LoanDay", "today"}).Status, 8);
  EXPECT_EQ(tp.Contents(), before);
}

// show prints what QZVIEW shows of the player: its page as plain text, or
// its JSON player object.
TEST_F(PlayerTest, ShowIsQzviewsPlayer) {
  const auto before = tp.Contents();
  const PlayerRunResult plain = Qzplayer({"show", "jailbird"});
  const PlayerRunResult json = Qzplayer({"show", "3", "--json"});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  ASSERT_EQ(json.Status, 0) << json.Err;
  // Joined, the two texts are empty only if both runs kept standard error silent.
  EXPECT_EQ(plain.Err + json.Err, "");
  EXPECT_EQ(tp.Contents(), before);

  // The expected text is built by the same view functions over the same files and clock. The
  // read-only wrapper stands between LoadGame and the test's game.
  ReadOnlyFiles readOnly(*tp.files);
  Platform rp{readOnly, tp.clock, tp.random, tp.screen, tp.keys};
  const GameState g = LoadGame(rp);
  const PlayerSlot* s = g.PlayerInSlot(kJailbirdSlot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(plain.Out, PlainText(PlayerPage(g, *s, Width::Plain)));
  EXPECT_NE(plain.Out.find("cell 2 (B) until"), std::string::npos) << plain.Out;
  EXPECT_EQ(json.Out, PlayerJson(g, *s).dump() + "\n");
  // The comparison above would pass if both sides were wrong in the same way, so a few members are
  // also checked against fixed values.
  const auto parsed = nlohmann::json::parse(json.Out);
  EXPECT_EQ(parsed["slot"], 3);
  EXPECT_EQ(parsed["prison_cell"], 2);
  EXPECT_EQ(parsed["release_day"], kJailbirdRelease);
}

}  // namespace
}  // namespace qz::testing_player
