// Each edit's exact effect on the game: the records of USERFILE.QZ and
// PRISON.QZ it is meant to change, as whole records, and every other byte of
// every file as it was; what standard error says, with its time stamp.
#include <gtest/gtest.h>

#include <functional>

#include "player/fields.h"
#include "player/tests/player_fixture.h"

namespace qz::testing_player {
namespace {

// One row of the table: a command line, and what it must do to the game and say. Expect edits the
// fixture's arrays in place, so a row names just the records that differ; the others stay as SetUp
// made them and are compared as well.
struct EditCase {
  std::string Name;
  std::vector<std::string> Args;
  std::optional<std::string> Line;  // standard input
  // The players and cells as the edit leaves them.
  std::function<void(std::array<PlayerRecord, kPlayerRecords>&,
                     std::array<PrisonCell, kPrisonFileRecords>&)>
      Expect;
  // In the order the program writes them. The test joins them and compares the whole of standard
  // error, so an extra, missing or reordered line fails.
  std::vector<std::string> Told;  // lines of standard error, after the stamp
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Name; }

class Edits : public PlayerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, ChangeExactlyTheirRecords) {
  const EditCase& c = GetParam();
  // Taken before the run: Expected() replaces only USERFILE.QZ and PRISON.QZ in it, so the other
  // files are held to their bytes from before the edit.
  const auto before = GameContents();
  const PlayerRunResult r = Qzplayer(c.Args, c.Line);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  // Changes the arrays in memory after the run and writes nothing to disk; Expected() then encodes
  // them into the two files wanted.
  c.Expect(players, cells);
  const auto after = GameContents();
  const auto want = Expected(before);
  // Equal counts, with each wanted name found below, mean that no file was added or lost. A
  // journal left behind would fail here.
  ASSERT_EQ(after.size(), want.size());
  for (const auto& [name, bytes] : want) {
    ASSERT_TRUE(after.count(name)) << name;
    // Compared slot by slot first so that a failure names the slot; the comparison of the whole
    // file below still covers its length.
    if (name == kUserFile) {
      for (uint32_t n = 0; n < kPlayerRecords; ++n)
        EXPECT_EQ(after.at(name).substr(n * kPlayerRecordSize, kPlayerRecordSize),
                  bytes.substr(n * kPlayerRecordSize, kPlayerRecordSize))
            << "slot " << n;
    }
    EXPECT_EQ(after.at(name), bytes) << name;
  }
  std::string told;
  for (const std::string& line : c.Told) told += std::string(kStamp) + line + "\n";
  EXPECT_EQ(r.Err, told);
}

// The freed cell: no prisoner, no release day, its letter kept.
void FreeCell(std::array<PrisonCell, kPrisonFileRecords>& cells, uint32_t n) {
  cells[n].Prisoner.Set("");
  cells[n].ReleaseDay = 0;
}

// Each row runs on a fresh game from SetUp, so the old values in the messages come from Vega() and
// Jailbird(). Names here are UTF-8 (C3 87), while the record holds the code page 437 byte 80. A
// hex escape takes in any hex digit that follows it: "\x87OR" works because O is not one.
const EditCase kEdits[] = {
    {"BankBalanceByName",
     {"set", "vega \xc3\x87or", "bankbalance", "1000000"},
     {},
     [](auto& p, auto&) { p[kVegaSlot].BankBalance = 1000000; },
     {"slot 2 VEGA \xc3\x87OR: BankBalance 20000 -> 1000000"}},
    {"WeaponsArmourAndItemsByNameOrNumber",
     {"set", "2", "Weapon1", "z-tempest", "Ammo1", "3", "Rounds1", "-1", "Armour", "reflecto",
      "ArmourHits", "0", "Items10", "Medical Kit", "Items3", "35"},
     {},
     [](auto& p, auto&) {
       // Item fields count from 1 on the command line and from 0 in the record: Items10 is
       // Items[9], Items3 is Items[2]. Names and numbers may be mixed, and "z-tempest" finds
       // weapon 13 whatever its letter case.
       PlayerRecord& r = p[kVegaSlot];
       r.Weapon1 = 13, r.Ammo1 = 3, r.Rounds1 = -1, r.Armour = 5, r.ArmourHits = 0;
       r.Items[9] = 6, r.Items[2] = 35;
     },
     {"slot 2 VEGA \xc3\x87OR: Weapon1 5 (Electric Sword) -> 13 (Z-Tempest)",
      "slot 2 VEGA \xc3\x87OR: Ammo1 2 (Power Pack) -> 3 (Cirze Supply)",
      "slot 2 VEGA \xc3\x87OR: Rounds1 120 -> -1",
      "slot 2 VEGA \xc3\x87OR: Armour 4 (Shezvarin) -> 5 (Reflecto)",
      "slot 2 VEGA \xc3\x87OR: ArmourHits 55 -> 0",
      "slot 2 VEGA \xc3\x87OR: Items10 35 (Sniffer) -> 6 (Medical Kit)",
      "slot 2 VEGA \xc3\x87OR: Items3 0 (Nil) -> 35 (Sniffer)"}},
    {"TheLoanAndTheDays",
     {"set", "2", "LoanBalance", "0", "LoanDay", "1992-06-01", "LastPlayDay", "today"},
     {},
     [](auto& p, auto&) {
       // Day 891 is 10 June 1992, so 1 June, nine days earlier, is day 882.
       p[kVegaSlot].LoanBalance = 0, p[kVegaSlot].LoanDay = 882;
       p[kVegaSlot].SetLastPlayDay(kToday);
     },
     {"slot 2 VEGA \xc3\x87OR: LoanBalance 2500 -> 0",
      "slot 2 VEGA \xc3\x87OR: LoanDay 890 (1992-06-09) -> 882 (1992-06-01)",
      "slot 2 VEGA \xc3\x87OR: LastPlayDay 889 (1992-06-08) -> 891 (1992-06-10)"}},
    {"TheEdgesOfTheRanges",
     {"set", "JAILBIRD", "EscapeSkill", "201", "HitPoints", "-32768", "Level", "255", "Weapon2",
      "15", "Ammo2", "0", "Rounds2", "32767"},
     {},
     [](auto& p, auto&) {
       // HitPoints and Rounds2 get the two ends of a signed 16-bit value. Ammo2 0 has neither an
       // assignment here nor a message below: a setting that changes nothing is passed over in
       // silence while the others are made.
       PlayerRecord& r = p[kJailbirdSlot];
       r.EscapeSkill = 201, r.HitPoints = -32768, r.Level = 255, r.Weapon2 = 15, r.Rounds2 = 32767;
     },
     {"slot 3 JAILBIRD: EscapeSkill 0 -> 201", "slot 3 JAILBIRD: HitPoints 20 -> -32768",
      "slot 3 JAILBIRD: Level 4 -> 255", "slot 3 JAILBIRD: Weapon2 0 (Nil) -> 15 (TrigNet)",
      "slot 3 JAILBIRD: Rounds2 0 -> 32767"}},
    {"PasswordFromStandardInput",
     {"password", "Vega \xc3\x87or", "--stdin"},
     "new pass!\r",  // a line ended by CR LF
     [](auto& p, auto&) { p[kVegaSlot].Password.Set("NEW PASS!"); },
     {"slot 2 VEGA \xc3\x87OR: password set"}},
    {"PasswordOfTenCharacters",
     {"password", "1", "--stdin"},
     "abcdefghij",
     [](auto& p, auto&) { p[kSysopSlot].Password.Set("ABCDEFGHIJ"); },
     {"slot 1 THE WARDEN: password set"}},
    {"FreeSetsTheReleaseDayToToday",
     {"free", "jailbird"},
     {},
     [](auto&, auto& c) { c[kJailbirdCell].ReleaseDay = kToday; },
     {"slot 3 JAILBIRD: cell 2 (B) of PRISON.QZ: ReleaseDay 1992-06-14 (day 895) -> 1992-06-10 "
      "(day 891); the game releases the player at the next call"}},
    {"DeleteAPrisoner",
     {"delete", "JAILBIRD"},
     {},
     [](auto& p, auto& c) {
       // One command changes both files: the slot goes back to a new game's record, and the cell
       // that named the player is emptied with it.
       p[kJailbirdSlot] = NewGamePlayerRecord();
       FreeCell(c, kJailbirdCell);
     },
     {"slot 3 JAILBIRD: deleted (last played 1992-06-07 (day 888)); the slot is free",
      "slot 3 JAILBIRD: cell 2 (B) of PRISON.QZ freed (it held the player until 1992-06-14 (day "
      "895))"}},
    {"DeleteBySlot",
     {"delete", "2"},
     {},
     [](auto& p, auto&) { p[kVegaSlot] = NewGamePlayerRecord(); },
     {"slot 2 VEGA \xc3\x87OR: deleted (last played 1992-06-08 (day 889)); the slot is free"}},
};

// The row's Name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Player, Edits, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return info.param.Name; });

// A deleted slot is byte for byte the slot a new game leaves (record 0 of a
// new game is one too), whatever the record held in the fields only the game
// reads.
TEST_F(PlayerTest, ADeletedSlotIsTheNewGamesFreeSlot) {
  // Vega's record suits this because its Attr fields are filled too: a delete that cleared only
  // the fields QZPLAYER can set would leave bytes such as 0xA5 behind.
  ASSERT_EQ(Qzplayer({"delete", "2"}).Status, 0);
  const std::string users = tp.ReadFile(std::string(kUserFile));
  const auto image = NewGameRecordImage(kUserFile, kVegaSlot);
  EXPECT_EQ(users.substr(kVegaSlot * kPlayerRecordSize, kPlayerRecordSize),
            std::string(image.begin(), image.end()));
  EXPECT_EQ(users.substr(kVegaSlot * kPlayerRecordSize, kPlayerRecordSize),
            users.substr(0, kPlayerRecordSize));
}

// Each field's bytes lie where the table says, and nowhere else changes.
TEST_F(PlayerTest, EachFieldWritesOnlyItsOwnBytes) {
  // Works on records in memory, without running the program, so a field added to the table is
  // tested with no change here.
  for (const PlayerField& f : PlayerFields()) {
    SCOPED_TRACE(std::string(f.Name));
    PlayerRecord r = Vega();
    const auto before = EncodePlayerRecord(r);
    // The top of the range, or the bottom when the field is at the top already, so that the value
    // does change.
    const int32_t other = f.Get(r) == f.High ? f.Low : f.High;
    f.Set(r, other);
    EXPECT_EQ(f.Get(DecodePlayerRecord(EncodePlayerRecord(r))), other);
    const auto after = EncodePlayerRecord(r);
    for (size_t i = 0; i < kPlayerRecordSize; ++i) {
      const bool inside = i >= f.Offset && i < f.Offset + f.Size;
      if (!inside) {
        EXPECT_EQ(after[i], before[i]) << "byte " << i;
      }
    }
    // One differing byte is enough, since a wider value can keep some: -1 to 32767 is FFFF to
    // 7FFF, and the low byte stays.
    bool changedInside = false;
    for (size_t i = f.Offset; i < f.Offset + f.Size; ++i) changedInside |= after[i] != before[i];
    EXPECT_TRUE(changedInside);
  }
}

TEST_F(PlayerTest, ASettingThatChangesNothingWritesNothing) {
  // Contents() rather than GameContents(), so that a snapshot taken for nothing would show as
  // well.
  const auto before = tp.Contents();
  const PlayerRunResult r = Qzplayer({"set", "2", "BankBalance", "20000", "Weapon1", "5"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "slot 2 VEGA \xc3\x87OR: every field already holds that value; nothing changed.\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(tp.Contents(), before);
}

TEST_F(PlayerTest, FreeingAPrisonerDueTodayChangesNothing) {
  cells[kJailbirdCell].ReleaseDay = kToday;
  WriteCells();
  const auto before = tp.Contents();
  const PlayerRunResult r = Qzplayer({"free", "JAILBIRD"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "slot 3 JAILBIRD: the release day is today already; nothing changed.\n");
  EXPECT_EQ(tp.Contents(), before);
}

// The terminal's way: asked twice, nothing of it on the screen.
TEST_F(PlayerTest, PasswordAtTheTerminalIsAskedTwiceWithoutEcho) {
  // The two entries differ in letter case and still agree, as the password is kept in capitals.
  tp.keys.Push("Hidden\rHIDDEN\r");
  const PlayerRunResult r = Qzplayer({"password", "LastOne"}, std::nullopt, true);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, std::string(kStamp) + "slot 9 LASTONE: password set\n");
  players[kLastSlot].Password.Set("HIDDEN");
  EXPECT_EQ(tp.ReadFile(std::string(kUserFile)),
            Expected(GameContents()).at(std::string(kUserFile)));
  EXPECT_EQ(tp.screen.RowUtf8(1), "New password for LASTONE:");
  EXPECT_EQ(tp.screen.RowUtf8(2), "Type it again:");
  // The first letter is left off so that the search does not depend on whether it is a capital.
  for (int y = 1; y <= Screen::kRows; ++y)
    EXPECT_EQ(tp.screen.RowUtf8(y).find("idden"), std::string::npos) << y;
}

// While the password is typed the game is not held: a slot that meanwhile
// came to hold another player is not given that password.
TEST_F(PlayerTest, APasswordTypedForAPlayerWhoseSlotChangedMeanwhileIsRefused) {
  // A keyboard that runs a callback in the middle of the typing, to change the game while the
  // program waits for a key.
  class Keys final : public Keyboard {
   public:
    explicit Keys(std::function<void()> beforeLast) : beforeLast_(std::move(beforeLast)) {}
    uint8_t ReadKey() override {
      // Out of keys, it ends the run as ended input, so a program that asked once more would stop
      // rather than wait for ever.
      if (keys_.empty()) {
        RunEnd end;
        end.Kind = EndKind::InputEnded;
        throw end;
      }
      // One key left means that both entries are typed and only the second Enter is to come: of
      // the eight keys, the callback runs before the eighth.
      if (keys_.size() == 1) beforeLast_();
      const uint8_t k = static_cast<uint8_t>(keys_.front());
      keys_.erase(0, 1);
      return k;
    }

   private:
    std::function<void()> beforeLast_;
    std::string keys_ = "abc\rabc\r";
  } keys([this] {  // before the last Enter, the slot is taken by another
    players[kLastSlot] = Named("NEWCOMER", kToday);
    WritePlayers();
  });
  // Built by hand because Qzplayer() uses the fixture's own keyboard; files, clock and screen are
  // still the fixture's.
  Platform p{*tp.files, tp.clock, tp.random, tp.screen, keys};
  PlayerInput input;
  input.KeysFromTerminal = true;
  const PlayerRunResult r = RunQzplayer(p, std::vector<std::string>{"password", "LASTONE"}, input);
  EXPECT_EQ(r.Status, kPlayerStatusRefused);
  EXPECT_NE(r.Err.find("slot 9 holds another player"), std::string::npos) << r.Err;
  EXPECT_EQ(Player(kLastSlot).Password.Text(), "");
}

TEST_F(PlayerTest, ThePasswordIsShownNowhere) {
  // STARS is Vega's password in slot 2 and SECRET the sysop's in slot 1; both are looked for in
  // each output.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"show", "2"}, {"show", "2", "--json"}, {"show", "1"}}) {
    const PlayerRunResult r = Qzplayer(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("STARS"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("SECRET"), std::string::npos) << r.Out;
  }
  // Looked for as typed and in capitals, the form in which it is stored.
  const PlayerRunResult r = Qzplayer({"password", "2", "--stdin"}, "sesame");
  EXPECT_EQ(r.Err.find("SESAME"), std::string::npos);
  EXPECT_EQ(r.Err.find("sesame"), std::string::npos);
}

}  // namespace
}  // namespace qz::testing_player
