/*
 * Checks how a 211-byte record image and a PlayerRecord turn into each other, and how such records
 * lie in a player file. The codec tests work in memory: a table of fields fixes the offset and
 * byte order of each one, and whole images are compared so that a stray byte anywhere fails. The
 * new-game tests build the expected image by hand and compare it with the encoded starting
 * records. The file tests write and read slots through RecordFile on a TestPlatform.
 */
#include "gamedata/player_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/test_platform.h"

namespace qz {
namespace {

using Image = std::array<uint8_t, kPlayerRecordSize>;

// Every byte distinct and non-zero: 1 to 211.
Image DistinctImage() {
  Image b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

// Starts from bytes, not from a record, so a byte that no field carries would come back changed.
// Two fields swapped in both directions would still pass here; the offset table further down
// catches that.
TEST(PlayerRecordCodec, EveryByteSurvivesDecodeAndEncode) {
  Image in = DistinctImage();
  EXPECT_EQ(EncodePlayerRecord(DecodePlayerRecord(in)), in);
}

TEST(PlayerRecordCodec, BytesAfterATextSurviveARoundTrip) {
  Image in{};
  in[0] = 3;  // Name "abc", then leftovers of an older, longer name
  // Twenty letters fill the whole text area of Name, bytes 1 to 20. Only the first three count, so
  // 'd' to 't' in bytes 4 to 20 are the leftovers.
  const std::string leftovers = "abcdefghijklmnopqrst";
  for (size_t i = 0; i < leftovers.size(); ++i) in[1 + i] = static_cast<uint8_t>(leftovers[i]);
  PlayerRecord r = DecodePlayerRecord(in);
  EXPECT_EQ(r.Name.Text(), "abc");
  // Holds only if the record also keeps the bytes behind the end of the text; rebuilding the field
  // from "abc" alone would lose them.
  EXPECT_EQ(EncodePlayerRecord(r), in);
}

TEST(PlayerRecordCodec, RejectsAnImageOfTheWrongSize) {
  // One byte too few and one too many, so a check against only a minimum or only a maximum size
  // fails one of the two.
  std::vector<uint8_t> shortImage(210), longImage(212);
  EXPECT_THROW(DecodePlayerRecord(shortImage), std::invalid_argument);
  EXPECT_THROW(DecodePlayerRecord(longImage), std::invalid_argument);
}

// One row of the offset table: Set changes a single field of a default record, and Bytes is what
// must then appear at Offset.
struct FieldCase {
  const char* Field;
  size_t Offset;
  std::function<void(PlayerRecord&)> Set;
  std::vector<uint8_t> Bytes;  // what the field holds at its offset
};

// One distinctive value per field; every other byte of the image stays zero.
const std::vector<FieldCase>& FieldCases() {
  // Numbers wider than a byte are chosen with unequal bytes, so a wrong byte order shows: 0x1234
  // must appear as 0x34, 0x12.
  static const std::vector<FieldCase> cases = {
      {"Name", 0, [](PlayerRecord& r) { r.Name.Set("Zed"); }, {3, 'Z', 'e', 'd'}},
      {"RealName",
       21,
       [](PlayerRecord& r) { r.RealName.Set("Al Bo"); },
       {5, 'A', 'l', ' ', 'B', 'o'}},
      {"Password", 52, [](PlayerRecord& r) { r.Password.Set("PW"); }, {2, 'P', 'W'}},
      {"Attr63", 63, [](PlayerRecord& r) { r.Attr63 = 0xA1; }, {0xA1}},
      {"Attr64", 64, [](PlayerRecord& r) { r.Attr64 = 0xA2; }, {0xA2}},
      {"Attr65", 65, [](PlayerRecord& r) { r.Attr65 = 0xA3; }, {0xA3}},
      {"Attr66", 66, [](PlayerRecord& r) { r.Attr66 = 0xA4; }, {0xA4}},
      {"Attr67", 67, [](PlayerRecord& r) { r.Attr67 = 0x1234; }, {0x34, 0x12}},
      {"Attr69", 69, [](PlayerRecord& r) { r.Attr69 = 0xA5; }, {0xA5}},
      {"DayMarks",
       70,
       [](PlayerRecord& r) {
         // Three 16-bit numbers in bytes 70 to 75. The first shares its place with LastPlayDay,
         // whose row has the same offset: 3001 is 0x0BB9, stored as 0xB9, 0x0B.
         r.DayMarks = {0x0102, 0x0304, 0x0506};
       },
       {0x02, 0x01, 0x04, 0x03, 0x06, 0x05}},
      {"LastPlayDay", 70, [](PlayerRecord& r) { r.SetLastPlayDay(3001); }, {0xB9, 0x0B}},
      {"Attr76", 76, [](PlayerRecord& r) { r.Attr76 = 0x11223344; }, {0x44, 0x33, 0x22, 0x11}},
      {"Attr80", 80, [](PlayerRecord& r) { r.Attr80 = 0x55667788; }, {0x88, 0x77, 0x66, 0x55}},
      {"Level", 84, [](PlayerRecord& r) { r.Level = 9; }, {9}},
      {"Attr85", 85, [](PlayerRecord& r) { r.Attr85 = 0x2345; }, {0x45, 0x23}},
      {"Race",
       87,
       [](PlayerRecord& r) { r.Race.Set("Savian"); },
       {6, 'S', 'a', 'v', 'i', 'a', 'n'}},
      {"MapLevel", 108, [](PlayerRecord& r) { r.MapLevel = 7; }, {7}},
      {"MapX", 109, [](PlayerRecord& r) { r.MapX = 25; }, {25}},
      {"MapY", 110, [](PlayerRecord& r) { r.MapY = 30; }, {30}},
      {"EscapeSkill", 111, [](PlayerRecord& r) { r.EscapeSkill = 0xB1; }, {0xB1}},
      {"Attr112", 112, [](PlayerRecord& r) { r.Attr112 = 0xB2; }, {0xB2}},
      {"HitPoints", 113, [](PlayerRecord& r) { r.HitPoints = 0x0A0B; }, {0x0B, 0x0A}},
      {"Attr115", 115, [](PlayerRecord& r) { r.Attr115 = 0x0C0D; }, {0x0D, 0x0C}},
      {"Attr117",
       117,
       [](PlayerRecord& r) {
         r.Attr117 = {0x0102, 0x0304};
       },
       {0x02, 0x01, 0x04, 0x03}},
      {"Attr121", 121, [](PlayerRecord& r) { r.Attr121 = 0xB3; }, {0xB3}},
      {"Attr122",
       122,
       [](PlayerRecord& r) {
         r.Attr122 = {0x0506, 0x0708};
       },
       {0x06, 0x05, 0x08, 0x07}},
      {"Attr126", 126, [](PlayerRecord& r) { r.Attr126 = 0xB4; }, {0xB4}},
      {"Weapon1", 127, [](PlayerRecord& r) { r.Weapon1 = 0x0111; }, {0x11, 0x01}},
      {"Ammo1", 129, [](PlayerRecord& r) { r.Ammo1 = 0x0222; }, {0x22, 0x02}},
      {"Rounds1", 131, [](PlayerRecord& r) { r.Rounds1 = 0x0333; }, {0x33, 0x03}},
      {"Weapon2", 133, [](PlayerRecord& r) { r.Weapon2 = 0x0444; }, {0x44, 0x04}},
      {"Ammo2", 135, [](PlayerRecord& r) { r.Ammo2 = 0x0555; }, {0x55, 0x05}},
      {"Rounds2", 137, [](PlayerRecord& r) { r.Rounds2 = 0x0666; }, {0x66, 0x06}},
      {"Armour", 139, [](PlayerRecord& r) { r.Armour = 0x0777; }, {0x77, 0x07}},
      {"ArmourHits", 141, [](PlayerRecord& r) { r.ArmourHits = 0x0888; }, {0x88, 0x08}},
      {"Items",
       143,
       [](PlayerRecord& r) { r.Items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"Attr153",
       153,
       [](PlayerRecord& r) { r.Attr153 = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}; },
       {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"Attr163", 163, [](PlayerRecord& r) { r.Attr163 = 0xC1; }, {0xC1}},
      {"Attr164", 164, [](PlayerRecord& r) { r.Attr164 = 0xC2; }, {0xC2}},
      {"Attr165", 165, [](PlayerRecord& r) { r.Attr165 = 0xC3; }, {0xC3}},
      {"BankBalance",
       166,
       [](PlayerRecord& r) { r.BankBalance = 1000000; },
       {0x40, 0x42, 0x0F, 0x00}},
      {"LoanBalance",
       170,
       [](PlayerRecord& r) { r.LoanBalance = 0x01020304; },
       {0x04, 0x03, 0x02, 0x01}},
      {"LoanDay", 174, [](PlayerRecord& r) { r.LoanDay = 0x0F0E; }, {0x0E, 0x0F}},
      {"InPrison", 176, [](PlayerRecord& r) { r.InPrison = 1; }, {1}},
      {"HoldFlag", 177, [](PlayerRecord& r) { r.HoldFlag = 0xC4; }, {0xC4}},
      {"Attr178",
       178,
       [](PlayerRecord& r) { r.Attr178 = {21, 22, 23, 24, 25, 26, 27, 28, 29}; },
       {21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {"Attr187",
       187,
       [](PlayerRecord& r) {
         // Twenty-two bytes, 101 to 122, fill offsets 187 to 208, right up to Attr209.
         for (size_t i = 0; i < r.Attr187.size(); ++i) r.Attr187[i] = static_cast<uint8_t>(101 + i);
       },
       {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
        112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122}},
      {"Attr209", 209, [](PlayerRecord& r) { r.Attr209 = 0x7F80; }, {0x80, 0x7F}},
  };
  return cases;
}

// Tests each row in both directions. Comparing the whole image rather than the field's own bytes
// also catches a field that is too wide or lies elsewhere.
TEST(PlayerRecordCodec, EachFieldLiesAtItsOffsetAndNowhereElse) {
  for (const FieldCase& c : FieldCases()) {
    SCOPED_TRACE(c.Field);
    PlayerRecord r;
    c.Set(r);
    Image expected{};
    std::copy(c.Bytes.begin(), c.Bytes.end(), expected.begin() + static_cast<long>(c.Offset));
    EXPECT_EQ(EncodePlayerRecord(r), expected);
    // Decoding is checked on its own against the hand-made image, so an encoder and a decoder that
    // agree on a wrong place cannot pass.
    EXPECT_EQ(DecodePlayerRecord(expected), r);
  }
}

TEST(PlayerRecordCodec, NegativeNumbersAreTwosComplementLeastSignificantFirst) {
  PlayerRecord r;
  r.HitPoints = -10;
  r.BankBalance = -2;
  r.LoanBalance = -1000000;
  r.SetLastPlayDay(-1);
  Image b = EncodePlayerRecord(r);
  EXPECT_EQ(b[113], 0xF6);
  EXPECT_EQ(b[114], 0xFF);
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 166, b.begin() + 170)),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  // 1000000 is 0x000F4240; its negative is 0xFFF0BDC0, stored from the low byte up.
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 170, b.begin() + 174)),
            (std::vector<uint8_t>{0xC0, 0xBD, 0xF0, 0xFF}));
  EXPECT_EQ(b[70], 0xFF);
  EXPECT_EQ(b[71], 0xFF);

