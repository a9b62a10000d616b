/*
 * These tests drive the Screen model, an 80 by 25 grid of characters and attributes with a current
 * window, and read back its cells, attributes and cursor. GotoXY, WhereX and WhereY count from 1
 * inside the window, whereas At, the row readers and CursorScreenX and CursorScreenY use
 * whole-screen positions. Text is stored as code page 437 bytes, and the conversion to Unicode is
 * tested on its own. The last test attaches a sink and compares the ordered list of changes that
 * it is told of.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/screen_block.h"

namespace qz {
namespace {

std::string Row(const Screen& s, int y, int x1, int x2) { return s.RowText(y, x1, x2); }

// The window is five columns wide, so abcde fills its first row and fg goes on in the second,
// leaving the cursor at column 3.
TEST(ScreenModel, WritingWrapsAtTheWindowsRightEdge) {
  Screen s;
  s.Window(11, 5, 15, 8);
  s.Write("abcdefg");
  EXPECT_EQ(Row(s, 5, 11, 15), "abcde");
  EXPECT_EQ(Row(s, 6, 11, 15), "fg   ");
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 2);
  EXPECT_EQ(s.At(16, 5).Char, ' ');  // nothing beyond the window
  EXPECT_EQ(s.At(10, 6).Char, ' ');
}

// The wrap happens as soon as the last column is filled, not when the next character arrives.
TEST(ScreenModel, FillingTheLastColumnMovesTheCursorToTheNextRow) {
  Screen s;
  s.Window(1, 1, 4, 3);
  s.Write("abcd");
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 2);
}

// Twelve characters fill the 4 by 3 window exactly. The wrap after the last one scrolls it at
// once, so the row of ones is lost and an empty row waits at the bottom.
TEST(ScreenModel, TheLastRowScrollsOnlyTheWindowAndClearsInTheCurrentAttribute) {
  Screen s;
  s.Write("outside");  // row 1, not in the window below
  s.Window(3, 2, 6, 4);
  s.Write("111122223333");  // fills the window, cursor wraps off the last row
  EXPECT_EQ(Row(s, 2, 3, 6), "2222");
  EXPECT_EQ(Row(s, 3, 3, 6), "3333");
  EXPECT_EQ(Row(s, 4, 3, 6), "    ");
  EXPECT_EQ(s.WhereY(), 3);
  EXPECT_EQ(Row(s, 1, 1, 7), "outside");

  // The background is the high half of the attribute, so blue, 1, over the default 7 gives 0x17.
  // Window row 3 is screen row 4.
  s.TextBackground(1);
  s.GotoXY(1, 3);
  s.WriteChar('\n');
  EXPECT_EQ(Row(s, 3, 3, 6), "    ");
  EXPECT_EQ(s.At(3, 4).Attr, 0x17);  // the new row in blue
  EXPECT_EQ(s.At(2, 4).Attr, 0x07);  // columns outside the window untouched
  EXPECT_EQ(s.At(7, 4).Attr, 0x07);
}

// Backspace moves the cursor but erases nothing, so ab stays. Window column 4 is screen column 8,
// where x lands; the carriage return and line feed then put y at screen column 5, one row down.
TEST(ScreenModel, ControlCharacters) {
  Screen s;
  s.Window(5, 5, 20, 10);
  s.Write("ab\b");
  EXPECT_EQ(s.WhereX(), 2);
  s.Write("\r");
  EXPECT_EQ(s.WhereX(), 1);
  s.Write("\b");  // column 1: stays
  EXPECT_EQ(s.WhereX(), 1);
  s.Write("\a");
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(Row(s, 5, 5, 6), "ab");
  s.GotoXY(4, 1);
  s.Write("\n");  // a line feed keeps the column
  EXPECT_EQ(s.WhereX(), 4);
  EXPECT_EQ(s.WhereY(), 2);
  s.Write("x\r\ny");
  EXPECT_EQ(s.At(8, 6).Char, 'x');
  EXPECT_EQ(s.At(5, 7).Char, 'y');
}

// A target outside the window is dropped whole and not clamped, even if one coordinate is valid.
// The corner 10, 5 is allowed and lies at screen position 19, 14, as the window starts at 10, 10.
TEST(ScreenModel, GotoXYOutsideTheWindowIsIgnored) {
  Screen s;
  s.Window(10, 10, 19, 14);  // 10 x 5
  s.GotoXY(3, 2);
  struct Case {
    int x, y;
  };
  for (Case c : std::vector<Case>{{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-1, -1}}) {
    s.GotoXY(c.x, c.y);
    EXPECT_EQ(s.WhereX(), 3) << c.x << "," << c.y;
    EXPECT_EQ(s.WhereY(), 2) << c.x << "," << c.y;
  }
  s.GotoXY(10, 5);
  EXPECT_EQ(s.CursorScreenX(), 19);
  EXPECT_EQ(s.CursorScreenY(), 14);
}

// Each bad window breaks one rule: a left edge of 0, a right edge past 80, a bottom past 25, or
// edges in the wrong order. A refused window leaves the cursor where it was too.
TEST(ScreenModel, AnInvalidWindowIsIgnoredAndAValidOneHomesTheCursor) {
  Screen s;
  s.Window(2, 2, 30, 10);
  s.GotoXY(5, 5);
  for (auto w : std::vector<TextWindow>{
           {0, 1, 10, 10}, {1, 1, 81, 10}, {1, 1, 10, 26}, {10, 1, 9, 5}, {1, 5, 10, 4}}) {
    s.Window(w.X1, w.Y1, w.X2, w.Y2);
    EXPECT_EQ(s.CurrentWindow().X1, 2);
    EXPECT_EQ(s.CurrentWindow().Y2, 10);
    EXPECT_EQ(s.WhereX(), 5);
  }
  s.Window(1, 1, 80, 25);
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
}

TEST(ScreenModel, ClrScrAndClrEolClearInTheCurrentAttribute) {
  Screen s;
  for (int i = 0; i < 25; ++i) s.Write(std::string(80, 'x'));
  s.Window(5, 5, 10, 7);
  s.TextBackground(3);
  s.ClrScr();
  EXPECT_EQ(Row(s, 5, 4, 11), "x      x");
  EXPECT_EQ(Row(s, 7, 5, 10), "      ");
  EXPECT_EQ(Row(s, 8, 5, 10), "xxxxxx");
  EXPECT_EQ(s.At(7, 6).Attr, 0x37);
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);

  // Window position 4, 2 is screen column 23 in row 11, so columns 23 to 30 are cleared. The x
  // characters at 19 to 22 and at 31 remain.
  s.Window(20, 10, 30, 12);
  s.GotoXY(4, 2);
  s.TextBackground(4);
  s.ClrEol();
  EXPECT_EQ(Row(s, 11, 19, 31), "xxxx        x");
  EXPECT_EQ(s.At(23, 11).Attr, 0x47);
  EXPECT_EQ(s.At(22, 11).Attr, 0x07);
  EXPECT_EQ(s.WhereX(), 4);  // the cursor stays
}

// The low four bits hold the text colour, the next three the background and the top bit blink. A
// colour of 16 or more sets blink: 18 gives 0x82, and 140, which is 128 plus 12, gives 0x8C. A
// background of 12 keeps only its low three bits, 4.
TEST(ScreenModel, TextColorAndBackground) {
  struct Case {
    uint8_t colour;
    uint8_t attr;
  };
  for (Case c :
       std::vector<Case>{{4, 0x04}, {15, 0x0F}, {140, 0x8C}, {16 + 2, 0x82}, {128, 0x80}}) {
    Screen s;
    s.TextColor(c.colour);
    EXPECT_EQ(s.TextAttr(), c.attr) << int(c.colour);
  }
  Screen s;
  s.TextBackground(1);
  s.TextColor(140);
  EXPECT_EQ(s.TextAttr(), 0x9C);  // blinking light red on blue
  s.TextColor(14);
  EXPECT_EQ(s.TextAttr(), 0x1E);  // blink gone, background kept
  s.TextBackground(12);           // only 0..7
  EXPECT_EQ(s.TextAttr(), 0x4E);
  s.Write("A");
  EXPECT_EQ(s.At(1, 1).Attr, 0x4E);
}

// The length of 10 counts the two closing blanks, which the row text must not show.
TEST(ScreenModel, RowUtf8IsRightTrimmedUtf8) {
  Screen s;
  s.Write(std::string("\xAF Ok \xC9\xCD\xBB  ", 10));
  EXPECT_EQ(s.RowUtf8(1), "» Ok ╔═╗");
}

// Bytes 1 and 127 are glyphs here and not control characters. The zero byte needs an explicit
// length, since a plain literal would be read as empty.
TEST(CodePage437, KnownGlyphs) {
  EXPECT_EQ(Cp437ToUtf8("\xAF"), "»");
  EXPECT_EQ(Cp437ToUtf8("\xC9"), "╔");
  EXPECT_EQ(Cp437ToUtf8("\xDB"), "█");
  EXPECT_EQ(Cp437ToUtf8("\xFB"), "√");
  EXPECT_EQ(Cp437ToUtf8("\xBA"), "║");
  EXPECT_EQ(Cp437ToUtf8("\xCD"), "═");
  EXPECT_EQ(Cp437ToUtf8("\xAE"), "«");
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\0", 1)), " ");
  EXPECT_EQ(Cp437ToUtf8("Az~"), "Az~");
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(128), U'Ç');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
}

// The lower bound is reached by byte 255, the no-break space at U+00A0.
TEST(CodePage437, EveryByteAboveAsciiIsADistinctNonAsciiGlyph) {
  std::vector<char32_t> seen;
  for (int c = 128; c < 256; ++c) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(c));
    EXPECT_GE(u, 0xA0u) << c;
    for (char32_t v : seen) EXPECT_NE(u, v) << c;
    seen.push_back(u);
  }
}

// The step line of the maintenance screen opened on the last row of its
// eleven-row, 67-column window.
TEST(ScreenModel, StepLineOnTheLastRowOfTheStepWindow) {
  // The 70 blanks overrun the 67 columns and scroll once before the line is written. The mark's
  // place is then taken at column 4 of row 11. Ending the title line scrolls it up to row 10, so
  // the mark goes into the new row 11, and the last WriteLn moves the two to rows 9 and 10.
  Screen s;
  s.Window(9, 11, 75, 21);
  s.GotoXY(1, 11);
  int markX = s.WhereX(), markY = s.WhereY();
  s.Write(std::string(70, ' '));
  s.GotoXY(markX, markY);
  s.Write("  [");
  markX = s.WhereX();
  markY = s.WhereY();
  s.Write(" ] ");
  s.WriteLn("Title");
  s.GotoXY(markX, markY);
  s.WriteChar(251);
  s.WriteLn();

  // Rows 18 to 21 of the window's columns as the two scrolls leave them: the
  // mark lands where its place was taken, a row below the line's new place.
  EXPECT_TRUE(SameRows(ScreenBlock(s, 18, 21, 9, 75), "\n  [ ] Title\n   √\n\n"));
  EXPECT_EQ(s.WhereY(), 11);
}

// The defaulted comparison covers the kind and all four numbers, so comparing two lists checks the
// order of events as well. Numbers that a kind does not use are 0.
struct Event {
  std::string Kind;
  int A, B, C, D;
  bool operator==(const Event&) const = default;
};

class RecordingSink : public ScreenSink {
 public:
  std::vector<Event> Events;
  void CellChanged(const Screen&, int x, int y) override { Events.push_back({"cell", x, y, 0, 0}); }
  void Scrolled(const Screen&, int x1, int y1, int x2, int y2) override {
    Events.push_back({"scroll", x1, y1, x2, y2});
  }
  void LineFed(const Screen&, int x, int y) override { Events.push_back({"lf", x, y, 0, 0}); }
  void CursorPlaced(const Screen&, int x, int y) override {
    Events.push_back({"place", x, y, 0, 0});
  }
  void Cleared(const Screen&, int x1, int y1, int x2, int y2) override {
    Events.push_back({"clear", x1, y1, x2, y2});
  }
  void Flush(const Screen&) override { Events.push_back({"flush", 0, 0, 0, 0}); }
  void Finish(const Screen&) override { Events.push_back({"finish", 0, 0, 0, 0}); }
};

// The sink is attached before the window is set, so the homing of the cursor is the first event.
// In this 2 by 2 window b and d each fill a row: b causes only a line feed, while d on the last
// row reports the scroll first and then the line feed. ClrScr reports one clear and no separate
// placing of the cursor.
TEST(ScreenModel, TheSinkHearsOfEveryChange) {
  Screen s;
  RecordingSink sink;
  s.AttachSink(&sink);
  s.Window(2, 2, 3, 3);
  s.Write("abc");
  s.Write("d");  // fills the last row: scrolls
  s.GotoXY(2, 1);
  s.GotoXY(9, 9);  // ignored: no event
  s.ClrEol();
  s.ClrScr();
  s.Flush();
  s.Finish();
  std::vector<Event> want = {{"place", 2, 2, 0, 0},  {"cell", 2, 2, 0, 0},  {"cell", 3, 2, 0, 0},
                             {"lf", 2, 3, 0, 0},     {"cell", 2, 3, 0, 0},  {"cell", 3, 3, 0, 0},
                             {"scroll", 2, 2, 3, 3}, {"lf", 2, 3, 0, 0},    {"place", 3, 2, 0, 0},
                             {"clear", 3, 2, 3, 2},  {"clear", 2, 2, 3, 3}, {"flush", 0, 0, 0, 0},
                             {"finish", 0, 0, 0, 0}};
  EXPECT_EQ(sink.Events, want);
}

}  // namespace
}  // namespace qz
