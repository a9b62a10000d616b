// The weather step: where the cyclones land, what SHIP.QZ keeps, the
// warnings, the skips, and the bound on the placement draws.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "maint/world_steps.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"
#include "testing/screen_block.h"

namespace qz {
namespace {

using testing_maint::MaintFixture;

// One of the cell codes a cyclone cannot land on; the outer ring in ClosedLevel carries 0 and the
// listed cells carry kOpen, so a level built there mixes three codes.
constexpr char kClosed = 1;
constexpr char kOpen = 2;
constexpr uint8_t kShipDay = 5;  // the fixture's game is stamped with today, the 5th

// Scripted draws form one queue, so a test pushes them in the order UpdateWeather takes them: the
// level pick for cyclone one, an X and Y pair for each placement attempt, then the same for
// cyclone two. A pair too many or too few shifts every later draw.
class WeatherTest : public MaintFixture {
 protected:
  void SetUp() override { WriteGame(); }

  // A level of code 1 inside the cyclones' range, open on the outer ring
  // (where a cyclone must never land), with the given open cells.
  static std::string ClosedLevel(std::vector<std::pair<int, int>> open = {}) {
    std::string b(kMapCells, kClosed);
    for (int y = 1; y <= kMapHeight; ++y)
      for (int x = 1; x <= kMapWidth; ++x)
        if (x == 1 || y == 1 || x == kMapWidth || y == kMapHeight) b[CellIndex(x, y)] = 0;
    // A string index counts from 0 while map cells count from 1, so CellIndex does the conversion
    // here as it does for the ring.
    for (auto [x, y] : open) b[CellIndex(x, y)] = kOpen;
    return b;
  }
  void SetLevel(int level, const std::string& bytes) {
    tp.WriteFile(MapLevelFileName("ZAVERUS", level), bytes);
  }

  // Scripted X and Y draws landing on (x, y): RollDie(23) + 1, RollDie(28) + 1.
  void Aim(int x, int y) {
    // The pushed number is what RollDie gives, and PlaceCyclone adds 1 to it: Aim(5, 10) pushes 4
    // and 9, which lands on (5, 10).
    tp.random.Push(static_cast<uint16_t>(x - 1));
    tp.random.Push(static_cast<uint16_t>(y - 1));
  }
  // The pushed number is the pick that MoveCyclone compares with 50, after its own + 1, so 1 and
  // 49 both choose the lower level.
  void Level(uint16_t pick) { tp.random.Push(pick); }

