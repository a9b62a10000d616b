#include "nodelock/node_lock.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process_identity.h"

namespace qz {

namespace {

constexpr std::string_view kRecordTitle = "Krathmor node lock holder";

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (!local) return {};
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0) return {};
  return text;
}

// The whole text of a small file (its first 4 KiB); nothing when there is
// no such file. A failure to read it raises, as every file operation does.
std::optional<std::string> ReadSmallFile(Files& files, std::string_view name) {
  if (!files.Exists(name)) return std::nullopt;
  const FileHandle h = files.Open(name, OpenMode::ReadOnly);
  std::string text(4096, '\0');
  size_t n = 0;
  try {
    n = files.ReadSome(h, 0,
                       std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()));
  } catch (...) {
    files.CloseQuietly(h);
    throw;
  }
  files.Close(h);
  text.resize(n);
  return text;
}

std::optional<NodeHolder> ReadHolder(Files& files) {
  const auto text = ReadSmallFile(files, kNodeHolderFile);
  if (!text) return std::nullopt;
  return DecodeNodeHolder(*text);
}

void WriteInPlace(Files& files, const std::string& text) {
  const FileHandle h = files.Open(kNodeHolderFile, OpenMode::CreateTruncate);
  try {
    files.Write(
        h, 0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    files.Sync(h);
  } catch (...) {
    files.CloseQuietly(h);
    throw;
  }
  files.Close(h);
}

// The record, made whole beside its name and renamed over it, so a reader
// finds the old record or the new one. Each process writes under a name of
// its own (nodes may write at once), and the record is a new file every
// time: nothing is carried over from the one it replaces, which the run
// that holds the lock may be removing just then.
void WriteHolder(Files& files, const NodeHolder& holder) {
  char temp[16];
  std::snprintf(temp, sizeof temp, "QZ%06lld.$$$", static_cast<long long>(holder.Pid % 1000000));
  const std::string text = EncodeNodeHolder(holder);
  FileHandle h = files.Open(temp, OpenMode::CreateTruncate);
  try {
    files.Write(
        h, 0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    files.Sync(h);
    const FileHandle open = h;
    h = {};
    files.Close(open);
    try {
      files.Rename(temp, kNodeHolderFile);
    } catch (const RunEnd& e) {
      // Windows refuses to rename over a file another process has open
      // (another node reading the record just then): the record is then
      // written in place, and the temporary name goes.
      if (e.Kind != EndKind::RunTimeError || e.Code != kErrAccessDenied ||
          !files.Exists(kNodeHolderFile))
        throw;
      WriteInPlace(files, text);
      files.Remove(temp);
    }
  } catch (...) {
    // Nothing is left beside the record: the temporary name goes.
    if (h.IsOpen()) files.CloseQuietly(h);
    try {
      if (files.Exists(temp)) files.Remove(temp);
    } catch (...) {}
    throw;
  }
  files.SyncDirectory(kNodeHolderFile);
}

// Puts the lock's one line into the open QZNODE.DAT, from its start.
void WriteLockLine(Files& files, FileHandle h) {
  files.Truncate(h, 0);
  TextWriter out = TextWriter::Into(files, h);
  out.WriteLine(kNodeLockLine);
  out.Close();
}

// The record belongs to the lock: written at most a few seconds before
// QZNODE.DAT was, and not long after.
bool RecordFitsLock(Files& files) {
  const auto lockTime = files.LastWrittenSeconds(kNodeLockFile);
  const auto recordTime = files.LastWrittenSeconds(kNodeHolderFile);
  if (!lockTime || !recordTime) return false;
  const int64_t lead = *lockTime - *recordTime;
  return lead <= kHolderBeforeLockSeconds && -lead <= kHolderAfterLockSeconds;
}

bool SameProcess(const NodeHolder& a, const NodeHolder& b) {
  return a.Host == b.Host && a.Pid == b.Pid && a.Started == b.Started && a.Boot == b.Boot;
}

}  // namespace

std::string EncodeNodeHolder(const NodeHolder& h) {
  std::string text;
  auto line = [&text](std::string_view key, std::string_view value) {
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
  };
  text += kRecordTitle;
  text += "\r\n";
  line("program", h.Program);
  line("host", h.Host);
  line("pid", std::to_string(h.Pid));
  line("started", h.Started);
  line("boot", h.Boot);
  line("since", h.Since);
  return text;
}

std::optional<NodeHolder> DecodeNodeHolder(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view l = text.substr(0, end);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.empty() || lines[0] != kRecordTitle) return std::nullopt;
  NodeHolder h;
  bool pid = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto eq = lines[i].find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = lines[i].substr(0, eq);
    const std::string value(lines[i].substr(eq + 1));
    if (key == "program") h.Program = value;
    if (key == "host") h.Host = value;
    if (key == "started") h.Started = value;
    if (key == "boot") h.Boot = value;
    if (key == "since") h.Since = value;
    if (key == "pid") {
      try {
        size_t used = 0;
        h.Pid = std::stoll(value, &used);
        pid = used == value.size() && h.Pid > 0;
      } catch (...) {
        pid = false;
      }
    }
  }
  if (!pid || h.Host.empty()) return std::nullopt;
  return h;
}

