// The screen block the screen tests compare: rows as UTF-8, trailing blanks
// cut, one '\n' each; and SameRows, which must fail on any row that differs,
// one more or one fewer, and name it.
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "testing/screen_block.h"

namespace qz {
namespace {

TEST(ScreenBlock, RowsAsUtf8WithoutTrailingBlanks) {
  Screen s;
  s.GotoXY(3, 2);
  s.Write("\xC9\xCD ab  ");
  EXPECT_EQ(ScreenBlock(s, 1, 3), "\n  ╔═ ab\n\n");
  EXPECT_EQ(ScreenBlock(s, 2, 2, 4, 5), "═\n");
}

TEST(ScreenBlock, SameRowsNamesEachRowThatDiffers) {
  EXPECT_TRUE(SameRows("a\n\nc\n", "a\n\nc\n"));
  const ::testing::AssertionResult changed = SameRows("a\nb\nc\n", "a\nB\nc\n");
  EXPECT_FALSE(changed);
  EXPECT_EQ(std::string(changed.message()),
            "the rows differ:\nrow 2\n  shown:    b\n  expected: B\n");
  EXPECT_FALSE(SameRows("a\n\n", "a\n"));
  EXPECT_FALSE(SameRows("a\n", "a\n\n"));
}

}  // namespace
}  // namespace qz
