/*
 * Drives ExitReport, LockNode and UnlockNode on a simulated platform and checks what a run's end
 * leaves behind: the rows on the screen model, the returned status and the fate of QZNODE.DAT. The
 * usual path is StartRun, then ExitReport with a hand-made RunEnd, then a comparison of rows and
 * files. The same NodeLock must go through both calls, because what LockNode noted in it decides
 * whether the release may remove the file. File operations pass through a layer of hooks, so a
 * case can act as another node or make one operation fail at an exact point.
 */
#include "maint/exit_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/forwarding_files.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// The two contents differ so that reading QZNODE.DAT tells whose lock is there; this one is what
// LockNode writes.
const std::string kLockContent = "Krathmor is locking the door.\r\n";
const std::string kOtherNode = "another node's lock\r\n";

// The game directory with hooks: lets a test play another node that acts
// between two of this run's file operations, or a file operation that fails.
class HookedFiles : public ForwardingFiles {
 public:
  explicit HookedFiles(Files& real) : ForwardingFiles(real) {}
  // An empty hook is skipped. A Before hook that throws keeps the real operation from happening,
  // which is how the failure cases work.
  std::function<void(std::string_view)> BeforeExists, BeforeOpen, BeforeRemove, AfterRemove;

  bool Exists(std::string_view n) override {
    if (BeforeExists) BeforeExists(n);
    return inner_.Exists(n);
  }
  FileHandle Open(std::string_view n, OpenMode m, uint32_t r, Permissions p) override {
    if (BeforeOpen) BeforeOpen(n);
    return inner_.Open(n, m, r, p);
  }
  void Remove(std::string_view n) override {
    if (BeforeRemove) BeforeRemove(n);
    inner_.Remove(n);
    // Reached only when the real removal returned without throwing.
    if (AfterRemove) AfterRemove(n);
  }
};

// One maintenance run's end on the screen model.
struct ExitFixture : ::testing::Test {
  TestPlatform tp;
  // The order of these members matters, since they are built as declared: files wraps the files of
  // tp, and p takes files in their place. The code under test therefore runs through the hooks,
  // while tp.WriteFile and tp.ReadFile go past them and can be called from inside a hook.
  HookedFiles files{*tp.files};
  Platform p{files, tp.clock, tp.random, tp.screen, tp.keys};
  NodeLock lock;

  // Takes the lock the way the driver does.
  void StartRun(bool multiNode) {
    lock.MultiNode = multiNode;
    // A single-node run never calls LockNode, so it creates no file and has none to release.
    if (multiNode)
      LockNode(p, lock);
    else
      lock.NodeAllowed = true;
  }

  // The screen's rows from the top, blanks at the end taken off.
  std::vector<std::string> Rows(int count) const {
    // Rows count from 1. A row of blanks becomes an empty string, and the expected list needs
    // exactly count entries.
    std::vector<std::string> rows;
    for (int y = 1; y <= count; ++y) {
      std::string r = tp.screen.RowText(y);
      while (!r.empty() && r.back() == ' ') r.pop_back();
      rows.push_back(r);
    }
    return rows;
  }
  // The low four bits of the attribute are the foreground colour.
  uint8_t ForegroundAt(int x, int y) const { return tp.screen.At(x, y).Attr & 0x0F; }

  static RunEnd Halt(uint16_t code) { return RunEnd{EndKind::Halt, code, {}, {}}; }
  static RunEnd Error(uint16_t code, uint16_t seg = 0, uint16_t off = 0) {
    return RunEnd{EndKind::RunTimeError, code, {seg, off}, {}};
  }
};

using Lines = std::vector<std::string>;

