// Power cuts over whole runs of the three programs.
//
// Each scenario is run once without a cut through the crash simulator, which
// counts its K file operations and notes every content renamed onto a name.
// Then, for every N from 1 to K + 1, the run is repeated from the same
// starting directory with the power going at operation N (K + 1: just after
// the run ended, before the system's cache reached the disk), and disk
// images the cut may leave are taken: every one when the pending changes
// combine in few ways, a fixed draw of them when in many. On every image:
//   1. a file the run replaces whole holds its old content or one it was
//      given whole, or is missing where the run removes it; every record file
//      has its layout's size or its old size; the news log begins with the old
//      log or with the cut one;
//   2. the rule of the day stamp: when SHIP.QZ holds today's stamp and the
//      run put it there, every write of the run is in the image;
//   3. a run without a cut on the image completes: for MAINTQZ a stamped day
//      is not done again and an unstamped one is done in full; QZCONFIG and
//      QZCONV leave the files of a run that was never cut.
// Dice, keys and the clock are scripted, so every run is the same run up to
// its cut. Images that differ only in what temporary files hold (every run
// truncates a temporary file before it writes one) are run again only once.
// The run without a cut goes through the real directory (the simulator's
// model is checked against it); the cut runs and the reruns keep their files
// where repeated runs do (kFilesOfRepeatedRuns): the real directory on POSIX,
// memory on Windows.
#include <gtest/gtest.h>

#include "platform/testing/fault_injection.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/config_editor.h"
#include "convert/convert_game.h"
#include "convert/testing/game996.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/driver.h"
#include "maint/exit_report.h"
#include "maint/tests/maint_fixture.h"
#include "platform/keyboard.h"
#include "platform/testing/crash_files.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"
#include "tests/whole_run_support.h"

namespace qz {
namespace {

using testing_maint::MaintFixture;

// Thousands of small game directories: in memory when the machine has a tmpfs.
const bool kDirectoriesInMemory = PutTemporaryDirectoriesInMemory();

// Pending changes that combine in at most this many ways are enumerated;
// beyond it, this many images are drawn at each crash point.
constexpr uint64_t kEnumerateUpTo = 32;
constexpr size_t kDraws = 6;

// ------------------------------------------------------------ directories

std::string Upper(std::string_view s) { return UpperCaseText(s); }

void WriteDir(const TestPlatform& tp, const DiskImage& files) {
  for (const auto& [name, bytes] : files) tp.WriteFile(name, bytes);
}

// The content of the file that answers to a name (letter case ignored).
std::optional<std::string> Find(const DiskImage& image, std::string_view name) {
  const std::string want = Upper(name);
  for (const auto& [n, bytes] : image)
    if (Upper(n) == want) return bytes;
  return std::nullopt;
}

// Names that only live while a step runs.
bool IsTemporary(std::string_view name) {
  const std::string u = Upper(name);
  if (u.ends_with(".$$$")) return true;
  static const std::set<std::string> kNames = {"NEWBASE.QZ", "NEWUSER.QZ", "NEWFAME.QZ",
                                               "NUKEM.NEW", "FRONTIER.OLD"};
  return kNames.count(u) > 0;
}

// Upper-cased name -> content, temporaries left out, and the snapshots: the
// simulated disk models no folders, so a run on it takes none (a warning),
// and a power cut in a snapshot leaves a ".part" that is never listed and
// that the next snapshot removes (snapshot_test).
std::map<std::string, std::string> Lasting(const DiskImage& image) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : image)
    if (!IsTemporary(name) && !IsSnapshotName(name)) out[Upper(name)] = bytes;
  return out;
}

std::string Differences(const DiskImage& got, const DiskImage& want) {
  std::string out;
  const auto g = Lasting(got), w = Lasting(want);
  for (const auto& [name, bytes] : w) {
    const auto it = g.find(name);
    if (it == g.end())
      out += " " + name + " missing;";
    else if (it->second != bytes)
      out += " " + name + " differs;";
  }
  for (const auto& [name, bytes] : g)
    if (!w.count(name)) out += " " + name + " should not exist;";
  return out;
}

