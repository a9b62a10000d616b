// Power cuts over whole runs of the three programs.
//
// Each scenario is run once without a cut through the crash simulator, which
// counts its K file operations and notes every content renamed onto a name.
// Then, for every N from 1 to K + 1, the run is repeated from the same
// starting directory with the power going at operation N (K + 1: just after
// the run ended, before the system's cache reached the disk), and disk
// images the cut may leave are taken: every one when the pending changes
// combine in few ways, a fixed draw of them when in many (each write whole,
// lost or torn at 512-byte sectors; each change of a name applied or not).
// On every image:
//   1. once settled as every program does at its start, the game is whole:
//      a file replaced whole holds its old content or one it was given whole,
//      every record file has its layout's size or its old size; and for
//      MAINTQZ the data files hold either the state the day started from
//      (after the start-up and the per-play step; the news log may hold the
//      opening lines of the daily run, whole or torn) and no stamp, or the
//      whole day, byte for byte, with its stamp; for QZCONFIG the old game
//      whole or the new game whole;
//   2. the program run again on the image, with the same clock and dice,
//      leaves every file as the run that was never cut left it, but for the
//      news log (which may hold the opening lines of the interrupted attempt
//      once more) and Nukem's place (which the run's own per-play step moves
//      once more): each daily effect is there exactly once.
// Dice, keys and the clock are scripted, so every run is the same run up to
// its cut. Images that differ only in what temporary files hold are run again
// only once.
// The run without a cut goes through the real directory (the simulator's
// model is checked against it); the cut runs and the reruns keep their files
// where repeated runs do (kFilesOfRepeatedRuns): the real directory on POSIX,
// memory on Windows.
#include <gtest/gtest.h>

#include "testing/fault_injection.h"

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
#include "platform/keyboard.h"
#include "platform/text.h"
#include "testing/crash_files.h"
#include "testing/maint_fixture.h"
#include "testing/temp_dir.h"
#include "testing/test_platform.h"
#include "tests/whole_run_support.h"
#include "transaction/transaction.h"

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

