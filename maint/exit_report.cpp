// The end of a maintenance run: the report on the screen, the release of the
// node lock and the process exit status.
#include "maint/exit_report.h"

#include <string>

#include "console/toolkit.h"
#include "gamedata/names.h"
#include "halts/halts.h"
#include "platform/errors.h"
#include "platform/process.h"

namespace qz {

namespace {

constexpr size_t kStatusWidth = 150;
constexpr std::string_view kLockLine = "Krathmor is locking the door.";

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

void LockNode(Platform& p, NodeLock& lock) {
  lock.NodeAllowed = false;
  lock.Held = false;
  if (p.files.Exists(kNodeLockFile)) return;  // another node holds the game
  FileHandle h;
  try {
    h = p.files.Open(kNodeLockFile, OpenMode::CreateExclusive);
  } catch (const RunEnd& e) {
    // Another node made its lock between the test and the create: the
    // exclusive create refuses, and the game is that node's.
    if (e.Kind == EndKind::RunTimeError && e.Code == kErrAccessDenied &&
        p.files.Exists(kNodeLockFile))
      return;
    throw;
  }
  // From here the file is this run's, whatever happens while it is written.
  lock.NodeAllowed = true;
  lock.Held = true;
  try {
    TextWriter out = TextWriter::Into(p.files, h);
    out.WriteLine(kLockLine);
    out.Close();
    p.files.Close(h);
  } catch (...) {
    p.files.CloseQuietly(h);
    throw;
  }
}

void UnlockNode(Platform& p, NodeLock& lock) {
  ShowStatusLine(p, "Unlocking other node.");
  if (!lock.Held) return;
  // Only this run's own lock is removed, and only once: after the first
  // release another node may have taken the lock anew.
  lock.Held = false;
  try {
    p.files.Remove(kNodeLockFile);
  } catch (const RunEnd& e) {
    if (e.Kind != EndKind::Signalled) throw;
    // A stop signal noted just now refused the removal before it was made.
    // The run is ending anyway: the lock is removed all the same, and the
    // signal is noted again for whoever looks after this.
    p.files.Remove(kNodeLockFile);
    NoteStopSignal(e.Code);
  }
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
  std::string made;
  try {
    made = p.files.LastWrittenText(kNodeLockFile);
  } catch (const RunEnd&) {
    // Only words for the sysop: the line goes out without the time.
  }
  return "MAINTQZ: " + std::string(kNodeLockFile) + (made.empty() ? "" : ", made " + made + ",") +
         " says another node is running the game (halt 26); when no node is running it, "
         "delete " +
         std::string(kNodeLockFile) + " and run MAINTQZ again.\n";
}

int ExitReport(Platform& p, const RunEnd& end, NodeLock& lock, RunEnd* reported) {
  Screen& s = p.screen;
  if (reported) *reported = end;
  try {
    if (!(end.Kind == EndKind::Halt && end.Code == kHaltOtherNode)) lock.NodeAllowed = true;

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
