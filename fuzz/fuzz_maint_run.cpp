// A whole maintenance run, in-process, as MAINTQZ's main makes it
// (MaintRun, RunMaintenanceToEnd, then ReportMaintenanceEnd), on a small game directory the
// input has damaged. The game starts valid (the configuration, five map
// levels with the prison on level 3, USERFILE.QZ, NUKEM.QZ, SHIP.QZ,
// PRISON.QZ, INFORM.QZ, MESSAGES.QZ, FRONTIER.QZ and perhaps QZNODE.DAT), so
// that most runs get deep; the input then overwrites bytes, cuts, drops,
// lengthens or fills its files.
//
// Checked after every run:
// - it ended through a RunEnd: a complete run (halt 0), halt 1 to 4, 6, 19,
//   26, 28 or 30, or a run-time error; never another exception;
// - halt 1 exactly when QZCONFIG.DAT was missing; halt 26 only with a
//   multi-node configuration and a QZNODE.DAT that was there before;
// - ExitReport returns the status of that end;
// - the run is bounded: at most kMaxDraws dice are drawn (the cyclones are
//   placed in at most 100 attempts each);
// - a file the run failed to open or read (a run-time error whose place is
//   an open or a read of it) is as it was: byte for byte, or still missing;
// - the configuration and the map levels, which the run only reads, are
//   unchanged;
// - no temporary file (*.$$$) is left and no file is left open;
// - QZNODE.DAT is as it was when it was there before the run, and gone
//   otherwise (whatever the end: the run removes the lock it made).
//
// Input:
//   byte 0  bits 0-1 the arguments (none, "X", "X DEBUG", "X debug");
//           bit 2 MultiNode (line 9 "Y"); bit 3 a QZNODE.DAT is there;
//           bit 4 SHIP.QZ is stamped with today (no daily run without
//           arguments); bit 5 players, thumpers, prisoners and messages in
//           the game (else a new game); bit 6 a news log long enough to be
//           cut (else empty); bit 7 no SHIP.QZ
//   bytes 1-6  the clock: year 1985 + b % 110, month, day, hour, minute,
//           second (each reduced into its range)
//   byte 7  the number of scripted dice, then two bytes (little end first)
//           for each; a die of range n gives 1 + value % n; once they are
//           used up the generator's fixed-seed draws follow
//   then edits until the input ends: one byte, the file (low four bits,
//   modulo 14) and the kind (high four bits, modulo 8), and the kind's
//   operands (numbers little end first; a missing file counts as empty,
//   and any edit but a drop makes it):
//     0 record, offset in record (2), length (1), bytes: overwrite
//     1 offset (3), length (1), bytes: overwrite
//     2 offset (3): cut the file there
//     3 drop the file
//     4 count (3), byte: append count % 200000 copies
//     5 offset (3), length (2), byte: fill
//     6 line (1), length (1), bytes: replace one line of a text (the other
//       files: as 0)
//     7 length (2), bytes: the whole content (creates a missing file)
//   Offsets are taken modulo the file's length + 1; overwrites and fills
//   may lengthen the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "gamedata/game_records.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "halts/halts.h"
#include "maint/driver.h"
#include "maint/exit_report.h"
#include "maint/run_state.h"

