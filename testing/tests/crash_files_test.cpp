// The crash simulator: what it keeps as durable, which disk images a power
// cut leaves, and where the power goes.
#include "testing/crash_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/fault_injection.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The distinct images a cut leaves now, all of them (there are few).
std::set<DiskImage> AllImages(const CrashFiles& disk) {
  std::set<DiskImage> out;
  for (const auto& image : disk.Images(1u << 12, 0, 0)) out.insert(image.Files);
  return out;
}

class CrashFilesTest : public ::testing::Test {
 protected:
  // Writes the start into the real directory and puts the simulator on it.
  CrashFiles& Start(const DiskImage& start) {
    for (const auto& [name, bytes] : start) tp.WriteFile(name, bytes);
    disk = std::make_unique<CrashFiles>(*tp.files, start);
    return *disk;
  }
  DiskImage RealDirectory() const {
    DiskImage out;
    for (const auto& e : std::filesystem::directory_iterator(tp.Dir()))
      out[e.path().filename().string()] = tp.ReadFile(e.path().filename().string());
    return out;
  }
  void WriteAt(const std::string& name, uint64_t offset, const std::string& bytes, bool sync) {
    RecordFile f(*disk, name, 1);
    disk->Write(f.Handle(), offset, Bytes(bytes));
    if (sync) f.Sync();
    f.Close();
  }

  TestPlatform tp;
  std::unique_ptr<CrashFiles> disk;
};

TEST_F(CrashFilesTest, AFlushedWriteStaysAndAnUnflushedOneMayBeLost) {
  CrashFiles& d = Start({{"A.QZ", "old"}, {"B.QZ", "bbb"}});
  WriteAt("A.QZ", 0, "new", /*sync=*/true);
  WriteAt("B.QZ", 0, "BBB", /*sync=*/false);
  EXPECT_EQ(d.PendingChanges(), 1u);
  EXPECT_EQ(d.Live(), RealDirectory());
  EXPECT_EQ(d.Durable(), (DiskImage{{"A.QZ", "new"}, {"B.QZ", "bbb"}}));
  EXPECT_EQ(AllImages(d), (std::set<DiskImage>{{{"A.QZ", "new"}, {"B.QZ", "bbb"}},
                                               {{"A.QZ", "new"}, {"B.QZ", "BBB"}}}));
}

TEST_F(CrashFilesTest, AWriteTearsAtSectorsAndAPartPastTheEndLeavesZerosBefore) {
  CrashFiles& d = Start({{"A.QZ", std::string(1024, 'o')}});
  // Bytes 256 to 1279: the second half of sector 1, all of sector 2 and,
  // past the old end, the first half of sector 3.
  WriteAt("A.QZ", 256, std::string(1024, 'n'), false);
  EXPECT_EQ(d.Combinations(), 8u);
  std::set<DiskImage> expected;
  for (int mask = 0; mask < 8; ++mask) {
    std::string a(1024, 'o');
    if (mask & 1) a.replace(256, 256, std::string(256, 'n'));
    if (mask & 2) a.replace(512, 512, std::string(512, 'n'));
    if (mask & 4) a += std::string(256, 'n');
    expected.insert({{"A.QZ", a}});
  }
  EXPECT_EQ(AllImages(d), expected);

  // A new file's two sectors: the second written alone leaves zeros before it.
  const FileHandle h = d.Open("B.QZ", OpenMode::CreateTruncate);
  d.Write(h, 0, Bytes(std::string(600, 'b')));
  d.Close(h);
  d.SyncDirectory("B.QZ");
  bool holed = false;
  for (const auto& image : d.Images(1u << 10, 0, 0))
    holed = holed || image.Files.at("B.QZ") == std::string(512, '\0') + std::string(88, 'b');
  EXPECT_TRUE(holed);
}

TEST_F(CrashFilesTest, DirectoryChangesStayOnlyOnceTheDirectoryIsFlushed) {
  CrashFiles& d = Start({{"A.QZ", "old"}, {"GONE.QZ", "g"}});
  // A whole-file replacement made without the final flush of the directory,
  // and a removal.
  const FileHandle h = d.Open("A.$$$", OpenMode::CreateTruncate);
  d.Write(h, 0, Bytes("new"));
  d.Sync(h);
  d.Close(h);
  d.Rename("A.$$$", "a.qz");
  d.Remove("GONE.QZ");
  EXPECT_EQ(d.Live(), RealDirectory());
  EXPECT_EQ(d.Live(), (DiskImage{{"A.QZ", "new"}}));  // the old spelling stays
  ASSERT_EQ(d.Renamed().size(), 1u);
  EXPECT_EQ(d.Renamed()[0], (std::pair<std::string, std::string>{"A.QZ", "new"}));
  // Create, rename, delete: each there or not; a rename without its create
  // finds nothing to move.
  EXPECT_EQ(d.Combinations(), 8u);
  for (const DiskImage& image : AllImages(d)) {
    EXPECT_TRUE(image.at("A.QZ") == "old" || image.at("A.QZ") == "new");
    if (image.count("A.$$$")) {
      EXPECT_EQ(image.at("A.$$$"), "new");
    }
  }
  EXPECT_EQ(AllImages(d).size(), 6u);

  d.SyncDirectory("A.QZ");
  EXPECT_EQ(d.PendingChanges(), 0u);
  EXPECT_EQ(AllImages(d), (std::set<DiskImage>{{{"A.QZ", "new"}}}));
}

