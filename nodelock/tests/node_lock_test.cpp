// The node lock on the real directory: what a run takes, what it leaves,
// and which locks it finds are taken over.
#include "nodelock/node_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>

#include "platform/process_identity.h"
#include "testing/forwarding_files.h"
#include "testing/param_name.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLockBytes = "Krathmor is locking the door.\r\n";

// Sets a file's time, `secondsBack` before `now` (a whole second, so that
// two files' times differ by exactly the seconds asked).
void Age(const std::string& path, int secondsBack,
         fs::file_time_type now =
             std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now())) {
  fs::last_write_time(path, now - std::chrono::seconds(secondsBack));
}

class NodeLockTest : public ::testing::Test {
 protected:
  TestPlatform tp;
  Files& files = tp.Get().files;

  // A lock and its record as a run of `holder` left them; the record
  // `recordLead` seconds older than the lock.
  void LeaveLock(const NodeHolder& holder, int recordLead = 0) {
    tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(holder));
    tp.WriteFile("QZNODE.DAT", std::string(kLockBytes));
    const auto now = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
    Age(tp.PathOf("QZHOLDER.DAT"), 60 + recordLead, now);
    Age(tp.PathOf("QZNODE.DAT"), 60, now);
  }

  static NodeHolder Me() {
    const ProcessIdentity me = ThisProcess();
    return NodeHolder{"MAINTQZ", me.Host, me.Pid, me.Started, me.Boot, "2027-01-01 04:00:00"};
  }
};

TEST_F(NodeLockTest, ARunMakesTheLockAndItsRecordAndRemovesBoth) {
  NodeLock lock;
  TakeNodeLock(files, lock, "MAINTQZ");
  ASSERT_TRUE(lock.NodeAllowed);
  EXPECT_FALSE(lock.TookOver);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kLockBytes);  // exactly as the game knows it
  const auto record = DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Pid, ThisProcess().Pid);
  EXPECT_EQ(record->Program, "MAINTQZ");
  EXPECT_TRUE(std::regex_match(record->Since, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << record->Since;
  EXPECT_EQ(InspectNodeLock(files).Verdict, NodeLockVerdict::Live);

  // Another run (another open file) is refused while this one holds it.
  auto other = MakeSystemFiles(tp.Dir());
  NodeLock second;
  TakeNodeLock(*other, second, "MAINTQZ");
  EXPECT_FALSE(second.NodeAllowed);

  ReleaseNodeLock(files, lock);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
  ReleaseNodeLock(files, lock);  // once only: nothing more happens
  EXPECT_EQ(InspectNodeLock(files).Verdict, NodeLockVerdict::Free);
}

TEST_F(NodeLockTest, ARecordWithoutTheLockIsReplacedByTheNextRun) {
  NodeHolder old = Me();
  old.Pid = 1;
  tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(old));
  EXPECT_TRUE(InspectNodeLock(files).LeftoverRecord);
  NodeLock lock;
  TakeNodeLock(files, lock, "MAINTQZ");
  ASSERT_TRUE(lock.NodeAllowed);
  EXPECT_EQ(DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT"))->Pid, ThisProcess().Pid);
  ReleaseNodeLock(files, lock);
  EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
}

// Which locks found in place are taken over: only those provably left by a
// run that is gone. Every other one stays, byte for byte.
struct FoundLock {
  const char* what;
  std::function<void(NodeHolder&)> change;  // the record, from this very process
  int recordLead;                           // seconds the record is older than the lock
  bool holdOsLock;                          // another open file holds the lock of the system
  NodeLockVerdict verdict;
};
void PrintTo(const FoundLock& c, std::ostream* os) { *os << c.what; }

class FoundLockTest : public NodeLockTest, public ::testing::WithParamInterface<FoundLock> {};

TEST_P(FoundLockTest, OnlyAProvablyStaleLockIsTakenOver) {
  const FoundLock& c = GetParam();
  NodeHolder holder = Me();
  c.change(holder);
  LeaveLock(holder, c.recordLead);
  auto other = MakeSystemFiles(tp.Dir());
  FileHandle held;
  if (c.holdOsLock) {
    held = other->Open("QZNODE.DAT", OpenMode::ReadWrite);
    ASSERT_TRUE(other->TryLock(held));
  }
  const std::string before = tp.ReadFile("QZNODE.DAT");
  const auto beforeTime = fs::last_write_time(tp.PathOf("QZNODE.DAT"));

  EXPECT_EQ(InspectNodeLock(files).Verdict, c.verdict);
  NodeLock lock;
  TakeNodeLock(files, lock, "MAINTQZ");
  const bool stale = c.verdict == NodeLockVerdict::Stale;
  EXPECT_EQ(lock.NodeAllowed, stale);
  if (stale) {
    ASSERT_TRUE(lock.TookOver);
    EXPECT_EQ(*lock.TookOver, holder);
    EXPECT_EQ(DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT")), lock.Me);
    EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), kLockBytes);
    EXPECT_EQ(InspectNodeLock(*other).Verdict, NodeLockVerdict::Live);
    ReleaseNodeLock(files, lock);
    EXPECT_FALSE(tp.Has("QZNODE.DAT"));
    EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
  } else {
    EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), before);
    EXPECT_EQ(fs::last_write_time(tp.PathOf("QZNODE.DAT")), beforeTime);
    EXPECT_EQ(DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT")), holder);
  }
  if (c.holdOsLock) other->Close(held);
}

