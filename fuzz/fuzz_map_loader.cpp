// LoadMapLevel, FindPrisonCell (as the maintenance program checks it),
// CellIsOpen and FileBlockCount on any level file (empty, short, full, or
// longer than the read buffer), checked against the layout: byte k is cell
// X = k mod 25 + 1, Y = k div 25 + 1; cells the file does not reach keep
// their value; the prison is the first 13 in file order, and without one the
// run ends with halt 28. The file is never changed.
//
// Input: byte 0 is the value the grid is filled with before loading, byte 1
// how many times the rest is repeated, the rest the level file.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_env.h"
#include "gamedata/map_level.h"
#include "maint/checked_reads.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

constexpr size_t kCells = qz::kMapCells;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const uint8_t fill = data[0];
  const size_t repeat = 1 + data[1] % 16;
  const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string file;
  for (size_t i = 0; i < repeat; ++i) file += body;

  Env& env = Env::Get();
  static const bool missingChecked = [&] {
    env.Clear();
    qz::MapGrid grid;
    try {
      qz::LoadMapLevel(env.P(), grid, "ZAVERUS.MP3");
      qz::fuzz::Fail(__FILE__, __LINE__, "a missing level loaded");
    } catch (const qz::RunEnd& end) {
      QZ_FUZZ_CHECK(end.Kind == qz::EndKind::RunTimeError && end.Code == qz::kErrFileNotFound,
                    "a missing level: " + qz::fuzz::Describe(end));
    }
    QZ_FUZZ_CHECK(qz::FileBlockCount(env.P(), "ZAVERUS.MP3") == 0, "blocks of a missing level");
    QZ_FUZZ_CHECK(env.Names().empty(), "looking at a missing level created it");
    return true;
  }();
  (void)missingChecked;

  env.Clear();
  const std::string name = qz::MapLevelFileName("ZAVERUS", 3);
  QZ_FUZZ_CHECK(name == "ZAVERUS.MP3", "level file name " + name);
  env.Put(name, file);

  qz::MapGrid grid;
  for (auto& column : grid.Cells) column.fill(fill);
  try {
    qz::LoadMapLevel(env.P(), grid, name);
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   "LoadMapLevel ended with " + qz::fuzz::Describe(end) + " on " + Hex(file));
  }

  size_t prison = kCells;
  for (size_t k = 0; k < kCells; ++k) {
    const auto [x, y] = qz::CellOf(k);
    const uint8_t want = k < file.size() ? static_cast<uint8_t>(file[k]) : fill;
    QZ_FUZZ_CHECK(grid.At(x, y) == want, "cell " + std::to_string(x) + "," + std::to_string(y) +
                                             " holds " + std::to_string(grid.At(x, y)) + ", not " +
                                             std::to_string(want) + "; file " + Hex(file));
    QZ_FUZZ_CHECK(qz::CellIsOpen(grid, x, y) == (want != qz::kNoCycloneCode),
                  "CellIsOpen of a " + std::to_string(want));
    if (want == qz::kPrisonCode && prison == kCells) prison = k;
  }

  uint8_t px = 0, py = 0;
  try {
    qz::FindPrisonCellChecked(grid, px, py);
    QZ_FUZZ_CHECK(prison < kCells, "a prison found where there is none, at " + std::to_string(px) +
                                       "," + std::to_string(py));
    QZ_FUZZ_CHECK(px == qz::CellOf(prison).X && py == qz::CellOf(prison).Y,
                  "the prison at " + std::to_string(px) + "," + std::to_string(py) +
                      " is not the first 13, cell " + std::to_string(prison));
  } catch (const qz::RunEnd& end) {
    QZ_FUZZ_CHECK(end.Kind == qz::EndKind::Halt && end.Code == 28,
                  "FindPrisonCellChecked ended with " + qz::fuzz::Describe(end));
    QZ_FUZZ_CHECK(prison == kCells, "halt 28 with a 13 in cell " + std::to_string(prison));
  }

  int32_t blocks = -1;
  try {
    blocks = qz::FileBlockCount(env.P(), name);
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__, "FileBlockCount ended with " + qz::fuzz::Describe(end));
  }
  QZ_FUZZ_CHECK(blocks == static_cast<int32_t>(file.size() / 128),
                "FileBlockCount gave " + std::to_string(blocks) + " for " +
                    std::to_string(file.size()) + " bytes");
  QZ_FUZZ_CHECK(env.Read(name) == file, "the level file changed: " + Hex(file));
  QZ_FUZZ_CHECK(env.Names().size() == 1, "a file was left behind beside the level");
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a level file was left open");
  return 0;
}
