// The backends' table of open files: which slot a new handle takes, what a
// closed one still answers, and that each system handle is given back to be
// closed exactly once.
#include "platform/handle_table.h"

#include <vector>

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(HandleTableTest, AClosedSlotIsTakenAgainAndAnswersNoMore) {
  HandleTable<int> table;
  const FileHandle a = table.Add(10, "A.QZ", 1);
  const FileHandle b = table.Add(11, "USERFILE.QZ", 100);
  const FileHandle c = table.Add(12, "C.QZ", 1);
  EXPECT_EQ(a.Id, 0);
  EXPECT_EQ(b.Id, 1);
  EXPECT_EQ(c.Id, 2);

  const auto released = table.Release(b);
  ASSERT_TRUE(released);
  EXPECT_EQ(released->Handle, 11);
  EXPECT_EQ(released->Name, "USERFILE.QZ");
  EXPECT_FALSE(table.Release(b)) << "a handle closed twice gives its system handle once";
  EXPECT_EQ(table.Find(b), nullptr);
  EXPECT_EQ(table.NameOf(b), "");
  EXPECT_EQ(table.PlaceOf(b, FileOp::Write, 700).Segment, 4);  // no name: file code 0
  EXPECT_EQ(table.PlaceOf(b, FileOp::Write, 700).Offset, 0);

  const FileHandle d = table.Add(13, "D.QZ", 1);
  EXPECT_EQ(d.Id, 1) << "the lowest closed slot is taken first";
  ASSERT_NE(table.Find(d), nullptr);
  EXPECT_EQ(table.Find(d)->Handle, 13);
  EXPECT_EQ(table.NameOf(c), "C.QZ");
  EXPECT_EQ(table.Find(FileHandle{-1}), nullptr);
  EXPECT_EQ(table.Find(FileHandle{3}), nullptr);
}

TEST(HandleTableTest, PlacesCountRecordsOfTheSizeTheFileWasOpenedWith) {
  HandleTable<int> table;
  const FileHandle users = table.Add(3, "USERFILE.QZ", 100);
  const FileHandle bytes = table.Add(4, "ITEMS.QZ", 0);  // 0 counts bytes, as 1 does
  EXPECT_EQ(table.PlaceOf(users, FileOp::Read, 250).Segment, 15 * 256 + 3);
  EXPECT_EQ(table.PlaceOf(users, FileOp::Read, 250).Offset, 2);
  EXPECT_EQ(table.PlaceOf(users, FileOp::Read, 299).Offset, 2);
  EXPECT_EQ(table.PlaceOf(users, FileOp::Read, 300).Offset, 3);
  EXPECT_EQ(table.PlaceOf(bytes, FileOp::Write, 250).Segment, 7 * 256 + 4);
  EXPECT_EQ(table.PlaceOf(bytes, FileOp::Write, 250).Offset, 250);
}

TEST(HandleTableTest, CloseAllClosesEachOpenHandleOnceAndForgetsThem) {
  HandleTable<int> table;
  const FileHandle a = table.Add(20, "A.QZ", 1);
  const FileHandle b = table.Add(21, "B.QZ", 1);
  (void)table.Add(22, "C.QZ", 1);
  (void)table.Release(b);  // closed by its owner already
  EXPECT_EQ(table.OpenCount(), 2u);
  std::vector<int> closed;
  table.CloseAll([&](int fd) { closed.push_back(fd); });
  EXPECT_EQ(closed, (std::vector<int>{20, 22}));
  EXPECT_EQ(table.Find(a), nullptr);
  EXPECT_EQ(table.OpenCount(), 0u);
  EXPECT_EQ(table.Add(23, "D.QZ", 1).Id, 0);
}

}  // namespace
}  // namespace qz
