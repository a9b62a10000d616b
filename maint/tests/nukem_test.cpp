// The per-play step: where a bored Nukem goes, the compaction of the
// thumper slots, the distance, the debug lines and the bytes of NUKEM.QZ.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "maint/driver.h"
#include "maint/nukem.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"

namespace qz::testing_maint {
namespace {

// Pairs a record with its index in the table. Slot 0 belongs to Nukem, so thumpers use 1 to 19.
struct Placed {
  uint8_t slot;
  NukemSlot thumper;
};

struct ThinkCase {
  const char* name;
  NukemSlot nukem;
  std::vector<Placed> thumpers;
  uint16_t die;
  NukemSlot nukemAfter;
  std::vector<Placed> thumpersAfter;  // every other slot empty
};
void PrintTo(const ThinkCase& c, std::ostream* os) { *os << c.name; }

// The table starts zeroed, so a slot that a case does not name is expected to be empty and a
// comparison covers all twenty. The slot number is not checked and must stay below 20.
ThumperTable TableOf(const NukemSlot& nukem, const std::vector<Placed>& thumpers) {
  ThumperTable t{};
  t[0] = nukem;
  for (const Placed& p : thumpers) t[p.slot] = p.thumper;
  return t;
}

// The aggregate's order is state, x, y, level, while these helpers take the state last or fix it.
// State 1 is the only one that draws Nukem among those tried here; 4 is his own.
NukemSlot T(uint8_t x, uint8_t y, uint8_t level, uint8_t state = 1) { return {state, x, y, level}; }
NukemSlot N(uint8_t x, uint8_t y, uint8_t level) { return {4, x, y, level}; }

// Each thumper's x is its slot number, so after the slots have moved up it still shows where it
// came from.
std::vector<Placed> Slots(uint8_t first, uint8_t last, uint8_t level = 1) {
  std::vector<Placed> v;
  for (uint8_t i = first; i <= last; ++i) v.push_back({i, T(i, 25, level)});
  return v;
}

class NukemThinksTest : public MaintFixture, public ::testing::WithParamInterface<ThinkCase> {};

TEST_P(NukemThinksTest, MovesToTheLowestScoreAndCompactsTheSlots) {
  const ThinkCase& c = GetParam();
  WriteGame();
  MaintRun& r = PrepareRun();
  ThumperTable table = TableOf(c.nukem, c.thumpers);
  tp.random.Push(c.die);
  NukemThinks(r, table);
  EXPECT_EQ(table, TableOf(c.nukemAfter, c.thumpersAfter));
  // The boredom die is drawn once in each case, even when no thumper stands anywhere.
  EXPECT_EQ(tp.random.Requests(), std::vector<uint16_t>{100});
}

std::vector<Placed> SevenWithFifthNearest() {
  std::vector<Placed> v = Slots(1, 7);
  // Index 4 is slot 5, as the list starts at slot 1. (11,11) is 1 away from Nukem at (10,10),
  // while the others on row 25 are at least 15 away.
  v[4].thumper = T(11, 11, 1);
  return v;
}

std::vector<Placed> NineteenWithLastNearest() {
  std::vector<Placed> v = Slots(1, 19);
  // Index 18 is slot 19, the last one, so nothing is left behind it to move up.
  v[18].thumper = T(11, 11, 1);
  return v;
}

// Nukem moves on a die of 40 or less, towards thumpers in state 1 whose x and y are both nonzero.
// Of equal scores the lower slot wins: (13,14) and (7,6) are both 5 away from (10,10). He takes
// over the thumper's position and level but keeps his state. The thumper is used up and the later
// slots move up by one, so with the fifth of seven gone, 6 and 7 become 5 and 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, NukemThinksTest,
    ::testing::Values(
        ThinkCase{"NoThumpers", N(10, 10, 1), {}, 1, N(10, 10, 1), {}},
        ThinkCase{"OnlyUnplantedOrUnplaced",
                  N(10, 10, 1),
                  {{1, T(0, 5, 1)}, {2, T(5, 0, 1)}, {3, T(11, 11, 1, 0)}, {4, T(11, 11, 1, 2)}},
                  1,
                  N(10, 10, 1),
                  {{1, T(0, 5, 1)}, {2, T(5, 0, 1)}, {3, T(11, 11, 1, 0)}, {4, T(11, 11, 1, 2)}}},
        ThinkCase{"HappyAtFortyOne",
                  N(10, 10, 1),
                  {{1, T(11, 11, 1)}},
                  41,
                  N(10, 10, 1),
                  {{1, T(11, 11, 1)}}},
        ThinkCase{"BoredAtForty", N(10, 10, 1), {{1, T(11, 11, 1)}}, 40, N(11, 11, 1), {}},
        ThinkCase{"EqualScoresTakeTheLowerSlot",
                  N(10, 10, 1),
                  {{1, T(13, 14, 1)}, {2, T(7, 6, 1)}},
                  1,
                  N(13, 14, 1),
                  {{1, T(7, 6, 1)}}},
        ThinkCase{"OwnCellScoresZero",
                  N(10, 10, 2),
                  {{1, T(11, 10, 2)}, {2, T(10, 10, 2)}},
                  1,
                  N(10, 10, 2),
                  {{1, T(11, 10, 2)}}},
        ThinkCase{"LevelsWeighFivePerLevel",  // 2 + 15 = 17 loses to 16
                  N(5, 5, 1),
                  {{1, T(7, 5, 4)}, {2, T(5, 21, 1)}},
                  1,
                  N(5, 21, 1),
                  {{1, T(7, 5, 4)}}},
        ThinkCase{"NukemKeepsHisState",
                  NukemSlot{9, 10, 10, 1},
                  {{1, T(3, 3, 5)}},
                  1,
                  NukemSlot{9, 3, 3, 5},
                  {}},
        ThinkCase{"SlotNineteenIsSimplyEmptied", N(10, 10, 1), NineteenWithLastNearest(), 1,
                  N(11, 11, 1), Slots(1, 18)},
        ThinkCase{"FifthOfSevenMovesSixAndSevenUp",
                  N(10, 10, 1),
                  SevenWithFifthNearest(),
                  1,
                  N(11, 11, 1),
                  {{1, T(1, 25, 1)},
                   {2, T(2, 25, 1)},
                   {3, T(3, 25, 1)},
                   {4, T(4, 25, 1)},
                   {5, T(6, 25, 1)},
                   {6, T(7, 25, 1)}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DistanceCase {
  uint8_t x1, y1, x2, y2;
  int16_t distance;
};
void PrintTo(const DistanceCase& c, std::ostream* os) {
  *os << int{c.x1} << "," << int{c.y1} << " to " << int{c.x2} << "," << int{c.y2};
}

class MapDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(MapDistanceTest, IsTheNearestWholeNumber) {
  const DistanceCase& c = GetParam();
  EXPECT_EQ(MapDistance(c.x1, c.y1, c.x2, c.y2), c.distance);
  // Swapping the points must not change the result, although the differences of the unsigned
  // coordinates change sign.
  EXPECT_EQ(MapDistance(c.x2, c.y2, c.x1, c.y1), c.distance);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, MapDistanceTest,
    ::testing::Values(DistanceCase{1, 1, 2, 2, 1}, DistanceCase{1, 1, 3, 3, 3},
                      DistanceCase{1, 1, 4, 4, 4}, DistanceCase{5, 5, 5, 5, 0},
                      DistanceCase{1, 1, 4, 5, 5}, DistanceCase{1, 1, 25, 30, 38},
                      // damaged coordinates: the 16-bit sum wraps, never negative
                      DistanceCase{0, 0, 255, 255, 254}),
    PrintedName());

class NukemStepTest : public MaintFixture {
 protected:
  void SetUp() override { WriteGame(); }
};

TEST_F(NukemStepTest, DebugLinesTellWhatNukemThinks) {
  MaintRun& r = PrepareRun({"X", "DEBUG"});
  // The distance shown is the full score: (7,6) is 5 away, and two levels at 5 each make it 15.
  // The first thumper scores 5 and wins.
  ThumperTable table = TableOf(N(10, 10, 1), {{1, T(13, 14, 1)}, {2, T(7, 6, 3)}});
  tp.random.Push(7);
  NukemThinks(r, table);
  EXPECT_EQ(tp.screen.RowUtf8(11, 9, 75), "  [√] Nukem Is Thinking About Moving");
  const std::vector<std::string> expected = {
      "   --> Nukem is at X=10  Y=10  L= 1",
      "   --> Nukem is bored and going to move !! ]]]",
      "   --> (13,14, 1) Distance =   5",
      "   --> ( 7, 6, 3) Distance =  15",
      "   --> Nukem is moving to thumper  1 at X=13  Y=14  L= 1",
  };
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(tp.screen.RowUtf8(12 + static_cast<int>(i), 9, 75), expected[i]);
}

TEST_F(NukemStepTest, DebugLinesOfAStayingNukem) {
  struct Case {
    uint16_t die;
    std::vector<Placed> thumpers;
    std::string last;
  };
  // Two ways to stay: at 41 he is not bored, even with a thumper in reach; at 40 he is bored but
  // has nowhere to go.
  for (const Case& c :
       std::vector<Case>{{41, {{1, T(3, 3, 1)}}, "   --> Nukem is happy sitting where he is at!"},
                         {40, {}, "   --> Nukem stayed where he was at."}}) {
    // The window goes back to the full screen before clearing, so that FindRow cannot match a line
    // left over from the previous case.
    tp.screen.Window(1, 1, 80, 25);
    tp.screen.ClrScr();
    MaintRun& r = PrepareRun({"X", "DEBUG"});
    ThumperTable table = TableOf(N(1, 2, 3), c.thumpers);
    tp.random.Push(c.die);
    NukemThinks(r, table);
    EXPECT_EQ(tp.screen.RowUtf8(12, 9, 75), "   --> Nukem is at X= 1  Y= 2  L= 3");
    EXPECT_NE(FindRow(c.last), 0) << c.last;
  }
}

TEST_F(NukemStepTest, NoDebugLinesWithoutDebugMode) {
  MaintRun& r = PrepareRun({"X"});
  ThumperTable table = TableOf(N(10, 10, 1), {{1, T(13, 14, 1)}});
  tp.random.Push(1);
  NukemThinks(r, table);
  EXPECT_EQ(FindRow("-->"), 0);
}

TEST_F(NukemStepTest, TheStepRewritesAllTwentyRecordsOnDisk) {
  // Thumper 2 wins with a score of 2 against 14 + 20 = 34 for thumper 1. Thumper 3 stands in state
  // 7 and is no target, yet it moves up into slot 2 with that state kept.
  WriteNukem(TableOf(N(10, 10, 1), {{1, T(20, 20, 5)}, {2, T(11, 12, 1)}, {3, T(1, 1, 2, 7)}}));
  MaintRun& r = PrepareRun();
  tp.random.Push(1);
  PerPlayStep(r);
  // Each record is four bytes, state, x, y and level: Nukem now at (11,12) on level 1, the two
  // thumpers left, then 17 empty records to make up twenty.
  std::string expected = std::string("\x04\x0B\x0C\x01", 4) + std::string("\x01\x14\x14\x05", 4) +
                         std::string("\x07\x01\x01\x02", 4) + std::string(17 * 4, '\0');
  EXPECT_EQ(tp.ReadFile("NUKEM.QZ"), expected);
  EXPECT_EQ(tp.screen.RowUtf8(11, 9, 75), "  [√] Reading In Thumper Locations");
  EXPECT_EQ(tp.screen.RowUtf8(12, 9, 75), "  [√] Nukem Is Thinking About Moving");
  EXPECT_EQ(tp.screen.RowUtf8(13, 9, 75), "  [√] Sticking The Thumpers Back Into The Wasteland");
}

TEST_F(NukemStepTest, ShortOrMissingFileEndsTheRun) {
  struct Case {
    bool present;
    uint16_t code;
  };
  for (const Case& c : {Case{true, 100}, Case{false, 2}}) {
    // The game is written afresh for each case, so a file damaged or removed by one does not carry
    // over to the next.
    WriteGame();
    if (c.present) {
      // 76 bytes hold 19 whole records, so the read fails at the twentieth with code 100, whereas
      // a missing file gives code 2.
      tp.WriteFile("NUKEM.QZ", std::string(19 * 4, '\x01'));
    } else {
      P().files.Remove("NUKEM.QZ");
    }
    MaintRun& r = PrepareRun();
    ThumperTable table{};
    try {
      ReadThumpers(r, table);
      ADD_FAILURE() << "no run-time error";
    } catch (const RunEnd& e) {
      EXPECT_EQ(e.Kind, EndKind::RunTimeError);
      EXPECT_EQ(e.Code, c.code);
    }
    r.Players.reset();
  }
}

}  // namespace
}  // namespace qz::testing_maint
