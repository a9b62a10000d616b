// Many nodes of a multi-node board starting the maintenance on the one game
// at random moments: the node lock lets one run at a time, every other stops
// at once with halt 26, and no lock is left behind.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <optional>
#include <random>

#include "testing/file_times.h"
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

struct NodeRun {
  milliseconds after{};  // when it is started, after its wave began
  std::unique_ptr<Child> child;
  Outcome outcome;
  bool done = false;
};

// How many times as fast the nodes' clocks run, so that their pauses (about
// four seconds a per-play run) cost a tenth. Windows has no libfaketime:
// there the nodes keep the real pace.
#ifdef _WIN32
constexpr unsigned kNodeClockSpeed = 1;
#else
constexpr unsigned kNodeClockSpeed = 10;
#endif
// A per-play run's pauses at that pace, the lock held for nearly all of it.
constexpr milliseconds kRunPauses{4000 / kNodeClockSpeed};

// On Windows a removed file stays in place while another process holds it
// open: a node that tests for the lock just as the run that made it removes
// it keeps it there until that node closes it again, which may be after the
// run has ended. There a lock must have been made during its run; on POSIX
// machines it must also be gone before the run ends.
#ifdef _WIN32
constexpr bool kRemovedLockMayLinger = true;
#else
constexpr bool kRemovedLockMayLinger = false;
#endif

// One stretch of time during which QZNODE.DAT existed as one file. On POSIX
// machines that is one inode. Windows gives no inode number without opening
// the file, which the watcher must not do (it would keep a removed lock in
// place); there a lock is known by the time its line was written, read by
// name: the next run's lock is made a whole run later.
//
// `from` and `to` are the first and the last look that saw it, so the lock
// was there throughout; `notBefore` and `goneBy` the looks before and after
// those, which did not, so it was made and removed between them (a watcher
// that a loaded machine lets wait sees a lock late, and its end late).
struct LockSpan {
  Clock::time_point from, to;
  uint64_t identity;  // 0 while the lock is made but its line not yet written
  Clock::time_point notBefore, goneBy;
};

// Whether `lock` exists now, and which one it is.
bool LockNow(const fs::path& lock, uint64_t& identity) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(lock.c_str(), &st) != 0) return false;
  identity = st.st_ino;
  return true;
#else
  const auto stamp = StampOf(lock);
  if (!stamp) return false;
  identity = stamp->size == 0 ? 0 : static_cast<uint64_t>(stamp->modifiedNs);
  return true;
#endif
}

class LockWatcher {
 public:
  explicit LockWatcher(fs::path lock) : lock_(std::move(lock)), thread_([this] { Watch(); }) {}
  ~LockWatcher() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::vector<LockSpan>& Spans() const { return spans_; }
  size_t Samples() const { return samples_; }
  // How many locks it has seen made so far (while it watches).
  size_t LocksSeen() const { return locksSeen_; }

 private:
  void Watch() {
    std::optional<LockSpan> open;
    Clock::time_point previousLook = Clock::now();
    while (!stop_) {
      uint64_t identity = 0;
      const auto now = Clock::now();
      const bool exists = LockNow(lock_, identity);
      ++samples_;
      if (open && (!exists || (identity != open->identity && open->identity != 0))) {
        open->goneBy = Clock::now();
        spans_.push_back(*open);
        open.reset();
      }
      if (exists) {
        if (!open) {
          open = LockSpan{now, now, identity, previousLook, {}};
          ++locksSeen_;
        }
        open->to = now;
        open->identity = identity;
      }
      previousLook = now;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (open) {
      open->goneBy = Clock::now();
      spans_.push_back(*open);
    }
  }
  fs::path lock_;
  std::atomic<bool> stop_{false};
  std::vector<LockSpan> spans_;
  size_t samples_ = 0;
  std::atomic<size_t> locksSeen_{0};
  std::thread thread_;
};

TEST(ManyNodesTest, OneNodeAtATimeHoldsTheGameAndTheOthersStopWith26) {
  ASSERT_TRUE(fs::exists(Program("MAINTQZ"))) << "build MAINTQZ first";
  ASSERT_TRUE(fs::exists(Tool("qz-sample-game"))) << "build qz-sample-game first";
  TempDir root("qz-nodes");
  const fs::path game = root.Path() / "game";
  fs::create_directories(game);
  ASSERT_TRUE(MakeSampleGame(game));
  WriteAll(game / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(game / "QZCONFIG.DAT"), true));
  // Stamped today: every run is a per-play one.
  WriteAll(game / "SHIP.QZ",
           std::string{5, 6, 1, 7, 8, 5, 9, 10, 0, static_cast<char>(TodayDayOfMonth())});
  const Snapshot before = Snap(game);

