/*
 * Checks the log FRONTIER.QZ: appending a line, counting lines and cutting the log to its last 100
 * lines. The first tests fix single rules with small logs built by Numbered. Two file layers then
 * disturb the cut, one by running out of room and one by appending while the cut is under way. The
 * last test compares the cut byte for byte with CutByTextReader, a plain line-by-line model, over
 * hand-made and random logs that place line ends and Ctrl-Z around the block boundaries.
 */
#include "gamedata/frontier_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gamedata/tests/test_support.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

using testing_support::FullDisk;

// Gives back the RunEnd thrown by f; if none comes, the test is marked failed and the returned
// Halt is only a filler.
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
  // The new line takes the place of the Ctrl-Z. Written behind the mark it would lie past the end
  // of the text and not be counted.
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
  // The literals with \x1a are split in two because a hex escape takes in every hex digit that
  // follows: \x1ab would be one escape, not Ctrl-Z and b.
  struct Case {
    std::string bytes;
    int want;
  } cases[] = {
      {"", 0},
      {"a\r\nb\r\n", 2},
      {"a\r\nb", 2},         // a last line without a line end
      {"\r\n\r\n \r\n", 3},  // empty lines and a blank line count
      {"a\nb\n", 2},         // bare line feeds end lines too
      {"a\r\n\x1a"
       "b\r\nc\r\n",
       1},  // the text ends at Ctrl-Z
      {"\x1a"
       "a\r\n",
       0},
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
  // 96 lines and five more make 101, one over the 100 kept. The value returned is the count before
  // the cut.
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
  // With nothing to drop the bytes must stay as they are: the line of 120 is not cut to 80, the
  // last line gets no line end, and the text behind the Ctrl-Z remains.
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
  tp.WriteFile("FRONTIER.QZ",
               Numbered(1, 50) + longLine + std::string(40, 'X') + "\r\n" + Numbered(52, 101));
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
  // 40000 is more than a signed 16-bit count can hold (32767); a wrapped count would be negative
  // and the log would look short enough to leave alone.
  EXPECT_EQ(CutFrontierLog(tp.Get()), 40000);
  std::string want;
  for (int i = 39901; i <= 40000; ++i) want += "n" + std::to_string(i) + "\r\n";
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), want);
}

TEST(FrontierCut, AFailedCutLeavesTheWholeOldLog) {
  TestPlatform tp;
  const std::string old = Numbered(1, 150);
  tp.WriteFile("FRONTIER.QZ", old);
  // The limit of 100 is less than the kept lines take, so the write fails partway. The old log
  // must still be whole then, and the unfinished FRONTIER.$$$ gone.
  FullDisk disk(*tp.files, 100);
  Platform p{disk, tp.clock, tp.random, tp.screen, tp.keys};
  RunEnd e = EndOf([&] { CutFrontierLog(p); });
  EXPECT_EQ(e.Kind, EndKind::RunTimeError);
  EXPECT_EQ(e.Code, 101);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), old);
  EXPECT_FALSE(tp.Has("FRONTIER.$$$"));
}

// Another program appends a line to the log just as the cut begins to write
// the new log.
class AppendDuringTheCut : public FullDisk {
 public:
  // UINT64_MAX as the limit means that room never runs out here; only Open behaves differently
  // from the real files.
  explicit AppendDuringTheCut(Files& real) : FullDisk(real, UINT64_MAX), real_(real) {}
  FileHandle Open(std::string_view n, OpenMode m, uint32_t r, Permissions p) override {
    // Creating any file other than the log marks the moment when the lines are already counted and
    // the new log is about to be written. The late line is added through real_, at the log's
    // present end, and the log is closed again before the cut's own file is opened.
    if (m == OpenMode::CreateTruncate && n != "FRONTIER.QZ") {
      const FileHandle log = real_.Open("FRONTIER.QZ", OpenMode::ReadWrite);
      const std::string late = "late news\r\n";
      real_.Write(log, real_.Length(log),
                  std::span(reinterpret_cast<const uint8_t*>(late.data()), late.size()));
      real_.Close(log);
    }
    return FullDisk::Open(n, m, r, p);
  }

 private:
  Files& real_;
};

