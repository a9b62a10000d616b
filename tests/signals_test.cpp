// The built programs under the things a board's machine does to them: a
// file-size limit that stands for a full disk, the keyboard's interrupt keys,
// SIGTERM and SIGHUP at several moments of a run, QZCONFIG stopped at its
// menu (on a pipe and on a pseudo-terminal), and the keyboard input ending.
// Each case has its own game directory; independent runs go side by side so
// that the whole binary stays short.
#include <sys/syscall.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

constexpr milliseconds kRunTimeout(20000);

// The program's own sign that it waits for a key: it sleeps in poll() with no
// time limit, as the keyboard does between keys (after an Esc it polls with
// a limit, to tell a lone Esc from a sequence). Read from the kernel's record
// of the call a process is blocked in (/proc/PID/syscall: the call's number
// and its arguments; "running" while it runs). A poll that returns at once
// never shows, so the sign also says every key sent so far has been taken.
bool WaitsForAKey(const Child& child) {
  std::ifstream in("/proc/" + std::to_string(child.Pid()) + "/syscall");
  std::string number, fds, count, timeout;
  if (!(in >> number >> fds >> count >> timeout)) return false;
  long call = -1;
  std::istringstream(number) >> call;
#ifdef SYS_poll
  // The limit is an int: -1 shows as its 32 bits.
  if (call == SYS_poll) return timeout == "0xffffffff" || timeout == "0xffffffffffffffff";
#endif
  // ppoll's fourth argument is the time limit's address: none is no limit.
  return call == SYS_ppoll && timeout == "0x0";
}

// Record files with the size a whole file has (in the sample game).
const std::array<const char*, 13> kRecordFiles = {
    "USERFILE.QZ", "NUKEM.QZ", "PRISON.QZ",   "INFORM.QZ", "MESSAGES.QZ", "BASES.QZ", "TEAMS.QZ",
    "ITEMS.QZ",    "FAME.QZ",  "KRATHMOR.QZ", "EMAIL1.QZ", "EMAIL2.QZ",   "SHIP.QZ"};
// Files no maintenance run writes.
const std::array<const char*, 12> kNeverWritten = {
    "QZCONFIG.DAT", "ZAVERUS.MP1", "ZAVERUS.MP2", "ZAVERUS.MP3", "ZAVERUS.MP4", "ZAVERUS.MP5",
    "PRISON.MAP",   "BASES.QZ",    "TEAMS.QZ",    "ITEMS.QZ",    "FAME.QZ",     "KRATHMOR.QZ"};

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    if (upper.ends_with(".$$$") || upper == "FRONTIER.OLD") found.push_back(name);
  }
  return found;
}

// Each player's loan, slot by slot: what the bank's step charges once a day
// whatever the dice.
std::vector<int32_t> LoansIn(const std::string& users) {
  std::vector<int32_t> loans;
  for (size_t at = 211 + 170; at + 4 <= users.size(); at += 211) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<uint8_t>(users[at + static_cast<size_t>(i)]);
    loans.push_back(static_cast<int32_t>(v));
  }
  return loans;
}
std::vector<int32_t> Loans(const fs::path& dir) { return LoansIn(ReadAll(dir / "USERFILE.QZ")); }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A text of whole DOS lines: empty, or ending with CR LF.
bool WholeLines(const std::string& text) { return text.empty() || text.ends_with("\r\n"); }

