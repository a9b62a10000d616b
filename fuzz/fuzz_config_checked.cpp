// ReadConfigChecked, the maintenance program's reader, on any QZCONFIG.DAT:
// it reads the file or ends with halt 2, 3 or 4 (halt 1 only without a
// file), and never changes it. The weather step's reader of line 6 never
// fails on a file that exists and agrees with the checking reader.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_env.h"
#include "gamedata/config_file.h"
#include "gamedata/dos_text.h"
#include "maint/checked_reads.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

// Line n (from 1) of the file as a text reader sees it, cut to `keep`.
std::string Line(const std::string& input, size_t n, size_t keep) {
  const auto lines = qz::SplitDosText(input);
  return n <= lines.size() ? lines[n - 1].substr(0, keep) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Env& env = Env::Get();
  static const bool missingChecked = [&] {
    env.Clear();
    try {
      qz::ReadConfigChecked(env.P());
      qz::fuzz::Fail(__FILE__, __LINE__, "no halt without QZCONFIG.DAT");
    } catch (const qz::RunEnd& end) {
      QZ_FUZZ_CHECK(end.Kind == qz::EndKind::Halt && end.Code == 1,
                    "without a file: " + qz::fuzz::Describe(end));
    }
    QZ_FUZZ_CHECK(!qz::ReadMapBaseNameForWeather(env.P()), "a map base name without a file");
    QZ_FUZZ_CHECK(env.Names().empty(), "a reader created a file");
    return true;
  }();
  (void)missingChecked;

  env.Clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  env.Put(qz::kConfigFileName, input);

  bool halted = false;
  qz::MaintConfig c;
  try {
    c = qz::ReadConfigChecked(env.P());
  } catch (const qz::RunEnd& end) {
    QZ_FUZZ_CHECK(end.Kind == qz::EndKind::Halt && end.Code >= 2 && end.Code <= 4,
                  "ReadConfigChecked ended with " + qz::fuzz::Describe(end) + " on " + Hex(input));
    // The halt is the first number line in file order that is not a whole number.
    const size_t lines[] = {2, 5, 7};
    uint16_t want = 0;
    for (uint16_t i = 0; i < 3 && !want; ++i) {
      if (!qz::ParseWholeNumber(Line(input, lines[i], 10))) want = static_cast<uint16_t>(2 + i);
    }
    QZ_FUZZ_CHECK(end.Code == want, "halt " + std::to_string(end.Code) + " where " +
                                        std::to_string(want) + " was due, on " + Hex(input));
    halted = true;
  }
  QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == input,
                "the checking reader changed " + Hex(input));
  QZ_FUZZ_CHECK(env.Names().size() == 1,
                "the checking reader left a file behind, on " + Hex(input));
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "the checking reader left a file open on " + Hex(input));

  if (!halted) {
    // Every field is what its line says, cut to its width.
    auto number = [&](size_t n) {
      return static_cast<uint32_t>(*qz::ParseWholeNumber(Line(input, n, 10)));
    };
    QZ_FUZZ_CHECK(c.DirectVideo == (Line(input, 1, 10) != "B") &&
                      env.screen().DirectVideo() == c.DirectVideo &&
                      c.HoursBetweenCalls == static_cast<int16_t>(number(2) & 0xFFFF) &&
                      c.SysopHandle == Line(input, 3, 20) && c.ComplexName == Line(input, 4, 20) &&
                      c.MinutesPerPlayer == static_cast<int16_t>(number(5) & 0xFFFF) &&
                      c.MapBaseName == Line(input, 6, 8) &&
                      c.CombatDelay == static_cast<uint8_t>(number(7) & 0xFF) &&
                      c.FossilDriver == (Line(input, 8, 10) == "Y") &&
                      c.MultiNode == (Line(input, 9, 10) == "Y") &&
                      c.SysopRealName == Line(input, 10, 20) &&
                      c.ColorTopTenPath == qz::UpperCaseText(Line(input, 13, 80)) &&
                      c.AsciiTopTenPath == qz::UpperCaseText(Line(input, 14, 80)),
                  "a field differs from its line in " + Hex(input));
  }

  std::optional<std::string> base;
  try {
    base = qz::ReadMapBaseNameForWeather(env.P());
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(
        __FILE__, __LINE__,
        "the weather reader ended with " + qz::fuzz::Describe(end) + " on " + Hex(input));
  }
  QZ_FUZZ_CHECK(base && *base == Line(input, 6, 8),
                "the weather reader gave line 6 as " +
                    (base ? Hex(*base) : std::string("nothing")) + " from " + Hex(input));
  if (!halted)
    QZ_FUZZ_CHECK(*base == c.MapBaseName, "the two readers disagree on line 6 of " + Hex(input));
  QZ_FUZZ_CHECK(env.Read(qz::kConfigFileName) == input, "the weather reader changed " + Hex(input));
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "the weather reader left a file open on " + Hex(input));
  return 0;
}
