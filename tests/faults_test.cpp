// Failures of the disk over whole runs of the three programs.
//
// Each scenario is run once without faults, through a FaultyFiles that counts
// its file operations (K of them) and a watch that records every version of
// every file the run leaves behind it. Then, for every N from 1 to K, the run
// is repeated from the same starting directory with operation N failing, and
// checked:
//   1. it ended through the program's run-time error report, with the code
//      the failure maps to and the place of the failing operation;
//   2. every data file is whole: exactly what the fault-free run held just
//      before operation N, which is the old content or a complete image of
//      the file's layout; a file the scenario replaces whole is its old or
//      its final content;
//   3. no temporary file, no node lock and no open handle is left;
//   4. a run without faults then completes and does the work again.
// Dice, keys and the clock are scripted, so every run is the same run up to
// its failing operation. The fault-free run goes through the real directory;
// the failing runs and their reruns keep their files where repeated runs do
// (kFilesOfRepeatedRuns): the real directory on POSIX, memory on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "convert/convert_game.h"
#include "convert/testing/game996.h"
#include "gamedata/dos_text.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/driver.h"
#include "maint/exit_report.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "testing/fault_injection.h"
#include "testing/forwarding_files.h"
#include "testing/maint_fixture.h"
#include "testing/temp_dir.h"
#include "testing/test_platform.h"
#include "tests/whole_run_support.h"

namespace qz {
namespace {

using testing_maint::MaintFixture;

// Thousands of whole runs, each replace flushing its file and directory to
// disk: the game directories go to memory when the machine has a tmpfs.
const bool kDirectoriesInMemory = PutTemporaryDirectoriesInMemory();

// ------------------------------------------------------------ directories

// Upper-cased name -> content.
using DirState = std::map<std::string, std::string>;

std::string Upper(std::string_view s) { return UpperCaseText(s); }

DirState ReadDir(const TestPlatform& tp) {
  DirState files;
  for (const auto& [name, bytes] : tp.Contents())
    if (!IsSnapshotName(name)) files[Upper(name)] = bytes;  // the snapshots: see below
  return files;
}

void WriteDir(const TestPlatform& tp, const DirState& files) {
  for (const auto& [name, bytes] : files) tp.WriteFile(name, bytes);
}

constexpr std::string_view kNodeLock = "QZNODE.DAT";
// The record of who holds the lock: made and removed with it.
constexpr std::string_view kNodeHolder = "QZHOLDER.DAT";
constexpr std::string_view kJournal = "QZTRANS.JNL";

// Names that only live while a step runs: a one-step replace's ".$$$", the
// converter's new files, the trim's old log, a transaction's journal.
bool IsTemporary(const std::string& upperName) {
  if (upperName.size() >= 4 && upperName.ends_with(".$$$")) return true;
  if (upperName == kJournal) return true;
  static const std::set<std::string> kNames = {"NEWBASE.QZ", "NEWUSER.QZ", "NEWFAME.QZ",
                                               "NUKEM.NEW", "FRONTIER.OLD"};
  return kNames.count(upperName) > 0;
}

// The files that outlast a run: everything but temporaries and the lock.
DirState Lasting(const DirState& s) {
  DirState out;
  for (const auto& [name, bytes] : s)
    if (!IsTemporary(name) && name != kNodeLock && name != kNodeHolder) out[name] = bytes;
  return out;
}

std::string Differences(const DirState& got, const DirState& want) {
  std::string out;
  for (const auto& [name, bytes] : want) {
    const auto it = got.find(name);
    if (it == got.end()) {
      out += " " + name + " missing;";
    } else if (it->second != bytes) {
      out += " " + name + " differs (" + std::to_string(it->second.size()) + " bytes, expected " +
             std::to_string(bytes.size()) + ");";
    }
  }
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) out += " " + name + " should not exist;";
  return out;
}

// ------------------------------------------------------------ the watch

// One version of a file: the operation (counted as FaultyFiles counts) after
// which the file held this content, or did not exist.
struct Version {
  uint64_t AfterOp;
  std::optional<std::string> Content;
};
using History = std::map<std::string, std::vector<Version>>;

// Passes everything on to the platform's files, keeps the open handles, and
// (when given a history) records each lasting file's content after every
// operation that may change it.
class WatchedFiles final : public ForwardingFiles {
 public:
  WatchedFiles(Files& inner, const TestPlatform& tp, History* history = nullptr)
      : ForwardingFiles(inner), tp_(tp), history_(history) {}

