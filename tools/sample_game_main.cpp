// qz-sample-game: a developer tool.
//
//   qz-sample-game DIR [PLAYERS]     writes a complete small game into DIR
//   qz-sample-game --pauses DIR [X]  runs the maintenance in-process on a copy
//                                    of DIR on a virtual clock and prints the
//                                    milliseconds of pause the run prescribes
//   qz-sample-game --trim DIR        cuts back DIR's FRONTIER.QZ as a daily run
//                                    does; prints the lines it found and the
//                                    microseconds the cut took
//   qz-sample-game --v996 DIR        writes a game of the older version .996
//                                    into DIR, for QZCONV to convert
//   qz-sample-game --help            the usage, on standard output
//
// A DIR that begins with "-" is refused (write ./-name for such a folder), so
// that a mistyped option never becomes a directory holding a game. The tool
// is built into build/tools/, beside the programs rather than among them.
//
// The game is written through the same record encoders as the programs: the
// configuration with its defaults, five map levels, PRISON.MAP, every data
// file with its new-game content (no SHIP.QZ, as after a new game), and
// PLAYERS players (default 5, at most 100) in varied states, a few thumpers
// and a short news log.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "convert/testing/game996.h"
#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "gamedata/frontier_log.h"
#include "gamedata/game_records.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/driver.h"
#include "platform/platform.h"
#include "snapshot/snapshot.h"
#include "testing/scripted.h"
#include "testing/temp_dir.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kSamplePrisonX = 13, kSamplePrisonY = 15;
constexpr auto kLevelRecord = static_cast<uint32_t>(kMapCells);  // one level, 750 bytes

// A platform on a directory: the real clock or a virtual one, no screen
// output, no keys.
struct ToolPlatform {
  ToolPlatform(const std::string& dir, Clock& clk)
      : files(MakeSystemFiles(dir)),
        random(MakeSystemRandom()),
        p{*files, clk, *random, screen, keys} {}
  std::unique_ptr<Files> files;
  std::unique_ptr<Random> random;
  Screen screen;
  ScriptedKeyboard keys;
  Platform p;
};

// A data file written afresh with its new-game contents.
void WriteNewGameFile(Platform& p, std::string_view name) {
  const std::vector<uint8_t> image = NewGameFileImage(name);
  RecordFile f(p.files, name, static_cast<uint32_t>(image.size()), OpenMode::CreateTruncate);
  f.Write(0, image);
  f.Close();
}

// A record file written afresh, record 0 a zero placeholder when the
// records start at 1.
template <typename Encode>
void WriteRecordFile(Platform& p, std::string_view name, size_t size, uint32_t count,
                     bool placeholder, Encode encode) {
  RecordFile f(p.files, name, static_cast<uint32_t>(size), OpenMode::CreateTruncate);
  for (uint32_t n = 0; n < count; ++n) {
    if (n == 0 && placeholder) {
      std::vector<uint8_t> zero(size, 0);
      f.Write(0, zero);
    } else {
      const auto bytes = encode(n);
      f.Write(n, bytes);
    }
  }
  f.Close();
}

// Terrain: mostly codes 2 to 9 in bands, code 1 (no cyclone) on a few
// scattered cells; the prison (13) on level 3.
std::vector<uint8_t> LevelBytes(int level) {
  std::vector<uint8_t> cells(kMapCells);
  for (int y = 1; y <= kMapHeight; ++y) {
    for (int x = 1; x <= kMapWidth; ++x) {
      uint8_t code = static_cast<uint8_t>(2 + (x / 4 + y / 5 + level) % 8);
      if ((x * 7 + y * 3 + level) % 11 == 0) code = kNoCycloneCode;
      cells[CellIndex(x, y)] = code;
    }
  }
  if (level == 3) cells[CellIndex(kSamplePrisonX, kSamplePrisonY)] = kPrisonCode;
  return cells;
}

const std::array<std::string_view, 12> kNames = {
    "RUSTY VANCE", "KIRA DOLAN", "OX MERRICK",  "TESS HALVER", "JAX TORRENT", "LENA QUILL",
    "BRICK MOSS",  "NOVA PRYCE", "DUSTER KANE", "MIRA SOLT",   "GRIT OWENS",  "ZEKE FARROW"};

std::string PlayerName(uint32_t slot) {
  std::string name(kNames[(slot - 2) % kNames.size()]);
  if (slot - 2 >= kNames.size()) name += " " + std::to_string((slot - 2) / kNames.size() + 1);
  return name;
}

