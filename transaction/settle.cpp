// Settling what an interrupted run left, the reader's look at it, and the
// run lock.
#include <algorithm>

#include "gamedata/names.h"
#include "platform/program.h"
#include "platform/text.h"
#include "transaction/journal.h"
#include "transaction/transaction.h"

namespace qz {

namespace {

// Every temporary name a run of the programs writes under: the replacement
// of each file the programs write whole, MAINTQZ's probe of the directory,
// and QZCONV's new files.
std::vector<std::string> TemporaryNames() {
  std::vector<std::string> names;
  // Each name gets the extension .$$$ in place of its own, so QZCONFIG.DAT gives QZCONFIG.$$$. A
  // file newly written by replacement must join this list, or its temporary file would survive an
  // interrupted run.
  for (std::string_view file :
       {kBasesFile, kEmail1File, kEmail2File, kFameFile, kFrontierFile, kInformFile, kItemsFile,
        kMessagesFile, kNukemFile, kKrathmorFile, kPrisonFile, kShipFile, kTeamsFile, kUserFile,
        std::string_view("QZCONFIG.DAT")})
    names.push_back(ReplacementTempName(file));
  // These are used as they stand, because they do not follow the replacement naming rule.
  for (std::string_view file :
       {"MAINTQZ.$$$", "NEWBASE.QZ", "NEWUSER.QZ", "NEWFAME.QZ", "NUKEM.NEW"})
    names.emplace_back(file);
  return names;
}

// The files a journal changes, each once, in the order it names them.
std::vector<std::string> FilesOf(const Journal& journal) {
  std::vector<std::string> out;
  // A linear search keeps the journal's order: changes to A, B and A again give A, B.
  for (const JournalChange& c : journal.Changes)
    if (std::find(out.begin(), out.end(), c.Name) == out.end()) out.push_back(c.Name);
  return out;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The label is empty when the journal was torn before its label ended, so the messages still need
// a noun here.
std::string Named(const std::string& label) {
  return label.empty() ? std::string("a change") : label;
}

}  // namespace

// The journal is settled first, then the temporary files go, and the journal itself is removed
// last. If a step before that raises, the journal is still there and the next run can repeat the
// whole settling.
SettleReport SettleInterruptedTransaction(Files& files) {
  SettleReport report;
  if (const std::optional<std::string> bytes = ReadJournalFile(files)) {
    report.Journal = true;
    if (const std::optional<Journal> journal = DecodeJournal(*bytes)) {
      report.Completed = true;
      report.Label = journal->Label;
      report.Files = FilesOf(*journal);
      // Some or all of these changes may already be in place; applying them again gives the same
      // files.
      ApplyJournal(files, *journal);
    } else {
      // A torn journal never reached its commit point, so there is nothing to apply or roll back
      // and dropping it is enough.
      report.Label = LabelOfTornJournal(*bytes);
    }
  }
  for (const std::string& name : TemporaryNames()) {
    if (!files.Exists(name)) continue;
    files.Remove(name);
    report.Leftovers.push_back(name);
  }
  if (report.Journal) {
    // This also flushes the directory, which covers the leftovers removed above.
    RemoveJournal(files);
  } else if (!report.Leftovers.empty()) {
    // Without a journal the removals need their own flush. Any removed name serves, since it only
    // tells which directory to flush.
    files.SyncDirectory(report.Leftovers.front());
  }
  return report;
}

// Reports one thing only: a journal takes precedence over leftovers, and the result is empty when
// nothing was settled.
std::string SettledStatusLine(const SettleReport& r) {
  if (r.Journal && r.Completed)
    return "Finished what an interrupted run had committed: " + Named(r.Label);
  if (r.Journal) return "Undid an interrupted run that had not committed: " + Named(r.Label);
  if (!r.Leftovers.empty()) return "Removed the temporary files of an interrupted run";
  return {};
}

// Unlike the status line, this can give two lines, one for the journal and one for the leftovers.
std::string SettledText(std::string_view program, const SettleReport& r) {
  std::string out;
  const std::string lead = std::string(program) + ": ";
  if (r.Journal && r.Completed) {
    out += lead + "finished " + Named(r.Label) + ", which an interrupted run had committed to " +
           std::string(kJournalFile) + ": wrote " + Joined(r.Files) + "\n";
  } else if (r.Journal) {
    out += lead + "threw away " + std::string(kJournalFile) + ", the unfinished record of " +
           Named(r.Label) + " by an interrupted run; that run had changed no file\n";
  }
  if (!r.Leftovers.empty())
    out +=
        lead + "removed the temporary files of an interrupted run: " + Joined(r.Leftovers) + "\n";
  return out;
}

// Classifies the journal as settling would, but applies and removes nothing.
JournalFinding InspectJournal(Files& files) {
  JournalFinding f;
  const std::optional<std::string> bytes = ReadJournalFile(files);
  if (!bytes) return f;
  if (const std::optional<Journal> journal = DecodeJournal(*bytes)) {
    f.State = JournalState::Committed;
    f.Label = journal->Label;
    f.Files = FilesOf(*journal);
  } else {
    f.State = JournalState::Unfinished;
    f.Label = LabelOfTornJournal(*bytes);
  }
  return f;
}

// ------------------------------------------------------------- the run lock

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  // Without this test, a self-assignment would give up the lock it holds.
  if (this != &other) {
    Release();
    files_ = other.files_;
    // The source is emptied so that the lock has one owner and is unlocked once.
    other.files_ = nullptr;
  }
  return *this;
}

// A second call does nothing, as the pointer is cleared after unlocking.
void RunLock::Release() noexcept {
  if (!files_) return;
  files_->UnlockRun();
  files_ = nullptr;
}

// The time waited is the sum of the pauses, not a clock reading. The notice appears only after a
// first failed try, so an uncontended run stays silent.
RunLock TakeRunLock(Platform& p, std::string_view program) {
  uint32_t waited = 0;
  while (!p.files.TryLockRun()) {
    if (waited == 0) {
      TellStandardErrorNow(std::string(program) +
                           ": waiting for another run of the game's programs on this machine to "
                           "end (at most " +
                           std::to_string(kRunLockWaitMs / 1000) + " seconds)\n");
    }
    // Checked after the try, so the lock gets one last attempt when the full wait has passed.
    if (waited >= kRunLockWaitMs) {
      RunEnd end;
      end.Kind = EndKind::Halt;
      end.Code = kRunLockHalt;
      end.Detail = std::string(kRunLockHeldText);
      throw end;
    }
    p.clock.Pause(kRunLockPollMs);
    waited += kRunLockPollMs;
  }
  return RunLock(p.files);
}

}  // namespace qz
