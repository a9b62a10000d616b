/*
 * Copies the game's files into dated folders, checks and lists those folders, removes old ones and
 * puts one back. Taking a snapshot has two steps that share a SnapshotInProgress: BeginSnapshot
 * writes the copies and a manifest into a folder with the part suffix and leaves the handles open,
 * then FinishSnapshot flushes and closes them, renames the folder to its final name and only then
 * removes older snapshots. The manifest's sizes and CRCs are what CheckSnapshot, and through it
 * ApplySnapshot, judges a folder by. A RunEnd while taking one becomes a warning in the result,
 * except for a signal or ended input, which pass on to the caller.
 */
#include "snapshot/snapshot.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "gamedata/config_file.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "platform/text.h"
#include "transaction/journal.h"

namespace qz {

namespace {

// DecodeManifest wants exactly this as the first line, so with another text here the snapshots
// already on disk would count as damaged.
constexpr std::string_view kManifestTitle = "Krathmor snapshot";
constexpr std::string_view kDefaultMaps = "ZAVERUS";
constexpr size_t kChunk = size_t{64} * 1024;

// The data files, in the order of their name table.
constexpr std::array<std::string_view, 14> kDataFiles = {
    kBasesFile,    kEmail1File, kEmail2File,   kFameFile,   kFrontierFile, kInformFile, kItemsFile,
    kMessagesFile, kNukemFile,  kKrathmorFile, kPrisonFile, kShipFile,     kTeamsFile,  kUserFile,
};
// The game's own files, which nothing here writes (the required files of
// QZCONFIG's closing check but the maps, and the board's information file).
constexpr std::array<std::string_view, 12> kGameOwnFiles = {
    kMonsterFile,   "DESC.DAT",     "BADNAME.DAT", "CLOGON.TXT", "ALOGON.TXT",   "DEATH.TXT",
    "DISEASES.TXT", "INVNTORY.TXT", "MENUSC.TXT",  "MENUSA.TXT", "USERDOCS.TXT", "BBSINFO.QZ",
};

std::string Join(std::string_view folder, std::string_view name) {
  return std::string(folder) + "/" + std::string(name);
}
std::string InSnapshots(std::string_view name) { return Join(kSnapshotFolder, name); }

// Only a view: the string must outlive it and stay unchanged meanwhile.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Reads at the offset reached so far until a read comes back short. A file of exactly 65536 bytes
// therefore takes a second read, which returns 0.
std::string ReadWhole(Files& files, const std::string& name) {
  const FileHandle h = files.Open(name, OpenMode::ReadOnly);
  std::string out;
  try {
    std::string chunk(kChunk, '\0');
    for (;;) {
      const size_t n = files.ReadSome(
          h, out.size(), std::span<uint8_t>(reinterpret_cast<uint8_t*>(chunk.data()), kChunk));
      out.append(chunk, 0, n);
      if (n < kChunk) break;
    }
  } catch (...) {
    files.CloseQuietly(h);
    throw;
  }
  files.Close(h);
  return out;
}

// Used for the copy in the snapshot and again on restoring, so the player file keeps its narrower
// permissions both ways.
Permissions PermissionsOf(std::string_view name) {
  // The players' passwords: never any permission for others.
  return SameNameIgnoringCase(name, kUserFile) ? Permissions::NoOthers : Permissions::Shared;
}

// Removes a folder of the snapshots and every file in it.
void RemoveSnapshotFolder(Files& files, const std::string& folder) {
  // A folder that is not there is no error. One flat pass is enough, as BeginSnapshot makes no
  // folders inside a snapshot; the folder itself must go last, once it is empty.
  const auto names = files.ListFolder(folder);
  if (!names) return;
  for (const std::string& n : *names) files.Remove(Join(folder, n));
  files.RemoveFolder(folder);
}

std::string TwoDigits(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", n % 100);
  return text;
}

// Lower-case letters only. Since a kind can hold no dash, ParseSnapshotName can cut a number off
// at the first dash it finds.
bool IsKind(std::string_view kind) {
  return !kind.empty() &&
         std::all_of(kind.begin(), kind.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// False for an empty text. The callers ask this before std::stoul and its relatives, which would
// otherwise accept a sign or leading spaces and throw when there is no digit.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes off a leading "PROGRAM: ", because the text is put into a warning that already starts with
// the program's name.
std::string WithoutProgram(std::string line, std::string_view program) {
  const std::string prefix = std::string(program) + ": ";
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  return line;
}

}  // namespace

// The names that a game may have, whether or not the files exist; BeginSnapshot passes over the
// missing ones. The map names depend on the base name in the configuration, with the default used
// when none can be had or it is empty.
std::vector<std::string> GameFileNames(Platform& p) {
  std::vector<std::string> names = {std::string(kConfigFileName)};
  for (std::string_view n : kDataFiles) names.emplace_back(n);
  std::string maps(kDefaultMaps);
  if (const auto base = ReadMapBaseNameForWeather(p); base && !base->empty()) maps = *base;
  for (int level = 1; level <= kMapLevels; ++level) names.push_back(MapLevelFileName(maps, level));
  names.emplace_back("PRISON.MAP");
  for (std::string_view n : kGameOwnFiles) names.emplace_back(n);
  return names;
}

// True for the same names that ApplySnapshot deletes when the snapshot holds no copy of them. The
// configuration, the maps and the game's own files give false and stay where they are.
bool RemovedWhenAbsent(std::string_view name) {
  return std::any_of(kDataFiles.begin(), kDataFiles.end(),
                     [&](std::string_view d) { return SameNameIgnoringCase(d, name); });
}

std::string EncodeManifest(const Manifest& m) {
  std::string text = std::string(kManifestTitle) + "\r\n";
  text += "kind=" + m.Kind + "\r\n";
  text += "taken=" + m.Taken + "\r\n";
  for (const ManifestEntry& e : m.Files) {
    char crc[16];
    // Padded to eight digits, so 0x1f becomes 0000001f; DecodeManifest refuses any other length.
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(e.Crc));
    text += "file=" + e.Name + " " + std::to_string(e.Size) + " " + crc + "\r\n";
  }
  text += "files=" + std::to_string(m.Files.size()) + "\r\n";
  return text;
}

// Accepts lines ended by LF or CRLF and passes over lines it does not know. A line it knows but
// cannot read makes the whole manifest invalid.
std::optional<Manifest> DecodeManifest(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string l(text.substr(at, end - at));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    at = end + 1;
  }
  if (lines.empty() || lines[0] != kManifestTitle) return std::nullopt;
  Manifest m;
  std::optional<size_t> count;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.starts_with("kind=")) m.Kind = l.substr(5);
    if (l.starts_with("taken=")) m.Taken = l.substr(6);
    if (l.starts_with("files=")) {
      if (!AllDigits(l.substr(6))) return std::nullopt;
      count = std::stoul(l.substr(6));
    }
    if (l.starts_with("file=")) {
      const std::string rest = l.substr(5);
      // Split from the right, so a name may contain spaces: "A B.DAT 12 0000001f" has a = 7 and b
      // = 10, which gives the name "A B.DAT" and the size 12. If the only space is the first
      // character, b - 1 wraps round, the search finds that same space again and a == 0 refuses
      // the line.
      const auto b = rest.rfind(' ');
      const auto a = b == std::string::npos ? std::string::npos : rest.rfind(' ', b - 1);
      if (a == std::string::npos || a == 0) return std::nullopt;
      const std::string size = rest.substr(a + 1, b - a - 1), crc = rest.substr(b + 1);
      if (!AllDigits(size) || crc.size() != 8 ||
          crc.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
      m.Files.push_back(ManifestEntry{rest.substr(0, a), std::stoull(size),
                                      static_cast<uint32_t>(std::stoul(crc, nullptr, 16))});
    }
  }
  // The count at the end: a manifest cut short is not one.
  if (!count || *count != m.Files.size()) return std::nullopt;
  return m;
}