TEST_F(ExitFixture, StatusLineIsRedWithItsPrefixThenTheColourIsCyan) {
  tp.screen.TextColor(15);
  ShowStatusLine(p, "Normal Exit");
  EXPECT_EQ(Rows(1), Lines{"\xAF Normal Exit"});
  EXPECT_EQ(ForegroundAt(1, 1), 4);
  // Column 3 is the first letter of the text, after the prefix character and a blank.
  EXPECT_EQ(ForegroundAt(3, 1), 4);
  EXPECT_EQ(tp.screen.TextAttr() & 0x0F, 3);
  EXPECT_EQ(tp.screen.WhereY(), 2);
  EXPECT_EQ(tp.screen.WhereX(), 1);

  ShowStatusLine(p, "");  // an empty line, no prefix
  EXPECT_EQ(Rows(2), (Lines{"\xAF Normal Exit", ""}));
  EXPECT_EQ(tp.screen.WhereY(), 3);
}

TEST_F(ExitFixture, StatusLineIsCutTo150) {
  // Of 154 characters the four b's are dropped. Row 1 takes the prefix's 2 and 78 of the text, row
  // 2 the other 72.
  ShowStatusLine(p, std::string(150, 'a') + "bbbb");
  // 2 + 150 characters: a full row and 72 more.
  EXPECT_EQ(Rows(3), (Lines{"\xAF " + std::string(78, 'a'), std::string(72, 'a'), ""}));
  EXPECT_EQ(tp.screen.WhereY(), 3);
}

TEST_F(ExitFixture, CompleteRunSingleNode) {
  tp.WriteFile("QZNODE.DAT", kOtherNode);  // not this board's business
  StartRun(false);
  EXPECT_EQ(ExitReport(p, Halt(0), lock), 0);
  EXPECT_EQ(Rows(3), (Lines{"\xAF Normal Exit", "", ""}));
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
}

TEST_F(ExitFixture, CompleteRunMultiNodeTakesAndReleasesTheLock) {
  StartRun(true);
  EXPECT_TRUE(lock.NodeAllowed);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kLockContent);
  EXPECT_EQ(ExitReport(p, Halt(0), lock), 0);
  EXPECT_EQ(Rows(3), (Lines{"\xAF Normal Exit", "\xAF Unlocking other node.", ""}));
  EXPECT_EQ(ForegroundAt(1, 2), 4);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
}

TEST_F(ExitFixture, Halt19AfterTheDriversMapLine) {
  StartRun(false);
  tp.screen.TextColor(3);
  tp.screen.WriteLn(" ");
  tp.screen.WriteLn("The Map File ZAVERUS.MP2 could not be found!!");
  EXPECT_EQ(ExitReport(p, Halt(19), lock), 19);
  // The first row was written as a single blank, which Rows trims to nothing.
  EXPECT_EQ(Rows(6),
            (Lines{"", "The Map File ZAVERUS.MP2 could not be found!!", "", "Halt Code = 19",
                   "Error in Map file has occured - Check QZCONFIG!", ""}));
}

TEST_F(ExitFixture, Halt19MultiNodeRemovesTheLock) {
  StartRun(true);
  EXPECT_EQ(ExitReport(p, Halt(19), lock), 19);
  EXPECT_EQ(Rows(4), (Lines{"", "Halt Code = 19", "Error in Map file has occured - Check QZCONFIG!",
                            "\xAF Unlocking other node."}));
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
}

TEST_F(ExitFixture, Halt26LeavesTheOtherNodesLock) {
  tp.WriteFile("QZNODE.DAT", kOtherNode);
  StartRun(true);
  EXPECT_FALSE(lock.NodeAllowed);
  EXPECT_FALSE(lock.Held);
  // The run never held the lock, so the report shows no unlocking line and the file stays.
  EXPECT_EQ(ExitReport(p, Halt(26), lock), 26);
  EXPECT_EQ(Rows(4), (Lines{"", "Halt Code = 26", "Aborting due to Multinode play.", ""}));
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
}

TEST_F(ExitFixture, RunTimeErrorMultiNodeReleasesBeforeAndAfterTheReport) {
  StartRun(true);
  // The segment is printed in decimal: 15 * 256 + 1 = 3841. The unlocking line comes twice, though
  // the first release already removed the file.
  EXPECT_EQ(ExitReport(p, Error(2, 15 * 256 + 1, 0), lock), 2);
  EXPECT_EQ(Rows(10),
            (Lines{"", "\xAF Unlocking other node.", "Run Time Error Occured", "Exitcode = 2",
                   "Address of Error :", "         Segment : 3841", "         Offset  : 0",
                   "File Not Found", "\xAF Unlocking other node.", ""}));
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
}