  std::string ScreenText() const { return ScreenBlock(tp.screen); }
  // The step window's rows joined without breaks, so a wrapped line reads whole.
  std::string StepWindowText() const {
    std::string all;
    // Columns 9 to 75 give 67 characters a row. The rows are joined with nothing between them, so
    // a sentence cut at the window's edge can be found in one search.
    for (int y = 11; y <= 21; ++y) all += tp.screen.RowText(y, 9, 75);
    return all;
  }
  // The foreground colour of the first character of `text` on the screen, -1 if absent.
  int ColourOf(const std::string& text) const {
    for (int y = 1; y <= 25; ++y) {
      size_t at = tp.screen.RowText(y).find(text);
      // find counts from 0 and At counts columns from 1, hence the + 1. The low four bits of the
      // attribute are the foreground, so the mask drops background and blink.
      if (at != std::string::npos) return tp.screen.At(static_cast<int>(at) + 1, y).Attr & 0x0F;
    }
    return -1;
  }
};

TEST_F(WeatherTest, SetsBothCyclonesDownAndCalmsTheOracle) {
  PrepareRun();
  Level(1);
  Aim(5, 10);
  Level(49);  // still the lower level: a number below 50
  Aim(23, 28);

  UpdateWeather(*run);

  // Bytes in file order: X, Y and level of cyclone one, the same of cyclone two, the ship's X and
  // Y, the Oracle's mood, and the day of the last maintenance. Only the first six and the mood are
  // the step's to change; 9, 10 and the day must come through as stored.
  ShipState expected{5, 10, 1, 23, 28, 4, 9, 10, 0, kShipDay};
  EXPECT_EQ(Ship(), expected);
  EXPECT_EQ(tp.random.Requests(), (std::vector<uint16_t>{49, 23, 28, 49, 23, 28}));
  // Only the four RollDie draws reseed; the level draws take the generator as it stands.
  EXPECT_EQ(tp.random.SeedCount(), 4u);
  EXPECT_EQ(FrontierLines(), (std::vector<std::string>{"     Updating The Weather Report"}));
  EXPECT_NE(ScreenText().find("Updating The Weather Report"), std::string::npos);
}

TEST_F(WeatherTest, RedrawsUntilTheCellIsOpen) {
  // Each level has a single open cell, at opposite corners of the cyclones' range, so both limits
  // of X (2 and 24) and of Y (2 and 29) are shown to be reachable.
  SetLevel(1, ClosedLevel({{24, 29}}));
  SetLevel(4, ClosedLevel({{2, 2}}));
  PrepareRun();
  Level(1);
  Aim(2, 2);
  Aim(11, 11);
  Aim(24, 29);
  Level(1);
  // This cell was open on level 1 but is closed on level 4. The miss shows that the shared grid
  // was loaded again for the second cyclone.
  Aim(24, 29);
  Aim(2, 2);

  UpdateWeather(*run);

  ShipState s = Ship();
  EXPECT_EQ((std::vector<int>{s.Cyclone1X, s.Cyclone1Y, s.Cyclone1Level}),
            (std::vector<int>{24, 29, 1}));
  EXPECT_EQ((std::vector<int>{s.Cyclone2X, s.Cyclone2Y, s.Cyclone2Level}),
            (std::vector<int>{2, 2, 4}));
  // An empty queue shows that drawing went on exactly as long as needed: three pairs for cyclone
  // one and two for cyclone two.
  EXPECT_EQ(tp.random.Remaining(), 0u);
}

class PlacementBound : public WeatherTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlacementBound, TakesTheFirstOpenCellInFileOrderAfterTheLastAttempt) {
  const int misses = GetParam();
  // Open cells in file order (Y outer, X inner): (20,5), then (4,6), then (7,8).
  SetLevel(1, ClosedLevel({{7, 8}, {4, 6}, {20, 5}}));
  PrepareRun();
  Level(1);
  for (int i = 0; i < misses; ++i) Aim(3, 3);
  // With one miss fewer than the bound, the last permitted attempt hits (7,8). With the full
  // number of misses nothing more is pushed, because the scan that follows draws no numbers.
  if (misses < kCyclonePlacementAttempts) Aim(7, 8);
  Level(1);
  Aim(12, 12);

  UpdateWeather(*run);

