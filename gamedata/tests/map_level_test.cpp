/*
 * Checks how a level file of one byte per cell fills the 25 by 30 map grid, and how the code uses
 * files on the way. Tests write files into a test directory, load them through the platform and
 * read cells back at coordinates that start at 1. Where the manner of access matters, a recording
 * layer between platform and directory notes open modes and read sizes. Other tests cover level
 * names, open cells, the prison search and the count of 128-byte blocks.
 */
#include "gamedata/map_level.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/file_modes.h"
#include "testing/forwarding_files.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// A level file holds X fastest: the corners and a row's wrap at their
// offsets, and CellOf undoing CellIndex for every cell.
TEST(MapCellIndex, XRunsFastestAndCellOfIsItsInverse) {
  struct Case {
    // The index is (y - 1) * 25 + (x - 1), so (2, 2) gives 26.
    int x, y;
    size_t index;
  } cases[] = {{1, 1, 0}, {25, 1, 24}, {1, 2, 25}, {2, 2, 26}, {1, 30, 725}, {25, 30, 749}};
  for (const auto& c : cases) {
    EXPECT_EQ(CellIndex(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(CellOf(c.index).X, c.x) << c.index;
    EXPECT_EQ(CellOf(c.index).Y, c.y) << c.index;
  }
  EXPECT_EQ(kMapCells, 750u);
  // Going from index to cell and back for all 750 indexes also shows that no two share a cell.
  for (size_t k = 0; k < kMapCells; ++k) {
    const MapCell cell = CellOf(k);
    ASSERT_TRUE(IsMapCell(cell.X, cell.Y)) << k;
    ASSERT_EQ(CellIndex(cell.X, cell.Y), k);
  }
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {26, 1}, {1, 31}}) EXPECT_FALSE(IsMapCell(x, y));
}

// Passes every call on to the test directory and notes the size of each read.
class ReadRecordingFiles : public ForwardingFiles {
 public:
  explicit ReadRecordingFiles(Files& inner) : ForwardingFiles(inner) {}
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    // Noted before the call is passed on, so a failed attempt is recorded too and an empty Modes
    // means no open was tried.
    Modes.push_back(mode);
    return inner_.Open(name, mode, recordSize, perms);
  }
  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    size_t got = inner_.ReadSome(h, offset, out);
    Reads.push_back({out.size(), got});
    return got;
  }

  struct Read {
    size_t Asked, Got;
  };
  std::vector<Read> Reads;
  std::vector<OpenMode> Modes;
};

// GoogleTest builds a new fixture for each test; within one test the grid keeps what earlier loads
// put there.
class MapLevelTest : public ::testing::Test {
 protected:
  Platform& P() { return tp.Get(); }
  void Write(const std::string& name, const std::string& bytes) { tp.WriteFile(name, bytes); }

  TestPlatform tp;
  MapGrid grid;
};

// Other exceptions pass through. If nothing is thrown, the failure is recorded and a default
// RunEnd returned, so the caller's checks still run.
RunEnd CaughtRunEnd(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunEnd& end) {
    return end;
  }
  ADD_FAILURE() << "no RunEnd raised";
  return {};
}

TEST_F(MapLevelTest, FileBytesFillTheGridXFastest) {
  std::string level(750, '\0');
  level[0] = 101;
  // Offsets 24 and 25 end the first row and start the second, where swapped axes or a wrong row
  // width would show.
  level[24] = 102;
  level[25] = 103;
  level[749] = 104;
  Write("ZAVERUS.MP3", level);
  LoadMapLevel(P(), grid, "ZAVERUS.MP3");
  EXPECT_EQ(grid.At(1, 1), 101);
  EXPECT_EQ(grid.At(25, 1), 102);
  EXPECT_EQ(grid.At(1, 2), 103);
  EXPECT_EQ(grid.At(25, 30), 104);
  EXPECT_EQ(grid.At(2, 1), 0);
  EXPECT_EQ(grid.At(24, 30), 0);
}

TEST_F(MapLevelTest, EveryCellComesFromItsOwnByte) {
  std::string level(750, '\0');
  // Values run from 1 to 251, never 0, and their period is no multiple of the 25-cell row, so a
  // load shifted by a row fails: (1, 1) holds 1 and (1, 2) holds 26.
  for (size_t k = 0; k < level.size(); ++k) level[k] = static_cast<char>(k % 251 + 1);
  Write("L.MP1", level);
  LoadMapLevel(P(), grid, "L.MP1");
  for (uint8_t y = 1; y <= 30; ++y)
    for (uint8_t x = 1; x <= 25; ++x) {
      size_t k = (y - 1) * 25 + (x - 1);
      ASSERT_EQ(grid.At(x, y), k % 251 + 1) << "x " << int(x) << " y " << int(y);
    }
}