  size_t OpenHandles() const { return open_.size(); }
  std::string OpenNames() const {
    std::string out;
    for (const auto& [id, name] : open_) out += " " + name;
    return out;
  }

  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    ++ops_;
    const FileHandle h = inner_.Open(name, mode, recordSize, perms);
    open_[h.Id] = std::string(name);
    if (mode == OpenMode::CreateTruncate || mode == OpenMode::CreateExclusive) Record(name);
    return h;
  }
  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    ++ops_;
    return inner_.ReadSome(h, offset, out);
  }
  void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) override {
    ++ops_;
    inner_.Write(h, offset, data);
    Record(NameOf(h));
  }
  uint64_t Length(FileHandle h) override {
    ++ops_;
    return inner_.Length(h);
  }
  void Truncate(FileHandle h, uint64_t length) override {
    ++ops_;
    inner_.Truncate(h, length);
    Record(NameOf(h));
  }
  void Sync(FileHandle h) override {
    ++ops_;
    inner_.Sync(h);
  }
  void Close(FileHandle h) override {
    ++ops_;
    open_.erase(h.Id);
    inner_.Close(h);
  }
  void Rename(std::string_view from, std::string_view to) override {
    ++ops_;
    inner_.Rename(from, to);
    Record(from);
    Record(to);
  }
  void Remove(std::string_view name) override {
    ++ops_;
    inner_.Remove(name);
    Record(name);
  }
  void SyncDirectory(std::string_view name) override {
    ++ops_;
    inner_.SyncDirectory(name);
  }
  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override {
    ++ops_;
    inner_.CarryOwnerAndMode(from, to, perms);
  }
  void RequireWritable(std::string_view name) override {
    ++ops_;
    inner_.RequireWritable(name);
  }
  void CloseQuietly(FileHandle h) noexcept override {
    open_.erase(h.Id);
    inner_.CloseQuietly(h);
  }

 private:
  std::string NameOf(FileHandle h) const override {
    const auto it = open_.find(h.Id);
    return it == open_.end() ? std::string() : it->second;
  }
  void Record(std::string_view name) {
    if (!history_) return;
    const std::string key = Upper(name);
    if (IsTemporary(key) || key == kNodeLock || key == kNodeHolder || IsSnapshotName(key)) return;
    (*history_)[key].push_back(Version{ops_, tp_.FindFile(std::string(name))});
  }

  const TestPlatform& tp_;
  History* history_;
  uint64_t ops_ = 0;
  std::map<int, std::string> open_;
};

// ------------------------------------------------------------ data files

// What is wrong with the data files of a directory ("" when nothing): each
// record file is its old content or has its layout's whole size (a record
// goes down in one write, so such a file holds whole records; what they hold
// is checked against the fault-free run where the run is repeatable); the
// news log holds whole lines.
std::string WholenessProblems(const DirState& now, const DirState& before) {
  std::string out;
  for (const DataFileLayout& layout : DataFileLayouts()) {
    const auto it = now.find(std::string(layout.Name));
    if (it == now.end()) continue;
    const auto old = before.find(std::string(layout.Name));
    if (old != before.end() && old->second == it->second) continue;
    if (it->second.size() != layout.FileSize()) {
      out += " " + std::string(layout.Name) + " is " + std::to_string(it->second.size()) +
             " bytes, neither its old content nor its layout's " +
             std::to_string(layout.FileSize()) + ";";
    }
  }
  const auto log = now.find(std::string(kFrontierFile));
  if (log != now.end() && !log->second.empty() && !log->second.ends_with("\r\n"))
    out += " FRONTIER.QZ ends inside a line;";
  return out;
}

