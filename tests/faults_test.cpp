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
  DiskFull,  // every operation, a full disk
  ByKind,    // every read and length as an I/O error, every open and create
             // as access denied, every rename and delete as a read-only disk,
             // every carry of owner and mode as access denied; the other
             // kinds are left to DiskFull
};

// A failure of the disk, with the run-time error code and the report's
// message line it must end the run with.
struct Failure {
  FailureKind Kind;
  uint16_t Code;
  const char* Message;
};
constexpr Failure kDiskFull{FailureKind::NoSpace, 101, "Write Error! Disk possibly full!"};
constexpr Failure kIoError{FailureKind::IoError, 154, "Unknown Error"};
constexpr Failure kAccessDenied{FailureKind::AccessDenied, 5, "Unknown Error"};
constexpr Failure kReadOnly{FailureKind::ReadOnly, 150, "Disk is write protected"};

std::optional<Failure> FailureFor(Plan plan, FileOp kind) {
  if (plan == Plan::DiskFull) return kDiskFull;
  switch (kind) {
    case FileOp::Read:
    case FileOp::Length: return kIoError;
    case FileOp::Open:
    case FileOp::Create:
    case FileOp::CreateExclusive: return kAccessDenied;
    case FileOp::Rename:
    case FileOp::Delete: return kReadOnly;
    case FileOp::Permissions: return kAccessDenied;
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

bool Has(const DirState& s, std::string_view name) { return s.count(std::string(name)) > 0; }

bool IsOp(const FaultyFiles::Operation& op, FileOp kind, std::string_view upperName) {
  return op.Kind == kind && Upper(op.Name) == upperName;
}

// The first operation after `after` of the kind on the file (0: none).
uint64_t FirstOp(const std::vector<FaultyFiles::Operation>& log, FileOp kind,
                 std::string_view upperName, uint64_t after = 0) {
  for (uint64_t i = after + 1; i <= log.size(); ++i)
    if (IsOp(log[i - 1], kind, upperName)) return i;
  return 0;
}

// The last operation of the kind on the file (0: none).
uint64_t LastOp(const std::vector<FaultyFiles::Operation>& log, FileOp kind,
                std::string_view upperName) {
  for (uint64_t i = log.size(); i >= 1; --i)
    if (IsOp(log[i - 1], kind, upperName)) return i;
  return 0;
}

// What the fault-free run did: its operations, every version of every file,
// and the files it left.
struct Reference {
  std::vector<FaultyFiles::Operation> Log;
  std::string LogText;
  History Versions;
  DirState Final;
};

// The operations at which what a failure must leave changes (0: none).
struct Landmarks {
  // The last write of SHIP.QZ stamps the day: a failure after it comes when
  // the whole daily work is done and recorded.
  uint64_t StampWrite = 0;
  // The commit point of the day's transaction: the flush of the directory
  // that holds its whole journal. A failure after it leaves the journal,
  // which the next run finishes, until the journal's removal.
  uint64_t CommitPoint = 0;
  uint64_t JournalRemoved = 0;
  uint64_t LockTaken = 0;  // the node lock's exclusive create
  // The news log as the daily trim's rename left it.
  std::optional<std::string> TrimmedLog;
  OperationRange SnapshotOps;
};

Landmarks FindLandmarks(const Scenario& sc, const Reference& ref) {
  const auto& log = ref.Log;
  Landmarks m;
  m.StampWrite = LastOp(log, FileOp::Write, kShipFile);
  if (const uint64_t closed = FirstOp(log, FileOp::Close, kJournal); closed != 0)
    m.CommitPoint = FirstOp(log, FileOp::Sync, kJournal, closed);
  if (m.CommitPoint != 0) m.JournalRemoved = FirstOp(log, FileOp::Delete, kJournal, m.CommitPoint);
  m.LockTaken = FirstOp(log, FileOp::CreateExclusive, kNodeLock);
  const uint64_t trim = FirstOp(log, FileOp::Rename, "FRONTIER.$$$");
  if (sc.Prog == Program::Maint && trim != 0) {
    const auto it = ref.Versions.find(std::string(kFrontierFile));
    if (it != ref.Versions.end())
      for (const Version& v : it->second)
        if (v.AfterOp == trim) m.TrimmedLog = v.Content;
  }
  m.SnapshotOps = SnapshotOperations(log);
  return m;
}

// The fault-free run's files just before each operation, in turn.
class FilesBefore {
 public:
  FilesBefore(DirState start, const History& versions)
      : files_(std::move(start)), versions_(versions) {}
  // Moves on to just before operation n (n ascending).
  const DirState& At(uint64_t n) {
    for (; done_ + 1 < n; ++done_) {
      for (const auto& [name, versions] : versions_) {
        size_t& next = applied_[name];
        while (next < versions.size() && versions[next].AfterOp == done_ + 1) {
          if (versions[next].Content)
            files_[name] = *versions[next].Content;
          else
            files_.erase(name);
          ++next;
        }
      }
    }
    return files_;
  }

 private:
  DirState files_;
  const History& versions_;
  std::map<std::string, size_t> applied_;
  uint64_t done_ = 0;  // operations applied
};

constexpr uint8_t kOldDay = 4;                 // the day SHIP.QZ was stamped with
constexpr uint8_t kToday = 5;                  // the clock's day of the month
constexpr int16_t kTodayNumber = 31 + 28 + 5;  // 5 March 1990

const std::string kBannerLine = "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR";

// One run with operation N failing: what it must have left, and the rerun.
struct FailedRun {
  const Scenario& Sc;
  const DirState& Start;
  const Reference& Ref;
  const Landmarks& Marks;
  uint64_t N;
  const FaultyFiles::Operation& Op;
  Failure Fails;
  std::string Where;
  Outcome O;
  DirState After;

  bool Committed() const { return Marks.CommitPoint != 0 && N > Marks.CommitPoint; }
  bool DayStamped() const { return Sc.Prog == Program::Maint && N > Marks.StampWrite; }
  // The lock's own removal is the one failure that leaves it: the disk
  // refused to delete it, and the sysop must.
  bool LockRemovalFailed() const {
    return Op.Kind == FileOp::Delete && Upper(Op.Name) == kNodeLock;
  }

  // 0. a failure while the run keeps the game as a snapshot: a warning,
  // and the run goes on as the fault-free one did
  void ExpectTheRunWentOn(const WatchedFiles& watch) const {
    EXPECT_EQ(O.Status, 0) << Where;
    EXPECT_NE(O.StandardError.find("snapshot"), std::string::npos)
        << Where << ": " << O.StandardError;
    EXPECT_EQ(Differences(Lasting(After), Lasting(Ref.Final)), "") << Where;
    EXPECT_EQ(watch.OpenHandles(), 0u) << Where << ": handles left open:" << watch.OpenNames();
  }

  // 1. the run-time error report, with the code and the failing place
  void ExpectTheReport(const Screen& screen) const {
    const uint16_t segment =
        static_cast<uint16_t>(FileCodeOf(Op.Name) * 256 + static_cast<uint16_t>(Op.Kind));
    EXPECT_EQ(O.Status, Fails.Code) << Where;
    if (Sc.Prog == Program::Maint) {
      const auto rows = ScreenRows(screen);
      EXPECT_EQ(RowsHolding(rows, "Run Time Error Occured"), 1) << Where;
      EXPECT_EQ(NumberAfter(rows, "Exitcode = "), Fails.Code) << Where;
      EXPECT_EQ(NumberAfter(rows, "Segment : "), segment) << Where;
      EXPECT_EQ(RowsHolding(rows, Fails.Message), 1) << Where;
      // Once the lock is taken, the report releases it.
      if (Marks.LockTaken != 0 && Marks.LockTaken < N) {
        EXPECT_GE(RowsHolding(rows, "Unlocking other node."), 1) << Where;
      }
    } else {
      ASSERT_TRUE(O.End.has_value()) << Where << ": the run completed";
      EXPECT_EQ(O.End->Kind, EndKind::RunTimeError) << Where;
      EXPECT_EQ(O.End->Code, Fails.Code) << Where;
      EXPECT_EQ(O.End->Place.Segment, segment) << Where;
      EXPECT_EQ(O.ReportLine, "Runtime error " + std::to_string(Fails.Code) + " at " +
                                  Hex4(segment) + ":" + Hex4(O.End->Place.Offset) + ".")
          << Where;
    }
  }

  // 2. whole data files: as the fault-free run had them just before the
  // failing operation, every one old or whole, the replaced ones old or final
  void ExpectWholeFiles(const DirState& filesBefore) const {
    EXPECT_EQ(Differences(Lasting(After), filesBefore), "") << Where;
    EXPECT_EQ(WholenessProblems(After, Start), "") << Where;
    for (const std::string& name : Sc.ReplacedWhole) {
      const auto now = After.find(name);
      const auto old = Start.find(name);
      const auto last = Ref.Final.find(name);
      const bool isOld = (now == After.end()) == (old == Start.end()) &&
                         (now == After.end() || now->second == old->second);
      const bool isFinal = (now == After.end()) == (last == Ref.Final.end()) &&
                           (now == After.end() || now->second == last->second);
      EXPECT_TRUE(isOld || isFinal)
          << Where << ": " << name << " is neither its old nor its final content";
    }
    if (Marks.TrimmedLog) {
      const std::string& news = After.at(std::string(kFrontierFile));
      EXPECT_TRUE(news.starts_with(Start.at(std::string(kFrontierFile))) ||
                  news.starts_with(*Marks.TrimmedLog))
          << Where
          << ": the news log is neither the old log nor the cut one, with lines after them";
    }
  }

  // 3. nothing left behind, but for the daily run's probe of the
  // directory when the disk refused to delete it (the rerun, which probes
  // again, must take it away), and the journal past the commit point
  void ExpectNothingLeft(const WatchedFiles& watch) const {
    const bool probeRemovalFailed = IsOp(Op, FileOp::Delete, "MAINTQZ.$$$");
    for (const auto& [name, bytes] : After)
      EXPECT_FALSE(IsTemporary(name) && !(probeRemovalFailed && name == "MAINTQZ.$$$") &&
                   !(Committed() && name == kJournal))
          << Where << ": " << name << " left";
    // Past the commit point the journal stays until it is removed.
    EXPECT_EQ(Has(After, kJournal), Committed() && N <= Marks.JournalRemoved) << Where;
    EXPECT_EQ(watch.OpenHandles(), 0u) << Where << ": handles left open:" << watch.OpenNames();
    EXPECT_EQ(Has(After, kNodeLock), LockRemovalFailed()) << Where;
    // Never a lock without its record; a record without the lock is removed
    // by the next run that takes the lock.
    if (Has(After, kNodeLock)) {
      EXPECT_TRUE(Has(After, kNodeHolder)) << Where << ": the lock without its record";
    }
  }

  // 4. a run without faults completes, and repeats what was not recorded as
  // done
  void ExpectTheRerunRepairs(TestPlatform& tp2) const {
    if (Sc.Prog == Program::Maint) {
      EXPECT_EQ(LastMaintDay(After), DayStamped() ? kToday : kOldDay) << Where;
    }
    // Only the last flush of the directory failed, after the converter's last
    // rename: the conversion is complete, and a rerun has nothing to convert.
    if (Sc.Prog == Program::Convert && Lasting(After) == Lasting(Ref.Final)) {
      EXPECT_EQ(N, Ref.Log.size()) << Where;
      return;
    }
    const DirState beforeRerun = ReadDir(tp2);
    WatchedFiles rewatch(*tp2.files, tp2);
    Screen rerunScreen;
    const Outcome again = RunProgram(Sc, tp2, rewatch, rerunScreen, {});
    EXPECT_EQ(again.Status, 0) << Where << ": the rerun failed: " << again.ReportLine;
    EXPECT_EQ(rewatch.OpenHandles(), 0u)
        << Where << ": the rerun left handles open:" << rewatch.OpenNames();
    const DirState repaired = ReadDir(tp2);
    for (const auto& [name, bytes] : repaired)
      EXPECT_FALSE(IsTemporary(name)) << Where << ": rerun left " << name;
    EXPECT_FALSE(Has(repaired, kNodeLock)) << Where;
    EXPECT_EQ(Has(repaired, kNodeHolder), !Sc.MultiNode && Has(After, kNodeHolder)) << Where;
    EXPECT_EQ(WholenessProblems(repaired, beforeRerun), "") << Where;
    if (Sc.Prog != Program::Maint) {
      // The same files as a run that was never interrupted.
      EXPECT_EQ(Differences(Lasting(repaired), Lasting(Ref.Final)), "") << Where;
      return;
    }
    EXPECT_EQ(LastMaintDay(repaired), kToday) << Where;
    const auto oldLines = SplitDosText(beforeRerun.at(std::string(kFrontierFile)));
    const auto newLines = SplitDosText(repaired.at(std::string(kFrontierFile)));
    if (Committed()) {
      // The journal finished the day; the rerun itself was a per-play run.
      DirState got = Lasting(repaired), want = Lasting(Ref.Final);
      got.erase(std::string(kNukemFile));
      want.erase(std::string(kNukemFile));
      EXPECT_EQ(Differences(got, want), "") << Where << ": the day was not finished once";
    } else if (DayStamped()) {
      EXPECT_EQ(newLines, oldLines) << Where << ": the day was stamped, yet the rerun wrote news";
    } else {
      // The daily maintenance ran again from its first step, to its end.
      const auto banners = [](const std::vector<std::string>& l) {
        return std::count(l.begin(), l.end(), kBannerLine);
      };
      EXPECT_EQ(banners(newLines), banners(oldLines) + 1) << Where;
      const auto last = std::find(newLines.rbegin(), newLines.rend(), kBannerLine).base();
      const std::vector<std::string> block(last, newLines.end());
      for (const char* line :
           {"  [\\/\\/\\/\\] For The Day Of Monday, March 5, 1990",
            "     Cutting Back The Frontier Log", "     Sweeping Out The Dead",
            "     Bank Is Taking Care Of Business", "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE "})
        EXPECT_NE(std::find(block.begin(), block.end(), line), block.end())
            << Where << ": " << line;
      EXPECT_EQ(newLines.back(), " ") << Where;
    }
  }
};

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

  // The fault-free run through the real directory, counted and watched.
  void RunFaultFree(const Scenario& sc, const DirState& start, Reference& ref);
  // The scenario's run with operation n failing as `err`, and its rerun.
  void FailOnce(const Scenario& sc, const DirState& start, const Reference& ref,
                const Landmarks& marks, const DirState& filesBefore, uint64_t n, const Failure& err,
                std::string& where);
};

void FaultRuns::RunFaultFree(const Scenario& sc, const DirState& start, Reference& ref) {
  TestPlatform clean;
  WriteDir(clean, start);
  WatchedFiles watch(*clean.files, clean, &ref.Versions);
  FaultyFiles counting(watch);
  const Outcome o = RunProgram(sc, clean, counting, clean.screen, sc.Dice);
  ASSERT_EQ(o.Status, 0) << sc.Name << ": the fault-free run failed: " << o.ReportLine;
  ASSERT_EQ(watch.OpenHandles(), 0u) << watch.OpenNames();
  ref.Log = counting.Log();
  ref.LogText = counting.LogText();
  ref.Final = ReadDir(clean);
  ASSERT_EQ(WholenessProblems(ref.Final, start), "");
  if (sc.Prog != Program::Maint) return;
  // Every daily step wrote.
  const std::string news = ref.Final.at(std::string(kFrontierFile));
  for (const char* line : {" -- Rest In Peace", "Hydrites Broke in and stole",
                           " Kidnapped and Taken To The Hydrite Prison"})
    ASSERT_NE(news.find(line), std::string::npos) << line;
  for (std::string_view name : {kMessagesFile, kPrisonFile, kInformFile, kShipFile})
    ASSERT_NE(ref.Final.at(std::string(name)), start.at(std::string(name))) << name;
  for (std::string_view name : {kNukemFile, kUserFile})
    ASSERT_NE(FirstOp(ref.Log, FileOp::Write, name), 0u) << name << " was not written";
  ASSERT_LE(SplitDosText(news).size(), 130u) << "the trim did not cut the log";
  ASSERT_EQ(o.DiceLeft, 0u) << "the scripted dice were not all drawn";
}

void FaultRuns::FailOnce(const Scenario& sc, const DirState& start, const Reference& ref,
                         const Landmarks& marks, const DirState& filesBefore, uint64_t n,
                         const Failure& err, std::string& where) {
  TestPlatform tp2(kFilesOfRepeatedRuns);
  WriteDir(tp2, start);
  WatchedFiles watch(*tp2.files, tp2);
  FaultyFiles faulty(watch);
  faulty.FailAt(n, err.Kind);
  FailedRun run{sc,    start, ref,
                marks, n,     ref.Log[n - 1],
                err,   "",    RunProgram(sc, tp2, faulty, tp2.screen, sc.Dice),
                {}};
  where = run.Where = sc.Name + ", operation " + faulty.Describe(n) + ", failure kind " +
                      std::to_string(static_cast<int>(err.Kind));
  run.After = ReadDir(tp2);
  ASSERT_TRUE(faulty.Failed()) << where << ": the operation was not reached";
  if (marks.SnapshotOps.Holds(n)) {
    run.ExpectTheRunWentOn(watch);
    return;
  }
  run.ExpectTheReport(tp2.screen);
  if (HasFatalFailure()) return;
  run.ExpectWholeFiles(filesBefore);
  run.ExpectNothingLeft(watch);
  if (run.LockRemovalFailed()) tp2.RemoveFile(std::string(kNodeLock));
  run.ExpectTheRerunRepairs(tp2);
}

void FaultRuns::Exercise(const Case& c) {
  const Scenario& sc = c.Sc;
  BuildStart(sc);
  const DirState start = ReadDir(tp);

  // ---- the fault-free run: K, the log of operations, every version of every file
  Reference ref;
  RunFaultFree(sc, start, ref);
  if (HasFatalFailure()) return;
  const uint64_t K = ref.Log.size();
  if (std::getenv("QZ_FAULTS_LOG")) std::printf("%s", ref.LogText.c_str());  // to look a number up
  ASSERT_GT(K, 20u);
  std::printf("[ %s ] K = %llu file operations\n", CaseName({c, 0}).c_str(),
              static_cast<unsigned long long>(K));

  const Landmarks marks = FindLandmarks(sc, ref);
  if (sc.Prog == Program::Maint) {
    ASSERT_NE(marks.StampWrite, 0u);
    ASSERT_NE(marks.CommitPoint, 0u);
    ASSERT_TRUE(marks.TrimmedLog.has_value()) << "no trim in the fault-free run";
  }
  EXPECT_EQ(marks.LockTaken != 0, sc.MultiNode);
  if (sc.Prog != Program::Config || sc.Name.find("Reset") != std::string::npos) {
    EXPECT_NE(marks.SnapshotOps.First, 0u) << "the run took no snapshot";
  }

  // ---- every operation fails once
  FilesBefore filesBefore(Lasting(start), ref.Versions);
  int failedRuns = 0;
  std::set<FileOp> kindsFailed;
  for (uint64_t n = 1; n <= K; ++n) {
    const DirState& expected = filesBefore.At(n);
    const FileOp kind = ref.Log[n - 1].Kind;
    const std::optional<Failure> err = FailureFor(c.How, kind);
    if (!err) continue;
    kindsFailed.insert(kind);
    ++failedRuns;
    std::string where;
    FailOnce(sc, start, ref, marks, expected, n, *err, where);
    if (HasFailure()) {
      ADD_FAILURE() << "stopped after " << where << "; the fault-free run's operations around it:\n"
                    << Neighbourhood(ref.LogText, n);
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