// The node lock's files (the lock, its holder's record and the record's
// temporary "QZnnnnnn.$$$"): the node lock settles its own.
bool IsNodeLockFile(std::string_view name) {
  const std::string u = Upper(name);
  if (u == "QZNODE.DAT" || u.starts_with("QZHOLDER.")) return true;
  return u.size() == 12 && u.starts_with("QZ") && u.ends_with(".$$$") &&
         std::all_of(u.begin() + 2, u.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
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

// What settling an image, the checks of what it settled and the rerun on it
// depend on: every file and its bytes but, for MAINTQZ, the node lock and its
// record, which settling does not read, the checks of a maintenance run pass
// over and the rerun removes first. An image of the same key is checked once.
size_t ImageKey(const DiskImage& image, bool withoutNodeLock) {
  std::string key;
  for (const auto& [name, bytes] : image) {
    const std::string u = Upper(name);
    if (withoutNodeLock && (u == "QZNODE.DAT" || u == "QZHOLDER.DAT")) continue;
    key += u;
    key += '\0';
    key += std::to_string(bytes.size()) + ":" + bytes;
    key += '\0';
  }
  return std::hash<std::string>{}(key);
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

enum class Start : uint8_t {
  Stamped,       // a game stamped yesterday, a news log the trim cuts
  StampedShort,  // the same with a short news log: no trim
  StampedMulti,  // the same on a multi-node board
  StampedToday,  // a per-play run
  NewGame,       // no SHIP.QZ, no news log: the run makes them
  Empty,         // nothing at all: QZCONFIG's first save
  ArmedReset,    // a game to reset
  Game996,       // a .996 game to convert
};

struct Scenario {
  std::string Name;
  Program Prog;
  Start From;
  std::string Keys;                // QZCONFIG's keys
  std::vector<uint16_t> Dice;      // the first draws; the rest from the fixed fallback
  std::set<std::string> OldOrNew;  // files held whole: old, or a content the run gave them whole
  bool NukemMoves = false;         // the per-play step moves Nukem (a rerun moves him again)
};

void PrintTo(const Scenario& sc, std::ostream* os) { *os << sc.Name; }

// How one run ended.
struct Outcome {
  bool Cut = false;        // the power went
  int Status = 0;          // the exit status main would give
  std::string ReportLine;  // QZCONFIG's and QZCONV's one-line report
  std::string StandardError;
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
    o.StandardError = r.StandardError;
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

// The four opening lines of the day's run in the news log, as bytes.
std::string OpeningBlock() {
  return " \r\n" + kBannerLine +
         "\r\n  [\\/\\/\\/\\] For The Day Of Monday, March 5, 1990\r\n \r\n";
}

// The news log `got` is `want` but for one more copy of the opening lines of
// the day where an interrupted attempt wrote them: right after the log the
// day started from, whose oldest lines the day's trim may then drop. The
// copy may be torn (sectors of it lost, read as zeros), and the trim writes
// each of its lines again cut to 80 characters: at most its four lines, of
// nothing but zeros and the block's own characters.
bool SameNewsButForOpeningLines(const std::string& got, const std::string& want) {
  if (got == want) return true;
  const std::string block = OpeningBlock();
  // Where the day's own run begins in each: its opening block.
  const size_t w = want.rfind(block), g = got.rfind(block);
  if (w == std::string::npos || g == std::string::npos) return false;
  if (got.substr(g) != want.substr(w)) return false;
  const std::string wantBefore = want.substr(0, w), gotBefore = got.substr(0, g);
  const auto ofTheBlock = [&block](std::string_view extra) {
    for (char c : extra)
      if (c != 0 && block.find(c) == std::string::npos) return false;
    return true;
  };
  // Before it: the old log's last lines, then the extra lines.
  size_t start = gotBefore.size();
  for (int lines = 0; lines <= 4; ++lines) {
    const std::string old = gotBefore.substr(0, start);
    if (lines > 0 && ofTheBlock(std::string_view(gotBefore).substr(start)) &&
        wantBefore.ends_with(old) &&
        (old.empty() || old.size() == wantBefore.size() ||
         wantBefore[wantBefore.size() - old.size() - 1] == '\n'))
      return true;
    if (start == 0) break;
    const size_t feed = gotBefore.rfind('\n', start >= 2 ? start - 2 : 0);
    start = feed == std::string::npos ? 0 : feed + 1;
  }
  return false;
}

// The daily effects that differ, by name, for the failure message.
std::string EffectsThatDiffer(const DiskImage& got, const DiskImage& want) {
  std::string out;
  const std::string g = Find(got, kUserFile).value_or(""), w = Find(want, kUserFile).value_or("");
  for (size_t slot = 1; (slot + 1) * kPlayerRecordSize <= std::min(g.size(), w.size()); ++slot) {
    const auto record = [slot](const std::string& f) {
      return DecodePlayerRecord(std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(f.data()) + slot * kPlayerRecordSize,
          kPlayerRecordSize));
    };
    const PlayerRecord a = record(g), b = record(w);
    const std::string who = " " + b.Name.Text() + " ";
    if (a.BankBalance != b.BankBalance)
      out += who + "bank balance " + std::to_string(a.BankBalance) +
             " (once: " + std::to_string(b.BankBalance) + ");";
    if (a.LoanBalance != b.LoanBalance)
      out += who + "loan " + std::to_string(a.LoanBalance) +
             " (once: " + std::to_string(b.LoanBalance) + ");";
    if (a.LoanDay != b.LoanDay)
      out += who + "loan day " + std::to_string(a.LoanDay) +
             " (once: " + std::to_string(b.LoanDay) + ");";
    if (a.HitPoints != b.HitPoints || a.MapLevel != b.MapLevel) out += who + "sweep or kidnap;";
  }
  for (std::string_view file : {kInformFile, kMessagesFile, kPrisonFile, kShipFile}) {
    if (Find(got, file) != Find(want, file)) out += " " + std::string(file) + " differs;";
  }
  const auto banners = [](const std::string& news) {
    size_t n = 0;
    for (size_t at = news.find(kBannerLine); at != std::string::npos;
         at = news.find(kBannerLine, at + 1))
      ++n;
    return n;
  };
  const std::string gn = Find(got, kFrontierFile).value_or(""),
                    wn = Find(want, kFrontierFile).value_or("");
  if (gn != wn)
    out += " the news log has " + std::to_string(banners(gn)) +
           " opening banners (once: " + std::to_string(banners(wn)) + ") and " +
           std::to_string(gn.size()) + " bytes (once: " + std::to_string(wn.size()) + ");";
  return out;
}

// ------------------------------------------------------------ the test

struct Tally {
  uint64_t CrashPoints = 0, Images = 0, Distinct = 0, Reruns = 0, Stamped = 0, Unstamped = 0;
};

class PowerCuts : public MaintFixture, public ::testing::WithParamInterface<Scenario> {
 protected:
  void BuildStart(Start from) {
    switch (from) {
      case Start::Stamped: BuildMaintGame(kOldDay, 150); break;
      case Start::StampedShort: BuildMaintGame(kOldDay, 20); break;
      case Start::StampedMulti: {
        GameConfig c;
        c.MultiNode = 'Y';
        BuildMaintGame(kOldDay, 150, c);
        break;
      }
      case Start::StampedToday: BuildMaintGame(kToday, 150); break;
      case Start::NewGame: BuildMaintGame(0, 0); break;
      case Start::Empty: break;
      case Start::ArmedReset:
        BuildMaintGame(kOldDay, 0);
        tp.WriteFile(std::string(kFrontierFile), "old news\r\n");
        break;
      case Start::Game996: testing996::WriteGame996(tp); break;
    }
  }

  // A small game with players that make every daily step write and a
  // thumper for Nukem; SHIP.QZ stamped with `shipDay` (0: none, as in a new
  // game) and a news log of `logLines` lines (0: none, the run makes it).
  void BuildMaintGame(uint8_t shipDay, int logLines, const GameConfig& config = GameConfig{}) {
    WriteConfig(config);
    WriteMaps();
    WriteDataFiles(shipDay, /*withFrontier=*/false);

    SetPlayersForEveryDailyStep(kTodayNumber);

    auto thumpers = Nukem();
    thumpers[1] = NukemSlot{kThumperStanding, 20, 20, 2};
    WriteNukem(thumpers);

    if (logLines > 0) {
      std::string log;
      for (int i = 1; i <= logLines; ++i) log += "old news " + std::to_string(i) + "\r\n";
      tp.WriteFile(std::string(kFrontierFile), log);
    }
  }

  void Exercise(const Scenario& sc);

  // What is wrong with an image once settled ("" when nothing).
  std::string SettledProblems(const Scenario& sc, const DiskImage& settled);
  // What is wrong with a run on the image ("" when nothing); counts it.
  std::string RerunProblems(const Scenario& sc, const DiskImage& image);

  DiskImage start_, final_;
  std::map<std::string, std::vector<std::string>> givenWhole_;  // upper-cased name -> contents
  std::unordered_set<size_t> rerunDone_, imageDone_;
  Tally tally_;
};

bool GivenWhole(const std::map<std::string, std::vector<std::string>>& given,
                const std::string& name, const std::string& content) {
  const auto it = given.find(Upper(name));
  return it != given.end() &&
         std::find(it->second.begin(), it->second.end(), content) != it->second.end();
}

std::string PowerCuts::SettledProblems(const Scenario& sc, const DiskImage& settled) {
  std::string out;
  for (const auto& [name, bytes] : settled)
    // The node lock's own files are the node lock's to settle (before the
    // run lock is taken), not the transaction's.
    if ((IsTemporary(name) && !IsNodeLockFile(name)) || Upper(name) == "QZTRANS.JNL")
      out += " settling left " + name + ";";
  for (const std::string& name : sc.OldOrNew) {
    const auto now = Find(settled, name);
    bool ok = now == Find(start_, name);
    if (!now) ok = ok || !Find(final_, name);  // the run removes it
    if (now) ok = ok || GivenWhole(givenWhole_, name, *now);
    if (!ok) out += " " + name + " is neither its old content nor one the run gave it whole;";
  }
  for (const DataFileLayout& layout : DataFileLayouts()) {
    const auto now = Find(settled, layout.Name);
    const auto old = Find(start_, layout.Name);
    if (now && now->size() != layout.FileSize() && !(old && old->size() == now->size()))
      out += " " + std::string(layout.Name) + " is " + std::to_string(now->size()) + " bytes;";
  }
  if (!out.empty()) return out;

  const auto s = Lasting(settled), st = Lasting(start_), fi = Lasting(final_);
  if (sc.Prog == Program::Config) {
    // The old game whole or the new game whole; QZCONFIG.DAT was perhaps
    // made with its defaults before the editing began.
    auto withoutConfig = [](std::map<std::string, std::string> m) {
      m.erase(std::string(kConfigFileName));
      return m;
    };
    const bool oldGame = withoutConfig(s) == withoutConfig(st);
    const auto config = s.find(std::string(kConfigFileName));
    const bool configOld = config == s.end() ? !st.count(std::string(kConfigFileName))
                           : st.count(std::string(kConfigFileName))
                               ? st.at(std::string(kConfigFileName)) == config->second ||
                                     GivenWhole(givenWhole_, config->first, config->second)
                               : GivenWhole(givenWhole_, config->first, config->second);
    if (s != fi && !(oldGame && configOld))
      out += " the game is neither the old one whole nor the new one whole:" +
             Differences(settled, oldGame ? start_ : final_);
    return out;
  }
  if (sc.Prog != Program::Maint) return out;

  // MAINTQZ: the whole day with its stamp, or the day's start without.
  const bool stamped = Stamp(settled) == kToday && Stamp(start_) != kToday;
  const bool daily = sc.From != Start::StampedToday;
  if (daily) ++(stamped ? tally_.Stamped : tally_.Unstamped);
  const std::set<std::string> loose = {std::string(kFrontierFile), std::string(kNukemFile),
                                       std::string(kShipFile)};
  const auto& want = stamped || !daily ? fi : st;
  for (const auto& [name, bytes] : want) {
    if (loose.count(name)) continue;
    const auto it = s.find(name);
    if (it == s.end() || it->second != bytes)
      out += std::string(" ") +
             (stamped ? "the day is stamped, but " : "the day is not stamped, but ") + name +
             (it == s.end()
                  ? " is missing;"
                  : " is not as the day " + std::string(stamped ? "left it" : "began") + ";");
  }
  for (const auto& [name, bytes] : s)
    if (!want.count(name) && !loose.count(name) && !IsNodeLockFile(name))
      out += " " + name + " should not exist;";
  const std::string news = Find(settled, kFrontierFile).value_or("");
  const std::string oldNews = Find(start_, kFrontierFile).value_or("");
  if (stamped || !daily) {
    if (!SameNewsButForOpeningLines(news, Find(final_, kFrontierFile).value_or("")))
      out += " the news log is not the day's;";
    if (Find(settled, kShipFile) != Find(final_, kShipFile)) out += " SHIP.QZ is not the day's;";
  } else {
    // The log the day began with, and its opening lines whole or torn.
    const std::string block = OpeningBlock();
    bool ok = news.starts_with(oldNews) && news.size() - oldNews.size() <= block.size();
    for (size_t i = oldNews.size(); ok && i < news.size(); ++i)
      ok = news[i] == block[i - oldNews.size()] || news[i] == 0;
    if (!ok) out += " the day is not stamped, but the news log holds more than its opening lines;";
    const auto ship = Find(settled, kShipFile);
    if (ship != Find(start_, kShipFile) &&
        !(ship && GivenWhole(givenWhole_, std::string(kShipFile), *ship)))
      out += " the day is not stamped, but SHIP.QZ is not as it began;";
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
  // A cut leaves the node lock behind; the sysop deletes it.
  t.RemoveFile(std::string(kNodeLockFile));
  t.RemoveFile("QZHOLDER.DAT");
  // The same dice and clock as the run never cut: a SHIP.QZ the cut run
  // made already is not made again, so its six draws and their pauses are
  // not taken again.
  std::vector<uint16_t> dice = sc.Dice;
  if (sc.Prog == Program::Maint && !Find(start_, kShipFile) && Find(image, kShipFile)) {
    dice.erase(dice.begin(), dice.begin() + 6);
    t.clock.Advance(6 * kDiePauseMs);
  }
  Screen screen;
  const Outcome o = RunProgram(sc, t, *t.files, screen, dice);
  if (o.Status != 0)
    return " the rerun ended with " + std::to_string(o.Status) + " " + o.ReportLine;
  const DiskImage after = t.Contents();
  std::string out;
  for (const auto& [name, bytes] : after)
    if (IsTemporary(name) || Upper(name) == "QZTRANS.JNL") out += " the rerun left " + name + ";";
  if (sc.Prog != Program::Maint) return out + Differences(after, final_);

  auto a = Lasting(after), f = Lasting(final_);
  const std::string news = a[std::string(kFrontierFile)], wantNews = f[std::string(kFrontierFile)];
  a.erase(std::string(kFrontierFile));
  f.erase(std::string(kFrontierFile));
  if (sc.NukemMoves) {
    a.erase(std::string(kNukemFile));
    f.erase(std::string(kNukemFile));
  }
  if (a != f || !SameNewsButForOpeningLines(news, wantNews))
    out += " the day was not done exactly once:" + EffectsThatDiffer(after, final_) +
           Differences(after, final_);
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
        ASSERT_NE(news.find(OpeningBlock()), std::string::npos);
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
    const uint64_t seed = n * 0x9E3779B97F4A7C15ull ^ std::hash<std::string>{}(sc.Name);
    for (const CrashFiles::Image& image : disk.Images(kEnumerateUpTo, kDraws, seed)) {
      ++tally_.Images;
      if (!imageDone_.insert(ImageKey(image.Files, sc.Prog == Program::Maint)).second) continue;
      ++tally_.Distinct;
      TestPlatform s(FilesIn::Memory);
      WriteDir(s, image.Files);
      std::string problems;
      try {
        SettleInterruptedTransaction(*s.files);
      } catch (const RunEnd& e) {
        problems = " settling failed: " + e.Detail;
      }
      if (problems.empty()) problems = SettledProblems(sc, s.Contents());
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
  std::printf(
      "[ %s ] %llu operations, %llu crash points, %llu images (%llu distinct: %llu the whole "
      "day, %llu its start), %llu reruns\n",
      sc.Name.c_str(), static_cast<unsigned long long>(K),
      static_cast<unsigned long long>(tally_.CrashPoints),
      static_cast<unsigned long long>(tally_.Images),
      static_cast<unsigned long long>(tally_.Distinct),
      static_cast<unsigned long long>(tally_.Stamped),
      static_cast<unsigned long long>(tally_.Unstamped),
      static_cast<unsigned long long>(tally_.Reruns));
}

// SHIP.QZ's six coordinates first, for a game that has none.
std::vector<uint16_t> NewGameDice() {
  std::vector<uint16_t> dice = {10, 10, 12, 12, 14, 14};
  dice.insert(dice.end(), kDailyDice.begin(), kDailyDice.end());
  return dice;
}

std::vector<Scenario> Scenarios() {
  const std::set<std::string> nukem = {std::string(kNukemFile)};
  return {
      {"MaintDaily", Program::Maint, Start::Stamped, "", kDailyDice, nukem},
      {"MaintDailyNoTrim", Program::Maint, Start::StampedShort, "", kDailyDice, nukem},
      {"MaintDailyMultiNode", Program::Maint, Start::StampedMulti, "", kDailyDice, nukem},
      // The first run of a new game: SHIP.QZ and the news log are made.
      {"MaintFirstDaily", Program::Maint, Start::NewGame, "", NewGameDice(), nukem},
      // Nukem is bored and moves to the thumper: one write of NUKEM.QZ.
      {"MaintPerPlay", Program::Maint, Start::StampedToday, "", {1}, nukem, true},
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

TEST_P(PowerCuts, AtEveryOperationTheGameIsWholeAndARecoveredRunDoesTheDayExactlyOnce) {
  Exercise(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PowerCuts, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace qz
