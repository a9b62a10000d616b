#include "gamedata/frontier_log.h"

#include <gtest/gtest.h>

#include <string>

#include "gamedata/tests/test_support.h"
#include "platform/testing.h"

namespace qz {
namespace {

using testing_support::FullDisk;

template <typename F>
RunEnd EndOf(F&& f) {
  try {
    f();
  } catch (const RunEnd& e) {
    return e;
  }
  ADD_FAILURE() << "the run did not end";
  return RunEnd{EndKind::Halt, 0xFFFF, {}, {}};
}

// Lines "line 1" to "line n" (from `from`), each with CR LF.
std::string Numbered(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

TEST(FrontierAppend, CreatesAMissingLogThenAppends) {
  TestPlatform tp;
  AppendFrontierLine(tp.Get(), " ");
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), " \r\n");
  AppendFrontierLine(tp.Get(), "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR");
  AppendFrontierLine(tp.Get(), "");
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"),
            " \r\n  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR\r\n\r\n");
}

TEST(FrontierAppend, CutsALongTextTo80) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", "old\r\n");
  std::string text(80, 'a');
  text += std::string(10, 'b');
  AppendFrontierLine(tp.Get(), text);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "old\r\n" + std::string(80, 'a') + "\r\n");
}

TEST(FrontierAppend, WritesPastAnEndOfTextMark) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", "old\r\n\x1a");
  AppendFrontierLine(tp.Get(), "new");
  EXPECT_EQ(CountTextLines(tp.Get(), "FRONTIER.QZ"), 2);  // the new line is not hidden
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "old\r\nnew\r\n");
}

TEST(FrontierAppend, AFullDiskEndsTheRun) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", "old\r\n");
  FullDisk disk(*tp.files, 0);
  Platform p{disk, tp.clock, tp.random, tp.screen, tp.keys};
  RunEnd e = EndOf([&] { AppendFrontierLine(p, "news"); });
  EXPECT_EQ(e.Kind, EndKind::RunTimeError);
  EXPECT_EQ(e.Code, 101);
}

TEST(CountTextLines, CountsDosTextLines) {
  struct Case {
    std::string bytes;
    int want;
  } cases[] = {
      {"", 0},
      {"a\r\nb\r\n", 2},
      {"a\r\nb", 2},              // a last line without a line end
      {"\r\n\r\n \r\n", 3},       // empty lines and a blank line count
      {"a\nb\n", 2},              // bare line feeds end lines too
      {"a\r\n\x1a" "b\r\nc\r\n", 1},  // the text ends at Ctrl-Z
      {"\x1a" "a\r\n", 0},
      {std::string(300, 'x') + "\r\ny\r\n", 2},  // a long line is one line
  };
  for (const auto& c : cases) {
    TestPlatform tp;
    tp.WriteFile("T.TXT", c.bytes);
    EXPECT_EQ(CountTextLines(tp.Get(), "T.TXT"), c.want) << '"' << c.bytes << '"';
  }
}

TEST(CountTextLines, AMissingFileIsRunTimeError2) {
  TestPlatform tp;
  RunEnd e = EndOf([&] { CountTextLines(tp.Get(), "NOFILE.TXT"); });
  EXPECT_EQ(e.Kind, EndKind::RunTimeError);
  EXPECT_EQ(e.Code, 2);
}

TEST(FrontierCut, ADailyRunOn96LinesDropsTheFirstLine) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", Numbered(1, 96));
  for (int i = 97; i <= 101; ++i) AppendFrontierLine(tp.Get(), "line " + std::to_string(i));
  EXPECT_EQ(CutFrontierLog(tp.Get()), 101);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), Numbered(2, 101));
  EXPECT_FALSE(tp.Has("FRONTIER.$$$"));
}

TEST(FrontierCut, AHundredLinesOrFewerAreLeftByteForByte) {
  const std::string longLine(120, 'L');
  struct Case {
    std::string bytes;
    int64_t count;
  } cases[] = {
      {Numbered(1, 99) + longLine + "\r\n", 100},
      {Numbered(1, 99) + "no line end", 100},
      {Numbered(1, 100) + "\x1a" + Numbered(101, 150), 100},
      {"", 0},
  };
  for (const auto& c : cases) {
    TestPlatform tp;
    tp.WriteFile("FRONTIER.QZ", c.bytes);
    EXPECT_EQ(CutFrontierLog(tp.Get()), c.count);
    EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), c.bytes);
  }
}

TEST(FrontierCut, KeptLinesAreCutTo80) {
  TestPlatform tp;
  const std::string longLine(80, 'L');
  tp.WriteFile("FRONTIER.QZ", Numbered(1, 50) + longLine + std::string(40, 'X') + "\r\n" + Numbered(52, 101));
  EXPECT_EQ(CutFrontierLog(tp.Get()), 101);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), Numbered(2, 50) + longLine + "\r\n" + Numbered(52, 101));
}

TEST(FrontierCut, TheTextEndsAtCtrlZAndALastLineGetsItsLineEnd) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", Numbered(1, 104) + "last" + "\x1a" + "rubbish\r\n");
  EXPECT_EQ(CutFrontierLog(tp.Get()), 105);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), Numbered(6, 104) + "last\r\n");
}

TEST(FrontierCut, EmptyAndBlankLinesAreLinesLikeAnyOther) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", "\r\n \r\n" + Numbered(3, 100) + " \r\n\r\n");
  EXPECT_EQ(CutFrontierLog(tp.Get()), 102);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), Numbered(3, 100) + " \r\n\r\n");
}

TEST(FrontierCut, ALogBeyondSixteenBitsIsCutToo) {
  TestPlatform tp;
  std::string big;
  for (int i = 1; i <= 40000; ++i) big += "n" + std::to_string(i) + "\r\n";
  tp.WriteFile("FRONTIER.QZ", big);
  EXPECT_EQ(CutFrontierLog(tp.Get()), 40000);
  std::string want;
  for (int i = 39901; i <= 40000; ++i) want += "n" + std::to_string(i) + "\r\n";
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), want);
}

TEST(FrontierCut, AFailedCutLeavesTheWholeOldLog) {
  TestPlatform tp;
  const std::string old = Numbered(1, 150);
  tp.WriteFile("FRONTIER.QZ", old);
  FullDisk disk(*tp.files, 100);
  Platform p{disk, tp.clock, tp.random, tp.screen, tp.keys};
  RunEnd e = EndOf([&] { CutFrontierLog(p); });
  EXPECT_EQ(e.Kind, EndKind::RunTimeError);
  EXPECT_EQ(e.Code, 101);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), old);
  EXPECT_FALSE(tp.Has("FRONTIER.$$$"));
}

}  // namespace
}  // namespace qz
