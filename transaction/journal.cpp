// The redo journal: its bytes, writing it to the commit point, applying it.
#include "transaction/journal.h"

#include <array>
#include <map>
#include <string_view>

#include "platform/process.h"
#include "transaction/transaction.h"

namespace qz {

namespace {

// Bytes in order: this mark, the label's length (4) and text, the number of changes (4), the
// changes, then a trailer of end mark, body length (8) and CRC (4).
constexpr std::string_view kHead("QZTRANS\x01", 8);
constexpr std::string_view kTail("QZTREND\x01", 8);
constexpr size_t kTrailerSize = 8 + 8 + 4;

// Low byte first: Put(out, 0x0102, 2) appends 02 01. Higher bytes are dropped, so the width must
// hold the value.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads from a journal's bytes; Ok() false once anything ran past the end.
struct Reader {
  const std::string& Bytes;
  size_t At = 0;
  bool Failed = false;
  // After one failed read each later one yields 0 or an empty text and leaves At alone, so a
  // caller may check Failed once at the end.
  uint64_t Number(int bytes) {
    if (Failed || Bytes.size() - At < static_cast<size_t>(bytes)) {
      Failed = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= uint64_t{static_cast<uint8_t>(Bytes[At + static_cast<size_t>(i)])} << (8 * i);
    At += static_cast<size_t>(bytes);
    return v;
  }
  std::string Text(uint64_t length) {
    // Compared with what remains, not as At + length, which a huge length could wrap.
    if (Failed || Bytes.size() - At < length) {
      Failed = true;
      return {};
    }
    std::string t = Bytes.substr(At, static_cast<size_t>(length));
    At += static_cast<size_t>(length);
    return t;
  }
};

std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Writes the whole content beside its name, flushes it, gives it the old
// file's owner and mode and renames it over the name. A failure removes the
// temporary file (the journal still holds the content).
void Replace(Files& files, const JournalChange& c) {
  // Through a symbolic link: prepared beside the file it leads to, renamed
  // over that file, and its directory flushed; the link stays.
  const std::string at = files.WrittenThrough(c.Name);
  std::string temp = ReplacementTempName(c.Name);
  if (at != c.Name) {
    // Without a slash, rfind's npos + 1 wraps to 0, the start of the name. Searching for the dot
    // from here spares dots in folder names: "/a.b/NEWS.QZ" gives "/a.b/NEWS.$$$".
    const size_t slash = at.rfind('/') + 1;
    const size_t dot = at.find('.', slash);
    temp = at.substr(0, dot == std::string::npos ? at.size() : dot) + ".$$$";
  }
  files.RequireWritable(at);
  bool renamed = false;
  try {
    RecordFile file(files, temp, 1, OpenMode::CreateTruncate, c.Perms);
    if (!c.Data.empty()) files.Write(file.Handle(), 0, AsBytes(c.Data));
    // Flushed before the rename, so that the name cannot come to stand for content not yet on the
    // disk.
    file.Sync();
    if (files.Exists(at)) files.CarryOwnerAndMode(at, temp, c.Perms);
    file.Close();
    files.Rename(temp, at);
    renamed = true;
    // ApplyJournal flushes only the journal's own directory, and the link may lead to another.
    if (at != c.Name) files.SyncDirectory(at);
  } catch (const RunEnd&) {
    if (!renamed) {
      try {
        if (files.Exists(temp)) files.Remove(temp);
      } catch (const RunEnd&) {
        // Left for the next program's settling; this error is the one reported.
      }
    }
    throw;
  }
}

}  // namespace

// The common reflected CRC-32: "123456789" gives 0xCBF43926. The table is built on the first call.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Cuts at the first dot: "A.B.C" gives "A.$$$". Names alike up to that dot share a temporary name,
// which works because ApplyJournal finishes one replacement before the next.
std::string ReplacementTempName(std::string_view name) {
  const size_t dot = name.find('.');
  std::string temp(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
  temp += ".$$$";
  return temp;
}

// Field order and widths must match DecodeJournal. A change takes 20 bytes plus its name and data;
// an empty label with no changes makes a body of 16 bytes and a journal of 36.
std::string EncodeJournal(const Journal& journal) {
  std::string out(kHead);
  Put(out, journal.Label.size(), 4);
  out += journal.Label;
  Put(out, journal.Changes.size(), 4);
  for (const JournalChange& c : journal.Changes) {
    Put(out, c.Kind, 1);
    Put(out, c.Perms == Permissions::NoOthers ? 1 : 0, 1);
    Put(out, c.Name.size(), 2);
    out += c.Name;
    Put(out, c.Offset, 8);
    Put(out, c.Data.size(), 8);
    out += c.Data;
  }
  // Length and CRC are taken before the trailer is added, so they cover the body alone.
  const uint64_t body = out.size();
  const uint32_t crc = Crc32(AsBytes(out));
  out += kTail;
  Put(out, body, 8);
  Put(out, crc, 4);
  return out;
}

std::optional<Journal> DecodeJournal(const std::string& bytes) {
  // Also keeps the subtraction below from wrapping.
  if (bytes.size() < kHead.size() + kTrailerSize) return std::nullopt;
  const size_t body = bytes.size() - kTrailerSize;
  Reader tail{bytes, body};
  if (tail.Text(kTail.size()) != kTail || tail.Number(8) != body) return std::nullopt;
  if (tail.Number(4) != Crc32(AsBytes(std::string_view(bytes).substr(0, body))))
    return std::nullopt;
  Reader in{bytes};
  if (in.Text(kHead.size()) != kHead) return std::nullopt;
  Journal j;
  j.Label = in.Text(in.Number(4));
  const uint64_t count = in.Number(4);
  // Stopping at Failed keeps a false count from adding empty changes.
  for (uint64_t i = 0; i < count && !in.Failed; ++i) {
    JournalChange c;
    const auto kind = in.Number(1);
    if (kind < JournalChange::Write || kind > JournalChange::Remove) return std::nullopt;
    c.Kind = static_cast<enum JournalChange::Kind>(kind);
    c.Perms = in.Number(1) == 1 ? Permissions::NoOthers : Permissions::Shared;
    c.Name = in.Text(in.Number(2));
    c.Offset = in.Number(8);
    c.Data = in.Text(in.Number(8));
    j.Changes.push_back(std::move(c));
  }
  // Bytes left over after the last change are refused too.
  if (in.Failed || in.At != body) return std::nullopt;
  return j;
}

// The label follows the head directly, so it can outlast a tear further on. No CRC vouches for it;
// a length above 200 counts as no label.
std::string LabelOfTornJournal(const std::string& bytes) {
  Reader in{bytes};
  if (in.Text(kHead.size()) != kHead) return {};
  const uint64_t length = in.Number(4);
  if (length > 200) return {};
  const std::string label = in.Text(length);
  return in.Failed ? std::string() : label;
}

// No value means no journal; a torn one still comes back as raw bytes, for the caller to decode.
std::optional<std::string> ReadJournalFile(Files& files) {
  if (!files.Exists(kJournalFile)) return std::nullopt;
  RecordFile file(files, kJournalFile, 1, OpenMode::ReadOnly);
  std::string bytes(static_cast<size_t>(file.Length()), '\0');
  files.ReadExact(file.Handle(), 0,
                  std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  file.Close();
  return bytes;
}

void WriteJournal(Files& files, const Journal& journal) {
  const std::string bytes = EncodeJournal(journal);
  try {
    RecordFile file(files, kJournalFile, 1, OpenMode::CreateTruncate);
    files.Write(file.Handle(), 0, AsBytes(bytes));
    // The content is flushed before the directory entry, so the commit point never precedes the
    // bytes it commits.
    file.Sync();
    file.Close();
    files.SyncDirectory(kJournalFile);  // the commit point
  } catch (const RunEnd&) {
    try {
      if (files.Exists(kJournalFile)) files.Remove(kJournalFile);
    } catch (const RunEnd&) {
      // Torn or whole, the next program settles it; this error is the one reported.
    }
    throw;
  }
}

// Changes carry absolute offsets, lengths and whole contents, so an interrupted pass can be
// repeated from the first change. The journal stays in place here, even on failure.
void ApplyJournal(Files& files, const Journal& journal) {
  std::map<std::string, FileHandle> open;  // the files written in place, by name
  bool namesChanged = false;
  try {
    for (const JournalChange& c : journal.Changes) {
      CheckForStopSignal();
      switch (c.Kind) {
        case JournalChange::Write:
        case JournalChange::SetLength: {
          auto it = open.find(c.Name);
          // One handle per name, kept to the end, so a file with many writes is flushed once.
          if (it == open.end())
            it = open.emplace(c.Name, files.Open(c.Name, OpenMode::ReadWrite)).first;
          // SetLength carries the new length in Offset.
          if (c.Kind == JournalChange::Write)
            files.Write(it->second, c.Offset, AsBytes(c.Data));
          else
            files.Truncate(it->second, c.Offset);
          break;
        }
        case JournalChange::Replace:
          Replace(files, c);
          namesChanged = true;
          break;
        case JournalChange::Remove:
          // On a repeated pass the file may already be gone.
          if (files.Exists(c.Name)) files.Remove(c.Name);
          namesChanged = true;
          break;
      }
    }
    for (auto& [name, handle] : open) {
      files.Sync(handle);
      const FileHandle h = handle;
      // Cleared before closing, so that if Close throws, the handler below does not close it
      // again.
      handle = {};
      files.Close(h);
    }
  } catch (...) {
    for (auto& [name, handle] : open)
      if (handle.IsOpen()) files.CloseQuietly(handle);
    throw;
  }
  if (namesChanged) files.SyncDirectory(kJournalFile);
}

// Call only after ApplyJournal has returned: until then the journal is what a repeat works from.
// Without the flush, a power cut could bring it back to be applied over newer data.
void RemoveJournal(Files& files) {
  files.Remove(kJournalFile);
  files.SyncDirectory(kJournalFile);
}

}  // namespace qz
