// A run that fails at any file operation leaves every file whole (old or
// new), leaves no temporary file, and a second run then gives the same
// game as a run that was never interrupted.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "convert/convert_game.h"
#include "convert/testing/game996.h"
#include "testing/fault_injection.h"
#include "testing/temp_dir.h"

namespace qz {
namespace {

using namespace testing996;

// Hundreds of whole conversions, each replacement flushing its file and the
// directory to disk: the game directories go to memory when the machine has a
// tmpfs (on a busy disk the flushes took 17 to 50 s; in memory 1 s).
const bool kDirectoriesInMemory = PutTemporaryDirectoriesInMemory();

const char* const kTemporaryFiles[] = {"NEWBASE.QZ", "NEWUSER.QZ", "NEWFAME.QZ", "NUKEM.NEW"};

// The files of a completed conversion of the fixture game, Nukem aside.
void ExpectCompleted(const std::map<std::string, std::string>& files,
                     const std::map<std::string, std::string>& original) {
  EXPECT_EQ(files.at("BASES.QZ"), ExpectedBasesFile());
  EXPECT_EQ(files.at("USERFILE.QZ"), ExpectedUserFile());
  EXPECT_EQ(files.at("FAME.QZ"), ExpectedFameFile());
  EXPECT_EQ(FreshNukemProblem(files.at("NUKEM.QZ")), "");
  EXPECT_FALSE(files.count("SHIP.QZ"));
  EXPECT_EQ(files.at("TEAMS.QZ"), original.at("TEAMS.QZ"));
  EXPECT_EQ(files.at("PRISON.QZ"), original.at("PRISON.QZ"));
  for (const char* temp : kTemporaryFiles) EXPECT_FALSE(files.count(temp)) << temp;
}

std::optional<RunEnd> RunOn(TestPlatform& tp, Files& files, std::string* warnings = nullptr) {
  Platform p{files, tp.clock, tp.random, tp.screen, tp.keys};
  try {
    ConvertGame(p, warnings);
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

// The number of operations of a whole run, and those of its snapshot.
uint64_t OperationsOfAWholeRun(OperationRange& snapshot) {
  TestPlatform tp;
  WriteGame996(tp);
  FaultyFiles counting(*tp.files);
  EXPECT_FALSE(RunOn(tp, counting).has_value());
  snapshot = SnapshotOperations(counting.Log());
  return counting.OperationCount();
}

// The counting run goes through the real directory; the failing runs keep
// their files where repeated runs do (kFilesOfRepeatedRuns: in memory on
// Windows, where hundreds of runs on the real files under wine took minutes).
TEST(InterruptedRun, AnyFailedOperationLeavesWholeFilesAndARerunFinishes) {
  OperationRange snapshot;
  const uint64_t total = OperationsOfAWholeRun(snapshot);
  ASSERT_GT(total, 150u);
  ASSERT_NE(snapshot.First, 0u) << "no snapshot before the conversion";
  for (uint64_t k = 1; k <= total; ++k) {
    TestPlatform tp(kFilesOfRepeatedRuns);
    WriteGame996(tp);
    const auto original = Snapshot(tp);
    FaultyFiles faulty(*tp.files);
    faulty.FailAt(k, FailureKind::NoSpace);

    std::string warnings;
    const auto end = RunOn(tp, faulty, &warnings);
    const std::string where = faulty.Describe(k);
    if (snapshot.Holds(k)) {
      // The snapshot failed: a warning, and the conversion goes on.
      ASSERT_FALSE(end.has_value()) << where;
      EXPECT_NE(warnings.find("QZCONV: "), std::string::npos) << where;
      ExpectCompleted(Snapshot(tp), original);
      continue;
    }
    ASSERT_TRUE(end.has_value()) << where;
    ASSERT_TRUE(faulty.Failed()) << where;
    EXPECT_EQ(end->Kind, EndKind::RunTimeError) << where;
    EXPECT_EQ(end->Code, kErrDiskWrite) << where;  // the failure itself, reported once

    const auto cut = Snapshot(tp);
    for (const char* temp : kTemporaryFiles) EXPECT_FALSE(cut.count(temp)) << where << ": " << temp;
    EXPECT_TRUE(cut.at("BASES.QZ") == original.at("BASES.QZ") ||
                cut.at("BASES.QZ") == ExpectedBasesFile())
        << where;
    EXPECT_TRUE(cut.at("USERFILE.QZ") == original.at("USERFILE.QZ") ||
                cut.at("USERFILE.QZ") == ExpectedUserFile())
        << where;
    EXPECT_TRUE(cut.at("FAME.QZ") == original.at("FAME.QZ") ||
                cut.at("FAME.QZ") == ExpectedFameFile())
        << where;
    EXPECT_TRUE(cut.at("NUKEM.QZ") == original.at("NUKEM.QZ") ||
                FreshNukemProblem(cut.at("NUKEM.QZ")).empty())
        << where;

    // Only the flush of the directory after the last rename failed: the
    // conversion is complete, and a rerun would find nothing to convert.
    if (k == total) {
      ExpectCompleted(cut, original);
      continue;
    }
    tp.screen.ClrScr();
    const auto rerun = RunOn(tp, *tp.files);
    ASSERT_FALSE(rerun.has_value()) << where << ": rerun ended with " << rerun->Code;
    ExpectCompleted(Snapshot(tp), original);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "after failing operation " << where;
      return;  // one failure point at a time
    }
  }
}

TEST(InterruptedRun, RerunSaysWhichFilesAnEarlierRunConverted) {
  TestPlatform tp;
  WriteGame996(tp);
  const auto original = Snapshot(tp);
  // As left by a run stopped after its users step.
  tp.WriteFile("BASES.QZ", ExpectedBasesFile());
  tp.WriteFile("USERFILE.QZ", ExpectedUserFile());

  ConvertGame(tp.Get());

  ExpectCompleted(Snapshot(tp), original);
  const Screen& s = tp.screen;
  EXPECT_EQ(s.RowUtf8(3), std::string(kBasesLabel) + std::string(kAlreadyConverted));
  EXPECT_EQ(s.RowUtf8(4), "Reading NUKEM.QZ     /  Converting...  [/]");
  EXPECT_EQ(s.RowUtf8(5), std::string(kUsersLabel) + std::string(kAlreadyConverted));
  EXPECT_EQ(s.RowUtf8(7), "Reading FAME.QZ      /  Converting...  [-]");
  EXPECT_EQ(s.RowUtf8(10), "Conversion Completed.");
}

TEST(ShipStep, MissingShipFileIsNotAnError) {
  TestPlatform tp;
  WriteGame996(tp);
  const auto original = Snapshot(tp);
  std::remove(tp.PathOf("SHIP.QZ").c_str());
  ConvertGame(tp.Get());
  ExpectCompleted(Snapshot(tp), original);
}

}  // namespace
}  // namespace qz
