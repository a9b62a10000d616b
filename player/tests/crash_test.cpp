// A power cut at every file operation of one edit that changes two files
// (deleting a prisoner: his slot in USERFILE.QZ, his cell in PRISON.QZ), and
// once after it: whatever the disk kept, once the next program has settled
// it, the game is the old one or the edited one, never a mix, and nothing
// else has changed.
#include <gtest/gtest.h>

#include "player/tests/player_fixture.h"
#include "testing/crash_files.h"
#include "testing/fault_injection.h"
#include "testing/temp_dir.h"
#include "transaction/transaction.h"

namespace qz::testing_player {
namespace {

// Many small game directories, each file flushed: in memory when the machine
// has a tmpfs.
const bool kDirectoriesInMemory = PutTemporaryDirectoriesInMemory();

// The game's own files: no journal, no temporary file, no snapshot (the
// simulated disk models no folders, so the edit takes none: a warning), no
// node lock.
std::map<std::string, std::string> Lasting(const DiskImage& image) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : image) {
    const std::string u = UpperCaseText(name);
    if (u.ends_with(".$$$") || u == kJournalFile || IsSnapshotName(name)) continue;
    out[u] = bytes;
  }
  return out;
}

class PowerCut : public PlayerTest {
 protected:
  // The edit on the simulated disk; true when the power went.
  bool Edit(TestPlatform& t, CrashFiles& disk) {
    Platform p{disk, t.clock, t.random, t.screen, t.keys};
    try {
      const PlayerRunResult r = RunQzplayer(p, std::vector<std::string>{"delete", "JAILBIRD"}, {});
      EXPECT_EQ(r.Status, 0) << r.Err;
    } catch (const qz::PowerCut&) {
      return true;
    }
    return false;
  }
};

TEST_F(PowerCut, AnywhereInAnEditLeavesTheOldGameOrTheEditedOne) {
  const DiskImage start = tp.Contents();
  uint64_t operations = 0;
  DiskImage edited;
  {
    TestPlatform clean(kJune10);
    for (const auto& [name, bytes] : start) clean.WriteFile(name, bytes);
    CrashFiles disk(*clean.files, start);
    ASSERT_FALSE(Edit(clean, disk));
    operations = disk.OperationCount();
    edited = clean.Contents();
  }
  ASSERT_NE(Lasting(edited), Lasting(start));
  ASSERT_GT(operations, 5u);

  uint64_t images = 0, old = 0, whole = 0;
  for (uint64_t n = 1; n <= operations + 1; ++n) {
    TestPlatform t(kJune10, kFilesOfRepeatedRuns);
    for (const auto& [name, bytes] : start) t.WriteFile(name, bytes);
    CrashFiles disk(*t.files, start);
    disk.CrashAt(n);
    ASSERT_EQ(Edit(t, disk), n <= operations) << n;
    const std::string where =
        "power cut at " + (n <= operations ? disk.Describe(n) : std::string("the end"));
    for (const CrashFiles::Image& image : disk.Images(32, 6, n)) {
      ++images;
      TestPlatform s(FilesIn::Memory);
      for (const auto& [name, bytes] : image.Files) s.WriteFile(name, bytes);
      SettleInterruptedTransaction(*s.files);
      const auto settled = Lasting(s.Contents());
      if (settled == Lasting(start)) {
        ++old;
      } else if (settled == Lasting(edited)) {
        ++whole;
      } else {
        ADD_FAILURE() << where << ": neither the old game nor the edited one\n"
                      << disk.Explain(image);
        return;
      }
    }
  }
  EXPECT_GT(old, 0u);
  EXPECT_GT(whole, 0u);
  std::printf("[ delete ] %llu operations, %llu images: %llu old, %llu edited\n",
              static_cast<unsigned long long>(operations), static_cast<unsigned long long>(images),
              static_cast<unsigned long long>(old), static_cast<unsigned long long>(whole));
}

// Each file operation of the same edit fails once, as on a full disk: the
// run says what it left, and what it says is so once the next program has
// settled the game: nothing changed, or the change kept whole and finished.
TEST_F(PowerCut, EachFailedOperationLeavesWhatTheRunSays) {
  const DiskImage start = tp.Contents();
  uint64_t operations = 0;
  DiskImage edited;
  OperationRange snapshot;
  {
    TestPlatform clean(kJune10);
    for (const auto& [name, bytes] : start) clean.WriteFile(name, bytes);
    FaultyFiles faulty(*clean.files);
    Platform p{faulty, clean.clock, clean.random, clean.screen, clean.keys};
    ASSERT_EQ(RunQzplayer(p, std::vector<std::string>{"delete", "JAILBIRD"}, {}).Status, 0);
    operations = faulty.OperationCount();
    snapshot = SnapshotOperations(faulty.Log());
    edited = clean.Contents();
  }
  ASSERT_TRUE(snapshot.Holds(snapshot.First)) << "the edit took no snapshot";
  int unchanged = 0, kept = 0;
  for (uint64_t n = 1; n <= operations; ++n) {
    // A failure inside the snapshot is a warning, and the snapshot's own
    // tests fail each of its operations.
    if (snapshot.Holds(n)) continue;
    TestPlatform t(kJune10, kFilesOfRepeatedRuns);
    for (const auto& [name, bytes] : start) t.WriteFile(name, bytes);
    FaultyFiles faulty(*t.files);
    faulty.FailAt(n);
    Platform p{faulty, t.clock, t.random, t.screen, t.keys};
    const PlayerRunResult r = RunQzplayer(p, std::vector<std::string>{"delete", "JAILBIRD"}, {});
    SCOPED_TRACE(faulty.Describe(n) + ": " + r.Err);
    SettleInterruptedTransaction(*t.files);
    const auto settled = Lasting(t.Contents());
    if (r.Status == 0) {
      EXPECT_EQ(settled, Lasting(edited));
    } else if (r.Err.find("nothing was changed") != std::string::npos) {
      EXPECT_EQ(r.Status, 101);
      EXPECT_EQ(settled, Lasting(start));
      ++unchanged;
    } else {
      EXPECT_EQ(r.Status, 101);
      EXPECT_TRUE(r.Err.find("the change is kept whole in QZTRANS.JNL") != std::string::npos ||
                  r.Err.find("the change was made") != std::string::npos);
      EXPECT_EQ(settled, Lasting(edited));
      ++kept;
    }
  }
  EXPECT_GT(unchanged, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace qz::testing_player
