// The Hydrites' radio chatter, theft and kidnapping, checked on the bytes of
// MESSAGES.QZ, USERFILE.QZ, PRISON.QZ, INFORM.QZ and the news log, with
// scripted dice.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "maint/world_steps.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"

namespace qz {
namespace {

using testing_maint::AsString;
using testing_maint::kPrisonX;
using testing_maint::kPrisonY;
using testing_maint::MaintFixture;

// A living player on no map whom the Hydrites may take.
PlayerRecord Victim(std::string_view name, uint8_t level = 6, uint8_t escape = 0) {
  // A kidnap needs living prey of level 4 or more: level 3 and 0 hit points are passed over in
  // NotAVictim, while level 4 is taken in the escape test. The values set here clear both bars, so
  // a test can spoil one condition at a time.
  PlayerRecord r = NewGamePlayerRecord();
  r.Name.Set(name);
  r.HitPoints = 20;
  r.Level = level;
  r.EscapeSkill = escape;
  return r;
}

// The tests plant records straight into the files WriteGame laid down, then call PrepareRun, push
// the dice and run one step, and read the files back. Players go in before PrepareRun, because the
// run already holds HighestPlayerSlot when it returns and the kidnapper's slot die depends on it.
class HydriteTest : public MaintFixture {
 protected:
  void SetUp() override { WriteGame(); }

  // Record n starts at byte n * Size, with n counted from 0. Size is a template argument so that
  // each wrapper below ties a record type to its own size and decoder.
  template <typename Record, size_t Size, typename Decode>
  Record RecordAt(const std::string& file, uint32_t n, Decode decode) const {
    // An offset past the end of the file makes substr throw, whereas a record cut short by the end
    // of the file reaches the check below and fails there.
    std::string b = tp.ReadFile(file).substr(n * Size, Size);
    EXPECT_EQ(b.size(), Size);
    // Padding a short record with zeros keeps the span within the string, so the decoder never
    // reads past it after the size check has failed.
    b.resize(Size);
    return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), Size));
  }
  MessageRecord Message(uint32_t n) const {
    return RecordAt<MessageRecord, kMessageRecordSize>("MESSAGES.QZ", n, DecodeMessageRecord);
  }
  void SetMessage(uint32_t n, const MessageRecord& m) {
    std::string f = tp.ReadFile("MESSAGES.QZ");
    // As many bytes go in as come out, so the records behind this one keep their offsets.
    f.replace(n * kMessageRecordSize, kMessageRecordSize, AsString(EncodeMessageRecord(m)));
    tp.WriteFile("MESSAGES.QZ", f);
  }
  PrisonCell Cell(uint32_t n) const {
    return RecordAt<PrisonCell, kPrisonCellSize>("PRISON.QZ", n, DecodePrisonCell);
  }
  void SetCell(uint32_t n, const PrisonCell& c) {
    std::string f = tp.ReadFile("PRISON.QZ");
    f.replace(n * kPrisonCellSize, kPrisonCellSize, AsString(EncodePrisonCell(c)));
    tp.WriteFile("PRISON.QZ", f);
  }
  // Slot 0 is the ring's header, whose Kind byte holds the next slot to write; notices start at
  // slot 1.
  InformRecord Notice(uint32_t n) const {
    return RecordAt<InformRecord, kInformRecordSize>("INFORM.QZ", n, DecodeInformRecord);
  }
  // Notices posted since a new game: the header's next slot less one.
  int NoticeCount() const { return Notice(0).Kind - 1; }

  const std::vector<uint16_t>& Draws() const { return tp.random.Requests(); }
};

// ---- Radio chatter.

TEST_F(HydriteTest, ChatterRollAbove30WritesNothingAndNeedsNoBoard) {
  // With the board gone, a step that opened it before looking at the roll would fail or create it
  // again.
  tp.files->Remove("MESSAGES.QZ");
  PrepareRun();
  // 31 is the lowest roll that keeps the radio silent; the next test passes the same gate with 30.
  tp.random.Push(31);
  HydriteChatter(*run);
  EXPECT_FALSE(tp.Has("MESSAGES.QZ"));
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100}));
}

