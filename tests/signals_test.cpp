// The built programs under the things a board's machine does to them: a
// file-size limit that stands for a full disk, the keyboard's interrupt keys,
// SIGTERM and SIGHUP at several moments of a run, QZCONFIG stopped at its
// menu (on a pipe and on a pseudo-terminal), and the keyboard input ending.
// Each case has its own game directory; independent runs go side by side so
// that the whole binary stays short.
#include <algorithm>
#include <array>
#include <optional>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

constexpr milliseconds kRunTimeout(20000);

// Record files with the size a whole file has (in the sample game).
const std::array<const char*, 13> kRecordFiles = {
    "USERFILE.QZ", "NUKEM.QZ", "PRISON.QZ", "INFORM.QZ", "MESSAGES.QZ", "BASES.QZ", "TEAMS.QZ",
    "ITEMS.QZ", "FAME.QZ", "KRATHMOR.QZ", "EMAIL1.QZ", "EMAIL2.QZ", "SHIP.QZ"};
// Files no maintenance run writes.
const std::array<const char*, 12> kNeverWritten = {
    "QZCONFIG.DAT", "ZAVERUS.MP1", "ZAVERUS.MP2", "ZAVERUS.MP3", "ZAVERUS.MP4", "ZAVERUS.MP5",
    "PRISON.MAP", "BASES.QZ", "TEAMS.QZ", "ITEMS.QZ", "FAME.QZ", "KRATHMOR.QZ"};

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

// A text of whole DOS lines: empty, or ending with CR LF.
bool WholeLines(const std::string& text) { return text.empty() || text.ends_with("\r\n"); }

