/*
 * Runs the console toolkit's drawing functions on a Screen and checks the characters, attribute
 * bytes, window and cursor they leave behind. An attribute byte holds the foreground in bits 0 to
 * 3, the background in bits 4 to 6 and blinking in bit 7. At and RowText read by screen position,
 * whereas WhereX, WhereY and the spinner slots count from the current window's corner, so some
 * checks convert between the two. The frame tests start from a screen full of dots, which shows
 * what a frame overwrites; the colour and spinner tests begin with a new Screen.
 */
#include "console/toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/screen_block.h"

namespace qz {
namespace {

uint8_t Fg(const Screen& s) { return s.TextAttr() & 0x0F; }
// The mask 0x07 leaves out the blink bit: 0x95 gives 1, not 9.
uint8_t Bg(const Screen& s) { return (s.TextAttr() >> 4) & 0x07; }

TEST(ColourCodes, ForegroundByCode) {
  struct Case {
    std::string code;
    int want;  // -1: unchanged
  };
  // A wanted value is the code's place in the toolkit's colour table. Codes are cut to two
  // characters and compared with case, so "LCX" counts as "LC", while "lc" and "Bl" match nothing.
  const std::vector<Case> cases = {
      {"BL", 0},  {"B", 1},   {"G", 2},   {"C", 3},    {"R", 4},    {"M", 5},
      {"BR", 6},  {"GR", 7},  {"DG", 8},  {"LB", 9},   {"LG", 10},  {"LC", 11},
      {"LR", 12}, {"LM", 13}, {"Y", 14},  {"W", 15},   {"LCX", 11}, {"lc", -1},
      {"", -1},   {"X", -1},  {"Bl", -1}, {"BLUE", 0},  // cut to "BL"
  };
  for (const Case& c : cases) {
    Screen s;
    // Magenta (5) with blink (0x80) on blue (1 in the high half) makes 0x95, the value an unknown
    // code must leave in place.
    s.TextColor(kMagenta + kBlink);
    s.TextBackground(kBlue);
    SetForegroundByCode(s, c.code);
    if (c.want < 0) {
      EXPECT_EQ(s.TextAttr(), 0x95) << c.code;  // nothing changed, blink kept
    } else {
      EXPECT_EQ(Fg(s), c.want) << c.code;
      EXPECT_EQ(s.TextAttr() & 0x80, 0) << c.code << ": set without blinking";
      EXPECT_EQ(Bg(s), kBlue) << c.code;
    }
  }
}

TEST(ColourCodes, BackgroundByCodeTakesOnlyTheFirstEight) {
  struct Case {
    std::string code;
    int want;
  };
  // "DG" has number 8, the first that does not fit the three background bits, so it is refused
  // like "Y" and "W". "GRey" is cut to "GR" before its lower-case letters could matter.
  const std::vector<Case> cases = {{"BL", 0},   {"B", 1},  {"C", 3},   {"BR", 6}, {"GR", 7},
                                   {"GRey", 7}, {"Y", -1}, {"DG", -1}, {"W", -1}, {"r", -1}};
  for (const Case& c : cases) {
    Screen s;
    s.TextColor(kYellow);
    s.TextBackground(kRed);
    SetBackgroundByCode(s, c.code);
    // Red is the background set before the call, so it stands for "unchanged" here.
    EXPECT_EQ(Bg(s), c.want < 0 ? kRed : c.want) << c.code;
    EXPECT_EQ(Fg(s), kYellow) << c.code;
  }
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Something to see what is and is not touched.
    for (int i = 0; i < 24; ++i) s.WriteLn(std::string(79, '.'));
    // The 25th row is written without a line end, which would scroll the first row away. Column 80
    // stays blank, so the expected pictures are 79 dots wide.
    s.Write(std::string(79, '.'));
  }
  // Columns are those of the screen, both ends included, whatever window is open.
  std::string Row(int y, int x1, int x2) const { return s.RowText(y, x1, x2); }
  Screen s;
};

TEST_F(Frames, AFrameCoversX1ToX2AndY1ToY2LessOne) {
  DrawFramedWindow(s, 4, 2, 76, 20, "LM", "B");
  // The frame from column 4 to 76 and row 2 to 19, cleared inside; row 20 and
  // everything around keep what they showed.
  const std::string_view screen =
      R"screen(...............................................................................
...╔═══════════════════════════════════════════════════════════════════════╗...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...║                                                                       ║...
...╚═══════════════════════════════════════════════════════════════════════╝...
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
)screen";
  EXPECT_TRUE(SameRows(ScreenBlock(s), screen));
  // Only the colour of column 5 is sampled, once per inside row; the picture above has already
  // checked the characters.
  for (int y = 3; y <= 18; ++y)
    EXPECT_EQ(s.At(5, y).Attr >> 4, kBlue) << y;  // the cleared inside in blue
  EXPECT_EQ(s.At(4, 3).Attr, 0x1D);               // the frame in light magenta on blue
  // The window left open is one row taller than the frame: it reaches row 20, while the bottom
  // edge stands on row 19.
  TextWindow w = s.CurrentWindow();
  EXPECT_EQ(w.X1, 4);
  EXPECT_EQ(w.Y1, 2);
  EXPECT_EQ(w.X2, 76);
  EXPECT_EQ(w.Y2, 20);
  // The bottom right corner fills the window's last column on its row 18, so the cursor wraps to
  // column 1 of row 19. Without that spare row the wrap would scroll the frame.
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 19);  // the last window row, screen row 20
}