// Only the shape is checked, not whether the date exists. "1992-06-10-090500-player" gives the day
// 1992-06-10, the time 09:05:00 and the kind player.
std::optional<SnapshotInfo> ParseSnapshotName(std::string_view name) {
  // YYYY-MM-DD-HHMMSS-kind, or -kind-N for a second one in the same second.
  if (name.size() < 19 || name[4] != '-' || name[7] != '-' || name[10] != '-' || name[17] != '-')
    return std::nullopt;
  if (!AllDigits(name.substr(0, 4)) || !AllDigits(name.substr(5, 2)) ||
      !AllDigits(name.substr(8, 2)) || !AllDigits(name.substr(11, 6)))
    return std::nullopt;
  std::string_view kind = name.substr(18);
  // For "player-2" the part after the dash must be a number, and the kind is then cut to "player",
  // so a second snapshot in one second counts with the others of its kind.
  if (const auto dash = kind.find('-'); dash != std::string_view::npos) {
    if (!AllDigits(kind.substr(dash + 1))) return std::nullopt;
    kind = kind.substr(0, dash);
  }
  if (!IsKind(kind)) return std::nullopt;
  SnapshotInfo s;
  s.Name = std::string(name);
  s.Kind = std::string(kind);
  s.Day = std::string(name.substr(0, 10));
  s.Time = std::string(name.substr(11, 2)) + ":" + std::string(name.substr(13, 2)) + ":" +
           std::string(name.substr(15, 2));
  return s;
}