TEST_F(MapLevelTest, BytesAfterTheSevenHundredFiftiethAreIgnored) {
  // The tail has its own value, so bytes past the 750th that landed in the grid would show as 9.
  Write("L.MP2", std::string(750, '\x05') + std::string(250, '\x09'));
  LoadMapLevel(P(), grid, "L.MP2");
  for (uint8_t y = 1; y <= 30; ++y)
    for (uint8_t x = 1; x <= 25; ++x) ASSERT_EQ(grid.At(x, y), 5) << int(x) << "," << int(y);
}

TEST_F(MapLevelTest, AShorterSecondLevelLeavesTheRestOfTheFirst) {
  Write("A.MP1", std::string(750, '\x07'));
  // Thirty bytes cover row 1 and five cells of row 2, so (6, 2), index 30, is the first to keep
  // its 7.
  Write("B.MP2", std::string(30, '\x02'));
  LoadMapLevel(P(), grid, "A.MP1");
  LoadMapLevel(P(), grid, "B.MP2");
  for (uint8_t x = 1; x <= 25; ++x) EXPECT_EQ(grid.At(x, 1), 2);
  for (uint8_t x = 1; x <= 5; ++x) EXPECT_EQ(grid.At(x, 2), 2);
  EXPECT_EQ(grid.At(6, 2), 7);
  EXPECT_EQ(grid.At(25, 30), 7);
}

TEST_F(MapLevelTest, ReadsThroughAThousandByteBufferUntilNothingComes) {
  ReadRecordingFiles files(*tp.files);
  Platform p{files, tp.clock, tp.random, tp.screen, tp.keys};
  Write("BIG.MP4", std::string(1001 * 128 - 1, '\x03'));
  LoadMapLevel(p, grid, "BIG.MP4");
  ASSERT_EQ(files.Modes.size(), 1u);
  EXPECT_EQ(files.Modes[0], OpenMode::ReadOnly);
  ASSERT_FALSE(files.Reads.empty());
  size_t total = 0;
  for (const auto& r : files.Reads) {
    EXPECT_EQ(r.Asked, kMapReadBuffer);
    total += r.Got;
  }
  // The whole file is read although 750 bytes fill the grid, and the loop ends on an empty read,
  // not on a short one.
  EXPECT_EQ(total, 1001u * 128 - 1);
  EXPECT_EQ(files.Reads.back().Got, 0u);
  EXPECT_EQ(grid.At(25, 30), 3);
}

TEST_F(MapLevelTest, AReadOnlyLevelFileCanBeLoaded) {
  Write("RO.MP5", std::string(750, '\x04'));
  // Loading opens the file for reading only, so mode 0444 is enough, unlike for the block count.
  ASSERT_TRUE(SetPermissions(tp.PathOf("RO.MP5"), 0444));
  LoadMapLevel(P(), grid, "RO.MP5");
  EXPECT_EQ(grid.At(13, 15), 4);
}

TEST_F(MapLevelTest, AMissingLevelFileIsRunTimeError2) {
  RunEnd end = CaughtRunEnd([&] { LoadMapLevel(P(), grid, "NONE.MP3"); });
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  EXPECT_EQ(end.Code, 2);
}

TEST(MapLevelName, BaseNameAndLevelDigit) {
  EXPECT_EQ(MapLevelFileName("ZAVERUS", 3), "ZAVERUS.MP3");
  EXPECT_EQ(MapLevelFileName("W", 1), "W.MP1");
  EXPECT_EQ(MapLevelFileName("W", 5), "W.MP5");
}

TEST(MapCells, OnlyCodeOneIsClosedToCyclones) {
  MapGrid g;
  g.At(3, 4) = 1;
  // Open does not mean empty: 13 and 255 pass just as 0 does.
  g.At(4, 4) = 13;
  g.At(5, 4) = 255;
  EXPECT_FALSE(CellIsOpen(g, 3, 4));
  EXPECT_TRUE(CellIsOpen(g, 4, 4));
  EXPECT_TRUE(CellIsOpen(g, 5, 4));
  EXPECT_TRUE(CellIsOpen(g, 1, 1));  // 0
}