PlayerRecord SamplePlayer(uint32_t slot, DayNumber today) {
  if (slot == 1) {
    PlayerRecord sysop = SysopPlayerRecord("ZZEXON", "SYSOP", "");
    sysop.Level = 3;
    sysop.SetLastPlayDay(today);
    sysop.BankBalance = 5000;
    return sysop;
  }
  PlayerRecord r = SysopPlayerRecord(PlayerName(slot), "A CALLER", "SECRET");
  r.Race = RaceNames[slot % RaceNames.size()];
  r.Level = static_cast<uint8_t>(1 + slot % 7);
  r.HitPoints = 20;
  r.Attr115 = 20;
  r.SetLastPlayDay(static_cast<DayNumber>(today - static_cast<DayNumber>(slot % 4)));
  r.EscapeSkill = static_cast<uint8_t>(slot * 9 % 60);
  if (slot % 3 == 0) {  // out on a map
    r.MapLevel = static_cast<uint8_t>(1 + slot % 5);
    r.MapX = static_cast<uint8_t>(2 + slot % 23);
    r.MapY = static_cast<uint8_t>(2 + slot % 28);
  }
  if (slot % 2 == 0) r.BankBalance = static_cast<int32_t>(slot * 1500);
  switch (slot) {
    case 2:  // a rich one, worth robbing down to a remainder
      r.BankBalance = 120000;
      break;
    case 3:  // a loan taken two days ago
      r.LoanBalance = 20000;
      r.LoanDay = static_cast<DayNumber>(today - 2);
      break;
    case 4:  // dead out on level 2 for more than a week
      r.HitPoints = -3;
      r.MapLevel = 2, r.MapX = 8, r.MapY = 9;
      r.SetLastPlayDay(static_cast<DayNumber>(today - 10));
      break;
    case 5:  // off the map, level 6: a kidnap candidate
      r.Level = 6;
      r.MapLevel = 0, r.MapX = 0, r.MapY = 0;
      r.BankBalance = 40000;
      break;
    default: break;
  }
  return r;
}

void WriteSampleGame(const std::string& dir, uint32_t players) {
  fs::create_directories(dir);
  std::unique_ptr<Clock> clock = MakeSystemClock();
  ToolPlatform tool(dir, *clock);
  Platform& p = tool.p;
  const ClockReading now = clock->Now();
  const DayNumber today = DayNumberOf(now.Year, now.Month, now.Day).value_or(1);

  SaveConfig(p, GameConfig{});
  const GameConfig defaults;
  for (int level = 1; level <= kMapLevels; ++level) {
    RecordFile f(p.files, MapLevelFileName(defaults.MapBaseName, level), kLevelRecord,
                 OpenMode::CreateTruncate);
    f.Write(0, LevelBytes(level));
    f.Close();
  }
  {
    RecordFile f(p.files, "PRISON.MAP", kLevelRecord, OpenMode::CreateTruncate);
    f.Write(0, std::vector<uint8_t>(kMapCells, 2));
    f.Close();
  }

  WriteNewGameFile(p, kMessagesFile);
  WriteNewGameFile(p, kEmail1File);
  WriteNewGameFile(p, kEmail2File);
  WriteRecordFile(p, kNukemFile, kNukemSlotSize, kNukemRecords, false, [](uint32_t n) {
    // Nukem on level 2; four thumpers planted by the game, one of them spent.
    static const std::array<NukemSlot, 5> planted = {
        NewGameNukemRecord(12, 15, 2), NukemSlot{1, 14, 17, 2}, NukemSlot{1, 3, 4, 1},
        NukemSlot{0, 20, 20, 3}, NukemSlot{1, 22, 27, 4}};
    return EncodeNukemSlot(n < planted.size() ? planted[n] : NukemSlot{});
  });
  WriteNewGameFile(p, kItemsFile);
  WriteNewGameFile(p, kFameFile);
  WriteNewGameFile(p, kInformFile);
  WriteNewGameFile(p, kPrisonFile);
  WriteNewGameFile(p, kBasesFile);
  WriteNewGameFile(p, kTeamsFile);
  WriteNewGameFile(p, kKrathmorFile);
  WriteRecordFile(p, kUserFile, kPlayerRecordSize, kPlayerRecords, false, [&](uint32_t n) {
    return EncodePlayerRecord(n >= 1 && n <= players ? SamplePlayer(n, today)
                                                     : NewGamePlayerRecord());
  });

  if (p.files.Exists(kShipFile)) p.files.Remove(kShipFile);  // as after a new game
  if (p.files.Exists(kFrontierFile)) p.files.Remove(kFrontierFile);
  AppendFrontierLine(p, " ");
  AppendFrontierLine(p, "[[ This Game of Krathmor has been Reset ]]");
  AppendFrontierLine(p, " ");
  AppendFrontierLine(p, "     RUSTY VANCE found a thumper on level 2");
}

