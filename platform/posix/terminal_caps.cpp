/*
 * Builds a description of the terminal from the environment and a compiled terminfo file.
 * DescribeTerminal collects the folders to search, ReadTerminfo tries them in order, and the first
 * file that ParseEntry accepts fills in the description. Where no database is found, well-known
 * names are accepted by their beginning instead. ScreenMissing turns the result into a reason for
 * the user. The character set check switches the LC_CTYPE locale of the whole process for a
 * moment, so other threads should not depend on it meanwhile.
 */
#include "platform/posix/terminal_caps.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qz {

namespace {

// Capability numbers of the strings section (term.h).
constexpr size_t kCursorAddress = 10;  // cup
constexpr size_t kEnterAcs = 25;       // smacs
constexpr size_t kExitAcs = 38;        // rmacs
constexpr size_t kAcsChars = 146;      // acsc
constexpr size_t kEnableAcs = 155;     // enacs

// The legacy format's magic numbers: 16-bit numbers, and 32-bit numbers.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;
// The most that is read of one file. A longer one is cut here, and refused if its string table
// then runs past the end.
constexpr size_t kMaxEntry = 1 << 16;

// Reads a signed little-endian number: bytes 1A 01 give 282, which is octal 0432, and FF FF gives
// -1. The caller makes sure that at + 1 lies inside b.
int Short(const std::string& b, size_t at) {
  const int v = static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
  return v >= 0x8000 ? v - 0x10000 : v;
}

// The parts follow one another: a 12-byte header, names, booleans, numbers, string offsets, string
// table. `out` is written only after the size checks, so a refused file leaves it unchanged.
bool ParseEntry(const std::string& b, TerminalDescription& out) {
  if (b.size() < 12) return false;
  const int magic = Short(b, 0);
  if (magic != kMagic16 && magic != kMagic32) return false;
  const int names = Short(b, 2), bools = Short(b, 4), numbers = Short(b, 6), strings = Short(b, 8),
            table = Short(b, 10);
  if (names < 0 || bools < 0 || numbers < 0 || strings < 0 || table < 0) return false;
  size_t at = 12 + static_cast<size_t>(names) + static_cast<size_t>(bools);
  // With 20 bytes of names and 37 booleans, 12 + 57 = 69 becomes 70; 15 numbers of two bytes then
  // put the offsets at 100.
  if (at % 2 != 0) ++at;  // the numbers begin on an even byte
  at += static_cast<size_t>(numbers) * (magic == kMagic32 ? 4 : 2);
  const size_t offsets = at;
  const size_t tableAt = offsets + static_cast<size_t>(strings) * 2;
  // This one test also covers the offsets, which lie before the table, so the reads in the lambda
  // below stay inside b.
  if (tableAt + static_cast<size_t>(table) > b.size()) return false;
  auto string = [&](size_t cap) -> std::string {
    // An entry may stop before the later capabilities: with 150 strings, acsc (146) can be read
    // but enacs (155) comes back empty.
    if (cap >= static_cast<size_t>(strings)) return {};
    const int off = Short(b, offsets + cap * 2);
    if (off < 0 || off >= table) return {};  // absent or cancelled
    const size_t from = tableAt + static_cast<size_t>(off);
    const size_t end = b.find('\0', from);
    if (end == std::string::npos || end > tableAt + static_cast<size_t>(table)) return {};
    return b.substr(from, end - from);
  };
  out.Known = true;
  out.CursorAddressing = !string(kCursorAddress).empty();
  out.EnterLineDrawing = string(kEnterAcs);
  out.ExitLineDrawing = string(kExitAcs);
  out.EnableLineDrawing = string(kEnableAcs);
  out.LineDrawingPairs = string(kAcsChars);
  return true;
}

bool LocaleIsUtf8() {
  // The locale of the environment, for the character set alone.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  // Copied at once, because the next setlocale may overwrite the text nl_langinfo points to.
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  std::string upper;
  // Spellings differ between systems: "utf8", "UTF-8" and "utf_8" all become "UTF8".
  for (char c : codeset)
    if (c != '-' && c != '_') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper == "UTF8";
}

}  // namespace

std::string TerminalDescription::ScreenMissing() const {
  if (Term.empty()) return "TERM is not set";
  if (!Known) return "TERM=" + Term + " is not in the terminal database";
  if (!CursorAddressing) return "TERM=" + Term + " has no cursor addressing";
  return {};
}

bool ReadTerminfo(std::string_view term, const std::vector<std::string>& directories,
                  TerminalDescription& out) {
  // The name becomes part of a path, so a slash or a leading dot is refused to keep the lookup
  // within the given folders.
  if (term.empty() || term.find('/') != std::string_view::npos || term.front() == '.') return false;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(static_cast<uint8_t>(term[0])));
  for (const std::string& dir : directories) {
    if (dir.empty()) continue;
    // Databases name the subfolder either by the first letter or by its hex code: xterm is looked
    // for under x, then under 78.
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::string path = dir;
      path += '/';
      path += sub;
      path += '/';
      path += term;
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      std::string bytes;
      bytes.resize(kMaxEntry);
      in.read(bytes.data(), static_cast<std::streamsize>(kMaxEntry));
      bytes.resize(static_cast<size_t>(in.gcount()));
      // A file that cannot be parsed does not end the search; the next place is tried.
      if (ParseEntry(bytes, out)) return true;
    }
  }
  return false;
}

TerminalDescription DescribeTerminal() {
  TerminalDescription d;
  if (const char* term = std::getenv("TERM")) d.Term = term;
  std::vector<std::string> dirs;
  if (const char* own = std::getenv("TERMINFO")) dirs.emplace_back(own);
  if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::string all = list;
    size_t at = 0;
    for (;;) {
      const size_t colon = all.find(':', at);
      std::string one = all.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
      // An empty item stands for the system's default folder: "/a::/b" gives /a,
      // /usr/share/terminfo and /b.
      dirs.push_back(one.empty() ? "/usr/share/terminfo" : one);
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                          "/usr/lib/terminfo", "/usr/local/share/terminfo"})
    dirs.emplace_back(dir);
  if (!d.Term.empty() && d.Term != "dumb" && !ReadTerminfo(d.Term, dirs, d)) {
    // No database at all on this machine: the common terminals are taken
    // at their word (every one of them places the cursor).
    bool anyDatabase = false;
    for (const std::string& dir : dirs) {
      // The xterm entry stands for a whole database. If it is found in any folder, an unknown TERM
      // stays unknown.
      std::ifstream probe(dir + "/x/xterm", std::ios::binary);
      if (probe) anyDatabase = true;
    }
    if (!anyDatabase) {
      for (std::string_view common : {"xterm", "screen", "tmux", "linux", "vt100", "vt220", "rxvt",
                                      "ansi", "putty", "konsole", "gnome", "alacritty", "kitty"}) {
        // rfind from position 0 tests only the beginning, so "xterm-256color" passes as xterm. The
        // line-drawing strings stay empty.
        if (d.Term.rfind(common, 0) == 0) d.Known = d.CursorAddressing = true;
      }
    }
  } else if (d.Term == "dumb") {
    d.Known = true;  // and, whatever a database says, nothing more
  }
  d.Utf8 = LocaleIsUtf8();
  return d;
}

}  // namespace qz
