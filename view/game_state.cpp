// Reading the game directory for QZVIEW: every file once, for reading only.
#include "view/game_state.h"

#include <algorithm>

#include "gamedata/config_file.h"
#include "gamedata/dos_text.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "halts/halts.h"
#include "platform/errors.h"

namespace qz {

namespace {

// The configuration and the news log are plain text with no layout to give their size, so each
// gets a fixed cap, here 65,536 bytes. Bytes past a cap are not read, and ChangedWhileRead allows
// for that.
constexpr uint64_t kConfigLimit = uint64_t{64} * 1024;
constexpr uint64_t kFrontierLimit = uint64_t{8} * 1024 * 1024;
constexpr size_t kLineKeep = 255;  // characters of a text line kept for showing

// Closes the handle however the read ends.
class OpenedForReading {
 public:
  // If Open throws, the object was never built, so its destructor does not run and there is no
  // handle to close.
  OpenedForReading(Files& files, std::string_view name)
      : files_(files), handle_(files.Open(name, OpenMode::ReadOnly)) {}
  ~OpenedForReading() {
    // The handle is still open here only when something threw before Close. A destructor must not
    // throw while another error is on its way up, hence the quiet close.
    if (handle_.IsOpen()) files_.CloseQuietly(handle_);
  }
  // A copy would close the same handle a second time.
  OpenedForReading(const OpenedForReading&) = delete;
  OpenedForReading& operator=(const OpenedForReading&) = delete;
  [[nodiscard]] FileHandle Handle() const { return handle_; }
  // The handle is cleared before files_.Close runs, so if that call throws, the destructor does
  // not try to close it again, while the error still reaches ReadFileOnce.
  void Close() {
    const FileHandle h = handle_;
    handle_ = {};
    files_.Close(h);
  }

