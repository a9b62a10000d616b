/*
 * Checks the byte images of the fixed-size game records, the records of a new game and the table
 * of data file layouts. Typed codecs pair each record's encoder with its decoder and feed two
 * paths. One erases the record type, so a single loop can round-trip pattern images or offer
 * images of the wrong size. The other turns rows of a field table into parameterized cases that
 * set one field and compare the whole image with bytes built by hand.
 */
#include "gamedata/game_records.h"

#include <gtest/gtest.h>

#include "gamedata/tests/test_support.h"
#include "testing/param_name.h"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qz {
namespace {

using testing_support::PatternImage;

// N can't be deduced from the arguments, so callers name it. Each offset must be below N, because
// the index isn't checked; a repeated offset keeps its last value.
template <size_t N>
std::array<uint8_t, N> ZeroImageWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  std::array<uint8_t, N> b{};
  for (auto [at, v] : bytes) b[at] = v;
  return b;
}

// Each record's encoder and decoder, by name.
template <class R, size_t N>
struct RecordCodec {
  const char* Name;
  // N is part of the pointer's type, so an encoder that returns an array of another size does not
  // compile. The decoder takes a span of any length, so its size check has to be tested at run
  // time.
  std::array<uint8_t, N> (*Encode)(const R&);
  R (*Decode)(std::span<const uint8_t>);
};
const RecordCodec<BaseRecord, kBaseRecordSize> kBase{"BaseRecord", EncodeBaseRecord,
                                                     DecodeBaseRecord};
const RecordCodec<TeamRecord, kTeamRecordSize> kTeam{"TeamRecord", EncodeTeamRecord,
                                                     DecodeTeamRecord};
const RecordCodec<ItemRecord, kItemRecordSize> kItem{"ItemRecord", EncodeItemRecord,
                                                     DecodeItemRecord};
const RecordCodec<KrathmorRecord, kKrathmorRecordSize> kKrathmor{
    "KrathmorRecord", EncodeKrathmorRecord, DecodeKrathmorRecord};
const RecordCodec<MailIndexRecord, kMailIndexRecordSize> kMailIndex{
    "MailIndexRecord", EncodeMailIndexRecord, DecodeMailIndexRecord};
const RecordCodec<MailTextRecord, kMailTextRecordSize> kMailText{
    "MailTextRecord", EncodeMailTextRecord, DecodeMailTextRecord};
const RecordCodec<FameRecord, kFameRecordSize> kFame{"FameRecord", EncodeFameRecord,
                                                     DecodeFameRecord};

// A record's codec with its type left out: its size, the pattern image of
// that size, and the image of what an image decodes to.
struct AnyCodec {
  const char* Name;
  size_t Size;
  std::vector<uint8_t> Pattern;
  // Decodes first, so an exception from the decoder reaches the caller; the wrong-size test relies
  // on that.
  std::function<std::vector<uint8_t>(std::span<const uint8_t>)> DecodeAndEncode;
};

// Hides R in a closure so that codecs of different records fit in one array. The codec is captured
// by value, which leaves the result independent of the argument's lifetime.
template <class R, size_t N>
AnyCodec Erased(const RecordCodec<R, N>& codec) {
  const auto pattern = PatternImage<N>();
  return {codec.Name, N, std::vector<uint8_t>(pattern.begin(), pattern.end()),
          [codec](std::span<const uint8_t> b) {
            const auto image = codec.Encode(codec.Decode(b));
            return std::vector<uint8_t>(image.begin(), image.end());
          }};
}

const AnyCodec kCodecs[] = {Erased(kBase),     Erased(kTeam),      Erased(kItem),    Erased(kFame),
                            Erased(kKrathmor), Erased(kMailIndex), Erased(kMailText)};

TEST(GameRecordCodec, EveryByteSurvivesDecodeAndEncode) {
  for (const AnyCodec& c : kCodecs) EXPECT_EQ(c.DecodeAndEncode(c.Pattern), c.Pattern) << c.Name;
}

