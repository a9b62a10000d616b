// FRONTIER.QZ, the news log: appending a line, counting lines, the daily cut.
#include "gamedata/frontier_log.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "gamedata/names.h"

namespace qz {

namespace {

constexpr size_t kLineWidth = 80;
constexpr uint8_t kCtrlZ = 26;

// Line feeds among n bytes. 32 byte-wide counters, each summed before it
// could pass 255: a loop the compiler turns into wide compares, many times
// faster than looking for one line end after another.
uint64_t CountLineFeeds(const uint8_t* p, size_t n) {
  constexpr size_t kLanes = 32, kRounds = 255;
  uint64_t total = 0;
  while (n >= kLanes * kRounds) {
    uint8_t lanes[kLanes] = {};
    for (size_t r = 0; r < kRounds; ++r, p += kLanes)
      for (size_t j = 0; j < kLanes; ++j)
        lanes[j] = static_cast<uint8_t>(lanes[j] + (p[j] == '\n'));
    for (uint8_t c : lanes) total += c;
    n -= kLanes * kRounds;
  }
  for (size_t i = 0; i < n; ++i) total += p[i] == '\n';
  return total;
}

// An open text file, closed quietly when a failure unwinds past it.
struct OpenText {
  OpenText(Files& f, std::string_view name) : files(f), handle(f.Open(name, OpenMode::ReadOnly)) {}
  ~OpenText() {
    if (handle.IsOpen()) files.CloseQuietly(handle);
  }
  void Close() {
    const FileHandle h = handle;
    handle = {};
    files.Close(h);
  }
  Files& files;
  FileHandle handle;
};

// What one pass over a DOS text file finds: its lines as TextReader reads
// them (a line feed, alone or after a CR, ends a line; a last line without
// a line end counts; the first Ctrl-Z ends the text), where the text ends,
// and where the last `keep` lines begin.
struct TextScan {
  int64_t Lines = 0;
  uint64_t TextEnd = 0;
  uint64_t KeptFrom = 0;  // when there are more than `keep` lines
};

// Reads the file once, in blocks. A line feed ends a line whether or not a
// CR comes before it, so the lines are the line feeds, and one more when
// the text does not end with one. Of the blocks that hold line feeds, only
// the last few are remembered: enough to hold the last keep + 1 line feeds,
// among which lies the one after which the kept lines begin. That block is
// read again to find it. Memory stays the same whatever the file's size.
TextScan ScanText(Files& files, FileHandle h, int64_t keep, std::vector<uint8_t>& block) {
  struct Feeds {
    uint64_t Offset;
    uint64_t Count;
  };
  std::deque<Feeds> recent;  // never more than keep + 1 entries
  uint64_t recentCount = 0, feeds = 0, offset = 0;
  const auto wanted = static_cast<uint64_t>(keep) + 1;
  uint8_t last = '\n';  // the text's last byte; an empty text has no open line
  for (;;) {
    const size_t n = files.ReadSome(h, offset, block);
    if (n == 0) break;
    const auto* z = static_cast<const uint8_t*>(std::memchr(block.data(), kCtrlZ, n));
    const size_t text = z ? static_cast<size_t>(z - block.data()) : n;
    const uint64_t count = CountLineFeeds(block.data(), text);
    if (text > 0) last = block[text - 1];
    if (count > 0) {
      recent.push_back({offset, count});
      recentCount += count;
      feeds += count;
      while (recentCount - recent.front().Count >= wanted) {
        recentCount -= recent.front().Count;
        recent.pop_front();
      }
    }
    offset += text;
    if (z || n < block.size()) break;  // a Ctrl-Z, or the end of the file
  }

  TextScan scan;
  scan.TextEnd = offset;
  scan.Lines = static_cast<int64_t>(feeds) + (last != '\n' ? 1 : 0);
  if (scan.Lines <= keep) return scan;

  // The kept lines begin after line feed number `drop` (counted from 1).
  const auto drop = static_cast<uint64_t>(scan.Lines - keep);
  uint64_t before = feeds - recentCount;
  for (const Feeds& f : recent) {
    if (before + f.Count < drop) {
      before += f.Count;
      continue;
    }
    const size_t len =
        static_cast<size_t>(std::min<uint64_t>(block.size(), scan.TextEnd - f.Offset));
    files.ReadExact(h, f.Offset, std::span<uint8_t>(block.data(), len));
    const uint8_t* p = block.data();
    const uint8_t* const end = p + len;
    for (uint64_t i = before; i < drop && p < end; ++i) {
      const auto* feed =
          static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      p = feed ? feed + 1 : end;  // none only if the file changed under us
    }
    scan.KeptFrom = f.Offset + static_cast<uint64_t>(p - block.data());
    break;
  }
  return scan;
}

// Writes the lines from an offset to the end of the text as TextReader reads
// them (a CR right before a line feed belongs to the line end, any other CR
// is an ordinary character; the first Ctrl-Z ends the text), each cut to 80
// characters and ended with CR LF. It reads to the end of the text as it is
// now, so lines another program appended since the scan are kept too.
void CopyLines(Files& files, FileHandle h, uint64_t from, TextWriter& out,
               std::vector<uint8_t>& block) {
  std::string line;      // the line's first 80 bytes
  uint64_t length = 0;   // all its bytes before the line feed
  uint8_t lastByte = 0;  // its last byte, when length > 0
  auto emit = [&](bool crBeforeFeed) {
    const uint64_t chars = length - (crBeforeFeed ? 1 : 0);
    out.WriteLine(std::string_view(line).substr(
        0, static_cast<size_t>(std::min<uint64_t>(chars, line.size()))));
    line.clear();
    length = 0;
  };
  for (uint64_t offset = from;;) {
    const size_t got = files.ReadSome(h, offset, block);
    const auto* z = static_cast<const uint8_t*>(std::memchr(block.data(), kCtrlZ, got));
    const uint8_t* p = block.data();
    const uint8_t* const end = z ? z : p + got;
    while (p < end) {
      const auto* feed =
          static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const uint8_t* const stop = feed ? feed : end;
      const auto n = static_cast<size_t>(stop - p);
      if (n > 0) {
        line.append(reinterpret_cast<const char*>(p), std::min(n, kLineWidth - line.size()));
        length += n;
        lastByte = stop[-1];
      }
      if (!feed) break;
      emit(length > 0 && lastByte == '\r');
      p = feed + 1;
    }
    offset += got;
    if (z || got < block.size()) break;
  }
  if (length > 0) emit(false);  // a last line without its line end; a CR there is a character
}

int64_t CountLinesWide(Platform& p, std::string_view name) {
  OpenText in(p.files, name);
  std::vector<uint8_t> block(kFrontierBlockBytes);
  const TextScan scan = ScanText(p.files, in.handle, kFrontierKeepLines, block);
  in.Close();
  return scan.Lines;
}

}  // namespace

void AppendFrontierLine(Platform& p, std::string_view text) {
  text = text.substr(0, kLineWidth);
  // One open and close per line: the line is on the disk when this returns,
  // and another program may append between two calls.
  TextWriter out = p.files.Exists(kFrontierFile) ? TextWriter::Append(p.files, kFrontierFile)
                                                 : TextWriter::Create(p.files, kFrontierFile);
  out.WriteLine(text);
  out.Close();
}

int16_t CountTextLines(Platform& p, std::string_view name) {
  return static_cast<int16_t>(CountLinesWide(p, name.substr(0, kLineWidth)));
}

int64_t CutFrontierLog(Platform& p) {
  OpenText in(p.files, kFrontierFile);
  std::vector<uint8_t> block(kFrontierBlockBytes);
  const TextScan scan = ScanText(p.files, in.handle, kFrontierKeepLines, block);
  if (scan.Lines <= kFrontierKeepLines) {
    in.Close();
    return scan.Lines;
  }

  // The new log is written beside the old one and renamed over it in one
  // step, so FRONTIER.QZ is at every moment either the whole old log or the
  // whole new one.
  FileReplacement replacement(p.files, kFrontierFile);
  TextWriter out = TextWriter::Into(p.files, replacement.Handle());
  CopyLines(p.files, in.handle, scan.KeptFrom, out, block);
  in.Close();
  out.Close();
  replacement.Commit();
  return scan.Lines;
}

}  // namespace qz