 private:
  Files& files_;
  FileHandle handle_;
};

// A name without a layout gives 0, which makes ReadFileOnce take the length but read no bytes.
uint64_t LayoutSizeOf(std::string_view name) {
  const DataFileLayout* layout = FindDataFileLayout(name);
  return layout ? layout->FileSize() : 0;
}

// Record n lies at n * size, and decoding stops at the first record the bytes do not hold whole.
// With size 10, 35 bytes and first 1, records 1 and 2 come out; record 3 would need 40 bytes. The
// result therefore has no gaps.
template <typename R, typename Decode>
std::vector<Numbered<R>> DecodeRecords(const FileRead& f, size_t size, uint32_t first,
                                       uint32_t last, Decode decode) {
  std::vector<Numbered<R>> out;
  for (uint32_t n = first; n <= last; ++n) {
    const size_t at = size_t{n} * size;
    if (at + size > f.Bytes.size()) break;
    out.push_back({n, decode(std::span<const uint8_t>(f.Bytes.data() + at, size))});
  }
  return out;
}

}  // namespace

// Hitting the limit is no change: with Size 1000 and Limit 750, 750 bytes are complete and 700 are
// too few. A limit of 0 leaves only the two lengths to compare.
bool FileRead::ChangedWhileRead() const {
  if (!Readable()) return false;
  return SizeAfter != Size || Bytes.size() < std::min(Size, Limit);
}

FileRead ReadFileOnce(Platform& p, std::string_view name, uint64_t limit) {
  FileRead f;
  f.Name = std::string(name);
  f.Limit = limit;
  try {
    OpenedForReading file(p.files, name);
    f.Exists = true;
    f.Size = p.files.Length(file.Handle());
    // The smaller of length and limit is taken before the cast, so a huge file cannot ask for a
    // huge buffer.
    f.Bytes.resize(static_cast<size_t>(std::min(f.Size, limit)));
    // The second resize cuts the buffer to the count ReadSome returned, so later size checks see
    // only bytes that really came.
    if (!f.Bytes.empty()) f.Bytes.resize(p.files.ReadSome(file.Handle(), 0, f.Bytes));
    f.SizeAfter = p.files.Length(file.Handle());
    file.Close();
  } catch (const RunEnd& end) {
    if (end.Kind != EndKind::RunTimeError) throw;
    // Exists is still false only when Open itself threw. Any code but file-not-found then means
    // the file is there but could not be opened, so it is marked as existing with its failure.
    if (!f.Exists && end.Code == kErrFileNotFound) return f;  // simply not there
    f.Exists = true;
    f.Failure = end;
  }
  return f;
}

// The pointers lead into Slots, so they hold only as long as this GameState lives and its Slots
// are left unchanged.
std::vector<const PlayerSlot*> GameState::Players() const {
  std::vector<const PlayerSlot*> out;
  for (const PlayerSlot& s : Slots)
    if (SlotInUse(s.Record)) out.push_back(&s);
  return out;
}

// Searches by slot number, not by index: Slots begins with kFirstPlayerSlot. The result is null
// for a slot the file did not hold whole.
const PlayerSlot* GameState::PlayerInSlot(uint32_t slot) const {
  for (const PlayerSlot& s : Slots)
    if (s.Slot == slot) return &s;
  return nullptr;
}

// Numbers below 1 or past the end give an empty string, on which ConfigRead can still take its
// substr.
std::string GameState::ConfigLine(int n) const {
  if (n < 1 || static_cast<size_t>(n) > ConfigLines.size()) return {};
  return ConfigLines[static_cast<size_t>(n - 1)];
}

// Files are read one after another, and what is derived from each is filled in right after it.
// Run-time errors stay in the FileRead or MaintConfigEnd, so one bad file does not stop the rest;
// a stop signal passes through to the caller.
GameState LoadGame(Platform& p) {
  GameState g;
  g.Now = p.clock.Now();
  g.Today = DayNumberOf(g.Now.Year, g.Now.Month, g.Now.Day);

  // The configuration: its lines, and how the maintenance program would take it.
  g.ConfigFile = ReadFileOnce(p, kConfigFileName, kConfigLimit);
  if (g.ConfigFile.Readable()) g.ConfigLines = SplitDosText(g.ConfigFile.Bytes, kLineKeep);
  try {
    const MaintConfigReading reading = ReadMaintConfig(p);
    if (const uint16_t halt = HaltOfConfigReading(reading); halt != kHaltComplete)
      g.MaintConfigEnd = RunEnd{EndKind::Halt, halt, {}, {}};
  } catch (const RunEnd& end) {
    if (end.Kind != EndKind::RunTimeError) throw;
    g.MaintConfigEnd = end;
  }
  if (g.ConfigFile.Readable()) {
    g.MapBaseName = g.ConfigRead(kConfigMapBaseName);
  } else {
    // The default name stands in only when the file cannot be read. A readable file with too few
    // lines gives an empty name, and MapBaseNameAssumed stays false.
    g.MapBaseName = std::string(kDefaultMapBaseName);
    g.MapBaseNameAssumed = true;
  }

  g.UserFile = ReadFileOnce(p, kUserFile, LayoutSizeOf(kUserFile));
  for (uint32_t slot = kFirstPlayerSlot; slot <= kLastPlayerSlot; ++slot) {
    const size_t at = size_t{slot} * kPlayerRecordSize;
    if (at + kPlayerRecordSize > g.UserFile.Bytes.size()) break;
    PlayerSlot s;
    s.Slot = slot;
    std::copy_n(g.UserFile.Bytes.begin() + static_cast<std::ptrdiff_t>(at), kPlayerRecordSize,
                s.Raw.begin());
    s.Record = DecodePlayerRecord(s.Raw);
    g.Slots.push_back(s);
  }

  // The record numbers can be dropped here: decoding starts at 0 and leaves no gaps, so the index
  // in Nukem is the record number.
  g.NukemFile = ReadFileOnce(p, kNukemFile, LayoutSizeOf(kNukemFile));
  for (const auto& n :
       DecodeRecords<NukemSlot>(g.NukemFile, kNukemSlotSize, 0, kNukemRecords - 1, DecodeNukemSlot))
    g.Nukem.push_back(n.Record);

  g.ShipFile = ReadFileOnce(p, kShipFile, kShipStateSize);
  if (g.ShipFile.Bytes.size() >= kShipStateSize)
    g.Ship = DecodeShipState(std::span<const uint8_t>(g.ShipFile.Bytes.data(), kShipStateSize));

  g.PrisonFile = ReadFileOnce(p, kPrisonFile, LayoutSizeOf(kPrisonFile));
  g.Cells =
      DecodeRecords<PrisonCell>(g.PrisonFile, kPrisonCellSize, 1, kPrisonCells, DecodePrisonCell);

  g.InformFile = ReadFileOnce(p, kInformFile, LayoutSizeOf(kInformFile));
  // Record 0 is no notice: its Kind byte holds the slot the next notice will take. Notices
  // therefore start at record 1.
  if (g.InformFile.Bytes.size() >= kInformRecordSize)
    g.InformNextSlot =
        DecodeInformRecord(std::span<const uint8_t>(g.InformFile.Bytes.data(), kInformRecordSize))
            .Kind;
  g.Notices = DecodeRecords<InformRecord>(g.InformFile, kInformRecordSize, 1, kInformRecords - 1,
                                          DecodeInformRecord);

  g.MessagesFile = ReadFileOnce(p, kMessagesFile, LayoutSizeOf(kMessagesFile));
  g.Messages = DecodeRecords<MessageRecord>(g.MessagesFile, kMessageRecordSize, 1,
                                            kMessageRecords - 1, DecodeMessageRecord);

  for (std::string_view name :
       {kBasesFile, kTeamsFile, kItemsFile, kFameFile, kKrathmorFile, kEmail1File, kEmail2File})
    g.GameOnlyFiles.push_back(ReadFileOnce(p, name, 0));

  g.FrontierFile = ReadFileOnce(p, kFrontierFile, kFrontierLimit);
  if (g.FrontierFile.Readable())
    g.NewsLines = SplitDosText(g.FrontierFile.Bytes, kLineKeep, &g.NewsCtrlZAt);

  for (int i = 1; i <= kPrisonMapIndex; ++i) {
    MapState& m = g.Maps[static_cast<size_t>(i - 1)];
    m.Index = i;
    m.FileName =
        i == kPrisonMapIndex ? std::string(kPrisonMapFile) : MapLevelFileName(g.MapBaseName, i);
    m.File = ReadFileOnce(p, m.FileName, kMapCells);
    m.CellsInFile = m.File.Bytes.size();
    // The read limit of kMapCells keeps k inside the grid. Cells past a short file's end keep the
    // grid's initial 0, and CellsInFile tells those from real zeros.
    for (size_t k = 0; k < m.CellsInFile; ++k) {
      const MapCell cell = CellOf(k);
      m.Grid.At(cell.X, cell.Y) = m.File.Bytes[k];
    }
    for (size_t k = 0; k < m.CellsInFile && !m.PrisonCell; ++k) {
      if (m.File.Bytes[k] != kPrisonCode) continue;
      const MapCell cell = CellOf(k);
      m.PrisonCell = std::array<uint8_t, 2>{cell.X, cell.Y};
    }
  }

  // These pointers lead into g, so nothing may be added to GameOnlyFiles until the loop below has
  // used them.
  std::vector<const FileRead*> written = {&g.ConfigFile, &g.UserFile,   &g.NukemFile,   &g.ShipFile,
                                          &g.PrisonFile, &g.InformFile, &g.MessagesFile};
  for (const FileRead& f : g.GameOnlyFiles) written.push_back(&f);
  written.push_back(&g.FrontierFile);
  for (int i = 1; i <= kMapLevels; ++i) written.push_back(&g.Map(i).File);
  for (const FileRead* f : written)
    if (f->Readable()) g.WriteRights.push_back({f->Name, p.files.AccessRefused(f->Name, true)});
  g.CreateRefused = p.files.CreateRefused(kConfigFileName);

  g.LockFile = ReadFileOnce(p, kNodeLockFile, 0);
  if (g.LockFile.Exists) g.LockSince = ReadingOfText(p.files.LastWrittenText(kNodeLockFile));
  if (g.LockFile.Exists) {
    // Unlike the reads above, only a signal passes on from here; every other kind of end leaves
    // the holder unknown.
    try {
      g.NodeLock = InspectNodeLock(p.files);
    } catch (const RunEnd& e) {
      // Who holds it cannot be told: it is reported by its time alone.
      if (e.Kind == EndKind::Signalled) throw;
      g.NodeLock = {};
    }
  }
  g.Journal = InspectJournal(p.files);
  return g;
}

// Walks the 100 slots as a ring from the next one to be overwritten. With InformNextSlot 4, i = 0
// gives slot 4, i = 96 gives slot 100, i = 97 wraps to slot 1 and i = 99 ends at slot 3.
std::vector<const Numbered<InformRecord>*> NoticesOldestFirst(const GameState& g) {
  // One element more than the slots, so that a slot number is its own index; element 0 stays null.
  std::array<const Numbered<InformRecord>*, 101> bySlot{};
  for (const auto& n : g.Notices)
    if (n.Number >= 1 && n.Number <= 100) bySlot[n.Number] = &n;
  uint32_t start = g.InformNextSlot.value_or(1);
  // The byte from the file can be 0 or above 100; the walk then starts at slot 1, which also keeps
  // start - 1 from wrapping below zero.
  if (start < 1 || start > 100) start = 1;
  std::vector<const Numbered<InformRecord>*> out;
  for (uint32_t i = 0; i < 100; ++i) {
    const auto* n = bySlot[(start - 1 + i) % 100 + 1];
    if (!n) continue;
    const InformRecord& r = n->Record;
    if (r.Recipient.Empty() && r.ValueText.Empty() && r.Text.Empty() && r.Stamp.Empty()) continue;
    out.push_back(n);
  }
  return out;
}

std::optional<ClockReading> ReadingOfText(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  // A character that is no digit gives -1, which the range checks below turn down for each of the
  // six parts.
  auto number = [&](size_t at, size_t n) -> int {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60)
    return std::nullopt;
  ClockReading r;
  r.Year = static_cast<uint16_t>(year), r.Month = static_cast<uint16_t>(month),
  r.Day = static_cast<uint16_t>(day);
  r.Hour = static_cast<uint16_t>(hour), r.Minute = static_cast<uint16_t>(minute),
  r.Second = static_cast<uint16_t>(second);
  r.Weekday = CalendarWeekday(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return r;
}

int64_t SecondsBetween(const ClockReading& from, const ClockReading& to) {
  // Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
  auto days = [](int y, unsigned m, unsigned d) -> int64_t {
    // January and February count as the end of the year before, which puts the leap day last in
    // the counted year.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off first to round negative years down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const int mp = static_cast<int>(m) + (m > 2 ? -3 : 9);
    // Days before the month, counted from March: April has mp 1, giving 155 / 5 = 31, and May has
    // mp 2, giving 308 / 5 = 61.
    const unsigned doy = static_cast<unsigned>((153 * mp + 2) / 5) + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and doe is 135080;
    // together they make 719468, so the result is 0.
    return int64_t{era} * 146097 + static_cast<int64_t>(doe) - 719468;
  };
  auto seconds = [&](const ClockReading& r) {
    return days(r.Year, r.Month, r.Day) * 86400 + int64_t{r.Hour} * 3600 + int64_t{r.Minute} * 60 +
           r.Second;
  };
  return seconds(to) - seconds(from);
}

}  // namespace qz
