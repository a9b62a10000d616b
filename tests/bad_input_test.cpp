// Damaged and hostile input files, in-process: each case damages one file of
// a whole game, runs the maintenance (or the configuration editor) as main
// does, and checks how the run ended, and that no file changed but those a
// normal run of that kind writes, never the one whose reading failed.
#include <functional>
#include <optional>
#include <set>

#include "gamedata/dos_text.h"
#include "testing/maint_fixture.h"
#include "tests/process_helpers.h"

namespace qz::testing_maint {
namespace {

using proc::Snap;
using proc::Snapshot;

// Names are matched exactly as the snapshots give them. A complete per-play run may change these
// two files or fewer; the test doesn't demand that either one changes.
const std::set<std::string> kPerPlayWrites = {"NUKEM.QZ", "SHIP.QZ"};
const std::set<std::string> kDailyWrites = {
    "NUKEM.QZ", "SHIP.QZ", "FRONTIER.QZ", "USERFILE.QZ", "INFORM.QZ", "MESSAGES.QZ", "PRISON.QZ"};

// One game on its own test platform.
class Game : public MaintFixture {
 public:
  // The game is written at construction, so each case gets a whole, undamaged game by declaring a
  // new object.
  Game() { WriteGame(); }
  // The fixture is used here as a plain object inside another test. GoogleTest's TestBody is pure
  // virtual, so without this empty body Game could not be instantiated.
  void TestBody() override {}
  using MaintFixture::DefaultConfigLines;
  using MaintFixture::FrontierLines;
  using MaintFixture::NamedPlayer;
  using MaintFixture::Run;
  using MaintFixture::run;
  using MaintFixture::SetPlayer;
  using MaintFixture::tp;
  using MaintFixture::WriteConfigLines;
  std::string Damaged(const std::string& name) const { return tp.ReadFile(name); }
};

// The code is checked twice: against the run's own code and against the exit status, so a run-time
// error 100 must also leave status 100.
struct Ending {
  EndKind kind;
  uint16_t code;
};
constexpr Ending kComplete{EndKind::Halt, 0};
Ending Halt(uint16_t code) { return {EndKind::Halt, code}; }
Ending RunTimeError(uint16_t code) { return {EndKind::RunTimeError, code}; }

// The damage is done before the first snapshot, so what it writes doesn't count as a change by the
// run. The optional check comes last, when the run is over and the changed files have been
// compared.
struct MaintCase {
  const char* name;
  bool daily;
  std::function<void(Game&)> damage;
  Ending ending;
  std::string unreadable;  // the file whose reading failed: never written
  std::function<void(Game&)> check = nullptr;
};

// The end is put after every line, the last one included, so passing "\r" or "\n" leaves no CR LF
// pair in the text.
std::string ConfigText(std::vector<std::string> lines, const std::string& end = "\r\n") {
  std::string text;
  for (const auto& l : lines) text += l + end;
  return text;
}
std::vector<std::string> ConfigLinesWith(size_t line, const std::string& value) {
  auto lines = Game::DefaultConfigLines();
  lines[line - 1] = value;
  return lines;
}
// The text is captured by value because the returned function runs long after the argument is
// gone.
std::function<void(Game&)> ConfigIs(const std::string& text) {
  return [text](Game& g) { g.tp.WriteFile("QZCONFIG.DAT", text); };
}
std::function<void(Game&)> ConfigLine(size_t line, const std::string& value) {
  return ConfigIs(ConfigText(ConfigLinesWith(line, value)));
}
// Keeps the first `bytes` bytes: 0 leaves an empty file, and a file already shorter stays as it
// is.
std::function<void(Game&)> Truncated(const std::string& name, size_t bytes) {
  return [name, bytes](Game& g) { g.tp.WriteFile(name, g.tp.ReadFile(name).substr(0, bytes)); };
}

const std::string kMegabyte(1 << 20, 'W');
// All digits, so a number line made of it can only be refused for its length or size, not for a
// stray character.
const std::string kMegabyteOfDigits(1 << 20, '4');

std::function<void(Game&)> InformHeader(uint8_t next) {
  return [next](Game& g) {
    std::string inform = g.tp.ReadFile("INFORM.QZ");
    // A value of 200 may become negative as a char; FirstNoticeInSlotOne casts the byte back
    // through uint8_t before comparing it.
    inform[42] = static_cast<char>(next);
    g.tp.WriteFile("INFORM.QZ", inform);
    PlayerRecord saver = Game::NamedPlayer("SAVER");
    saver.BankBalance = 1000;  // the bank posts a deposit notice
    g.SetPlayer(2, saver);
  };
}
// Checks that a bad header byte was put right: SAVER's notice must be in record 1, and the byte
// must have moved on to 2 or more. The tested values 0 and 200 both lie outside the accepted 2 to
// 100.
void FirstNoticeInSlotOne(Game& g) {
  const std::string inform = g.tp.ReadFile("INFORM.QZ");
  // Must be an ASSERT: the reads below index the string without a bounds check. It leaves only
  // this function, not the test that called it.
  ASSERT_EQ(inform.size(), kInformRecordSize * kInformRecords);
  std::array<uint8_t, kInformRecordSize> rec{};
  for (size_t k = 0; k < rec.size(); ++k)
    rec[k] = static_cast<uint8_t>(inform[kInformRecordSize + k]);
  EXPECT_EQ(DecodeInformRecord(rec).Recipient.Text(), "SAVER");
  const auto next = static_cast<uint8_t>(inform[42]);
  EXPECT_GE(next, 2);
  EXPECT_LE(next, 100);
}

// ---- the news log's trim, as a DOS reader sees the text (SplitDosText).
// The log the daily run must leave in front of the lines of its later steps.
std::string ExpectedTrim(const std::string& oldLog) {
  // The opening lines are appended before counting because they take up places among the 100. An
  // old log without a final line end runs on into the first of them: "last words" becomes "last
  // words ", and 150 old lines give 154, not 155.
  std::string log = oldLog;
  for (const char* l : {" ", "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR",
                        "  [\\/\\/\\/\\] For The Day Of Monday, March 5, 1990", " ",
                        "     Cutting Back The Frontier Log"})
    log += std::string(l) + "\r\n";
  const auto lines = SplitDosText(log);
  // At 100 lines or fewer the bytes come back untouched, so overlong lines and bare LF ends
  // survive. Above that, each kept line is cut to 80 characters and ended with CR LF.
  if (lines.size() <= 100) return log;
  std::string kept;
  for (size_t i = lines.size() - 100; i < lines.size(); ++i)
    kept += lines[i].substr(0, 80) + "\r\n";
  return kept;
}

std::function<void(Game&)> NewsLog(const std::string& bytes) {
  return [bytes](Game& g) { g.tp.WriteFile("FRONTIER.QZ", bytes); };
}
std::string NumberedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "news " + std::to_string(i) + "\r\n";
  return s;
}
std::function<void(Game&)> TrimmedRightly(const std::string& oldLog) {
  return [oldLog](Game& g) {
    const std::string log = g.tp.ReadFile("FRONTIER.QZ");
    const std::string expected = ExpectedTrim(oldLog);
    // Only the front is compared, since later steps of the day append below it. A log shorter than
    // expected gives a shorter string and fails here.
    EXPECT_EQ(log.substr(0, expected.size()), expected);
    EXPECT_TRUE(log.ends_with("  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE \r\n \r\n"));
    if (SplitDosText(oldLog).size() + 5 > 100) {
      for (const auto& line : SplitDosText(log)) EXPECT_LE(line.size(), 80u);
      // The 100 kept lines take at most 100 * 82 = 8200 bytes with their line ends, which leaves
      // room for the later steps, while one uncut megabyte line would break the limit.
      EXPECT_LT(log.size(), 20000u);
    }
  };
}

std::vector<MaintCase> MaintCases() {
  std::vector<MaintCase> cases = {
      {"userfile-of-100-records", false, Truncated("USERFILE.QZ", 100 * kPlayerRecordSize),
       RunTimeError(100), "USERFILE.QZ"},
      {"ship-of-5-bytes", false, Truncated("SHIP.QZ", 5), RunTimeError(100), "SHIP.QZ"},
      {"nukem-of-40-bytes", false, Truncated("NUKEM.QZ", 40), RunTimeError(100), "NUKEM.QZ"},
      {"inform-header-0", true, InformHeader(0), kComplete, "", FirstNoticeInSlotOne},
      {"inform-header-200", true, InformHeader(200), kComplete, "", FirstNoticeInSlotOne},
      // The checking reader of the settings.
      {"config-nul-in-number-line", false, ConfigLine(2, std::string("4\0", 2)), Halt(2),
       "QZCONFIG.DAT"},
      {"config-nul-in-text-line", false, ConfigLine(3, std::string("ZZ\0EXON", 7)), kComplete, ""},
      {"config-megabyte-text-line", false, ConfigLine(11, kMegabyte), kComplete, ""},
      {"config-megabyte-number-line", false, ConfigLine(5, kMegabyteOfDigits), Halt(3),
       "QZCONFIG.DAT"},
      {"config-cr-only-line-ends", false, ConfigIs(ConfigText(Game::DefaultConfigLines(), "\r")),
       Halt(2), "QZCONFIG.DAT"},
      {"config-lf-only-line-ends", false, ConfigIs(ConfigText(Game::DefaultConfigLines(), "\n")),
       kComplete, ""},
      {"config-high-bytes-in-text-line", false, ConfigLine(4, "ZZ\xC9XL\xFF"), kComplete, ""},
      {"config-high-bytes-in-number-line", false, ConfigLine(7, "32\xB0"), Halt(4), "QZCONFIG.DAT"},
      // Level files that pass the size check.
      {"level-3-of-0-bytes-daily", true, Truncated("ZAVERUS.MP3", 0), Halt(28), "ZAVERUS.MP3"},
      {"level-1-of-0-bytes-per-play", false, Truncated("ZAVERUS.MP1", 0), kComplete, ""},
  };
  // News logs: the daily run completes and its trim keeps the right lines.
  std::string nul =
      NumberedLines(1, 60) + std::string("a \0 in the news\r\n", 17) + NumberedLines(62, 150);
  std::string ctrlZ =
      NumberedLines(1, 129) + "cut here\x1a and hidden\r\n" + NumberedLines(131, 200);
  std::string ctrlZShort = NumberedLines(1, 20) + "cut\x1a" + NumberedLines(22, 60);
  std::string longLines = NumberedLines(1, 9) + kMegabyte + "\r\n" + NumberedLines(11, 149) +
                          kMegabyte + "\r\n" + NumberedLines(151, 200);
  // Twenty lines and the five opening ones stay below 100, so the 120-character line must survive
  // uncut.
  std::string untrimmedLong =
      NumberedLines(1, 9) + std::string(120, 'L') + "\r\n" + NumberedLines(11, 20);
  std::string noEnd = NumberedLines(1, 149) + "last words";
  std::string lfOnly = "one\ntwo\n" + NumberedLines(3, 150);
  for (const auto& [name, log] : std::vector<std::pair<const char*, std::string>>{
           {"news-with-nul-bytes", nul},
           {"news-with-ctrl-z-in-the-middle", ctrlZ},
           {"news-with-ctrl-z-short-log", ctrlZShort},
           {"news-with-megabyte-lines", longLines},
           {"news-short-with-long-line", untrimmedLong},
           {"news-without-final-line-end", noEnd},
           {"news-with-lf-only-lines", lfOnly}}) {
    // The check gets its own copy of the original log, because the run has rewritten the file by
    // the time the expected trim is computed.
    cases.push_back({name, true, NewsLog(log), kComplete, "", TrimmedRightly(log)});
  }
  return cases;
}

TEST(BadInputTest, MaintenanceEndsAsEachDamagedFileRequiresAndWritesNothingElse) {
  for (const MaintCase& c : MaintCases()) {
    SCOPED_TRACE(c.name);
    Game g;
    c.damage(g);
    const Snapshot before = Snap(g.tp.Dir());
    const RunEnd end = g.Run(c.daily ? std::vector<std::string>{"X"} : std::vector<std::string>{});
    // The end is reported before the second snapshot, so a file changed by the reporting would be
    // caught too.
    const int status = ReportMaintenanceEnd(*g.run, end).Status;
    EXPECT_EQ(end.Kind, c.ending.kind) << "code " << end.Code << " " << end.Detail;
    EXPECT_EQ(end.Code, c.ending.code) << end.Detail;
    EXPECT_EQ(status, c.ending.code);

    const Snapshot after = Snap(g.tp.Dir());
    const bool complete = c.ending.kind == EndKind::Halt && c.ending.code == 0;
    // A complete run writes what a normal run writes; one that ended early
    // nothing, except in a daily run the news log's banner lines and the
    // per-play step's thumpers before the end.
    std::set<std::string> allowed = c.daily ? kDailyWrites : kPerPlayWrites;
    if (!complete)
      allowed =
          c.daily ? std::set<std::string>{"FRONTIER.QZ", "NUKEM.QZ"} : std::set<std::string>{};
    for (const auto& name : proc::Changed(before, after)) {
      EXPECT_NE(name, c.unreadable) << "the file that could not be read was changed";
      EXPECT_TRUE(allowed.count(name)) << name << " changed";
    }
    if (!complete) {
      // SHIP.QZ is in neither set allowed to an early end, so a change already fails above; this
      // names what it means.
      EXPECT_EQ(after.at("SHIP.QZ"), before.at("SHIP.QZ")) << "the day was stamped";
    }
    if (c.check) c.check(g);
  }
}

// ---- the configuration editor's tolerant reader, on the built QZCONFIG
// (its headers and the maintenance program's cannot share one test).

struct EditorCase {
  const char* name;
  std::string config;
  bool stops106;  // else the menu, and the sysop leaves without saving
};

// The same damage can end differently here than in maintenance: a NUL after a number halts
// maintenance with 2, but the editor still reaches its menu.
TEST(BadInputTest, ConfigurationEditorReadsDamagedSettingsOrStopsWith106) {
  const auto defaults = Game::DefaultConfigLines();
  const std::vector<EditorCase> cases = {
      {"nul-after-a-number", ConfigText(ConfigLinesWith(2, std::string("4\0", 2))), false},
      {"nul-before-a-number",
       ConfigText(ConfigLinesWith(2, std::string("\0"
                                                 "4",
                                                 2))),
       false},
      {"nul-in-a-text", ConfigText(ConfigLinesWith(3, std::string("ZZ\0EXON", 7))), false},
      {"megabyte-text-line", ConfigText(ConfigLinesWith(3, kMegabyte)), false},
      {"megabyte-number-line", ConfigText(ConfigLinesWith(2, kMegabyteOfDigits)), true},
      {"cr-only-line-ends", ConfigText(defaults, "\r"), false},
      {"lf-only-line-ends", ConfigText(defaults, "\n"), false},
      {"high-bytes-in-a-text", ConfigText(ConfigLinesWith(4, "ZZ\xC9XL\xFF")), false},
      {"high-bytes-in-a-number", ConfigText(ConfigLinesWith(5, "30\xB0")), true},
      {"only-nul-bytes", std::string(300, '\0'), false},
  };
  ASSERT_TRUE(proc::fs::exists(proc::Program("QZCONFIG"))) << "build QZCONFIG first";
  // Declared before the children, so it is destroyed after them: on an early return they are ended
  // before their directories go.
  proc::TempDir root("qz-bad-config");
  // Side by side: each run ends with the discard notice's pause.
  std::vector<Snapshot> before;
  std::vector<std::unique_ptr<proc::Child>> children;
  for (const EditorCase& c : cases) {
    const proc::fs::path dir = root.Path() / c.name;
    proc::fs::create_directories(dir);
    proc::WriteAll(dir / "QZCONFIG.DAT", c.config);
    // Taken before the start, so nothing the program writes can slip into it. The output log lies
    // beside the directory, not in it, and so is not compared.
    before.push_back(Snap(dir));
    children.push_back(
        proc::Spawn({proc::Program("QZCONFIG")}, {dir, dir.string() + ".log", proc::Input::Pipe}));
    children.back()->Send("\x1b[A\rN");  // Up wraps to Exit; Enter; do not save
    children.back()->CloseInput();
  }
  // All children are already running, so a wait for one also covers part of the next one's pause.
  for (size_t i = 0; i < cases.size(); ++i) {
    const EditorCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const proc::Outcome o = children[i]->Finish(proc::milliseconds(10000));
    ASSERT_TRUE(o.finished) << o.output;
    ASSERT_TRUE(o.exited) << "killed by signal " << o.signal;
    if (c.stops106) {
      EXPECT_EQ(o.status, 106) << o.output;
      EXPECT_TRUE(proc::Contains(o.output, "Runtime error 106 at ")) << o.output;
    } else {
      EXPECT_EQ(o.status, 0) << o.output;
      EXPECT_TRUE(proc::Contains(o.output, "have been discarded")) << o.output;
    }
    // Holds for both endings: neither discarding the settings nor stopping with 106 may change,
    // add or remove a file.
    EXPECT_EQ(Snap(root.Path() / c.name), before[i]);
  }
}

}  // namespace
}  // namespace qz::testing_maint
