/*
 * Models what a disk holds while file operations run on another Files, and builds the contents a
 * power cut could leave. A counted operation goes through Step, which may throw PowerCut, then to
 * the inner Files, and only then changes the model, so a refused or failed operation leaves the
 * model as it was. File contents live in inodes_, names in live_ and durable_, and both
 * directories point into the same inodes by index. Changes not yet flushed wait in pending_ in the
 * order made; Sync and SyncDirectory take them out. Build replays a chosen part of pending_ over
 * the durable state, and Images decides which parts to try.
 */
#include "testing/crash_files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/text.h"

namespace qz {

namespace {

// Serves both as the saturated count of combinations and as a sector mask with every bit set.
constexpr uint64_t kMany = std::numeric_limits<uint64_t>::max();

// Directory entries are found by this upper-case form, so names that differ only in case are one
// file; the spelling is kept beside it in Entry.
std::string Key(std::string_view name) { return UpperCaseText(name); }

// Dividing first finds the overflow without causing it: for a = 2^63 and b = 2, kMany / b is 2^63
// - 1, a is larger, and the result is kMany instead of a product wrapped to 0.
uint64_t TimesSaturating(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kMany / b ? kMany : a * b;
}

// A directory's flush is told apart from a file's.
std::string_view KindText(FileOp op, bool ofDirectory) {
  return ofDirectory ? "sync-directory" : FileOpWord(op);
}

// Raised when the inner Files and the model disagree, since images built from a wrong model would
// prove nothing. Unlike PowerCut it is a std::exception.
[[noreturn]] void LostTrack(std::string_view what) {
  throw std::logic_error("CrashFiles: the model of the disk lost track: " + std::string(what));
}

}  // namespace

// Counts the sectors touched, not the length in sectors: 211 bytes at offset 422 end at byte 632,
// so sectors 0 and 1 are touched and the result is 2. Empty data is answered first because size()
// - 1 would wrap at offset 0.
uint64_t CrashFiles::Change::SectorCount() const {
  if (Kind != ChangeKind::Write || Data.empty()) return 0;
  return (Offset + Data.size() - 1) / kSectorSize - FirstSector() + 1;
}

// Each sector is written or not, so a write over 2 sectors has 4 outcomes, the one with no sector
// being the lost write. From 63 sectors on the count saturates, which also keeps the shift in
// range.
uint64_t CrashFiles::Change::Variants() const {
  if (Kind != ChangeKind::Write) return 2;
  const uint64_t sectors = SectorCount();
  return sectors >= 63 ? kMany : uint64_t{1} << sectors;
}

// Durable and live start equal, so nothing is pending. Two start names with the same key would
// share one entry, the later one winning.
CrashFiles::CrashFiles(Files& inner, const DiskImage& start) : ForwardingFiles(inner) {
  for (const auto& [name, bytes] : start) {
    const size_t id = NewInode();
    inodes_[id].Durable = bytes;
    inodes_[id].Live = bytes;
    durable_[Key(name)] = Entry{name, id};
  }
  live_ = durable_;
}

// Inodes are only ever added, so an index stays valid even after its last name is gone. A
// reference into inodes_ does not survive this call.
size_t CrashFiles::NewInode() {
  inodes_.emplace_back();
  return inodes_.size() - 1;
}

// The operation is counted and logged before the cut is tested, so Describe(n) can name the very
// operation that was cut. Calls after the cut are neither counted nor logged. A crashAt_ of 0
// never matches, as count_ is at least 1 here.
void CrashFiles::Step(FileOp kind, std::string_view name, bool ofDirectory) {
  if (crashed_) throw PowerCut{};
  ++count_;
  log_.push_back(Operation{kind, std::string(name), ofDirectory});
  if (count_ == crashAt_) {
    crashed_ = true;
    throw PowerCut{};
  }
}

size_t CrashFiles::InodeOf(FileHandle h) const {
  const auto it = open_.find(h.Id);
  if (it == open_.end()) LostTrack("a handle it never saw opened");
  return it->second;
}

// An unknown handle gives an empty name instead of an error, so that Step runs first and can throw
// PowerCut; InodeOf reports the handle afterwards.
const std::string& CrashFiles::TrackedName(FileHandle h) const {
  static const std::string kNone;
  const auto it = openNames_.find(h.Id);
  return it == openNames_.end() ? kNone : it->second;
}

std::string CrashFiles::Describe(uint64_t n) const {
  if (n == 0 || n > log_.size()) return std::to_string(n) + " (no such operation)";
  const Operation& op = log_[n - 1];
  return std::to_string(n) + " " + std::string(KindText(op.Kind, op.OfDirectory)) + " " + op.Name;
}

std::string CrashFiles::LogText() const {
  std::string out;
  for (uint64_t i = 1; i <= log_.size(); ++i) out += Describe(i) + "\n";
  return out;
}

DiskImage CrashFiles::Live() const {
  DiskImage out;
  for (const auto& [key, e] : live_) out[e.Spelled] = inodes_[e.Inode].Live;
  return out;
}

DiskImage CrashFiles::Durable() const {
  DiskImage out;
  for (const auto& [key, e] : durable_) out[e.Spelled] = inodes_[e.Inode].Durable;
  return out;
}

// ---------------------------------------------------------------- images

void CrashFiles::ApplyWrite(std::string& content, const Change& c, uint64_t sectorMask) {
  // For 211 bytes at 422, end is 633: sector 0 takes bytes 422 to 511 and sector 1 takes 512 to
  // 632. With mask 2 only the latter 121 bytes are copied, from index 90 of the data.
  const uint64_t end = c.Offset + c.Data.size();
  for (uint64_t j = 0; j < c.SectorCount(); ++j) {
    // The mask has 64 bits. Sectors past the 64th have none and are written whenever the write is
    // applied; testing j first also keeps the shift below 64.
    if (j < 64 && !(sectorMask >> j & 1)) continue;
    const uint64_t sectorStart = (c.FirstSector() + j) * kSectorSize;
    const uint64_t from = std::max(c.Offset, sectorStart);
    const uint64_t to = std::min(end, sectorStart + kSectorSize);
    // Grows only: a write in the middle of a file must not cut off what follows it.
    if (content.size() < to) content.resize(to, '\0');
    std::memcpy(content.data() + from, c.Data.data() + (from - c.Offset), to - from);
  }
}

// Used on live_ when a rename happens and on a copy of durable_ when an image is built, so both
// follow the same rules.
void CrashFiles::ApplyToDirectory(Directory& dir, const Change& c) {
  switch (c.Kind) {
    case ChangeKind::Link: dir[c.To] = Entry{c.Spelled, c.Inode}; break;
    case ChangeKind::Rename: {
      const auto from = dir.find(c.From);
      if (from == dir.end()) break;  // its source never reached the disk
      const size_t inode = from->second.Inode;
      // The source goes before the target is looked up. A rename that changes only the case has
      // equal keys, so the target is then not found and the new spelling is taken.
      dir.erase(from);
      // A renamed file keeps the spelling of the name it replaces.
      const auto to = dir.find(c.To);
      const std::string spelled = to == dir.end() ? c.Spelled : to->second.Spelled;
      dir[c.To] = Entry{spelled, inode};
      break;
    }
    // The name may be absent, when the creation before it was lost; erasing is then a no-op.
    case ChangeKind::Unlink: dir.erase(c.From); break;
    default: break;
  }
}

// A write over 2 sectors and a rename give 4 * 2 = 8. With nothing pending the result is 1, the
// durable state itself.
uint64_t CrashFiles::Combinations() const {
  uint64_t n = 1;
  for (const Change& c : pending_) n = TimesSaturating(n, c.Variants());
  return n;
}

// Needs one entry in `kept` for each pending change, in the same order.
CrashFiles::Image CrashFiles::Build(const std::vector<uint64_t>& kept) const {
  Directory dir = durable_;
  std::map<size_t, std::string> content;  // only the inodes that changed
  auto contentOf = [&](size_t inode) -> std::string& {
    auto it = content.find(inode);
    if (it == content.end()) it = content.emplace(inode, inodes_[inode].Durable).first;
    return it->second;
  };
  // The order matters: a truncation to 0 followed by a write leaves the written bytes, the reverse
  // leaves nothing.
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (kept[i] == 0) continue;
    const Change& c = pending_[i];
    switch (c.Kind) {
      case ChangeKind::Write: ApplyWrite(contentOf(c.Inode), c, kept[i]); break;
      case ChangeKind::Truncate: contentOf(c.Inode).resize(c.Offset, '\0'); break;
      default: ApplyToDirectory(dir, c); break;
    }
  }
  Image image;
  image.Kept = kept;
  // Only inodes with a surviving name appear. A write that was kept is invisible if the creation
  // of its file was lost.
  for (const auto& [key, e] : dir) {
    const auto it = content.find(e.Inode);
    image.Files[e.Spelled] = it == content.end() ? inodes_[e.Inode].Durable : it->second;
  }
  return image;
}