uint8_t LastMaintDay(const DirState& s) {
  const auto it = s.find(std::string(kShipFile));
  return it == s.end() || it->second.size() != kShipStateSize ? 0
                                                              : static_cast<uint8_t>(it->second[9]);
}

// ------------------------------------------------------------ scenarios

enum class Program : uint8_t { Maint, Config, Convert };

struct Scenario {
  std::string Name;
  Program Prog;
  std::vector<std::string> Args;  // MAINTQZ's command line
  std::string Keys;               // QZCONFIG's keys
  std::vector<uint16_t> Dice;     // the first draws; the rest from the fixed fallback
  bool MultiNode = false;
  std::set<std::string> ReplacedWhole;  // files this run writes whole: old or final content only
};

// How one run ended, as main reports it.
struct Outcome {
  std::optional<RunEnd> End;  // what reached main (nullopt: QZCONFIG or QZCONV returned)
  int Status = 0;             // the process exit status
  std::string ReportLine;     // QZCONFIG's and QZCONV's one-line report
  std::string StandardError;
  size_t DiceLeft = 0;  // scripted draws the run did not make
};

// A run of the scenario's program on the files, with the scripted dice
// first (a rerun after a failure meets another game, and draws from the
// fallback only).
Outcome RunProgram(const Scenario& sc, TestPlatform& tp, Files& files, Screen& screen,
                   const std::vector<uint16_t>& script) {
  ScriptedRandom dice(script);
  ScriptedKeyboard keys(sc.Keys);
  Platform p{files, tp.clock, dice, screen, keys};
  Outcome o;
  struct Left {
    Outcome& O;
    ScriptedRandom& D;
    ~Left() { O.DiceLeft = D.Remaining(); }
  } left{o, dice};
  try {
    ProgramResult r;
    switch (sc.Prog) {
      case Program::Maint: r = RunMaintProgram(p, sc.Args); break;
      case Program::Config: r = RunQzconfigProgram(p, {}); break;
      case Program::Convert: r = RunQzconvProgram(p, {}); break;
    }
    if (r.End && IsProgramFault(*r.End)) throw std::runtime_error(r.End->Detail);
    o.End = r.End;
    o.Status = r.Status;
    o.ReportLine = r.ReportLine;
    o.StandardError = r.StandardError;
    return o;
  } catch (const std::exception& e) {
    std::string draws;
    for (uint16_t n : dice.Requests()) draws += " " + std::to_string(n);
    ADD_FAILURE() << sc.Name << ": the program threw " << e.what() << "; draws:" << draws;
  }
  return o;
}

// The kind of failure a pass fails operation N with.
enum class Plan : uint8_t {
  DiskFull,  // every operation, a full disk (101)
  ByKind,    // every read and length as an I/O error (154), every open and
             // create as access denied (5), every rename and delete as a
             // read-only disk (150), every carry of owner and mode as access
             // denied (5); the other kinds are left to DiskFull
};

std::optional<FailureKind> FailureFor(Plan plan, FileOp kind) {
  if (plan == Plan::DiskFull) return FailureKind::NoSpace;
  switch (kind) {
    case FileOp::Read:
    case FileOp::Length: return FailureKind::IoError;
    case FileOp::Open:
    case FileOp::Create:
    case FileOp::CreateExclusive: return FailureKind::AccessDenied;
    case FileOp::Rename:
    case FileOp::Delete: return FailureKind::ReadOnly;
    case FileOp::Permissions: return FailureKind::AccessDenied;
    default: return std::nullopt;
  }
}

struct Case {
  Scenario Sc;
  Plan How;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Sc.Name << (c.How == Plan::DiskFull ? " (disk full)" : " (failure by kind)");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.Sc.Name + (info.param.How == Plan::DiskFull ? "_DiskFull" : "_ByKind");
}