TEST_F(HydriteTest, ChatterUsesOnlySlots1To48) {
  MessageRecord busy = NewGameMessageRecord();
  // A slot counts as taken when its Stamp is not empty, so a stamp alone is enough to fill the
  // board.
  busy.Stamp.Set("3/1/90  8:00");
  for (uint32_t n = 1; n <= 48; ++n) SetMessage(n, busy);
  const std::string before = tp.ReadFile("MESSAGES.QZ");
  PrepareRun();
  // The 5 is a spare that would be used up as the text die if a slot were found. Draws() shows one
  // request, so the search for a slot comes before the text is drawn.
  tp.random.Push({30, 5});
  HydriteChatter(*run);
  EXPECT_EQ(tp.ReadFile("MESSAGES.QZ"), before);
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100}));
}

class ChatterText : public HydriteTest,
                    public ::testing::WithParamInterface<std::pair<uint16_t, std::string>> {};

TEST_P(ChatterText, PutsTheRadioTextInLineTwoOfTheFirstFreeSlot) {
  const auto& [k, text] = GetParam();
  MessageRecord busy = NewGameMessageRecord();
  busy.Stamp.Set("3/1/90  8:00");
  for (uint32_t n = 1; n <= 4; ++n) SetMessage(n, busy);
  MessageRecord free = NewGameMessageRecord();  // Stamp empty, old lines left in it
  // Each old line has its own text, so the checks can tell lines the step rewrites (1 to 3) from
  // lines it leaves alone (4 to 20).
  for (size_t i = 0; i < 20; ++i) free.Lines[i].Set("old line " + std::to_string(i + 1));
  // A sender's name does not make the slot taken; the empty Stamp alone decides.
  free.From.Set("Someone");
  SetMessage(5, free);
  // A second free slot shows that the search stops at the first one rather than going on to a
  // later one.
  SetMessage(6, free);
  const std::string before = tp.ReadFile("MESSAGES.QZ");
  PrepareRun();
  tp.clock.Set({14, 30, 0, 0, 1999, 12, 12, 0});
  tp.random.Push({30, k});

  HydriteChatter(*run);

  MessageRecord m = Message(5);
  EXPECT_EQ(m.Stamp.Text(), "12/12/99 14:30");
  EXPECT_EQ(m.From.Text(), "Hydrites");
  EXPECT_EQ(m.FromKind, 1);
  EXPECT_EQ(m.To.Text(), "HX-909");
  EXPECT_EQ(m.MessageKind, 3);
  EXPECT_EQ(m.Lines[0].Text(), "");
  EXPECT_EQ(m.Lines[1].Text(), text);
  EXPECT_EQ(m.Lines[2].Text(), "");
  for (size_t i = 3; i < 20; ++i) EXPECT_EQ(m.Lines[i], free.Lines[i]) << "line " << i + 1;
  // Only slot 5 changed.
  std::string after = tp.ReadFile("MESSAGES.QZ");
  // Putting the old slot 5 back into the new file must give the old file again, so a stray byte in
  // another slot, or a change of length, fails the comparison.
  after.replace(5 * kMessageRecordSize, kMessageRecordSize,
                before.substr(5 * kMessageRecordSize, kMessageRecordSize));
  EXPECT_EQ(after, before);
  // The text is drawn from 1 to 20 after a reseed, without RollDie's pause;
  // nothing goes to the news log.
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100, 20}));
  EXPECT_EQ(tp.random.SeedCount(), 2u);
  EXPECT_EQ(tp.clock.TotalPausedMs(), 53u);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "");
}