  PlayerRecord back = DecodePlayerRecord(b);
  EXPECT_EQ(back.HitPoints, -10);
  EXPECT_EQ(back.BankBalance, -2);
  EXPECT_EQ(back.LoanBalance, -1000000);
  EXPECT_EQ(back.LastPlayDay(), -1);
}

TEST(PlayerRecordCodec, ANameIsCutToTwentyCharactersAndFillsItsField) {
  PlayerRecord r;
  r.Name.Set("ABCDEFGHIJKLMNOPQRSTU");  // 21 characters
  // Gives the next field a known length byte of 1, so a 21st character written past Name into byte
  // 21 would show.
  r.RealName.Set("R");
  Image b = EncodePlayerRecord(r);
  EXPECT_EQ(b[0], 20);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 21), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(b[21], 1);  // RealName's length byte is untouched by the long name
  EXPECT_EQ(b[22], 'R');
  EXPECT_EQ(DecodePlayerRecord(b).Name.Text(), "ABCDEFGHIJKLMNOPQRST");
}

// The bytes behind Name's length stay non-zero, so the answer has to come from the length byte and
// not from the characters that follow it.
TEST(PlayerRecordSlot, OnlyTheNameDecidesWhetherASlotIsInUse) {
  Image leftovers = DistinctImage();
  leftovers[0] = 0;  // empty Name, every other byte left over from an old player
  EXPECT_FALSE(SlotInUse(DecodePlayerRecord(leftovers)));

  PlayerRecord r;
  EXPECT_FALSE(SlotInUse(r));
  r.Name.Set("X");
  EXPECT_TRUE(SlotInUse(r));
}

