// The maintenance program's halts for what it reads: the configuration (1 to
// 4), the clock (6) and the prison's cell (28).
#include "maint/checked_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_platform.h"

namespace qz {
namespace {

// Runs `f` and hands back the RunEnd it throws. ADD_FAILURE is used because FAIL() can't return a
// value; the code 0xFFFF matches no halt expected here, so the caller's own check fails too.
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

// Every line gets a CR LF, the last one included.
std::string Dos(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// ---- the configuration ----

std::vector<std::string> GoodLines() {
  // Index i is line i + 1 of the file: the three numbers are at indexes 1, 4 and 6. The two paths
  // are in lower case so that a test can see them upper-cased. Tests change single entries of this
  // list, so its order matters.
  return {"D", "4", "ZZEXON", "ZZEXLIA", "30", "ZAVERUS",    "32",
          "N", "N", "SYSOP",  "UNKNOWN", "0",  "topten.bul", "c:\\bbs\\ascii.bul"};
}

// The last check makes sure that the failed read did not create the file.
TEST(CheckedReader, AMissingFileIsHalt1) {
  TestPlatform tp;
  RunEnd e = EndOf([&] { ReadConfigChecked(tp.Get()); });
  EXPECT_EQ(e.Kind, EndKind::Halt);
  EXPECT_EQ(e.Code, 1);
  EXPECT_FALSE(tp.Has("QZCONFIG.DAT"));
}

TEST(CheckedReader, MalformedNumbersHaltInLineOrder) {
  struct Case {
    int line;  // 1-based
    std::string text;
    uint16_t halt;
  } cases[] = {
      {2, "", 2},   {2, "4 hours", 2}, {2, "4 ", 2}, {2, "four", 2}, {5, "", 3},
      {5, "3O", 3}, {7, "", 4},        {7, "$", 4},  {7, "70.5", 4},
  };
  for (const auto& c : cases) {
    TestPlatform tp;
    auto lines = GoodLines();
    lines[c.line - 1] = c.text;
    tp.WriteFile("QZCONFIG.DAT", Dos(lines));
    RunEnd e = EndOf([&] { ReadConfigChecked(tp.Get()); });
    EXPECT_EQ(e.Kind, EndKind::Halt) << c.text;
    EXPECT_EQ(e.Code, c.halt) << "line " << c.line << " \"" << c.text << '"';
  }
  // Two bad lines: the first in line order decides.
  TestPlatform tp;
  auto lines = GoodLines();
  lines[4] = "x";
  lines[6] = "y";
  tp.WriteFile("QZCONFIG.DAT", Dos(lines));
  EXPECT_EQ(EndOf([&] { ReadConfigChecked(tp.Get()); }).Code, 3);
}

TEST(CheckedReader, ReadsAGoodFile) {
  TestPlatform tp;
  auto lines = GoodLines();
  // Leading blanks and a minus sign are accepted, unlike the trailing blank that halts the run.
  lines[1] = "  -5";
  lines[6] = "300";
  lines[8] = "Y";
  tp.WriteFile("QZCONFIG.DAT", Dos(lines));
  MaintConfig c = ReadConfigChecked(tp.Get());
  EXPECT_TRUE(c.DirectVideo);
  EXPECT_EQ(c.HoursBetweenCalls, -5);
  EXPECT_EQ(c.SysopHandle, "ZZEXON");
  EXPECT_EQ(c.ComplexName, "ZZEXLIA");
  EXPECT_EQ(c.MinutesPerPlayer, 30);
  EXPECT_EQ(c.MapBaseName, "ZAVERUS");
  EXPECT_EQ(c.CombatDelay, 44);  // 300 modulo 256
  EXPECT_FALSE(c.FossilDriver);
  EXPECT_TRUE(c.MultiNode);
  EXPECT_EQ(c.SysopRealName, "SYSOP");
  EXPECT_EQ(c.ColorTopTenPath, "TOPTEN.BUL");
  EXPECT_EQ(c.AsciiTopTenPath, "C:\\BBS\\ASCII.BUL");
}

// Only a capital "B" alone turns direct video off, and only a capital "Y" alone turns a flag on.
// Anything else, such as "b", "B " or an empty line, falls to the other setting without a halt.
TEST(CheckedReader, OnlyTheExactTextsSwitchVideoAndFlags) {
  struct Case {
    std::string line1, line8, line9;
    bool direct, fossil, multi;
  } cases[] = {
      {"B", "Y", "Y", false, true, true},      {"b", "y", "y", true, false, false},
      {"B ", "Yes", "Y ", true, false, false}, {"D", "N", "", true, false, false},
      {"", "YY", "N", true, false, false},
  };
  for (const auto& c : cases) {
    TestPlatform tp;
    auto lines = GoodLines();
    lines[0] = c.line1;
    lines[7] = c.line8;
    lines[8] = c.line9;
    tp.WriteFile("QZCONFIG.DAT", Dos(lines));
    // The screen starts with the opposite setting, so the check below passes only if the read
    // itself switched it.
    tp.screen.SetDirectVideo(!c.direct);
    MaintConfig m = ReadConfigChecked(tp.Get());
    EXPECT_EQ(m.DirectVideo, c.direct) << '"' << c.line1 << '"';
    EXPECT_EQ(tp.screen.DirectVideo(), c.direct) << '"' << c.line1 << '"';
    EXPECT_EQ(m.FossilDriver, c.fossil) << '"' << c.line8 << '"';
    EXPECT_EQ(m.MultiNode, c.multi) << '"' << c.line9 << '"';
  }
}

TEST(CheckedReader, CutsEachLineToItsWidth) {
  TestPlatform tp;
  auto lines = GoodLines();
  lines[2] = std::string(30, 'h');
  lines[5] = "VERYLONGMAP";
  lines[9] = std::string(21, 'R');
  lines[12] = std::string(85, 'c');
  tp.WriteFile("QZCONFIG.DAT", Dos(lines));
  MaintConfig c = ReadConfigChecked(tp.Get());
  EXPECT_EQ(c.SysopHandle, std::string(20, 'h'));  // not upper-cased
  EXPECT_EQ(c.MapBaseName, "VERYLONG");
  EXPECT_EQ(c.SysopRealName, std::string(20, 'R'));
  EXPECT_EQ(c.ColorTopTenPath, std::string(80, 'C'));
  EXPECT_EQ(c.AsciiTopTenPath, "C:\\BBS\\ASCII.BUL");
}

TEST(CheckedReader, ATenLineFilePassesWithEmptyTopTenPaths) {
  TestPlatform tp;
  auto lines = GoodLines();
  lines.resize(10);
  tp.WriteFile("QZCONFIG.DAT", Dos(lines));
  MaintConfig c = ReadConfigChecked(tp.Get());
  EXPECT_EQ(c.SysopRealName, "SYSOP");
  EXPECT_EQ(c.ColorTopTenPath, "");
  EXPECT_EQ(c.AsciiTopTenPath, "");
}

// ---- the clock ----

TEST(CheckedClock, DatesBefore1990EndTheRunWithHalt6) {
  // The year, month and day go into fields 5 to 7 of the test clock. The year 2080 must end the
  // run with the same halt as the early ones.
  struct Case {
    uint16_t y, m, d;
  } cases[] = {{1989, 12, 31}, {1980, 1, 1}, {1900, 1, 1}, {1800, 6, 1}, {2080, 1, 1}};
  for (const auto& c : cases) {
    TestPlatform tp({0, 0, 0, 0, c.y, c.m, c.d, 0});
    Calendar cal;
    RunEnd e = EndOf([&] { ReadClockChecked(tp.Get(), cal); });
    EXPECT_EQ(e.Kind, EndKind::Halt) << c.y;
    EXPECT_EQ(e.Code, 6) << c.y;
  }
  TestPlatform tp({9, 5, 0, 0, 1992, 3, 1, 0});
  Calendar cal;
  ReadClockChecked(tp.Get(), cal);
  // 1990 and 1991 give 730 days, January 31 and the leap February 29, so 1 March 1992 is day 790,
  // counted from 1 January 1990 as day 0.
  EXPECT_EQ(cal.Today, 790);
}

// ---- the prison ----

TEST(CheckedPrison, NoPrisonIsHalt28) {
  // The grid is first filled with one code that is not the prison's, so the search finds nothing.
  // Then a single cell is changed; its x and y differ, so swapped coordinates would be noticed.
  MapGrid g;
  for (auto& column : g.Cells) column.fill(12);
  uint8_t px = 0, py = 0;
  RunEnd end = EndOf([&] { FindPrisonCellChecked(g, px, py); });
  EXPECT_EQ(end.Kind, EndKind::Halt);
  EXPECT_EQ(end.Code, 28);
  g.At(4, 5) = kPrisonCode;
  FindPrisonCellChecked(g, px, py);
  EXPECT_EQ(px, 4);
  EXPECT_EQ(py, 5);
}

}  // namespace
}  // namespace qz