  ShipState s = Ship();
  if (misses < kCyclonePlacementAttempts) {
    EXPECT_EQ((std::pair<int, int>{s.Cyclone1X, s.Cyclone1Y}), (std::pair<int, int>{7, 8}));
  } else {
    // The scan meets row 5 before rows 6 and 8. Scanning X in the outer loop would have given
    // (4,6) instead.
    EXPECT_EQ((std::pair<int, int>{s.Cyclone1X, s.Cyclone1Y}), (std::pair<int, int>{20, 5}));
  }
  EXPECT_EQ(s.Cyclone1Level, 1);
  EXPECT_EQ((std::pair<int, int>{s.Cyclone2X, s.Cyclone2Y}), (std::pair<int, int>{12, 12}));
  EXPECT_EQ(tp.random.Remaining(), 0u);
  // Both parameters come to twice the bound plus 4, since misses + 1 equals the bound in the first
  // case. The 4 are the two level picks and cyclone two's single pair.
  EXPECT_EQ(
      tp.random.Requests().size(),
      size_t{2} * (misses < kCyclonePlacementAttempts ? misses + 1 : kCyclonePlacementAttempts) +
          4);
  EXPECT_EQ(ScreenText().find("No open ground"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Weather, PlacementBound,
                         ::testing::Values(kCyclonePlacementAttempts - 1,
                                           kCyclonePlacementAttempts),
                         PrintedName());

TEST_F(WeatherTest, NoOpenGroundLeavesTheCycloneWhereItWas) {
  // The stored level is 2 while the step tries level 1, so the result tells a kept level from one
  // overwritten by the choice.
  ShipState stored{5, 6, 2, 7, 8, 5, 9, 10, 3, kShipDay};
  WriteShip(stored);
  // The ring stays open even here, so a fallback scan that strayed outside the cyclones' range
  // would find ground and fail this test.
  SetLevel(1, ClosedLevel());
  PrepareRun();
  Level(1);
  for (int i = 0; i < kCyclonePlacementAttempts; ++i) Aim(3, 3);
  Level(1);
  Aim(12, 13);

  UpdateWeather(*run);

  ShipState expected{5, 6, 2, 12, 13, 4, 9, 10, 0, kShipDay};
  EXPECT_EQ(Ship(), expected);
  EXPECT_NE(StepWindowText().find(
                "\xAF No open ground for cyclone one on map level 1; it stays where it was."),
            std::string::npos);
  EXPECT_EQ(tp.random.Remaining(), 0u);
}

struct WarningCase {
  ShipState stored;
  std::vector<std::string> warnings;
};
// The int{} conversions matter: a uint8_t put on a stream prints as a character, not as a number.
void PrintTo(const WarningCase& c, std::ostream* os) {
  const ShipState& s = c.stored;
  *os << "cyclone 1 at " << int{s.Cyclone1X} << "," << int{s.Cyclone1Y} << " level "
      << int{s.Cyclone1Level} << " cyclone 2 at " << int{s.Cyclone2X} << "," << int{s.Cyclone2Y}
      << " level " << int{s.Cyclone2Level};
}

class OffTheMap : public WeatherTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(OffTheMap, WarnsAndReplacesAnyway) {
  ShipState stored = GetParam().stored;
  WriteShip(stored);
  PrepareRun();
  Level(1);
  Aim(5, 10);
  Level(1);
  Aim(6, 11);
  UpdateWeather(*run);
  std::vector<std::string> expected{"     Updating The Weather Report"};
  for (const auto& w : GetParam().warnings) expected.push_back(w);
  EXPECT_EQ(FrontierLines(), expected);
  // Ship position and day are taken from the stored record, however large: 200, 201 and 31 survive
  // in the second case, while its mood of 7 becomes 0.
  ShipState after{5, 10, 1, 6, 11, 4, stored.ShipX, stored.ShipY, 0, stored.LastMaintDay};
  EXPECT_EQ(Ship(), after);
}

// FrontierLines is compared whole, so this wording must match the text in UpdateWeather character
// for character.
const std::string kWarn1 = "WARNING !!  Cyclone1 has went off the Map !!";
const std::string kWarn2 = "WARNING !!  Cyclone2 has went off the Map !!";

// Only upper limits are tested by the step, so all zeros give no warning, and 25, 30 and 5 are the
// last values still on the map. The next cases go one past a single limit each: X 26, Y 31, then
// level 6 for either cyclone. The last breaks every limit for both and expects the warnings in
// cyclone order.
INSTANTIATE_TEST_SUITE_P(Weather, OffTheMap,
                         ::testing::Values(WarningCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
                                           WarningCase{{25, 30, 5, 25, 30, 5, 200, 201, 7, 31}, {}},
                                           WarningCase{{26, 1, 1, 1, 1, 4, 1, 2, 0, 9}, {kWarn1}},
                                           WarningCase{{1, 31, 1, 1, 1, 4, 1, 2, 0, 9}, {kWarn1}},
                                           WarningCase{{1, 1, 6, 1, 1, 4, 1, 2, 0, 9}, {kWarn1}},
                                           WarningCase{{1, 1, 1, 1, 1, 6, 1, 2, 0, 9}, {kWarn2}},
                                           WarningCase{
                                               {255, 255, 255, 26, 31, 6, 255, 255, 255, 255},
                                               {kWarn1, kWarn2}}),
                         PrintedName());

TEST_F(WeatherTest, NoShipFileSkipsTheStep) {
  tp.files->Remove("SHIP.QZ");
  // With the log gone beforehand, its absence afterwards proves that the step returned before
  // appending its opening line.
  tp.files->Remove("FRONTIER.QZ");
  PrepareRun();
  const std::string screenBefore = ScreenText();
  UpdateWeather(*run);
  EXPECT_FALSE(tp.Has("SHIP.QZ"));
  EXPECT_FALSE(tp.Has("FRONTIER.QZ"));
  EXPECT_TRUE(tp.random.Requests().empty());
  EXPECT_EQ(ScreenText(), screenBefore);
}

TEST_F(WeatherTest, NoConfigurationSkipsTheStep) {
  PrepareRun();
  // The base name is read when the step runs, not when the run is prepared, so removing the file
  // at this point is enough to make it skip.
  tp.files->Remove("QZCONFIG.DAT");
  const std::string ship = ShipBytes();
  UpdateWeather(*run);
  EXPECT_EQ(ShipBytes(), ship);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "");
  EXPECT_TRUE(tp.random.Requests().empty());
}

TEST_F(WeatherTest, UsesTheMapBaseNameOfTheConfiguration) {
  GameConfig c;
  c.MapBaseName = "OTHER";
  WriteConfig(c);
  PrepareRun();
  // Only levels 1 and 4 of OTHER exist; ZAVERUS is all code 1 and would
  // never let a cyclone land.
  tp.WriteFile("OTHER.MP1", testing_maint::MapLevelBytes(1));
  tp.WriteFile("OTHER.MP4", testing_maint::MapLevelBytes(4));
  SetLevel(1, ClosedLevel());
  SetLevel(4, ClosedLevel());
  Level(1);
  Aim(11, 10);
  Level(1);
  Aim(6, 11);
  UpdateWeather(*run);
  EXPECT_EQ(Ship().Cyclone1X, 11);
  EXPECT_EQ(Ship().Cyclone2Y, 11);
}

TEST_F(WeatherTest, DebugLinesInLightGreen) {
  PrepareRun({"X", "DEBUG"});
  Level(1);
  Aim(5, 10);
  Level(1);
  Aim(23, 28);
  UpdateWeather(*run);
  // Numbers are padded to two places, so X 5 and level 1 appear with a leading blank. Colour 10 is
  // light green.
  EXPECT_EQ(ColourOf("   --> Cyclone One at [ 5,10, 1]"), 10);
  EXPECT_EQ(ColourOf("   --> Cyclone Two at [23,28, 4]"), 10);
  EXPECT_EQ(ColourOf("   --> The Oracle has been Calmed !!"), 10);
}

TEST_F(WeatherTest, NoDebugLinesWithoutDebug) {
  PrepareRun({"X"});
  // No draws are scripted, because the landing places are not checked here.
  UpdateWeather(*run);
  EXPECT_EQ(ScreenText().find("-->"), std::string::npos);
}

TEST_F(WeatherTest, ShortShipFileIsAReadError) {
  // Nine bytes are one short of the record. The read fails before any cyclone moves, so the file
  // must keep its bytes.
  tp.WriteFile("SHIP.QZ", std::string(9, '\x05'));
  PrepareRun();
  try {
    UpdateWeather(*run);
    FAIL() << "no run-time error";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::RunTimeError);
    EXPECT_EQ(end.Code, 100);
  }
  EXPECT_EQ(tp.ReadFile("SHIP.QZ"), std::string(9, '\x05'));
}

TEST_F(WeatherTest, LongShipFileIsWrittenBackAsTenBytes) {
  tp.WriteFile("SHIP.QZ", std::string("\x05\x06\x01\x07\x08\x05\x09\x0A\x03\x05XY", 12));
  PrepareRun();
  Level(1);
  Aim(5, 10);
  Level(1);
  Aim(23, 28);
  UpdateWeather(*run);
  // The explicit length keeps the zero mood byte from ending the string early. 0x17 and 0x1C are
  // 23 and 28, and the trailing XY has been cut off.
  EXPECT_EQ(ShipBytes(), std::string("\x05\x0A\x01\x17\x1C\x04\x09\x0A\x00\x05", 10));
}

}  // namespace
}  // namespace qz
