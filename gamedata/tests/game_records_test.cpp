/*
 * Checks the fixed binary layout of the game's record files: the codecs between records and byte
 * images, the records of a new game and the table of file sizes. PatternImage feeds the round
 * trips, which show that no byte is lost; ZeroImageWith and hand-built arrays then pin each field
 * to its offset, which a round trip alone cannot do. The new-game tests compare encoded images, so
 * they rest on the codecs being right. The last tests hold the layout table and its lookup by name
 * against sizes written out here.
 */
#include "gamedata/game_records.h"

#include <gtest/gtest.h>

#include "gamedata/tests/test_support.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

using testing_support::PatternImage;

// Builds an image of N zero bytes with the given (offset, value) pairs set. Offsets are not
// checked and must be below N; if one is given twice, the later value stands.
template <size_t N>
std::array<uint8_t, N> ZeroImageWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  std::array<uint8_t, N> b{};
  for (auto [at, v] : bytes) b[at] = v;
  return b;
}

// The whole image is compared, so a string field has to carry its full storage and not just the
// characters its length covers. Two fields swapped in both directions would still pass here; the
// offset tests below catch that.
TEST(GameRecordCodec, EveryByteSurvivesDecodeAndEncode) {
  {
    auto in = PatternImage<kBaseRecordSize>();
    EXPECT_EQ(EncodeBaseRecord(DecodeBaseRecord(in)), in);
  }
  {
    auto in = PatternImage<kTeamRecordSize>();
    EXPECT_EQ(EncodeTeamRecord(DecodeTeamRecord(in)), in);
  }
  {
    auto in = PatternImage<kItemRecordSize>();
    EXPECT_EQ(EncodeItemRecord(DecodeItemRecord(in)), in);
  }
  {
    auto in = PatternImage<kFameRecordSize>();
    EXPECT_EQ(EncodeFameRecord(DecodeFameRecord(in)), in);
  }
  {
    auto in = PatternImage<kKrathmorRecordSize>();
    EXPECT_EQ(EncodeKrathmorRecord(DecodeKrathmorRecord(in)), in);
  }
  {
    auto in = PatternImage<kMailIndexRecordSize>();
    EXPECT_EQ(EncodeMailIndexRecord(DecodeMailIndexRecord(in)), in);
  }
  {
    auto in = PatternImage<kMailTextRecordSize>();
    EXPECT_EQ(EncodeMailTextRecord(DecodeMailTextRecord(in)), in);
  }
}

// Both directions are tried: the item and mail text images are one byte too long, the others too
// short. The size must match exactly, so a longer buffer is refused rather than read in part.
TEST(GameRecordCodec, RejectsImagesOfTheWrongSize) {
  // Larger than the longest image asked for, 1621 bytes, because first() must not reach past the
  // end of the span.
  std::vector<uint8_t> b(2000);
  EXPECT_THROW(DecodeBaseRecord(std::span(b).first(54)), std::invalid_argument);
  EXPECT_THROW(DecodeTeamRecord(std::span(b).first(52)), std::invalid_argument);
  EXPECT_THROW(DecodeItemRecord(std::span(b).first(14)), std::invalid_argument);
  EXPECT_THROW(DecodeFameRecord(std::span(b).first(972)), std::invalid_argument);
  EXPECT_THROW(DecodeKrathmorRecord(std::span(b).first(62)), std::invalid_argument);
  EXPECT_THROW(DecodeMailIndexRecord(std::span(b).first(107)), std::invalid_argument);
  EXPECT_THROW(DecodeMailTextRecord(std::span(b).first(1621)), std::invalid_argument);
}