namespace {

using qz::fuzz::Describe;
using qz::fuzz::Env;
using qz::fuzz::Hex;

constexpr size_t kMaxDraws = 1000;
constexpr uint8_t kPrisonX = 10, kPrisonY = 12;  // on level 3
constexpr const char* kBaseName = "ZAVERUS";

// The files of the game, in the order the edits number them.
constexpr int kFileCount = 14;
constexpr int kConfig = 0, kFirstMap = 1, kFrontier = 12, kNode = 13;
const char* const kNames[kFileCount] = {
    "QZCONFIG.DAT", "ZAVERUS.MP1", "ZAVERUS.MP2", "ZAVERUS.MP3", "ZAVERUS.MP4",
    "ZAVERUS.MP5",  "USERFILE.QZ", "NUKEM.QZ",    "SHIP.QZ",     "PRISON.QZ",
    "INFORM.QZ",    "MESSAGES.QZ", "FRONTIER.QZ", "QZNODE.DAT",
};

uint32_t RecordSizeOf(int file) {
  if (file >= kFirstMap && file < kFirstMap + qz::kMapLevels) return qz::kMapWidth;  // one row
  if (const qz::DataFileLayout* l = qz::FindDataFileLayout(kNames[file])) return l->RecordSize;
  return 1;
}

bool IsText(int file) { return file == kConfig || file == kFrontier || file == kNode; }

template <size_t N>
std::string AsString(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// ---------------------------------------------------------------- input

class Input {
 public:
  Input(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool Empty() const { return at_ >= n_; }
  uint8_t Byte() { return at_ < n_ ? d_[at_++] : 0; }
  uint32_t Number(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t{Byte()} << (8 * i);
    return v;
  }
  std::string Bytes(size_t want) {
    const size_t n = std::min(want, n_ - std::min(at_, n_));
    std::string out(reinterpret_cast<const char*>(d_ + at_), n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t at_ = 0;
};

// Dice from the input: each scripted value is reduced into the range of the
// draw it meets, then handed to ScriptedRandom, which records the draw.
class InputDice final : public qz::ScriptedRandom {
 public:
  explicit InputDice(std::vector<uint16_t> values) : values_(std::move(values)) {}
  uint16_t Next(uint16_t n) override {
    if (next_ < values_.size()) {
      const uint16_t top = n == 0 ? 1 : n;
      Push(static_cast<uint16_t>(1 + values_[next_++] % top));
    }
    return ScriptedRandom::Next(n);
  }

 private:
  std::vector<uint16_t> values_;
  size_t next_ = 0;
};

// ---------------------------------------------------------------- the game

std::string ConfigText(bool multiNode) {
  const char* lines[] = {"D",           "4",          "ZZEXON",
                         "ZZEXLIA",     "30",         kBaseName,
                         "32",          "N",          multiNode ? "Y" : "N",
                         "SYSOP",       "UNKNOWN",    "0",
                         "TOPTENC.BUL", "TOPTENA.BUL"};
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

std::string MapLevelBytes(int level) {
  std::string bytes(qz::kMapCells, '\x02');
  for (int y = 1; y <= qz::kMapHeight; ++y) {
    for (int x = 1; x <= qz::kMapWidth; ++x) {
      if (x == 1 || y == 1 || x == qz::kMapWidth || y == qz::kMapHeight)
        bytes[qz::CellIndex(x, y)] = static_cast<char>(qz::kNoCycloneCode);
    }
  }
  if (level == 3) bytes[qz::CellIndex(kPrisonX, kPrisonY)] = static_cast<char>(qz::kPrisonCode);
  // A little rough ground on the others, so cyclones sometimes miss.
  if (level != 3) {
    for (int k = 0; k < 40; ++k)
      bytes[(k * 37 + level * 11) % bytes.size()] = static_cast<char>(qz::kNoCycloneCode);
  }
  return bytes;
}

qz::PlayerRecord Named(std::string_view name, uint8_t level, int16_t hp) {
  qz::PlayerRecord r = qz::NewGamePlayerRecord();
  r.Name = name;
  r.Level = level;
  r.HitPoints = hp;
  return r;
}

std::string UserFile(bool populated, int16_t today) {
  std::vector<qz::PlayerRecord> slots(qz::kPlayerRecords, qz::NewGamePlayerRecord());
  if (populated) {
    slots[1] = qz::SysopPlayerRecord("ZZEXON", "SYSOP", "SECRET");
    slots[1].SetLastPlayDay(today);
    // Rich, on no map, level 5: robbed, kidnapped, paid interest, a loan.
    slots[2] = Named("RICH ONE", 5, 30);
    slots[2].BankBalance = 120000;
    slots[2].LoanBalance = 7000;
    slots[2].LoanDay = static_cast<int16_t>(today - 2);
    slots[2].SetLastPlayDay(today);
    // A body lying on level 2 for ten days: swept away.
    slots[3] = Named("OLD BODY", 3, 0);
    slots[3].MapLevel = 2, slots[3].MapX = 5, slots[3].MapY = 6;
    slots[3].SetLastPlayDay(static_cast<int16_t>(today - 10));
    // A fresh body: left lying.
    slots[4] = Named("NEW BODY", 2, -3);
    slots[4].MapLevel = 4, slots[4].MapX = 8, slots[4].MapY = 9;
    slots[4].SetLastPlayDay(static_cast<int16_t>(today - 1));
    // A good escaper with an old loan.
    slots[5] = Named("QUICK", 6, 25);
    slots[5].EscapeSkill = 150;
    slots[5].BankBalance = 40000;
    slots[5].LoanBalance = 900;
    slots[5].LoanDay = static_cast<int16_t>(today - 9);
    slots[5].SetLastPlayDay(today);
    // In the prison already.
    slots[7] = Named("PRISONER", 4, 10);
    slots[7].InPrison = 1, slots[7].MapLevel = 7, slots[7].MapX = kPrisonX,
    slots[7].MapY = kPrisonY;
    slots[8] = Named("LOW", 1, 5);
  }
  std::string out;
  out.reserve(qz::kPlayerRecords * qz::kPlayerRecordSize);
  for (const auto& r : slots) out += AsString(qz::EncodePlayerRecord(r));
  return out;
}

std::string NukemFile(bool populated) {
  std::array<qz::NukemSlot, qz::kNukemRecords> t{};
  t[0] = qz::NewGameNukemRecord(12, 15, 2);
  if (populated) {
    t[1] = {qz::kThumperStanding, 20, 24, 1};
    t[2] = {qz::kThumperStanding, 13, 16, 2};
    t[3] = {0, 20, 20, 5};
    t[4] = {qz::kThumperStanding, 22, 27, 5};
  }
  std::string out;
  for (const auto& s : t) out += AsString(qz::EncodeNukemSlot(s));
  return out;
}

std::string ShipFile(uint8_t lastDay) {
  qz::ShipState s;
  s.Cyclone1X = 5, s.Cyclone1Y = 6, s.Cyclone1Level = 1;
  s.Cyclone2X = 7, s.Cyclone2Y = 8, s.Cyclone2Level = 5;
  s.ShipX = 9, s.ShipY = 10, s.OracleMood = 3, s.LastMaintDay = lastDay;
  return AsString(qz::EncodeShipState(s));
}

std::string PrisonFile(bool populated, int16_t today) {
  std::string out(qz::kPrisonCellSize, '\0');
  for (uint32_t n = 1; n <= qz::kPrisonCells; ++n) {
    qz::PrisonCell c = qz::NewGamePrisonCell(n);
    if (populated && n == 1) {
      c.Prisoner.Set("PRISONER");
      c.ReleaseDay = static_cast<int16_t>(today + 3);
    }
    out += AsString(qz::EncodePrisonCell(c));
  }
  return out;
}

std::string InformFile() {
  std::string out;
  for (uint32_t i = 0; i < qz::kInformRecords; ++i)
    out += AsString(qz::EncodeInformRecord(qz::NewGameInformRecord()));
  return out;
}

std::string MessagesFile(bool populated) {
  std::string out(qz::kMessageRecordSize, '\0');
  for (uint32_t i = 1; i < qz::kMessageRecords; ++i) {
    qz::MessageRecord m = qz::NewGameMessageRecord();
    if (populated && i <= 3) {
      m.Stamp.Set("3/4/90  8:15");
      m.From.Set("ZZEXON");
      m.To.Set("ALL");
      m.Lines[0].Set("Hello");
    }
    out += AsString(qz::EncodeMessageRecord(m));
  }
  return out;
}

std::string FrontierFile(bool longLog) {
  if (!longLog) return {};
  std::string out;
  for (int i = 0; i < 130; ++i) out += "  line " + std::to_string(i) + " of the news\r\n";
  return out;
}

// The files that do not depend on the date, made once.
struct BaseFiles {
  std::string Maps[5];
  std::string Inform;
  std::string Messages[2];
  std::string Nukem[2];
  std::string Frontier[2];
};

const BaseFiles& Base() {
  static const BaseFiles base = [] {
    BaseFiles b;
    for (int level = 1; level <= 5; ++level) b.Maps[level - 1] = MapLevelBytes(level);
    b.Inform = InformFile();
    for (int i = 0; i < 2; ++i) {
      b.Messages[i] = MessagesFile(i == 1);
      b.Nukem[i] = NukemFile(i == 1);
      b.Frontier[i] = FrontierFile(i == 1);
    }
    return b;
  }();
  return base;
}

// ---------------------------------------------------------------- edits

using Dir = std::map<int, std::string>;  // file index -> content; absent when missing

size_t Mod(uint32_t v, size_t n) { return n == 0 ? 0 : v % n; }

void Overwrite(std::string& f, size_t at, const std::string& bytes) {
  if (f.size() < at + bytes.size()) f.resize(at + bytes.size(), '\0');
  f.replace(at, bytes.size(), bytes);
}

void ReplaceLine(std::string& f, size_t line, const std::string& text) {
  // Lines end with LF (a CR before it belongs to the line end).
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) {
    const size_t lf = f.find('\n', start);
    if (lf == std::string::npos) {
      f += "\r\n";
      start = f.size();
    } else {
      start = lf + 1;
    }
  }
  size_t end = f.find('\n', start);
  if (end == std::string::npos) {
    end = f.size();
  } else if (end > start && f[end - 1] == '\r') {
    --end;
  }
  f.replace(start, end - start, text);
  if (start + text.size() == f.size()) f += "\r\n";
}

void ApplyEdits(Input& in, Dir& dir) {
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    const int file = (op & 15) % kFileCount;
    const int kind = (op >> 4) % 8;
    std::string& f = dir[file];  // every edit but a drop makes a missing file
    const uint32_t recordSize = RecordSizeOf(file);
    switch (kind) {
      case 6:
        if (IsText(file)) {
          const size_t line = in.Byte() % 20;
          const std::string text = in.Bytes(in.Byte());
          ReplaceLine(f, line, text);
          break;
        }
        [[fallthrough]];
      case 0: {
        const uint32_t record = in.Byte();
        const size_t offset = in.Number(2) % recordSize;
        const std::string bytes = in.Bytes(in.Byte());
        Overwrite(f, size_t{record} * recordSize + offset, bytes);
        break;
      }
      case 1: {
        const size_t at = Mod(in.Number(3), f.size() + 1);
        Overwrite(f, at, in.Bytes(in.Byte()));
        break;
      }
      case 2: f.resize(Mod(in.Number(3), f.size() + 1)); break;
      case 3: dir.erase(file); break;
      case 4: {
        const size_t count = in.Number(3) % 200000;
        f.append(count, static_cast<char>(in.Byte()));
        break;
      }
      case 5: {
        const size_t at = Mod(in.Number(3), f.size() + 1);
        const size_t length = in.Number(2);
        Overwrite(f, at, std::string(length, static_cast<char>(in.Byte())));
        break;
      }
      case 7: f = in.Bytes(in.Number(2)); break;
    }
  }
}

// ---------------------------------------------------------------- checks

// The file as it was before the run (from the directory the input made).
std::optional<std::string> Before(const Dir& dir, int file) {
  auto it = dir.find(file);
  if (it == dir.end()) return std::nullopt;
  return it->second;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Args(const std::vector<std::string>& args) {
  std::string out = "args [";
  for (size_t i = 0; i < args.size(); ++i) out += (i ? " " : "") + args[i];
  return out + "]";
}

// Counts of the ends, shown at exit with QZ_FUZZ_MAINT_STATS=1
// (QZ_FUZZ_MAINT_SHOW=1 shows each run's end and news log).
struct Stats {
  std::map<std::string, uint64_t> Ends;
  uint64_t Runs = 0, Daily = 0;
  ~Stats() {
    if (!std::getenv("QZ_FUZZ_MAINT_STATS")) return;
    std::fprintf(stderr, "maint_run: %llu runs, %llu daily\n",
                 static_cast<unsigned long long>(Runs), static_cast<unsigned long long>(Daily));
    for (const auto& [k, n] : Ends)
      std::fprintf(stderr, "  %-28s %llu\n", k.c_str(), static_cast<unsigned long long>(n));
  }
};
Stats stats;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return -1;
  Input in(data, size);
  const uint8_t flags = in.Byte();
  qz::ClockReading start;
  start.Year = static_cast<uint16_t>(1985 + in.Byte() % 110);
  start.Month = static_cast<uint16_t>(1 + in.Byte() % 12);
  start.Day = static_cast<uint16_t>(
      1 + in.Byte() % static_cast<unsigned>(qz::SystemMonthLength(start.Year, start.Month)));
  start.Hour = static_cast<uint16_t>(in.Byte() % 24);
  start.Minute = static_cast<uint16_t>(in.Byte() % 60);
  start.Second = static_cast<uint16_t>(in.Byte() % 60);
  start.Weekday = qz::CalendarWeekday(start.Year, start.Month, start.Day);
  std::vector<uint16_t> dice(in.Byte());
  for (auto& d : dice) d = static_cast<uint16_t>(in.Number(2));

  std::vector<std::string> args;
  switch (flags & 3) {
    case 0: break;
    case 1: args = {"X"}; break;
    case 2: args = {"X", "DEBUG"}; break;
    case 3: args = {"X", "debug"}; break;
  }
  const bool multiNode = flags & 4;
  const bool populated = flags & 32;

  // 0 for a date the day count cannot hold: the run will halt with 6.
  const int16_t today = qz::DayNumberOf(start.Year, start.Month, start.Day).value_or(0);

  const BaseFiles& base = Base();
  Dir dir;
  dir[kConfig] = ConfigText(multiNode);
  for (int level = 1; level <= qz::kMapLevels; ++level)
    dir[kFirstMap + level - 1] = base.Maps[level - 1];
  dir[6] = UserFile(populated, today);
  dir[7] = base.Nukem[populated];
  if (!(flags & 128))
    dir[8] = ShipFile(static_cast<uint8_t>(flags & 16 ? start.Day : start.Day % 31 + 1));
  dir[9] = PrisonFile(populated, today);
  dir[10] = base.Inform;
  dir[11] = base.Messages[populated];
  dir[kFrontier] = base.Frontier[(flags & 64) != 0];
  if (flags & 8) dir[kNode] = "Krathmor is locking the door.\r\n";
  ApplyEdits(in, dir);

  Env& env = Env::Get();
  env.Clear();
  for (const auto& [file, bytes] : dir) env.Put(kNames[file], bytes);

  qz::VirtualClock clock(start);
  InputDice random(dice);
  qz::Screen screen;
  qz::ScriptedKeyboard keys;
  qz::Platform p{env.P().files, clock, random, screen, keys};

  const std::string what =
      Args(args) + ", input " + Hex(std::string(reinterpret_cast<const char*>(data), size), 96);

  qz::MaintRun run(p);
  run.Args = args;
  const qz::RunEnd end = qz::RunMaintenanceToEnd(run);
  QZ_FUZZ_CHECK(!qz::IsProgramFault(end),
                "the run raised an exception: " + end.Detail + "; " + what);
  int status = -1;
  try {
    status = qz::ReportMaintenanceEnd(run, end).Status;
  } catch (const qz::RunEnd& e) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   "ExitReport raised " + Describe(e) + " after " + Describe(end) + "; " + what);
  } catch (const std::exception& e) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   std::string("ExitReport raised an exception: ") + e.what() + "; " + what);
  }
  const std::string ending = Describe(end) + "; " + what;