TEST(FrontierCut, ALineAppendedWhileTheLogIsCutIsKept) {
  TestPlatform tp;
  tp.WriteFile("FRONTIER.QZ", Numbered(1, 150));
  AppendDuringTheCut files(*tp.files);
  Platform p{files, tp.clock, tp.random, tp.screen, tp.keys};
  // The late line is not in the count of 150 and pushes no kept line out, so the log ends up with
  // 101 lines.
  EXPECT_EQ(CutFrontierLog(p), 150);
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), Numbered(51, 150) + "late news\r\n");
}

// The cut as it was first built, on the text reader: count the lines, skip
// all but the last 100, read each kept line cut to 80 and write it with
// CR LF. Gives the count and the log's bytes afterwards.
struct Cut {
  int64_t Lines;
  std::string After;
};

Cut CutByTextReader(const std::string& bytes) {
  TestPlatform tp;
  tp.WriteFile("LOG.TXT", bytes);
  Files& files = *tp.files;
  int64_t n = 0;
  {
    TextReader in(files, "LOG.TXT");
    while (!in.Eof()) {
      in.SkipLine();
      ++n;
    }
  }
  // A log of 100 lines or fewer keeps its bytes, so the model must not send it through the reader,
  // which would cut lines and change line ends.
  if (n <= 100) return {n, bytes};
  std::string after;
  TextReader in(files, "LOG.TXT");
  for (int64_t dropped = 0; dropped < n - 100 && !in.Eof(); ++dropped) in.SkipLine();
  while (!in.Eof()) after += in.ReadLine(80) + "\r\n";
  return {n, after};
}

// n lines of `width` characters (a running number, then filler) ended by `end`.
std::string Lines(int n, size_t width, const std::string& end = "\r\n", char fill = '.') {
  // Each line is exactly width characters before its end: a short number is filled up, a long one
  // cut, and width 0 gives empty lines. Lines(n, 40) thus takes n * 42 bytes with CR LF, which the
  // boundary cases below count on.
  std::string s;
  for (int i = 1; i <= n; ++i) {
    std::string line = std::to_string(i);
    line.resize(std::max(width, line.size()), fill);
    s += line.substr(0, width) + end;
  }
  return s;
}

// One line of `length` characters and its CR LF: length + 2 bytes.
std::string Pad(size_t length) { return std::string(length, 'p') + "\r\n"; }