std::string DescribeNodeHolder(const NodeHolder& h) {
  std::string text = (h.Program.empty() ? std::string("a run") : h.Program) + ", process " +
                     std::to_string(h.Pid) + " on host " + h.Host;
  if (!h.Since.empty()) text += ", since " + h.Since;
  return text;
}

NodeLockState InspectNodeLock(Files& files) {
  NodeLockState state;
  const bool present = files.Exists(kNodeLockFile);
  const std::optional<NodeHolder> holder = ReadHolder(files);
  if (!present) {
    state.LeftoverRecord = files.Exists(kNodeHolderFile);
    return state;
  }
  state.Made = files.LastWrittenText(kNodeLockFile);
  if (!holder || !RecordFitsLock(files)) {
    state.Verdict = NodeLockVerdict::Foreign;
    return state;
  }
  state.Holder = holder;
  const ProcessIdentity me = ThisProcess();
  if (me.Host.empty() || holder->Host != me.Host) {
    state.Verdict = NodeLockVerdict::OtherHost;
    return state;
  }
  state.Verdict = NodeLockVerdict::Live;
  const BootCheck boot = CheckBoot(holder->Boot);
  if (boot == BootCheck::CannotTell) return state;
  if (boot == BootCheck::ThisBoot && !ProcessIsGone(holder->Pid, holder->Started)) return state;
  // The process is gone (or its boot is over): stale unless some open file
  // still holds the lock of the operating system.
  // The lock may go meanwhile (its run releasing it; on Windows a removed
  // file refuses to open until the last one who has it open closes it):
  // what cannot be opened to look is not provably stale.
  FileHandle h;
  try {
    h = files.Open(kNodeLockFile, OpenMode::ReadOnly);
  } catch (const RunEnd& e) {
    if (e.Kind == EndKind::Signalled) throw;
    return state;
  }
  bool held = true;
  try {
    held = files.LockedElsewhere(h);
  } catch (...) {
    files.CloseQuietly(h);
    throw;
  }
  files.Close(h);
  if (!held) state.Verdict = NodeLockVerdict::Stale;
  return state;
}

