// The end of a maintenance run: the report on the screen, the release of the
// node lock and the process exit status.
#include "maint/exit_report.h"

#include "transaction/transaction.h"

#include <string>

#include "console/toolkit.h"
#include "gamedata/names.h"
#include "halts/halts.h"
#include "platform/errors.h"
#include "platform/process.h"

namespace qz {

namespace {

constexpr size_t kStatusWidth = 150;

void WriteRunTimeErrorLines(Platform& p, const RunEnd& end) {
  Screen& s = p.screen;
  s.WriteLn("Run Time Error Occured");
  s.WriteLn("Exitcode = " + std::to_string(end.Code));
  s.WriteLn("Address of Error :");
  s.WriteLn("         Segment : " + std::to_string(end.Place.Segment));
  s.WriteLn("         Offset  : " + std::to_string(end.Place.Offset));
  s.WriteLn(RunTimeErrorMessage(end.Code));
}

}  // namespace

void ShowStatusLine(Platform& p, std::string_view text) {
  text = text.substr(0, kStatusWidth);
  p.screen.TextColor(kRed);
  if (!text.empty()) {
    p.screen.Write("\xAF ");
    p.screen.Write(text);
  }
  p.screen.WriteLn();
  p.screen.TextColor(kCyan);
}

void LockNode(Platform& p, NodeLock& lock) { TakeNodeLock(p.files, lock, "MAINTQZ"); }

void UnlockNode(Platform& p, NodeLock& lock) {
  ShowStatusLine(p, "Unlocking other node.");
  ReleaseNodeLock(p.files, lock);
}

std::string TookOverStatusLine(const NodeHolder& gone) {
  return "Cleared the lock left by " + DescribeNodeHolder(gone) + ".";
}

std::string TookOverStandardErrorLine(const NodeHolder& gone) {
  return "MAINTQZ: " + std::string(kNodeLockFile) + " was left by " + DescribeNodeHolder(gone) +
         ", which is gone: the lock was cleared and the run went on.\n";
}

std::string MaintqzStandardErrorText(Platform& p, const RunEnd& end) {
  if (end.Kind == EndKind::RunTimeError)
    return RunTimeErrorStandardErrorLine("MAINTQZ", end) + "\n";
  if (end.Kind != EndKind::Halt || end.Code == kHaltComplete) return {};
  if (end.Code != kHaltOtherNode) {
    // Every other halt: its file or setting and the cause, else its message.
    const std::string what = end.Detail.empty() ? std::string(HaltMessage(end.Code)) : end.Detail;
    return "MAINTQZ: " + what + " (halt " + std::to_string(end.Code) + ")\n";
  }
  if (end.Detail == kRunLockHeldText) {
    return "MAINTQZ: another run of the game's programs on this machine holds the game (halt 26); "
           "it did not end within " +
           std::to_string(kRunLockWaitMs / 1000) +
           " seconds. Run MAINTQZ again when it has ended.\n";
  }
  const std::string lock(kNodeLockFile);
  NodeLockState state;
  try {
    state = InspectNodeLock(p.files);
  } catch (const RunEnd&) {
    // Only words for the sysop: the line goes out without what the look found.
  }
  const std::string made = state.Made.empty() ? "" : ", made " + state.Made + ",";
  const std::string advice =
      "; when no node is running it, delete " + lock + " and run MAINTQZ again.\n";
  if (state.Holder &&
      (state.Verdict == NodeLockVerdict::Live || state.Verdict == NodeLockVerdict::Stale))
    return "MAINTQZ: " + lock + " says another node is running the game (halt 26): held by " +
           DescribeNodeHolder(*state.Holder) +
           (state.Verdict == NodeLockVerdict::Live ? ", which is still running.\n" : ".\n");
  if (state.Holder && state.Verdict == NodeLockVerdict::OtherHost)
    return "MAINTQZ: " + lock + " says another node is running the game (halt 26): held by " +
           DescribeNodeHolder(*state.Holder) + ", another machine, which this one cannot look at" +
           advice;
  return "MAINTQZ: " + lock + made + " was not made by MAINTQZ (no " +
         std::string(kNodeHolderFile) +
         " says who holds it) and says another node is running the game (halt 26)" + advice;
}

int ExitReport(Platform& p, const RunEnd& end, NodeLock& lock, RunEnd* reported) {
  Screen& s = p.screen;
  if (reported) *reported = end;
  try {
    // Halt 26 for another node's QZNODE.DAT leaves it alone; for the run
    // lock, this run's own QZNODE.DAT is removed as on any other end.
    if (!(end.Kind == EndKind::Halt && end.Code == kHaltOtherNode &&
          end.Detail != kRunLockHeldText))
      lock.NodeAllowed = true;

    switch (end.Kind) {
      case EndKind::RunTimeError:
        s.WriteLn();
        if (lock.MultiNode) UnlockNode(p, lock);
        WriteRunTimeErrorLines(p, end);
        break;
      case EndKind::Halt:
        if (end.Code == 0) {
          ShowStatusLine(p, "Normal Exit");
        } else {
          s.WriteLn();
          s.WriteLn("Halt Code = " + std::to_string(end.Code));
          if (std::string_view m = HaltMessage(end.Code); !m.empty()) s.WriteLn(m);
        }
        break;
      case EndKind::Signalled:
        s.WriteLn();
        s.WriteLn("Run stopped by signal " + std::to_string(end.Code));
        break;
      case EndKind::InputEnded:
        s.WriteLn();
        s.WriteLn("Keyboard input ended.");
        break;
    }

    if (lock.NodeAllowed && lock.MultiNode) UnlockNode(p, lock);
  } catch (const RunEnd& failure) {
    // The lock file could not be removed. The run does not end as if all
    // were well: the failure is reported like any run-time error and its
    // code becomes the exit status.
    if (failure.Kind != EndKind::RunTimeError) throw;
    s.WriteLn();
    WriteRunTimeErrorLines(p, failure);
    if (reported) *reported = failure;
    return ExitStatusOf(failure);
  }
  return ExitStatusOf(end);
}

}  // namespace qz
