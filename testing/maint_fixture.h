// A small complete game directory on a TestPlatform, for the tests of the
// maintenance program: the configuration, five map levels with the Hydrite
// Prison on level 3, PRISON.MAP and every data file with its new-game
// content, written through the record encoders. Helpers read and write
// players, SHIP.QZ and NUKEM.QZ, and run the program in-process.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "gamedata/dos_text.h"
#include "gamedata/game_records.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/checked_reads.h"
#include "maint/driver.h"
#include "maint/exit_report.h"
#include "maint/run_state.h"
#include "testing/test_platform.h"

namespace qz::testing_maint {

// 5 March 1990 (a Monday), 09:05.
inline constexpr ClockReading kMarch5 = {9, 5, 0, 0, 1990, 3, 5, 1};

inline constexpr uint8_t kOpenGround = 2;               // any code but 1 and 13
inline constexpr uint8_t kPrisonX = 10, kPrisonY = 12;  // on level 3
inline constexpr uint8_t kNukemX = 12, kNukemY = 15, kNukemLevel = 2;

// One 750-byte level: open ground everywhere, code 1 along the outer ring,
// and on level 3 the prison cell.
inline std::string MapLevelBytes(int level) {
  std::string bytes(kMapCells, static_cast<char>(kOpenGround));
  for (int y = 1; y <= kMapHeight; ++y) {
    for (int x = 1; x <= kMapWidth; ++x) {
      if (x == 1 || y == 1 || x == kMapWidth || y == kMapHeight)
        bytes[CellIndex(x, y)] = static_cast<char>(kNoCycloneCode);
    }
  }
  if (level == 3) bytes[CellIndex(kPrisonX, kPrisonY)] = static_cast<char>(kPrisonCode);
  return bytes;
}

template <size_t N>
std::string AsString(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

class MaintFixture : public ::testing::Test {
 protected:
  explicit MaintFixture(ClockReading start = kMarch5) : tp(start) {}

  Platform& P() { return tp.Get(); }

  // The configuration as the configuration program writes it.
  void WriteConfig(const GameConfig& c = GameConfig{}) { SaveConfig(P(), c); }
  // A configuration text line by line (for malformed ones).
  void WriteConfigLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    tp.WriteFile(std::string(kConfigFileName), text);
  }
  // The fourteen default lines, with line `number` (1-based) replaced.
  static std::vector<std::string> DefaultConfigLines() {
    return {"D", "4", "ZZEXON", "ZZEXLIA", "30", "ZAVERUS",     "32",
            "N", "N", "SYSOP",  "UNKNOWN", "0",  "TOPTENC.BUL", "TOPTENA.BUL"};
  }

  void WriteMaps(const std::string& base = "ZAVERUS") {
    for (int level = 1; level <= 5; ++level)
      tp.WriteFile(MapLevelFileName(base, level), MapLevelBytes(level));
    tp.WriteFile("PRISON.MAP", std::string(64, '\x07'));
  }

  // Every data file of a new game, SHIP.QZ stamped with `shipDay` (0: no
  // SHIP.QZ) and an empty news log (no FRONTIER.QZ when `withFrontier` is
  // false).
  void WriteDataFiles(uint8_t shipDay = 0, bool withFrontier = true) {
    const NukemSlot nukem = NewGameNukemRecord(kNukemX, kNukemY, kNukemLevel);
    for (std::string_view name :
         {kUserFile, kNukemFile, kPrisonFile, kInformFile, kMessagesFile, kBasesFile, kTeamsFile,
          kItemsFile, kFameFile, kKrathmorFile, kEmail1File, kEmail2File}) {
      const std::vector<uint8_t> image = NewGameFileImage(name, nukem);
      tp.WriteFile(std::string(name), std::string(image.begin(), image.end()));
    }

    if (withFrontier) tp.WriteFile(std::string(kFrontierFile), "");
    if (shipDay != 0) {
      ShipState ship;
      ship.Cyclone1X = 5, ship.Cyclone1Y = 6, ship.Cyclone1Level = 1;
      ship.Cyclone2X = 7, ship.Cyclone2Y = 8, ship.Cyclone2Level = 5;
      ship.ShipX = 9, ship.ShipY = 10, ship.OracleMood = 3, ship.LastMaintDay = shipDay;
      WriteShip(ship);
    }
  }

  // The whole game: configuration, maps, data files. SHIP.QZ stamped with
  // today's day of the month, so a run without arguments is per-play only.
  void WriteGame() {
    WriteConfig();
    WriteMaps();
    WriteDataFiles(static_cast<uint8_t>(tp.clock.Now().Day));
  }

  // ---- players
  PlayerRecord Player(uint32_t slot) {
    RecordFile f(P().files, kUserFile, kPlayerRecordSize);
    PlayerRecord r = ReadPlayer(f, slot);
    f.Close();
    return r;
  }
  void SetPlayer(uint32_t slot, const PlayerRecord& r) {
    RecordFile f(P().files, kUserFile, kPlayerRecordSize);
    WritePlayer(f, slot, r);
    f.Close();
  }
  // A living player on no map, with a name.
  static PlayerRecord NamedPlayer(std::string_view name) {
    PlayerRecord r = NewGamePlayerRecord();
    r.Name = name;
    r.HitPoints = 20;
    r.Level = 1;
    return r;
  }

  // Five players that make every daily step write on `today`: a deposit with
  // a loan of 2 days (the theft's target), one long dead (swept), one newly
  // dead (marked), one to kidnap, and a loan past its grace.
  void SetPlayersForEveryDailyStep(int16_t today) {
    PlayerRecord rich = NamedPlayer("ALICE");  // deposit, a loan of 2 days, theft target
    rich.BankBalance = 100000;
    rich.LoanBalance = 5000;
    rich.LoanDay = today - 2;
    rich.SetLastPlayDay(today - 1);
    SetPlayer(1, rich);

    PlayerRecord longDead = NamedPlayer("BORIS");  // swept
    longDead.MapLevel = 2, longDead.MapX = 4, longDead.MapY = 5;
    longDead.HitPoints = -3;
    longDead.SetLastPlayDay(today - 30);
    SetPlayer(2, longDead);

    PlayerRecord newlyDead = NamedPlayer("CARLA");  // marked -10
    newlyDead.MapLevel = 1, newlyDead.MapX = 3, newlyDead.MapY = 3;
    newlyDead.HitPoints = -2;
    newlyDead.SetLastPlayDay(today - 2);
    SetPlayer(3, newlyDead);

    PlayerRecord victim = NamedPlayer("DMITRI");  // kidnapped
    victim.Level = 6;
    victim.SetLastPlayDay(today - 1);
    SetPlayer(4, victim);

    PlayerRecord debtor = NamedPlayer("EVE");  // a loan past its grace, a tiny deposit
    debtor.BankBalance = 10;
    debtor.LoanBalance = 20000;
    debtor.LoanDay = today - 14;
    SetPlayer(5, debtor);
  }

  // ---- SHIP.QZ
  std::string ShipBytes() const { return tp.ReadFile(std::string(kShipFile)); }
  ShipState Ship() const {
    const std::string b = ShipBytes();
    EXPECT_EQ(b.size(), kShipStateSize);
    std::array<uint8_t, kShipStateSize> a{};
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] = static_cast<uint8_t>(b[i]);
    return DecodeShipState(a);
  }
  void WriteShip(const ShipState& s) {
    tp.WriteFile(std::string(kShipFile), AsString(EncodeShipState(s)));
  }