void TakeNodeLock(Files& files, NodeLock& lock, std::string_view program) {
  lock.NodeAllowed = false;
  lock.Held = false;
  lock.TookOver.reset();
  const ProcessIdentity me = ThisProcess();
  lock.Me = NodeHolder{std::string(program), me.Host, me.Pid, me.Started, me.Boot, LocalTimeNow()};

  if (files.Exists(kNodeLockFile)) {
    const NodeLockState state = InspectNodeLock(files);
    if (state.Verdict != NodeLockVerdict::Stale) return;  // another run's, or nobody can tell
    FileHandle h;
    try {
      h = files.Open(kNodeLockFile, OpenMode::ReadWrite);
    } catch (const RunEnd& e) {
      if (e.Kind == EndKind::Signalled) throw;
      return;  // gone or changed meanwhile: some other run is at it
    }
    try {
      // Only one run wins the lock of the operating system; the winner
      // then checks that the record is still the one it judged stale (a
      // run that made a new lock meanwhile wrote its record first).
      if (!files.TryLock(h) || ReadHolder(files) != state.Holder) {
        files.Close(h);
        return;
      }
      WriteHolder(files, lock.Me);
      WriteLockLine(files, h);
      files.Sync(h);
    } catch (...) {
      files.CloseQuietly(h);
      throw;
    }
    lock.Os = h;
    lock.Held = true;
    lock.NodeAllowed = true;
    lock.TookOver = state.Holder;
    return;
  }

  // The record first: no cut leaves QZNODE.DAT without it.
  WriteHolder(files, lock.Me);
  FileHandle h;
  try {
    h = files.Open(kNodeLockFile, OpenMode::CreateExclusive);
  } catch (const RunEnd& e) {
    // Another node made its lock between the test and the create: the
    // exclusive create refuses, and the game is that node's.
    if (e.Kind == EndKind::RunTimeError && e.Code == kErrAccessDenied &&
        files.Exists(kNodeLockFile))
      return;
    // No lock was made: neither is a record of it left.
    try {
      if (ReadHolder(files) == lock.Me) files.Remove(kNodeHolderFile);
    } catch (...) {}
    throw;
  }
  // From here the file is this run's, whatever happens while it is written.
  lock.NodeAllowed = true;
  lock.Held = true;
  lock.Os = h;
  TextWriter out = TextWriter::Into(files, h);
  out.WriteLine(kNodeLockLine);
  out.Close();
  if (!files.TryLock(h)) {
    // A run taking over what it judged a stale lock has opened the new file
    // in the instant between: it finds this run's record and backs off.
    // This run does not run beside it either; the lock stays, recorded.
    files.Close(h);
    lock.Os = {};
    lock.Held = false;
    lock.NodeAllowed = false;
    return;
  }
  // Another node that lost the create may have written its record over
  // this run's: the record says who holds the lock.
  if (ReadHolder(files) != lock.Me) WriteHolder(files, lock.Me);
}

void ReleaseNodeLock(Files& files, NodeLock& lock) {
  if (!lock.Held) return;
  // Only this run's own lock is removed, and only once: after the first
  // release another node may have taken the lock anew.
  lock.Held = false;
  auto step = [](auto&& f) {
    try {
      f();
    } catch (const RunEnd& e) {
      if (e.Kind != EndKind::Signalled) throw;
      // A stop signal noted just now refused the step before it was made.
      // The run is ending anyway: the step is made all the same, and the
      // signal is noted again for whoever looks after this.
      f();
      NoteStopSignal(e.Code);
    }
  };
  // A node that lost the race to make the lock wrote its record before it
  // tried, and may have written it over this run's after this run checked
  // it. While the lock is still this run's, no other process can hold it:
  // a record that is not this run's is put right, so that it goes with the
  // lock below and no loser's record stays behind. A failure here still
  // lets the lock go; it is raised once that is done.
  std::exception_ptr failed;
  if (lock.Os.IsOpen()) {
    try {
      if (const auto holder = ReadHolder(files); holder && !SameProcess(*holder, lock.Me))
        WriteHolder(files, lock.Me);
    } catch (const RunEnd& e) {
      if (e.Kind == EndKind::Signalled)
        NoteStopSignal(e.Code);
      else
        failed = std::current_exception();
    }
  }
  // Closed first: on Windows a name that is still open stays until closed.
  if (lock.Os.IsOpen()) {
    const FileHandle h = lock.Os;
    lock.Os = {};
    files.CloseQuietly(h);
  }
  step([&] { files.Remove(kNodeLockFile); });
  step([&] {
    if (const auto holder = ReadHolder(files); holder && SameProcess(*holder, lock.Me))
      files.Remove(kNodeHolderFile);
  });
  if (failed) std::rethrow_exception(failed);
}

}  // namespace qz
