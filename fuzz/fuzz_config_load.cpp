// LoadConfig, the configuration program's tolerant reader, on any
// QZCONFIG.DAT. It either reads the file or ends with run-time error 106 (a
// malformed number line); either way it leaves the file as it was. What it
// read, saved and read again, is the same; and the saved file passes the
// maintenance program's checking reader with the same values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "gamedata/config_file.h"
#include "maint/checked_reads.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

// The single characters are shown as numbers, because they can be 0 or unprintable. The cast
// through unsigned char shows byte 255 as 255 and not as -1.
std::string Show(const qz::GameConfig& c) {
  auto ch = [](char x) { return std::to_string(static_cast<int>(static_cast<unsigned char>(x))); };
  return "[" + ch(c.VideoOutput) + "," + std::to_string(c.HoursBetweenCalls) + "," +
         Hex(c.SysopHandle) + "," + Hex(c.ComplexName) + "," + std::to_string(c.MinutesPerPlayer) +
         "," + Hex(c.MapBaseName) + "," + std::to_string(c.CombatDelay) + "," + ch(c.FossilDriver) +
         "," + ch(c.MultiNode) + "," + Hex(c.SysopRealName) + "," + Hex(c.ReservedLine11) + "," +
         Hex(c.ReservedLine12) + "," + Hex(c.ColorTopTenPath) + "," + Hex(c.AsciiTopTenPath) + "]";
}

// Names each field by hand. A new setting must be added here, in Show and in Model, or a
// difference in it goes unnoticed.
bool Same(const qz::GameConfig& a, const qz::GameConfig& b) {
  return a.VideoOutput == b.VideoOutput && a.HoursBetweenCalls == b.HoursBetweenCalls &&
         a.SysopHandle == b.SysopHandle && a.ComplexName == b.ComplexName &&
         a.MinutesPerPlayer == b.MinutesPerPlayer && a.MapBaseName == b.MapBaseName &&
         a.CombatDelay == b.CombatDelay && a.FossilDriver == b.FossilDriver &&
         a.MultiNode == b.MultiNode && a.SysopRealName == b.SysopRealName &&
         a.ReservedLine11 == b.ReservedLine11 && a.ReservedLine12 == b.ReservedLine12 &&
         a.ColorTopTenPath == b.ColorTopTenPath && a.AsciiTopTenPath == b.AsciiTopTenPath;
}

// The limits are the widths Model passes to Text. This runs before the comparison with the model,
// so a text that is too long is reported as such.
void CheckWidths(const qz::GameConfig& c, const std::string& input) {
  QZ_FUZZ_CHECK(c.SysopHandle.size() <= 20 && c.ComplexName.size() <= 20 &&
                    c.SysopRealName.size() <= 20 && c.MapBaseName.size() <= 8 &&
                    c.ReservedLine11.size() <= 80 && c.ReservedLine12.size() <= 80 &&
                    c.ColorTopTenPath.size() <= 30 && c.AsciiTopTenPath.size() <= 30,
                "a text longer than its width from " + Hex(input));
}

// The reader written out plainly on the characters and line ends of the
// text: nullopt where it must end with run-time error 106.
class Model {
 public:
  explicit Model(const std::string& bytes) : t_(qz::fuzz::TextTokens(bytes)) {}

  std::optional<qz::GameConfig> Load() {
    qz::GameConfig c;
    c.VideoOutput = Char();
    if (!Number(c.HoursBetweenCalls)) return std::nullopt;
    c.SysopHandle = Text(20);
    c.ComplexName = Text(20);
    if (!Number(c.MinutesPerPlayer)) return std::nullopt;
    c.MapBaseName = Text(8);
    if (!Number(c.CombatDelay)) return std::nullopt;
    c.FossilDriver = Char();
    c.MultiNode = Char();
    c.SysopRealName = Text(20);
    if (End()) {
      c.ReservedLine11 = "UNKNOWN BBS";
      c.ReservedLine12 = "0";
      c.ColorTopTenPath = "TOPTENC.BUL";
      c.AsciiTopTenPath = "TOPTENA.BUL";
      return c;
    }
    c.ReservedLine11 = Text(80);
    c.ReservedLine12 = Text(80);
    if (End()) {
      c.ColorTopTenPath = "TOPTENC.BUL";
      c.AsciiTopTenPath = "TOPTENA.BUL";
      return c;
    }
    // No further test for the end: in a file of 13 lines the last path is empty, not TOPTENA.BUL.
    c.ColorTopTenPath = Text(30);
    c.AsciiTopTenPath = Text(30);
    return c;
  }