// ------------------------------------------------------------ screens

std::vector<std::string> ScreenRows(const Screen& s) {
  std::vector<std::string> rows;
  for (int y = 1; y <= Screen::kRows; ++y) rows.push_back(s.RowUtf8(y));
  return rows;
}

// The number written after `label` on the first row holding it; -1 when none.
long NumberAfter(const std::vector<std::string>& rows, std::string_view label) {
  for (const std::string& row : rows) {
    const size_t at = row.find(label);
    if (at == std::string::npos) continue;
    return std::strtol(row.c_str() + at + label.size(), nullptr, 10);
  }
  return -1;
}

int RowsHolding(const std::vector<std::string>& rows, std::string_view text) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) {
    return r.find(text) != std::string::npos;
  }));
}

std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// Lines n - 3 to n + 3 of a FaultyFiles log text.
std::string Neighbourhood(const std::string& logText, uint64_t n) {
  std::istringstream in(logText);
  std::string line, out;
  for (uint64_t i = 1; std::getline(in, line); ++i)
    if (i + 3 >= n && i <= n + 3) out += line + "\n";
  return out;
}

// ------------------------------------------------------------ the test

constexpr uint8_t kOldDay = 4;                 // the day SHIP.QZ was stamped with
constexpr uint8_t kToday = 5;                  // the clock's day of the month
constexpr int16_t kTodayNumber = 31 + 28 + 5;  // 5 March 1990

const std::string kBannerLine = "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR";

class FaultRuns : public MaintFixture {
 protected:
  // Fails every operation of the scenario's run once, as the plan says.
  void Exercise(const Case& c);

  // The starting directory of a scenario, written into tp.
  void BuildStart(const Scenario& sc) {
    switch (sc.Prog) {
      case Program::Maint: BuildMaintGame(sc.MultiNode); break;
      case Program::Config:
        if (sc.Name.find("Reset") != std::string::npos) {
          BuildMaintGame(false);
          tp.WriteFile(std::string(kFrontierFile), "old news\r\n");
        }
        break;
      case Program::Convert: testing996::WriteGame996(tp); break;
    }
  }

  // The small game with players that make every daily step write, and a
  // news log the trim must cut.
  void BuildMaintGame(bool multiNode) {
    GameConfig config;
    config.MultiNode = multiNode ? 'Y' : 'N';
    WriteConfig(config);
    WriteMaps();
    WriteDataFiles(kOldDay);

    SetPlayersForEveryDailyStep(kTodayNumber);

    std::string log;
    for (int i = 1; i <= 150; ++i) log += "old news " + std::to_string(i) + "\r\n";
    tp.WriteFile(std::string(kFrontierFile), log);
  }
};