TEST(GameRecordCodec, RejectsImagesOfTheWrongSize) {
  // Must exceed the largest of these images by at least one byte: a mail text is 20 lines of 81
  // bytes, 1620, so the longest prefix taken is 1621. A span prefix beyond the end is undefined
  // behaviour.
  const std::vector<uint8_t> b(2000);
  for (const AnyCodec& c : kCodecs) {
    EXPECT_THROW(c.DecodeAndEncode(std::span(b).first(c.Size - 1)), std::invalid_argument)
        << c.Name;
    EXPECT_THROW(c.DecodeAndEncode(std::span(b).first(c.Size + 1)), std::invalid_argument)
        << c.Name;
  }
}

// The hall of fame mixes value widths; each value and name must sit at its
// own offset without spilling into the next entry.
TEST(GameRecordCodec, FameEntriesAtTheirOffsetsWithTheirWidths) {
  struct Entry {
    const char* Field;
    size_t ValueAt;
    size_t ValueBytes;
    size_t NameAt;
  };
  // A name takes 21 bytes, one for its length and 20 for characters, and the next entry follows at
  // once: the name of Fame3 starts at 51, and 51 + 21 = 72 is where Fame4 begins.
  const Entry entries[] = {
      {"Fame1", 0, 4, 4},     {"Fame2", 25, 4, 29},   {"Fame3", 50, 1, 51},
      {"Fame4", 72, 2, 74},   {"Fame5", 95, 1, 96},   {"Fame6", 117, 1, 118},
      {"Fame7", 139, 2, 141}, {"Fame8", 162, 4, 166}, {"Fame9", 187, 4, 191},
  };
  FameRecord r;
  // With all bits set, each byte of a value is 0xFF at any width, so a value written too narrow
  // leaves a zero and one written too wide disturbs its neighbour.
  r.Fame1Value = -1;
  r.Fame2Value = -1;
  r.Fame3Value = 0xFF;
  r.Fame4Value = -1;
  r.Fame5Value = 0xFF;
  r.Fame6Value = 0xFF;
  r.Fame7Value = -1;
  r.Fame8Value = -1;
  r.Fame9Value = -1;
  // Same order as entries: name i gets the letter 'a' + i and is expected at entries[i].NameAt.
  PString<20>* names[] = {&r.Fame1Name, &r.Fame2Name, &r.Fame3Name, &r.Fame4Name, &r.Fame5Name,
                          &r.Fame6Name, &r.Fame7Name, &r.Fame8Name, &r.Fame9Name};
  for (size_t i = 0; i < 9; ++i) names[i]->Set(std::string(1, static_cast<char>('a' + i)));
  r.FameLines[0].Set("L1");
  r.FameLines[9].Set("L10");

  std::array<uint8_t, kFameRecordSize> expected{};
  for (size_t i = 0; i < 9; ++i) {
    for (size_t k = 0; k < entries[i].ValueBytes; ++k) expected[entries[i].ValueAt + k] = 0xFF;
    expected[entries[i].NameAt] = 1;
    expected[entries[i].NameAt + 1] = static_cast<uint8_t>('a' + i);
  }
  // The lines follow the ninth name, 191 + 21 = 212, at 81 bytes each. The tenth starts at 212 + 9
  // * 81 = 941, and a full ten end at 1022, the record's size.
  expected[212] = 2;
  expected[213] = 'L';
  expected[214] = '1';
  expected[212 + 9 * 81] = 3;
  expected[213 + 9 * 81] = 'L';
  expected[214 + 9 * 81] = '1';
  expected[215 + 9 * 81] = '0';

  auto b = EncodeFameRecord(r);
  for (size_t i = 0; i < kFameRecordSize; ++i) {
    if (b[i] != expected[i]) ADD_FAILURE() << "byte " << i << " is " << int(b[i]);
  }
  // Decodes the hand-built image rather than b, so matching mistakes in encoder and decoder can't
  // cancel out.
  EXPECT_EQ(DecodeFameRecord(expected), r);
}

// The records but the hall of fame, field by field: a record with one field
// set encodes to its value at the field's offset, little-endian over the
// field's width, and nothing else; that image decodes to a record that
// encodes to it again.
// Numbers have a different byte in each place of their width; texts are one
// character longer than the field holds, so they fill it and show the cut.
using FieldValue = std::variant<int64_t, std::string>;

