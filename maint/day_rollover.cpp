// The day rollover: the daily maintenance runs on the first complete run of
// each day of the month, and every complete run stamps that day in SHIP.QZ.
#include "maint/day_rollover.h"

#include <array>
#include <string>

#include "gamedata/names.h"

namespace qz {

namespace {

constexpr uint8_t kCyclone1StartLevel = 1;
constexpr uint8_t kCyclone2StartLevel = 5;
constexpr uint16_t kXDraw = 23;       // + 1: X from 2 to 24
constexpr uint16_t kYDraw = 28;       // + 1: Y from 2 to 29
constexpr uint8_t kNeverStamped = 0;  // never a day of the month

std::string RightAligned(unsigned value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

uint8_t DrawX(Platform& p) { return static_cast<uint8_t>(RollDie(p, kXDraw) + 1); }
uint8_t DrawY(Platform& p) { return static_cast<uint8_t>(RollDie(p, kYDraw) + 1); }

}  // namespace

ShipState ReadShipFile(Platform& p) {
  RecordFile file(p.files, kShipFile, 1, OpenMode::ReadWrite);
  std::array<uint8_t, kShipStateSize> bytes{};
  p.files.ReadExact(file.Handle(), 0, bytes);
  file.Close();
  return DecodeShipState(bytes);
}

void WriteShipFile(Platform& p, const ShipState& ship) {
  RecordFile file(p.files, kShipFile, 1, OpenMode::ReadWrite);
  const auto bytes = EncodeShipState(ship);
  // The ten bytes go down in one write, so the file never holds half of them.
  p.files.Write(file.Handle(), 0, bytes);
  file.Close();
}

void CheckDailyDue(MaintRun& run) {
  Platform& p = run.p;
  const uint16_t day = run.Cal.Reading.Day;
  run.DailyDue = false;
  if (p.files.Exists(kShipFile)) {
    const ShipState ship = ReadShipFile(p);
    run.DailyDue = ship.LastMaintDay != day;
    DebugLine(run, "   --> Current Day = " + RightAligned(day, 3) +
                       "  Last Maint Day = " + std::to_string(ship.LastMaintDay));
  } else {
    ShipState ship;
    ship.Cyclone1Level = kCyclone1StartLevel;
    ship.Cyclone2Level = kCyclone2StartLevel;
    ship.Cyclone1X = DrawX(p);
    ship.Cyclone1Y = DrawY(p);
    ship.Cyclone2X = DrawX(p);
    ship.Cyclone2Y = DrawY(p);
    ship.ShipX = DrawX(p);
    ship.ShipY = DrawY(p);
    // The day is stamped at the end of a complete run only, with the day's
    // work: a run that stops before it, or a power cut, leaves the new file
    // unstamped, and the next run does the daily work.
    ship.LastMaintDay = kNeverStamped;
    ship.OracleMood = 0;
    // Made whole beside its name and put in place by one rename: after a
    // power cut SHIP.QZ is missing or whole, never short.
    FileReplacement file(p.files, kShipFile);
    file.Write(0, EncodeShipState(ship));
    file.Commit();
    DebugLine(run, "   --> Creating New " + std::string(kShipFile));
    run.DailyDue = true;
  }
  if (!run.Args.empty()) run.DailyDue = true;
}

void StampMaintenanceDay(MaintRun& run) {
  // Read again: the weather step of a daily run has changed the cyclones
  // and the Oracle since the day was checked.
  ShipState ship = ReadShipFile(run.p);
  ship.LastMaintDay = static_cast<uint8_t>(run.Cal.Reading.Day);
  WriteShipFile(run.p, ship);
}

}  // namespace qz
