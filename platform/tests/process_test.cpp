// Signals and the end of a run: how a RunEnd becomes the exit status, and
// how a noted stop signal ends the run at the next safe point.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/run_end.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// An exit status has eight bits, so a halt code of 259 comes out as 3. A signalled end adds 128 to
// the signal number, and the end of input gives 1 although its code is 0.
TEST(ExitStatusTest, OfEveryKindOfEnd) {
  struct Case {
    EndKind Kind;
    uint16_t Code;
    int Status;
  };
  const Case cases[] = {
      {EndKind::Halt, 0, 0},
      {EndKind::Halt, 26, 26},
      {EndKind::Halt, 256 + 3, 3},
      {EndKind::RunTimeError, 101, 101},
      {EndKind::RunTimeError, 2, 2},
      {EndKind::InputEnded, 0, 1},
      {EndKind::Signalled, SIGTERM, 128 + SIGTERM},
      {EndKind::Signalled, SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    RunEnd end;
    end.Kind = c.Kind;
    end.Code = c.Code;
    EXPECT_EQ(ExitStatusOf(end), c.Status) << "kind " << int(c.Kind) << " code " << c.Code;
  }
}

// Both functions leave by throwing, so reaching FAIL means that one of them returned.
TEST(RaiseTest, ThrowsTheRunEndWithItsPlace) {
  try {
    RaiseRunTimeError(101, {0x0F04, 7}, "USERFILE.QZ");
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::RunTimeError);
    EXPECT_EQ(end.Code, 101);
    EXPECT_EQ(end.Place.Segment, 0x0F04);
    EXPECT_EQ(end.Place.Offset, 7);
    EXPECT_EQ(end.Detail, "USERFILE.QZ");
  }
  try {
    RaiseHalt(19);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::Halt);
    EXPECT_EQ(end.Code, 19);
  }
}

// Runs body in a child process and gives its wait status.
template <typename F>
int StatusOfChild(F body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    // The child must not return into the test runner, or it would go on running the remaining
    // tests as a second copy; _exit also skips the exit handlers inherited from the parent.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Which signal, if any, the child's next file operation reports (its exit code).
int SignalSeenAfter(SignalPolicy policy, int signo) {
  TestPlatform tp;  // made and removed by the parent
  tp.WriteFile("SHIP.QZ", "s");
  // The handler only notes the signal; the Exists call is where it turns into a RunEnd. The
  // child's exit code carries the result back: the signal number, 0 if nothing was reported, or 99
  // for another kind of end.
  const int status = StatusOfChild([&] {
    InstallSignalHandling(policy);
    raise(signo);
    try {
      tp.files->Exists("SHIP.QZ");
    } catch (const RunEnd& end) {
      _exit(end.Kind == EndKind::Signalled ? end.Code : 99);
    }
    _exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << signo << " killed the child";
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The policy built with true makes the child ignore SIGINT and SIGQUIT, while SIGTERM still ends
// it. SIGPIPE and SIGXFSZ, which kill a process by default, must neither kill the child nor end
// its run.
TEST(SignalTest, StopSignalsAreNotedAndInterruptKeysFollowThePolicy) {
  const SignalPolicy keys{false};
  const SignalPolicy noKeys{true};
  EXPECT_EQ(SignalSeenAfter(keys, SIGTERM), SIGTERM);
  EXPECT_EQ(SignalSeenAfter(keys, SIGHUP), SIGHUP);
  EXPECT_EQ(SignalSeenAfter(keys, SIGINT), SIGINT);
  EXPECT_EQ(SignalSeenAfter(noKeys, SIGTERM), SIGTERM);
  EXPECT_EQ(SignalSeenAfter(noKeys, SIGINT), 0);
  EXPECT_EQ(SignalSeenAfter(noKeys, SIGQUIT), 0);
  EXPECT_EQ(SignalSeenAfter(keys, SIGPIPE), 0);
  EXPECT_EQ(SignalSeenAfter(keys, SIGXFSZ), 0);
}

// The signal is noted directly, without raising it. The write has to throw before it touches the
// file, and throwing uses up the note, so the read that follows succeeds.
TEST(SignalTest, NotedSignalEndsTheNextFileOperationOnce) {
  TestPlatform tp;
  tp.WriteFile("ship.qz", "abc");
  RecordFile f(*tp.files, "SHIP.QZ", 1);
  NoteStopSignal(SIGTERM);
  std::vector<uint8_t> b(1);
  try {
    f.Write(0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("X"), 1));
    FAIL() << "the write went ahead";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::Signalled);
    EXPECT_EQ(end.Code, SIGTERM);
  }
  EXPECT_EQ(tp.ReadFile("ship.qz"), "abc");  // nothing half-done
  f.Read(0, b);                              // raised once only
  EXPECT_EQ(b[0], 'a');
  EXPECT_NO_THROW(CheckForStopSignal());
}

// The hook is a plain function pointer that can capture nothing, so the pipe's end is passed in a
// global. It runs while a fatal signal is handled, where write is among the few calls allowed.
int g_pipeOut = -1;
void TellParent() noexcept { (void)!write(g_pipeOut, "R", 1); }

TEST(SignalTest, FatalSignalRestoresThenDiesOfTheSignal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int status = StatusOfChild([&] {
    close(fds[0]);
    g_pipeOut = fds[1];
    SignalPolicy policy;
    policy.OnFatalSignal = &TellParent;
    InstallSignalHandling(policy);
    raise(SIGSEGV);
    _exit(0);  // not reached
  });
  // The parent has to close its own write end before reading: if the hook wrote nothing, read
  // would otherwise wait for ever instead of seeing the end of the pipe.
  close(fds[1]);
  char c = 0;
  EXPECT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  EXPECT_EQ(c, 'R');
  // After the hook the process must still die of the signal itself, so that its parent sees the
  // true cause and not an ordinary exit.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

// Segment and offset are padded to four digits, so 0x00ff prints as 00FF. An end of another kind
// gives an empty line.
TEST(RunTimeErrorReportLine, PrintsCodeInDecimalAndPlaceInUpperCaseHex) {
  RunEnd end;
  end.Kind = EndKind::RunTimeError;
  end.Code = 101;
  end.Place = {0x210A, 0x00ff};
  EXPECT_EQ(RunTimeErrorReportLine(end), "Runtime error 101 at 210A:00FF.");
  end.Code = 2;
  end.Place = {};
  EXPECT_EQ(RunTimeErrorReportLine(end), "Runtime error 2 at 0000:0000.");
  end.Kind = EndKind::Signalled;
  EXPECT_EQ(RunTimeErrorReportLine(end), "");
}

}  // namespace
}  // namespace qz