TEST(PlayerRecordNewGame, FreeSlotImageHoldsOnlyTheFourStartingValues) {
  Image expected{};
  expected[66] = 1;
  expected[67] = 0xE8;  // 1000
  expected[68] = 0x03;
  expected[69] = 1;
  expected[164] = 10;
  EXPECT_EQ(EncodePlayerRecord(NewGamePlayerRecord()), expected);
  EXPECT_FALSE(SlotInUse(NewGamePlayerRecord()));
}

TEST(PlayerRecordNewGame, SysopAccountOnTopOfTheNewGameValues) {
  PlayerRecord r = SysopPlayerRecord("THE SYSOP", "Jo Smith", "SECRET");
  Image b = EncodePlayerRecord(r);

  Image expected{};
  // Writes a text as the record stores it: a length byte, then the characters, with no terminator.
  // "SECRET" at 52 puts 6 in byte 52 and its letters in 53 to 58. It does not check widths, so the
  // texts passed must fit their fields.
  auto put = [&](size_t at, std::string_view text) {
    expected[at] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) expected[at + 1 + i] = static_cast<uint8_t>(text[i]);
  };
  put(0, "THE SYSOP");
  put(21, "Jo Smith");
  put(52, "SECRET");
  expected[66] = 1;
  expected[67] = 0xE8;
  expected[68] = 0x03;
  expected[69] = 1;
  expected[76] = 0xE8;  // Attr76 1000
  expected[77] = 0x03;
  expected[80] = 1;  // Attr80 1
  put(87, "Savian");
  expected[111] = 20;  // EscapeSkill
  expected[112] = 19;  // Attr112
  expected[113] = 20;  // HitPoints
  expected[115] = 20;  // Attr115
  expected[143] = 1;   // Rations
  expected[144] = 1;   // Rations
  expected[145] = 6;   // Medical Kit
  expected[153] = 8;
  expected[164] = 10;
  EXPECT_EQ(b, expected);
  EXPECT_TRUE(SlotInUse(r));
}