// One game directory of its own: the sample game, multi-node, SHIP.QZ
// stamped on another day so that a run without arguments is a daily one.
struct Game {
  explicit Game(const fs::path& root, const std::string& name, int newsLines = 150)
      : dir(root / name) {
    fs::create_directories(dir);
    ok = MakeSampleGame(dir);
    if (!ok) return;
    WriteAll(dir / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(dir / "QZCONFIG.DAT"), true));
    WriteAll(dir / "SHIP.QZ", ShipNotStampedToday());
    std::string news = ReadAll(dir / "FRONTIER.QZ");
    for (int i = 1; i <= newsLines; ++i) news += "     OLD NEWS LINE " + std::to_string(i) + "\r\n";
    WriteAll(dir / "FRONTIER.QZ", news);
    before = Snap(dir);
  }
  SpawnOptions Options(const std::string& logName, Input in = Input::DevNull,
                       rlim_t limit = 0) const {
    return {dir, dir.parent_path() / (dir.filename().string() + "-" + logName + ".log"), in, limit};
  }
  // Every data file whole, and nothing left half-done.
  void ExpectWhole(const std::string& what) const {
    const Snapshot now = Snap(dir);
    for (const char* name : kRecordFiles) {
      ASSERT_TRUE(now.count(name)) << what << ": " << name << " is gone";
      EXPECT_EQ(now.at(name).size(), before.at(name).size()) << what << ": " << name;
    }
    for (const char* name : kNeverWritten)
      EXPECT_EQ(now.at(name), before.at(name)) << what << ": " << name;
    EXPECT_TRUE(WholeLines(now.at("FRONTIER.QZ"))) << what << ": FRONTIER.QZ ends inside a line";
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{}) << what;
    EXPECT_FALSE(fs::exists(dir / "QZNODE.DAT")) << what << ": the run's node lock was left behind";
  }
  char ShipDay() const {
    const std::string ship = ReadAll(dir / "SHIP.QZ");
    return ship.size() == 10 ? ship[9] : char{-1};
  }
  fs::path dir;
  bool ok = false;
  Snapshot before;
};

// A run whose pauses nothing here measures (the same day done undisturbed,
// the run after a signalled one): its clock a hundred times as fast.
SpawnOptions Unpaced(SpawnOptions opt) {
  opt.clockSpeed = 100;
  return opt;
}

std::vector<std::string> MaintArgv(std::vector<std::string> args = {}) {
  args.insert(args.begin(), kBin + "/MAINTQZ");
  return args;
}

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    for (const char* tool : {"MAINTQZ", "QZCONFIG"})
      ASSERT_TRUE(fs::exists(kBin + "/" + tool)) << "build " << tool << " first";
    ASSERT_TRUE(fs::exists(kTools + "/qz-sample-game")) << "build qz-sample-game first";
  }
  TempDir root_{"qz-signals"};
};

// ---------------------------------------------------------------- full disk

// A daily run under a file-size limit above every record file (the largest
// is MESSAGES.QZ, 86955 bytes), so that only the growing news log meets it,
// as on a full disk. The log ends `belowLimit` bytes under the limit.
void RunUnderFileSizeLimit(const fs::path& root, const char* name, size_t belowLimit) {
  constexpr rlim_t kLimit = 100000;
  Game g(root, name, 0);
  ASSERT_TRUE(g.ok);
  std::string news = ReadAll(g.dir / "FRONTIER.QZ");
  for (int i = 1; news.size() < kLimit - belowLimit; ++i)
    news += "     A LONG STORY OF THE WASTELAND, CHAPTER " + std::to_string(i) + "\r\n";
  news.resize(kLimit - belowLimit - 2);
  news += "\r\n";
  WriteAll(g.dir / "FRONTIER.QZ", news);
  g.before = Snap(g.dir);
  const char oldDay = g.ShipDay();

  const Outcome o =
      RunProgram(MaintArgv(), g.Options("limited", Input::DevNull, kLimit), kRunTimeout);
  ASSERT_TRUE(o.finished) << o.output;
  ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
  EXPECT_EQ(o.status, 101) << o.output;
  EXPECT_TRUE(Contains(o.output, "Exitcode = 101")) << o.output;
  EXPECT_TRUE(Contains(o.output, "Write Error! Disk possibly full!")) << o.output;
  g.ExpectWhole("limited run");
  EXPECT_EQ(g.ShipDay(), oldDay) << "the failed daily run stamped the day";
  const std::string after = ReadAll(g.dir / "FRONTIER.QZ");
  EXPECT_TRUE(after.starts_with(news)) << "the old news log was changed";
  for (const auto& changed : Changed(g.before, Snap(g.dir)))
    EXPECT_EQ(changed, "FRONTIER.QZ") << "changed by a run that could write nothing";
}

