// The real file layer's flushes, seen from outside: the built programs run
// under strace on the real file system, and the system calls they make on the
// game directory are checked against the rules of durability. The power-cut
// tests prove the programs over every cut point on the file layer's model;
// this proves the POSIX layer issues what the model assumes.
//
// The rules (one table, Rules below; a change to how a program makes its
// changes durable adapts them there):
//  - every file a run leaves in the game directory after writing it is
//    flushed (fdatasync or fsync) after its last write;
//  - a file put in place by a rename is flushed before the rename, and the
//    directory is flushed after it, before the program ends.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

// One system call of the trace, on a path (strace -y names each descriptor).
struct Call {
  std::string name;  // write, pwrite64, fdatasync, fsync, rename
  std::string path;  // the file written or flushed, or the rename's target
  std::string from;  // a rename's source
};

std::vector<Call> ReadTrace(const fs::path& trace, const fs::path& dir) {
  std::vector<Call> calls;
  std::ifstream in(trace);
  const std::regex line(R"(^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+))");
  const std::regex fdPath(R"(^\d+<([^>]*)>)");
  const std::regex quoted("\"([^\"]*)\"");
  std::string text;
  auto inGame = [&](const std::string& p) {
    const fs::path full = fs::path(p).is_absolute() ? fs::path(p) : dir / p;
    return full.lexically_normal();
  };
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line) || std::stol(m[3]) < 0) continue;
    const std::string name = m[1], args = m[2];
    std::smatch a;
    if (name == "write" || name == "pwrite64" || name == "writev" || name == "pwritev" ||
        name == "fdatasync" || name == "fsync") {
      if (!std::regex_search(args, a, fdPath)) continue;
      calls.push_back({name == "fsync" || name == "fdatasync" ? "flush" : "write", a[1], ""});
    } else if (name == "rename" || name == "renameat" || name == "renameat2") {
      std::vector<std::string> names;
      for (std::sregex_iterator i(args.begin(), args.end(), quoted), e; i != e; ++i)
        names.push_back((*i)[1]);
      if (names.size() != 2) continue;
      calls.push_back({"rename", inGame(names[1]).string(), inGame(names[0]).string()});
    }
  }
  return calls;
}

// MAINTQZ's per-play step moves Nukem and writes NUKEM.QZ in place, and
// nothing flushes that write (a cut loses the move, the record is one
// 80-byte write); the daily run's own changes to it go through the journal.
const std::set<std::string> kNotFlushed = {"NUKEM.QZ"};
constexpr std::string_view kJournal = "QZTRANS.JNL";

// What a run broke of the rules; empty when it kept them all.
std::vector<std::string> Rules(const std::vector<Call>& calls, const fs::path& dir) {
  std::vector<std::string> broken;
  const std::string game = dir.lexically_normal().string();
  auto inDir = [&](const std::string& p) { return fs::path(p).parent_path().string() == game; };
  auto nameOf = [](const std::string& p) { return fs::path(p).filename().string(); };
  std::map<std::string, size_t> lastWrite, lastFlush;
  // The journal: written, then flushed, then the directory flushed.
  enum { NoJournal, Written, Flushed, Durable } journal = NoJournal;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (c.name == "write") lastWrite[c.path] = i;
    if (c.name == "flush") lastFlush[c.path] = i;
    if (inDir(c.path) && nameOf(c.path) == kJournal) {
      if (c.name == "write") journal = Written;
      if (c.name == "flush" && journal == Written) journal = Flushed;
    } else if (c.name == "flush" && c.path == game && journal == Flushed) {
      journal = Durable;
    } else if (c.name == "write" && inDir(c.path) && (journal == Written || journal == Flushed)) {
      broken.push_back(nameOf(c.path) + ": written before the journal was durable");
      journal = Durable;  // said once
    }
    if (c.name != "rename" || !inDir(c.path)) continue;
    const std::string name = fs::path(c.path).filename().string();
    if (lastWrite.count(c.from) &&
        (!lastFlush.count(c.from) || lastFlush[c.from] < lastWrite[c.from]))
      broken.push_back(name + ": put in place by a rename before its new contents were flushed");
    bool dirFlushed = false;
    for (size_t j = i + 1; j < calls.size() && !dirFlushed; ++j)
      dirFlushed = calls[j].name == "flush" && calls[j].path == game;
    if (!dirFlushed) broken.push_back(name + ": renamed, and the directory never flushed after");
    // From here the file is known by its new name.
    lastWrite.erase(c.from), lastFlush.erase(c.from);
  }
  for (const auto& [path, at] : lastWrite) {
    if (!inDir(path) || !fs::exists(path)) continue;  // removed, or outside the game
    if ((!lastFlush.count(path) || lastFlush[path] < at) && !kNotFlushed.count(nameOf(path)))
      broken.push_back(nameOf(path) + ": written and never flushed after");
  }
  return broken;
}

class FlushOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    fs::create_directories(game_);
  }
  // The program under strace; the trace's calls on the game directory.
  std::vector<Call> Traced(const std::vector<std::string>& argv, const std::string& keys = {}) {
    const fs::path trace = root_.Path() / "trace.txt";
    std::vector<std::string> full = {"/usr/bin/strace",
                                     "-f",
                                     "-y",
                                     "-qq",
                                     "-o",
                                     trace.string(),
                                     "-e",
                                     "trace=write,pwrite64,writev,pwritev,fdatasync,fsync,"
                                     "rename,renameat,renameat2"};
    full.insert(full.end(), argv.begin(), argv.end());
    SpawnOptions opt{game_, root_.Path() / "run.log", keys.empty() ? Input::DevNull : Input::Pipe};
    opt.clockSpeed = 100;  // its pauses are not what this test measures
    // LeakSanitizer cannot run under ptrace: in a sanitized build the traced
    // program would end with its fatal error instead of its own status.
    opt.env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    auto child = Spawn(full, opt);
    child->Send(keys);
    child->CloseInput();
    outcome_ = child->Finish(milliseconds(60000));
    return ReadTrace(trace, game_);
  }
  TempDir root_{"qz-flush"};
  fs::path game_ = root_.Path() / "game";
  Outcome outcome_;
};

TEST_F(FlushOrderTest, QzconfigsNewGameFlushesEachFileAndTheDirectory) {
  const auto calls = Traced({Program("QZCONFIG")}, "\x1b[A\rYSECRET\rSECRET\r");
  ASSERT_TRUE(outcome_.exited) << outcome_.output;
  ASSERT_EQ(outcome_.status, 0) << outcome_.output;
  ASSERT_TRUE(fs::exists(game_ / "USERFILE.QZ"));
  size_t renames = 0;
  for (const Call& c : calls) renames += c.name == "rename";
  EXPECT_GT(renames, 0u) << "the settings are put in place by a rename";
  EXPECT_EQ(Rules(calls, game_), std::vector<std::string>{});
}

TEST_F(FlushOrderTest, MaintqzsDailyRunFlushesWhatItWrites) {
  ASSERT_TRUE(MakeSampleGame(game_));
  const auto calls = Traced({Program("MAINTQZ"), "X"});
  ASSERT_TRUE(outcome_.exited) << outcome_.output;
  ASSERT_EQ(outcome_.status, 0) << outcome_.output;
  size_t flushes = 0;
  for (const Call& c : calls) flushes += c.name == "flush";
  EXPECT_GT(flushes, 2u);
  bool journal = false;
  for (const Call& c : calls) journal = journal || fs::path(c.path).filename() == kJournal;
  EXPECT_TRUE(journal) << "the daily run's changes go through the journal";
  EXPECT_EQ(Rules(calls, game_), std::vector<std::string>{});
}

// The rules themselves, on traces made by hand: each broken in turn.
TEST(FlushRules, EachRuleFailsWhenItsCallIsMissingOrLate) {
  const fs::path dir = fs::temp_directory_path() / "qz-flush-rules";
  fs::create_directories(dir);
  std::ofstream(dir / "A.QZ") << "a";
  const std::string d = dir.string(), a = (dir / "A.QZ").string(), t = (dir / "A.$$$").string();
  using V = std::vector<Call>;
  EXPECT_EQ(Rules(V{{"write", a, ""}, {"flush", a, ""}}, dir), std::vector<std::string>{});
  EXPECT_EQ(Rules(V{{"write", a, ""}}, dir).size(), 1u);
  EXPECT_EQ(Rules(V{{"flush", a, ""}, {"write", a, ""}}, dir).size(), 1u);
  EXPECT_EQ(Rules(V{{"write", t, ""}, {"flush", t, ""}, {"rename", a, t}, {"flush", d, ""}}, dir),
            std::vector<std::string>{});
  EXPECT_EQ(Rules(V{{"write", t, ""}, {"rename", a, t}, {"flush", d, ""}}, dir).size(), 1u);
  EXPECT_EQ(Rules(V{{"write", t, ""}, {"flush", t, ""}, {"rename", a, t}}, dir).size(), 1u);
  EXPECT_EQ(
      Rules(V{{"write", t, ""}, {"flush", t, ""}, {"flush", d, ""}, {"rename", a, t}}, dir).size(),
      1u);
  const std::string j = (dir / "QZTRANS.JNL").string();
  EXPECT_EQ(Rules(V{{"write", j, ""},
                    {"flush", j, ""},
                    {"flush", d, ""},
                    {"write", a, ""},
                    {"flush", a, ""}},
                  dir),
            std::vector<std::string>{});
  EXPECT_EQ(
      Rules(V{{"write", j, ""}, {"flush", j, ""}, {"write", a, ""}, {"flush", a, ""}}, dir).size(),
      1u);
  EXPECT_EQ(
      Rules(V{{"write", j, ""}, {"write", a, ""}, {"flush", j, ""}, {"flush", a, ""}}, dir).size(),
      1u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qz::proc
