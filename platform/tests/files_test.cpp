// The game directory: case-insensitive names, the error codes and places of
// failing operations, one-step replacement and DOS text files.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "testing/fault_injection.h"
#include "testing/param_name.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

#ifndef _WIN32
// Follows symbolic links, so for a link it gives the mode of the file it leads to. The mask drops
// the file type and keeps the permission, set-id and sticky bits. When stat fails the expectation
// reports the path and the zeroed struct makes the result 0; the test goes on.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}
#endif

// GoogleTest builds a new fixture object for each test, so each starts with an empty directory of
// its own and no file of one test can reach another.
class FilesTest : public ::testing::Test {
 protected:
  TestPlatform tp;
  // Bound to the layer that tp owns, so it must stay declared after tp: members are initialised in
  // the order of declaration.
  Files& files = *tp.files;
};

// Two creators race into the window between the name's look-up and the
// create, each through a file layer of its own on the one directory: the
// create is exclusive in the system's own call, so exactly one wins each
// round and the other is refused.
TEST_F(FilesTest, TwoRacingExclusiveCreatesMakeOneWinner) {
  auto mine = MakeSystemFiles(tp.Dir()), theirs = MakeSystemFiles(tp.Dir());
  constexpr int kRounds = 200;
  int twoWinners = 0, noWinner = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> ready{0}, wins{0};
    auto create = [&](Files& f) {
      // A spin barrier: neither thread goes on to Open before both have arrived, which makes the
      // two creates overlap as closely as possible. The counters are made anew in each round, so
      // the barrier starts from 0 again.
      ready.fetch_add(1);
      while (ready.load() < 2) {}
      try {
        const FileHandle h = f.Open("QZNODE.DAT", OpenMode::CreateExclusive);
        f.Close(h);
        wins.fetch_add(1);
      } catch (const RunEnd&) {
        // refused: the other one made it
      }
    };
    std::thread a(create, std::ref(*mine)), b(create, std::ref(*theirs));
    a.join();
    b.join();
    // The comparison adds 0 or 1, so these two count the rounds that went wrong, and one report
    // after the loop stands for all 200.
    twoWinners += wins.load() == 2;
    noWinner += wins.load() == 0;
    mine->Remove("QZNODE.DAT");
  }
  EXPECT_EQ(twoWinners, 0) << "both creates succeeded in some rounds of " << kRounds;
  EXPECT_EQ(noWinner, 0);
}

// ------------------------------------------------------------------ names

TEST_F(FilesTest, ExistingLowerCaseFileAnswersToUpperCaseName) {
  tp.WriteFile("userfile.qz", "abcdef");
  EXPECT_TRUE(files.Exists("USERFILE.QZ"));

  // With records of 3 bytes, record 1 starts at byte 3 and reads "def", and record 0 covers bytes
  // 0 to 2. Writing "XYZ" there must turn "abcdef" into "XYZdef" in the lower-case file itself.
  RecordFile f(files, "USERFILE.QZ", 3);
  std::vector<uint8_t> rec(3);
  f.Read(1, rec);
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "def");
  f.Write(0, Bytes("XYZ"));
  f.Close();
  EXPECT_EQ(tp.ReadFile("userfile.qz"), "XYZdef");
  EXPECT_FALSE(tp.Has("USERFILE.QZ"));
}

TEST_F(FilesTest, CreateTruncateRenameRemoveActOnTheExistingEntry) {
  tp.WriteFile("ship.qz", "old content");
  // Opening is what truncates; the handle is closed at once because nothing is to be written. The
  // content must go from the entry that is there, with no second one made in capitals.
  files.Close(files.Open("SHIP.QZ", OpenMode::CreateTruncate));
  EXPECT_EQ(tp.ReadFile("ship.qz"), "");
  EXPECT_FALSE(tp.Has("SHIP.QZ"));

  tp.WriteFile("frontier.qz", "news");
  tp.WriteFile("Frontier.Old", "older");
  files.Rename("FRONTIER.OLD", "FRONTIER.QZ");  // replaces frontier.qz, no second entry
  EXPECT_FALSE(tp.Has("Frontier.Old"));
  EXPECT_FALSE(tp.Has("FRONTIER.QZ"));
  EXPECT_EQ(tp.ReadFile("frontier.qz"), "older");

  files.Remove("FRONTIER.QZ");
  EXPECT_FALSE(tp.Has("frontier.qz"));
}

TEST_F(FilesTest, NewFileGetsTheNameAsSpelled) {
  files.Close(files.Open("NUKEM.QZ", OpenMode::CreateTruncate));
  files.Close(files.Open("Frontier.Old", OpenMode::CreateExclusive));
  EXPECT_TRUE(tp.Has("NUKEM.QZ"));
  EXPECT_TRUE(tp.Has("Frontier.Old"));
  EXPECT_FALSE(tp.Has("nukem.qz"));
}

