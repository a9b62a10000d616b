// The inform board: ring discipline, header repair, whole-record posting and
// the texts of PostInform.
#include <gtest/gtest.h>

#include <string>

#include "maint/inform.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"

namespace qz {
namespace {

using testing_maint::AsString;
using testing_maint::MaintFixture;

// Here the run is already prepared when a test starts, so damage to INFORM.QZ is written between
// PrepareRun and OpenInformBoard, which takes the next slot from the file. A batch goes through
// OpenInformBoard, PostNotice and CloseInformBoard; PostInform does the whole job for a single
// notice.
class InformBoardTest : public MaintFixture {
 protected:
  void SetUp() override {
    WriteGame();
    PrepareRun();
  }
  InformRecord Notice(uint32_t slot) const {
    std::string b = tp.ReadFile("INFORM.QZ").substr(slot * kInformRecordSize, kInformRecordSize);
    EXPECT_EQ(b.size(), kInformRecordSize);
    b.resize(kInformRecordSize);
    return DecodeInformRecord(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  }
  void SetHeaderByte(uint8_t next) {
    std::string inform = tp.ReadFile("INFORM.QZ");
    // Byte 42 is the Kind of record 0: the recipient and the value text before it take 21 bytes
    // each, a length byte and 20 characters.
    inform[42] = static_cast<char>(next);
    tp.WriteFile("INFORM.QZ", inform);
  }
};

TEST_F(InformBoardTest, BatchFillsConsecutiveSlotsAndWrapsAfter100) {
  // Slot 100 is the last of the ring, so three notices go to 100, 1 and 2. Slot 0 is stepped over,
  // because the header lives there.
  SetHeaderByte(100);
  InformBoard board = OpenInformBoard(*run);
  EXPECT_EQ(board.InformNextSlot, 100);
  PostNotice(*run, board, "One", "1", 13, "a");
  PostNotice(*run, board, "Two", "2", 14, "");
  PostNotice(*run, board, "Three", "3", 15, "c");
  CloseInformBoard(board);

  EXPECT_EQ(Notice(100).Recipient.Text(), "One");
  EXPECT_EQ(Notice(1).Recipient.Text(), "Two");
  EXPECT_EQ(Notice(2).Recipient.Text(), "Three");
  EXPECT_EQ(Notice(3), NewGameInformRecord());
  InformRecord header;
  header.Kind = 3;
  // The header must be blank apart from the next slot, 3, so comparing the encoded record also
  // catches a name or stamp left in it.
  EXPECT_EQ(AsString(EncodeInformRecord(Notice(0))), AsString(EncodeInformRecord(header)));
  EXPECT_EQ(tp.ReadFile("INFORM.QZ").size(), kInformRecordSize * kInformRecords);
}

TEST_F(InformBoardTest, NoticeOverwritesTheSlotWhole) {
  // The old notice in slot 1 has long texts and bytes after them; none of it
  // may survive a shorter notice.
  std::string inform = tp.ReadFile("INFORM.QZ");
  for (size_t i = kInformRecordSize; i < 2 * kInformRecordSize; ++i) inform[i] = 'x';
  // These four are the length bytes of the recipient, the value text, the text and the stamp. Set
  // to 20, 20, 80 and 40, they turn the run of x into texts that are long in each field.
  inform[kInformRecordSize + 0] = 20;
  inform[kInformRecordSize + 21] = 20;
  inform[kInformRecordSize + 43] = 80;
  inform[kInformRecordSize + 124] = 40;
  tp.WriteFile("INFORM.QZ", inform);

  run->Cal.DateText = "12/12/99";
  run->Cal.TimeText = "23:59";
  InformBoard board = OpenInformBoard(*run);
  PostNotice(*run, board, "Al", "7", 13, "0");
  CloseInformBoard(board);

  InformRecord expected;
  expected.Recipient.Set("Al");
  expected.ValueText.Set("7");
  expected.Kind = 13;
  expected.Text.Set("0");
  expected.Stamp.Set("12/12/99 23:59");
  EXPECT_EQ(AsString(EncodeInformRecord(Notice(1))), AsString(EncodeInformRecord(expected)));
}

TEST_F(InformBoardTest, BatchStampsWithTheTextsAsTheyStand) {
  run->Cal.DateText = "1/2/91";
  run->Cal.TimeText = "10:00";
  // Three hours pass on the clock, yet the stamp still reads 10:00. A batch uses the run's date
  // and time texts and does not rebuild them, unlike PostInform.
  tp.clock.Advance(3 * 3600 * 1000);  // the clock has moved on; the texts have not
  InformBoard board = OpenInformBoard(*run);
  PostNotice(*run, board, "Al", "", 14, "");
  CloseInformBoard(board);
  EXPECT_EQ(Notice(1).Stamp.Text(), "1/2/91 10:00");
}

TEST_F(InformBoardTest, LongTextsAreCutToTheirWidths) {
  InformBoard board = OpenInformBoard(*run);
  // Each text is longer than its field (20, 20 and 80 characters), so an uncut copy would run into
  // the field behind it.
  PostNotice(*run, board, std::string(25, 'R'), std::string(25, 'V'), 13, std::string(90, 'T'));
  CloseInformBoard(board);
  InformRecord n = Notice(1);
  EXPECT_EQ(n.Recipient.Text(), std::string(20, 'R'));
  EXPECT_EQ(n.ValueText.Text(), std::string(20, 'V'));
  EXPECT_EQ(n.Text.Text(), std::string(80, 'T'));
}

class DamagedHeader : public InformBoardTest,
                      public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DamagedHeader, StartsTheRingWhereItCan) {
  auto [stored, first] = GetParam();
  SetHeaderByte(static_cast<uint8_t>(stored));
  InformBoard board = OpenInformBoard(*run);
  EXPECT_EQ(board.InformNextSlot, first);
  PostNotice(*run, board, "Al", "", 12, "");
  CloseInformBoard(board);
  EXPECT_EQ(Notice(static_cast<uint32_t>(first)).Recipient.Text(), "Al");
  // A stored 0 taken at face value would put the notice over the header, so its recipient must
  // stay blank.
  EXPECT_EQ(Notice(0).Recipient.Text(), "");
  // Closing stores the slot after the last one used: 57 becomes 58, 100 goes back to 1, and a
  // damaged header, having started at 1, ends as 2.
  EXPECT_EQ(Notice(0).Kind, first == 100 ? 1 : first + 1);
  EXPECT_EQ(tp.ReadFile("INFORM.QZ").size(), kInformRecordSize * kInformRecords);
}

// Slots 1 to 100 are accepted as they stand, and any other value starts at 1. 0 would hit the
// header, 101 is the first value past the ring and 255 is the largest a byte can hold.
INSTANTIATE_TEST_SUITE_P(Header, DamagedHeader,
                         ::testing::Values(std::pair{0, 1}, std::pair{200, 1}, std::pair{101, 1},
                                           std::pair{255, 1}, std::pair{1, 1}, std::pair{57, 57},
                                           std::pair{100, 100}),
                         PrintedName());

TEST_F(InformBoardTest, SingleNoticesTakeConsecutiveSlotsWithAFreshStamp) {
  tp.clock.Set({14, 30, 0, 0, 1999, 12, 12, 0});
  PlayerRecord r = NamedPlayer("Victim");
  PostInform(*run, {.Kind = 12, .RecipientName = "Victim"}, r);
  // Moving the clock between two posts shows that each one takes its own time. The second finds
  // slot 2 because the first has already saved the header.
  tp.clock.Set({15, 7, 0, 0, 1999, 12, 12, 0});
  PostInform(*run, {.Kind = 12, .RecipientName = "Other"}, r);

  InformRecord first = Notice(1);
  EXPECT_EQ(first.Recipient.Text(), "Victim");
  EXPECT_EQ(first.Kind, 12);
  EXPECT_EQ(first.ValueText.Text(), "");
  EXPECT_EQ(first.Text.Text(), "");
  EXPECT_EQ(first.Stamp.Text(), "12/12/99 14:30");
  EXPECT_EQ(Notice(2).Recipient.Text(), "Other");
  EXPECT_EQ(Notice(2).Stamp.Text(), "12/12/99 15:07");
  EXPECT_EQ(Notice(0).Kind, 3);
  // The run's texts were rebuilt too.
  EXPECT_EQ(run->Cal.TimeText, "15:07");
}

TEST_F(InformBoardTest, PostInformTextOnlyWithWithTextOne) {
  PlayerRecord r = NamedPlayer("Al");
  // A Variant and an Amount do not bring out a text by themselves. SecondText goes into ValueText
  // whether or not WithText is set.
  PostInform(
      *run,
      {.Kind = 12, .RecipientName = "Al", .SecondText = "second", .Variant = 12, .Amount = 500}, r);
  // WithText is compared with 1 and not merely tested for being nonzero, so 2 gives no text
  // either.
  PostInform(*run, {.Kind = 12, .RecipientName = "Al", .WithText = 2, .Variant = 12, .Amount = 500},
             r);
  PostInform(*run, {.Kind = 12, .RecipientName = "Al", .WithText = 1, .Variant = 12, .Amount = 500},
             r);
  EXPECT_EQ(Notice(1).Text.Text(), "");
  EXPECT_EQ(Notice(1).ValueText.Text(), "second");
  EXPECT_EQ(Notice(2).Text.Text(), "");
  EXPECT_EQ(Notice(3).Text.Text(), "500 crystals");
}

TEST_F(InformBoardTest, MissingBoardIsARunTimeError) {
  tp.files->Remove("INFORM.QZ");
  try {
    PostInform(*run, {.Kind = 12, .RecipientName = "Al"}, NamedPlayer("Al"));
    FAIL() << "no run-time error";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::RunTimeError);
    EXPECT_EQ(end.Code, 2);
  }
  // The failed post must not leave a new, empty board behind.
  EXPECT_FALSE(tp.Has("INFORM.QZ"));
}

TEST_F(InformBoardTest, PostInformBuildsEachVariantTextFromTheRecord) {
  PlayerRecord r = NewGamePlayerRecord();
  r.Weapon1 = 2;
  r.Ammo1 = 4;
  r.Rounds1 = 300;
  r.Weapon2 = 15;
  r.Ammo2 = 1;
  r.Rounds2 = -5;
  r.Armour = 5;
  r.ArmourHits = 12;
  // No two item slots hold the same number, so a variant that read a neighbouring slot would have
  // a different item to name.
  r.Items = {1, 2, 3, 4, 5, 6, 7, 35, 9, 10};
  const std::pair<int, std::string> cases[] = {
      {0, ""},
      {1, "Salanger / Infinex / 300 Rds"},
      {2, "TrigNet / ZZETs / -5 Rds"},
      {3, "Reflecto / 12 Hits"},
      {4, "Rations"},
      {5, "Hemp Rope"},
      {10, "Thumpers"},
      {11, "Sniffer"},
      {12, "-250 crystals"},
      {13, ""},
  };
  // One post serves for all the cases and only its Variant changes. The negative amount must keep
  // its sign, as the rounds of the second weapon do.
  InformPost post{.Kind = 12, .RecipientName = "Al", .WithText = 1, .Amount = -250};
  uint32_t slot = 1;
  for (const auto& [variant, text] : cases) {
    post.Variant = static_cast<uint8_t>(variant);
    PostInform(*run, post, r);
    // Each post takes the next slot, so the ten cases fill slots 1 to 10 and the damaged weapon
    // below lands in slot 11.
    EXPECT_EQ(Notice(slot++).Text.Text(), text) << variant;
  }
  // A damaged index shows the table's placeholder rather than reading past it.
  r.Weapon1 = 99;
  PostInform(*run, {.Kind = 12, .RecipientName = "Al", .WithText = 1, .Variant = 1}, r);
  EXPECT_EQ(Notice(slot).Text.Text(), "? / Infinex / 300 Rds");
}

}  // namespace
}  // namespace qz