// 1 and 20 are the ends of the die's range and 2 and 19 stand next to them, so a table read one
// entry off would show a wrong text at either end.
INSTANTIATE_TEST_SUITE_P(
    Radio, ChatterText,
    ::testing::Values(
        std::pair<uint16_t, std::string>{
            1, "C'mon dead-heads!  The HX Force has been wiped out long ago!"},
        std::pair<uint16_t, std::string>{
            2, "What is this transmitter thing?  I dunno... let's smash it!     <Blip>"},
        std::pair<uint16_t, std::string>{
            19, "Tune in next time for \"Humans Die Endlessly!\"  Same channel, same time!"},
        std::pair<uint16_t, std::string>{20, "Jamming the HX-909 frequency, Krathmor."}),
    [](const auto& info) { return "Chatter" + std::to_string(info.param.first); });

// ---- Theft.

struct TheftCase {
  int32_t balance;
  std::vector<uint16_t> dice;  // after the slot draw
  int32_t left;                // -1: untouched
};
// gtest finds PrintTo by argument-dependent lookup and would otherwise show the struct as raw
// bytes. The dice are printed because several cases share a balance.
void PrintTo(const TheftCase& c, std::ostream* os) {
  *os << "balance " << c.balance;
  for (uint16_t d : c.dice) *os << " die " << d;
}

class Theft : public HydriteTest, public ::testing::WithParamInterface<TheftCase> {};

TEST_P(Theft, RobsWithinTheBounds) {
  const TheftCase& c = GetParam();
  PlayerRecord r = NamedPlayer("Miser");
  r.BankBalance = c.balance;
  SetPlayer(1, r);
  // The second player raises the highest slot to 2, which is the range expected for the slot die;
  // the 1 pushed below then picks Miser.
  SetPlayer(2, NamedPlayer("Other"));
  const std::string before = tp.ReadFile("USERFILE.QZ");
  PrepareRun({"X", "DEBUG"});
  tp.random.Push(1);
  for (uint16_t d : c.dice) tp.random.Push(d);

  HydriteTheft(*run);

  // The amount die, of range 32766, is drawn only once the balance has passed the lower bound, so
  // an untouched account leaves a single request.
  std::vector<uint16_t> expectedDraws{2};
  if (c.left >= 0) expectedDraws.push_back(32766);
  EXPECT_EQ(Draws(), expectedDraws);
  if (c.left < 0) {
    EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), before);
    EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "");
    return;
  }
  // Comparing whole records shows that the balance is the one field the theft changes.
  PlayerRecord expected = r;
  expected.BankBalance = c.left;
  EXPECT_EQ(Player(1), expected);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "         Hydrites Broke in and stole " +
                                            std::to_string(c.balance - c.left) +
                                            " from Miser !\r\n");
  // The victim gets no notice on the inform board; the theft shows in the news log alone.
  EXPECT_EQ(NoticeCount(), 0);
}

// From 32766 to 89999 the die is the sum stolen: 89999 with a die of 32766 leaves 57233. From
// 90000 up the die is the sum left behind: 1000000 with a die of 77 leaves 77, and the news
// reports 999923 stolen. Below 32766 nothing is taken, so the largest die can empty an account but
// never overdraw it.
INSTANTIATE_TEST_SUITE_P(
    Bounds, Theft,
    ::testing::Values(TheftCase{32765, {}, -1}, TheftCase{0, {}, -1}, TheftCase{32766, {32766}, 0},
                      TheftCase{32766, {1}, 32765}, TheftCase{89999, {32766}, 57233},
                      TheftCase{89999, {1}, 89998}, TheftCase{90000, {1}, 1},
                      TheftCase{90000, {32766}, 32766}, TheftCase{1000000, {77}, 77}),
    PrintedName());

TEST_F(HydriteTest, TheftOnAFreeSlotTriesNoOther) {
  PlayerRecord leftover = NewGamePlayerRecord();
  leftover.BankBalance = 500000;  // a free slot's leftover money
  SetPlayer(1, leftover);
  PlayerRecord rich = NamedPlayer("Rich");
  rich.BankBalance = 500000;
  SetPlayer(2, rich);
  const std::string before = tp.ReadFile("USERFILE.QZ");
  PrepareRun();
  // The two spare dice would serve another slot draw and an amount. They stay unused, although
  // Rich in slot 2 would be worth robbing.
  tp.random.Push({1, 1, 1});
  HydriteTheft(*run);
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), before);
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{2}));
}