// What a rerun's outcome depends on: the lasting files, and which
// temporary names are present (not what they hold).
size_t RerunKey(const DiskImage& image) {
  std::string key;
  for (const auto& [name, bytes] : image) {
    key += Upper(name);
    key += '\0';
    if (!IsTemporary(name)) key += std::to_string(bytes.size()) + ":" + bytes;
    key += '\0';
  }
  return std::hash<std::string>{}(key);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The stamp in SHIP.QZ; nullopt when it has none (missing, or not whole).
std::optional<uint8_t> Stamp(const DiskImage& image) {
  const auto ship = Find(image, kShipFile);
  if (!ship || ship->size() != kShipStateSize) return std::nullopt;
  return static_cast<uint8_t>((*ship)[9]);
}

// ------------------------------------------------------------ scenarios

enum class Program : uint8_t { Maint, Config, Convert };

constexpr uint8_t kOldDay = 4;                 // the day SHIP.QZ was stamped with
constexpr uint8_t kToday = 5;                  // the clock's day of the month
constexpr int16_t kTodayNumber = 31 + 28 + 5;  // 5 March 1990

enum class Start : uint8_t { Stamped, StampedToday, NewGame, Empty, ArmedReset, Game996 };

struct Scenario {
  std::string Name;
  Program Prog;
  Start From;
  std::string Keys;                // QZCONFIG's keys
  std::vector<uint16_t> Dice;      // the first draws; the rest from the fixed fallback
  std::set<std::string> OldOrNew;  // files held whole: old, or a content the run gave them whole
};

void PrintTo(const Scenario& sc, std::ostream* os) { *os << sc.Name; }

// How one run ended.
struct Outcome {
  bool Cut = false;        // the power went
  int Status = 0;          // the exit status main would give
  std::string ReportLine;  // QZCONFIG's and QZCONV's one-line report
};

Outcome RunProgram(const Scenario& sc, TestPlatform& tp, Files& files, Screen& screen,
                   const std::vector<uint16_t>& script) {
  ScriptedRandom dice(script);
  ScriptedKeyboard keys(sc.Keys);
  Platform p{files, tp.clock, dice, screen, keys};
  Outcome o;
  try {
    ProgramResult r;
    switch (sc.Prog) {
      case Program::Maint: r = RunMaintProgram(p, {}); break;
      case Program::Config: r = RunQzconfigProgram(p, {}); break;
      case Program::Convert: r = RunQzconvProgram(p, {}); break;
    }
    if (r.End && IsProgramFault(*r.End)) throw std::runtime_error(r.End->Detail);
    o.Status = r.Status;
    o.ReportLine = r.ReportLine;
  } catch (const PowerCut&) {
    o.Cut = true;
  } catch (const std::exception& e) {
    ADD_FAILURE() << sc.Name << ": the program threw " << e.what();
  }
  return o;
}

// Lines n - 3 to n + 3 of an operation log.
std::string Neighbourhood(const std::string& logText, uint64_t n) {
  std::istringstream in(logText);
  std::string line, out;
  for (uint64_t i = 1; std::getline(in, line); ++i)
    if (i + 3 >= n && i <= n + 3) out += line + "\n";
  return out;
}

const std::string kBannerLine = "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR";
const std::string kCompleteLine = "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE ";

// ------------------------------------------------------------ the test

struct Tally {
  uint64_t CrashPoints = 0, Images = 0, Reruns = 0, Stamped = 0;
};

class PowerCuts : public MaintFixture, public ::testing::WithParamInterface<Scenario> {
 protected:
  void BuildStart(Start from) {
    switch (from) {
      case Start::Stamped: BuildMaintGame(kOldDay, true); break;
      case Start::StampedToday: BuildMaintGame(kToday, true); break;
      case Start::NewGame: BuildMaintGame(0, false); break;
      case Start::Empty: break;
      case Start::ArmedReset:
        BuildMaintGame(kOldDay, false);
        tp.WriteFile(std::string(kFrontierFile), "old news\r\n");
        break;
      case Start::Game996: testing996::WriteGame996(tp); break;
    }
  }

  // A small game with players that make every daily step write and a
  // thumper for Nukem; SHIP.QZ stamped with `shipDay` (0: none, as in a new
  // game) and, `withLog`, a news log the trim must cut (else none: the run
  // makes it).
  void BuildMaintGame(uint8_t shipDay, bool withLog) {
    WriteConfig();
    WriteMaps();
    WriteDataFiles(shipDay, /*withFrontier=*/false);

    SetPlayersForEveryDailyStep(kTodayNumber);

    auto thumpers = Nukem();
    thumpers[1] = NukemSlot{kThumperStanding, 20, 20, 2};
    WriteNukem(thumpers);

    if (withLog) {
      std::string log;
      for (int i = 1; i <= 150; ++i) log += "old news " + std::to_string(i) + "\r\n";
      tp.WriteFile(std::string(kFrontierFile), log);
    }
  }

  void Exercise(const Scenario& sc);

  // What is wrong with one image ("" when nothing).
  std::string ImageProblems(const Scenario& sc, const DiskImage& image,
                            const DiskImage& live) const;
  // What is wrong with a run on the image ("" when nothing); counts it.
  std::string RerunProblems(const Scenario& sc, const DiskImage& image);

  DiskImage start_, final_;
  std::map<std::string, std::vector<std::string>> givenWhole_;  // upper-cased name -> contents
  std::unordered_set<size_t> rerunDone_;
  Tally tally_;
};

std::string PowerCuts::ImageProblems(const Scenario& sc, const DiskImage& image,
                                     const DiskImage& live) const {
  std::string out;
  // 1. whole files
  for (const std::string& name : sc.OldOrNew) {
    const auto now = Find(image, name);
    bool ok = now == Find(start_, name);
    if (!now) ok = ok || !Find(final_, name);  // the run removes it
    const auto given = givenWhole_.find(name);
    if (now && given != givenWhole_.end())
      ok = ok || std::find(given->second.begin(), given->second.end(), *now) != given->second.end();
    if (!ok) out += " " + name + " is neither its old content nor one the run gave it whole;";
  }
  for (const DataFileLayout& layout : DataFileLayouts()) {
    const auto now = Find(image, layout.Name);
    const auto old = Find(start_, layout.Name);
    if (now && now->size() != layout.FileSize() && !(old && old->size() == now->size()))
      out += " " + std::string(layout.Name) + " is " + std::to_string(now->size()) + " bytes;";
  }
  if (sc.Prog == Program::Maint) {
    const auto news = Find(image, kFrontierFile);
    const std::string old = Find(start_, kFrontierFile).value_or("");
    const auto cut = givenWhole_.find(std::string(kFrontierFile));
    bool ok = !news || news->starts_with(old);
    if (news && cut != givenWhole_.end())
      for (const std::string& c : cut->second) ok = ok || news->starts_with(c);
    if (!ok) out += " FRONTIER.QZ begins with neither the old log nor the cut one;";
  }
  // 2. the day stamp
  if (sc.Prog == Program::Maint && Stamp(image) == kToday && Stamp(start_) != kToday) {
    const std::string missing = Differences(image, live);
    if (!missing.empty())
      out += " SHIP.QZ holds today's stamp, but the run's writes are not all there:" + missing;
  }
  return out;
}

std::string PowerCuts::RerunProblems(const Scenario& sc, const DiskImage& image) {
  if (!rerunDone_.insert(RerunKey(image)).second) return "";
  // A conversion that was complete: a rerun has nothing to convert.
  if (sc.Prog == Program::Convert && Lasting(image) == Lasting(final_)) return "";
  ++tally_.Reruns;
  TestPlatform t(kFilesOfRepeatedRuns);
  WriteDir(t, image);
  Screen screen;
  const Outcome o = RunProgram(sc, t, *t.files, screen, {});
  if (o.Status != 0)
    return " the rerun ended with " + std::to_string(o.Status) + " " + o.ReportLine;
  const DiskImage after = t.Contents();
  std::string out;
  for (const auto& [name, bytes] : after)
    if (IsTemporary(name)) out += " the rerun left " + name + ";";
  if (sc.Prog != Program::Maint) return out + Differences(after, final_);

  if (Stamp(after) != kToday) out += " the rerun did not stamp the day;";
  const auto before = Lines(Find(image, kFrontierFile).value_or(""));
  const auto now = Lines(Find(after, kFrontierFile).value_or(""));
  const auto banners = [](const std::vector<std::string>& l) {
    return std::count(l.begin(), l.end(), kBannerLine);
  };
  if (Stamp(image) == kToday) {
    if (now != before) out += " the day was stamped, yet the rerun wrote news;";
  } else {
    // The daily maintenance ran again from its first step to its end.
    if (banners(now) != banners(before) + 1) out += " the rerun did not do the day;";
    const auto last = std::find(now.rbegin(), now.rend(), kBannerLine).base();
    const std::vector<std::string> block(last, now.end());
    for (const char* line : {"     Sweeping Out The Dead", "     Bank Is Taking Care Of Business",
                             "     Updating The Weather Report"})
      if (std::find(block.begin(), block.end(), line) == block.end())
        out += " no '" + std::string(line) + "';";
    if (std::find(block.begin(), block.end(), kCompleteLine) == block.end())
      out += " the day was not done in full;";
  }
  return out;
}

void PowerCuts::Exercise(const Scenario& sc) {
  BuildStart(sc.From);
  start_ = tp.Contents();

  // ---- the run without a cut: K operations, the contents given whole
  uint64_t K = 0;
  std::string logText;
  {
    TestPlatform clean;
    WriteDir(clean, start_);
    CrashFiles disk(*clean.files, start_);
    const Outcome o = RunProgram(sc, clean, disk, clean.screen, sc.Dice);
    ASSERT_FALSE(o.Cut);
    ASSERT_EQ(o.Status, 0) << sc.Name << ": the run failed: " << o.ReportLine;
    final_ = clean.Contents();
    ASSERT_EQ(Lasting(disk.Live()), Lasting(final_))
        << "the simulator's model differs from the directory";
    K = disk.OperationCount();
    logText = disk.LogText();
    for (const auto& [name, content] : disk.Renamed()) givenWhole_[Upper(name)].push_back(content);
    // A file written whole in one go in the run (NUKEM.QZ's table, SHIP.QZ's
    // ten bytes): its last content is one it was given whole.
    for (const std::string& name : sc.OldOrNew)
      if (const auto last = Find(final_, name)) givenWhole_[name].push_back(*last);
    if (sc.Prog == Program::Maint) {
      ASSERT_EQ(Stamp(final_), kToday);
      if (sc.From != Start::StampedToday) {
        const std::string news = Find(final_, kFrontierFile).value_or("");
        for (const char* line : {" -- Rest In Peace", "Hydrites Broke in and stole",
                                 " Kidnapped and Taken To The Hydrite Prison"})
          ASSERT_NE(news.find(line), std::string::npos) << line;
      }
    }
  }
  ASSERT_GT(K, 10u);

  // ---- the power goes at every operation, and once after the end
  for (uint64_t n = 1; n <= K + 1; ++n) {
    TestPlatform t(kFilesOfRepeatedRuns);
    WriteDir(t, start_);
    CrashFiles disk(*t.files, start_);
    disk.CrashAt(n);
    const Outcome o = RunProgram(sc, t, disk, t.screen, sc.Dice);
    const std::string where =
        sc.Name + ", power cut at " + (n <= K ? disk.Describe(n) : "the end of the run");
    ASSERT_EQ(o.Cut, n <= K) << where;
    ASSERT_EQ(o.Status, 0) << where << ": " << o.ReportLine;
    ++tally_.CrashPoints;
    const DiskImage live = disk.Live();
    const uint64_t seed = n * 0x9E3779B97F4A7C15ull ^ std::hash<std::string>{}(sc.Name);
    for (const CrashFiles::Image& image : disk.Images(kEnumerateUpTo, kDraws, seed)) {
      ++tally_.Images;
      if (sc.Prog == Program::Maint && Stamp(image.Files) == kToday && Stamp(start_) != kToday)
        ++tally_.Stamped;
      std::string problems = ImageProblems(sc, image.Files, live);
      if (problems.empty()) problems = RerunProblems(sc, image.Files);
      if (!problems.empty()) {
        ADD_FAILURE() << where << ":" << problems << "\nthe operations around it:\n"
                      << Neighbourhood(logText, n)
                      << "the changes not yet on the disk, and what the image kept:\n"
                      << disk.Explain(image);
        return;  // one failure at a time
      }
    }
  }
  std::printf("[ %s ] %llu crash points, %llu images (%llu stamped today), %llu reruns\n",
              sc.Name.c_str(), static_cast<unsigned long long>(tally_.CrashPoints),
              static_cast<unsigned long long>(tally_.Images),
              static_cast<unsigned long long>(tally_.Stamped),
              static_cast<unsigned long long>(tally_.Reruns));
}

// SHIP.QZ's six coordinates first, for a game that has none.
std::vector<uint16_t> NewGameDice() {
  std::vector<uint16_t> dice = {10, 10, 12, 12, 14, 14};
  dice.insert(dice.end(), kDailyDice.begin(), kDailyDice.end());
  return dice;
}

std::vector<Scenario> Scenarios() {
  return {
      {"MaintDaily", Program::Maint, Start::Stamped, "", kDailyDice, {std::string(kNukemFile)}},
      // The first run of a new game: SHIP.QZ and the news log are made.
      {"MaintFirstDaily",
       Program::Maint,
       Start::NewGame,
       "",
       NewGameDice(),
       {std::string(kNukemFile)}},
      // Nukem is bored and moves to the thumper: one write of NUKEM.QZ.
      {"MaintPerPlay", Program::Maint, Start::StampedToday, "", {1}, {std::string(kNukemFile)}},
      {"ConfigFirstSave",
       Program::Config,
       Start::Empty,
       std::string(kEsc) + "\rY" + "secret\rsecret\r",
       {},
       NewGameFileNames(false)},
      {"ConfigArmedReset",
       Program::Config,
       Start::ArmedReset,
       Down(kResetRow - 1) + "\r" + std::string(kEsc) + "\rY" + "pass\rpass\r",
       {},
       NewGameFileNames(true)},
      {"Convert996",
       Program::Convert,
       Start::Game996,
       "",
       {},
       {"BASES.QZ", "USERFILE.QZ", "FAME.QZ", "NUKEM.QZ", "SHIP.QZ"}},
  };
}

TEST_P(PowerCuts, AtEveryOperationLeaveWholeFilesAStampOnlyWithItsWorkAndARerunCompletes) {
  Exercise(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PowerCuts, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace qz
