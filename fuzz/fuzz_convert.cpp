// QZCONV on a game directory of damaged or odd files. BASES.QZ, USERFILE.QZ
// and FAME.QZ are each missing, of their .996 size, of their .997 size or of
// some other size, and hold bytes from the input. The run looks before it
// changes anything: a missing file ends it with run-time error 2, another
// size with 100, and then no file has changed. With nothing left to convert
// it completes and changes nothing. Otherwise it completes: the three files
// have their .997 sizes, those that had them already are unchanged, NUKEM.QZ
// is new, SHIP.QZ is gone, no temporary file is left, and a second run
// completes and changes nothing.
//
// Input: byte 0 the state of each file (two bits each: missing, .996,
// .997, other), byte 1 the other size's offset from the .996 size, the rest
// the bytes the files are filled with (repeated).
#include <cstdint>
#include <map>
#include <string>

#include "convert/convert_game.h"
#include "convert/records996.h"
#include "fuzz/fuzz_env.h"
#include "gamedata/game_records.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "snapshot/snapshot.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

struct Layout {
  const char* Name;
  size_t Old, New;  // file sizes in the .996 and .997 layouts
};

const Layout kLayouts[3] = {
    {"BASES.QZ", qz::kBaseRecords* qz::kBaseRecord996Size, qz::kBaseRecords* qz::kBaseRecordSize},
    {"USERFILE.QZ", qz::kPlayerRecords* qz::kPlayerRecord996Size,
     qz::kPlayerRecords* qz::kPlayerRecordSize},
    {"FAME.QZ", qz::kFameRecords* qz::kFameRecord996Size, qz::kFameRecords* qz::kFameRecordSize},
};

std::map<std::string, std::string> Snapshot(Env& env) {
  std::map<std::string, std::string> out;
  for (const auto& name : env.Names()) out[name] = env.Read(name).value_or("");
  return out;
}

bool Convert(Env& env, qz::RunEnd& end) {
  qz::ScriptedRandom dice;  // a fresh generator each run: it remembers every draw
  qz::VirtualClock clock(qz::ClockReading{9, 5, 0, 0, 1990, 3, 5, 1});
  qz::ScriptedKeyboard keys;
  qz::Platform p{env.P().files, clock, dice, env.screen(), keys};
  const qz::ProgramResult r = qz::RunQzconvProgram(p, {});
  if (!r.End) {
    QZ_FUZZ_CHECK(r.Status == 0 && r.ReportLine.empty(),
                  "a completed conversion reported a failure");
    return true;
  }
  QZ_FUZZ_CHECK(!qz::IsProgramFault(*r.End),
                "the conversion raised an exception: " + r.End->Detail);
  QZ_FUZZ_CHECK(r.Status == qz::ExitStatusOf(*r.End), "QZCONV's status is not its end's");
  end = *r.End;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  std::string fill(reinterpret_cast<const char*>(data + 2), size - 2);
  if (fill.empty()) fill = std::string(1, '\0');

  Env& env = Env::Get();
  env.Clear();
  int state[3];
  bool missing = false, odd = false, anyOld = false;
  for (int i = 0; i < 3; ++i) {
    state[i] = (data[0] >> (2 * i)) & 3;
    const Layout& l = kLayouts[i];
    size_t length = 0;
    switch (state[i]) {
      case 0: missing = true; continue;
      case 1:
        length = l.Old;
        anyOld = true;
        break;
      case 2: length = l.New; break;
      case 3: {
        length = l.Old + data[1] - 128;
        if (length == l.Old || length == l.New) length = l.Old + 1;
        odd = true;
        break;
      }
    }
    std::string bytes;
    bytes.reserve(length);
    while (bytes.size() < length) bytes += fill.substr(0, length - bytes.size());
    env.Put(l.Name, bytes);
  }
  env.Put("SHIP.QZ", std::string("\x05\x07\x02\x14\x0b\x04\x0c\x0c\x00\x05", 10));
  env.Put("NUKEM.QZ", std::string(80, '\x01'));
  const auto before = Snapshot(env);
  const std::string what = "states " + std::to_string(state[0]) + std::to_string(state[1]) +
                           std::to_string(state[2]) + ", fill " + Hex(fill);

  qz::RunEnd end;
  const bool done = Convert(env, end);
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a file was left open, " + what);
  if (!missing && !odd && !anyOld) {
    QZ_FUZZ_CHECK(
        done, "a game with nothing to convert ended with " + qz::fuzz::Describe(end) + ", " + what);
    QZ_FUZZ_CHECK(Snapshot(env) == before, "a game with nothing to convert was changed, " + what);
    return 0;
  }
  if (missing || odd) {
    QZ_FUZZ_CHECK(!done, "the conversion went through, " + what);
    QZ_FUZZ_CHECK(end.Kind == qz::EndKind::RunTimeError,
                  "it ended with " + qz::fuzz::Describe(end) + ", " + what);
    if (missing && !odd)
      QZ_FUZZ_CHECK(end.Code == qz::kErrFileNotFound, qz::fuzz::Describe(end) + ", " + what);
    if (odd && !missing)
      QZ_FUZZ_CHECK(end.Code == qz::kErrReadPastEnd, qz::fuzz::Describe(end) + ", " + what);
    if (missing && odd)
      QZ_FUZZ_CHECK(end.Code == qz::kErrFileNotFound || end.Code == qz::kErrReadPastEnd,
                    qz::fuzz::Describe(end) + ", " + what);
    QZ_FUZZ_CHECK(Snapshot(env) == before, "a refused conversion changed the directory, " + what);
    return 0;
  }

  QZ_FUZZ_CHECK(done, "the conversion ended with " + qz::fuzz::Describe(end) + ", " + what);
  const auto after = Snapshot(env);
  for (int i = 0; i < 3; ++i) {
    const Layout& l = kLayouts[i];
    const auto it = after.find(l.Name);
    QZ_FUZZ_CHECK(it != after.end() && it->second.size() == l.New,
                  std::string(l.Name) + " is not in the .997 layout after the run, " + what);
    if (state[i] == 2)
      QZ_FUZZ_CHECK(it->second == before.at(l.Name), std::string(l.Name) + " changed, " + what);
  }
  QZ_FUZZ_CHECK(!after.count("SHIP.QZ"), "SHIP.QZ is still there, " + what);
  QZ_FUZZ_CHECK(after.count("NUKEM.QZ") &&
                    after.at("NUKEM.QZ").size() == size_t{qz::kNukemRecords} * qz::kNukemSlotSize,
                "NUKEM.QZ is not a whole new file, " + what);
  // Beside the four files of the game, only the snapshot of the game as the
  // run found it.
  size_t gameFiles = 0;
  for (const auto& [name, bytes] : after)
    if (!name.starts_with(std::string(qz::kSnapshotFolder) + "/")) ++gameFiles;
  QZ_FUZZ_CHECK(gameFiles == 4,
                "a file was left behind (" + std::to_string(gameFiles) + " files), " + what);

  // Run again: nothing to convert, a success that changes nothing.
  const bool again = Convert(env, end);
  QZ_FUZZ_CHECK(again, "a second run ended with " + qz::fuzz::Describe(end) + ", " + what);
  QZ_FUZZ_CHECK(Snapshot(env) == after, "a second run changed the directory, " + what);
  return 0;
}