// ---- Kidnapping.

TEST_F(HydriteTest, KidnapRoll65OrMoreTriesNothing) {
  // The prey sits in slot 2 because the kidnapper's draw starts there: the die's range is the
  // highest slot less one, and 1 is added to the roll.
  SetPlayer(2, Victim("Prey"));
  PrepareRun();
  // 65 is the lowest roll that ends the step; the tests that go on to draw a slot use 64 or less.
  tp.random.Push(65);
  HydriteKidnap(*run);
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100}));
  EXPECT_EQ(Player(2), Victim("Prey"));
}

struct NotVictim {
  const char* what;
  PlayerRecord record;
};
void PrintTo(const NotVictim& c, std::ostream* os) { *os << c.what; }

// The record comes in by value, so the change touches a copy. The plain function pointer accepts
// lambdas that capture nothing.
PlayerRecord Changed(PlayerRecord r, void (*change)(PlayerRecord&)) {
  change(r);
  return r;
}

class NotAVictim : public HydriteTest, public ::testing::WithParamInterface<NotVictim> {};

TEST_P(NotAVictim, IsPassedOver) {
  SetPlayer(2, GetParam().record);
  // The anchor makes 3 the highest slot, which gives the slot die a range of 2. A roll of 1 then
  // lands on slot 2, where the record under test sits.
  SetPlayer(3, NamedPlayer("Anchor"));  // level 1: never taken
  const std::string before = tp.ReadFile("USERFILE.QZ");
  const std::string prison = tp.ReadFile("PRISON.QZ");
  PrepareRun();
  ASSERT_EQ(run->HighestPlayerSlot, 3);
  tp.random.Push({64, 1, 1, 1});  // all three attempts draw slot 2
  HydriteKidnap(*run);
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100, 2, 2, 2})) << GetParam().what;
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), before) << GetParam().what;
  EXPECT_EQ(tp.ReadFile("PRISON.QZ"), prison) << GetParam().what;
  EXPECT_EQ(NoticeCount(), 0);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kidnap, NotAVictim,
    ::testing::Values(
        NotVictim{"on map level 1", Changed(Victim("P"), [](PlayerRecord& r) { r.MapLevel = 1; })},
        NotVictim{"on map level 5", Changed(Victim("P"), [](PlayerRecord& r) { r.MapLevel = 5; })},
        NotVictim{"in the prison", Changed(Victim("P"),
                                           [](PlayerRecord& r) {
                                             // Map level 7 and the prison flag are what a kidnap
                                             // itself sets, so somebody already locked up is not
                                             // taken a second time.
                                             r.MapLevel = 7;
                                             r.InPrison = 1;
                                           })},
        NotVictim{"level 3", Victim("P", 3)},
        NotVictim{"dead at 0", Changed(Victim("P"), [](PlayerRecord& r) { r.HitPoints = 0; })},
        NotVictim{"dead at -10", Changed(Victim("P"), [](PlayerRecord& r) { r.HitPoints = -10; })},
        NotVictim{"held", Changed(Victim("P"), [](PlayerRecord& r) { r.HoldFlag = 1; })},
        NotVictim{"in prison flag", Changed(Victim("P"), [](PlayerRecord& r) { r.InPrison = 1; })},
        NotVictim{"free slot", Changed(Victim(""), [](PlayerRecord&) {})}),
    PrintedName());