const auto kNoChange = [](NodeHolder&) {};
// A process of this boot that is gone: its id given again to another
// process (this one), which started at another time.
const auto kGone = [](NodeHolder& h) { h.Started = "1"; };

INSTANTIATE_TEST_SUITE_P(
    Cases, FoundLockTest,
    ::testing::Values(
        FoundLock{"TheHolderIsAlive", kNoChange, 0, false, NodeLockVerdict::Live},
        FoundLock{"TheProcessIsGone", kGone, 0, false, NodeLockVerdict::Stale},
        // "0": a boot id Linux never gives, a boot time long past on Windows.
        FoundLock{"AnotherBoot", [](NodeHolder& h) { h.Boot = "0"; }, 0, false,
                  NodeLockVerdict::Stale},
        FoundLock{"GoneButTheSystemLockIsHeld", kGone, 0, true, NodeLockVerdict::Live},
        FoundLock{"AnotherBootButTheSystemLockIsHeld", [](NodeHolder& h) { h.Boot = "0"; }, 0, true,
                  NodeLockVerdict::Live},
        FoundLock{"AnotherHost",
                  [](NodeHolder& h) {
                    h.Host += "-elsewhere";
                    h.Started = "1";
                  },
                  0, false, NodeLockVerdict::OtherHost},
        // QZNODE.DAT written well after the record: some other program made
        // it, and the record is not its.
        FoundLock{"TheLockIsYoungerThanTheRecord", kGone, 30, false, NodeLockVerdict::Foreign},
        FoundLock{"TheRecordIsYoungerThanTheLock", kGone, -30, false, NodeLockVerdict::Foreign},
        // The bounds: a record up to 5 s before its lock and 2 s after is its.
        FoundLock{"TheRecordFiveSecondsBefore", kGone, 5, false, NodeLockVerdict::Stale},
        FoundLock{"TheRecordSixSecondsBefore", kGone, 6, false, NodeLockVerdict::Foreign},
        FoundLock{"TheRecordTwoSecondsAfter", kGone, -2, false, NodeLockVerdict::Stale},
        FoundLock{"TheRecordThreeSecondsAfter", kGone, -3, false, NodeLockVerdict::Foreign}),
    [](const auto& info) { return std::string(info.param.what); });

// Nodes started at once: a node that lost the race to make the lock wrote
// its record before it tried, and it may land over the holder's after the
// holder checked it (it did in most rounds of twelve nodes at once). The
// holder still holds the lock of the system, so the lock is not stale, and
// its release leaves no record of that other process behind.
TEST_F(NodeLockTest, ALosersRecordOverTheHoldersGoesWithTheLock) {
  NodeLock lock;
  TakeNodeLock(files, lock, "MAINTQZ");
  ASSERT_TRUE(lock.NodeAllowed);
  NodeHolder loser = Me();
  kGone(loser);
  tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(loser));
  auto other = MakeSystemFiles(tp.Dir());
  EXPECT_EQ(InspectNodeLock(*other).Verdict, NodeLockVerdict::Live);

  ReleaseNodeLock(files, lock);
  EXPECT_FALSE(tp.Has("QZNODE.DAT"));
  EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
}

// The files of a node that looks at a lock just as its run releases it: the
// lock goes between the look at its record and the open.
class ReleasedWhileLooking : public ForwardingFiles {
 public:
  ReleasedWhileLooking(Files& inner, TestPlatform& tp) : ForwardingFiles(inner), tp_(tp) {}
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    if (name == "QZNODE.DAT") tp_.RemoveFile("QZNODE.DAT");
    return ForwardingFiles::Open(name, mode, recordSize, perms);
  }

 private:
  TestPlatform& tp_;
};