// Carries closures beside the row's data, so the parameterized test needs to know nothing of the
// record type.
struct FieldCase {
  std::string Record;
  std::string Field;
  size_t Offset;
  size_t Width;
  FieldValue Value;
  // The image of a zero record with the field set to Value.
  std::function<std::vector<uint8_t>(const FieldValue&)> EncodeWith;
  // The image of the record an image decodes to.
  std::function<std::vector<uint8_t>(std::span<const uint8_t>)> DecodeAndEncode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase; otherwise a failing parameter prints as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.Record << " " << c.Field << " at " << c.Offset << " width " << c.Width;
}

// Serves the number fields. The cast drops bits that don't fit T, and std::get throws if the row
// holds a text.
template <class T>
void Assign(T& field, const FieldValue& v) {
  field = static_cast<T>(std::get<int64_t>(v));
}
// Chosen for PString fields because it is the more specialized template; here a row holding a
// number makes std::get throw.
template <size_t K>
void Assign(PString<K>& field, const FieldValue& v) {
  field.Set(std::get<std::string>(v));
}

// The getter must return a reference into the record it is given, since Assign writes through it.
// Callers spell out R, N and T because T can't be deduced from a lambda through std::function.
template <class R, size_t N, class T>
FieldCase Case(const RecordCodec<R, N>& codec, std::function<T&(R&)> get, std::string field,
               size_t offset, size_t width, FieldValue value) {
  auto image = [](const std::array<uint8_t, N>& a) {
    return std::vector<uint8_t>(a.begin(), a.end());
  };
  return {
      codec.Name,
      std::move(field),
      offset,
      width,
      std::move(value),
      [codec, get, image](const FieldValue& v) {
        R r{};
        Assign(get(r), v);
        return image(codec.Encode(r));
      },
      [codec, image](std::span<const uint8_t> b) { return image(codec.Encode(codec.Decode(b))); }};
}
template <class R, size_t N, class T>
FieldCase At(const RecordCodec<R, N>& codec, T R::*member, std::string field, size_t offset,
             size_t width, FieldValue value) {
  return Case<R, N, T>(
      codec, [member](R& r) -> T& { return r.*member; }, std::move(field), offset, width,
      std::move(value));
}
// An array element has no member pointer, so a getter reaches the line. The width is one length
// byte plus 80 characters.
FieldCase MailLine(size_t line, size_t offset, FieldValue value) {
  return Case<MailTextRecord, kMailTextRecordSize, PString<80>>(
      kMailText, [line](MailTextRecord& r) -> PString<80>& { return r.Lines[line]; },
      "Lines[" + std::to_string(line) + "]", offset, 81, std::move(value));
}

