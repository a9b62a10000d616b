// The line a run-time error writes to standard error, beside the report on
// the screen that stays as it was: the program, the file, the operation, the
// system's own reason, the code and place. And the line of a halt 26, which
// says when the lock was made and how to clear it.
#include <sys/stat.h>

#include <ctime>
#include <functional>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

struct Ran {
  Outcome outcome;
  std::string screen, err;
};

class ErrorLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);  // reachable by the ordinary user
  }
  fs::path Game(const std::string& name) {
    const fs::path dir = root_.Path() / name;
    fs::create_directories(dir);
    EXPECT_TRUE(MakeSampleGame(dir));
    WriteAll(dir / "SHIP.QZ", ShipNotStampedToday());
    return dir;
  }
  Ran Maintqz(const fs::path& dir, bool asOrdinaryUser = false, rlim_t limit = 0,
              const std::string& program = "MAINTQZ") {
    SpawnOptions opt{dir, root_.Path() / (dir.filename().string() + ".log"), Input::DevNull, limit};
    opt.asOrdinaryUser = asOrdinaryUser;
    opt.errLog = root_.Path() / (dir.filename().string() + ".err");
    Ran r;
    r.outcome = RunProgram({kBin + "/" + program}, opt);
    r.screen = r.outcome.output;
    r.err = ReadAll(opt.errLog);
    return r;
  }
  TempDir root_{"qz-errlines"};
};

TEST_F(ErrorLinesTest, AMissingFileIsNamedWithTheSystemsReason) {
  const fs::path dir = Game("missing");
  fs::remove(dir / "USERFILE.QZ");
  const Ran r = Maintqz(dir);
  ASSERT_TRUE(r.outcome.exited);
  EXPECT_EQ(r.outcome.status, 2);
  EXPECT_EQ(r.err,
            "MAINTQZ: USERFILE.QZ: cannot open for reading and writing: No such file or directory "
            "(run-time error 2 at 0F01:0000)\n");
  // The report on the screen is the one it always was.
  for (const char* line : {"Run Time Error Occured", "Exitcode = 2", "         Segment : 3841",
                           "         Offset  : 0", "File Not Found"})
    EXPECT_TRUE(Contains(r.screen, std::string(line) + "\n")) << line << "\n" << r.screen;
  EXPECT_FALSE(Contains(r.screen, "No such file")) << r.screen;
}