// A lock whose record names a gone process (a loser's, above) is opened to
// see whether the lock of the system is held; when it has gone meanwhile,
// nothing proves it stale: the node is refused, without an error.
TEST_F(NodeLockTest, ALockThatGoesWhileItIsLookedAtIsNotStale) {
  NodeHolder gone = Me();
  kGone(gone);
  LeaveLock(gone);
  ReleasedWhileLooking racing(files, tp);
  EXPECT_EQ(InspectNodeLock(racing).Verdict, NodeLockVerdict::Live);
  LeaveLock(gone);
  NodeLock lock;
  TakeNodeLock(racing, lock, "MAINTQZ");
  EXPECT_FALSE(lock.NodeAllowed);
}

// Another node at work on the lock at one step of this one's: `Before` runs
// before each open ("open NAME MODE") and remove ("remove NAME").
class Meddling : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  std::function<void(const std::string& step)> Before = [](const std::string&) {};
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    Before("open " + std::string(name) + " " + std::to_string(static_cast<int>(mode)));
    return ForwardingFiles::Open(name, mode, recordSize, perms);
  }
  void Remove(std::string_view name) override {
    Before("remove " + std::string(name));
    ForwardingFiles::Remove(name);
  }
  void Rename(std::string_view from, std::string_view to) override {
    Before("rename to " + std::string(to));
    ForwardingFiles::Rename(from, to);
  }
};

std::string OpenStep(const char* name, OpenMode mode) {
  return std::string("open ") + name + " " + std::to_string(static_cast<int>(mode));
}

RunEnd AnIoError(const char* name) {
  return RunEnd{EndKind::RunTimeError, 101, {}, name, "cannot open", "Input/output error"};
}

// A stale lock that another run is at as this one opens it to take it over:
// gone, or made anew with that run's record. This run backs off without an
// error, and what the other run left stays.
TEST_F(NodeLockTest, ATakeOverMeetingAnotherRunBacksOff) {
  NodeHolder gone = Me(), other = Me();
  kGone(gone);
  other.Host += "-elsewhere";
  for (const bool remade : {false, true}) {
    SCOPED_TRACE(remade ? "made anew" : "gone");
    LeaveLock(gone);
    Meddling meddling(files);
    meddling.Before = [&](const std::string& step) {
      if (step != OpenStep("QZNODE.DAT", OpenMode::ReadWrite)) return;
      tp.RemoveFile("QZNODE.DAT");
      if (remade) {
        tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(other));
        tp.WriteFile("QZNODE.DAT", std::string(kLockBytes));
      }
    };
    NodeLock lock;
    TakeNodeLock(meddling, lock, "MAINTQZ");
    EXPECT_FALSE(lock.NodeAllowed);
    EXPECT_EQ(tp.Has("QZNODE.DAT"), remade);
    EXPECT_EQ(DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT")), remade ? other : gone);
  }
}

// Between the look for a lock and the exclusive create: another node made its
// lock (this run is refused, without an error, and that lock stays), or the
// create fails (the error is raised, and this run's record goes with it).
TEST_F(NodeLockTest, TheCreateOfTheLockRefusedOrFailing) {
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing" : "another node's lock");
    Meddling meddling(files);
    meddling.Before = [&](const std::string& step) {
      if (step != OpenStep("QZNODE.DAT", OpenMode::CreateExclusive)) return;
      if (failing) throw AnIoError("QZNODE.DAT");
      tp.WriteFile("QZNODE.DAT", "another node's\r\n");
    };
    NodeLock lock;
    bool raised = false;
    try {
      TakeNodeLock(meddling, lock, "MAINTQZ");
    } catch (const RunEnd& e) {
      raised = true;
      EXPECT_EQ(e.Code, 101);
    }
    EXPECT_EQ(raised, failing);
    EXPECT_FALSE(lock.NodeAllowed);
    if (failing) {
      EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
    } else {
      EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), "another node's\r\n");
    }
    tp.RemoveFile("QZNODE.DAT");
    tp.RemoveFile("QZHOLDER.DAT");
  }
}

