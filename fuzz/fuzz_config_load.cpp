// LoadConfig, the configuration program's tolerant reader, on any
// QZCONFIG.DAT. It either reads the file or ends with run-time error 106 (a
// malformed number line); either way it leaves the file as it was. What it
// read, saved and read again, is the same; and the saved file passes the
// maintenance program's checking reader with the same values.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_env.h"
#include "gamedata/config_file.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

std::string Show(const qz::GameConfig& c) {
  auto ch = [](char x) { return std::to_string(static_cast<int>(static_cast<unsigned char>(x))); };
  return "[" + ch(c.VideoOutput) + "," + std::to_string(c.HoursBetweenCalls) + "," + Hex(c.SysopHandle) + "," +
         Hex(c.ComplexName) + "," + std::to_string(c.MinutesPerPlayer) + "," + Hex(c.MapBaseName) + "," +
         std::to_string(c.CombatDelay) + "," + ch(c.FossilDriver) + "," + ch(c.MultiNode) + "," +
         Hex(c.SysopRealName) + "," + Hex(c.ReservedLine11) + "," + Hex(c.ReservedLine12) + "," +
         Hex(c.ColorTopTenPath) + "," + Hex(c.AsciiTopTenPath) + "]";
}

bool Same(const qz::GameConfig& a, const qz::GameConfig& b) {
  return a.VideoOutput == b.VideoOutput && a.HoursBetweenCalls == b.HoursBetweenCalls &&
         a.SysopHandle == b.SysopHandle && a.ComplexName == b.ComplexName &&
         a.MinutesPerPlayer == b.MinutesPerPlayer && a.MapBaseName == b.MapBaseName &&
         a.CombatDelay == b.CombatDelay && a.FossilDriver == b.FossilDriver && a.MultiNode == b.MultiNode &&
         a.SysopRealName == b.SysopRealName && a.ReservedLine11 == b.ReservedLine11 &&
         a.ReservedLine12 == b.ReservedLine12 && a.ColorTopTenPath == b.ColorTopTenPath &&
         a.AsciiTopTenPath == b.AsciiTopTenPath;
}

void CheckWidths(const qz::GameConfig& c, const std::string& input) {
  QZ_FUZZ_CHECK(c.SysopHandle.size() <= 20 && c.ComplexName.size() <= 20 && c.SysopRealName.size() <= 20 &&
                    c.MapBaseName.size() <= 8 && c.ReservedLine11.size() <= 80 &&
                    c.ReservedLine12.size() <= 80 && c.ColorTopTenPath.size() <= 30 &&
                    c.AsciiTopTenPath.size() <= 30,
                "a text longer than its width from " + Hex(input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Env& env = Env::Get();
  static const bool missingChecked = [&] {
    // Without a file, the defaults are written and read.
    env.Clear();
    const qz::GameConfig c = qz::LoadConfig(env.P());
    QZ_FUZZ_CHECK(Same(c, qz::GameConfig{}), "a missing file did not give the defaults: " + Show(c));
    QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName).has_value(), "a missing file was not created");
    return true;
  }();
  (void)missingChecked;
  env.Clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  env.Put(qz::kConfigFileName, input);

  qz::GameConfig loaded;
  try {
    loaded = qz::LoadConfig(env.P());
  } catch (const qz::RunEnd& end) {
    QZ_FUZZ_CHECK(end.Kind == qz::EndKind::RunTimeError && end.Code == qz::kErrBadNumber,
                  "LoadConfig ended with " + qz::fuzz::Describe(end) + " on " + Hex(input));
    QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == input, "the file changed after a failed read of " + Hex(input));
    QZ_FUZZ_CHECK(env.Names().size() == 1, "a file was left behind after a failed read of " + Hex(input));
    QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a file was left open after a failed read of " + Hex(input));
    return 0;
  }
  QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == input, "LoadConfig changed the file " + Hex(input));
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "LoadConfig left a file open on " + Hex(input));
  CheckWidths(loaded, input);

  // Saved and read again: the same settings; saved again: the same bytes.
  qz::SaveConfig(env.P(), loaded);
  const std::string saved = env.Read(qz::kConfigFileName).value_or("<missing>");
  QZ_FUZZ_CHECK(env.Names().size() == 1, "SaveConfig left a file behind, from " + Hex(input));
  qz::GameConfig again;
  try {
    again = qz::LoadConfig(env.P());
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   "the saved file does not load: " + qz::fuzz::Describe(end) + "; saved " + Hex(saved, 400));
  }
  QZ_FUZZ_CHECK(Same(loaded, again),
                "loaded " + Show(loaded) + " but after saving " + Show(again) + "; input " + Hex(input));
  qz::SaveConfig(env.P(), again);
  QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == saved, "saving twice gave different bytes from " + Hex(input));

  // The maintenance program accepts whatever the configuration program saves.
  qz::MaintConfig m;
  try {
    m = qz::ReadConfigChecked(env.P());
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   "the maintenance reader refused a saved file: " + qz::fuzz::Describe(end) + "; saved " +
                       Hex(saved, 400));
  }
  QZ_FUZZ_CHECK(m.DirectVideo == (loaded.VideoOutput != 'B') && m.HoursBetweenCalls == loaded.HoursBetweenCalls &&
                    m.SysopHandle == loaded.SysopHandle && m.ComplexName == loaded.ComplexName &&
                    m.MinutesPerPlayer == loaded.MinutesPerPlayer && m.MapBaseName == loaded.MapBaseName &&
                    m.CombatDelay == static_cast<uint8_t>(loaded.CombatDelay & 0xFF) &&
                    m.FossilDriver == (loaded.FossilDriver == 'Y') && m.MultiNode == (loaded.MultiNode == 'Y') &&
                    m.SysopRealName == loaded.SysopRealName &&
                    m.ColorTopTenPath == qz::UpperCaseText(loaded.ColorTopTenPath) &&
                    m.AsciiTopTenPath == qz::UpperCaseText(loaded.AsciiTopTenPath),
                "the two readers disagree on the saved file " + Hex(saved, 400));
  return 0;
}