  // The end and the status.
  if (end.Kind == qz::EndKind::Halt) {
    const uint16_t c = end.Code;
    QZ_FUZZ_CHECK(
        c == 0 || (c >= 1 && c <= 4) || c == 6 || c == 19 || c == 26 || c == 28 || c == 30,
        "an unexpected halt: " + ending);
  } else {
    QZ_FUZZ_CHECK(end.Kind == qz::EndKind::RunTimeError,
                  "an end that is neither a halt nor a run-time error: " + ending);
  }
  QZ_FUZZ_CHECK(status == (end.Code & 0xFF),
                "ExitReport gave " + std::to_string(status) + " for " + ending);

  const bool hadConfig = dir.count(kConfig) != 0;
  const bool hadNode = dir.count(kNode) != 0;
  const bool halted = end.Kind == qz::EndKind::Halt;
  QZ_FUZZ_CHECK((halted && end.Code == qz::kHaltConfigMissing) == !hadConfig,
                "halt 1 and a missing QZCONFIG.DAT do not go together: " + ending);
  if (halted && end.Code == qz::kHaltOtherNode)
    QZ_FUZZ_CHECK(hadNode && run.Lock.MultiNode, "halt 26 without another node's lock: " + ending);

  // Bounded.
  QZ_FUZZ_CHECK(random.Requests().size() <= kMaxDraws,
                std::to_string(random.Requests().size()) + " dice drawn: " + ending);

