// The map levels: files of raw terrain bytes, one per cell, X running
// fastest, 750 bytes for a full 25 x 30 level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qz {

inline constexpr uint8_t kMapWidth = 25;                             // X 1 to 25
inline constexpr uint8_t kMapHeight = 30;                            // Y 1 to 30
inline constexpr size_t kMapCells = size_t{kMapWidth} * kMapHeight;  // 750 cells, one byte each
inline constexpr int kMapLevels = 5;  // levels 1 to 5, files .MP1 to .MP5
// A player's MapLevel while held in the Hydrite Prison (0 is not placed).
inline constexpr uint8_t kPrisonMapLevel = 7;
inline constexpr size_t kMapReadBuffer = 1000;  // a level is read through this many bytes at a time
// A level file of more than this many 128-byte blocks is in the old format.
inline constexpr int32_t kMapSizeLimit = 1000;
inline constexpr uint8_t kPrisonCode = 13;    // the Hydrite Prison
inline constexpr uint8_t kNoCycloneCode = 1;  // ground a cyclone is never set down on

// A cell of a level, 1-based.
struct MapCell {
  uint8_t X = 1;
  uint8_t Y = 1;
};

// Where the cell at X, Y (1-based) is in a level file, X running fastest:
// (Y - 1) * 25 + (X - 1).
[[nodiscard]] constexpr size_t CellIndex(int x, int y) {
  return static_cast<size_t>(y - 1) * kMapWidth + static_cast<size_t>(x - 1);
}
// The cell at index k of a level file (k below kMapCells); CellIndex's inverse.
[[nodiscard]] constexpr MapCell CellOf(size_t k) {
  return {static_cast<uint8_t>(k % kMapWidth + 1), static_cast<uint8_t>(k / kMapWidth + 1)};
}
// True for X 1 to 25 and Y 1 to 30.
[[nodiscard]] constexpr bool IsMapCell(int x, int y) {
  return x >= 1 && x <= kMapWidth && y >= 1 && y <= kMapHeight;
}

// One loaded level. Cells are addressed 1-based, X first; a fresh grid is
// all zero.
struct MapGrid {
  std::array<std::array<uint8_t, kMapHeight>, kMapWidth> Cells{};  // [X - 1][Y - 1]

  uint8_t& At(uint8_t x, uint8_t y) { return Cells[x - 1][y - 1]; }
  [[nodiscard]] uint8_t At(uint8_t x, uint8_t y) const { return Cells[x - 1][y - 1]; }
};

// MapBaseName + ".MP1" .. ".MP5" for level 1 to 5.
std::string MapLevelFileName(std::string_view baseName, int level);

// Fills the grid from a level file opened read-only: byte k goes to
// X = k mod 25 + 1, Y = k div 25 + 1 while Y <= 30; bytes after the 750th
// are read and dropped; cells the file does not reach keep their value.
// A missing file raises run-time error 2.
void LoadMapLevel(Platform& p, MapGrid& grid, std::string_view fileName);

// True when the cell holds any code other than 1.
bool CellIsOpen(const MapGrid& grid, uint8_t x, uint8_t y);

// The first cell holding 13 in file order; false, the place left as it was,
// when no cell does.
bool FindPrisonCell(const MapGrid& grid, uint8_t& prisonX, uint8_t& prisonY);

// The file's length in whole 128-byte blocks; 0 when the file does not
// exist. The file is opened for reading and writing, like every data file,
// so a read-only level file raises run-time error 5.
int32_t FileBlockCount(Platform& p, std::string_view name);

}  // namespace qz
