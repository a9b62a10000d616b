// The weather: both cyclones are set down afresh every day and the Oracle is
// calmed. The state lives in the ten bytes of SHIP.QZ.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/toolkit.h"
#include "gamedata/config_file.h"
#include "gamedata/frontier_log.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/world_records.h"
#include "maint/exit_report.h"
#include "maint/world_steps.h"

namespace qz {

namespace {

// A cyclone is set down with X from 2 to 24 and Y from 2 to 29.
constexpr uint8_t kCycloneMinX = 2, kCycloneMaxX = 24;
constexpr uint8_t kCycloneMinY = 2, kCycloneMaxY = 29;

std::string Right2(int v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
  return s;
}

bool OffTheMap(uint8_t x, uint8_t y, uint8_t level) {
  return x > kMapWidth || y > kMapHeight || level > kMapLevels;
}

// Draws a place for a cyclone on the loaded level. False when the level has
// no open cell in the cyclone's range at all.
bool PlaceCyclone(MaintRun& run, const MapGrid& grid, uint8_t& x, uint8_t& y) {
  for (int attempt = 0; attempt < kCyclonePlacementAttempts; ++attempt) {
    auto dx = static_cast<uint8_t>(RollDie(run.p, 23) + 1);
    auto dy = static_cast<uint8_t>(RollDie(run.p, 28) + 1);
    if (CellIsOpen(grid, dx, dy)) {
      x = dx;
      y = dy;
      return true;
    }
  }
  for (uint8_t cy = kCycloneMinY; cy <= kCycloneMaxY; ++cy) {
    for (uint8_t cx = kCycloneMinX; cx <= kCycloneMaxX; ++cx) {
      if (CellIsOpen(grid, cx, cy)) {
        x = cx;
        y = cy;
        return true;
      }
    }
  }
  return false;
}

// Chooses the level, loads it and sets the cyclone down. A cyclone that finds
// no open ground keeps the place (level included) it had in the file; the
// returned text says so, to be shown once the step line is closed.
std::optional<std::string> MoveCyclone(MaintRun& run, MapGrid& grid, const std::string& baseName,
                                       std::string_view which, std::string_view debugName,
                                       uint8_t lowerLevel, uint8_t& x, uint8_t& y, uint8_t& level) {
  // Drawn from the generator as it stands, without reseeding; a number from
  // 1 to 49 is always below 50, so the lower level is always taken.
  int pick = run.p.random.Next(49) + 1;
  auto chosen = static_cast<uint8_t>(pick < 50 ? lowerLevel : lowerLevel + 1);
  LoadMapLevel(run.p, grid, MapLevelFileName(baseName, chosen));
  uint8_t nx = x, ny = y;
  if (!PlaceCyclone(run, grid, nx, ny)) {
    return "No open ground for cyclone " + std::string(which) + " on map level " +
           std::to_string(chosen) + "; it stays where it was.";
  }
  x = nx;
  y = ny;
  level = chosen;
  if (run.DebugMode) {
    run.p.screen.TextColor(kLightGreen);
    DebugLine(run, "   --> Cyclone " + std::string(debugName) + " at [" + Right2(x) + "," +
                       Right2(y) + "," + Right2(level) + "]");
  }
  return std::nullopt;
}

}  // namespace

void UpdateWeather(MaintRun& run) {
  std::optional<std::string> baseName = ReadMapBaseNameForWeather(run.p);
  if (!baseName) return;
  if (!run.p.files.Exists(kShipFile)) return;

  MapGrid grid;
  OpenStepLine(run, "Updating The Weather Report");
  AppendFrontierLine(run.p, "     Updating The Weather Report");

  std::array<uint8_t, kShipStateSize> bytes{};
  {
    RecordFile ship(run.p.files, kShipFile, static_cast<uint32_t>(kShipStateSize));
    ship.Read(0, bytes);
    ship.Close();
  }
  ShipState s = DecodeShipState(bytes);

  if (OffTheMap(s.Cyclone1X, s.Cyclone1Y, s.Cyclone1Level))
    AppendFrontierLine(run.p, "WARNING !!  Cyclone1 has went off the Map !!");
  if (OffTheMap(s.Cyclone2X, s.Cyclone2Y, s.Cyclone2Level))
    AppendFrontierLine(run.p, "WARNING !!  Cyclone2 has went off the Map !!");

  std::vector<std::string> notes;
  if (auto note = MoveCyclone(run, grid, *baseName, "one", "One", 1, s.Cyclone1X, s.Cyclone1Y,
                              s.Cyclone1Level))
    notes.push_back(*note);
  if (auto note = MoveCyclone(run, grid, *baseName, "two", "Two", 4, s.Cyclone2X, s.Cyclone2Y,
                              s.Cyclone2Level))
    notes.push_back(*note);

  s.OracleMood = 0;
  if (run.DebugMode) {
    run.p.screen.TextColor(kLightGreen);
    DebugLine(run, "   --> The Oracle has been Calmed !!");
  }

  // The ten bytes are written whole in place; a file that had grown longer
  // is cut back to its ten.
  {
    RecordFile ship(run.p.files, kShipFile, static_cast<uint32_t>(kShipStateSize));
    ship.Write(0, EncodeShipState(s));
    if (ship.Length() > kShipStateSize) run.p.files.Truncate(ship.Handle(), kShipStateSize);
    ship.Close();
  }
  CloseStepLine(run);
  // Shown below the closed step line, where the next step line does not
  // write over them.
  for (const std::string& note : notes) ShowStatusLine(run.p, note);
}

}  // namespace qz