void FaultRuns::Exercise(const Case& c) {
  const Scenario& sc = c.Sc;
  const Plan plan = c.How;
  BuildStart(sc);
  const DirState start = ReadDir(tp);

  // ---- the fault-free run: K, the log of operations, every version of every file
  History history;
  std::vector<FaultyFiles::Operation> log;
  std::string logText;
  DirState final;
  {
    TestPlatform clean;
    WriteDir(clean, start);
    WatchedFiles watch(*clean.files, clean, &history);
    FaultyFiles counting(watch);
    const Outcome o = RunProgram(sc, clean, counting, clean.screen, sc.Dice);
    ASSERT_EQ(o.Status, 0) << sc.Name << ": the fault-free run failed: " << o.ReportLine;
    ASSERT_EQ(watch.OpenHandles(), 0u) << watch.OpenNames();
    log = counting.Log();
    logText = counting.LogText();
    final = ReadDir(clean);
    ASSERT_EQ(WholenessProblems(final, start), "");
    if (sc.Prog == Program::Maint) {
      // Every daily step wrote.
      const std::string news = final.at(std::string(kFrontierFile));
      for (const char* line : {" -- Rest In Peace", "Hydrites Broke in and stole",
                               " Kidnapped and Taken To The Hydrite Prison"})
        ASSERT_NE(news.find(line), std::string::npos) << line;
      for (std::string_view name : {kMessagesFile, kPrisonFile, kInformFile, kShipFile})
        ASSERT_NE(final.at(std::string(name)), start.at(std::string(name))) << name;
      for (std::string_view name : {kNukemFile, kUserFile}) {
        ASSERT_TRUE(std::any_of(log.begin(), log.end(),
                                [&](const FaultyFiles::Operation& op) {
                                  return op.Kind == FileOp::Write && Upper(op.Name) == name;
                                }))
            << name << " was not written";
      }
      ASSERT_LE(SplitDosText(news).size(), 130u) << "the trim did not cut the log";
      ASSERT_EQ(o.DiceLeft, 0u) << "the scripted dice were not all drawn";
    }
  }
  const uint64_t K = log.size();
  if (std::getenv("QZ_FAULTS_LOG")) std::printf("%s", logText.c_str());  // to look a number up
  ASSERT_GT(K, 20u);
  std::printf("[ %s ] K = %llu file operations\n", CaseName({c, 0}).c_str(),
              static_cast<unsigned long long>(K));

  // The last write of SHIP.QZ stamps the day: a failure after it comes when
  // the whole daily work is done and recorded.
  uint64_t stampWrite = 0;
  for (uint64_t i = 1; i <= K; ++i)
    if (log[i - 1].Kind == FileOp::Write && Upper(log[i - 1].Name) == kShipFile) stampWrite = i;
  if (sc.Prog == Program::Maint) {
    ASSERT_NE(stampWrite, 0u);
  }

  // The commit point of the day's transaction: the flush of the directory
  // that holds its whole journal (0: none). A failure after it leaves the
  // journal, which the next run finishes.
  uint64_t commitPoint = 0;
  for (uint64_t i = 1, closed = 0; i <= K && commitPoint == 0; ++i) {
    if (Upper(log[i - 1].Name) != kJournal) continue;
    if (log[i - 1].Kind == FileOp::Close) closed = i;
    if (closed != 0 && log[i - 1].Kind == FileOp::Sync) commitPoint = i;
  }
  uint64_t journalRemoved = 0;
  for (uint64_t i = commitPoint + 1; commitPoint != 0 && i <= K && journalRemoved == 0; ++i)
    if (log[i - 1].Kind == FileOp::Delete && Upper(log[i - 1].Name) == kJournal) journalRemoved = i;
  if (sc.Prog == Program::Maint) {
    ASSERT_NE(commitPoint, 0u);
  }

  // The operation that takes the node lock (0: none).
  uint64_t lockTaken = 0;
  for (uint64_t i = 1; i <= K && lockTaken == 0; ++i)
    if (log[i - 1].Kind == FileOp::CreateExclusive && Upper(log[i - 1].Name) == kNodeLock)
      lockTaken = i;
  EXPECT_EQ(lockTaken != 0, sc.MultiNode);

  // The news log as the trim's rename left it in the fault-free run.
  std::optional<std::string> trimmedLog;
  if (sc.Prog == Program::Maint) {
    for (uint64_t i = 1; i <= K && !trimmedLog; ++i) {
      if (log[i - 1].Kind != FileOp::Rename || Upper(log[i - 1].Name) != "FRONTIER.$$$") continue;
      for (const Version& v : history[std::string(kFrontierFile)])
        if (v.AfterOp == i) trimmedLog = v.Content;
    }
    ASSERT_TRUE(trimmedLog.has_value()) << "no trim in the fault-free run";
  }

  const OperationRange snapshotOps = SnapshotOperations(log);
  if (sc.Prog != Program::Config || sc.Name.find("Reset") != std::string::npos) {
    EXPECT_NE(snapshotOps.First, 0u) << "the run took no snapshot";
  }

  // ---- every operation fails once
  DirState expected = Lasting(start);  // the fault-free run's files before operation N
  std::map<std::string, size_t> applied;
  int failedRuns = 0;
  std::set<FileOp> kindsFailed;
  for (uint64_t n = 1; n <= K; ++n) {
    if (n > 1) {
      for (auto& [name, versions] : history) {
        size_t& next = applied[name];
        while (next < versions.size() && versions[next].AfterOp == n - 1) {
          if (versions[next].Content)
            expected[name] = *versions[next].Content;
          else
            expected.erase(name);
          ++next;
        }
      }
    }
    const FaultyFiles::Operation& op = log[n - 1];
    const std::optional<FailureKind> err = FailureFor(plan, op.Kind);
    if (!err) continue;
    const uint16_t code = RunTimeCodeFor(*err);
    kindsFailed.insert(op.Kind);

    TestPlatform tp2(kFilesOfRepeatedRuns);
    WriteDir(tp2, start);
    WatchedFiles watch(*tp2.files, tp2);
    FaultyFiles faulty(watch);
    faulty.FailAt(n, *err);
    const Outcome o = RunProgram(sc, tp2, faulty, tp2.screen, sc.Dice);
    ++failedRuns;
    const std::string where = sc.Name + ", operation " + faulty.Describe(n) + ", failure kind " +
                              std::to_string(static_cast<int>(*err));
    const DirState after = ReadDir(tp2);
    ASSERT_TRUE(faulty.Failed()) << where << ": the operation was not reached";

    // 0. a failure while the run keeps the game as a snapshot: a warning,
    // and the run goes on as the fault-free one did
    if (snapshotOps.Holds(n)) {
      EXPECT_EQ(o.Status, 0) << where;
      EXPECT_NE(o.StandardError.find("snapshot"), std::string::npos)
          << where << ": " << o.StandardError;
      EXPECT_EQ(Differences(Lasting(after), Lasting(final)), "") << where;
      EXPECT_EQ(watch.OpenHandles(), 0u) << where << ": handles left open:" << watch.OpenNames();
      continue;
    }

    // 1. the run-time error report, with the code and the failing place
    const uint16_t segment =
        static_cast<uint16_t>(FileCodeOf(op.Name) * 256 + static_cast<uint16_t>(op.Kind));
    EXPECT_EQ(o.Status, code) << where;
    if (sc.Prog == Program::Maint) {
      const auto rows = ScreenRows(tp2.screen);
      EXPECT_EQ(RowsHolding(rows, "Run Time Error Occured"), 1) << where;
      EXPECT_EQ(NumberAfter(rows, "Exitcode = "), code) << where;
      EXPECT_EQ(NumberAfter(rows, "Segment : "), segment) << where;
      EXPECT_EQ(RowsHolding(rows, std::string(RunTimeErrorMessage(code))), 1) << where;
      // Once the lock is taken, the report releases it.
      if (lockTaken != 0 && lockTaken < n) {
        EXPECT_GE(RowsHolding(rows, "Unlocking other node."), 1) << where;
      }
    } else {
      ASSERT_TRUE(o.End.has_value()) << where << ": the run completed";
      EXPECT_EQ(o.End->Kind, EndKind::RunTimeError) << where;
      EXPECT_EQ(o.End->Code, code) << where;
      EXPECT_EQ(o.End->Place.Segment, segment) << where;
      EXPECT_EQ(o.ReportLine, "Runtime error " + std::to_string(code) + " at " + Hex4(segment) +
                                  ":" + Hex4(o.End->Place.Offset) + ".")
          << where;
    }

    // 2. whole data files: as the fault-free run had them just before the
    // failing operation, every one old or whole, the replaced ones old or final
    EXPECT_EQ(Differences(Lasting(after), expected), "") << where;
    EXPECT_EQ(WholenessProblems(after, start), "") << where;
    for (const std::string& name : sc.ReplacedWhole) {
      const auto now = after.find(name);
      const auto old = start.find(name);
      const auto last = final.find(name);
      const bool isOld = (now == after.end()) == (old == start.end()) &&
                         (now == after.end() || now->second == old->second);
      const bool isFinal = (now == after.end()) == (last == final.end()) &&
                           (now == after.end() || now->second == last->second);
      EXPECT_TRUE(isOld || isFinal)
          << where << ": " << name << " is neither its old nor its final content";
    }
    if (trimmedLog) {
      const std::string& news = after.at(std::string(kFrontierFile));
      EXPECT_TRUE(news.starts_with(start.at(std::string(kFrontierFile))) ||
                  news.starts_with(*trimmedLog))
          << where
          << ": the news log is neither the old log nor the cut one, with lines after them";
    }

    // 3. nothing left behind, but for the daily run's probe of the
    // directory when the disk refused to delete it (the rerun below, which
    // probes again, must take it away)
    const bool probeRemovalFailed = op.Kind == FileOp::Delete && Upper(op.Name) == "MAINTQZ.$$$";
    const bool committed = commitPoint != 0 && n > commitPoint;
    for (const auto& [name, bytes] : after)
      EXPECT_FALSE(IsTemporary(name) && !(probeRemovalFailed && name == "MAINTQZ.$$$") &&
                   !(committed && name == kJournal))
          << where << ": " << name << " left";
    // Past the commit point the journal stays until it is removed.
    EXPECT_EQ(after.count(std::string(kJournal)) > 0, committed && n <= journalRemoved) << where;
    EXPECT_EQ(watch.OpenHandles(), 0u) << where << ": handles left open:" << watch.OpenNames();
    // The lock's own removal is the one failure that leaves it: the disk
    // refused to delete it, and the sysop must.
    const bool lockRemovalFailed = op.Kind == FileOp::Delete && Upper(op.Name) == kNodeLock;
    EXPECT_EQ(after.count(std::string(kNodeLock)) > 0, lockRemovalFailed) << where;
    // Never a lock without its record; a record without the lock is removed
    // by the next run that takes the lock.
    if (after.count(std::string(kNodeLock))) {
      EXPECT_TRUE(after.count(std::string(kNodeHolder)))
          << where << ": the lock without its record";
    }
    if (lockRemovalFailed) tp2.RemoveFile(std::string(kNodeLock));

    // 4. a run without faults completes, and repeats what was not recorded as done
    const bool dayStamped = sc.Prog == Program::Maint && n > stampWrite;
    if (sc.Prog == Program::Maint) {
      EXPECT_EQ(LastMaintDay(after), dayStamped ? kToday : kOldDay) << where;
    }
    // Only the last flush of the directory failed, after the converter's last
    // rename: the conversion is complete, and a rerun has nothing to convert.
    if (sc.Prog == Program::Convert && Lasting(after) == Lasting(final)) {
      EXPECT_EQ(n, K) << where;
      continue;
    }
    const DirState beforeRerun = ReadDir(tp2);
    WatchedFiles rewatch(*tp2.files, tp2);
    Screen rerunScreen;
    const Outcome again = RunProgram(sc, tp2, rewatch, rerunScreen, {});
    EXPECT_EQ(again.Status, 0) << where << ": the rerun failed: " << again.ReportLine;
    EXPECT_EQ(rewatch.OpenHandles(), 0u)
        << where << ": the rerun left handles open:" << rewatch.OpenNames();
    const DirState repaired = ReadDir(tp2);
    for (const auto& [name, bytes] : repaired)
      EXPECT_FALSE(IsTemporary(name)) << where << ": rerun left " << name;
    EXPECT_FALSE(repaired.count(std::string(kNodeLock))) << where;
    EXPECT_EQ(repaired.count(std::string(kNodeHolder)) > 0,
              !sc.MultiNode && after.count(std::string(kNodeHolder)) > 0)
        << where;
    EXPECT_EQ(WholenessProblems(repaired, beforeRerun), "") << where;
    if (sc.Prog == Program::Maint) {
      EXPECT_EQ(LastMaintDay(repaired), kToday) << where;
      const auto oldLines = SplitDosText(beforeRerun.at(std::string(kFrontierFile)));
      const auto newLines = SplitDosText(repaired.at(std::string(kFrontierFile)));
      const auto banners = [](const std::vector<std::string>& l) {
        return std::count(l.begin(), l.end(), kBannerLine);
      };
      if (committed) {
        // The journal finished the day; the rerun itself was a per-play run.
        DirState got = Lasting(repaired), want = Lasting(final);
        got.erase(std::string(kNukemFile));
        want.erase(std::string(kNukemFile));
        EXPECT_EQ(Differences(got, want), "") << where << ": the day was not finished once";
      } else if (dayStamped) {
        EXPECT_EQ(newLines, oldLines) << where << ": the day was stamped, yet the rerun wrote news";
      } else {
        // The daily maintenance ran again from its first step, to its end.
        EXPECT_EQ(banners(newLines), banners(oldLines) + 1) << where;
        const auto last = std::find(newLines.rbegin(), newLines.rend(), kBannerLine).base();
        const std::vector<std::string> block(last, newLines.end());
        for (const char* line :
             {"  [\\/\\/\\/\\] For The Day Of Monday, March 5, 1990",
              "     Cutting Back The Frontier Log", "     Sweeping Out The Dead",
              "     Bank Is Taking Care Of Business", "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE "})
          EXPECT_NE(std::find(block.begin(), block.end(), line), block.end())
              << where << ": " << line;
        EXPECT_EQ(newLines.back(), " ") << where;
      }
    } else {
      // The same files as a run that was never interrupted.
      EXPECT_EQ(Differences(Lasting(repaired), Lasting(final)), "") << where;
    }

    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "stopped after " << where << "; the fault-free run's operations around it:\n"
                    << Neighbourhood(logText, n);
      return;  // one failure point at a time
    }
  }
  // Every pass fails reads, opens or creates, and renames among the rest.
  EXPECT_TRUE(kindsFailed.count(FileOp::Read));
  EXPECT_TRUE(kindsFailed.count(FileOp::Open) || kindsFailed.count(FileOp::Create));
  EXPECT_TRUE(kindsFailed.count(FileOp::Rename));
  EXPECT_GT(failedRuns, 0);
}