TEST_F(FilesTest, ExclusiveCreateRefusesAnyCaseVariant) {
  tp.WriteFile("qznode.dat", "");
  auto end = EndOf([&] { files.Open("QZNODE.DAT", OpenMode::CreateExclusive); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrAccessDenied);
  // The place's segment is the file's code times 256 plus the number of the operation: here 17 *
  // 256 + 11 = 4363, file 17 and the exclusive create.
  EXPECT_EQ(end->Place.Segment, 17 * 256 + 11);
}

#ifndef _WIN32  // POSIX by nature: mode bits, owners, rlimits, the system's words for errno.
TEST_F(FilesTest, ExistsOnlyForReadableRegularFiles) {
  EXPECT_FALSE(files.Exists("TEAMS.QZ"));
  EXPECT_EQ(files.Look("TEAMS.QZ").Kind, FileLookKind::Missing);
  tp.WriteFile("teams.qz", "");
  EXPECT_TRUE(files.Exists("TEAMS.QZ"));  // an empty file exists
  EXPECT_EQ(files.Look("TEAMS.QZ").Kind, FileLookKind::Readable);
  ::chmod(tp.PathOf("teams.qz").c_str(), 0);
  ::chmod(tp.Dir().c_str(), 0755);
  // Root could read the file in spite of mode 0, so the look happens in a child that has given up
  // that right. The directory was opened to 0755 so that the child can still reach the name.
  auto end = EndInChild([&] {
    BecomeOrdinaryUser();
    const FileLook look = files.Look("TEAMS.QZ");
    // An expectation that failed in the child would not reach the parent's results, so the child
    // reports by halting: code 1 for a wrong Exists, 2 for a wrong Look. Returning normally gives
    // no RunEnd, which is what the parent expects.
    if (files.Exists("TEAMS.QZ")) RaiseHalt(1);
    if (look.Kind != FileLookKind::Unreadable || look.Reason != "Permission denied") RaiseHalt(2);
  });
  EXPECT_FALSE(end) << "an unreadable file was reported as existing, or not as unreadable";
}

// A directory, a FIFO (whose open would wait for a writer), a socket or a
// device under a game file's name: every operation that looks at it refuses
// at once, naming it, and none waits.
TEST_F(FilesTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkdir(tp.PathOf("BASES.QZ").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(tp.PathOf("frontier.qz").c_str(), 0644), 0);
  ASSERT_EQ(::mknod(tp.PathOf("SHIP.QZ").c_str(), S_IFSOCK | 0644, 0), 0);
  // A link to an existing device stands in for a device node, which an ordinary user may not make.
  ASSERT_EQ(::symlink("/dev/null", tp.PathOf("NUKEM.QZ").c_str()), 0);
  for (const char* name : {"BASES.QZ", "FRONTIER.QZ", "SHIP.QZ", "NUKEM.QZ"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.Look(name).Kind, FileLookKind::NotRegular);
    EXPECT_EQ(files.Look(name).Reason, kNotRegularReason);
    std::vector<std::function<void()>> operations = {
        [&] { (void)files.Exists(name); },
        [&] { files.RequireWritable(name); },
        [&] { FileReplacement r(files, name); },
    };
    // The mode is captured by value because the loop variable is gone when the operations run
    // below. The name may be held by reference, since the list is rebuilt for each name and used
    // within the same pass.
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite, OpenMode::CreateTruncate})
      operations.push_back([&, mode] { files.Open(name, mode); });
    // The traced index tells which operation failed: 0 is Exists, 1 RequireWritable, 2 the
    // replacement, and 3 to 5 the opens for reading, for writing and for truncation.
    for (size_t i = 0; i < operations.size(); ++i) {
      SCOPED_TRACE(i);
      const auto end = EndOf(operations[i]);
      ASSERT_TRUE(end);
      EXPECT_EQ(end->Code, kErrAccessDenied);
      // A replacement names the file a link leads to: the device itself.
      EXPECT_TRUE(end->Detail == name || end->Detail == "/dev/null") << end->Detail;
      EXPECT_EQ(end->Reason, kNotRegularReason);
    }
  }
  // The refused replacement must not leave its temporary file behind.
  EXPECT_FALSE(tp.Has("FRONTIER.$$$"));
}

// A game file that is a symbolic link to a file elsewhere: a whole new
// content is prepared beside that file and renamed over it; the link stays,
// leads to the new content, and the file keeps its mode.
TEST_F(FilesTest, AReplacementGoesThroughASymbolicLink) {
  TemporaryDirectory elsewhere("qz-link-target");
  const std::string target = (elsewhere.Path() / "news.dat").string();
  { std::ofstream(target) << "old"; }
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(target.c_str(), tp.PathOf("FRONTIER.QZ").c_str()), 0);
  FileReplacement r(files, "FRONTIER.QZ");
  r.Write(0, Bytes("new content"));
  r.Commit();
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a regular file even when the
  // link is intact.
  ASSERT_EQ(::lstat(tp.PathOf("FRONTIER.QZ").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "new content");
  EXPECT_EQ(ModeOf(target), 0640u);
  std::vector<std::string> here;
  for (const auto& e : std::filesystem::directory_iterator(tp.Dir()))
    here.push_back(e.path().filename().string());
  // Comparing the whole listing, rather than asking for one name, shows a leftover temporary file
  // whatever it is called. The directory of the link and that of the target are both checked.
  EXPECT_EQ(here, std::vector<std::string>{"FRONTIER.QZ"});
  std::vector<std::string> there;
  for (const auto& e : std::filesystem::directory_iterator(elsewhere.Path()))
    there.push_back(e.path().filename().string());
  EXPECT_EQ(there, std::vector<std::string>{"news.dat"});
}

TEST_F(FilesTest, LastWrittenTextGivesTheLocalTimeOfTheLastChange) {
  // A missing file gives an empty text and raises nothing.
  EXPECT_EQ(files.LastWrittenText("QZNODE.DAT"), "");
  tp.WriteFile("qznode.dat", "x\r\n");
  // 1995-06-07 08:09:10.5 local time, set on the file itself.
  struct tm local {};
  // tm counts years from 1900 and months from 0, so 95 and 5 mean June 1995. The -1 in tm_isdst
  // leaves it to mktime to find out whether summer time applied, so the test holds in any time
  // zone.
  local.tm_year = 95, local.tm_mon = 5, local.tm_mday = 7;
  local.tm_hour = 8, local.tm_min = 9, local.tm_sec = 10, local.tm_isdst = -1;
  const time_t when = ::mktime(&local);
  // The first entry is the access time, the second the modification time. The half second shows
  // that the fraction is cut off and not rounded: 10.5 seconds must read as 10.
  const struct timespec times[2] = {{when, 500000000}, {when, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tp.PathOf("qznode.dat").c_str(), times, 0), 0);
  const std::string before = tp.ReadFile("qznode.dat");
  EXPECT_EQ(files.LastWrittenText("QZNODE.DAT"), "1995-06-07 08:09:10");  // any letter case
  EXPECT_EQ(tp.ReadFile("qznode.dat"), before);
}