TEST_F(ErrorLinesTest, APermissionErrorIsNamedWithTheSystemsReason) {
  const fs::path dir = Game("denied");
  if (::geteuid() == 0) {
    // Root may write any file: the run is the board's ordinary user's, in
    // a game that user owns, with SHIP.QZ made read-only.
    ASSERT_EQ(::chown(dir.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    for (const auto& e : fs::directory_iterator(dir))
      ASSERT_EQ(::chown(e.path().c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  }
  ASSERT_EQ(::chmod((dir / "SHIP.QZ").c_str(), 0444), 0);
  const Ran r = Maintqz(dir, /*asOrdinaryUser=*/true);
  ASSERT_TRUE(r.outcome.exited);
  EXPECT_EQ(r.outcome.status, 5) << r.screen << r.err;
  EXPECT_EQ(r.err,
            "MAINTQZ: SHIP.QZ: cannot open for reading and writing: Permission denied "
            "(run-time error 5 at 0D01:0000)\n");
  EXPECT_TRUE(Contains(r.screen, "Exitcode = 5\n")) << r.screen;
  EXPECT_TRUE(Contains(r.screen, "Unknown Error\n")) << r.screen;
}

TEST_F(ErrorLinesTest, AFullDiskIsNamedWithTheSystemsReason) {
  // A file-size limit stands for the full disk: the news log ends a few
  // bytes below it, so the first of the daily run's lines cannot go on.
  constexpr rlim_t kLimit = 100000;
  const fs::path dir = Game("full");
  std::string news = ReadAll(dir / "FRONTIER.QZ");
  news += std::string(kLimit - 2 - news.size() - 2, 'n') + "\r\n";
  WriteAll(dir / "FRONTIER.QZ", news);
  const Ran r = Maintqz(dir, false, kLimit);
  ASSERT_TRUE(r.outcome.exited);
  EXPECT_EQ(r.outcome.status, 101) << r.screen << r.err;
  char place[16];
  std::snprintf(place, sizeof place, "0504:%04X", static_cast<unsigned>(news.size() & 0xFFFF));
  EXPECT_EQ(r.err, "MAINTQZ: FRONTIER.QZ: cannot write: File too large (run-time error 101 at " +
                       std::string(place) + ")\n");
  EXPECT_TRUE(Contains(r.screen, "Write Error! Disk possibly full!\n")) << r.screen;
  EXPECT_EQ(ReadAll(dir / "FRONTIER.QZ"), news);
}

TEST_F(ErrorLinesTest, QzconfigNamesTheLineOfItsSettingsThatIsNotANumber) {
  const fs::path dir = root_.Path() / "settings";
  fs::create_directories(dir);
  WriteAll(dir / "QZCONFIG.DAT", "D\r\nfour\r\n");
  const Ran r = Maintqz(dir, false, 0, "QZCONFIG");
  ASSERT_TRUE(r.outcome.exited);
  EXPECT_EQ(r.outcome.status, 106);
  EXPECT_TRUE(r.screen.ends_with("Runtime error 106 at 1003:0000.\n")) << r.screen;
  EXPECT_EQ(r.err,
            "QZCONFIG: QZCONFIG.DAT: cannot read line 2: not a whole number: \"four\" "
            "(run-time error 106 at 1003:0000)\n");
}

struct HaltCase {
  const char* name;
  std::function<void(const fs::path&)> prepare;
  bool asOrdinaryUser;
  int status;
  std::string errLine;
};

// Every halt writes one line to standard error, after the report on the
// screen that stays as it was: the file or setting, and the cause; a file
// that is there but cannot be read is not called missing.
TEST_F(ErrorLinesTest, EveryHaltNamesItsFileOrSettingAndTheCause) {
  const auto setLine2 = [](const fs::path& dir) {
    std::string config = ReadAll(dir / "QZCONFIG.DAT");
    config.replace(config.find("\r\n4\r\n"), 5, "\r\n4 hours\r\n");
    WriteAll(dir / "QZCONFIG.DAT", config);
  };
  const std::vector<HaltCase> cases = {
      {"no-config", [](const fs::path& d) { fs::remove(d / "QZCONFIG.DAT"); }, false, 1,
       "MAINTQZ: QZCONFIG.DAT: not found (halt 1)\n"},
      {"unreadable-config",
       [](const fs::path& d) { fs::permissions(d / "QZCONFIG.DAT", fs::perms::none); }, true, 1,
       "MAINTQZ: QZCONFIG.DAT: cannot be read: Permission denied (halt 1)\n"},
      {"config-line-2", setLine2, false, 2,
       "MAINTQZ: QZCONFIG.DAT: line 2 (hours between calls) is not a whole number: \"4 hours\" "
       "(halt 2)\n"},
      {"no-map", [](const fs::path& d) { fs::remove(d / "ZAVERUS.MP3"); }, false, 19,
       "MAINTQZ: ZAVERUS.MP3: not found; the maps' name is line 6 of QZCONFIG.DAT (halt 19)\n"},
      {"unreadable-map",
       [](const fs::path& d) { fs::permissions(d / "ZAVERUS.MP1", fs::perms::none); }, true, 19,
       "MAINTQZ: ZAVERUS.MP1: cannot be read: Permission denied; the maps' name is line 6 of "
       "QZCONFIG.DAT (halt 19)\n"},
      {"old-map",
       [](const fs::path& d) { WriteAll(d / "ZAVERUS.MP2", std::string(1001 * 128, '\2')); }, false,
       30,
       "MAINTQZ: ZAVERUS.MP2: 1001 blocks of 128 bytes, more than 1000: the old map format; "
       "convert it with EDITQZII (halt 30)\n"},
      {"no-prison", [](const fs::path& d) { WriteAll(d / "ZAVERUS.MP3", std::string(750, '\2')); },
       false, 28,
       "MAINTQZ: ZAVERUS.MP3: no cell of the Hydrite Prison (terrain code 13) (halt 28)\n"},
  };
  for (const HaltCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = Game(c.name);
    c.prepare(dir);
    const Ran r = Maintqz(dir, c.asOrdinaryUser);
    ASSERT_TRUE(r.outcome.exited);
    EXPECT_EQ(r.outcome.status, c.status) << r.screen;
    EXPECT_EQ(r.err, c.errLine);
    EXPECT_TRUE(Contains(r.screen, "Halt Code = " + std::to_string(c.status) + "\n")) << r.screen;
  }
}

// A lock no record of MAINTQZ explains (the game's, another program's, one
// made by hand) is never cleared: halt 26, the file byte for byte.
TEST_F(ErrorLinesTest, ALockWithoutARecordSaysWhenItWasMadeAndHowToClearIt) {
  const fs::path dir = Game("locked");
  WriteAll(dir / "QZCONFIG.DAT", ConfigWithMultiNode(ReadAll(dir / "QZCONFIG.DAT"), true));
  WriteAll(dir / "QZNODE.DAT", "Krathmor is locking the door.\r\n");
  tm made{};
  made.tm_year = 2024 - 1900;
  made.tm_mon = 0;
  made.tm_mday = 2;
  made.tm_hour = 3;
  made.tm_min = 4;
  made.tm_sec = 5;
  made.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&made), 0}, {std::mktime(&made), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "QZNODE.DAT").c_str(), times, 0), 0);
  const Snapshot before = Snap(dir);

  const Ran r = Maintqz(dir);
  ASSERT_TRUE(r.outcome.exited);
  EXPECT_EQ(r.outcome.status, 26);
  EXPECT_EQ(r.err,
            "MAINTQZ: QZNODE.DAT, made 2024-01-02 03:04:05, was not made by MAINTQZ (no "
            "QZHOLDER.DAT says who holds it) and says another node is running the game (halt 26); "
            "when no node is running it, delete QZNODE.DAT and run MAINTQZ again.\n");
  EXPECT_TRUE(Contains(r.screen, "Halt Code = 26\nAborting due to Multinode play.\n")) << r.screen;
  EXPECT_EQ(Snap(dir), before);  // the lock stays for its owner
}

}  // namespace
}  // namespace qz::proc