TEST_F(SignalsTest, FileSizeLimitAtTheNewsLogEndsTheMaintenanceRunWithError101) {
  // The first line appended cannot go anywhere.
  RunUnderFileSizeLimit(root_.Path(), "log-at-limit", 0);
}

// The limit falls inside the daily banner's second line: the write that is
// cut short there must take back the part of the line it wrote.
TEST_F(SignalsTest, FileSizeLimitInsideANewsLineLeavesNoHalfLine) {
  RunUnderFileSizeLimit(root_.Path(), "limit-inside-a-line", 20);
}

struct ConfigFullDiskCase {
  const char* name;
  rlim_t limit;
  std::vector<std::string> present;  // data files there before (copied from a sample game)
  std::vector<std::string> made;     // data files complete after the failure
};

TEST_F(SignalsTest, FileSizeLimitEndsQzconfigsFirstSaveWithError101AndNoHalfFile) {
  const fs::path sample = root_.Path() / "sample";
  fs::create_directories(sample);
  ASSERT_TRUE(MakeSampleGame(sample));
  const std::vector<ConfigFullDiskCase> cases = {
      // MESSAGES.QZ, the first data file made, is larger than the limit.
      {"messages-too-large", 8192, {}, {}},
      // The two large files exist; USERFILE.QZ (21311 bytes) is larger.
      {"userfile-too-large", 20000, {"MESSAGES.QZ", "EMAIL2.QZ"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_.Path() / c.name;
    fs::create_directories(dir);
    for (const auto& f : c.present) fs::copy_file(sample / f, dir / f);
    const Snapshot before = Snap(dir);

    auto child = Spawn({kBin + "/QZCONFIG"},
                       {dir, root_.Path() / (std::string(c.name) + ".log"), Input::Pipe, c.limit});
    // Up from the first row wraps to Exit; Enter; save; the sysop's password twice.
    child->Send("\x1b[A\rYSECRET\rSECRET\r");
    const Outcome o = child->Finish(kRunTimeout);
    ASSERT_TRUE(o.finished) << o.output;
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    EXPECT_EQ(o.status, 101) << o.output;
    EXPECT_TRUE(Contains(o.output, "Runtime error 101 at ")) << o.output;

    // The save and its files are one transaction, whose journal is the
    // first file written: the limit stops it there, and nothing is made.
    EXPECT_TRUE(Contains(o.output, "QZTRANS.JNL")) << o.output;
    const Snapshot after = Snap(dir);
    ASSERT_TRUE(after.count("QZCONFIG.DAT"));
    EXPECT_EQ(after.at("QZCONFIG.DAT"), ReadAll(sample / "QZCONFIG.DAT"))
        << "the settings made at the start are not whole";
    Snapshot want = before;
    want["QZCONFIG.DAT"] = after.at("QZCONFIG.DAT");
    EXPECT_EQ(after, want);
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
  }
}

// --------------------------------------------------- signals during a run

bool NewsHas(const Game& g, const char* text) {
  return Contains(ReadAll(g.dir / "FRONTIER.QZ"), text);
}

// A moment of a daily run: when `ready` first holds (polled), or at once,
// and then `delayMs` later (counted from the start when there is no `ready`).
struct Moment {
  std::function<bool(const Game&)> ready;
  int delayMs;
};
const Moment kEarly{nullptr, 300};  // the banner is being typed; the lock is held
// The day's work reaches the files all at once at its end: the one sign
// before it is the opening lines in the news log. After them the daily
// heading is typed (1.6 s of pauses), the steps draw their dice and the
// closing heading is typed (1.6 s more) before the day is made durable.
const Moment kDailySteps{[](const Game& g) { return NewsHas(g, "BEGINNING DAILY MAINTENANCE"); },
                         300};
const Moment kLateInTheDay{[](const Game& g) { return NewsHas(g, "BEGINNING DAILY MAINTENANCE"); },
                           2800};
Moment At(int ms) { return {nullptr, ms}; }

enum class Expect : uint8_t {
  Stops,      // 128 + signal, through the report; the lock released, the day not stamped
  Completes,  // the signal is ignored: a complete run
  Killed,     // SIGKILL: whatever was written is whole
};

struct SignalCase {
  std::string name;
  int sig;
  std::vector<Moment> moments;  // the signal is sent at each
  Expect expect;
  bool multiNode = true;
};

struct SignalResult {
  Outcome run, next;
  bool reachedMoments = false;
  bool lockHeldAtSignal = false;
  char dayBefore = 0, dayAfterRun = 0;
};

// Every case on its own game and thread: a daily run, the signals at their
// moments, the checks of the files, and (unless the run completed) a
// following normal run.
void RunSignalCase(const SignalCase& c, Game& g, SignalResult& r) {
  if (!g.ok) return;
  if (!c.multiNode) {
    WriteAll(g.dir / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(g.dir / "QZCONFIG.DAT"), false));
    g.before = Snap(g.dir);
  }
  r.dayBefore = g.ShipDay();
  auto child = Spawn(MaintArgv(), g.Options("signalled"));
  r.reachedMoments = true;
  for (const Moment& m : c.moments) {
    if (m.ready) {
      r.reachedMoments = r.reachedMoments &&
                         WaitFor([&] { return m.ready(g) || child->Poll(); }, milliseconds(15000));
      std::this_thread::sleep_for(milliseconds(m.delayMs));
    } else {
      const auto when = child->StartTime() + milliseconds(m.delayMs);
      while (Clock::now() < when && !child->Poll()) std::this_thread::sleep_for(milliseconds(1));
    }
    r.reachedMoments = r.reachedMoments && !child->Poll();
    r.lockHeldAtSignal = fs::exists(g.dir / "QZNODE.DAT");
    child->Signal(c.sig);
  }
  r.run = child->Finish(kRunTimeout);
  r.dayAfterRun = g.ShipDay();
  if (c.expect == Expect::Killed) {
    // No cleanup ran: a temporary may be left, but no data file is harmed.
    const Snapshot now = Snap(g.dir);
    for (const char* name : kRecordFiles) {
      EXPECT_TRUE(now.count(name)) << c.name << ": " << name << " is gone";
      if (now.count(name)) {
        EXPECT_EQ(now.at(name).size(), g.before.at(name).size()) << c.name << ": " << name;
      }
    }
    for (const char* name : kNeverWritten)
      EXPECT_EQ(now.at(name), g.before.at(name)) << c.name << ": " << name;
    EXPECT_TRUE(now.count("FRONTIER.QZ") && WholeLines(now.at("FRONTIER.QZ"))) << c.name;
  } else {
    g.ExpectWhole(c.name + " after the run");
  }
  if (c.expect != Expect::Completes)
    r.next = RunProgram(MaintArgv(), Unpaced(g.Options("next")), kRunTimeout);
}

TEST_F(SignalsTest, SignalsDuringAMaintenanceRunEndItOnlyAsEachMust) {
  std::vector<SignalCase> cases;
  for (int sig : {SIGTERM, SIGHUP}) {
    const std::string s = sig == SIGTERM ? "term-" : "hup-";
    cases.push_back({s + "early", sig, {kEarly}, Expect::Stops});
    cases.push_back({s + "daily-steps", sig, {kDailySteps}, Expect::Stops});
    cases.push_back({s + "near-end", sig, {kLateInTheDay}, Expect::Stops});
  }
  // The keyboard's interrupt keys, through the banner, the per-play step,
  // the daily steps and the close.
  const std::vector<Moment> throughout = {At(200), At(1000), At(2500), At(4000)};
  cases.push_back({"int-throughout", SIGINT, throughout, Expect::Completes});
  cases.push_back({"quit-throughout", SIGQUIT, throughout, Expect::Completes});
  // SIGKILL at moments spread over the run, single node (a kill leaves any
  // lock behind by nature).
  for (int ms : {400, 1800, 3900, 4300, 4800, 5300})
    cases.push_back({"kill-" + std::to_string(ms), SIGKILL, {At(ms)}, Expect::Killed, false});

  std::vector<std::unique_ptr<Game>> games;
  for (const auto& c : cases)
    games.push_back(std::make_unique<Game>(root_.Path(), c.name, c.multiNode ? 150 : 300));
  // The same day done once, never interrupted, beside them: the loans it charges.
  Game twin(root_.Path(), "twin");
  ASSERT_TRUE(twin.ok);
  Outcome once;
  std::thread twinRun(
      [&] { once = RunProgram(MaintArgv(), Unpaced(twin.Options("once")), kRunTimeout); });
  std::vector<SignalResult> results(cases.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < cases.size(); ++i)
    threads.emplace_back([&, i] { RunSignalCase(cases[i], *games[i], results[i]); });
  for (auto& t : threads) t.join();
  twinRun.join();
  ASSERT_EQ(once.status, 0) << once.output;
  const std::vector<int32_t> loansOnce = Loans(twin.dir);
  ASSERT_NE(loansOnce, LoansIn(twin.before.at("USERFILE.QZ"))) << "no loan to charge";

  for (size_t i = 0; i < cases.size(); ++i) {
    const SignalCase& c = cases[i];
    const SignalResult& r = results[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(games[i]->ok);
    ASSERT_TRUE(r.reachedMoments) << "the run ended before the moment: " << r.run.output;
    ASSERT_TRUE(r.run.finished) << r.run.output;
    switch (c.expect) {
      case Expect::Stops:
        EXPECT_TRUE(r.lockHeldAtSignal);
        ASSERT_TRUE(r.run.exited) << "killed by signal " << r.run.signal;
        EXPECT_EQ(r.run.status, 128 + c.sig) << r.run.output;
        EXPECT_TRUE(Contains(r.run.output, "Run stopped by signal " + std::to_string(c.sig)))
            << r.run.output;
        EXPECT_FALSE(Contains(r.run.output, "Normal Exit")) << r.run.output;
        EXPECT_EQ(r.dayAfterRun, r.dayBefore) << "the stopped daily run stamped the day";
        break;
      case Expect::Completes:
        ASSERT_TRUE(r.run.exited) << "killed by signal " << r.run.signal;
        EXPECT_EQ(r.run.status, 0) << r.run.output;
        EXPECT_TRUE(Contains(r.run.output, "Normal Exit")) << r.run.output;
        EXPECT_TRUE(Contains(r.run.output, "Daily Maintenance for")) << r.run.output;
        break;
      case Expect::Killed:
        EXPECT_EQ(r.run.signal, SIGKILL) << "the run was over before the kill: " << r.run.output;
        break;
    }
    if (c.expect != Expect::Completes) {
      EXPECT_EQ(r.next.status, 0) << r.next.output;
    }
    EXPECT_EQ(games[i]->ShipDay(), TodayDayOfMonth());
    EXPECT_FALSE(fs::exists(games[i]->dir / "QZNODE.DAT"));
    // However the run ended, the day was done exactly once.
    EXPECT_EQ(Loans(games[i]->dir), loansOnce) << "the loans were charged more than once, or not";
    const std::string news = ReadAll(games[i]->dir / "FRONTIER.QZ");
    EXPECT_EQ(Count(news, "DAILY MAINTENANCE COMPLETE"),
              Count(games[i]->before.at("FRONTIER.QZ"), "DAILY MAINTENANCE COMPLETE") + 1);
    EXPECT_FALSE(fs::exists(games[i]->dir / "QZTRANS.JNL"));
    EXPECT_EQ(Temporaries(games[i]->dir), std::vector<std::string>{});
  }
}

// ------------------------------------------------------------- QZCONFIG

TEST_F(SignalsTest, StopSignalAtQzconfigsMenuEndsItAndKeepsTheSettings) {
  const fs::path sample = root_.Path() / "sample";
  fs::create_directories(sample);
  ASSERT_TRUE(MakeSampleGame(sample));
  const std::string settings = ConfigWithMultiNode(ReadAll(sample / "QZCONFIG.DAT"), true);
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const fs::path dir = root_.Path() / ("menu-" + std::to_string(sig));
    fs::create_directories(dir);
    WriteAll(dir / "QZCONFIG.DAT", settings);
    auto child = Spawn({kBin + "/QZCONFIG"}, {dir, dir.string() + ".log", Input::Pipe});
    child->Send("\x1b[B\x1b[B");  // moves on the menu; the pipe stays open
    // The log shows nothing before the end: the program's sign is that it
    // has taken both keys and waits for the next.
    ASSERT_TRUE(
        WaitFor([&] { return WaitsForAKey(*child) || child->Poll(); }, milliseconds(10000)));
    ASSERT_FALSE(child->Poll()) << child->Output();
    child->Signal(sig);
    const Outcome o = child->Finish(milliseconds(5000));
    ASSERT_TRUE(o.finished) << o.output;
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    EXPECT_EQ(o.status, 128 + sig) << o.output;
    EXPECT_TRUE(Contains(o.output, "Multi-node BBS              > Yes")) << o.output;
    EXPECT_TRUE(Contains(o.output, "stopped by signal " + std::to_string(sig))) << o.output;
    EXPECT_EQ(Snap(dir), (Snapshot{{"QZCONFIG.DAT", settings}}));
  }
}

// Stopped in the middle of the save (at the sysop's password, on a
// terminal, where the prompt shows as it is drawn): by SIGTERM or SIGHUP in a
// first save, by Ctrl-C in an armed reset. The save and the files it makes
// are one transaction: the settings and the game stay as they were, whole,
// and nothing is left behind.
TEST_F(SignalsTest, StoppedInTheMiddleOfASaveQzconfigLeavesTheOldGameWhole) {
  const fs::path sample = root_.Path() / "sample";
  fs::create_directories(sample);
  ASSERT_TRUE(MakeSampleGame(sample));
  std::string toReset;  // down to the reset row, arm it, down to Exit
  for (int i = 1; i < 10; ++i) toReset += "\x1b[B";
  toReset += "\r";
  for (int i = 10; i < 14; ++i) toReset += "\x1b[B";
  struct Case {
    const char* name;
    bool game;         // the sample game, else an empty directory
    std::string keys;  // to the save's password prompt
    int sig;           // sent; 0: Ctrl-C typed
  };
  const Case cases[] = {
      {"first-save-term", false, "\x1b[A\rY", SIGTERM},
      {"first-save-hup", false, "\x1b[A\rY", SIGHUP},
      {"reset-ctrl-c", true, toReset + "\rY", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_.Path() / c.name;
    fs::create_directories(dir);
    if (c.game) {
      for (const auto& e : fs::directory_iterator(sample))
        fs::copy_file(e.path(), dir / e.path().filename());
    } else {
      WriteAll(dir / "QZCONFIG.DAT", ReadAll(sample / "QZCONFIG.DAT"));
    }
    const Snapshot before = Snap(dir);
    auto child = Spawn({kBin + "/QZCONFIG"}, {dir, {}, Input::Pty});
    ASSERT_TRUE(child->Started());
    ASSERT_TRUE(WaitFor([&] { return Contains(child->Output(), "Exit"); }, milliseconds(5000)))
        << child->Output();
    child->Send(c.keys);
    ASSERT_TRUE(WaitFor([&] { return Contains(child->Output(), "password to logon"); },
                        milliseconds(10000)))
        << child->Output();
    ASSERT_FALSE(child->Poll()) << child->Output();
    if (c.sig != 0) {
      child->Signal(c.sig);
    } else {
      child->Send("\x03");
    }
    const Outcome o = child->Finish(milliseconds(5000));
    ASSERT_TRUE(o.finished);
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    const int sig = c.sig != 0 ? c.sig : SIGINT;
    EXPECT_EQ(o.status, 128 + sig) << o.output;
    EXPECT_TRUE(
        Contains(o.output, "stopped by signal " + std::to_string(sig) + "; nothing was saved"))
        << o.output;
    EXPECT_EQ(Snap(dir), before);
  }
}

// The last escape sequence of a kind (ESC [ ... final), or empty.
std::string LastSequence(const std::string& out,
                         const std::function<bool(const std::string&)>& kind) {
  std::string last;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7e)) ++end;
    if (end >= out.size()) break;
    const std::string seq = out.substr(at, end - at + 1);
    if (kind(seq)) last = seq;
  }
  return last;
}