// Sets the umask for one scope.
struct UmaskScope {
  // umask gives back the mask it replaces, which is kept for the destructor. The mask belongs to
  // the whole process, so it has to be restored even when a failed ASSERT leaves the test early,
  // or later tests would create files under it.
  explicit UmaskScope(mode_t m) : old(::umask(m)) {}
  ~UmaskScope() { ::umask(old); }
  mode_t old;
};

TEST_F(FilesTest, SecretsAreNeverForOthersAndOtherwiseFollowTheSysopsSetUp) {
  struct Case {
    mode_t umask;
    // These are 0660 less the bits of the umask: 002 leaves 0660, 022 takes the group's write
    // permission and gives 0640, and 077 leaves 0600. Others get nothing under any of them.
    mode_t made;  // a new file of secrets
  };
  for (const Case c : {Case{002, 0660}, Case{022, 0640}, Case{077, 0600}}) {
    // The trace prints the mask in decimal, so 022 appears as "umask 18". The old modes below are
    // printed the same way: 0664 appears as 436.
    SCOPED_TRACE("umask " + std::to_string(c.umask));
    UmaskScope scope(c.umask);
    // Clears what the round before left, in either spelling, so that the opens below really create
    // a file: an existing one would keep its mode and hide the effect of the umask. A name that is
    // not there makes unlink fail, which does no harm.
    for (const char* n : {"userfile.qz", "USERFILE.QZ", "USERFILE.$$$", "NEWUSER.QZ"})
      ::unlink(tp.PathOf(n).c_str());

    files.Close(files.Open("USERFILE.QZ", OpenMode::CreateTruncate, 211, Permissions::NoOthers));
    EXPECT_EQ(ModeOf(tp.PathOf("USERFILE.QZ")), c.made) << "created";
    ::unlink(tp.PathOf("USERFILE.QZ").c_str());
    {
      // There is no old file to take a mode from, so the mode must come out as for a plain create.
      // The commit without a write puts an empty file in place.
      FileReplacement r(files, "USERFILE.QZ", 211, "NEWUSER.QZ", Permissions::NoOthers);
      r.Commit();
    }
    EXPECT_EQ(ModeOf(tp.PathOf("USERFILE.QZ")), c.made) << "made by a replacement of nothing";

    // An existing file keeps its mode, less every permission for others,
    // whatever the umask: truncated in place, or replaced.
    for (const mode_t old :
         {mode_t{0666}, mode_t{0664}, mode_t{0644}, mode_t{0640}, mode_t{0600}}) {
      SCOPED_TRACE("old mode " + std::to_string(old));
      ASSERT_EQ(::chmod(tp.PathOf("USERFILE.QZ").c_str(), old), 0);
      files.Close(files.Open("USERFILE.QZ", OpenMode::CreateTruncate, 211, Permissions::NoOthers));
      // The mask 0770 clears the last octal digit: 0666 becomes 0660 and 0644 becomes 0640, while
      // 0640 and 0600 stay as they are. The umask plays no part, since the file is not new.
      EXPECT_EQ(ModeOf(tp.PathOf("USERFILE.QZ")), old & 0770u) << "truncated";
      // The truncation has just changed the mode, so the old one is set again before the
      // replacement is tried on it.
      ASSERT_EQ(::chmod(tp.PathOf("USERFILE.QZ").c_str(), old), 0);
      {
        FileReplacement r(files, "USERFILE.QZ", 211, {}, Permissions::NoOthers);
        r.Write(0, Bytes("new players"));
        r.Commit();
      }
      EXPECT_EQ(ModeOf(tp.PathOf("USERFILE.QZ")), old & 0770u) << "replaced";
      EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), "new players");
    }

    ::unlink(tp.PathOf("SHARED.QZ").c_str());
    files.Close(files.Open("SHARED.QZ", OpenMode::CreateTruncate));
    // A shared file starts from 0664: umask 002 leaves 0664, 022 gives 0644 and 077 gives 0600.
    EXPECT_EQ(ModeOf(tp.PathOf("SHARED.QZ")), 0664u & ~c.umask) << "an ordinary data file";
  }
}

// ----------------------------------------------------- owners, as root

constexpr uid_t kBoardUser = 65534;  // the ordinary user of BecomeOrdinaryUser
constexpr gid_t kBoardGroup = 65534;

// Holds user and group together so that one comparison checks both; the stream operator below lets
// GoogleTest print a mismatch as "0:0" against "65534:65534".
struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Owner& w) { return o << w.uid << ":" << w.gid; }
// Uses lstat, so for a symbolic link this is the owner of the link itself, unlike ModeOf, which
// follows it.
Owner OwnerOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid};
}