// The pauses a run prescribes: the run on a copy of the game, on a virtual
// clock set to now, with the real generator.
int MeasurePauses(const std::string& dir, const std::vector<std::string>& args) {
  std::unique_ptr<TemporaryDirectory> temp;  // removed, with the copy, on the way out
  try {
    temp = std::make_unique<TemporaryDirectory>("qz-pauses");
  } catch (const std::exception& e) {
    std::cerr << "qz-sample-game: " << e.what() << "\n";
    return 2;
  }
  const fs::path copy = temp->Path();
  fs::copy(dir, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  std::unique_ptr<Clock> real = MakeSystemClock();
  VirtualClock clock(real->Now());
  ToolPlatform tool(copy.string(), clock);
  const ProgramResult result = RunMaintProgram(tool.p, args);
  if (result.Status != 0) {
    std::cerr << "qz-sample-game: the run did not complete (exit status " << result.Status << ")\n";
    return 1;
  }
  std::cout << clock.TotalPausedMs() << "\n";
  return 0;
}

// The daily run's cut of the news log, alone, on the real directory.
int TrimLog(const std::string& dir) {
  std::unique_ptr<Clock> clock = MakeSystemClock();
  ToolPlatform tool(dir, *clock);
  const auto start = std::chrono::steady_clock::now();
  const int64_t lines = CutFrontierLog(tool.p);
  const auto took = std::chrono::steady_clock::now() - start;
  std::cout << lines << " " << std::chrono::duration_cast<std::chrono::microseconds>(took).count()
            << "\n";
  return 0;
}

// One snapshot of DIR, as a daily run takes it: prints its bytes, its files
// and the microseconds it took.
int TimeSnapshot(const std::string& dir) {
  std::unique_ptr<Clock> clock = MakeSystemClock();
  ToolPlatform tool(dir, *clock);
  const auto start = std::chrono::steady_clock::now();
  const SnapshotResult r = TakeSnapshot(tool.p, kKindDaily, "qz-sample-game");
  const auto took = std::chrono::steady_clock::now() - start;
  if (!r.Taken) {
    std::cerr << r.Warning;
    return 1;
  }
  const SnapshotCheck c = CheckSnapshot(tool.p.files, r.Name);
  std::cout << c.Bytes << " " << (c.Read ? c.Read->Files.size() : 0) << " "
            << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << "\n";
  return 0;
}

constexpr const char* kUsage =
    "usage: qz-sample-game DIR [PLAYERS]\n"
    "       qz-sample-game --pauses DIR [X]\n"
    "       qz-sample-game --trim DIR\n"
    "       qz-sample-game --v996 DIR\n"
    "       qz-sample-game --snapshot DIR\n"
    "       qz-sample-game --help\n"
    "Writes a complete small Krathmor II game (PLAYERS players, default 5, at most\n"
    "100) into DIR; with --pauses, prints the milliseconds of pause a maintenance\n"
    "run on a copy of DIR prescribes (X: a daily run); with --trim, cuts back DIR's\n"
    "news log as a daily run does; with --v996, writes a game of version .996 for\n"
    "QZCONV; with --snapshot, takes a snapshot of DIR and prints its bytes, files\n"
    "and microseconds. DIR must not begin with '-'.\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

// A directory argument: refused when it looks like an option.
bool IsDirectoryArgument(const std::string& arg) { return !arg.empty() && arg.front() != '-'; }

}  // namespace
}  // namespace qz

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::cout << qz::kUsage;
      return 0;
    }
    if (!args.empty() && args[0] == "--pauses") {
      if (args.size() < 2 || args.size() > 3 || !qz::IsDirectoryArgument(args[1]))
        return qz::Usage();
      std::vector<std::string> runArgs(args.begin() + 2, args.end());
      return qz::MeasurePauses(args[1], runArgs);
    }
    if (!args.empty() && args[0] == "--trim") {
      if (args.size() != 2 || !qz::IsDirectoryArgument(args[1])) return qz::Usage();
      return qz::TrimLog(args[1]);
    }
    if (!args.empty() && args[0] == "--snapshot") {
      if (args.size() != 2 || !qz::IsDirectoryArgument(args[1])) return qz::Usage();
      return qz::TimeSnapshot(args[1]);
    }
    if (!args.empty() && args[0] == "--v996") {
      if (args.size() != 2 || !qz::IsDirectoryArgument(args[1])) return qz::Usage();
      std::filesystem::create_directories(args[1]);
      qz::testing996::WriteGame996(std::filesystem::path(args[1]));
      return 0;
    }
    if (args.empty() || args.size() > 2 || !qz::IsDirectoryArgument(args[0])) return qz::Usage();
    unsigned long players = 5;
    if (args.size() == 2) {
      char* end = nullptr;
      players = std::strtoul(args[1].c_str(), &end, 10);
      if (*end != '\0' || players > qz::kLastPlayerSlot) return qz::Usage();
    }
    qz::WriteSampleGame(args[0], static_cast<uint32_t>(players));
    return 0;
  } catch (const qz::RunEnd& e) {
    std::cerr << "qz-sample-game: failed with run-time error " << e.Code << " " << e.Detail << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "qz-sample-game: " << e.what() << "\n";
    return 1;
  }
}