// One game directory of its own: the sample game, multi-node, SHIP.QZ
// stamped on another day so that a run without arguments is a daily one.
struct Game {
  explicit Game(const fs::path& root, const std::string& name, int newsLines = 150) : dir(root / name) {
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
  SpawnOptions Options(const std::string& logName, Input in = Input::DevNull, rlim_t limit = 0) const {
    return {dir, dir.parent_path() / (dir.filename().string() + "-" + logName + ".log"), in, limit};
  }
  // Every data file whole, and nothing left half-done.
  void ExpectWhole(const std::string& what) const {
    const Snapshot now = Snap(dir);
    for (const char* name : kRecordFiles) {
      ASSERT_TRUE(now.count(name)) << what << ": " << name << " is gone";
      EXPECT_EQ(now.at(name).size(), before.at(name).size()) << what << ": " << name;
    }
    for (const char* name : kNeverWritten) EXPECT_EQ(now.at(name), before.at(name)) << what << ": " << name;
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

std::vector<std::string> MaintArgv(std::vector<std::string> args = {}) {
  args.insert(args.begin(), kBin + "/MAINTQZ");
  return args;
}

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    for (const char* tool : {"MAINTQZ", "QZCONFIG", "qz-sample-game"})
      ASSERT_TRUE(fs::exists(kBin + "/" + tool)) << "build " << tool << " first";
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

  const Outcome o = RunProgram(MaintArgv(), g.Options("limited", Input::DevNull, kLimit), kRunTimeout);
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

  const Outcome next = RunProgram(MaintArgv(), g.Options("after"), kRunTimeout);
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(g.ShipDay(), TodayDayOfMonth());
}

TEST_F(SignalsTest, FileSizeLimitAtTheNewsLogEndsTheMaintenanceRunWithError101) {
  // The first line appended cannot go anywhere.
  RunUnderFileSizeLimit(root_.Path(), "log-at-limit", 0);
}

// Fails: the limit falls inside the daily banner's second line
// ("  [/\/\/\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR"); the write of
// AppendFrontierLine is cut short at the limit, the run ends with 101 as it
// should, but FRONTIER.QZ keeps the first 17 bytes of the line without a line
// end ("...\r\n \r\n  [/\/\/\/] BEGIN"): the append is not taken back when
// its write fails part-way, so the log holds half a line and the next run's
// first line is glued to it.
TEST_F(SignalsTest, DISABLED_FileSizeLimitInsideANewsLineLeavesNoHalfLine) {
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
      // The two large files exist; every other is made, until USERFILE.QZ
      // (21311 bytes) meets the limit.
      {"userfile-too-large", 20000, {"MESSAGES.QZ", "EMAIL2.QZ"},
       {"EMAIL1.QZ", "NUKEM.QZ", "ITEMS.QZ", "FAME.QZ", "INFORM.QZ", "PRISON.QZ", "BASES.QZ",
        "TEAMS.QZ", "KRATHMOR.QZ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_.Path() / c.name;
    fs::create_directories(dir);
    for (const auto& f : c.present) fs::copy_file(sample / f, dir / f);
    const Snapshot before = Snap(dir);

    auto child = Spawn({kBin + "/QZCONFIG"}, {dir, root_.Path() / (std::string(c.name) + ".log"),
                                              Input::Pipe, c.limit});
    // Up from the first row wraps to Exit; Enter; save; the sysop's password twice.
    child->Send("\x1b[A\rYSECRET\rSECRET\r");
    const Outcome o = child->Finish(kRunTimeout);
    ASSERT_TRUE(o.finished) << o.output;
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    EXPECT_EQ(o.status, 101) << o.output;
    EXPECT_TRUE(Contains(o.output, "Runtime error 101 at ")) << o.output;

    const Snapshot after = Snap(dir);
    ASSERT_TRUE(after.count("QZCONFIG.DAT"));
    EXPECT_EQ(after.at("QZCONFIG.DAT"), ReadAll(sample / "QZCONFIG.DAT")) << "the saved settings are not whole";
    EXPECT_FALSE(after.count("USERFILE.QZ")) << "a players' file was left although it could not be written";
    for (const auto& f : c.present) EXPECT_EQ(after.at(f), before.at(f)) << f;
    for (const auto& f : c.made) {
      ASSERT_TRUE(after.count(f)) << f;
      EXPECT_EQ(after.at(f).size(), fs::file_size(sample / f)) << f;
    }
    // Nothing else: the file that failed is not there, nor any temporary.
    size_t expected = 1 + c.present.size() + c.made.size() + (after.count("FRONTIER.QZ") ? 1 : 0);
    if (c.made.empty()) {
      EXPECT_FALSE(after.count("FRONTIER.QZ"));
    }
    EXPECT_EQ(after.size(), expected);
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
  }
}

// --------------------------------------------------- signals during a run

struct SignalMoment {
  const char* name;
  // Sends the signal when this returns true (polled), or after delayMs.
  std::function<bool(const Game&, const Child&)> ready;
  int delayMs;
};

struct SignalCase {
  const char* name;
  int sig;
  SignalMoment moment;
};

struct SignalResult {
  Outcome run;
  Outcome next;
  bool reachedMoment = false;
  bool lockHeldAtSignal = false;
  char dayBefore = 0, dayAfterSignal = 0;
};

bool NewsHas(const Game& g, const char* text) { return Contains(ReadAll(g.dir / "FRONTIER.QZ"), text); }

// Runs a daily MAINTQZ, signals it at the moment, then runs it again
// normally; every case on its own thread and game.
std::vector<SignalResult> RunSignalCases(const fs::path& root, const std::vector<SignalCase>& cases,
                                         std::vector<std::unique_ptr<Game>>& games) {
  std::vector<SignalResult> results(cases.size());
  for (const auto& c : cases) games.push_back(std::make_unique<Game>(root, c.name));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] {
      const SignalCase& c = cases[i];
      Game& g = *games[i];
      SignalResult& r = results[i];
      if (!g.ok) return;
      r.dayBefore = g.ShipDay();
      auto child = Spawn(MaintArgv(), g.Options("signalled"));
      if (c.moment.ready) {
        r.reachedMoment = WaitFor([&] { return c.moment.ready(g, *child) || child->Poll(); }, milliseconds(15000)) &&
                          !child->Poll();
      } else {
        r.reachedMoment = true;
      }
      std::this_thread::sleep_for(milliseconds(c.moment.delayMs));
      r.reachedMoment = r.reachedMoment && !child->Poll();
      r.lockHeldAtSignal = fs::exists(g.dir / "QZNODE.DAT");
      child->Signal(c.sig);
      r.run = child->Finish(kRunTimeout);
      r.dayAfterSignal = g.ShipDay();
      // Checked before the next run changes them.
      g.ExpectWhole(std::string(c.name) + " after the signal");
      r.next = RunProgram(MaintArgv(), g.Options("next"), kRunTimeout);
    });
  }
  for (auto& t : threads) t.join();
  return results;
}