// The inputs are longer than the fields by 5, 5 and 2 characters. The widths agree with the
// offsets: RealName runs from 21 to 51, a length byte and 30 characters.
TEST(PlayerRecordNewGame, SysopTextsAreCutToTheirWidths) {
  PlayerRecord r = SysopPlayerRecord(std::string(25, 'H'), std::string(35, 'R'), "ABCDEFGHIJKL");
  EXPECT_EQ(r.Name.Text(), std::string(20, 'H'));
  EXPECT_EQ(r.RealName.Text(), std::string(30, 'R'));
  EXPECT_EQ(r.Password.Text(), "ABCDEFGHIJ");
}

class PlayerFileTest : public ::testing::Test {
 protected:
  TestPlatform tp;
};

TEST_F(PlayerFileTest, SlotsAreWrittenAndReadAtTheirOffset) {
  std::string initial(3 * kPlayerRecordSize, '\0');
  tp.WriteFile("USERFILE.QZ", initial);
  {
    RecordFile f(tp.Get().files, "USERFILE.QZ", kPlayerRecordSize);
    PlayerRecord r = SysopPlayerRecord("NOVA", "N", "P");
    r.BankBalance = -5;
    WritePlayer(f, 2, r);
    EXPECT_EQ(ReadPlayer(f, 2), r);
    EXPECT_FALSE(SlotInUse(ReadPlayer(f, 1)));
    f.Close();
  }
  std::string bytes = tp.ReadFile("USERFILE.QZ");
  // An unchanged size shows that the slot was overwritten, not appended. It is an ASSERT because
  // substr throws when its start lies past the end of a shorter string.
  ASSERT_EQ(bytes.size(), 3 * kPlayerRecordSize);
  // Slots 0 and 1, bytes 0 to 421, must be untouched; slot 2 starts at byte 422.
  EXPECT_EQ(bytes.substr(0, 2 * kPlayerRecordSize), std::string(2 * kPlayerRecordSize, '\0'));
  EXPECT_EQ(bytes.substr(2 * kPlayerRecordSize, 5), std::string("\x04NOVA"));
}

TEST_F(PlayerFileTest, ReadingASlotPastTheEndIsRunTimeError100) {
  tp.WriteFile("USERFILE.QZ", std::string(2 * kPlayerRecordSize, '\0'));
  RecordFile f(tp.Get().files, "USERFILE.QZ", kPlayerRecordSize);
  try {
    // Slots count from 0, so a file of two records ends with slot 1, and slot 2 begins exactly at
    // the end.
    ReadPlayer(f, 2);
    FAIL() << "read past the end succeeded";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::RunTimeError);
    EXPECT_EQ(end.Code, 100);
  }
}

}  // namespace
}  // namespace qz
