/*
 * Pins the byte layouts of the five world state records and their contents in a new game. The
 * codec tests send pattern images through each Decode and Encode pair, then check records against
 * literal byte positions. The new-game tests encode the starting records and compare whole images.
 * Everything happens in memory, with no file opened.
 */
#include "gamedata/world_records.h"

#include <gtest/gtest.h>

#include "gamedata/tests/test_support.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

using testing_support::PatternImage;

TEST(WorldRecordCodec, EveryByteSurvivesDecodeAndEncode) {
  {
    auto in = PatternImage<kNukemSlotSize>();
    EXPECT_EQ(EncodeNukemSlot(DecodeNukemSlot(in)), in);
  }
  {
    auto in = PatternImage<kShipStateSize>();
    EXPECT_EQ(EncodeShipState(DecodeShipState(in)), in);
  }
  {
    auto in = PatternImage<kPrisonCellSize>();
    EXPECT_EQ(EncodePrisonCell(DecodePrisonCell(in)), in);
  }
  {
    // Byte 21 holds 22 in this pattern, more than the 20 characters of ValueText, so the round
    // trip also shows that an oversized length byte is kept as it is.
    auto in = PatternImage<kInformRecordSize>();
    EXPECT_EQ(EncodeInformRecord(DecodeInformRecord(in)), in);
  }
  {
    // Lines lie 81 bytes apart and the pattern repeats after 251, so no two of the 20 lines hold
    // the same bytes and swapped lines would be noticed.
    auto in = PatternImage<kMessageRecordSize>();
    EXPECT_EQ(EncodeMessageRecord(DecodeMessageRecord(in)), in);
  }
}

TEST(WorldRecordCodec, RejectsImagesOfTheWrongSize) {
  // Each view below is one byte off its record's size, either short (3 for 4) or long (25 for 24);
  // 2000 bytes are enough for the longest, 1706.
  std::vector<uint8_t> b(2000);
  EXPECT_THROW(DecodeNukemSlot(std::span(b).first(3)), std::invalid_argument);
  EXPECT_THROW(DecodeShipState(std::span(b).first(9)), std::invalid_argument);
  EXPECT_THROW(DecodePrisonCell(std::span(b).first(25)), std::invalid_argument);
  EXPECT_THROW(DecodeInformRecord(std::span(b).first(164)), std::invalid_argument);
  EXPECT_THROW(DecodeMessageRecord(std::span(b).first(1706)), std::invalid_argument);
}

TEST(WorldRecordCodec, NukemSlotAndShipStateKeepTheirByteOrder) {
  const std::array<uint8_t, 4> nukem{4, 17, 23, 3};
  NukemSlot n = DecodeNukemSlot(nukem);
  // The initializer follows the member order State, X, Y, Level, which is also the byte order, so
  // both sides list the same numbers.
  EXPECT_EQ(n, (NukemSlot{4, 17, 23, 3}));

  const std::array<uint8_t, 10> ship{11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  ShipState s = DecodeShipState(ship);
  EXPECT_EQ(s.Cyclone1X, 11);
  EXPECT_EQ(s.Cyclone1Y, 12);
  EXPECT_EQ(s.Cyclone1Level, 13);
  EXPECT_EQ(s.Cyclone2X, 14);
  EXPECT_EQ(s.Cyclone2Y, 15);
  EXPECT_EQ(s.Cyclone2Level, 16);
  EXPECT_EQ(s.ShipX, 17);
  EXPECT_EQ(s.ShipY, 18);
  EXPECT_EQ(s.OracleMood, 19);
  EXPECT_EQ(s.LastMaintDay, 20);
}

TEST(WorldRecordCodec, PrisonCellFieldsAtTheirOffsets) {
  PrisonCell c;
  c.Prisoner.Set("Kidnapped One");
  c.CellLetter = 'C';
  c.ReleaseDay = -3;
  auto b = EncodePrisonCell(c);
  EXPECT_EQ(b[0], 13);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 14), "Kidnapped One");
  EXPECT_EQ(b[21], 'C');
  // -3 in 16 bits is 0xFFFD, stored low byte first.
  EXPECT_EQ(b[22], 0xFD);
  EXPECT_EQ(b[23], 0xFF);
  EXPECT_EQ(DecodePrisonCell(b), c);
}