 private:
  static constexpr int kEol = qz::fuzz::kLineEnd;
  bool End() const { return at_ >= t_.size(); }
  // Passes over the rest of the line and one line end. At the end of the text it does nothing, so
  // a last line without a line end is read like the others.
  void Skip() {
    while (!End() && t_[at_] != kEol) ++at_;
    if (!End()) ++at_;
  }
  // Only the first character counts: "Yes" gives 'Y'. An empty line gives 0 and uses up that line
  // alone, without taking a character from the next.
  char Char() {
    char c = 0;
    if (!End() && t_[at_] != kEol) c = static_cast<char>(t_[at_++]);
    Skip();
    return c;
  }
  std::string Text(size_t width) {
    std::string s;
    while (!End() && t_[at_] != kEol) {
      // Characters past the width are dropped but still passed over: with width 8, "ABCDEFGHIJ"
      // gives "ABCDEFGH", and "IJ" does not run into the next field.
      if (s.size() < width) s += static_cast<char>(t_[at_]);
      ++at_;
    }
    Skip();
    return s;
  }
  // Blanks, control characters and line ends before the number are passed
  // over; the number is the run of characters above 32 after them; the rest
  // of its line is passed over. 0 past the end.
  bool Number(int16_t& out) {
    while (!End() && (t_[at_] == kEol || t_[at_] <= 32)) ++at_;
    // Set before the test for the end, so a number missing there is 0 and no failure. False is
    // returned only for a run that is present and malformed.
    out = 0;
    if (End()) return true;
    std::string run;
    while (!End() && t_[at_] != kEol && t_[at_] > 32) run += static_cast<char>(t_[at_++]);
    // Drops what follows the number: "12 34" gives 12. Since blank lines before a number are also
    // passed over, a number can stand lower than its usual line, and the fields after it move down
    // too.
    Skip();
    const auto v = qz::ParseWholeNumber(run);
    if (!v) return false;
    // Only the low 16 bits are kept, read as signed: 70000 becomes 4464, and 40000 becomes -25536.
    out = static_cast<int16_t>(static_cast<uint32_t>(*v) & 0xFFFF);
    return true;
  }