// Windows refuses to rename over a record another node has open just then:
// the record is written in place instead, whole, and no temporary file stays.
TEST_F(NodeLockTest, ARecordThatCannotBeRenamedOverIsWrittenInPlace) {
  NodeHolder old = Me();
  old.Pid = 1;
  tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(old));
  Meddling meddling(files);
  meddling.Before = [](const std::string& step) {
    if (step == "rename to QZHOLDER.DAT")
      throw RunEnd{EndKind::RunTimeError, kErrAccessDenied, {},
                   "QZHOLDER.DAT",        "cannot rename",  "Permission denied"};
  };
  NodeLock lock;
  TakeNodeLock(meddling, lock, "MAINTQZ");
  ASSERT_TRUE(lock.NodeAllowed);
  EXPECT_EQ(DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT")), lock.Me);
  EXPECT_EQ(tp.Contents().size(), 2u);  // the lock and its record
  ReleaseNodeLock(files, lock);
}

// The release: a node that makes the lock anew right after this run removed
// its own keeps its record; a failure while this run reads its record first
// still lets the lock and the record go, and is raised then.
TEST_F(NodeLockTest, TheReleaseLeavesTheNextHoldersRecordAndRaisesItsFailureLast) {
  NodeHolder next = Me();
  next.Host += "-elsewhere";
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a failing read" : "the next holder");
    Meddling meddling(files);
    NodeLock lock;
    TakeNodeLock(meddling, lock, "MAINTQZ");
    ASSERT_TRUE(lock.NodeAllowed);
    bool once = true;
    meddling.Before = [&](const std::string& step) {
      if (failing && once && step == OpenStep("QZHOLDER.DAT", OpenMode::ReadOnly)) {
        once = false;
        throw AnIoError("QZHOLDER.DAT");
      }
      if (!failing && step == "remove QZNODE.DAT") {
        meddling.Before = [&](const std::string& then) {
          if (then != OpenStep("QZHOLDER.DAT", OpenMode::ReadOnly)) return;
          tp.WriteFile("QZHOLDER.DAT", EncodeNodeHolder(next));
          meddling.Before = [](const std::string&) {};
        };
      }
    };
    bool raised = false;
    try {
      ReleaseNodeLock(meddling, lock);
    } catch (const RunEnd& e) {
      raised = true;
      EXPECT_EQ(e.Code, 101);
    }
    EXPECT_EQ(raised, failing);
    EXPECT_FALSE(tp.Has("QZNODE.DAT"));
    if (failing) {
      EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
    } else {
      EXPECT_EQ(DecodeNodeHolder(tp.ReadFile("QZHOLDER.DAT")), next);
    }
    tp.RemoveFile("QZHOLDER.DAT");
  }
}

TEST_F(NodeLockTest, ALockWithoutARecordIsNeverTakenOver) {
  tp.WriteFile("QZNODE.DAT", "made by the game\r\n");
  Age(tp.PathOf("QZNODE.DAT"), 3600);
  EXPECT_EQ(InspectNodeLock(files).Verdict, NodeLockVerdict::Foreign);
  NodeLock lock;
  TakeNodeLock(files, lock, "MAINTQZ");
  EXPECT_FALSE(lock.NodeAllowed);
  EXPECT_EQ(tp.ReadFile("QZNODE.DAT"), "made by the game\r\n");
  EXPECT_FALSE(tp.Has("QZHOLDER.DAT"));
}

TEST_F(NodeLockTest, TheRecordReadsBackAndRefusesOtherText) {
  const NodeHolder h = Me();
  EXPECT_EQ(DecodeNodeHolder(EncodeNodeHolder(h)), h);
  EXPECT_FALSE(DecodeNodeHolder("Krathmor is locking the door.\r\n"));
  EXPECT_FALSE(DecodeNodeHolder("Krathmor node lock holder\r\nhost=a\r\npid=12x\r\n"));
  EXPECT_FALSE(DecodeNodeHolder("Krathmor node lock holder\r\nhost=a\r\npid=0\r\n"));
  EXPECT_FALSE(DecodeNodeHolder("Another file\r\nhost=a\r\npid=12\r\n"));
  // The lowest process id, blank lines and bare line feeds read.
  EXPECT_EQ(DecodeNodeHolder("Krathmor node lock holder\n\nhost=a\r\n\r\npid=1\n"),
            (NodeHolder{"", "a", 1, "", "", ""}));
  EXPECT_EQ(DescribeNodeHolder(h), "MAINTQZ, process " + std::to_string(h.Pid) + " on host " +
                                       h.Host + ", since 2027-01-01 04:00:00");
}

}  // namespace
}  // namespace qz
