/*
 * Drives a Screen whose sink comes from MakeTerminalSink and checks either the exact bytes that
 * reach the Capture or what a terminal emulator shows after being fed them. The sink's second
 * argument splits the tests: true gives escape sequences (TerminalMode), false gives plain lines
 * of text (LogMode). A TerminalMode test that uses the fixture's own screen must call Attach
 * before it draws, while LogMode attaches in its constructor. Output is collected after Flush,
 * Redraw or Finish, and Take hands over just the part not yet taken, so the order of these calls
 * decides which bytes a check sees.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "testing/terminal_emulator.h"

namespace qz {
namespace {

// Everything the sink writes, kept in memory.
class Capture final : public ByteOutput {
 public:
  void Write(std::string_view bytes) override { text_ += bytes; }
  // Everything written since the last Take.
  std::string Take() {
    // taken_ is always an earlier size of text_, which only grows, so substr stays in range and
    // gives "" when nothing new was written.
    std::string out = text_.substr(taken_);
    taken_ = text_.size();
    return out;
  }

 private:
  std::string text_;
  size_t taken_ = 0;
};

// The testing library's terminal; a sequence it does not know fails the test.
class MiniTerminal : public TerminalEmulator {
 public:
  MiniTerminal(int cols, int rows) : TerminalEmulator(cols, rows) {}
  // The check runs when the emulator leaves its scope, so a test gets it without asking.
  // ADD_FAILURE does not stop the test, and each unknown sequence is reported.
  ~MiniTerminal() {
    for (const std::string& sequence : Unknown())
      ADD_FAILURE() << "unexpected sequence " << sequence;
  }
};

class TerminalMode : public ::testing::Test {
 protected:
  void Attach(int cols, int rows) {
    // The size belongs to the terminal alone. The Screen keeps its own 80 by 25 model, so a
    // smaller size here makes a terminal that shows part of it.
    sink = MakeTerminalSink(out, true, cols, rows);
    s.AttachSink(sink.get());
  }
  // Declared before the sink that writes into it, so it is destroyed after the sink.
  Capture out;
  Screen s;
  std::unique_ptr<ScreenSink> sink;
};

TEST_F(TerminalMode, BeforeTheFirstFullClearOutputIsAStreamAtTheCursor) {
  Attach(80, 25);
  s.TextColor(4);
  s.WriteLn("Hi");
  s.TextColor(7);
  s.WriteLn("there");
  s.Flush();
  std::string got = out.Take();
  // Colour 4 is red in the DOS order and 31 in the ANSI one. In the stream, colour 7 and
  // background 0 come out as the terminal's own defaults, 39 and 49; once the screen is drawn they
  // are 37 and 40.
  EXPECT_EQ(got, "\x1b[0;31;49mHi\r\n\x1b[0;39;49mthere\r\n");
}

TEST_F(TerminalMode, AFullClearSwitchesToDrawingTheScreen) {
  Attach(80, 25);
  s.WriteLn("before");
  s.Window(1, 1, 10, 5);
  s.ClrScr();  // not the whole screen: still a stream
  s.Flush();
  EXPECT_EQ(out.Take().find("\x1b[2J"), std::string::npos);

  s.Window(1, 1, 80, 25);
  s.TextBackground(1);
  s.ClrScr();
  s.GotoXY(3, 2);
  s.TextColor(4);
  s.Write("R");
  s.Flush();
  std::string got = out.Take();
  // Position 0 matters: the attributes are reset before the erase, because many terminals fill
  // erased cells with the current background.
  EXPECT_EQ(got.find("\x1b[0m\x1b[H\x1b[2J"), 0u);
  // With automatic wrap off, a character in the bottom right cell cannot scroll the terminal.
  EXPECT_NE(got.find("\x1b[?7l"), std::string::npos);
  EXPECT_NE(got.find("\x1b[0;31;44mR"), std::string::npos);
  MiniTerminal t(80, 25);
  t.Feed(got);
  EXPECT_EQ(t.At(3, 2).Text, "R");
  EXPECT_EQ(t.At(3, 2).Sgr, "0;31;44");
  // The foreground here is 37 and not 31 because ClrScr filled the cells before TextColor(4) was
  // called.
  EXPECT_EQ(t.At(80, 25).Sgr, "0;37;44");                // the whole screen in blue
  EXPECT_EQ(t.Row(1), std::string(80, ' '));             // the stream's text is gone
  EXPECT_EQ(got.find("\x1b[?1049"), std::string::npos);  // no alternate screen
}

TEST_F(TerminalMode, ColoursMapOntoTheAnsiOrderAndBlinkIsSgr5) {
  struct Case {
    uint8_t fg, bg;
    const char* sgr;
  };
  // DOS counts blue as 1 and red as 4, ANSI the other way round, so {6, 4} becomes 33 on 41.
  // Adding 8 to the foreground moves it to the 90s: 12 is 8 + 4, giving 91. Adding 128 appends the
  // blink: 140 is 128 + 12, giving 91 and a final 5.
  const std::vector<Case> cases = {
      {0, 7, "\x1b[0;30;47m"},  {1, 0, "\x1b[0;34;40m"},     {2, 0, "\x1b[0;32;40m"},
      {3, 0, "\x1b[0;36;40m"},  {4, 1, "\x1b[0;31;44m"},     {5, 0, "\x1b[0;35;40m"},
      {6, 4, "\x1b[0;33;41m"},  {7, 6, "\x1b[0;37;43m"},     {8, 0, "\x1b[0;90;40m"},
      {9, 3, "\x1b[0;94;46m"},  {12, 0, "\x1b[0;91;40m"},    {14, 2, "\x1b[0;93;42m"},
      {15, 5, "\x1b[0;97;45m"}, {140, 0, "\x1b[0;91;40;5m"}, {132, 0, "\x1b[0;31;40;5m"},
  };
  for (const Case& c : cases) {
    // A new capture, screen and sink for each case, so no colour left by the case before can
    // influence the sequence sent.
    Capture o;
    Screen sc;
    auto k = MakeTerminalSink(o, true, 80, 25);
    sc.AttachSink(k.get());
    // The full clear leaves stream mode, where background 0 would be sent as 49 instead of 40. Its
    // own output is then thrown away by the Take below.
    sc.ClrScr();
    sc.Flush();
    o.Take();
    sc.TextColor(c.fg);
    sc.TextBackground(c.bg);
    sc.Write("Q");
    sc.Flush();
    std::string got = o.Take();
    EXPECT_NE(got.find(std::string(c.sgr) + "Q"), std::string::npos) << int(c.fg) << " " << got;
  }
}

TEST_F(TerminalMode, TheTerminalShowsTheModelClippedToItsSize) {
  Attach(30, 6);
  s.ClrScr();
  s.TextColor(15);
  s.TextBackground(1);
  // The window hangs over both the right edge (column 30) and the bottom edge (row 6) of the
  // terminal.
  s.Window(20, 2, 40, 8);
  s.ClrScr();
  s.Write(std::string("\xC9\xCD\xBB", 3));
  // Window position (5, 3) is screen column 24, row 4, so seven columns are left before the
  // terminal's right edge.
  s.GotoXY(5, 3);
  s.Write("past the right edge of the terminal");
  s.Window(1, 1, 80, 25);
  s.GotoXY(1, 25);
  s.Write("bottom row, below the terminal");
  // The cursor is brought back inside the terminal, so that its position can be compared below.
  s.GotoXY(2, 4);
  s.Flush();
  std::string first = out.Take();

  MiniTerminal t(30, 6);
  t.Feed(first);
  // The model is the reference: each terminal row must equal the first 30 columns of the same
  // model row, turned into UTF-8.
  for (int y = 1; y <= 6; ++y) EXPECT_EQ(t.Row(y), Cp437ToUtf8(s.RowText(y, 1, 30))) << y;
  EXPECT_EQ(t.Row(2).substr(0, 19), std::string(19, ' '));
  EXPECT_EQ(t.At(20, 2).Text, "╔");
  EXPECT_EQ(t.At(21, 2).Text, "═");
  EXPECT_EQ(t.At(20, 2).Sgr, "0;97;44");
  EXPECT_EQ(t.Scrolls(), 0);
  EXPECT_EQ(t.X(), 2);  // the hardware cursor at the model's cursor
  EXPECT_EQ(t.Y(), 4);
  EXPECT_TRUE(t.AutoWrap());  // back on after drawing
  EXPECT_EQ(first.find("bottom"), std::string::npos);
  EXPECT_EQ(first.find("terminal"), std::string::npos);

  // Only what changed is drawn again.
  s.GotoXY(7, 5);
  s.Write("ok");
  s.Flush();
  std::string second = out.Take();
  // Fed to the same emulator, because these bytes are a change to the picture already there and
  // not a whole one.
  t.Feed(second);
  EXPECT_EQ(t.Row(5).substr(6, 2), "ok");
  // Redrawing all 30 x 6 = 180 cells could not fit in 40 bytes.
  EXPECT_LT(second.size(), 40u) << second;
  // The sequence names the row first, so GotoXY(7, 5) appears as 5;7.
  EXPECT_NE(second.find("\x1b[5;7H"), std::string::npos);

  s.Flush();
  EXPECT_EQ(out.Take(), "");  // nothing changed, nothing sent
}

TEST_F(TerminalMode, CursorVisibilityAndTheEndOfTheProgram) {
  Attach(80, 25);
  s.ClrScr();
  s.SetCursorVisible(false);
  s.Flush();
  EXPECT_NE(out.Take().find("\x1b[?25l"), std::string::npos);
  s.GotoXY(1, 10);
  s.Write("last words");
  // No Flush comes before this: Finish itself has to send the text still waiting.
  s.Finish();
  std::string got = out.Take();
  MiniTerminal t(80, 25);
  t.Feed(got);
  EXPECT_EQ(t.Row(10).substr(0, 10), "last words");
  size_t tail = got.find("\x1b[0m\x1b[?7h\x1b[?25h");
  ASSERT_NE(tail, std::string::npos);
  // The order counts: colours, wrap and cursor are restored first, then the cursor goes to row 10,
  // the last row with text, and the line end takes it to row 11. The erase comes last, so it
  // clears from there in the terminal's default colours.
  EXPECT_EQ(got.substr(tail), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[10;1H\r\n\x1b[J");
  EXPECT_EQ(t.Y(), 11);  // the shell prompt comes below the program's last line
  EXPECT_EQ(t.X(), 1);
  EXPECT_TRUE(t.CursorVisible());
  // A second Finish must send nothing, or the prompt would be moved again.
  s.Finish();
  EXPECT_EQ(out.Take(), "");
}

// A halt's report inside a frame, the cursor left inside it: the shell's
// prompt starts below the frame, on a row cleared in its own colours.
TEST_F(TerminalMode, FinishPutsTheCursorBelowEverythingTheScreenShows) {
  for (const int bottom : {22, 25}) {
    SCOPED_TRACE(bottom);
    Capture capture;
    Screen screen;
    auto terminal = MakeTerminalSink(capture, true, 80, 25);
    screen.AttachSink(terminal.get());
    screen.TextBackground(1);
    screen.ClrScr();
    screen.Window(8, 3, 76, bottom);
    screen.TextBackground(0);
    screen.ClrScr();
    screen.Write(std::string(1, '\xC9'));  // the frame's top-left corner
    // Window row bottom - 2 is screen row 3 + (bottom - 2) - 1 = bottom; for 22 that is window row
    // 20.
    screen.GotoXY(1, bottom - 2);
    screen.Write(std::string(1, '\xC8'));  // its bottom-left corner, on screen row `bottom`
    // Window row 8 is screen row 10, well inside the frame, so a prompt placed after the cursor's
    // row would land in the picture.
    screen.GotoXY(2, 8);
    screen.WriteLn("Halt Code = 26");
    screen.Finish();
    MiniTerminal t(80, 25);
    t.Feed(capture.Take());
    EXPECT_EQ(t.X(), 1);
    if (bottom == 22) {
      // Rows 23 to 25 hold coloured blanks and no characters, so they do not count as shown
      // content.
      EXPECT_EQ(t.Y(), 23);  // the row below the frame
      EXPECT_EQ(t.At(1, 23).Sgr, "") << "not cleared in the terminal's colours";
      EXPECT_EQ(t.At(80, 25).Sgr, "");
      EXPECT_EQ(t.At(80, 22).Sgr, "0;37;44") << "the screen above stays";
      EXPECT_EQ(t.At(8, 22).Text, "\u255a");
    } else {
      EXPECT_EQ(t.Y(), 25);  // the frame reaches the last row: one more scrolls in
      EXPECT_EQ(t.Scrolls(), 1);
      EXPECT_EQ(t.At(1, 25).Sgr, "");
    }
  }
}

TEST_F(TerminalMode, RedrawSendsTheWholeScreenAgain) {
  Attach(80, 25);
  s.ClrScr();
  s.GotoXY(5, 5);
  s.Write("menu");
  s.Flush();
  out.Take();
  s.Flush();
  EXPECT_EQ(out.Take(), "");  // nothing changed
  s.Redraw();
  const std::string again = out.Take();
  EXPECT_EQ(again.find("\x1b[0m\x1b[H\x1b[2J"), 0u);
  // A new emulator knows nothing of the earlier output, so the redraw has to carry the whole
  // picture by itself.
  MiniTerminal t(80, 25);
  t.Feed(again);
  EXPECT_EQ(t.Row(5).substr(4, 4), "menu");
}

TEST_F(TerminalMode, FinishOnTheStreamEndsTheOpenLine) {
  Attach(80, 25);
  s.Write("no line end");
  s.Finish();
  // Without a full clear there is no known screen row to go to, so the ending is a plain line end
  // with no cursor move and no erase.
  EXPECT_EQ(out.Take(), "\x1b[0;39;49mno line end\x1b[0m\x1b[?7h\x1b[?25h\r\n");
}

// ---------------------------------------------------------------------------
// Log mode

class LogMode : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so out and s exist before the sink is
  // made and attached.
  LogMode() : sink(MakeTerminalSink(out, false)) { s.AttachSink(sink.get()); }

  // Takes the new output and splits it at line feeds: "a\nb\n" gives "a" and "b". Text after the
  // last line feed is not returned but fails the test, as does any escape character.
  std::vector<std::string> Lines() {
    std::string all = out.Take();
    EXPECT_EQ(all.find('\x1b'), std::string::npos) << "escape sequences in a log";
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == '\n') {
        lines.push_back(all.substr(start, i - start));
        start = i + 1;
      }
    EXPECT_EQ(start, all.size()) << "unterminated last line";
    return lines;
  }

  // A double frame over columns x1..x2, rows y1..y2-1 (the maintenance screen's).
  void Frame(int x1, int y1, int x2, int y2) {
    s.Window(x1, y1, x2, y2 - 1);
    s.ClrScr();
    // The window is reopened one row taller than the frame, so the closing corner is not written
    // into the window's last cell. Frame(8, 3, 76, 23) draws rows 3 to 22.
    s.Window(x1, y1, x2, y2);
    s.WriteChar(201);
    for (int i = 0; i < x2 - x1 - 1; ++i) s.WriteChar(205);
    s.WriteChar(187);
    for (int r = 2; r <= y2 - y1 - 1; ++r) {
      s.GotoXY(1, r);
      s.WriteChar(186);
      s.GotoXY(x2 - x1 + 1, r);
      s.WriteChar(186);
    }
    s.GotoXY(1, y2 - y1);
    s.WriteChar(200);
    for (int i = 0; i < x2 - x1 - 1; ++i) s.WriteChar(205);
    s.WriteChar(188);
  }
  void TypeOut(std::string_view text) {
    for (char c : text) {
      s.WriteChar(static_cast<uint8_t>(c));
      // Each letter is followed by a block and a backspace, so the next letter replaces the block;
      // the blank at the end removes the last one. None of these blocks may reach the log.
      s.WriteChar(219);
      s.WriteChar(8);
    }
    s.Write(" \b");
  }
  void HeadingWindow() { s.Window(9, 4, 75, 21); }
  void StepWindow() { s.Window(9, 11, 75, 21); }
  void Step(std::string_view title, std::string_view debug = {}) {
    int x = s.WhereX(), y = s.WhereY();
    // Seventy blanks are more than the step window's 67 columns, so they run onto the next row. On
    // the last row this scrolls the window.
    s.Write(std::string(70, ' '));
    s.GotoXY(x, y);
    s.Write("  [");
    // Remembers the cell between the brackets, column 4 for a line begun at column 1, for the mark
    // written at the end.
    x = s.WhereX();
    y = s.WhereY();
    s.Write(" ] ");
    s.WriteLn(title);
    if (!debug.empty()) s.WriteLn(debug);
    // Going back up for the mark means the final WriteLn stops on the row under the title, where a
    // debug line stands until the next step overwrites it.
    s.GotoXY(x, y);
    s.WriteChar(251);
    s.WriteLn();
  }
  void ReplaceHeading(int blanks, std::string_view text) {
    HeadingWindow();
    s.GotoXY(1, 6);
    // With 66 blanks the row is cleared within the 67 columns; 78 also cover 11 columns of the
    // next row.
    s.Write(std::string(blanks, ' '));
    s.GotoXY(1, 6);
    TypeOut(text);
  }

  Capture out;
  Screen s;
  std::unique_ptr<ScreenSink> sink;
};

TEST_F(LogMode, TheMaintenanceScreenGivesEachLineOnceInOrder) {
  s.TextBackground(1);
  s.ClrScr();
  Frame(8, 3, 76, 23);
  HeadingWindow();
  s.GotoXY(1, 1);
  s.WriteLn();
  s.WriteLn(" Notice one");
  s.WriteLn(" Notice two");
  s.WriteLn();
  TypeOut("  [[ Per Play ]]");
  s.WriteLn();
  StepWindow();
  Step("Nukem thinks");
  s.Flush();

  ReplaceHeading(66, "  [[ Daily ]]");
  s.WriteLn();
  StepWindow();
  s.ClrScr();
  std::vector<std::string> want = {" Notice one", " Notice two", "  [[ Per Play ]]",
                                   "  [√] Nukem thinks"};
  for (int i = 1; i <= 13; ++i) {
    std::string title = "Daily step " + std::to_string(i);
    // From the eleventh on, the step line opens on the window's last row: the
    // window scrolls under it and the mark lands on the row below.
    if (i <= 10) {
      want.push_back("  [√] " + title);
    } else {
      want.push_back("  [ ] " + title);
      want.push_back("   √");
    }
    if (i == 2) {
      Step(title, "   --> a debug line");  // overwritten by the next step line
      want.push_back("   --> a debug line");
    } else {
      Step(title);
    }
  }
  // The daily heading belongs before the daily steps.
  want.insert(want.begin() + 4, "  [[ Daily ]]");

  ReplaceHeading(78, " [[ Complete ]]");
  s.Window(1, 1, 80, 25);
  s.TextBackground(0);
  s.ClrScr();
  // The heading stands on screen row 9, above the steps on rows 11 to 21, yet is expected last:
  // the log follows the order of writing, not the place on the screen.
  want.push_back(" [[ Complete ]]");
  s.TextColor(12);
  s.WriteLn("\xAF Normal Exit");
  want.push_back("» Normal Exit");
  s.Finish();

  EXPECT_EQ(Lines(), want);
}

TEST_F(LogMode, TextScrollingOffTheScreenComesOutOnceInOrder) {
  std::vector<std::string> want;
  for (int i = 1; i <= 40; ++i) {
    std::string line = "line " + std::to_string(i) + "   ";
    s.WriteLn(line);
    want.push_back("line " + std::to_string(i));
  }
  s.Flush();
  std::vector<std::string> early = Lines();
  // After 40 line ends the cursor is on a 41st row, and 41 - 25 = 16 rows have scrolled away. The
  // trailing blanks are dropped.
  EXPECT_EQ(early.size(), 16u);  // the rows that have left the screen
  s.Finish();
  std::vector<std::string> rest = Lines();
  early.insert(early.end(), rest.begin(), rest.end());
  EXPECT_EQ(early, want);
}

TEST_F(LogMode, FrameCharactersAreLeftOutAndEmptyRowsSkipped) {
  s.ClrScr();
  Frame(1, 1, 79, 25);
  s.Window(1, 1, 80, 25);
  s.GotoXY(19, 20);
  s.Write(std::string("\xC8\xAF Use Up/Down \xAE\xBC", 17));
  s.GotoXY(30, 10);
  s.Write(std::string("left\xB3right", 10));
  // The text on row 20 was written first and is expected first. Its 17 leading blanks are columns
  // 2 to 18: the frame's edge in column 1 and the corner in column 19 vanish.
  s.Finish();
  // Left out, not blanked: the frame's left edge takes no column either.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"                 » Use Up/Down «",
                                               "                            leftright"}));
}

TEST_F(LogMode, AMessageWrittenOverIsEmittedFirst) {
  s.Write("Saving");
  s.GotoXY(1, 1);
  // Both words have six characters, so nothing of the old one remains on the row; replacing "i"
  // with "e" is what ends the first message.
  s.Write("Saved!");
  s.GotoXY(1, 1);
  s.Write("Saved!");  // the same text again is no new message
  s.ClrEol();
  s.Finish();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Saving", "Saved!"}));
}

TEST_F(LogMode, ASpinnerTurningInsideItsLineLeavesOneLine) {
  s.Write(" Creating Users File  [");
  // The position just after the bracket, where every turn of the spinner replaces one character
  // while the text around it stays.
  int x = s.WhereX(), y = s.WhereY();
  s.Write(" ] USERFILE.QZ");
  for (const char* step : {"-", "\\", "|", "/", "-"}) {
    s.GotoXY(x, y);
    s.Write(step);
  }
  // The cursor is in the middle of the row here; the line end must not cut off the file name to
  // its right.
  s.WriteLn();
  s.Write(" Creating Items File  [");
  s.Finish();
  EXPECT_EQ(Lines(), (std::vector<std::string>{" Creating Users File  [-] USERFILE.QZ",
                                               " Creating Items File  ["}));
}

TEST_F(LogMode, ClearingOnlyBlanksKeepsTheRowOpen) {
  s.Write("Label: ");
  // Nothing but blanks lies to the right, so this clear must not end the line: "value" still joins
  // the label.
  s.ClrEol();
  s.Write("value");
  s.Finish();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Label: value"}));
}

}  // namespace
}  // namespace qz