// The armed reset also replaces the news log whole: a failure anywhere
// leaves either the old log or the new game's log with its reset notice.
Scenario ArmedReset() {
  return {"ConfigArmedReset",
          Program::Config,
          {},
          Down(kResetRow - 1) + "\r" + std::string(kEsc) + "\rY" + "pass\rpass\r",
          {},
          false,
          NewGameFileNames(true)};
}

std::vector<Case> Cases() {
  const std::vector<Scenario> scenarios = {
      {"MaintDaily", Program::Maint, {}, "", kDailyDice, false, {}},
      {"MaintDailyMultiNode", Program::Maint, {}, "", kDailyDice, true, {}},
      {"ConfigFirstSave",
       Program::Config,
       {},
       std::string(kEsc) + "\rY" + "secret\rsecret\r",
       {},
       false,
       NewGameFileNames(false)},
      ArmedReset(),
      {"Convert996",
       Program::Convert,
       {},
       "",
       {},
       false,
       {"BASES.QZ", "USERFILE.QZ", "FAME.QZ", "NUKEM.QZ", "SHIP.QZ"}},
  };
  std::vector<Case> cases;
  for (const Scenario& sc : scenarios)
    for (Plan plan : {Plan::DiskFull, Plan::ByKind}) cases.push_back({sc, plan});
  return cases;
}

class WholeRunFaults : public FaultRuns, public ::testing::WithParamInterface<Case> {};

TEST_P(WholeRunFaults, EveryOperationFailsOnceAndARerunRepairs) { Exercise(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenarios, WholeRunFaults, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace qz
