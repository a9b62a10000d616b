// TestPlatform's files in a directory and in memory: the helpers that bypass
// the Files seam see the same game as the programs do through it.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "testing/test_platform.h"

namespace qz {
namespace {

class TestPlatformFiles : public ::testing::TestWithParam<FilesIn> {};

TEST_P(TestPlatformFiles, HelpersAndTheSeamSeeOneGame) {
  TestPlatform tp(GetParam());
  EXPECT_EQ(tp.InMemory(), GetParam() == FilesIn::Memory);
  tp.WriteFile("SHIP.QZ", std::string("ship\0data", 9));
  tp.WriteFile("news.txt", "old");

  // What the helpers wrote, the programs read, with any letter case.
  FileHandle h = tp.files->Open("ship.qz", OpenMode::ReadOnly);
  EXPECT_EQ(tp.files->Length(h), 9u);
  tp.files->Close(h);
  // What the programs wrote, the helpers read.
  h = tp.files->Open("Made.QZ", OpenMode::CreateTruncate);
  tp.files->Write(h, 0, Bytes("made"));
  tp.files->Close(h);
  tp.files->Rename("news.txt", "NEWS.OLD");

  const std::map<std::string, std::string> want = {
      {"SHIP.QZ", std::string("ship\0data", 9)}, {"Made.QZ", "made"}, {"NEWS.OLD", "old"}};
  EXPECT_EQ(tp.Contents(), want);
  EXPECT_TRUE(tp.Has("Made.QZ"));
  EXPECT_EQ(tp.ReadFile("Made.QZ"), "made");
  EXPECT_EQ(tp.FindFile("made.qz"), "made");
  EXPECT_EQ(tp.FindFile("news.txt"), std::nullopt);

  tp.RemoveFile("Made.QZ");
  tp.RemoveFile("GONE.QZ");  // none: nothing to do
  EXPECT_FALSE(tp.Has("Made.QZ"));
  EXPECT_FALSE(tp.files->Exists("MADE.QZ"));
  EXPECT_EQ(tp.Contents().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Both, TestPlatformFiles,
                         ::testing::Values(FilesIn::Directory, FilesIn::Memory),
                         [](const ::testing::TestParamInfo<FilesIn>& info) {
                           return info.param == FilesIn::Memory ? "Memory" : "Directory";
                         });

// A platform in memory has no directory a test could reach past it.
TEST(TestPlatformInMemory, HasNoDirectory) {
  TestPlatform tp(FilesIn::Memory);
  EXPECT_THROW((void)tp.Dir(), std::logic_error);
  EXPECT_THROW((void)tp.PathOf("SHIP.QZ"), std::logic_error);
  EXPECT_THROW(tp.OpenDirectoryToEveryone(), std::logic_error);
}

}  // namespace
}  // namespace qz