std::vector<SnapshotInfo> ListSnapshots(Files& files) {
  std::vector<SnapshotInfo> out;
  const auto names = files.ListFolder(kSnapshotFolder);
  if (!names) return out;
  for (const std::string& n : *names)
    if (auto s = ParseSnapshotName(n)) out.push_back(*s);
  // The stamp has a fixed width and runs from year to second, so the order of the names is the
  // order in time. FinishSnapshot depends on the oldest being first.
  std::sort(out.begin(), out.end(),
            [](const SnapshotInfo& a, const SnapshotInfo& b) { return a.Name < b.Name; });
  return out;
}

// Problem keeps the first fault found, and Whole is true only if there was none. Read stays filled
// when the manifest was good but a file was not.
SnapshotCheck CheckSnapshot(Files& files, std::string_view name) {
  SnapshotCheck c;
  const std::string folder = InSnapshots(name);
  const std::string manifest = Join(folder, kManifestFile);
  if (!files.Exists(manifest)) {
    c.Problem = std::string(kManifestFile) + " is missing";
    return c;
  }
  c.Read = DecodeManifest(ReadWhole(files, manifest));
  if (!c.Read) {
    c.Problem = std::string(kManifestFile) + " is damaged or cut short";
    return c;
  }
  for (const ManifestEntry& e : c.Read->Files) {
    const std::string path = Join(folder, e.Name);
    if (!files.Exists(path)) {
      if (c.Problem.empty()) c.Problem = e.Name + " is missing";
      continue;
    }
    const std::string bytes = ReadWhole(files, path);
    c.Bytes += bytes.size();
    // The size was added before this test, so Bytes counts every listed file that is present, even
    // after a fault was found.
    if (!c.Problem.empty()) continue;
    if (bytes.size() != e.Size) {
      c.Problem =
          e.Name + " has " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(e.Size);
    } else if (Crc32(Bytes(bytes)) != e.Crc) {
      c.Problem = e.Name + " does not match its CRC-32";
    }
  }
  c.Whole = c.Problem.empty();
  return c;
}

// Starts from the built-in count and lets the keep file override it; the last valid line for the
// kind wins. "daily = 5" gives 5, "daily=0" gives 1, and "daily=12345" is ignored because it has
// five digits.
int KeepCount(Files& files, std::string_view kind) {
  int count = kind == kKindDaily ? kKeepDaily : kKeepOther;
  const std::string keep = InSnapshots(kKeepFile);
  if (!files.Exists(keep)) return count;
  const std::string text = ReadWhole(files, keep);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    at = end + 1;
    l.erase(std::remove_if(l.begin(), l.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\r'; }),
            l.end());
    const auto eq = l.find('=');
    if (eq == std::string::npos || l.substr(0, eq) != kind) continue;
    const std::string n = l.substr(eq + 1);
    // Four digits at most keep std::stoi in range. The minimum of 1 stands for the new snapshot
    // itself and keeps the subtraction in FinishSnapshot from going below zero.
    if (AllDigits(n) && n.size() <= 4) count = std::max(1, std::stoi(n));
  }
  return count;
}

namespace {

std::string Why(const RunEnd& e, std::string_view program) {
  return e.Kind == EndKind::RunTimeError
             ? WithoutProgram(RunTimeErrorStandardErrorLine(program, e), program)
             : "halt " + std::to_string(e.Code);
}

std::string NotTaken(std::string_view program, const std::string& why) {
  return std::string(program) +
         ": no snapshot was taken; the old ones are kept and the run goes on: " + why + "\n";
}

}  // namespace

SnapshotInProgress::~SnapshotInProgress() { Abandon(); }

// Closes the handles but leaves the files and folder on disk; the callers that want them gone
// remove them afterwards. If nobody does, the next BeginSnapshot clears the folder away.
void SnapshotInProgress::Abandon() noexcept {
  if (files_)
    for (const FileHandle h : open_) files_->CloseQuietly(h);
  open_.clear();
  files_ = nullptr;
}