TEST(MapPrison, FirstPrisonCellInFileOrder) {
  struct Case {
    const char* What;
    std::vector<std::pair<uint8_t, uint8_t>> Prisons;
    uint8_t X, Y;
  };
  // File order goes row by row: (25, 1) has index 24 and (1, 2) has index 25, so the former wins
  // despite its larger x.
  const Case cases[] = {
      {"row before column", {{1, 2}, {25, 1}}, 25, 1},
      {"lowest x in the row", {{9, 7}, {3, 7}}, 3, 7},
      {"last cell", {{25, 30}}, 25, 30},
      {"first cell", {{1, 1}, {2, 1}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    MapGrid g;
    // Decoys with other codes; they come before (25, 30) in file order, so the last-cell case
    // passes only if the search skips them.
    g.At(10, 10) = 12;
    g.At(11, 10) = 14;
    for (auto [x, y] : c.Prisons) g.At(x, y) = kPrisonCode;
    uint8_t px = 0, py = 0;
    EXPECT_TRUE(FindPrisonCell(g, px, py));
    EXPECT_EQ(px, c.X);
    EXPECT_EQ(py, c.Y);
  }
}

TEST(MapPrison, NoPrisonIsNotFound) {
  MapGrid g;
  for (auto& column : g.Cells) column.fill(12);
  // Nonzero start values show that a failed search leaves both outputs untouched.
  uint8_t px = 7, py = 9;
  EXPECT_FALSE(FindPrisonCell(g, px, py));
  EXPECT_EQ(px, 7);
  EXPECT_EQ(py, 9);
}

TEST_F(MapLevelTest, BlockCountIsTheLengthInWhole128ByteBlocks) {
  struct Case {
    size_t Length;
    int32_t Blocks;
  };
  // A partial block is dropped: 750 = 5 * 128 + 110 gives 5.
  const Case cases[] = {{1001 * 128, 1001}, {1001 * 128 - 1, 1000}, {750, 5}, {127, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length);
    Write("SIZE.MP1", std::string(c.Length, '\x01'));
    EXPECT_EQ(FileBlockCount(P(), "SIZE.MP1"), c.Blocks);
  }
}

TEST_F(MapLevelTest, BlockCountOfAMissingFileIsZeroWithoutOpeningIt) {
  ReadRecordingFiles files(*tp.files);
  Platform p{files, tp.clock, tp.random, tp.screen, tp.keys};
  // Loading a missing file raises run-time error 2, but here the result is 0, the same as for a
  // file shorter than one block.
  EXPECT_EQ(FileBlockCount(p, "GONE.MP2"), 0);
  EXPECT_TRUE(files.Modes.empty());
}

// The size check opens the level for reading and writing, so a level file
// the programs may not write stops the run there.
TEST_F(MapLevelTest, BlockCountOpensTheFileForReadingAndWriting) {
  ReadRecordingFiles files(*tp.files);
  Platform p{files, tp.clock, tp.random, tp.screen, tp.keys};
  Write("SIZE.MP3", std::string(256, '\x01'));
  EXPECT_EQ(FileBlockCount(p, "SIZE.MP3"), 2);
  ASSERT_EQ(files.Modes.size(), 1u);
  EXPECT_EQ(files.Modes[0], OpenMode::ReadWrite);
}

TEST_F(MapLevelTest, BlockCountOfAReadOnlyFileIsRunTimeError5) {
  Write("RO.MP1", std::string(750, '\x01'));
  ASSERT_TRUE(SetPermissions(tp.PathOf("RO.MP1"), 0444));
  // The ordinary user must be able to reach the file through its directory, so that the error
  // comes from the file's own mode.
  tp.OpenDirectoryToEveryone();
  // Root may write a read-only file: the check runs as an ordinary user.
  std::optional<RunEnd> end = EndInChild([&] {
    BecomeOrdinaryUser();
    FileBlockCount(P(), "RO.MP1");
  });
  ASSERT_TRUE(end) << "the block count of a read-only file ended without an error";
  EXPECT_EQ(end->Kind, EndKind::RunTimeError);
  EXPECT_EQ(end->Code, 5);
  // The refused open must not have truncated or changed the file.
  EXPECT_EQ(tp.ReadFile("RO.MP1"), std::string(750, '\x01'));
}

}  // namespace
}  // namespace qz