  // Four waves of six nodes. A wave begins when a lock made since the last
  // one began is seen (its winner holds the game), or once all of the last
  // wave have ended; inside a wave each start follows the last by 0 to 30%
  // of a run's pauses, so that the six come while the winner holds the lock,
  // as it lets it go, and after, to race each other for a new one.
  constexpr int kWaves = 4, kPerWave = 6;
  std::mt19937 dice(19950305);
  std::uniform_int_distribution<int> gap(0, static_cast<int>(kRunPauses.count() * 3 / 10));
  std::vector<NodeRun> runs(kWaves * kPerWave);
  for (int w = 0; w < kWaves; ++w) {
    milliseconds after{0};
    for (int i = 0; i < kPerWave; ++i) {
      after += milliseconds(gap(dice));
      runs[w * kPerWave + i].after = after;
    }
  }
  SpawnOptions options{game, root.Path() / "node.log"};
#ifndef _WIN32
  options.clockSpeed = kNodeClockSpeed;
#endif

  LockWatcher watcher(game / "QZNODE.DAT");
  const auto t0 = Clock::now();
  const auto deadline = t0 + milliseconds(120000);  // against a hang only
  size_t started = 0, finished = 0;
  int wave = -1;  // the last wave begun
  std::vector<Clock::time_point> waveBegan(kWaves);
  size_t locksAtWave = 0;
  // Whether every node of wave `w` has started, or ended.
  auto waveStarted = [&](int w) {
    for (int i = 0; i < kPerWave; ++i)
      if (!runs[w * kPerWave + i].child) return false;
    return true;
  };
  auto waveEnded = [&](int w) {
    for (int i = 0; i < kPerWave; ++i)
      if (!runs[w * kPerWave + i].done) return false;
    return true;
  };
  while (finished < runs.size() && Clock::now() < deadline) {
    const bool nextWave =
        wave < 0 || (waveStarted(wave) && (watcher.LocksSeen() > locksAtWave || waveEnded(wave)));
    if (wave + 1 < kWaves && nextWave) {
      ++wave;
      waveBegan[wave] = Clock::now();
      locksAtWave = watcher.LocksSeen();
    }
    const auto now = Clock::now();
    for (int i = 0; i < (wave + 1) * kPerWave; ++i) {
      NodeRun& r = runs[i];
      if (!r.child && now >= waveBegan[i / kPerWave] + r.after) {
        options.log = root.Path() / ("node" + std::to_string(i) + ".log");
        r.child = Spawn({Program("MAINTQZ")}, options);
        ++started;
      } else if (r.child && !r.done && r.child->Poll()) {
        r.outcome = r.child->Finish(milliseconds(0));
        r.done = true;
        ++finished;
      }
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  watcher.Stop();
  const auto elapsed = Clock::now() - t0;
  for (auto& r : runs)  // any still running overran: killed
    if (r.child && !r.done) r.outcome = r.child->Finish(milliseconds(0));
  ASSERT_EQ(started, runs.size());
  ASSERT_EQ(finished, runs.size()) << "a node did not end in time";
  // The watcher looked at the lock at least every 25 ms on the whole.
  ASSERT_GT(watcher.Samples(), static_cast<size_t>(elapsed / milliseconds(25)));

  std::vector<const NodeRun*> winners;
  for (size_t i = 0; i < runs.size(); ++i) {
    const NodeRun& r = runs[i];
    SCOPED_TRACE("node " + std::to_string(i));
    ASSERT_TRUE(r.outcome.exited) << "killed by signal " << r.outcome.signal;
    if (r.outcome.status == 0) {
      EXPECT_TRUE(Contains(r.outcome.output, "Normal Exit")) << r.outcome.output;
      EXPECT_TRUE(Contains(r.outcome.output, "Unlocking other node.")) << r.outcome.output;
      winners.push_back(&r);
    } else {
      EXPECT_EQ(r.outcome.status, 26) << r.outcome.output;
      EXPECT_TRUE(Contains(r.outcome.output, "Halt Code = 26")) << r.outcome.output;
      EXPECT_TRUE(Contains(r.outcome.output, "Aborting due to Multinode play."))
          << r.outcome.output;
      EXPECT_FALSE(Contains(r.outcome.output, "Unlocking other node.")) << r.outcome.output;
      // It was refused because some node held the lock while it ran.
      bool lockDuringRun = false;
      for (const auto& s : watcher.Spans())
        lockDuringRun = lockDuringRun ||
                        (s.notBefore <= r.child->EndTime() && s.goneBy >= r.child->StartTime());
      EXPECT_TRUE(lockDuringRun) << "refused with no lock in place";
    }
  }
  RecordProperty("complete_runs", static_cast<int>(winners.size()));
  ASSERT_GE(winners.size(), 1u);
  EXPECT_LT(winners.size(), runs.size());

  // Each lock the watcher saw is matched with one complete run whose lifetime
  // holds it (on Windows: in which it was made), and each complete run with
  // one lock. Lifetimes as seen from here may overlap, a run still ending
  // its report as the next one takes the game, so a lock goes to the run
  // that ends first among those that hold it and have none yet (which
  // matches as many as can be). Two runs that held the game at once leave a
  // lock that no run holds, or a run without a lock.
  auto ms = [&](Clock::time_point t) {
    return std::to_string(std::chrono::duration_cast<milliseconds>(t - t0).count());
  };
  std::string lifetimes;  // of the complete runs, for a failure's message
  for (const NodeRun* w : winners)
    lifetimes += " [" + ms(w->child->StartTime()) + ", " + ms(w->child->EndTime()) + "]";
  std::vector<bool> matched(winners.size(), false);
  for (const auto& s : watcher.Spans()) {
    std::optional<size_t> owner;
    for (size_t w = 0; w < winners.size(); ++w) {
      const auto start = winners[w]->child->StartTime(), end = winners[w]->child->EndTime();
      const bool holds = s.from >= start && s.from <= end && (s.to <= end || kRemovedLockMayLinger);
      if (matched[w] || !holds) continue;
      if (!owner || end < winners[*owner]->child->EndTime()) owner = w;
    }
    EXPECT_TRUE(owner.has_value())
        << "the lock seen from " << ms(s.from) << " to " << ms(s.to)
        << " ms belongs to no complete run without a lock; they ran (in ms):" << lifetimes;
    if (owner) matched[*owner] = true;
  }
  for (size_t w = 0; w < winners.size(); ++w)
    EXPECT_TRUE(matched[w]) << "complete run " << w
                            << " made no lock; they ran (in ms):" << lifetimes;
  EXPECT_EQ(watcher.Spans().size(), winners.size());

  EXPECT_FALSE(fs::exists(game / "QZNODE.DAT"));
  EXPECT_FALSE(fs::exists(game / "QZHOLDER.DAT")) << ReadAll(game / "QZHOLDER.DAT");
  const Snapshot after = Snap(game);
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after.at(name).size(), bytes.size()) << name;
  }
  EXPECT_EQ(after.size(), before.size());
}

}  // namespace
}  // namespace qz::proc