TEST_F(HydriteTest, KidnapsIntoTheFirstFreeCell) {
  PrisonCell taken = NewGamePrisonCell(1);
  // A name in Prisoner is what marks a cell as taken. The search must step over this one and
  // settle on cell 2.
  taken.Prisoner.Set("Earlier");
  taken.ReleaseDay = 5;
  SetCell(1, taken);
  SetPlayer(2, NamedPlayer("Weakling"));  // level 1: passed over
  SetPlayer(3, Victim("Prey", 6));
  PrepareRun({"X", "DEBUG"});
  run->Cal.Today = 1000;
  // 64 passes the first gate, 1 + 1 gives slot 2, and Weakling costs one attempt. 2 + 1 gives slot
  // 3, and 30 is the lowest roll that fails to escape.
  tp.random.Push({64, 1, 2, 30});  // slot 2, slot 3, no escape

  HydriteKidnap(*run);

  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100, 2, 2, 100}));
  PrisonCell cell = Cell(2);
  EXPECT_EQ(cell.Prisoner.Text(), "Prey");
  EXPECT_EQ(cell.CellLetter, 'B');
  // The release day is today plus the victim's level: 1000 + 6.
  EXPECT_EQ(cell.ReleaseDay, 1006);
  EXPECT_EQ(Cell(1), taken);
  EXPECT_EQ(Cell(3), NewGamePrisonCell(3));
  // Starting from the untouched victim shows that nothing but the prison flag and the map position
  // changes.
  PlayerRecord expected = Victim("Prey", 6);
  expected.InPrison = 1;
  expected.MapLevel = 7;
  expected.MapX = kPrisonX;
  expected.MapY = kPrisonY;
  EXPECT_EQ(Player(3), expected);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"),
            "          Prey Kidnapped and Taken To The Hydrite Prison\r\n");
  ASSERT_EQ(NoticeCount(), 1);
  InformRecord n = Notice(1);
  EXPECT_EQ(n.Recipient.Text(), "Prey");
  EXPECT_EQ(n.Kind, 12);
  EXPECT_EQ(n.ValueText.Text(), "");
  EXPECT_EQ(n.Text.Text(), "");
  // The DEBUG line blinks in light red.
  bool found = false;
  for (int y = 1; y <= 25; ++y) {
    std::string row = tp.screen.RowText(y);
    size_t at = row.find("--> Hydrites Are Kidnapping Prey");
    if (at == std::string::npos) continue;
    found = true;
    // find counts from 0 and screen columns from 1, hence the + 1. The mask drops the background
    // bits: 140 is 128 for blinking plus 12 for light red.
    EXPECT_EQ(tp.screen.At(static_cast<int>(at) + 1, y).Attr & 0x8F, 140);
  }
  EXPECT_TRUE(found);
}

TEST_F(HydriteTest, ReleaseDayWrapsInSixteenBits) {
  SetPlayer(2, Victim("Prey", 10));
  PrepareRun();
  // 32760 + 10 is 32770, which does not fit a signed 16-bit day and is stored as 32770 - 65536 =
  // -32766.
  run->Cal.Today = 32760;
  tp.random.Push({1, 1, 100});
  HydriteKidnap(*run);
  EXPECT_EQ(Cell(1).ReleaseDay, -32766);
}

TEST_F(HydriteTest, EscapeLandsOnLevelThreeAtThePrison) {
  SetPlayer(2, Victim("Lucky", 4));
  const std::string prison = tp.ReadFile("PRISON.QZ");
  PrepareRun();
  tp.random.Push({64, 1, 29});
  HydriteKidnap(*run);
  // InPrison stays clear here: an escaped player stands at the prison's coordinates, but on map
  // level 3 and not on level 7.
  PlayerRecord expected = Victim("Lucky", 4);
  expected.MapLevel = 3;
  expected.MapX = kPrisonX;
  expected.MapY = kPrisonY;
  EXPECT_EQ(Player(2), expected);
  EXPECT_EQ(tp.ReadFile("PRISON.QZ"), prison);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"),
            "          Lucky Escaped While Being Taken To The Hydrite Prison!\r\n");
  ASSERT_EQ(NoticeCount(), 1);
  EXPECT_EQ(Notice(1).Recipient.Text(), "Lucky");
  EXPECT_EQ(Notice(1).Kind, 12);
  EXPECT_EQ(Notice(1).ValueText.Text(), "");
  EXPECT_EQ(Notice(1).Text.Text(), "");
  // One victim a day: no further slot is drawn.
  EXPECT_EQ(Draws().size(), 3u);
}

