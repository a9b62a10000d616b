// FaultyFiles: fails exactly the chosen operation, as the real directory
// would, and lets a test fail every operation of a procedure in turn.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fault_injection.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// A small procedure touching every kind of operation: replaces FAME.QZ,
// appends to the news log and reads a record back.
void Procedure(Files& files) {
  {
    FileReplacement r(files, "FAME.QZ", 4);
    r.Write(0, Bytes("NEW1NEW2"));
    r.Commit();
  }
  TextWriter log = TextWriter::Append(files, "FRONTIER.QZ");
  log.WriteLine("a line");
  log.Close();
  RecordFile f(files, "FAME.QZ", 4);
  std::vector<uint8_t> rec(4);
  f.Read(1, rec);
  f.Close();
}

class FaultyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tp.WriteFile("fame.qz", "OLD1OLD2");
    tp.WriteFile("frontier.qz", "news\r\n\x1a");
  }
  TestPlatform tp;
};

TEST_F(FaultyFilesTest, CountsAndLogsEveryOperationButExistsAndCloseQuietly) {
  FaultyFiles faulty(*tp.files);
  Procedure(faulty);
  const std::vector<std::pair<FileOp, std::string>> expected = {
      {FileOp::Open, "FAME.QZ"},  // may the old file be overwritten?
      {FileOp::Create, "FAME.$$$"},   {FileOp::Write, "FAME.$$$"},
      {FileOp::Sync, "FAME.$$$"},     {FileOp::Permissions, "FAME.$$$"},
      {FileOp::Close, "FAME.$$$"},    {FileOp::Rename, "FAME.$$$"},
      {FileOp::Sync, "FAME.QZ"},  // the directory, under the new name
      {FileOp::Open, "FRONTIER.QZ"},  {FileOp::Length, "FRONTIER.QZ"},
      {FileOp::Read, "FRONTIER.QZ"},  {FileOp::Truncate, "FRONTIER.QZ"},
      {FileOp::Write, "FRONTIER.QZ"}, {FileOp::Close, "FRONTIER.QZ"},
      {FileOp::Open, "FAME.QZ"},      {FileOp::Read, "FAME.QZ"},
      {FileOp::Close, "FAME.QZ"},
  };
  ASSERT_EQ(faulty.OperationCount(), expected.size()) << faulty.LogText();
  ASSERT_EQ(faulty.Log().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(faulty.Log()[i].Kind, expected[i].first) << faulty.Describe(i + 1);
    EXPECT_EQ(faulty.Log()[i].Name, expected[i].second) << faulty.Describe(i + 1);
  }
  EXPECT_EQ(faulty.Describe(3), "3 write FAME.$$$");
  EXPECT_FALSE(faulty.Failed());
  EXPECT_EQ(tp.ReadFile("fame.qz"), "NEW1NEW2");
}

TEST_F(FaultyFilesTest, FailsExactlyOperationNWithTheRealCodeAndPlace) {
  struct Case {
    uint64_t N;
    FailureKind Err;
    uint16_t Code;
    uint16_t Segment;
    uint16_t Offset;
  };
  const Case cases[] = {
      {1, FailureKind::AccessDenied, 5, 4 * 256 + 1, 0},  // the old FAME.QZ may not be overwritten
      {2, FailureKind::NoSpace, 101, 40 * 256 + 2, 0},    // creating the temp
      {3, FailureKind::NoSpace, 101, 40 * 256 + 4, 0},    // writing it, record 0
      {4, FailureKind::IoError, 154, 40 * 256 + 9, 0},
      {7, FailureKind::AccessDenied, 5, 40 * 256 + 7, 0},
      {8, FailureKind::IoError, 154, 4 * 256 + 9, 0},  // flushing the directory, as FAME.QZ
      {9, FailureKind::NotFound, 2, 5 * 256 + 1, 0},
      {13, FailureKind::ReadOnly, 150, 5 * 256 + 4, 6},  // byte 6, where the Ctrl-Z was
      {16, FailureKind::IoError, 154, 4 * 256 + 3, 1},   // record 1 of FAME.QZ
      {17, FailureKind::NoSpace, 101, 4 * 256 + 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "operation " << c.N);
    SetUp();
    FaultyFiles faulty(*tp.files);
    faulty.FailAt(c.N, c.Err);
    auto end = EndOf([&] { Procedure(faulty); });
    ASSERT_TRUE(end);
    EXPECT_TRUE(faulty.Failed());
    // Nothing but the abandoned temp's removal ran after the failure.
    ASSERT_GE(faulty.OperationCount(), c.N);
    for (uint64_t i = c.N; i < faulty.OperationCount(); ++i) {
      EXPECT_EQ(faulty.Log()[i].Kind, FileOp::Delete) << faulty.LogText();
      EXPECT_EQ(faulty.Log()[i].Name, "FAME.$$$") << faulty.LogText();
    }
    EXPECT_EQ(end->Kind, EndKind::RunTimeError);
    EXPECT_EQ(end->Code, c.Code);
    EXPECT_EQ(end->Place.Segment, c.Segment);
    EXPECT_EQ(end->Place.Offset, c.Offset);
  }
}

TEST_F(FaultyFilesTest, FailedWriteWritesNothing) {
  FaultyFiles faulty(*tp.files);
  RecordFile f(faulty, "FAME.QZ", 4);
  faulty.FailAt(faulty.OperationCount() + 1);
  EXPECT_TRUE(EndOf([&] { f.Write(0, Bytes("XXXX")); }));
  EXPECT_EQ(tp.ReadFile("fame.qz"), "OLD1OLD2");
  f.Write(1, Bytes("YYYY"));  // only the chosen operation fails
  f.Close();
  EXPECT_EQ(tp.ReadFile("fame.qz"), "OLD1YYYY");
}

TEST_F(FaultyFilesTest, NeverFailsWhenNIsZeroOrBeyondTheRun) {
  for (uint64_t n : {uint64_t{0}, uint64_t{1000}}) {
    SetUp();
    FaultyFiles faulty(*tp.files);
    faulty.FailAt(n);
    EXPECT_FALSE(EndOf([&] { Procedure(faulty); }));
    EXPECT_FALSE(faulty.Failed());
  }
}

// Every failure point of the procedure: the data file holds either all of
// its old or all of its new content, no temporary file is left, no
// descriptor leaks, and the log is never left with a line cut short.
TEST_F(FaultyFilesTest, EveryFailurePointLeavesWholeFiles) {
  FaultyFiles counting(*tp.files);
  Procedure(counting);
  const uint64_t total = counting.OperationCount();
  for (uint64_t n = 1; n <= total; ++n) {
    SCOPED_TRACE(counting.Describe(n));
    SetUp();
    auto real = MakeSystemFiles(tp.Dir());  // fresh handles each round
    FaultyFiles faulty(*real);
    faulty.FailAt(n);
    ASSERT_TRUE(EndOf([&] { Procedure(faulty); }));
    const std::string fame = tp.ReadFile("fame.qz");
    EXPECT_TRUE(fame == "OLD1OLD2" || fame == "NEW1NEW2") << fame;
    EXPECT_FALSE(tp.Has("FAME.$$$"));
    const std::string news = tp.ReadFile("frontier.qz");
    EXPECT_TRUE(news == "news\r\n\x1a" || news == "news\r\n" || news == "news\r\na line\r\n")
        << news;
    // Every handle was closed on the way out: a new open gets slot 0.
    const FileHandle h = real->Open("FAME.QZ", OpenMode::ReadOnly);
    EXPECT_EQ(h.Id, 0);
    real->Close(h);
  }
}

}  // namespace
}  // namespace qz