TEST_F(SignalsTest, TermOnATerminalPutsTheTerminalBack) {
  const fs::path dir = root_.Path() / "pty";
  fs::create_directories(dir);
  auto child = Spawn({kBin + "/QZCONFIG"}, {dir, {}, Input::Pty});
  ASSERT_TRUE(child->Started());
  // The menu is up, its cursor hidden (the last thing a screen update
  // sends, so it may arrive after the menu's text), and the terminal is in
  // raw input mode.
  auto cursorState = [&] {
    return LastSequence(child->Output(),
                        [](const std::string& s) { return s.starts_with("\x1b[?25"); });
  };
  termios during{};
  ASSERT_TRUE(WaitFor(
      [&] {
        return Contains(child->Output(), "Exit") && cursorState() == "\x1b[?25l" &&
               child->TerminalModes(during) && (during.c_lflag & ICANON) == 0;
      },
      milliseconds(5000)))
      << "the menu, its hidden cursor and raw input mode: " << child->Output();
  EXPECT_EQ(during.c_lflag & ECHO, 0u);
  child->Signal(SIGTERM);
  const Outcome o = child->Finish(milliseconds(5000));
  ASSERT_TRUE(o.finished);
  ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
  EXPECT_EQ(o.status, 143);
  termios after{};
  ASSERT_TRUE(child->TerminalModes(after));
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_EQ(LastSequence(o.output, [](const std::string& s) { return s.starts_with("\x1b[?25"); }),
            "\x1b[?25h");
  const std::string lastSgr =
      LastSequence(o.output, [](const std::string& s) { return s.ends_with("m"); });
  EXPECT_TRUE(lastSgr == "\x1b[0m" || lastSgr == "\x1b[m")
      << "attributes not reset: last SGR " << lastSgr.substr(1);
  EXPECT_TRUE(Contains(o.output, "stopped by signal 15"));
  EXPECT_EQ(Snap(dir).size(), 1u);  // QZCONFIG.DAT with the defaults, nothing else
}