TEST_F(ExitFixture, RunTimeErrorSingleNodeHasNoStatusLines) {
  tp.WriteFile("QZNODE.DAT", kOtherNode);
  StartRun(false);
  // 65535 is the largest 16-bit value and must print without a sign.
  EXPECT_EQ(ExitReport(p, Error(5, 65535, 1234), lock), 5);
  EXPECT_EQ(Rows(8), (Lines{"", "Run Time Error Occured", "Exitcode = 5",
                            "Address of Error :", "         Segment : 65535",
                            "         Offset  : 1234", "Unknown Error", ""}));
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
}

TEST_F(ExitFixture, ACodeWithoutMessageWritesOnlyItsHaltLine) {
  StartRun(false);
  tp.screen.Write("partial step line");
  EXPECT_EQ(ExitReport(p, Halt(33), lock), 33);
  // The report starts with a line break. Here it ends the partial line; with the cursor at the
  // start of a row it leaves that row empty, as in the other halt cases.
  EXPECT_EQ(Rows(3), (Lines{"partial step line", "Halt Code = 33", ""}));
}

TEST_F(ExitFixture, SignalAndEndOfInputReleaseTheLock) {
  StartRun(true);
  // A signal gives 128 plus its number, here 143, as shells report it.
  EXPECT_EQ(ExitReport(p, RunEnd{EndKind::Signalled, 15, {}, {}}, lock), 128 + 15);
  EXPECT_EQ(Rows(4), (Lines{"", "Run stopped by signal 15", "\xAF Unlocking other node.", ""}));
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));

  TestPlatform other;
  NodeLock second;
  second.MultiNode = true;
  LockNode(other.Get(), second);
  // The end of input gives status 1 although the RunEnd carries code 0.
  EXPECT_EQ(ExitReport(other.Get(), RunEnd{EndKind::InputEnded, 0, {}, {}}, second), 1);
  EXPECT_EQ(other.screen.RowText(2).substr(0, 21), "Keyboard input ended.");
  EXPECT_FALSE(other.Has("QZNODE.DAT"));
}

TEST_F(ExitFixture, LinesGoToTheCurrentWindowAtTheCursor) {
  StartRun(false);
  tp.screen.Window(9, 11, 75, 21);
  // The position is relative to the window: its row 4 is screen row 11 + 3 = 14. The report's line
  // break then puts the halt line on row 15 and its message on 16.
  tp.screen.GotoXY(1, 4);
  EXPECT_EQ(ExitReport(p, Halt(28), lock), 28);
  EXPECT_EQ(tp.screen.RowText(15, 9, 75).substr(0, 14), "Halt Code = 28");
  EXPECT_EQ(tp.screen.RowText(16, 9, 75).substr(0, 38), "The Hydrite Prison not found on Map 3!");
  // Columns 1 to 8 lie left of the window and must stay blank.
  EXPECT_EQ(tp.screen.RowText(15, 1, 8), std::string(8, ' '));
}

// After the first release another node may take the game; the second
// release of the report must not delete that node's lock.
TEST_F(ExitFixture, TheSecondReleaseLeavesANewLockOfAnotherNode) {
  StartRun(true);
  int removals = 0;
  files.AfterRemove = [&](std::string_view n) {
    if (n == "QZNODE.DAT" && ++removals == 1) tp.WriteFile("QZNODE.DAT", kOtherNode);
  };
  EXPECT_EQ(ExitReport(p, Error(2), lock), 2);
  // A second removal would have made this 2. The status line on row 9 still shows that the second
  // release ran.
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
  EXPECT_EQ(tp.screen.RowText(9).substr(0, 23), "\xAF Unlocking other node.");
}