TEST(WorldRecordCodec, InformRecordFieldsAtTheirOffsets) {
  InformRecord r;
  r.Recipient.Set("R");
  r.ValueText.Set("-250");
  r.Kind = 7;
  r.Text.Set("T");
  r.Stamp.Set("S");
  std::array<uint8_t, kInformRecordSize> expected{};
  expected[0] = 1;
  expected[1] = 'R';
  // The value is held as text, so the minus sign counts as a character: length 4, then bytes 22 to
  // 25.
  expected[21] = 4;
  expected[22] = '-';
  expected[23] = '2';
  expected[24] = '5';
  expected[25] = '0';
  expected[42] = 7;
  expected[43] = 1;
  expected[44] = 'T';
  expected[124] = 1;
  expected[125] = 'S';
  EXPECT_EQ(EncodeInformRecord(r), expected);
  EXPECT_EQ(DecodeInformRecord(expected), r);
}

TEST(WorldRecordCodec, MessageRecordFieldsAtTheirOffsets) {
  MessageRecord m;
  m.Stamp.Set("S");
  m.From.Set("F");
  m.FromKind = 1;
  m.To.Set("T");
  m.MessageKind = 3;
  m.Lines[0].Set("a");
  m.Lines[19].Set("z");
  std::array<uint8_t, kMessageRecordSize> expected{};
  expected[0] = 1;
  expected[1] = 'S';
  expected[41] = 1;
  expected[42] = 'F';
  expected[62] = 1;
  expected[63] = 1;
  expected[64] = 'T';
  expected[84] = 3;
  expected[85] = 1;
  expected[86] = 'a';
  // Line index i starts at 85 + 81 * i, one length byte plus 80 characters. Index 19 starts at
  // 1624 and ends at 1704, the record's last byte.
  expected[85 + 19 * 81] = 1;
  expected[86 + 19 * 81] = 'z';
  EXPECT_EQ(EncodeMessageRecord(m), expected);
  EXPECT_EQ(DecodeMessageRecord(expected), m);
}

TEST(WorldRecordCodec, ALongMessageLineIsCutWithoutTouchingTheNextLine) {
  MessageRecord m;
  m.Lines[0].Set(std::string(90, 'x'));
  m.Lines[1].Set("next");
  auto b = EncodeMessageRecord(m);
  EXPECT_EQ(b[85], 80);
  EXPECT_EQ(std::string(b.begin() + 86, b.begin() + 166), std::string(80, 'x'));
  // The first line covers bytes 85 to 165, so this length byte directly follows its 80th
  // character; any of the ten surplus characters written out would land here.
  EXPECT_EQ(b[166], 4);
  EXPECT_EQ(std::string(b.begin() + 167, b.begin() + 171), "next");
}

TEST(WorldRecordNewGame, NukemRecordZeroIsStateFourAtTheDraws) {
  // The highest draws, then the lowest. The leading 4 is the state; the last 4 in the first image
  // is the level.
  EXPECT_EQ(EncodeNukemSlot(NewGameNukemRecord(24, 29, 4)), (std::array<uint8_t, 4>{4, 24, 29, 4}));
  EXPECT_EQ(EncodeNukemSlot(NewGameNukemRecord(1, 1, 1)), (std::array<uint8_t, 4>{4, 1, 1, 1}));
}

TEST(WorldRecordNewGame, PrisonCellsAreLetteredAToI) {
  for (uint32_t n = 1; n <= kPrisonCells; ++n) {
    SCOPED_TRACE(n);
    std::array<uint8_t, kPrisonCellSize> expected{};
    // n = 1 gives 65, 'A'. The other bytes stay zero, so the cell has no prisoner and is free.
    expected[21] = static_cast<uint8_t>('A' + n - 1);
    EXPECT_EQ(EncodePrisonCell(NewGamePrisonCell(n)), expected);
  }
  EXPECT_EQ(NewGamePrisonCell(9).CellLetter, 'I');
}

TEST(WorldRecordNewGame, InformRecordsHoldKindOneAndNothingElse) {
  std::array<uint8_t, kInformRecordSize> expected{};
  // Byte 42 is Kind. The same image serves record 0, where Kind is the next ring slot, so a new
  // ring begins at slot 1.
  expected[42] = 1;
  EXPECT_EQ(EncodeInformRecord(NewGameInformRecord()), expected);
}

TEST(WorldRecordNewGame, MessageRecordsAreAllZero) {
  EXPECT_EQ(EncodeMessageRecord(NewGameMessageRecord()),
            (std::array<uint8_t, kMessageRecordSize>{}));
}

}  // namespace
}  // namespace qz