// n letters: a text as long as a field's width is one character too long.
std::string Letters(size_t n) {
  std::string s;
  // Wraps after 'z', so Letters(41) ends in 'o'. Neighbouring characters differ, which makes a
  // shift by one byte visible.
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// Except for the mail text, a record's rows meet without gaps: offset plus width is the next
// offset, and the last sum is the record size, as in 54 + 1 = 55 for BaseRecord. The mail text is
// sampled by its first, second and last lines.
const FieldCase kFieldCases[] = {
    At(kBase, &BaseRecord::Attr0, "Attr0", 0, 21, Letters(21)),
    At(kBase, &BaseRecord::Attr21, "Attr21", 21, 1, 0xA1),
    At(kBase, &BaseRecord::Attr22, "Attr22", 22, 1, 0xA2),
    At(kBase, &BaseRecord::Attr23, "Attr23", 23, 1, 0xA3),
    At(kBase, &BaseRecord::Attr24, "Attr24", 24, 2, 0x1824),
    At(kBase, &BaseRecord::Attr26, "Attr26", 26, 1, 0xA6),
    At(kBase, &BaseRecord::Attr27, "Attr27", 27, 2, -0x1B27),
    At(kBase, &BaseRecord::Attr29, "Attr29", 29, 3, Letters(3)),
    At(kBase, &BaseRecord::Attr32, "Attr32", 32, 21, Letters(21)),
    At(kBase, &BaseRecord::Attr53, "Attr53", 53, 1, 0xB5),
    At(kBase, &BaseRecord::Attr54, "Attr54", 54, 1, 0xB6),
    At(kTeam, &TeamRecord::Attr0, "Attr0", 0, 21, Letters(21)),
    At(kTeam, &TeamRecord::Attr21, "Attr21", 21, 21, Letters(21)),
    At(kTeam, &TeamRecord::Attr42, "Attr42", 42, 11, Letters(11)),
    At(kItem, &ItemRecord::Attr0, "Attr0", 0, 1, 0xA0),
    At(kItem, &ItemRecord::Attr1, "Attr1", 1, 4, -0x12345678),
    At(kItem, &ItemRecord::Attr5, "Attr5", 5, 1, 0xA5),
    At(kItem, &ItemRecord::Attr6, "Attr6", 6, 1, 0xA6),
    At(kItem, &ItemRecord::Attr7, "Attr7", 7, 1, 0xA7),
    At(kItem, &ItemRecord::Attr8, "Attr8", 8, 1, 0xA8),
    At(kItem, &ItemRecord::Attr9, "Attr9", 9, 2, 0x0109),
    At(kItem, &ItemRecord::Attr11, "Attr11", 11, 2, -0x1234),
    At(kKrathmor, &KrathmorRecord::Attr0, "Attr0", 0, 1, 0x99),
    At(kKrathmor, &KrathmorRecord::Attr1, "Attr1", 1, 21, Letters(21)),
    At(kKrathmor, &KrathmorRecord::Attr22, "Attr22", 22, 41, Letters(41)),
    At(kMailIndex, &MailIndexRecord::Attr0, "Attr0", 0, 21, Letters(21)),
    At(kMailIndex, &MailIndexRecord::Attr21, "Attr21", 21, 21, Letters(21)),
    At(kMailIndex, &MailIndexRecord::Attr42, "Attr42", 42, 21, Letters(21)),
    At(kMailIndex, &MailIndexRecord::Attr63, "Attr63", 63, 41, Letters(41)),
    At(kMailIndex, &MailIndexRecord::Attr104, "Attr104", 104, 1, 0xC4),
    At(kMailIndex, &MailIndexRecord::Attr105, "Attr105", 105, 1, 0xC5),
    At(kMailIndex, &MailIndexRecord::Attr106, "Attr106", 106, 2, 0x0A06),
    MailLine(0, 0, Letters(81)),
    MailLine(1, 81, Letters(81)),
    MailLine(19, 19 * 81, Letters(81)),
};

// The field as the image holds it: a number little-endian over the width, a
// text as its length (at most the width less one) and its characters.
std::vector<uint8_t> FieldBytes(const FieldCase& c) {
  std::vector<uint8_t> b(c.Width, 0);
  if (const auto* n = std::get_if<int64_t>(&c.Value)) {
    // Converting to unsigned yields the two's complement bits, so negative values need no case of
    // their own: -0x1B27 over two bytes becomes D9 E4.
    for (size_t i = 0; i < c.Width; ++i)
      b[i] = static_cast<uint8_t>(static_cast<uint64_t>(*n) >> (8 * i));
  } else {
    const std::string& text = std::get<std::string>(c.Value);
    // The length byte uses up one byte of the width: Letters(3) in a width of 3 gives 02, 'a',
    // 'b'. A text's width must be at least 1, or the subtraction wraps around.
    const size_t length = std::min(text.size(), c.Width - 1);
    b[0] = static_cast<uint8_t>(length);
    std::copy_n(text.begin(), length, b.begin() + 1);
  }
  return b;
}

// The bytes of an image that are not zero, as "offset:hex" (a failure shows
// which bytes moved).
std::string NonZeroBytes(std::span<const uint8_t> image) {
  std::ostringstream out;
  out << std::uppercase << std::hex << std::setfill('0');
  // The width set by setw lasts for one output, while the number base persists, hence the
  // switching. The byte is widened to unsigned to print as a number: 0x18 at offset 25 gives
  // 25:18.
  for (size_t i = 0; i < image.size(); ++i)
    if (image[i] != 0)
      out << " " << std::dec << i << ":" << std::hex << std::setw(2) << unsigned{image[i]};
  return out.str();
}

class OtherRecordsField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(OtherRecordsField, SitsAtItsOffsetInItsWidth) {
  const FieldCase& c = GetParam();
  const std::vector<uint8_t> image = c.EncodeWith(c.Value);
  // Has to precede the copy, which would write past the end of expected if the row did not fit the
  // record.
  ASSERT_LE(c.Offset + c.Width, image.size());
  std::vector<uint8_t> expected(image.size(), 0);
  std::ranges::copy(FieldBytes(c), expected.begin() + static_cast<std::ptrdiff_t>(c.Offset));
  EXPECT_EQ(NonZeroBytes(image), NonZeroBytes(expected));
  // Starts from expected, not from image, so decoding is still checked against hand-built bytes
  // when encoding has failed.
  EXPECT_EQ(NonZeroBytes(c.DecodeAndEncode(expected)), NonZeroBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(GameRecordCodec, OtherRecordsField, ::testing::ValuesIn(kFieldCases),
                         PrintedName());

TEST(GameRecordNewGame, ImagesOfAFreshGame) {
  // Apart from byte 0 of the item and Krathmor records, these images are zero throughout, so
  // another nonzero default that reaches an image fails here.
  EXPECT_EQ(EncodeBaseRecord(NewGameBaseRecord()), (std::array<uint8_t, kBaseRecordSize>{}));
  EXPECT_EQ(EncodeTeamRecord(NewGameTeamRecord()), (std::array<uint8_t, kTeamRecordSize>{}));
  EXPECT_EQ(EncodeItemRecord(NewGameItemRecord()), ZeroImageWith<kItemRecordSize>({{0, 48}}));
  EXPECT_EQ(EncodeFameRecord(NewGameFameRecord()), (std::array<uint8_t, kFameRecordSize>{}));
  EXPECT_EQ(EncodeKrathmorRecord(NewGameKrathmorRecord()),
            ZeroImageWith<kKrathmorRecordSize>({{0, 1}}));
  EXPECT_EQ(EncodeMailTextRecord(NewGameMailTextRecord()),
            (std::array<uint8_t, kMailTextRecordSize>{}));
}

TEST(GameRecordNewGame, OnlyMailIndexRecordZeroHoldsTheOne) {
  // Byte 104 is Attr104 in the field table. The record number decides its value; 50 below is the
  // last number in a file of 51 records counted from 0.
  EXPECT_EQ(EncodeMailIndexRecord(NewGameMailIndexRecord(0)),
            ZeroImageWith<kMailIndexRecordSize>({{104, 1}}));
  for (uint32_t n : {1u, 2u, 50u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(EncodeMailIndexRecord(NewGameMailIndexRecord(n)),
              (std::array<uint8_t, kMailIndexRecordSize>{}));
  }
}

TEST(DataFileLayoutTable, EveryRecordFileWithItsExactSize) {
  struct Expected {
    const char* Name;
    uint32_t RecordSize, RecordCount, FirstRecord;
    uint64_t FileSize;
  };
  // RecordCount is the number of records stored, whatever FirstRecord is: BASES.QZ starts at 1 and
  // has 31 * 55 = 1705 bytes. Sizes are written out so that FileSize() is checked against a
  // separate figure. Rows are compared by position, so the table's order matters.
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

TEST(DataFileLayoutTable, LookupIgnoresLetterCaseAndKnowsOnlyRecordFiles) {
  const DataFileLayout* items = FindDataFileLayout("items.qz");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Name, "ITEMS.QZ");
  // An unknown name yields null rather than an error, and a name one letter short of a known one
  // counts as unknown.
  EXPECT_EQ(FindDataFileLayout("FRONTIER.QZ"), nullptr);
  EXPECT_EQ(FindDataFileLayout("ITEMS.Q"), nullptr);
}

}  // namespace
}  // namespace qz
