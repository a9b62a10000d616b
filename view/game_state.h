// Everything QZVIEW shows, read from the game directory in one pass and
// never written back: each file opened for reading only, read whole (up to
// what its layout needs), its length taken before and after, and its records
// decoded from the bytes that were there. A file that is missing, cannot be
// read, is short or changes while it is read is kept as far as it was read;
// the check (check.h) names what is wrong with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "gamedata/map_level.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "nodelock/node_lock.h"
#include "platform/platform.h"
#include "transaction/transaction.h"

namespace qz {

// One file as it was found.
struct FileRead {
  std::string Name;
  bool Exists = false;            // it could be opened, or it is there but refused us
  std::optional<RunEnd> Failure;  // the run-time error that stopped opening or reading it
  uint64_t Size = 0;              // its length when opened
  uint64_t SizeAfter = 0;         // its length once read
  uint64_t Limit = 0;             // at most this many bytes were read
  std::vector<uint8_t> Bytes;     // the first min(Size, Limit) bytes, or fewer if it shrank

  [[nodiscard]] bool Readable() const { return Exists && !Failure; }
  // The length changed between the two looks, or fewer bytes came than it had.
  [[nodiscard]] bool ChangedWhileRead() const;
};

// Opens the file for reading only, takes its length, reads up to `limit`
// bytes from its start, takes its length again and closes it. A run-time
// error is kept in the result, never raised; a stop signal is raised.
FileRead ReadFileOnce(Platform& p, std::string_view name, uint64_t limit);

template <typename R>
struct Numbered {
  uint32_t Number = 0;  // the record's number in its file
  R Record{};
};

struct PlayerSlot {
  uint32_t Slot = 0;
  PlayerRecord Record;
  std::array<uint8_t, kPlayerRecordSize> Raw{};
};

inline constexpr int kPrisonMapIndex = 6;  // Maps[5] is PRISON.MAP
inline constexpr std::string_view kPrisonMapFile = "PRISON.MAP";
inline constexpr std::string_view kDefaultMapBaseName = "ZAVERUS";

struct MapState {
  int Index = 0;  // 1 to 5 the levels, 6 PRISON.MAP
  std::string FileName;
  FileRead File;  // its first 750 bytes
  MapGrid Grid;   // the cells the file reaches; the others 0
  size_t CellsInFile = 0;
  std::optional<std::array<uint8_t, 2>> PrisonCell;  // the first cell holding 13 (X, Y)
};

struct GameState {
  ClockReading Now{};
  std::optional<DayNumber> Today;  // nullopt when the clock lies before 1990

  FileRead ConfigFile;
  std::vector<std::string> ConfigLines;  // every line as read, up to a Ctrl-Z
  // How the maintenance program's reading of QZCONFIG.DAT ends: nullopt when
  // it reads it, else its halt (1 to 4) or run-time error.
  std::optional<RunEnd> MaintConfigEnd;
  std::string MapBaseName;          // line 6 as the maintenance program keeps it (8 characters)
  bool MapBaseNameAssumed = false;  // no configuration: the default name is used

  FileRead UserFile;
  std::vector<PlayerSlot> Slots;  // slots 1 to 100 that the file holds whole, in order
  FileRead NukemFile;
  std::vector<NukemSlot> Nukem;  // records 0 to 19 that the file holds whole
  FileRead ShipFile;
  std::optional<ShipState> Ship;  // when the file holds all ten bytes
  FileRead PrisonFile;
  std::vector<Numbered<PrisonCell>> Cells;  // cells 1 to 9 held whole
  FileRead InformFile;
  std::optional<uint8_t> InformNextSlot;        // Kind of record 0
  std::vector<Numbered<InformRecord>> Notices;  // records 1 to 100 held whole
  FileRead MessagesFile;
  std::vector<Numbered<MessageRecord>> Messages;  // records 1 to 50 held whole
  std::vector<FileRead> GameOnlyFiles;            // BASES.QZ to EMAIL2.QZ: their sizes
  FileRead FrontierFile;
  std::vector<std::string> NewsLines;     // oldest first
  std::optional<size_t> NewsCtrlZAt;      // a Ctrl-Z ended the log's text here
  std::array<MapState, 6> Maps;           // levels 1 to 5, then PRISON.MAP
  FileRead LockFile;                      // QZNODE.DAT (its presence and length)
  std::optional<ClockReading> LockSince;  // when it was last written, local time
  NodeLockState NodeLock;                 // who holds it, and whether provably gone
  // QZTRANS.JNL: a change an interrupted run left for the next program to
  // settle (QZVIEW only looks at it).
  JournalFinding Journal;

  // The rights of the user QZVIEW runs as, by which the programs and the game
  // will use the files: every file read above that is there and readable,
  // whether that user may also write it (the record files, the news log and
  // the maps are opened for reading and writing, QZCONFIG.DAT is replaced).
  // Asked of the file system, never by opening a file for writing.
  struct WriteRight {
    std::string Name;
    std::string Refused;  // the system's reason; empty when it may
  };
  std::vector<WriteRight> WriteRights;
  std::string CreateRefused;  // why that user may not make files in the directory; empty: it may

  // The players in use (Name not empty), by slot.
  [[nodiscard]] std::vector<const PlayerSlot*> Players() const;
  [[nodiscard]] const PlayerSlot* PlayerInSlot(uint32_t slot) const;
  [[nodiscard]] const MapState& Map(int index) const {
    return Maps[static_cast<size_t>(index - 1)];
  }
  // The configuration line n (1-based) as read, "" past the end.
  [[nodiscard]] std::string ConfigLine(int n) const;
  // The line as the maintenance program reads it (its first f.Read characters).
  [[nodiscard]] std::string ConfigRead(const ConfigLineFormat& f) const {
    return ConfigLine(f.Number).substr(0, f.Read);
  }
  [[nodiscard]] bool MultiNode() const {
    return ConfigFile.Readable() && ConfigRead(kConfigMultiNode) == "Y";
  }
};

// Reads the whole game through p (whose files should be a ReadOnlyFiles).
GameState LoadGame(Platform& p);

// The notices from the oldest (the slot the next notice will take) round to
// the newest, leaving out slots never used (every text empty).
std::vector<const Numbered<InformRecord>*> NoticesOldestFirst(const GameState& g);

// A local time as the directory tells it ("1992-06-10 08:05:00"); nullopt
// for any other text.
std::optional<ClockReading> ReadingOfText(std::string_view text);

// Whole seconds from one local reading to another (negative when `to` is
// earlier), by the real calendar.
int64_t SecondsBetween(const ClockReading& from, const ClockReading& to);

}  // namespace qz