std::vector<CrashFiles::Image> CrashFiles::Images(uint64_t enumerateUpTo, size_t draws,
                                                  uint64_t seed) const {
  std::vector<Image> images;
  const size_t n = pending_.size();
  const uint64_t combinations = Combinations();
  if (combinations <= enumerateUpTo) {
    // Every combination, counted in a mixed radix: one digit per change.
    std::vector<uint64_t> kept(n, 0);
    // With variants 4 and 2, kept runs (0,0), (1,0), (2,0), (3,0), (0,1) and on to (3,1): eight
    // images. A write's digit is directly its sector mask.
    for (uint64_t k = 0; k < combinations; ++k) {
      images.push_back(Build(kept));
      for (size_t i = 0; i < n; ++i) {
        if (++kept[i] < pending_[i].Variants()) break;
        kept[i] = 0;
      }
    }
    return images;
  }
  std::vector<uint64_t> none(n, 0), all(n);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t sectors = pending_[i].SectorCount();
    // A shift by 64 or more is undefined, so the widest writes take the full mask as a constant.
    all[i] = pending_[i].Kind != ChangeKind::Write ? 1
             : sectors >= 64                       ? kMany
                                                   : (uint64_t{1} << sectors) - 1;
  }
  if (draws > 0) images.push_back(Build(none));
  if (draws > 1) images.push_back(Build(all));
  std::mt19937_64 rng(seed);
  // Random draws may repeat an image, so `draws` counts images, not distinct ones.
  while (images.size() < draws) {
    std::vector<uint64_t> kept(n, 0);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t sectors = pending_[i].SectorCount();
      const bool tearable = pending_[i].Kind == ChangeKind::Write && sectors >= 2;
      // A write within one sector and a directory change or truncation have no torn outcome, so
      // only lost and kept are drawn.
      switch (rng() % (tearable ? 3 : 2)) {
        case 0: kept[i] = 0; break;
        case 1: kept[i] = all[i]; break;
        default: {
          // Some of its sectors, not none and not all.
          const uint64_t width = std::min<uint64_t>(sectors, 63);
          const uint64_t full = (uint64_t{1} << width) - 1;
          // For 2 sectors full is 3, so the result is 1 or 2. A single sector would make this a
          // remainder by zero; `tearable` rules that out.
          kept[i] = 1 + rng() % (full - 1);
          break;
        }
      }
    }
    images.push_back(Build(kept));
  }
  return images;
}