// A replacement through the file layer: at every operation of it, every
// image a cut leaves holds the old file whole or the new one whole. The same
// steps without the flush of the new file before the rename are caught.
TEST(CrashFilesReplacement, IsOldOrNewWhereverThePowerGoes) {
  const std::string old(700, 'o'), fresh(1500, 'n');
  for (const bool flushFirst : {true, false}) {
    SCOPED_TRACE(flushFirst ? "with the file layer's flushes" : "renamed unflushed");
    bool torn = false;
    uint64_t total = 0;
    for (uint64_t n = 1; total == 0 || n <= total + 1; ++n) {
      TestPlatform tp;
      tp.WriteFile("FAME.QZ", old);
      CrashFiles d(*tp.files, {{"FAME.QZ", old}});
      d.CrashAt(n);
      try {
        if (flushFirst) {
          FileReplacement r(d, "FAME.QZ");
          r.Write(0, Bytes(fresh));
          r.Commit();
        } else {
          const FileHandle h = d.Open("FAME.$$$", OpenMode::CreateTruncate);
          d.Write(h, 0, Bytes(fresh));
          d.Close(h);
          d.Rename("FAME.$$$", "FAME.QZ");
          d.SyncDirectory("FAME.QZ");
        }
      } catch (const PowerCut&) {}
      if (!d.Crashed()) total = d.OperationCount();
      for (const auto& image : d.Images(1u << 10, 0, 0)) {
        const std::string& fame = image.Files.at("FAME.QZ");
        if (fame != old && fame != fresh) torn = true;
        if (flushFirst) {
          EXPECT_TRUE(fame == old || fame == fresh) << d.Describe(n) << "\n" << d.Explain(image);
        }
      }
    }
    EXPECT_GE(total, 5u);
    EXPECT_EQ(torn, !flushFirst);
  }
}

TEST_F(CrashFilesTest, ThePowerGoesAtOperationNWhichIsNotDone) {
  CrashFiles& d = Start({{"A.QZ", "old"}});
  d.CrashAt(3);  // open, write, then the sync
  RecordFile f(d, "A.QZ", 1);
  d.Write(f.Handle(), 0, Bytes("new"));
  EXPECT_THROW(f.Sync(), PowerCut);
  EXPECT_TRUE(d.Crashed());
  EXPECT_EQ(d.OperationCount(), 3u);
  EXPECT_EQ(d.Describe(3), "3 sync A.QZ");
  // Nothing more reaches the directory; the model stays as the cut left it.
  EXPECT_THROW(d.Exists("A.QZ"), PowerCut);
  EXPECT_THROW(d.Remove("A.QZ"), PowerCut);
  EXPECT_TRUE(tp.Has("A.QZ"));
  EXPECT_EQ(d.OperationCount(), 3u);
  EXPECT_EQ(d.Durable(), (DiskImage{{"A.QZ", "old"}}));
  EXPECT_EQ(d.Live(), (DiskImage{{"A.QZ", "new"}}));
}

// The crash model and the fault injector tell one replacement's operations
// in the same words; the crash model alone tells a directory's flush apart.
TEST_F(CrashFilesTest, ItsLogNamesEachOperationAsTheFaultInjectorsDoes) {
  const auto replace = [](Files& files) {
    FileReplacement r(files, "FAME.QZ");
    r.Write(0, Bytes("new"));
    r.Commit();
  };
  replace(Start({{"FAME.QZ", "old"}}));
  TestPlatform other;
  other.WriteFile("FAME.QZ", "old");
  FaultyFiles faulty(*other.files);
  replace(faulty);
  EXPECT_EQ(disk->LogText(),
            "1 open FAME.QZ\n2 create FAME.$$$\n3 write FAME.$$$\n4 sync FAME.$$$\n"
            "5 carry-owner-and-mode FAME.$$$\n6 close FAME.$$$\n7 rename FAME.$$$\n"
            "8 sync-directory FAME.QZ\n");
  std::string told = faulty.LogText();
  const std::string lastSync = "8 sync FAME.QZ\n";
  ASSERT_TRUE(told.ends_with(lastSync)) << told;
  told.replace(told.size() - lastSync.size(), lastSync.size(), "8 sync-directory FAME.QZ\n");
  EXPECT_EQ(disk->LogText(), told);
}

TEST_F(CrashFilesTest, ManyChangesGiveAFixedDrawBeginningWithNothingAndEverything) {
  CrashFiles& d = Start({{"A.QZ", std::string(4096, 'o')}});
  for (int i = 0; i < 8; ++i)
    WriteAt("A.QZ", uint64_t(i) * 500, std::string(600, char('a' + i)), false);
  ASSERT_GT(d.Combinations(), 1000u);
  const auto first = d.Images(100, 6, 42);
  const auto again = d.Images(100, 6, 42);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0].Files, d.Durable());
  EXPECT_EQ(first[1].Files, d.Live());
  std::set<DiskImage> distinct;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].Files, again[i].Files);
    distinct.insert(first[i].Files);
  }
  EXPECT_GT(distinct.size(), 3u);
  EXPECT_NE(d.Images(100, 6, 43)[2].Files, first[2].Files);
}

}  // namespace
}  // namespace qz