// Ctrl-C typed at the menu or inside a prompt, Ctrl-Break as the PC's
// keyboard gives it, and SIGINT: QZCONFIG ends without saving, through the
// same report line and terminal restore as any stop signal.
TEST_F(SignalsTest, CtrlCOnATerminalEndsQzconfigWithoutSavingAndPutsTheTerminalBack) {
  const fs::path sample = root_.Path() / "sample";
  fs::create_directories(sample);
  ASSERT_TRUE(MakeSampleGame(sample));
  const std::string settings = ConfigWithMultiNode(ReadAll(sample / "QZCONFIG.DAT"), true);
  struct Case {
    const char* name;
    std::string keys;  // typed at the menu: none, or into a prompt
    std::string stop;  // the interrupt key; empty: SIGINT is sent
  };
  const Case cases[] = {
      {"ctrl-c-at-the-menu", "\x1b[B\x1b[B\r\r", "\x03"},  // the handle's prompt opened and left
      {"ctrl-c-in-a-prompt", "\x1b[B\x1b[B\rNEW HANDLZ", "\x03"},
      {"ctrl-break", "\x1b[B", std::string("\0\0", 2)},
      {"sigint", "\x1b[B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_.Path() / c.name;
    fs::create_directories(dir);
    WriteAll(dir / "QZCONFIG.DAT", settings);
    auto child = Spawn({kBin + "/QZCONFIG"}, {dir, {}, Input::Pty});
    ASSERT_TRUE(child->Started());
    termios during{};
    ASSERT_TRUE(WaitFor(
        [&] {
          return Contains(child->Output(), "Exit") && child->TerminalModes(during) &&
                 (during.c_lflag & ICANON) == 0;
        },
        milliseconds(5000)))
        << child->Output();
    child->Send(c.keys);
    if (Contains(c.keys, "HANDLZ")) {
      // The typed line's last letter echoed inside the prompt.
      ASSERT_TRUE(
          WaitFor([&] { return Contains(child->Output(), "Z\x1b[?7h"); }, milliseconds(5000)))
          << child->Output();
    }
    // Every key taken, the program waits for the next.
    ASSERT_TRUE(
        WaitFor([&] { return WaitsForAKey(*child) || child->Poll(); }, milliseconds(10000)));
    ASSERT_FALSE(child->Poll()) << child->Output();
    if (c.stop.empty())
      child->Signal(SIGINT);
    else
      child->Send(c.stop);
    const Outcome o = child->Finish(milliseconds(5000));
    ASSERT_TRUE(o.finished);
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    EXPECT_EQ(o.status, 130) << o.output;
    EXPECT_TRUE(Contains(o.output, "QZCONFIG: stopped by signal 2; nothing was saved."))
        << o.output;
    termios after{};
    ASSERT_TRUE(child->TerminalModes(after));
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_lflag & ISIG, 0u);
    EXPECT_EQ(Snap(dir), (Snapshot{{"QZCONFIG.DAT", settings}}));
  }
}

