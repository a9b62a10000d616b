/*
 * Copies a level file's bytes in order into a 1-based terrain grid, which the cell queries then
 * read; the name and block-count helpers work without a grid.
 */
#include "gamedata/map_level.h"

#include <vector>

namespace qz {

std::string MapLevelFileName(std::string_view baseName, int level) {
  std::string name(baseName);
  name += ".MP";
  // One character is added, so only levels 0 to 9 give a digit.
  name += static_cast<char>('0' + level);
  return name;
}

void LoadMapLevel(Platform& p, MapGrid& grid, std::string_view fileName) {
  RecordFile file(p.files, fileName, 1, OpenMode::ReadOnly);
  std::vector<uint8_t> buffer(kMapReadBuffer);
  uint8_t x = 1, y = 1;
  uint64_t offset = 0;
  for (;;) {
    size_t got = p.files.ReadSome(file.Handle(), offset, buffer);
    if (got == 0) break;
    offset += got;
    // Bytes past the 750th are read and dropped.
    for (size_t i = 0; i < got && y <= kMapHeight; ++i) {
      grid.At(x, y) = buffer[i];
      // The cursor outlives each read, so a row may span two reads. Byte 24 lands at X 25, Y 1; x
      // then becomes 26 and wraps, putting byte 25 at X 1, Y 2.
      if (++x > kMapWidth) {
        x = 1;
        ++y;
      }
    }
  }
  file.Close();
}

bool CellIsOpen(const MapGrid& grid, uint8_t x, uint8_t y) {
  return grid.At(x, y) != kNoCycloneCode;
}

bool FindPrisonCell(const MapGrid& grid, uint8_t& prisonX, uint8_t& prisonY) {
  for (uint8_t y = 1; y <= kMapHeight; ++y) {
    for (uint8_t x = 1; x <= kMapWidth; ++x) {
      if (grid.At(x, y) == kPrisonCode) {
        prisonX = x;
        prisonY = y;
        return true;
      }
    }
  }
  return false;
}

int32_t FileBlockCount(Platform& p, std::string_view name) {
  if (!p.files.Exists(name)) return 0;
  RecordFile file(p.files, name, 1, OpenMode::ReadWrite);
  uint64_t length = file.Length();
  file.Close();
  // The division drops a part block: 750 bytes give 5.
  return static_cast<int32_t>(length / 128);
}

}  // namespace qz
