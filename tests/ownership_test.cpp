// A sysop who runs a program as root in a game that belongs to the board's
// own user: every file the program replaces keeps its owner, group and mode,
// every file it makes where none was gets the directory's owner and group,
// and the board's user then completes a maintenance run of its own. Here the
// board's user is the ordinary user 65534 of the other tests; these tests
// need root, as the suite runs.
#include <sys/stat.h>

#include <algorithm>

#include "config/config_editor.h"
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner&) const = default;
};
const Owner kBoard{kOrdinaryUser, kOrdinaryGroup};

struct FileState {
  Owner owner;
  mode_t mode;
};
FileState StateOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {{0, 0}, 0};
  return {{st.st_uid, st.st_gid}, static_cast<mode_t>(st.st_mode & 07777)};
}

// Every regular file of the directory that is not the board user's.
std::vector<std::string> NotTheBoards(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    if (!(StateOf(e.path()).owner == kBoard)) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Everything under the snapshots' folder, the folder itself included, that
// is not the board user's.
std::vector<std::string> SnapshotsNotTheBoards(const fs::path& dir) {
  std::vector<std::string> names;
  const fs::path folder = dir / "SNAPSHOTS";
  if (!(StateOf(folder).owner == kBoard)) names.push_back("SNAPSHOTS");
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (!(StateOf(e.path()).owner == kBoard)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

void GiveToBoard(const fs::path& dir) {
  ASSERT_EQ(::chown(dir.c_str(), kBoard.uid, kBoard.gid), 0);
  for (const auto& e : fs::directory_iterator(dir))
    ASSERT_EQ(::chown(e.path().c_str(), kBoard.uid, kBoard.gid), 0);
}

class OwnershipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root, to run as root and give files to another user";
    ASSERT_FALSE(root_.Path().empty());
    // The board's user must reach its game below the test's own directory.
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);
  }
  fs::path Game(const std::string& name) {
    const fs::path dir = root_.Path() / name;
    fs::create_directories(dir);
    EXPECT_TRUE(MakeSampleGame(dir));
    return dir;
  }
  Outcome Run(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
              bool asBoard, Input in = Input::DevNull, const std::string& keys = {}) {
    std::vector<std::string> argv{kBin + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions opt{dir, root_.Path() / (dir.filename().string() + "-" + program + ".log"), in};
    opt.asOrdinaryUser = asBoard;
    opt.clockSpeed = 100;  // the runs' pauses are not what these tests measure
    auto child = Spawn(argv, opt);
    child->Send(keys);
    child->CloseInput();
    return child->Finish(milliseconds(20000));
  }
  // The board's user's own daily run completes.
  void BoardCompletesARun(const fs::path& dir) {
    const Outcome o = Run(dir, "MAINTQZ", {"X"}, true);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0) << o.output;
  }
  TempDir root_{"qz-owners"};
};

// Maps copied into the board's game with the copier's owner and mode 0644:
// the board's user may read them, not write them, and MAINTQZ opens them for
// both. QZVIEW --check run as that user names each, and the directory once
// the user may not make files in it, without writing or making anything.
TEST_F(OwnershipTest, QzviewCheckAsTheBoardsUserNamesWhatTheBoardMayNotWrite) {
  const fs::path dir = Game("copied-maps");
  GiveToBoard(dir);
  for (int level = 1; level <= 5; ++level) {
    const fs::path map = dir / ("ZAVERUS.MP" + std::to_string(level));
    ASSERT_EQ(::chown(map.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(map.c_str(), 0644), 0);
  }
  const Snapshot before = Snap(dir);
  auto refusals = [](const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
      const size_t end = std::min(output.find('\n', at), output.size());
      const std::string line = output.substr(at, end - at);
      if (Contains(line, "may not")) lines.push_back(line.substr(0, line.find(';')));
      at = end + 1;
    }
    return lines;
  };
  std::vector<std::string> want;
  for (int level = 1; level <= 5; ++level)
    want.push_back("error: ZAVERUS.MP" + std::to_string(level) +
                   ": the user running this check may not write it (Permission denied)");
  Outcome o = Run(dir, "QZVIEW", {"--check"}, true);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.status, 2) << o.output;
  EXPECT_EQ(refusals(o.output), want) << o.output;
  EXPECT_EQ(refusals(Run(dir, "QZVIEW", {"--check"}, false).output), std::vector<std::string>{})
      << "root may write them";

  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  o = Run(dir, "QZVIEW", {"--check"}, true);
  want.push_back(
      "error: the game's directory: the user running this check may not create files in it "
      "(Permission denied)");
  EXPECT_EQ(refusals(o.output), want) << o.output;
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(Snap(dir), before);
}