TEST_F(SignalsTest, EndOfKeyboardInputEndsQzconfigAndWritesNothingButTheDefaults) {
  const fs::path sample = root_.Path() / "sample";
  fs::create_directories(sample);
  ASSERT_TRUE(MakeSampleGame(sample));
  const std::string defaults = ReadAll(sample / "QZCONFIG.DAT");
  const std::string multi = ConfigWithMultiNode(defaults, true);
  struct Case {
    const char* name;
    std::optional<std::string> config;  // QZCONFIG.DAT before, if any
    std::string keys;                   // before the input ends
  };
  const std::vector<Case> cases = {
      {"no-settings-no-keys", std::nullopt, ""},
      {"settings-no-keys", multi, ""},
      {"at-the-save-question", multi, "\x1b[A\r"},
      {"inside-a-prompt", multi, "\x1b[B\r12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_.Path() / c.name;
    fs::create_directories(dir);
    if (c.config) WriteAll(dir / "QZCONFIG.DAT", *c.config);
    auto child = Spawn({kBin + "/QZCONFIG"},
                       {dir, dir.string() + ".log", c.keys.empty() ? Input::DevNull : Input::Pipe});
    child->Send(c.keys);
    child->CloseInput();
    const Outcome o = child->Finish(milliseconds(10000));
    ASSERT_TRUE(o.finished) << o.output;
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    EXPECT_NE(o.status, 0) << o.output;
    EXPECT_TRUE(Contains(o.output, "keyboard input ended")) << o.output;
    EXPECT_EQ(Snap(dir), (Snapshot{{"QZCONFIG.DAT", c.config.value_or(defaults)}}));
  }
}

}  // namespace
}  // namespace qz::proc