// Matches Kept to pending_ by position, so call it before a further operation adds or drops
// pending changes.
std::string CrashFiles::Explain(const Image& image) const {
  std::string out;
  for (size_t i = 0; i < pending_.size() && i < image.Kept.size(); ++i) {
    const Change& c = pending_[i];
    const uint64_t k = image.Kept[i];
    const uint64_t sectors = c.SectorCount();
    const bool whole =
        c.Kind != ChangeKind::Write || sectors >= 64 || k == (uint64_t{1} << sectors) - 1;
    // Tested before `whole`, which is also true for a lost rename or truncation.
    if (k == 0) {
      out += "  - ";
    } else if (whole) {
      out += "  + ";
    } else {
      out += "  ~ ";
    }
    out += c.Label;
    if (k != 0 && !whole) {
      out += " (sectors written:";
      for (uint64_t j = 0; j < sectors; ++j)
        if (k >> j & 1) out += " " + std::to_string(j + 1);
      out += " of " + std::to_string(sectors) + ")";
    }
    out += "\n";
  }
  return out;
}

// ---------------------------------------------------------------- the files

bool CrashFiles::Exists(std::string_view name) {
  // Not counted as an operation, so asking for a name does not shift the numbers CrashAt refers
  // to.
  if (crashed_) throw PowerCut{};
  return inner_.Exists(name);
}