// Run as root, a file made under the temporary name would start as root's own. After the rename
// the board's user could lose its access to it, so the old owner, group and mode must be carried
// over.
TEST_F(FilesTest, AReplacementKeepsTheOwnerGroupAndModeOfTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give files to another user";
  const std::pair<const char*, Permissions> targets[] = {{"fame.qz", Permissions::Shared},
                                                         {"userfile.qz", Permissions::NoOthers}};
  for (const auto& [name, perms] : targets) {
    SCOPED_TRACE(name);
    tp.WriteFile(name, "old");
    ASSERT_EQ(::chown(tp.PathOf(name).c_str(), kBoardUser, kBoardGroup), 0);
    ASSERT_EQ(::chmod(tp.PathOf(name).c_str(), 0664), 0);
    {
      FileReplacement r(files, name, 1, {}, perms);
      r.Write(0, Bytes("new"));
      r.Commit();
    }
    EXPECT_EQ(tp.ReadFile(name), "new");
    EXPECT_EQ(OwnerOf(tp.PathOf(name)), (Owner{kBoardUser, kBoardGroup}));
    // The old mode 0664 is kept for the shared file; for the file of secrets the read permission
    // of others is dropped, which leaves 0660.
    EXPECT_EQ(ModeOf(tp.PathOf(name)), perms == Permissions::NoOthers ? 0660u : 0664u);
  }
}

TEST_F(FilesTest, AFileMadeAsRootWhereNoneWasGetsTheDirectorysOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give files to another user";
  ASSERT_EQ(::chown(tp.Dir().c_str(), kBoardUser, kBoardGroup), 0);
  const Owner board{kBoardUser, kBoardGroup};
  // Four ways of making a file follow: truncating create, exclusive create, text writer and
  // replacement. Each must hand the new file to the directory's owner, or the board's user could
  // not write it later.
  files.Close(files.Open("SHIP.QZ", OpenMode::CreateTruncate, 10));
  files.Close(files.Open("QZNODE.DAT", OpenMode::CreateExclusive));
  TextWriter::Create(files, "FRONTIER.QZ").Close();
  {
    FileReplacement r(files, "NUKEM.QZ", 4, "NUKEM.NEW");
    r.Commit();
  }
  for (const char* name : {"SHIP.QZ", "QZNODE.DAT", "FRONTIER.QZ", "NUKEM.QZ"})
    EXPECT_EQ(OwnerOf(tp.PathOf(name)), board) << name;

  // A file that was there keeps its owner when truncated or appended to:
  // only a new file is given away.
  tp.WriteFile("items.qz", "root's own");
  // WriteFile bypasses the file layer, so items.qz began as root's own, 0:0, in a directory owned
  // by 65534. Neither the truncation nor the append may change that.
  files.Close(files.Open("ITEMS.QZ", OpenMode::CreateTruncate));
  TextWriter w = TextWriter::Append(files, "ITEMS.QZ");
  w.WriteLine("more");
  w.Close();
  EXPECT_EQ(OwnerOf(tp.PathOf("items.qz")), (Owner{0, 0}));
}

TEST_F(FilesTest, AnOrdinaryUserReplacesAFileItMayWriteButCannotGiveAway) {
  // The old file belongs to root, its group and everyone may write it: the
  // board's user replaces it with a file of its own, in the old mode.
  tp.WriteFile("teams.qz", "old teams");
  ASSERT_EQ(::chmod(tp.PathOf("teams.qz").c_str(), 0666), 0);
  // The replacement makes a new file and renames it, and both need write permission on the
  // directory. The permissions of the old file alone would not be enough for the child.
  tp.OpenDirectoryToEveryone();
  auto end = EndInChild([&] {
    BecomeOrdinaryUser();
    FileReplacement r(files, "TEAMS.QZ");
    r.Write(0, Bytes("new teams"));
    r.Commit();
  });
  EXPECT_FALSE(end) << "the replacement failed with " << end->Code;
  EXPECT_EQ(tp.ReadFile("teams.qz"), "new teams");
  EXPECT_EQ(ModeOf(tp.PathOf("teams.qz")), 0666u);
}

// ------------------------------------------------------- errors and places

