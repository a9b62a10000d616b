// The two whole-file replacements a damaged or failing disk can meet, with
// one file operation failing: saving QZCONFIG.DAT after reading it, and the
// daily cut of FRONTIER.QZ. Whatever operation fails, the run ends with
// that operation's run-time error, and the file is either the whole old one
// or the whole new one, with no temporary file left beside it.
//
// Input: byte 0 picks the file (even: QZCONFIG.DAT, odd: FRONTIER.QZ) and
// how often the text is repeated (bits 1 to 7), byte 1 the operation that
// fails (counted among those the run makes), byte 2 the error, the rest the
// text of the file.
#include <cstdint>
#include <functional>
#include <string>

#include "fuzz/fuzz_env.h"
#include "gamedata/config_file.h"
#include "gamedata/frontier_log.h"
#include "gamedata/names.h"
#include "testing/fault_injection.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

using qz::FailureKind;
// A full disk twice: the disk itself, and a quota that is used up.
const FailureKind kErrors[] = {
    FailureKind::NoSpace,  FailureKind::IoError, FailureKind::AccessDenied, FailureKind::ReadOnly,
    FailureKind::NotFound, FailureKind::NoSpace, FailureKind::TooManyOpen,  FailureKind::NoMemory};

// Runs `step` on the directory through a FaultyFiles failing operation n
// (0: none); gives the count of operations, and whether it ended with a RunEnd.
struct Outcome {
  uint64_t Operations = 0;
  bool Failed = false;
  bool Ended = false;
  qz::RunEnd End;
  std::string Log;
};

Outcome Run(Env& env, uint64_t n, FailureKind err, const std::function<void(qz::Platform&)>& step) {
  qz::Platform& base = env.P();
  qz::FaultyFiles faulty(base.files);
  faulty.FailAt(n, err);
  qz::Platform p{faulty, base.clock, base.random, base.screen, base.keys};
  Outcome o;
  try {
    step(p);
  } catch (const qz::RunEnd& end) {
    o.Ended = true;
    o.End = end;
  }
  o.Operations = faulty.OperationCount();
  o.Failed = faulty.Failed();
  o.Log = faulty.LogText();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return -1;
  const bool frontier = data[0] & 1;
  const size_t repeat = 1 + (data[0] >> 1);
  const FailureKind err = kErrors[data[2] % (sizeof kErrors / sizeof kErrors[0])];
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string old;
  for (size_t i = 0; i < repeat; ++i) old += text;

  const std::string name(frontier ? qz::kFrontierFile : qz::kConfigFileName);
  const std::function<void(qz::Platform&)> step =
      frontier
          ? std::function<void(qz::Platform&)>([](qz::Platform& p) { (void)qz::CutFrontierLog(p); })
          : std::function<void(qz::Platform&)>(
                [](qz::Platform& p) { qz::SaveConfig(p, qz::LoadConfig(p)); });

  // First without a failure: what the new file is, and how many operations it takes.
  Env& env = Env::Get();
  env.Clear();
  env.Put(name, old);
  const Outcome clean = Run(env, 0, err, step);
  if (clean.Ended) {
    // Only a malformed number in the settings may stop the clean run, and
    // then nothing is written.
    QZ_FUZZ_CHECK(!frontier && clean.End.Kind == qz::EndKind::RunTimeError &&
                      clean.End.Code == qz::kErrBadNumber,
                  "the clean run ended with " + qz::fuzz::Describe(clean.End) + " on " + Hex(old));
    QZ_FUZZ_CHECK(env.Read(name) == old, "a failed read changed " + name);
    return 0;
  }
  const std::string fresh = env.Read(name).value_or("<missing>");
  QZ_FUZZ_CHECK(env.Names().size() == 1, "the clean run left a file behind");

  const uint64_t n = 1 + data[1] % clean.Operations;
  env.Clear();
  env.Put(name, old);
  const Outcome o = Run(env, n, err, step);
  const std::string what = "with operation " + std::to_string(n) + " of\n" + clean.Log +
                           "failing (kind " + std::to_string(static_cast<int>(err)) + ") on " +
                           Hex(old);
  QZ_FUZZ_CHECK(o.Failed, "the failure was not met " + what);
  QZ_FUZZ_CHECK(o.Ended, "the run went on after a failure " + what);
  QZ_FUZZ_CHECK(o.End.Kind == qz::EndKind::RunTimeError && o.End.Code == qz::RunTimeCodeFor(err),
                "the run ended with " + qz::fuzz::Describe(o.End) + " " + what);
  const auto now = env.Read(name);
  QZ_FUZZ_CHECK(now == old || now == fresh, name + " is neither the old nor the new file but " +
                                                (now ? Hex(*now) : std::string("missing")) + " " +
                                                what);
  for (const auto& left : env.Names())
    QZ_FUZZ_CHECK(left == name, "a file " + left + " was left behind " + what);
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a file was left open " + what);
  return 0;
}