  QZ_FUZZ_CHECK(env.OpenHandles() == 0,
                std::to_string(env.OpenHandles()) + " file(s) left open: " + ending);

  for (const std::string& name : env.Names()) {
    QZ_FUZZ_CHECK(!EndsWith(name, ".$$$"), "temporary file " + name + " left: " + ending);
  }

  // A file the run could not open or read is as it was.
  if (end.Kind == qz::EndKind::RunTimeError) {
    const auto op = static_cast<qz::FileOp>(end.Place.Segment & 0xFF);
    const uint8_t code = static_cast<uint8_t>(end.Place.Segment >> 8);
    if ((op == qz::FileOp::Open || op == qz::FileOp::Read) && code != 0) {
      for (int f = 0; f < kFileCount; ++f) {
        if (qz::FileCodeOf(kNames[f]) != code) continue;
        const auto was = Before(dir, f);
        const auto is = env.Read(kNames[f]);
        QZ_FUZZ_CHECK(was == is, std::string(kNames[f]) + " could not be read, yet it changed (" +
                                     (was ? std::to_string(was->size()) : std::string("missing")) +
                                     " -> " +
                                     (is ? std::to_string(is->size()) : std::string("missing")) +
                                     " bytes): " + ending);
      }
    }
  }

  // What the run only reads.
  for (int f = kConfig; f < kFirstMap + qz::kMapLevels; ++f) {
    QZ_FUZZ_CHECK(Before(dir, f) == env.Read(kNames[f]),
                  std::string(kNames[f]) + " changed: " + ending);
  }

  // The node lock.
  const auto nodeAfter = env.Read(qz::kNodeLockFile);
  if (hadNode) {
    QZ_FUZZ_CHECK(nodeAfter == Before(dir, kNode), "another node's QZNODE.DAT changed: " + ending);
  } else {
    QZ_FUZZ_CHECK(!nodeAfter.has_value(), "QZNODE.DAT left behind: " + ending);
  }

  if (std::getenv("QZ_FUZZ_MAINT_SHOW")) {
    std::fprintf(stderr,
                 "end: %s\n%zu dice drawn, %llu ms of pauses\nFRONTIER.QZ after the run:\n%s\n",
                 ending.c_str(), random.Requests().size(),
                 static_cast<unsigned long long>(clock.TotalPausedMs()),
                 env.Read(qz::kFrontierFile).value_or("(missing)").c_str());
  }
  ++stats.Runs;
  stats.Daily += run.DailyDue ? 1 : 0;
  ++stats.Ends[(halted ? "halt " : "error ") + std::to_string(end.Code) +
               (halted ? std::string()
                       : " file " + std::to_string(end.Place.Segment >> 8) + " op " +
                             std::to_string(end.Place.Segment & 0xFF))];
  return 0;
}
