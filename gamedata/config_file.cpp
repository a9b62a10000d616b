// QZCONFIG.DAT: defaults, writer and the two readers.
//
// The configuration program's reader (LoadConfig) reads the number lines the
// way the DOS run-time library reads a number from a text file: blanks and
// line ends before it are passed over, so an empty number line takes its
// number from the next line. The maintenance program's reader
// (ReadMaintConfig) reads every line as a text and checks the number lines
// strictly. Each keeps its own rules; they share only the low-level helpers.
#include "gamedata/config_file.h"

#include <string>

#include "platform/errors.h"
#include "platform/run_end.h"

namespace qz {

namespace {

std::string Cut(std::string_view text, size_t width) { return std::string(text.substr(0, width)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character line: its first character, 0 when the line is empty or the
// file has ended; the rest of the line is passed over.
char ReadCharLine(TextReader& in) {
  char c = 0;
  if (!in.Eoln()) c = static_cast<char>(in.Get());
  in.SkipLine();
  return c;
}

// A number line: characters of code 32 and below, line ends included, are
// passed over; the number is the next run of characters above 32; the rest
// of the line it ends on is passed over. 0 past the end of the file.
int16_t ReadNumberLine(TextReader& in, int line) {
  while (!in.Eof() && in.Peek() <= 32) in.Get();
  if (in.Eof()) return 0;
  // A run longer than any valid number is invalid whatever follows; only
  // enough of it is kept to know that. Leading zeros add nothing but length,
  // so of those only one is kept: 300 zeros and a 7 are the number 7.
  constexpr size_t kKeep = 256;
  std::string run;
  bool leading = true;  // nothing but a sign, a "$" and zeros so far
  while (!in.Eof() && in.Peek() > 32) {
    int c = in.Get();
    if (leading && c == '0' && !run.empty() && run.back() == '0') continue;
    if (c != '0' && c != '+' && c != '-' && c != '$') leading = false;
    if (run.size() < kKeep) run.push_back(static_cast<char>(c));
  }
  in.SkipLine();
  auto value = run.size() < kKeep ? ParseWholeNumber(run) : std::nullopt;
  if (!value) {
    RaiseRunTimeError(kErrBadNumber, FilePlace(kConfigFileName, FileOp::Read),
                      std::string(kConfigFileName), "cannot read line " + std::to_string(line),
                      "not a whole number: \"" + run + "\"");
  }
  return static_cast<int16_t>(static_cast<uint32_t>(*value) & 0xFFFF);
}

void WriteConfigLines(TextWriter& out, const GameConfig& c) {
  auto character = [](char ch) { return ch == 0 ? std::string() : std::string(1, ch); };
  out.WriteLine(character(c.VideoOutput));
  out.WriteLine(std::to_string(c.HoursBetweenCalls));
  out.WriteLine(Cut(c.SysopHandle, kConfigSysopHandle.Kept));
  out.WriteLine(Cut(c.ComplexName, kConfigComplexName.Kept));
  out.WriteLine(std::to_string(c.MinutesPerPlayer));
  out.WriteLine(Cut(c.MapBaseName, kConfigMapBaseName.Kept));
  out.WriteLine(std::to_string(c.CombatDelay));
  out.WriteLine(character(c.FossilDriver));
  out.WriteLine(character(c.MultiNode));
  out.WriteLine(Cut(c.SysopRealName, kConfigSysopRealName.Kept));
  out.WriteLine(Cut(c.ReservedLine11, kConfigReservedLine11.Kept));
  out.WriteLine(Cut(c.ReservedLine12, kConfigReservedLine12.Kept));
  out.WriteLine(Cut(c.ColorTopTenPath, kConfigColorTopTenPath.Kept));
  out.WriteLine(Cut(c.AsciiTopTenPath, kConfigAsciiTopTenPath.Kept));
}

}  // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  if (text[i] == '$') {
    ++i;
    if (i >= text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      magnitude = magnitude * 16 + static_cast<uint64_t>(d);
      if (magnitude > 0xFFFFFFFFull) return std::nullopt;  // more than 32 bits
    }
    // A hexadecimal number gives its 32 bits as they are ($FFFFFFFF is -1).
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    if (magnitude >= (1ull << 31)) return std::nullopt;
  }
  int32_t v = static_cast<int32_t>(magnitude);
  return negative ? -v : v;
}

void SaveConfig(Platform& p, const GameConfig& config) {
  // The new file is written beside the old one and put in its place by one
  // rename: a crash or a full disk leaves the old settings whole.
  FileReplacement replacement(p.files, kConfigFileName);
  TextWriter out = TextWriter::Into(p.files, replacement.Handle());
  WriteConfigLines(out, config);
  out.Close();
  replacement.Commit();
}

void CreateDefaultConfig(Platform& p) { SaveConfig(p, GameConfig{}); }

GameConfig LoadConfig(Platform& p) {
  if (!p.files.Exists(kConfigFileName)) CreateDefaultConfig(p);
  TextReader in(p.files, kConfigFileName);
  GameConfig c;
  c.VideoOutput = ReadCharLine(in);
  c.HoursBetweenCalls = ReadNumberLine(in, kConfigHoursBetweenCalls.Number);
  c.SysopHandle = in.ReadLine(kConfigSysopHandle.Kept);
  c.ComplexName = in.ReadLine(kConfigComplexName.Kept);
  c.MinutesPerPlayer = ReadNumberLine(in, kConfigMinutesPerPlayer.Number);
  c.MapBaseName = in.ReadLine(kConfigMapBaseName.Kept);
  c.CombatDelay = ReadNumberLine(in, kConfigCombatDelay.Number);
  c.FossilDriver = ReadCharLine(in);
  c.MultiNode = ReadCharLine(in);
  c.SysopRealName = in.ReadLine(kConfigSysopRealName.Kept);
  if (in.Eof()) {
    // A ten-line file of an older version.
    c.ReservedLine11 = "UNKNOWN BBS";
    c.ReservedLine12 = "0";
    c.ColorTopTenPath = "TOPTENC.BUL";
    c.AsciiTopTenPath = "TOPTENA.BUL";
  } else {
    c.ReservedLine11 = in.ReadLine(kConfigReservedLine11.Kept);
    c.ReservedLine12 = in.ReadLine(kConfigReservedLine12.Kept);
    if (in.Eof()) {
      c.ColorTopTenPath = "TOPTENC.BUL";
      c.AsciiTopTenPath = "TOPTENA.BUL";
    } else {
      c.ColorTopTenPath = in.ReadLine(kConfigColorTopTenPath.Kept);
      c.AsciiTopTenPath = in.ReadLine(kConfigAsciiTopTenPath.Kept);
    }
  }
  in.Close();
  return c;
}

MaintConfigReading ReadMaintConfig(Platform& p) {
  MaintConfigReading r;
  // A FIFO or a directory under the name is a missing configuration here
  // too (halt 1), never a wait: Look opens nothing that could block.
  r.Look = p.files.Look(kConfigFileName);
  if (r.Look.Kind != FileLookKind::Readable) {
    r.Missing = true;
    return r;
  }
  TextReader in(p.files, kConfigFileName);
  MaintConfig& c = r.Config;
  // The reading stops at the first number line that is not a number.
  auto number = [&r](const std::string& text, int line) -> std::optional<uint32_t> {
    auto v = ParseWholeNumber(text);
    if (!v) {
      r.BadNumberLine = line;
      r.BadNumberText = text;
      return std::nullopt;
    }
    return static_cast<uint32_t>(*v);
  };

  // Each line as a text of the width the maintenance program reads.
  auto line = [&in](const ConfigLineFormat& f) { return in.ReadLine(f.Read); };
  c.DirectVideo = line(kConfigVideoOutput) != "B";
  r.VideoRead = true;
  const auto hours = number(line(kConfigHoursBetweenCalls), kConfigHoursBetweenCalls.Number);
  if (!hours) return r;
  c.HoursBetweenCalls = static_cast<int16_t>(*hours & 0xFFFF);
  c.SysopHandle = line(kConfigSysopHandle);
  c.ComplexName = line(kConfigComplexName);
  const auto minutes = number(line(kConfigMinutesPerPlayer), kConfigMinutesPerPlayer.Number);
  if (!minutes) return r;
  c.MinutesPerPlayer = static_cast<int16_t>(*minutes & 0xFFFF);
  c.MapBaseName = line(kConfigMapBaseName);
  const auto delay = number(line(kConfigCombatDelay), kConfigCombatDelay.Number);
  if (!delay) return r;
  c.CombatDelay = static_cast<uint8_t>(*delay & 0xFF);
  c.FossilDriver = line(kConfigFossilDriver) == "Y";
  c.MultiNode = line(kConfigMultiNode) == "Y";
  c.SysopRealName = line(kConfigSysopRealName);
  (void)line(kConfigReservedLine11);  // lines 11 and 12 are the game's
  (void)line(kConfigReservedLine12);
  c.ColorTopTenPath = UpperCaseText(line(kConfigColorTopTenPath));
  c.AsciiTopTenPath = UpperCaseText(line(kConfigAsciiTopTenPath));
  in.Close();
  return r;
}

std::optional<std::string> ReadMapBaseNameForWeather(Platform& p) {
  if (!p.files.Exists(kConfigFileName)) return std::nullopt;
  TextReader in(p.files, kConfigFileName);
  std::string line;
  for (int i = 1; i <= kConfigMapBaseName.Number; ++i) line = in.ReadLine(kConfigMapBaseName.Read);
  in.Close();
  return line;
}

}  // namespace qz