TEST_F(FilesTest, FailuresRaiseTheirCodeAndPlace) {
  // Fifty bytes make records 0 to 4 at size 10, so record 5 would begin exactly at the end of the
  // file.
  tp.WriteFile("items.qz", std::string(50, 'i'));
  ::mkdir(tp.PathOf("SHIP.QZ").c_str(), 0755);
  // Code is the run-time error number. Segment is the file's code times 256 plus the operation's
  // number, and Offset is the record concerned, that is, the byte position divided by the record
  // size given at the open.
  struct Case {
    const char* What;
    std::function<void()> Run;
    uint16_t Code;
    uint16_t Segment;
    uint16_t Offset;
  };
  // A failed rename is placed at the old name, so NEWUSER.QZ gives 33 * 256 + 7. For a path the
  // last part counts: GONE/FAME.QZ has the code 4 of FAME.QZ. A name outside the table, such as
  // the 300 letters, has code 0, which leaves just the operation, 2.
  const Case cases[] = {
      {"missing file opened", [&] { files.Open("FAME.QZ", OpenMode::ReadWrite); }, 2, 4 * 256 + 1,
       0},
      {"missing file renamed", [&] { files.Rename("NEWUSER.QZ", "USERFILE.QZ"); }, 2, 33 * 256 + 7,
       0},
      {"missing file removed", [&] { files.Remove("NUKEM.NEW"); }, 2, 35 * 256 + 8, 0},
      {"directory that is not there flushed", [&] { files.SyncDirectory("GONE/FAME.QZ"); }, 2,
       4 * 256 + 9, 0},
      {"directory opened for reading", [&] { files.Open("SHIP.QZ", OpenMode::ReadOnly); }, 5,
       13 * 256 + 1, 0},
      {"directory opened for writing", [&] { files.Open("SHIP.QZ", OpenMode::ReadWrite); }, 5,
       13 * 256 + 1, 0},
      {"directory truncated", [&] { files.Open("SHIP.QZ", OpenMode::CreateTruncate); }, 5,
       13 * 256 + 2, 0},
      {"name too long", [&] { files.Open(std::string(300, 'A'), OpenMode::CreateTruncate); }, 3,
       0 * 256 + 2, 0},
      {"read past the end",
       [&] {
         RecordFile f(files, "ITEMS.QZ", 10);
         std::vector<uint8_t> rec(10);
         f.Read(4, rec);  // bytes 40..49: fine
         f.Read(5, rec);  // nothing left
       },
       100, 7 * 256 + 3, 5},
      {"read across the end",
       [&] {
         const FileHandle h = files.Open("items.qz", OpenMode::ReadOnly, 7);
         std::vector<uint8_t> buf(14);
         // Asks for bytes 42 to 55 of a file that ends at 50. Eight bytes are there, but a partial
         // read is an error as well. The record is 42 / 7 = 6.
         files.ReadExact(h, 42, buf);
       },
       100, 7 * 256 + 3, 6},
      {"write on a read-only handle",
       [&] {
         const FileHandle h = files.Open("ITEMS.QZ", OpenMode::ReadOnly, 10);
         // Byte 30 at record size 10 is record 3, the offset expected below. The handle was opened
         // for reading, so the write is refused with 5.
         files.Write(h, 30, Bytes("x"));
       },
       5, 7 * 256 + 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto end = EndOf(c.Run);
    ASSERT_TRUE(end) << "no run-time error";
    EXPECT_EQ(end->Kind, EndKind::RunTimeError);
    EXPECT_EQ(end->Code, c.Code);
    EXPECT_EQ(end->Place.Segment, c.Segment);
    EXPECT_EQ(end->Place.Offset, c.Offset);
  }
}

TEST_F(FilesTest, FailuresSayWhatCouldNotBeDoneAndTheSystemsReason) {
  tp.WriteFile("items.qz", std::string(50, 'i'));
  FaultyFiles full(files);
  // The count covers calls made through this wrapper, so it depends on the steps of an append; if
  // Append came to make one call more or fewer, the number here would have to follow.
  full.FailAt(4, FailureKind::NoSpace);  // the append's write, after its open, length and read
  struct Case {
    const char* What;
    std::function<void()> Run;
    std::string Line;
  };
  // The places in these lines are hexadecimal. 0401 is file 4, operation 1; 2107 is file 33,
  // operation 7. In the disk-full case 0704:0032 is file 7, operation 4, at 50: the append starts
  // at byte 50, and for a text file that byte position is the record number.
  const Case cases[] = {
      {"missing file opened for reading", [&] { files.Open("FAME.QZ", OpenMode::ReadOnly); },
       "QZ: FAME.QZ: cannot open for reading: No such file or directory (run-time error 2 at 0401:0000)"},
      {"missing file renamed", [&] { files.Rename("NEWUSER.QZ", "USERFILE.QZ"); },
       "QZ: NEWUSER.QZ: cannot rename to USERFILE.QZ: No such file or directory "
       "(run-time error 2 at 2107:0000)"},
      {"read past the end",
       [&] {
         RecordFile f(files, "ITEMS.QZ", 10);
         std::vector<uint8_t> rec(10);
         f.Read(5, rec);
       },
       "QZ: ITEMS.QZ: cannot read record 5: the file ends before it (run-time error 100 at 0703:0005)"},
      {"disk full",
       [&] {
         TextWriter w = TextWriter::Append(full, "ITEMS.QZ");
         w.WriteLine("more");
         w.Close();
       },
       "QZ: ITEMS.QZ: cannot write: No space left on device (run-time error 101 at 0704:0032)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto end = EndOf(c.Run);
    ASSERT_TRUE(end);
    EXPECT_EQ(RunTimeErrorStandardErrorLine("QZ", *end), c.Line);
  }
  // A halt is a deliberate end and not a run-time error, so it gives no line even though its code
  // is not 0.
  EXPECT_EQ(RunTimeErrorStandardErrorLine("QZ", RunEnd{EndKind::Halt, 19, {}, {}}), "");
}

#endif  // _WIN32

// The look-up ignores letter case and any directory in front, and the whole name has to match:
// USERFILE.QZX gets 0, the code of an unknown name. The MP1 to MP5 files run from 21 to 25, and
// MP6 is already outside.
TEST(FileCodeTest, NamesOfTheTable) {
  const std::pair<const char*, int> cases[] = {
      {"BASES.QZ", 1},      {"userfile.qz", 15}, {"MONSTER.DAT", 9},   {"Frontier.Old", 18},
      {"qzconfig.dat", 16}, {"KRATH.MP1", 21},   {"krath.mp5", 25},    {"KRATH.MP6", 0},
      {"PRISON.MAP", 26},   {"NEWFAME.QZ", 34},  {"USERFILE.$$$", 40}, {"sub/TEAMS.QZ", 14},
      {"README.TXT", 0},    {"USERFILE.QZX", 0},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(FileCodeOf(name), code) << name;
}

TEST_F(FilesTest, RecordNumberInThePlaceKeepsItsLow16Bits) {
  const FileHandle h = files.Open("BASES.QZ", OpenMode::CreateTruncate, 2);
  std::vector<uint8_t> buf(2);
  // The file is empty, so any read fails. The byte position is 2 * 0x10005 at record size 2, which
  // is record 0x10005; its low 16 bits are 5. Computing in 64 bits keeps the position itself from
  // being cut.
  auto end = EndOf([&] { files.ReadExact(h, uint64_t{2} * 0x10005, buf); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrReadPastEnd);
  EXPECT_EQ(end->Place.Offset, 5);
}

#ifndef _WIN32  // POSIX by nature: mode bits, owners, rlimits, the system's words for errno.
TEST_F(FilesTest, ReadOnlyFileOpenedForWritingIsAccessDenied) {
  tp.WriteFile("userfile.qz", "x");
  ::chmod(tp.PathOf("userfile.qz").c_str(), 0444);
  ::chmod(tp.Dir().c_str(), 0755);
  // Root ignores file permissions: the child gives that right up first.
  auto end = EndInChild([&] {
    BecomeOrdinaryUser();
    files.Open("USERFILE.QZ", OpenMode::ReadWrite, 211);
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrAccessDenied);
  // File 15, operation 1: the refusal comes from the open, before any write is tried.
  EXPECT_EQ(end->Place.Segment, 15 * 256 + 1);
}

TEST_F(FilesTest, FileSizeLimitIsDiskWriteErrorNotAKill) {
  auto end = EndInChild([&] {
    InstallSignalHandling({});  // SIGXFSZ ignored
    rlimit lim{1000, 1000};
    // The limit is set in the child, as it would otherwise stay on the test process. If setting it
    // fails, _exit ends the child without a report; EndInChild then throws and the test fails
    // rather than passing without a limit.
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(4);
    RecordFile f(files, "USERFILE.QZ", 211, OpenMode::CreateTruncate);
    std::vector<uint8_t> rec(211, 7);
    for (uint32_t i = 0; i < 10; ++i) f.Write(i, rec);
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrDiskWrite);
  EXPECT_EQ(end->Place.Segment, 15 * 256 + 4);
  // Four records end at byte 844 and the fifth, record 4, would end at 1055, past the limit of
  // 1000.
  EXPECT_EQ(end->Place.Offset, 4);  // record 4 crosses byte 1000
}

TEST_F(FilesTest, AWriteCutShortByTheLimitLeavesNoPartOfItBehind) {
  // 200 whole records of 211 bytes fit under 45000 bytes; record 213 would
  // cross the limit, and the bytes of it that did fit are taken off again.
  std::vector<uint8_t> rec(211, 7);
  {
    RecordFile f(files, "USERFILE.QZ", 211, OpenMode::CreateTruncate);
    // Records 0 to 212 fill 213 * 211 = 44943 bytes. Under the limit of 45000 only 57 bytes of
    // record 213 fit, so its write is cut short in the middle.
    for (uint32_t i = 0; i < 213; ++i) f.Write(i, rec);
  }
  tp.WriteFile("FRONTIER.QZ", "old line\r\n");
  auto end = EndInChild([&] {
    InstallSignalHandling({});
    rlimit lim{45000, 45000};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(4);
    RecordFile f(files, "USERFILE.QZ", 211);
    f.Write(100, rec);  // inside the file: no growth, no error
    f.Write(213, rec);
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrDiskWrite);
  // The size is still a whole number of records. Had the 57 bytes stayed, the file would end in a
  // broken record.
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ").size(), 213u * 211);

  end = EndInChild([&] {
    InstallSignalHandling({});
    rlimit lim{20, 20};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(4);
    TextWriter w = TextWriter::Append(files, "FRONTIER.QZ");
    w.WriteLine("a line too long for the limit");
    w.Close();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrDiskWrite);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "old line\r\n");
}

#endif  // _WIN32

// The handle is used after its close on purpose. The write must raise an error and leave the file
// empty.
TEST_F(FilesTest, ClosedHandleIsRefused) {
  const FileHandle h = files.Open("A.QZ", OpenMode::CreateTruncate);
  files.Close(h);
  auto end = EndOf([&] { files.Write(h, 0, Bytes("x")); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Kind, EndKind::RunTimeError);
  EXPECT_EQ(tp.ReadFile("A.QZ"), "");
}

// -------------------------------------------------------- FileReplacement

#ifndef _WIN32  // POSIX by nature: mode bits, owners, rlimits, the system's words for errno.
TEST_F(FilesTest, ReplacementCommitPutsNewContentInPlaceWithTheOldMode) {
  tp.WriteFile("fame.qz", "old fame");
  ::chmod(tp.PathOf("fame.qz").c_str(), 0640);
  // A temporary file left by an earlier run must be emptied before use; otherwise its longer text
  // would show behind "new fame" after the commit.
  tp.WriteFile("FAME.$$$", "leftover of a crash, longer than the new content");
  {
    FileReplacement r(files, "FAME.QZ");
    EXPECT_EQ(r.TempName(), "FAME.$$$");
    r.Write(0, Bytes("new fame"));
    EXPECT_EQ(tp.ReadFile("fame.qz"), "old fame");  // untouched until the commit
    r.Commit();
  }
  EXPECT_EQ(tp.ReadFile("fame.qz"), "new fame");
  EXPECT_EQ(ModeOf(tp.PathOf("fame.qz")), 0640u);
  EXPECT_FALSE(tp.Has("FAME.$$$"));
  // The rename must land on the existing lower-case entry and not make a second one in capitals
  // beside it.
  EXPECT_FALSE(tp.Has("FAME.QZ"));
}

TEST_F(FilesTest, AReplacementNeverPutsItselfOverAFileItCouldNotOverwrite) {
  // Truncating these in place would be refused with 5, so a rename over them
  // is refused too: the sysop's read-only or unreadable file stays as it was.
  tp.WriteFile("fame.qz", "read-only fame");
  ::chmod(tp.PathOf("fame.qz").c_str(), 0444);
  tp.WriteFile("qzconfig.dat", "unreadable settings");
  ::chmod(tp.PathOf("qzconfig.dat").c_str(), 0);
  ::chmod(tp.Dir().c_str(), 0777);  // an ordinary user may make the temporary file
  // The error's place: the file's code (FAME.QZ 4, QZCONFIG.DAT 16) times
  // 256, plus the operation (open, 1).
  const std::pair<const char*, int> refused[] = {{"FAME.QZ", 1025}, {"QZCONFIG.DAT", 4097}};
  for (const auto& [name, segment] : refused) {
    // Renaming over a file needs permission on the directory, not on the file, so the system alone
    // would let this child replace both. The refusal has to come from a check in FileReplacement,
    // and the child must not be root for that check to mean anything.
    auto end = EndInChild([&] {
      BecomeOrdinaryUser();
      FileReplacement r(files, name);
      r.Write(0, Bytes("new content"));
      r.Commit();
    });
    ASSERT_TRUE(end) << name;
    EXPECT_EQ(end->Code, kErrAccessDenied) << name;
    EXPECT_EQ(end->Place.Segment, segment) << name;
  }
  EXPECT_EQ(tp.ReadFile("fame.qz"), "read-only fame");
  // Readable again for the test itself when it does not run as root.
  ASSERT_EQ(::chmod(tp.PathOf("qzconfig.dat").c_str(), 0400), 0);
  EXPECT_EQ(tp.ReadFile("qzconfig.dat"), "unreadable settings");
  EXPECT_FALSE(tp.Has("FAME.$$$"));
  EXPECT_FALSE(tp.Has("QZCONFIG.$$$"));

  ASSERT_EQ(::mkdir(tp.PathOf("TEAMS.QZ").c_str(), 0755), 0);
  // A directory is refused even for root, so no child is needed, and the constructor already
  // raises: nothing is written or committed here.
  auto end = EndOf([&] { FileReplacement r(files, "TEAMS.QZ"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrAccessDenied);
}

#endif  // _WIN32

TEST_F(FilesTest, ReplacementOfAMissingTargetCreatesIt) {
  {
    FileReplacement r(files, "NUKEM.QZ", 1, "NUKEM.NEW");
    // The writer puts its text into the replacement's temporary file. It buffers, so it has to be
    // closed before the commit, or text still in the buffer would be missing from the file that is
    // renamed into place.
    TextWriter w = TextWriter::Into(files, r.Handle());
    w.WriteLine("thumper");
    w.Close();
    r.Commit();
  }
  EXPECT_EQ(tp.ReadFile("NUKEM.QZ"), "thumper\r\n");
  EXPECT_FALSE(tp.Has("NUKEM.NEW"));
}

TEST_F(FilesTest, AbandonedReplacementLeavesTargetAndNoTemp) {
  tp.WriteFile("bases.qz", "old bases");
  {
    // Leaving the scope without a commit is how a replacement is given up: the destructor removes
    // the temporary file and does not touch the target.
    FileReplacement r(files, "BASES.QZ");
    r.Write(0, Bytes("half of the new"));
  }
  EXPECT_EQ(tp.ReadFile("bases.qz"), "old bases");
  EXPECT_FALSE(tp.Has("BASES.$$$"));

  // Abandoned by a stop signal: the temp still goes, and the signal is not lost.
  {
    FileReplacement r(files, "BASES.QZ");
    // The signal is only noted here and is pending while the destructor runs. The clean-up must
    // neither be stopped by it nor raise it, since an exception leaving a destructor ends the
    // program.
    NoteStopSignal(SIGTERM);
  }
  EXPECT_FALSE(tp.Has("BASES.$$$"));
  // The next ordinary file operation is where the noted signal is raised, as an end of kind
  // Signalled.
  auto end = EndOf([&] { files.Exists("BASES.QZ"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Kind, EndKind::Signalled);
}

// ------------------------------------------------------------- TextReader

struct TextCase {
  const char* What;
  std::string Content;
  // The most characters of a line that are handed back. The rest of the line is dropped, not
  // returned as a further line: "abcdefgh" with 3 gives "abc", and the next read gives "ij".
  size_t Keep;
  std::vector<std::string> Lines;
};
// GoogleTest calls this to print a parameter. Without it a failure could dump the raw bytes of the
// struct in place of the case's name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.What; }

class TextReaderTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextReaderTest, ReadsDosLines) {
  const TextCase& c = GetParam();
  TestPlatform tp;
  tp.WriteFile("text.txt", c.Content);
  TextReader r(*tp.files, "TEXT.TXT");
  std::vector<std::string> lines;
  while (!r.Eof()) lines.push_back(r.ReadLine(c.Keep));
  EXPECT_EQ(lines, c.Lines);
  // Reading on past the end is allowed and raises nothing.
  EXPECT_EQ(r.ReadLine(c.Keep), "");  // at the end, an empty text
  r.Close();
}

// A line of 2 to the 20th, that is 1048576, characters: the reader has to skip nearly all of it to
// find the next line while keeping just five.
const std::string kLongLine(1 << 20, 'm');

// A lone CR is an ordinary character, and Ctrl-Z ends the text wherever it stands, though the part
// of the line before it still counts. The texts with NUL bytes need an explicit length, or the
// string would stop at the first one. In the last case 4095 letters put the CR at byte 4095 and
// the LF at 4096, either side of a 4096-byte edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderTest,
    ::testing::Values(
        TextCase{"crlf", "one\r\ntwo\r\n", 80, {"one", "two"}},
        TextCase{"bare lf", "one\ntwo\n", 80, {"one", "two"}},
        TextCase{"bare cr inside a line", "a\rb\r\nc\r", 80, {"a\rb", "c\r"}},
        TextCase{"empty lines", "\r\n\n\r\nx", 80, {"", "", "", "x"}},
        TextCase{"ctrl-z mid-text", "one\r\ntw\x1ao\r\nthree\r\n", 80, {"one", "tw"}},
        TextCase{"ctrl-z at a line start", "one\r\n\x1a\r\nmore", 80, {"one"}},
        TextCase{"no final line end", "one\r\nlast", 80, {"one", "last"}},
        TextCase{"empty file", "", 80, {}},
        TextCase{"keep cuts the line", "abcdefgh\r\nij\r\n", 3, {"abc", "ij"}},
        TextCase{"nul bytes are characters",
                 std::string("a\0b\r\n\0", 6),
                 80,
                 {std::string("a\0b", 3), std::string("\0", 1)}},
        TextCase{"megabyte line, small keep", kLongLine + "\r\nnext\r\n", 5, {"mmmmm", "next"}},
        TextCase{"cr lf across the buffer edge",
                 std::string(4095, 'b') + "\r\nc",
                 4096,
                 {std::string(4095, 'b'), "c"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
      std::string name;
      // GoogleTest allows just letters, digits and underscores in these names, so "ctrl-z
      // mid-text" becomes "ctrl_z_mid_text". Two cases whose names differ in punctuation alone
      // would collide.
      for (const char* p = info.param.What; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

TEST_F(FilesTest, TextReaderCharactersAndLineEnds) {
  tp.WriteFile("t.txt", "ab\r\nc\rd\n");
  TextReader r(files, "t.txt");
  EXPECT_EQ(r.Get(), 'a');
  EXPECT_FALSE(r.Eoln());
  EXPECT_EQ(r.Get(), 'b');
  EXPECT_TRUE(r.Eoln());
  // Peek and Eoln look ahead without taking anything. At a CR LF pair Peek already answers 10, the
  // character that Get will give for the pair.
  EXPECT_EQ(r.Peek(), 10);
  EXPECT_EQ(r.Get(), 10);  // CR LF taken as one
  EXPECT_EQ(r.Get(), 'c');
  EXPECT_EQ(r.Get(), '\r');
  // After the lone CR, which came back as a character, "d" and its line end remain; SkipLine takes
  // both, and that is the end of the file.
  r.SkipLine();
  EXPECT_TRUE(r.Eof());
  // The end of the file counts as an end of line too, so a loop that waits for Eoln stops there.
  EXPECT_TRUE(r.Eoln());
  EXPECT_EQ(r.Get(), -1);
}

// ------------------------------------------------------------- TextWriter

TEST_F(FilesTest, TextWriterAppendCutsAtACtrlZInTheLastBlock) {
  struct Case {
    const char* What;
    std::string Before;
    std::string After;
  };
  // The 200 bytes behind this Ctrl-Z put it before the last block, where the append does not look.
  // The text is then added at the true end of the file.
  const std::string early = "early\x1a" + std::string(200, 'x');
  // The cut is made at the first Ctrl-Z found in the last block and takes everything behind it. In
  // the second case the other Ctrl-Z characters and the ten z's all go, leaving "a", its line end
  // and the new line.
  const Case cases[] = {
      {"ctrl-z at the end", "line 1\r\n\x1a", "line 1\r\nadded\r\n"},
      {"first ctrl-z of the last block", "a\r\n\x1a\x1a" + std::string(10, 'z') + "\x1a",
       "a\r\nadded\r\n"},
      {"ctrl-z earlier in the file is left alone", early, early + "added\r\n"},
      {"no ctrl-z", "plain\r\n", "plain\r\nadded\r\n"},
      {"empty file", "", "added\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    tp.WriteFile("frontier.qz", c.Before);
    TextWriter w = TextWriter::Append(files, "FRONTIER.QZ");
    w.WriteLine("added");
    w.Close();
    EXPECT_EQ(tp.ReadFile("frontier.qz"), c.After);
  }
}

TEST_F(FilesTest, TextWriterCreateBuffersAndFlushesOnDestruction) {
  tp.WriteFile("inform.txt", "old and longer than the new text");
  {
    TextWriter w = TextWriter::Create(files, "INFORM.TXT");
    w.Write("a");
    w.WriteLine("b");
    std::string big(10000, 'q');
    w.WriteLine(big);
    // The move hands over whatever is still buffered. Both writers are destroyed at the end of the
    // block, so if the old one kept its text, or the new one lost it, the result would show it
    // twice or not at all.
    TextWriter moved(std::move(w));
    // Nobody calls Close, so this text reaches the file through the destructor.
    moved.Write("tail");
  }
  EXPECT_EQ(tp.ReadFile("inform.txt"), "ab\r\n" + std::string(10000, 'q') + "\r\ntail");
}

#ifndef _WIN32  // POSIX by nature: mode bits, owners, rlimits, the system's words for errno.
TEST_F(FilesTest, TextWriterCloseRaisesWhenTheFlushFails) {
  auto end = EndInChild([&] {
    InstallSignalHandling({});
    rlimit lim{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(4);
    TextWriter w = TextWriter::Create(files, "FRONTIER.QZ");
    w.WriteLine(std::string(150, 'n'));  // still in the buffer
    // The 152 bytes meet the limit of 100 when the buffer is written out here, not in WriteLine.
    // Close must therefore raise the error itself, and the place names operation 4, the write, on
    // file 5.
    w.Close();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, kErrDiskWrite);
  EXPECT_EQ(end->Place.Segment, 5 * 256 + 4);
}

#endif  // _WIN32

}  // namespace
}  // namespace qz