// On success the result has a Name and the copies are still open in snap, so FinishSnapshot must
// follow before the snapshot counts. On failure Name is empty and Warning says why. A clock
// reading passed in at is used for the name instead of the present time.
SnapshotResult BeginSnapshot(Platform& p, std::string_view kind, std::string_view program,
                             SnapshotInProgress& snap, const ClockReading* at) {
  Files& files = p.files;
  snap.Abandon();
  snap.program_ = std::string(program);
  snap.kind_ = std::string(kind);
  SnapshotResult result;
  try {
    if (!files.ListFolder(kSnapshotFolder)) files.MakeFolder(kSnapshotFolder);
    const std::string keep = InSnapshots(kKeepFile);
    // Written only when it is missing, so counts that somebody has edited stay as they are.
    if (!files.Exists(keep)) {
      TextWriter out = TextWriter::Create(files, keep);
      out.WriteLine("; How many snapshots of each kind are kept: the newest, one kind a line.");
      out.WriteLine("; A daily run repeated on the same day replaces that day's daily snapshot.");
      out.WriteLine("daily=" + std::to_string(kKeepDaily));
      for (std::string_view k : {kKindReset, kKindConvert, kKindRestore, kKindPlayer})
        out.WriteLine(std::string(k) + "=" + std::to_string(kKeepOther));
      out.Close();
    }
    // What an interrupted snapshot left.
    for (const std::string& n :
         files.ListFolder(kSnapshotFolder).value_or(std::vector<std::string>{}))
      if (n.ends_with(kPartSuffix)) RemoveSnapshotFolder(files, InSnapshots(n));

    const ClockReading now = at ? *at : p.clock.Now();
    snap.day_ = std::to_string(now.Year) + "-" + TwoDigits(now.Month) + "-" + TwoDigits(now.Day);
    const std::string stamp =
        snap.day_ + "-" + TwoDigits(now.Hour) + TwoDigits(now.Minute) + TwoDigits(now.Second);
    std::string name = stamp + "-" + std::string(kind);
    const std::vector<SnapshotInfo> before = ListSnapshots(files);
    // If "1992-06-10-090500-player" is taken, "-2" is tried next, then "-3", until a name is free.
    for (int n = 2; std::any_of(before.begin(), before.end(),
                                [&](const SnapshotInfo& s) { return s.Name == name; });
         ++n)
      name = stamp + "-" + std::string(kind) + "-" + std::to_string(n);
    snap.name_ = name;

    const std::string part = InSnapshots(name + std::string(kPartSuffix));
    files.MakeFolder(part);
    // Set only once the folder has been made: from here on a failure has a folder to remove.
    snap.files_ = &files;
    snap.part_ = part;
    Manifest m;
    m.Kind = std::string(kind);
    m.Taken = snap.day_ + " " + TwoDigits(now.Hour) + ":" + TwoDigits(now.Minute) + ":" +
              TwoDigits(now.Second);
    // Each copy written and its way to the disk begun; the flushes come in
    // FinishSnapshot, by when the disk has written most of it.
    const auto write = [&](const std::string& path, const std::string& bytes, Permissions perms) {
      // The handle is stored before anything is written, so Abandon also closes a file whose write
      // failed.
      snap.open_.push_back(files.Open(path, OpenMode::CreateExclusive, 1, perms));
      if (!bytes.empty()) files.Write(snap.open_.back(), 0, Bytes(bytes));
      files.StartWriteBack(snap.open_.back());
    };
    for (const std::string& game : GameFileNames(p)) {
      if (!files.Exists(game)) continue;
      const std::string bytes = ReadWhole(files, game);
      write(Join(part, game), bytes, PermissionsOf(game));
      // Size and CRC come from the bytes read from the game, so a copy that went wrong on the disk
      // shows up in CheckSnapshot.
      m.Files.push_back(ManifestEntry{game, bytes.size(), Crc32(Bytes(bytes))});
    }
    write(Join(part, kManifestFile), EncodeManifest(m), Permissions::Shared);
    result.Name = name;
  } catch (const RunEnd& e) {
    if (e.Kind == EndKind::Signalled || e.Kind == EndKind::InputEnded) throw;
    const std::string part = snap.part_;
    // The handles are closed before the files are removed, since Windows does not normally delete
    // a file that is open.
    snap.Abandon();
    if (!part.empty()) {
      try {
        RemoveSnapshotFolder(files, part);
      } catch (const RunEnd& again) {
        // A second failure while clearing up is dropped, so the warning tells the first cause;
        // only a signal still passes on.
        if (again.Kind == EndKind::Signalled) throw;
      }
    }
    snap.part_.clear();
    result.Name.clear();
    result.Warning = NotTaken(program, Why(e, program));
  }
  return result;
}