FileHandle CrashFiles::Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                            Permissions perms) {
  const FileOp kind = OpenOp(mode);
  Step(kind, name);
  const FileHandle h = inner_.Open(name, mode, recordSize, perms);
  const std::string key = Key(name);
  const auto it = live_.find(key);
  size_t inode;
  if (it != live_.end() && mode != OpenMode::CreateExclusive) {
    inode = it->second.Inode;
    // Truncating an already empty file changes nothing, and recording it would only double the
    // combinations.
    if (mode == OpenMode::CreateTruncate && !inodes_[inode].Live.empty()) {
      inodes_[inode].Live.clear();
      Add(Change{ChangeKind::Truncate,
                 inode,
                 0,
                 {},
                 {},
                 {},
                 {},
                 "truncate " + std::string(name) + " to 0"});
    }
  } else if (mode == OpenMode::CreateTruncate || mode == OpenMode::CreateExclusive) {
    inode = NewInode();
    live_[key] = Entry{std::string(name), inode};
    Add(Change{
        ChangeKind::Link, inode, 0, {}, {}, key, std::string(name), "create " + std::string(name)});
  } else {
    // The handle is not in open_ yet, so it is closed here before the throw, or it would leak.
    inner_.CloseQuietly(h);
    LostTrack("opened " + std::string(name) + ", which it does not hold");
  }
  open_[h.Id] = inode;
  openNames_[h.Id] = std::string(name);
  return h;
}

size_t CrashFiles::ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  Step(FileOp::Read, TrackedName(h));
  const size_t got = inner_.ReadSome(h, offset, out);
  // What the disk gave must be what the model holds.
  const std::string& live = inodes_[InodeOf(h)].Live;
  // With 633 bytes held, a read of 512 at offset 512 must give 121. The offset test comes first
  // because the subtraction is unsigned and would wrap.
  const size_t want =
      offset >= live.size() ? 0 : std::min<size_t>(out.size(), live.size() - offset);
  if (got != want || (got > 0 && std::memcmp(out.data(), live.data() + offset, got) != 0))
    LostTrack("a read of " + TrackedName(h) + " gave other bytes than were written");
  return got;
}

void CrashFiles::Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) {
  const std::string name = TrackedName(h);
  Step(FileOp::Write, name);
  inner_.Write(h, offset, data);
  // An empty write is counted and passed on but leaves nothing pending, and does not extend the
  // file to `offset`.
  if (data.empty()) return;
  const size_t inode = InodeOf(h);
  std::string& live = inodes_[inode].Live;
  if (live.size() < offset + data.size()) live.resize(offset + data.size(), '\0');
  std::memcpy(live.data() + offset, data.data(), data.size());
  Add(Change{ChangeKind::Write,
             inode,
             offset,
             std::string(reinterpret_cast<const char*>(data.data()), data.size()),
             {},
             {},
             {},
             "write " + name + " at " + std::to_string(offset) + ", " +
                 std::to_string(data.size()) + " bytes"});
}

// The inner length is checked against the model, not replaced by it.
uint64_t CrashFiles::Length(FileHandle h) {
  Step(FileOp::Length, TrackedName(h));
  const uint64_t length = inner_.Length(h);
  if (length != inodes_[InodeOf(h)].Live.size()) LostTrack("the length of " + TrackedName(h));
  return length;
}

void CrashFiles::Truncate(FileHandle h, uint64_t length) {
  const std::string name = TrackedName(h);
  Step(FileOp::Truncate, name);
  inner_.Truncate(h, length);
  const size_t inode = InodeOf(h);
  inodes_[inode].Live.resize(length, '\0');
  Add(Change{ChangeKind::Truncate,
             inode,
             length,
             {},
             {},
             {},
             {},
             "truncate " + name + " to " + std::to_string(length)});
}