// The hall of fame mixes value widths; each value and name must sit at its
// own offset without spilling into the next entry.
TEST(GameRecordCodec, FameEntriesAtTheirOffsetsWithTheirWidths) {
  // Each name directly follows its value and takes 21 bytes, a length byte and 20 characters. So
  // Fame3 has its value at 50, its name at 51, and Fame4 begins at 51 + 21 = 72. The ninth name
  // ends at 191 + 21 = 212, where the lines begin.
  struct Entry {
    const char* Field;
    size_t ValueAt;
    size_t ValueBytes;
    size_t NameAt;
  };
  const Entry entries[] = {
      {"Fame1", 0, 4, 4},     {"Fame2", 25, 4, 29},   {"Fame3", 50, 1, 51},
      {"Fame4", 72, 2, 74},   {"Fame5", 95, 1, 96},   {"Fame6", 117, 1, 118},
      {"Fame7", 139, 2, 141}, {"Fame8", 162, 4, 166}, {"Fame9", 187, 4, 191},
  };
  FameRecord r;
  // -1 in a signed field and 0xFF in a one-byte field both encode as nothing but 0xFF bytes, so a
  // value written too wide or too narrow shows up at its edge.
  r.Fame1Value = -1;
  r.Fame2Value = -1;
  r.Fame3Value = 0xFF;
  r.Fame4Value = -1;
  r.Fame5Value = 0xFF;
  r.Fame6Value = 0xFF;
  r.Fame7Value = -1;
  r.Fame8Value = -1;
  r.Fame9Value = -1;
  // The names are separate fields, not an array; the pointers let one loop give each its own
  // letter, a to i, so that swapped names are noticed.
  PString<20>* names[] = {&r.Fame1Name, &r.Fame2Name, &r.Fame3Name, &r.Fame4Name, &r.Fame5Name,
                          &r.Fame6Name, &r.Fame7Name, &r.Fame8Name, &r.Fame9Name};
  for (size_t i = 0; i < 9; ++i) names[i]->Set(std::string(1, static_cast<char>('a' + i)));
  r.FameLines[0].Set("L1");
  r.FameLines[9].Set("L10");

  // Built from the table and not with the codec, so the two can disagree. Bytes that are not set
  // here must be zero in the encoded record too.
  std::array<uint8_t, kFameRecordSize> expected{};
  for (size_t i = 0; i < 9; ++i) {
    for (size_t k = 0; k < entries[i].ValueBytes; ++k) expected[entries[i].ValueAt + k] = 0xFF;
    // The length byte comes first, then the single letter.
    expected[entries[i].NameAt] = 1;
    expected[entries[i].NameAt + 1] = static_cast<uint8_t>('a' + i);
  }
  expected[212] = 2;
  expected[213] = 'L';
  expected[214] = '1';
  // A line takes 81 bytes, so the tenth starts at 212 + 9 * 81 = 941 and ends at 1022, the size of
  // the record. Its length byte is 3, for "L10".
  expected[212 + 9 * 81] = 3;
  expected[213 + 9 * 81] = 'L';
  expected[214 + 9 * 81] = '1';
  expected[215 + 9 * 81] = '0';

  auto b = EncodeFameRecord(r);
  // Compared byte by byte so that a failure names the offset; the int cast prints a number instead
  // of a character.
  for (size_t i = 0; i < kFameRecordSize; ++i) {
    if (b[i] != expected[i]) ADD_FAILURE() << "byte " << i << " is " << int(b[i]);
  }
  EXPECT_EQ(DecodeFameRecord(expected), r);
}