TEST_F(Frames, NarrowAndFlatFrames) {
  // With no columns between the sides the horizontal bars vanish and the corners touch. Rows 5 to
  // 7 are used, as the frame ends one row above Y2.
  DrawFramedWindow(s, 10, 5, 11, 8, "W", "BL");    // X2 = X1 + 1
  // The edges fall on rows 10 and 11, next to each other, with 30 - 20 - 1 = 9 bars between the
  // corners.
  DrawFramedWindow(s, 20, 10, 30, 12, "W", "BL");  // Y2 = Y1 + 2: no side rows
  const std::string_view screen =
      R"screen(...............................................................................
...............................................................................
...............................................................................
...............................................................................
.........╔╗....................................................................
.........║║....................................................................
.........╚╝....................................................................
...............................................................................
...............................................................................
...................╔═════════╗.................................................
...................╚═════════╝.................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
...............................................................................
)screen";
  EXPECT_TRUE(SameRows(ScreenBlock(s), screen));
}

// "green" is cut to "gr", which is no code because of its case, and "Y" is no background. Both the
// edge and the cleared inside therefore keep green (2) on cyan (3), 0x32.
TEST_F(Frames, UnknownCodesKeepTheColoursAsTheyWere) {
  s.TextColor(kGreen);
  s.TextBackground(kCyan);
  DrawFramedWindow(s, 1, 1, 10, 5, "green", "Y");
  EXPECT_EQ(s.At(1, 1).Attr, 0x32);
  EXPECT_EQ(s.At(2, 2).Attr, 0x32);
}

TEST_F(Frames, APopupOpensTheInsideOfItsFrameInWhite) {
  // Y2 = 13 puts the frame on rows 10 to 12, so the inside is row 11 alone, columns 20 to 63.
  OpenPopupWindow(s, 19, 10, 64, 13, "W", "R");
  TextWindow w = s.CurrentWindow();
  EXPECT_EQ(w.X1, 20);
  EXPECT_EQ(w.Y1, 11);
  EXPECT_EQ(w.X2, 63);
  EXPECT_EQ(w.Y2, 11);  // one line of inside
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
  // White (15) on the red (4) that the frame's background code set.
  EXPECT_EQ(s.TextAttr(), 0x4F);
  s.Write(" Save config file?  -/\\-: ");
  EXPECT_EQ(Row(11, 19, 45), "\xBA Save config file?  -/\\-: ");
  // Byte 0xC8 is the frame's lower left corner, on row 12; row 13 below keeps its 46 dots from
  // column 19 to 64.
  EXPECT_EQ(Row(12, 19, 19), "\xC8");
  EXPECT_EQ(Row(13, 19, 64), std::string(46, '.'));
}