// Flushes content only. A new file's Link stays pending, so an image can still lack a synced file
// until SyncDirectory is called.
void CrashFiles::Sync(FileHandle h) {
  Step(FileOp::Sync, TrackedName(h));
  inner_.Sync(h);
  const size_t inode = InodeOf(h);
  inodes_[inode].Durable = inodes_[inode].Live;
  std::erase_if(pending_, [&](const Change& c) {
    return (c.Kind == ChangeKind::Write || c.Kind == ChangeKind::Truncate) && c.Inode == inode;
  });
}

// Closing flushes nothing: the file's pending changes remain and can still be lost.
void CrashFiles::Close(FileHandle h) {
  Step(FileOp::Close, TrackedName(h));
  open_.erase(h.Id);
  openNames_.erase(h.Id);
  inner_.Close(h);
}

void CrashFiles::Rename(std::string_view from, std::string_view to) {
  Step(FileOp::Rename, from);
  inner_.Rename(from, to);
  const std::string fromKey = Key(from), toKey = Key(to);
  const auto it = live_.find(fromKey);
  if (it == live_.end()) LostTrack("renamed " + std::string(from) + ", which it does not hold");
  // The inode is left 0 because ApplyToDirectory finds it through From, in whichever directory the
  // rename is applied to.
  Change c{ChangeKind::Rename,
           0,
           0,
           {},
           fromKey,
           toKey,
           std::string(to),
           "rename " + std::string(from) + " to " + std::string(to)};
  ApplyToDirectory(live_, c);
  // Read after the rename is applied, since a replaced name keeps its old spelling.
  const Entry& now = live_.at(toKey);
  renamed_.emplace_back(now.Spelled, inodes_[now.Inode].Live);
  Add(std::move(c));
}

// Only the name goes. The inode stays, so handles still open on the file can be read and written.
void CrashFiles::Remove(std::string_view name) {
  Step(FileOp::Delete, name);
  inner_.Remove(name);
  const std::string key = Key(name);
  live_.erase(key);
  Add(Change{ChangeKind::Unlink, 0, 0, {}, key, {}, {}, "delete " + std::string(name)});
}

void CrashFiles::SyncDirectory(std::string_view name) {
  Step(FileOp::Sync, name, /*ofDirectory=*/true);
  inner_.SyncDirectory(name);
  // Makes names durable, not contents: a new file never synced now has its name on the disk but
  // may still be empty there. The model holds one directory, so `name` does not select among
  // several.
  durable_ = live_;
  // What was written to a file whose every name is now gone for good can
  // never show on the disk: such changes are dropped with the directory's.
  std::set<size_t> named;
  for (const auto& [key, e] : durable_) named.insert(e.Inode);
  std::erase_if(pending_, [&](const Change& c) {
    const bool ofDirectory =
        c.Kind == ChangeKind::Link || c.Kind == ChangeKind::Rename || c.Kind == ChangeKind::Unlink;
    return ofDirectory || !named.count(c.Inode);
  });
}

// Owner and mode are not part of an image, so the step is counted but leaves nothing pending.
void CrashFiles::CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) {
  Step(FileOp::Permissions, to);
  inner_.CarryOwnerAndMode(from, to, perms);
}

void CrashFiles::RequireWritable(std::string_view name) {
  Step(FileOp::Open, name);
  inner_.RequireWritable(name);
}

// Skips Step, because a PowerCut leaving a noexcept function would end the program. It therefore
// works after the cut too, releasing the inner handle, and is not counted.
void CrashFiles::CloseQuietly(FileHandle h) noexcept {
  open_.erase(h.Id);
  openNames_.erase(h.Id);
  inner_.CloseQuietly(h);
}

// Refused without Step and without reaching the inner Files, so it uses up no operation number.
void CrashFiles::MakeFolder(std::string_view name) {
  RaiseRunTimeError(kErrAccessDenied, FilePlace(name, FileOp::Create), std::string(name),
                    "cannot make the folder", "folders are not modelled");
}

void CrashFiles::RemoveFolder(std::string_view name) {
  RaiseRunTimeError(kErrAccessDenied, FilePlace(name, FileOp::Delete), std::string(name),
                    "cannot remove the folder", "folders are not modelled");
}

}  // namespace qz