SnapshotResult FinishSnapshot(SnapshotInProgress& snap) {
  SnapshotResult result;
  if (!snap.Active()) return result;
  Files& files = *snap.files_;
  const std::string& program = snap.program_;
  const std::string& kind = snap.kind_;
  const std::string name = snap.name_;
  try {
    // One flush after the other: each finds the others' data on the disk
    // and the file system's journal committed.
    for (const FileHandle h : snap.open_) files.Sync(h);
    // Each handle leaves the list before it is closed. If Close throws, Abandon does not close the
    // same handle again.
    while (!snap.open_.empty()) {
      const FileHandle h = snap.open_.back();
      snap.open_.pop_back();
      files.Close(h);
    }
    files.SyncDirectory(Join(snap.part_, kManifestFile));
    // The copies are flushed and closed before the rename, so the final name appears only on a
    // finished snapshot.
    files.Rename(snap.part_, InSnapshots(name));
    // The folder no longer has the part name. With this empty, a failure further down does not try
    // to remove it.
    snap.part_.clear();
    snap.files_ = nullptr;
    files.SyncDirectory(InSnapshots(name));
    // Set before the old ones are removed: a failure from here on warns about the clearing up and
    // not about a missing snapshot.
    result.Taken = true;
    result.Name = name;

    // Only now that the new one is whole: the same day's daily one it
    // replaces, and the oldest of its kind beyond the count.
    std::vector<SnapshotInfo> same;
    for (const SnapshotInfo& s : ListSnapshots(files)) {
      if (s.Kind != kind || s.Name == name) continue;
      // A daily snapshot of the same day goes whatever the count is, and is not counted among
      // those kept.
      if (kind == kKindDaily && s.Day == snap.day_) {
        RemoveSnapshotFolder(files, InSnapshots(s.Name));
        continue;
      }
      same.push_back(s);
    }
    // The new snapshot is one of those kept. With a count of 3 and five older ones, keepOthers is
    // 2 and i runs over 0, 1 and 2: the three oldest go and the two newest stay beside the new
    // one.
    const size_t keepOthers = static_cast<size_t>(KeepCount(files, kind) - 1);
    for (size_t i = 0; i + keepOthers < same.size(); ++i)
      RemoveSnapshotFolder(files, InSnapshots(same[i].Name));
    files.SyncDirectory(InSnapshots(kKeepFile));
  } catch (const RunEnd& e) {
    if (e.Kind == EndKind::Signalled || e.Kind == EndKind::InputEnded) throw;
    const std::string part = snap.part_;
    snap.Abandon();
    snap.part_.clear();
    if (!part.empty()) {
      try {
        RemoveSnapshotFolder(files, part);
      } catch (const RunEnd& again) {
        if (again.Kind == EndKind::Signalled) throw;
      }
    }
    if (result.Taken) {
      result.Warning = program + ": snapshot " + name +
                       " was taken, but the old ones could not all be removed: " + Why(e, program) +
                       "\n";
    } else {
      result.Warning = NotTaken(program, Why(e, program));
    }
  }
  return result;
}

SnapshotResult TakeSnapshot(Platform& p, std::string_view kind, std::string_view program,
                            const ClockReading* at) {
  SnapshotInProgress snap;
  SnapshotResult begun = BeginSnapshot(p, kind, program, snap, at);
  // Not active means that the first step failed, and its result already carries the warning.
  if (!snap.Active()) return begun;
  return FinishSnapshot(snap);
}

void ApplySnapshot(Files& files, std::string_view name) {
  const SnapshotCheck check = CheckSnapshot(files, name);
  // The whole snapshot is checked before the first game file is touched. Whole also implies that
  // Read has a value, which the loops below rely on.
  if (!check.Whole)
    RaiseRunTimeError(kErrDeviceIo, {}, InSnapshots(name), "cannot restore", check.Problem);
  const std::string folder = InSnapshots(name);
  for (const ManifestEntry& e : check.Read->Files) {
    const std::string bytes = ReadWhole(files, Join(folder, e.Name));
    FileReplacement out(files, e.Name, 1, {}, PermissionsOf(e.Name));
    // An empty copy has nothing to write, but it is still committed and so replaces the game's
    // file.
    if (!bytes.empty()) out.Write(0, Bytes(bytes));
    out.Commit();
  }
  for (std::string_view data : kDataFiles) {
    const bool kept =
        std::any_of(check.Read->Files.begin(), check.Read->Files.end(),
                    [&](const ManifestEntry& e) { return SameNameIgnoringCase(e.Name, data); });
    // A data file that the snapshot does not list did not exist when it was taken, so it is
    // deleted to bring back that state.
    if (!kept && files.Exists(data)) files.Remove(data);
  }
}

}  // namespace qz