TEST(Spinner, TheSlotIsInsideTheBrackets) {
  Screen s;
  s.Window(9, 4, 75, 21);
  s.GotoXY(1, 3);
  s.TextBackground(kBlue);
  s.Write("USERFILE.QZ");
  SpinnerSlot slot = OpenSpinnerSlot(s);
  // The name takes columns 1 to 11, two blanks and the bracket 12 to 14, so the slot is column 15
  // of the window. On the screen that is column 9 + 15 - 1 = 23, row 4 + 3 - 1 = 6.
  EXPECT_EQ(slot.X, 15);
  EXPECT_EQ(slot.Y, 3);
  EXPECT_EQ(s.RowText(6, 9, 24), "USERFILE.QZ  [ ]");
  EXPECT_EQ(s.At(9 + 12, 6).Attr, 0x1E);  // brackets in yellow
  EXPECT_EQ(s.TextAttr(), 0x13);          // then cyan
  s.Write(" more");
  // The cursor is left after the closing bracket, so later text follows it and does not land in
  // the slot.
  EXPECT_EQ(s.RowText(6, 9, 29), "USERFILE.QZ  [ ] more");
}

TEST(Spinner, FourPhasesAndRoundAgain) {
  Screen s;
  s.Write("x");
  SpinnerSlot slot = OpenSpinnerSlot(s);
  int phase = 1;
  std::string drawn;
  for (int i = 0; i < 5; ++i) {
    SpinnerStep(s, slot, phase);
    // The window is still the whole screen, so the slot's window position can be used as a screen
    // position.
    drawn.push_back(static_cast<char>(s.At(slot.X, slot.Y).Char));
    EXPECT_EQ(s.At(slot.X, slot.Y).Attr & 0x0F, kWhite);
    EXPECT_EQ(s.TextAttr() & 0x0F, kCyan);
    EXPECT_EQ(s.WhereX(), slot.X + 1);  // just after the spinner, inside the brackets
    if (i == 3) {
      // The fourth step raises the phase to 5, which turns into 1 at once; the fifth step then
      // draws the dash again and leaves 2.
      EXPECT_EQ(phase, 1);
    }
  }
  EXPECT_EQ(drawn, "-\\|/-");
  EXPECT_EQ(phase, 2);
}

TEST(Spinner, AnOutOfRangePhaseDrawsNothingAndCountsOn) {
  struct Case {
    int phase, next;
  };
  // Only a count that arrives at exactly 5 goes back to 1. Starting at 5 gives 6, so it is not
  // brought back into range.
  for (Case c : std::vector<Case>{{0, 1}, {5, 6}, {6, 7}, {-3, -2}}) {
    Screen s;
    SpinnerSlot slot = OpenSpinnerSlot(s);
    int phase = c.phase;
    SpinnerStep(s, slot, phase);
    EXPECT_EQ(s.At(slot.X, slot.Y).Char, ' ') << c.phase;
    EXPECT_EQ(phase, c.next) << c.phase;
  }
  // From phase 0 the first step draws nothing but moves on to 1, and the second draws the dash.
  Screen s;
  SpinnerSlot slot = OpenSpinnerSlot(s);
  int phase = 0;
  SpinnerStep(s, slot, phase);
  SpinnerStep(s, slot, phase);
  EXPECT_EQ(s.At(slot.X, slot.Y).Char, '-');
}

TEST(Spinner, InAWindowTooSmallForTheSlotTheCursorStays) {
  Screen s;
  s.Window(1, 1, 80, 25);
  s.GotoXY(1, 20);
  SpinnerSlot slot = OpenSpinnerSlot(s);  // (4, 20)
  // The slot was taken in the full window. In this one of 11 columns by 5 rows its row 20 does not
  // exist, so the move is ignored and the character lands at (2, 2), screen column 51.
  s.Window(50, 1, 60, 5);
  s.GotoXY(2, 2);
  int phase = 1;
  SpinnerStep(s, slot, phase);
  EXPECT_EQ(s.At(51, 2).Char, '-');  // drawn where the cursor stood
  EXPECT_EQ(s.At(4, 20).Char, ' ');
}

}  // namespace
}  // namespace qz