  // Integers, not characters, so that the line-end mark cannot be mistaken for a byte of the text.
  std::vector<int> t_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Env& env = Env::Get();
  // A static's initializer runs once per process, so this case is tried on the first input only.
  // The Clear below then removes the file it made.
  static const bool missingChecked = [&] {
    // Without a file, the defaults are written and read.
    env.Clear();
    const qz::GameConfig c = qz::LoadConfig(env.P());
    QZ_FUZZ_CHECK(Same(c, qz::GameConfig{}),
                  "a missing file did not give the defaults: " + Show(c));
    QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName).has_value(), "a missing file was not created");
    return true;
  }();
  (void)missingChecked;
  env.Clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  env.Put(qz::kConfigFileName, input);

  const std::optional<qz::GameConfig> want = Model(input).Load();
  qz::GameConfig loaded;
  try {
    loaded = qz::LoadConfig(env.P());
  } catch (const qz::RunEnd& end) {
    QZ_FUZZ_CHECK(end.Kind == qz::EndKind::RunTimeError && end.Code == qz::kErrBadNumber,
                  "LoadConfig ended with " + qz::fuzz::Describe(end) + " on " + Hex(input));
    // Show(*want) has a value to show exactly when this check fails.
    QZ_FUZZ_CHECK(!want, "LoadConfig ended with " + qz::fuzz::Describe(end) +
                             " where the file reads as " + Show(*want) + ": " + Hex(input, 400));
    QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == input,
                  "the file changed after a failed read of " + Hex(input));
    QZ_FUZZ_CHECK(env.Names().size() == 1,
                  "a file was left behind after a failed read of " + Hex(input));
    QZ_FUZZ_CHECK(env.OpenHandles() == 0,
                  "a file was left open after a failed read of " + Hex(input));
    // Nothing was loaded, so there is nothing to save and read again.
    return 0;
  }
  QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == input,
                "LoadConfig changed the file " + Hex(input));
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "LoadConfig left a file open on " + Hex(input));
  CheckWidths(loaded, input);
  // Must stand before the comparison, which reads *want.
  QZ_FUZZ_CHECK(want, "LoadConfig read " + Show(loaded) +
                          " where a number line is malformed: " + Hex(input, 400));
  QZ_FUZZ_CHECK(Same(loaded, *want), "LoadConfig read " + Show(loaded) +
                                         " where the file reads as " + Show(*want) + ": " +
                                         Hex(input, 400));

  // Saved and read again: the same settings; saved again: the same bytes.
  qz::SaveConfig(env.P(), loaded);
  // The first save is the reference for the second, not the input: cut texts, wrapped numbers and
  // missing lines make the saved file differ from what was put in.
  const std::string saved = env.Read(qz::kConfigFileName).value_or("<missing>");
  QZ_FUZZ_CHECK(env.Names().size() == 1, "SaveConfig left a file behind, from " + Hex(input));
  qz::GameConfig again;
  try {
    again = qz::LoadConfig(env.P());
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(
        __FILE__, __LINE__,
        "the saved file does not load: " + qz::fuzz::Describe(end) + "; saved " + Hex(saved, 400));
  }
  // This holds for odd values too: a character that was read as 0 from an empty line must come
  // back as 0 after saving.
  QZ_FUZZ_CHECK(Same(loaded, again), "loaded " + Show(loaded) + " but after saving " + Show(again) +
                                         "; input " + Hex(input));
  qz::SaveConfig(env.P(), again);
  QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == saved,
                "saving twice gave different bytes from " + Hex(input));

  // The maintenance program accepts whatever the configuration program saves.
  qz::MaintConfig m;
  try {
    m = qz::ReadConfigChecked(env.P());
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   "the maintenance reader refused a saved file: " + qz::fuzz::Describe(end) +
                       "; saved " + Hex(saved, 400));
  }
  // The two structures keep some settings differently: a character becomes a yes or no, where only
  // a capital 'Y' is yes; the combat delay keeps its low byte, so 300 is 44 and -1 is 255; the two
  // paths are compared in upper case.
  QZ_FUZZ_CHECK(
      m.DirectVideo == (loaded.VideoOutput != 'B') &&
          m.HoursBetweenCalls == loaded.HoursBetweenCalls && m.SysopHandle == loaded.SysopHandle &&
          m.ComplexName == loaded.ComplexName && m.MinutesPerPlayer == loaded.MinutesPerPlayer &&
          m.MapBaseName == loaded.MapBaseName &&
          m.CombatDelay == static_cast<uint8_t>(loaded.CombatDelay & 0xFF) &&
          m.FossilDriver == (loaded.FossilDriver == 'Y') &&
          m.MultiNode == (loaded.MultiNode == 'Y') && m.SysopRealName == loaded.SysopRealName &&
          m.ColorTopTenPath == qz::UpperCaseText(loaded.ColorTopTenPath) &&
          m.AsciiTopTenPath == qz::UpperCaseText(loaded.AsciiTopTenPath),
      "the two readers disagree on the saved file " + Hex(saved, 400));
  return 0;
}