  // ---- NUKEM.QZ
  std::array<NukemSlot, kNukemRecords> Nukem() const {
    const std::string b = tp.ReadFile(std::string(kNukemFile));
    std::array<NukemSlot, kNukemRecords> t{};
    EXPECT_EQ(b.size(), kNukemSlotSize * kNukemRecords);
    for (size_t i = 0; i < kNukemRecords && (i + 1) * kNukemSlotSize <= b.size(); ++i) {
      std::array<uint8_t, kNukemSlotSize> r{};
      for (size_t k = 0; k < kNukemSlotSize; ++k)
        r[k] = static_cast<uint8_t>(b[i * kNukemSlotSize + k]);
      t[i] = DecodeNukemSlot(r);
    }
    return t;
  }
  void WriteNukem(const std::array<NukemSlot, kNukemRecords>& t) {
    std::string b;
    for (const auto& s : t) b += AsString(EncodeNukemSlot(s));
    tp.WriteFile(std::string(kNukemFile), b);
  }

  // ---- FRONTIER.QZ, as lines without their CR LF.
  std::vector<std::string> FrontierLines() const {
    return SplitDosText(tp.ReadFile(std::string(kFrontierFile)));
  }

  // ---- runs
  // A whole run as main makes it, without the report: the end it raised.
  // The run's state stays in `run` for inspection; the player file is closed.
  // Its files go through the run's transaction layer, as in RunMaintProgram.
  RunEnd Run(std::vector<std::string> args = {}) {
    run.reset();
    tx = std::make_unique<TransactionFiles>(P().files);
    through = std::make_unique<Platform>(Platform{*tx, tp.clock, tp.random, tp.screen, tp.keys});
    run = std::make_unique<MaintRun>(*through);
    run->Tx = tx.get();
    run->Args = std::move(args);
    const RunEnd end = RunMaintenanceToEnd(*run);
    EXPECT_FALSE(IsProgramFault(end)) << "the run threw " << end.Detail;
    return end;
  }
  // The same, then the exit report as main makes it: the exit status.
  int RunAndReport(std::vector<std::string> args = {}) {
    lastEnd = Run(std::move(args));
    return ReportMaintenanceEnd(*run, lastEnd).Status;
  }

  // A run state as the driver leaves it before the world steps: the
  // configuration read, the player file open, the clock read and the highest
  // slot found. For testing a single step.
  MaintRun& PrepareRun(std::vector<std::string> args = {}) {
    run = std::make_unique<MaintRun>(P());
    run->Args = std::move(args);
    run->DebugMode = run->Args.size() >= 2 && run->Args[1] == "DEBUG";
    run->Config = ReadConfigChecked(P());
    run->Lock.MultiNode = run->Config.MultiNode;
    run->Lock.NodeAllowed = true;
    PrepareForSteps(*run);
    run->PrisonX = kPrisonX;
    run->PrisonY = kPrisonY;
    P().screen.Window(9, 11, 75, 21);
    return *run;
  }

  // The screen row y (1-based) as UTF-8, right-trimmed.
  std::string Row(int y) const { return tp.screen.RowUtf8(y); }
  // The first screen row holding the text (0: none), and how many rows do.
  int FindRow(std::string_view text) const {
    for (int y = 1; y <= Screen::kRows; ++y)
      if (Row(y).find(text) != std::string::npos) return y;
    return 0;
  }
  int CountRows(std::string_view text) const {
    int n = 0;
    for (int y = 1; y <= Screen::kRows; ++y) n += Row(y).find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  TestPlatform tp;
  std::unique_ptr<TransactionFiles> tx;
  std::unique_ptr<Platform> through;
  std::unique_ptr<MaintRun> run;
  RunEnd lastEnd;
};

}  // namespace qz::testing_maint