TEST(FrontierCut, KeepsExactlyTheLinesTheTextReaderKeeps) {
  const size_t kBlock = kFrontierBlockBytes;
  const std::string l100 = Lines(100, 10), l101 = Lines(101, 10);
  struct Case {
    const char* What;
    std::string Bytes;
  };
  // Offsets count from 0, so kBlock - 1 is the last byte of a block. Pad(kBlock - 1) puts its CR
  // there and its LF first in the next block. Lines(130, 20) takes 130 * 22 bytes, and Pad(kBlock
  // - 130 * 22 - 2) fills the block exactly, so a Ctrl-Z after it opens the second block; with - 3
  // it closes the first. With 50 lines ahead and 99 behind, the padded line is the first one kept.
  // The subtractions are unsigned, so kBlock must be larger than 130 * 22 + 3.
  std::vector<Case> cases = {
      {"CR LF", Lines(150, 30)},
      {"bare LF", Lines(150, 30, "\n")},
      {"mixed line ends and a bare CR inside lines",
       Lines(60, 20, "\n") + Lines(60, 20, "\r\n", '\r') + "a\rb\n"},
      {"CR CR LF keeps one CR", Lines(120, 5, "\r\r\n")},
      {"Ctrl-Z in the middle", Lines(130, 12) + "\x1a" + Lines(50, 12)},
      {"Ctrl-Z in the middle of a line", Lines(130, 12) + "half\x1a" + "rest\r\n"},
      {"Ctrl-Z at the end", Lines(130, 12) + "\x1a"},
      {"Ctrl-Z after a CR", Lines(130, 12) + "last\r\x1a\n"},
      {"Ctrl-Z only", "\x1a" + Lines(200, 3)},
      {"no final line end", Lines(130, 12) + "last"},
      {"a final bare CR", Lines(130, 12) + "last\r"},
      {"lines of 79 to 82 characters",
       Lines(40, 79) + Lines(40, 80) + Lines(40, 81) + Lines(40, 82)},
      {"the 81st character a CR before LF", Lines(110, 80, "\r\r\n")},
      {"the 81st character a bare CR", Lines(110, 80, "\rx\n")},
      {"lines of 300", Lines(130, 300)},
      {"exactly 100 lines", l100},
      {"exactly 101 lines", l101},
      {"100 lines and one without its end", l100 + "x"},
      {"101 lines, bare LF, no final end", Lines(100, 10, "\n") + "x"},
      {"empty lines only", std::string(150, '\n')},
      {"empty lines over two blocks", std::string(2 * kBlock + 5, '\n')},
      {"empty CR LF lines only", Lines(150, 0)},
      {"an empty file", ""},
      // Past one block: line ends, CR LF pairs and Ctrl-Z on the boundary.
      // (The kept lines are copied in blocks counted from where they begin.)
      {"a line across the block boundary", Pad(kBlock - 7) + Lines(200, 40)},
      {"CR and LF on two sides of the boundary", Pad(kBlock - 1) + Lines(150, 40)},
      {"CR and LF on two sides of a boundary of the copy",
       Lines(50, 40) + Pad(kBlock - 1) + Lines(99, 40)},
      {"a bare CR last in a block of the copy",
       Lines(50, 40) + std::string(kBlock - 1, 'q') + "\rX\r\n" + Lines(99, 40)},
      {"the kept lines begin on the boundary",
       Lines(50, 40) + Pad(kBlock - 50 * 42 - 2) + Lines(100, 40)},
      {"the kept lines begin next to the boundary",
       Lines(50, 40) + Pad(kBlock - 50 * 42 - 3) + Lines(100, 40)},
      {"Ctrl-Z first in the second block",
       Lines(130, 20) + Pad(kBlock - 130 * 22 - 2) + "\x1a" + "after"},
      {"Ctrl-Z last in the first block",
       Lines(130, 20) + Pad(kBlock - 130 * 22 - 3) + "\x1a" + Lines(5, 5)},
      {"a file of exactly one block", Lines(130, 20) + Pad(kBlock - 130 * 22 - 2)},
      {"kept lines longer than a block", Lines(120, 10) + Lines(3, 3 * kBlock + 5) + Lines(40, 10)},
      {"kept lines over many blocks", Lines(150, kBlock / 3, "\n")},
      {"dropped lines longer than a block", Lines(3, 2 * kBlock) + Lines(120, 10)},
      {"a hundred thousand short lines", Lines(100000, 6)},
  };
  // And logs drawn at random from line ends, CRs, characters and the
  // occasional Ctrl-Z, up to three blocks long.
  std::mt19937 gen(11);
  for (int k = 0; k < 40; ++k) {
    const size_t size = std::uniform_int_distribution<size_t>(0, 3 * kBlock)(gen);
    const int lineWidth = std::uniform_int_distribution<int>(0, 200)(gen) + 1;
    std::string bytes;
    while (bytes.size() < size) {
      // A larger lineWidth makes line ends rarer and so lines longer; at 1 only LF and CR LF are
      // drawn. The last branch starts at 27, just above Ctrl-Z (26), so that no early Ctrl-Z hides
      // the rest of the log.
      const int r = std::uniform_int_distribution<int>(0, lineWidth)(gen);
      if (r == 0)
        bytes += "\n";
      else if (r == 1)
        bytes += "\r\n";
      else if (r == 2)
        bytes += '\r';
      else if (r % 4 == 0)
        bytes += static_cast<char>('a' + r % 26);
      else
        bytes += static_cast<char>(std::uniform_int_distribution<int>(27, 255)(gen));
    }
    // Every fifth log, eight of the forty, gets one Ctrl-Z at any position, the very start and end
    // included.
    if (k % 5 == 4)
      bytes.insert(std::uniform_int_distribution<size_t>(0, bytes.size())(gen), 1, '\x1a');
    cases.push_back({"drawn at random", bytes});
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message()
                 << "case " << i << ": " << c.What << ", " << c.Bytes.size() << " bytes");
    const Cut want = CutByTextReader(c.Bytes);
    TestPlatform tp;
    tp.WriteFile("FRONTIER.QZ", c.Bytes);
    // CountTextLines is held to the low 16 bits of the count: 100000 lines are expected as -31072.
    // The cut is held to the full number.
    EXPECT_EQ(CountTextLines(tp.Get(), "FRONTIER.QZ"), static_cast<int16_t>(want.Lines));
    EXPECT_EQ(CutFrontierLog(tp.Get()), want.Lines);
    const std::string got = tp.ReadFile("FRONTIER.QZ");
    EXPECT_EQ(got.size(), want.After.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two logs of many blocks.
    EXPECT_TRUE(got == want.After) << "the kept bytes differ";
  }
}

}  // namespace
}  // namespace qz