// The number in an Attr name is the field's offset, so each expected image can be read against the
// assignments above it. Bytes not listed must be zero, which also checks that a default record
// starts out cleared. Each block then decodes the same image and expects the record back.
TEST(GameRecordCodec, OtherRecordsFieldsAtTheirOffsets) {
  {
    BaseRecord r;
    r.Attr0.Set("B");
    r.Attr21 = 21;
    r.Attr22 = 22;
    r.Attr23 = 23;
    // Numbers are stored low byte first: 0x1824 puts 0x24 at byte 24 and 0x18 at byte 25, so a
    // swapped order cannot pass.
    r.Attr24 = 0x1824;
    r.Attr26 = 26;
    r.Attr27 = 0x1B27;
    // The field has three bytes, 29 to 31: the length and two characters. The Z must not spill
    // into Attr32.
    r.Attr29.Set("XYZ");  // cut to 2
    r.Attr32.Set("C");
    r.Attr53 = 53;
    r.Attr54 = 54;
    auto expected = ZeroImageWith<kBaseRecordSize>({{0, 1},
                                                    {1, 'B'},
                                                    {21, 21},
                                                    {22, 22},
                                                    {23, 23},
                                                    {24, 0x24},
                                                    {25, 0x18},
                                                    {26, 26},
                                                    {27, 0x27},
                                                    {28, 0x1B},
                                                    {29, 2},
                                                    {30, 'X'},
                                                    {31, 'Y'},
                                                    {32, 1},
                                                    {33, 'C'},
                                                    {53, 53},
                                                    {54, 54}});
    EXPECT_EQ(EncodeBaseRecord(r), expected);
    EXPECT_EQ(DecodeBaseRecord(expected), r);
  }
  {
    TeamRecord r;
    r.Attr0.Set("A");
    r.Attr21.Set("B");
    r.Attr42.Set("C");
    auto expected =
        ZeroImageWith<kTeamRecordSize>({{0, 1}, {1, 'A'}, {21, 1}, {22, 'B'}, {42, 1}, {43, 'C'}});
    EXPECT_EQ(EncodeTeamRecord(r), expected);
    EXPECT_EQ(DecodeTeamRecord(expected), r);
  }
  {
    ItemRecord r;
    r.Attr0 = 0xA0;
    // Four bytes wide: -2 becomes FE FF FF FF at bytes 1 to 4, which shows that the sign fills the
    // upper bytes.
    r.Attr1 = -2;
    r.Attr5 = 5;
    r.Attr6 = 6;
    r.Attr7 = 7;
    r.Attr8 = 8;
    // Bytes 9 and 10 get 09 and 01. The two-byte -1 behind them fills 11 and 12, the last bytes of
    // the record.
    r.Attr9 = 0x0109;
    r.Attr11 = -1;
    auto expected = ZeroImageWith<kItemRecordSize>({{0, 0xA0},
                                                    {1, 0xFE},
                                                    {2, 0xFF},
                                                    {3, 0xFF},
                                                    {4, 0xFF},
                                                    {5, 5},
                                                    {6, 6},
                                                    {7, 7},
                                                    {8, 8},
                                                    {9, 0x09},
                                                    {10, 0x01},
                                                    {11, 0xFF},
                                                    {12, 0xFF}});
    EXPECT_EQ(EncodeItemRecord(r), expected);
    EXPECT_EQ(DecodeItemRecord(expected), r);
  }
  {
    KrathmorRecord r;
    r.Attr0 = 9;
    r.Attr1.Set("K");
    r.Attr22.Set("Q");
    auto expected =
        ZeroImageWith<kKrathmorRecordSize>({{0, 9}, {1, 1}, {2, 'K'}, {22, 1}, {23, 'Q'}});
    EXPECT_EQ(EncodeKrathmorRecord(r), expected);
    EXPECT_EQ(DecodeKrathmorRecord(expected), r);
  }
  {
    MailIndexRecord r;
    r.Attr0.Set("a");
    r.Attr21.Set("b");
    r.Attr42.Set("c");
    // This string has 41 bytes up to Attr104, so it holds twice as many characters as the three
    // before it.
    r.Attr63.Set("d");
    r.Attr104 = 4;
    r.Attr105 = 5;
    r.Attr106 = 0x0A06;
    auto expected = ZeroImageWith<kMailIndexRecordSize>({{0, 1},
                                                         {1, 'a'},
                                                         {21, 1},
                                                         {22, 'b'},
                                                         {42, 1},
                                                         {43, 'c'},
                                                         {63, 1},
                                                         {64, 'd'},
                                                         {104, 4},
                                                         {105, 5},
                                                         {106, 0x06},
                                                         {107, 0x0A}});
    EXPECT_EQ(EncodeMailIndexRecord(r), expected);
    EXPECT_EQ(DecodeMailIndexRecord(expected), r);
  }
  {
    MailTextRecord r;
    r.Lines[0].Set("x");
    // The last of the 20 lines starts at 19 * 81 = 1539 and ends at 1620, the record size.
    r.Lines[19].Set("y");
    auto expected =
        ZeroImageWith<kMailTextRecordSize>({{0, 1}, {1, 'x'}, {19 * 81, 1}, {19 * 81 + 1, 'y'}});
    EXPECT_EQ(EncodeMailTextRecord(r), expected);
    EXPECT_EQ(DecodeMailTextRecord(expected), r);
  }
}