TEST_F(HydriteTest, FullPrisonLeavesTheVictimAndEndsTheAttempt) {
  // These nine cells are the whole prison; with a name in each, no free one is left.
  for (uint32_t n = 1; n <= 9; ++n) {
    PrisonCell c = NewGamePrisonCell(n);
    c.Prisoner.Set("Inmate" + std::to_string(n));
    SetCell(n, c);
  }
  // Four fit victims leave plenty of prey for a second attempt, so the single slot draw proves
  // that a full prison ends the step.
  for (uint32_t s = 2; s <= 5; ++s) SetPlayer(s, Victim("Prey" + std::to_string(s)));
  const std::string users = tp.ReadFile("USERFILE.QZ");
  const std::string prison = tp.ReadFile("PRISON.QZ");
  PrepareRun();
  // 3 + 1 picks slot 4. The escape die is still rolled, so the cells are searched only after the
  // escape has failed.
  tp.random.Push({64, 3, 100});
  HydriteKidnap(*run);
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100, 4, 100}));
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), users);
  EXPECT_EQ(tp.ReadFile("PRISON.QZ"), prison);
  EXPECT_EQ(NoticeCount(), 0);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "");
}

TEST_F(HydriteTest, HighestSlotOneDrawsSlotTwo) {
  // The draw is RollDie(0) + 1: slot 2, never the only player in slot 1.
  SetPlayer(1, Victim("Sysop"));
  PrepareRun();
  ASSERT_EQ(run->HighestPlayerSlot, 1);
  tp.random.Push({64, 1});
  HydriteKidnap(*run);
  // One slot draw ends this step, whereas a passed-over player in NotAVictim leads to two more.
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100, 0}));
  EXPECT_EQ(Player(1), Victim("Sysop"));
}

struct EscapeCase {
  uint8_t skill;
  uint16_t range;  // the escape die
  uint16_t roll;
  // True for a roll below 30, whatever the range of the die.
  bool escapes;
};
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << "skill " << int{c.skill} << " roll " << c.roll;
}

class EscapeRoll : public HydriteTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeRoll, FollowsTheSkill) {
  const EscapeCase& c = GetParam();
  SetPlayer(2, Victim("Runner", 5, c.skill));
  PrepareRun();
  tp.random.Push({64, 1, c.roll});
  HydriteKidnap(*run);
  EXPECT_EQ(Draws(), (std::vector<uint16_t>{100, 1, c.range})) << int{c.skill};
  PlayerRecord after = Player(2);
  EXPECT_EQ(after.MapLevel, c.escapes ? 3 : 7) << int{c.skill};
  EXPECT_EQ(after.InPrison, c.escapes ? 0 : 1) << int{c.skill};
  // An escape leaves the first cell empty, so no cell is filled before the escape roll is known.
  EXPECT_EQ(Cell(1).Prisoner.Text(), c.escapes ? "" : "Runner") << int{c.skill};
  EXPECT_EQ(NoticeCount(), 1);
}

// The die's range is 100 less half the skill, rounded down: skill 1 still gives 100, 141 gives 100
// - 70 = 30 and 142 gives 29. From 142 up every roll within the range is below 30, so the runner
// always gets away. From 200 up the range stays at 0 instead of going negative, as the case of 255
// shows.
INSTANTIATE_TEST_SUITE_P(
    Skill, EscapeRoll,
    ::testing::Values(EscapeCase{0, 100, 29, true}, EscapeCase{0, 100, 30, false},
                      EscapeCase{1, 100, 30, false}, EscapeCase{100, 50, 29, true},
                      EscapeCase{100, 50, 30, false}, EscapeCase{141, 30, 30, false},
                      EscapeCase{142, 29, 29, true}, EscapeCase{200, 0, 1, true},
                      EscapeCase{201, 0, 1, true}, EscapeCase{202, 0, 1, true},
                      EscapeCase{255, 0, 1, true}),
    PrintedName());

}  // namespace
}  // namespace qz