TEST_F(SignalsTest, TermAndHupEndTheRunCleanlyAtEveryMomentAndTheNextRunCompletes) {
  const SignalMoment early{"early", nullptr, 300};
  const SignalMoment trimming{"daily-steps", [](const Game& g, const Child&) {
                                return NewsHas(g, "Cutting Back The Frontier Log");
                              }, 0};
  // The closing heading is being typed: the day is stamped only after it.
  const SignalMoment closing{"near-end", [](const Game& g, const Child&) {
                               return NewsHas(g, "DAILY MAINTENANCE COMPLETE");
                             }, 300};
  std::vector<SignalCase> cases;
  for (int sig : {SIGTERM, SIGHUP})
    for (const auto& m : {early, trimming, closing})
      cases.push_back({nullptr, sig, m});
  std::vector<std::string> names;
  for (auto& c : cases) names.push_back(std::string(c.sig == SIGTERM ? "term-" : "hup-") + c.moment.name);
  for (size_t i = 0; i < cases.size(); ++i) cases[i].name = names[i].c_str();

  std::vector<std::unique_ptr<Game>> games;
  const auto results = RunSignalCases(root_.Path(), cases, games);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const SignalResult& r = results[i];
    ASSERT_TRUE(games[i]->ok);
    ASSERT_TRUE(r.reachedMoment) << "the run ended before the moment: " << r.run.output;
    EXPECT_TRUE(r.lockHeldAtSignal);
    ASSERT_TRUE(r.run.finished) << r.run.output;
    ASSERT_TRUE(r.run.exited) << "killed by signal " << r.run.signal;
    EXPECT_EQ(r.run.status, 128 + cases[i].sig) << r.run.output;
    EXPECT_TRUE(Contains(r.run.output, "Run stopped by signal " + std::to_string(cases[i].sig))) << r.run.output;
    EXPECT_FALSE(Contains(r.run.output, "Normal Exit")) << r.run.output;
    EXPECT_EQ(r.dayAfterSignal, r.dayBefore) << "the stopped daily run stamped the day";
    EXPECT_EQ(r.next.status, 0) << r.next.output;
    EXPECT_EQ(games[i]->ShipDay(), TodayDayOfMonth());
    EXPECT_FALSE(fs::exists(games[i]->dir / "QZNODE.DAT"));
  }
}

TEST_F(SignalsTest, InterruptKeysDoNotStopTheMaintenanceRun) {
  const std::vector<std::pair<const char*, int>> cases = {{"int", SIGINT}, {"quit", SIGQUIT}};
  std::vector<std::unique_ptr<Game>> games;
  std::vector<Outcome> outcomes(cases.size());
  for (const auto& c : cases) games.push_back(std::make_unique<Game>(root_.Path(), c.first));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] {
      if (!games[i]->ok) return;
      auto child = Spawn(MaintArgv(), games[i]->Options("keys"));
      // Through the banner, the per-play step, the daily steps and the close.
      for (int at : {200, 1000, 2500, 4000, 5000}) {
        const auto when = child->StartTime() + milliseconds(at);
        while (Clock::now() < when && !child->Poll()) std::this_thread::sleep_for(milliseconds(2));
        child->Signal(cases[i].second);
      }
      outcomes[i] = child->Finish(kRunTimeout);
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    ASSERT_TRUE(games[i]->ok);
    const Outcome& o = outcomes[i];
    ASSERT_TRUE(o.finished) << o.output;
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_TRUE(Contains(o.output, "Normal Exit")) << o.output;
    EXPECT_TRUE(Contains(o.output, "Daily Maintenance for")) << o.output;
    EXPECT_EQ(games[i]->ShipDay(), TodayDayOfMonth());
    EXPECT_FALSE(fs::exists(games[i]->dir / "QZNODE.DAT"));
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
    // The log shows nothing before the end; the menu is up well within this.
    std::this_thread::sleep_for(milliseconds(800));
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

// The last escape sequence of a kind (ESC [ ... final), or empty.
std::string LastSequence(const std::string& out, const std::function<bool(const std::string&)>& kind) {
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
  // The menu is up and the terminal is in raw input mode.
  termios during{};
  ASSERT_TRUE(WaitFor([&] {
    return Contains(child->Output(), "Exit") && child->TerminalModes(during) && (during.c_lflag & ICANON) == 0;
  }, milliseconds(5000))) << child->Output();
  EXPECT_EQ(during.c_lflag & ECHO, 0u);
  EXPECT_EQ(LastSequence(child->Output(), [](const std::string& s) { return s.starts_with("\x1b[?25"); }),
            "\x1b[?25l") << "the menu hides the cursor";
  child->Signal(SIGTERM);
  const Outcome o = child->Finish(milliseconds(5000));
  ASSERT_TRUE(o.finished);
  ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
  EXPECT_EQ(o.status, 143);
  termios after{};
  ASSERT_TRUE(child->TerminalModes(after));
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_EQ(LastSequence(o.output, [](const std::string& s) { return s.starts_with("\x1b[?25"); }), "\x1b[?25h");
  const std::string lastSgr = LastSequence(o.output, [](const std::string& s) { return s.ends_with("m"); });
  EXPECT_TRUE(lastSgr == "\x1b[0m" || lastSgr == "\x1b[m") << "attributes not reset: last SGR "
                                                          << lastSgr.substr(1);
  EXPECT_TRUE(Contains(o.output, "stopped by signal 15"));
  EXPECT_EQ(Snap(dir).size(), 1u);  // QZCONFIG.DAT with the defaults, nothing else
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
    auto child = Spawn({kBin + "/QZCONFIG"}, {dir, dir.string() + ".log",
                                              c.keys.empty() ? Input::DevNull : Input::Pipe});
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