// Fresh records are all zeros with two exceptions here: the first byte of an item record is 48 and
// that of the Krathmor record is 1.
TEST(GameRecordNewGame, ImagesOfAFreshGame) {
  EXPECT_EQ(EncodeBaseRecord(NewGameBaseRecord()), (std::array<uint8_t, kBaseRecordSize>{}));
  EXPECT_EQ(EncodeTeamRecord(NewGameTeamRecord()), (std::array<uint8_t, kTeamRecordSize>{}));
  EXPECT_EQ(EncodeItemRecord(NewGameItemRecord()), ZeroImageWith<kItemRecordSize>({{0, 48}}));
  EXPECT_EQ(EncodeFameRecord(NewGameFameRecord()), (std::array<uint8_t, kFameRecordSize>{}));
  EXPECT_EQ(EncodeKrathmorRecord(NewGameKrathmorRecord()),
            ZeroImageWith<kKrathmorRecordSize>({{0, 1}}));
  EXPECT_EQ(EncodeMailTextRecord(NewGameMailTextRecord()),
            (std::array<uint8_t, kMailTextRecordSize>{}));
}

// Record 0 has a 1 at byte 104, which is Attr104. The numbers tried after it are the two next to
// it and 50, the last of the file's 51 records.
TEST(GameRecordNewGame, OnlyMailIndexRecordZeroHoldsTheOne) {
  EXPECT_EQ(EncodeMailIndexRecord(NewGameMailIndexRecord(0)),
            ZeroImageWith<kMailIndexRecordSize>({{104, 1}}));
  for (uint32_t n : {1u, 2u, 50u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(EncodeMailIndexRecord(NewGameMailIndexRecord(n)),
              (std::array<uint8_t, kMailIndexRecordSize>{}));
  }
}

TEST(DataFileLayoutTable, EveryRecordFileWithItsExactSize) {
  // A file's size is RecordSize * RecordCount, whatever FirstRecord is: BASES.QZ starts at record
  // 1 and still takes 31 * 55 = 1705 bytes.
  struct Expected {
    const char* Name;
    uint32_t RecordSize, RecordCount, FirstRecord;
    uint64_t FileSize;
  };
  const Expected expected[] = {
      {"USERFILE.QZ", 211, 101, 0, 21311}, {"NUKEM.QZ", 4, 20, 0, 80},
      {"SHIP.QZ", 1, 10, 0, 10},           {"PRISON.QZ", 24, 10, 1, 240},
      {"INFORM.QZ", 165, 101, 0, 16665},   {"MESSAGES.QZ", 1705, 51, 1, 86955},
      {"BASES.QZ", 55, 31, 1, 1705},       {"TEAMS.QZ", 53, 11, 1, 583},
      {"ITEMS.QZ", 13, 301, 1, 3913},      {"FAME.QZ", 1022, 1, 0, 1022},
      {"KRATHMOR.QZ", 63, 1, 0, 63},       {"EMAIL1.QZ", 108, 51, 0, 5508},
      {"EMAIL2.QZ", 1620, 51, 1, 82620},
  };
  const auto& layouts = DataFileLayouts();
  // Has to stop the test on a mismatch, because the loop uses one index for both tables. The order
  // of the table is checked as well.
  ASSERT_EQ(layouts.size(), std::size(expected));
  for (size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(layouts[i].Name, expected[i].Name);
    EXPECT_EQ(layouts[i].RecordSize, expected[i].RecordSize);
    EXPECT_EQ(layouts[i].RecordCount, expected[i].RecordCount);
    EXPECT_EQ(layouts[i].FirstRecord, expected[i].FirstRecord);
    EXPECT_EQ(layouts[i].FileSize(), expected[i].FileSize);
  }
}

// FRONTIER.QZ is a text log without records and so has no layout. "ITEMS.Q" shows that the whole
// name must match, not just its beginning.
TEST(DataFileLayoutTable, LookupIgnoresLetterCaseAndKnowsOnlyRecordFiles) {
  const DataFileLayout* items = FindDataFileLayout("items.qz");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Name, "ITEMS.QZ");
  EXPECT_EQ(FindDataFileLayout("FRONTIER.QZ"), nullptr);
  EXPECT_EQ(FindDataFileLayout("ITEMS.Q"), nullptr);
}

}  // namespace
}  // namespace qz