// A sysop whose umask keeps the group from writing makes a new game in the
// board's group-writable directory: QZCONFIG says so on standard error, with
// the fix, and only then.
TEST_F(OwnershipTest, QzconfigWarnsWhenTheDirectorysGroupCannotWriteWhatItMade) {
  for (const mode_t mask : {mode_t{022}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const fs::path dir = root_.Path() / ("umask" + std::to_string(mask));
    fs::create_directories(dir);
    ASSERT_EQ(::chown(dir.c_str(), kBoard.uid, kBoard.gid), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
    SpawnOptions opt{dir, root_.Path() / (dir.filename().string() + ".log"), Input::Pipe};
    opt.errLog = root_.Path() / (dir.filename().string() + ".err");
    opt.clockSpeed = 100;
    const mode_t old = ::umask(mask);  // the child starts with it
    auto child = Spawn({kBin + "/QZCONFIG"}, opt);
    ::umask(old);
    child->Send("\x1b[A\rYSECRET\rSECRET\r");  // Exit, save, the sysop's password
    child->CloseInput();
    const Outcome o = child->Finish(milliseconds(20000));
    ASSERT_TRUE(o.exited);
    ASSERT_EQ(o.status, 0) << o.output;
    const std::string err = ReadAll(opt.errLog);
    if (mask == 002) {
      EXPECT_EQ(err, "");
      continue;
    }
    std::string listed = "QZCONFIG.DAT", words = " QZCONFIG.DAT";
    for (const GameFileEntry& f : kGameFiles) {
      listed += ", " + std::string(f.Name);
      words += " " + std::string(f.Name);
    }
    EXPECT_TRUE(Contains(err, "QZCONFIG: warning: the game directory's group ")) << err;
    EXPECT_TRUE(Contains(err, " cannot write " + listed + ", which this run made;")) << err;
    EXPECT_TRUE(
        Contains(err, words + " && chmod g+w" + words + "), and run QZCONFIG with umask 002"))
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(Contains(o.output, "warning")) << "the screen stays as it is";
  }
}

TEST_F(OwnershipTest, MaintenanceAsRootKeepsTheBoardsFilesTheBoards) {
  const fs::path dir = Game("maint");
  // A long log, so the trim replaces it; no SHIP.QZ, so the run makes one.
  std::string news = ReadAll(dir / "FRONTIER.QZ");
  for (int i = 0; i < 150; ++i) news += "     OLD NEWS " + std::to_string(i) + "\r\n";
  WriteAll(dir / "FRONTIER.QZ", news);
  fs::remove(dir / "SHIP.QZ");
  GiveToBoard(dir);
  ASSERT_EQ(::chmod((dir / "FRONTIER.QZ").c_str(), 0640), 0);

  const Outcome o = Run(dir, "MAINTQZ", {"X"}, false);
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_LT(ReadAll(dir / "FRONTIER.QZ").size(), news.size()) << "the log was not trimmed";
  EXPECT_TRUE(fs::exists(dir / "SHIP.QZ"));
  EXPECT_EQ(NotTheBoards(dir), std::vector<std::string>{});
  EXPECT_EQ(StateOf(dir / "FRONTIER.QZ").mode, 0640u);
  // The snapshot the daily run took is the board's too, folders and files.
  ASSERT_TRUE(fs::is_directory(dir / "SNAPSHOTS"));
  EXPECT_EQ(SnapshotsNotTheBoards(dir), std::vector<std::string>{});
  // QZBACKUP as root: the game it puts back, and the snapshot it keeps first.
  const Outcome restored = Run(dir, "QZBACKUP", {"restore", "latest"}, false);
  ASSERT_TRUE(restored.exited);
  ASSERT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(NotTheBoards(dir), std::vector<std::string>{});
  EXPECT_EQ(SnapshotsNotTheBoards(dir), std::vector<std::string>{});
  BoardCompletesARun(dir);
}

TEST_F(OwnershipTest, QzconfigAsRootMakesAndResetsTheGameForTheBoard) {
  // The board's directory holds the maps only: the first save as root makes
  // the settings and every data file anew.
  const fs::path sample = Game("sample");
  const fs::path dir = root_.Path() / "config";
  fs::create_directories(dir);
  for (const char* name :
       {"ZAVERUS.MP1", "ZAVERUS.MP2", "ZAVERUS.MP3", "ZAVERUS.MP4", "ZAVERUS.MP5", "PRISON.MAP"})
    fs::copy_file(sample / name, dir / name);
  GiveToBoard(dir);
  const std::string save = "\x1b[A\rY";  // Up to Exit, Enter, save
  Outcome o = Run(dir, "QZCONFIG", {}, false, Input::Pipe, save + "pw\rpw\r");
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.status, 0) << o.output;
  ASSERT_TRUE(fs::exists(dir / "USERFILE.QZ")) << o.output;
  EXPECT_EQ(NotTheBoards(dir), std::vector<std::string>{}) << "made anew";

  // Then a reset, as root again, over the board's files: each is replaced
  // and stays the board's, in its mode (the players' file less others').
  ASSERT_EQ(::chmod((dir / "USERFILE.QZ").c_str(), 0664), 0);
  ASSERT_EQ(::chmod((dir / "TEAMS.QZ").c_str(), 0660), 0);
  std::string reset;
  for (int i = 0; i < 9; ++i) reset += "\x1b[B";
  reset += "\r\x1b\rY";  // arm the reset on row 10, Esc to Exit, Enter, save
  o = Run(dir, "QZCONFIG", {}, false, Input::Pipe, reset + "pw\rpw\r");
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_TRUE(Contains(ReadAll(dir / "FRONTIER.QZ"), "This Game of Krathmor has been Reset"))
      << o.output;
  EXPECT_EQ(NotTheBoards(dir), std::vector<std::string>{}) << "replaced";
  EXPECT_EQ(StateOf(dir / "USERFILE.QZ").mode, 0660u);
  EXPECT_EQ(StateOf(dir / "TEAMS.QZ").mode, 0660u);
  BoardCompletesARun(dir);
}

TEST_F(OwnershipTest, ConversionAsRootKeepsTheBoardsFilesTheBoards) {
  // A game of version .996 with no players: the three changed files at
  // their old sizes, all zero.
  const fs::path dir = Game("convert");
  WriteAll(dir / "BASES.QZ", std::string(31 * 54, '\0'));
  WriteAll(dir / "USERFILE.QZ", std::string(101 * 216, '\0'));
  WriteAll(dir / "FAME.QZ", std::string(972, '\0'));
  GiveToBoard(dir);
  ASSERT_EQ(::chmod((dir / "USERFILE.QZ").c_str(), 0664), 0);
  ASSERT_EQ(::chmod((dir / "BASES.QZ").c_str(), 0640), 0);

  const Outcome o = Run(dir, "QZCONV", {}, false);
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(fs::file_size(dir / "USERFILE.QZ"), 101u * 211u);
  EXPECT_EQ(NotTheBoards(dir), std::vector<std::string>{});
  EXPECT_EQ(StateOf(dir / "USERFILE.QZ").mode, 0660u);
  EXPECT_EQ(StateOf(dir / "BASES.QZ").mode, 0640u);
  BoardCompletesARun(dir);
}

}  // namespace
}  // namespace qz::proc