TEST_F(ExitFixture, UnlockTwiceRemovesOnlyOnce) {
  StartRun(true);
  UnlockNode(p, lock);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  tp.WriteFile("QZNODE.DAT", kOtherNode);
  // The second call writes its line again but leaves the file, which by now belongs to the other
  // node.
  UnlockNode(p, lock);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
  EXPECT_EQ(Rows(2), (Lines{"\xAF Unlocking other node.", "\xAF Unlocking other node."}));
}

// Two nodes start in the same instant: the other one creates its lock right
// after this one looked. The exclusive create refuses, and this run halts.
TEST_F(ExitFixture, ALockMadeBetweenTheTestAndTheCreateWins) {
  files.BeforeOpen = [&](std::string_view n) {
    if (n == "QZNODE.DAT") tp.WriteFile("QZNODE.DAT", kOtherNode);
  };
  StartRun(true);
  EXPECT_FALSE(lock.NodeAllowed);
  EXPECT_FALSE(lock.Held);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
}

TEST_F(ExitFixture, ALockThatCannotBeCreatedIsARunTimeError) {
  files.BeforeOpen = [&](std::string_view n) {
    if (n == "QZNODE.DAT") RaiseRunTimeError(150, {17 * 256 + 11, 0});
  };
  lock.MultiNode = true;
  try {
    LockNode(p, lock);
    // Reached only if LockNode returns instead of throwing.
    ADD_FAILURE() << "the lock was taken";
  } catch (const RunEnd& e) {
    EXPECT_EQ(e.Kind, EndKind::RunTimeError);
    EXPECT_EQ(e.Code, 150);
  }
  // Held must still be false after the throw, or the report below would delete the other node's
  // file.
  EXPECT_FALSE(lock.Held);
  // The report of that error touches no lock file.
  tp.WriteFile("QZNODE.DAT", kOtherNode);
  EXPECT_EQ(ExitReport(p, Error(150, 17 * 256 + 11), lock), 150);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kOtherNode);
  // The message is on row 8, as in the multi-node report of error 2; a single-node report has it
  // on row 7.
  EXPECT_EQ(tp.screen.RowText(8).substr(0, 23), "Disk is write protected");
}

// A complete run whose lock cannot be removed does not pass for a success:
// the batch file would start the game behind a lock that stays.
TEST_F(ExitFixture, ALockThatCannotBeRemovedIsReportedAndIsTheExitStatus) {
  StartRun(true);
  files.BeforeRemove = [&](std::string_view n) {
    // The hook throws before the real removal, so the file is still there at the end.
    if (n == "QZNODE.DAT") RaiseRunTimeError(5, {17 * 256 + 8, 0});
  };
  // The run itself ended with 0, but the failed release replaces that with its own code 5. Normal
  // Exit was already on the screen by then, so the error report follows it.
  EXPECT_EQ(ExitReport(p, Halt(0), lock), 5);
  EXPECT_EQ(Rows(9), (Lines{"\xAF Normal Exit", "\xAF Unlocking other node.", "",
                            "Run Time Error Occured", "Exitcode = 5", "Address of Error :",
                            "         Segment : 4360", "         Offset  : 0", "Unknown Error"}));
  EXPECT_TRUE(tp.Has("QZNODE.DAT"));
}

// SIGTERM noted while the report runs: the lock still goes, and the note
// stays for the platform.
TEST_F(ExitFixture, AStopSignalDuringTheReportStillRemovesTheLock) {
  StartRun(true);
  NoteStopSignal(15);
  // The noted signal does not change the status of a run that was already complete.
  EXPECT_EQ(ExitReport(p, Halt(0), lock), 0);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  try {
    // Throws a RunEnd for the signal that is still noted; a plain return would mean the report had
    // swallowed it.
    CheckForStopSignal();
    ADD_FAILURE() << "the signal was lost";
  } catch (const RunEnd& e) {
    EXPECT_EQ(e.Kind, EndKind::Signalled);
    EXPECT_EQ(e.Code, 15);
  }
}

}  // namespace
}  // namespace qz
