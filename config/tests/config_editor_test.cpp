// The configuration menu: layout, highlight, keys, prompts and their rules,
// the save question.
#include <functional>

#include "config/tests/config_test_support.h"
#include "console/toolkit.h"
#include "testing/screen_block.h"

namespace qz {
namespace {

using namespace testsupport;

// Plays scripted keystrokes through the whole configuration editor and checks three things: the
// screen, the state in `run` and the files on the test platform. A script that stops short ends
// the run with InputEnded, which freezes the menu or a prompt where it stood; a script that
// answers the save question goes on to the closing check. FirstShot and LastShot look back at the
// screen by the number of keys read so far, so the length of a key string serves as the index.
// Without a settings file of its own a test starts from these defaults, which is where the "keeps
// old" cases get their values.
const std::string kDefaultsFile =
    "D\r\n4\r\nZZEXON\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n32\r\nN\r\nN\r\nSYSOP\r\n"
    "UNKNOWN\r\n0\r\nTOPTENC.BUL\r\nTOPTENA.BUL\r\n";

// Adds nothing of its own: it names the suite for the single tests, while the parameterized suites
// below derive from the same fixture.
class EditorTest : public ConfigRunFixture {};

// ---------------------------------------------------------------- layout

TEST_F(EditorTest, StartUpCreatesDefaultsAndDrawsTheScreen) {
  // With no keys the first ReadKey of the menu loop ends the run, so the screen is the one
  // DrawMenu left at start-up.
  auto end = RunProgram("");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->Kind, EndKind::InputEnded);
  // The defaults are written while the settings are loaded, before any key is read, so they are on
  // disk although the run never came to the save question.
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), kDefaultsFile);
  // RunConfigEditor hides the cursor first and shows it again only after the save question, which
  // this run does not reach. Direct video is off although the defaults say D: that letter is a
  // setting, not an order to the editor.
  EXPECT_FALSE(tp.screen.CursorVisible());
  EXPECT_FALSE(tp.screen.DirectVideo());

  // The whole screen: the outer frame with the title on its top edge, the
  // menu box (rows 2 to 19) with every setting's label and value, the key
  // hint under it and the notice.
  const std::string_view screen =
      R"screen(╔════════════════════════[ Krathmor II Configuration ]════════════════════════╗
║  ╔═══════════════════════════════════════════════════════════════════════╗  ║
║  ║             Video Screen Output         > Direct                      ║  ║
║  ║             Hours Between Calls         > 4                           ║  ║
║  ║             Sysop's Handle              > ZZEXON                      ║  ║
║  ║             Name of Complex Building    > ZZEXLIA                     ║  ║
║  ║             Minutes Per Player          > 30                          ║  ║
║  ║             File Name for Maps (MAP.*)  > ZAVERUS                     ║  ║
║  ║             Action Combat Delay         > 32                          ║  ║
║  ║             Fossil Driver Installed     > No                          ║  ║
║  ║             Multi-node BBS              > No                          ║  ║
║  ║             Reset and Create New Game   > No                          ║  ║
║  ║             Name of Sysop from BBS      > SYSOP                       ║  ║
║  ║             Color Top10 Name/Path       > TOPTENC.BUL                 ║  ║
║  ║             Ascii Top10 Name/Path       > TOPTENA.BUL                 ║  ║
║  ║             Exit                                                      ║  ║
║  ║                                                                       ║  ║
║  ║                                                                       ║  ║
║  ╚═══════════════════════════════════════════════════════════════════════╝  ║
║                 ╚» Use Up/Down Arrows  <CR> to Select «╝                    ║
║                                                                             ║
║    Krathmor II settings, kept in QZCONFIG.DAT                               ║
║                             Run QZCONFIG in the game's directory            ║
╚═════════════════════════════════════════════════════════════════════════════╝

)screen";
  // A frame closes one row above the Y2 it is asked for: the outer one, 1 to 25, ends on row 24,
  // and the menu box, 2 to 20, ends on row 19. That leaves row 20 free for the key hint.
  EXPECT_TRUE(SameRows(ScreenBlock(tp.screen), screen));
  // The outer frame, its title, the hint and the notice white on blue; the
  // menu box white on cyan.
  EXPECT_EQ(AttrAt(26, 1), Attr(kWhite, kBlue));
  EXPECT_EQ(AttrAt(19, 20), Attr(kWhite, kBlue));
  EXPECT_EQ(AttrAt(6, 22), Attr(kWhite, kBlue));
  EXPECT_EQ(AttrAt(4, 2), Attr(kWhite, kCyan));
  // 0x70 keeps the background bits alone, so the foreground and the blink bit of this blank cell
  // do not matter. Column 10 lies inside the box but left of the menu's text window.
  EXPECT_EQ(AttrAt(10, 10) & 0x70, kCyan << 4);
}

// Row 1 is selected at start-up, so a run without keys shows both branches of DrawMenuRow on one
// screen.
TEST_F(EditorTest, HighlightedAndPlainRowsTakeTheirColours) {
  RunProgram("");
  // Row 1 highlighted: label yellow on red, value blinking yellow on red.
  EXPECT_EQ(AttrAt(kLabelColumn, ScreenRowOf(1)), Attr(kYellow, kRed));
  EXPECT_EQ(AttrAt(kValueColumn, ScreenRowOf(1)), Attr(kYellow, kRed, true));
  // Row 3 plain: label white on cyan, value yellow on cyan.
  EXPECT_EQ(AttrAt(kLabelColumn, ScreenRowOf(3)), Attr(kWhite, kCyan));
  EXPECT_EQ(AttrAt(kValueColumn, ScreenRowOf(3)), Attr(kYellow, kCyan));
}

// One run gives both states: before any key Exit is a plain row, and after Esc it is the selected
// one. Exit has no value text that could blink, so DrawMenuRow puts the blink on its label.
TEST_F(EditorTest, ExitLabelBlinksOnlyWhileHighlighted) {
  RunProgram(kEsc);
  EXPECT_EQ(AttrAt(FirstShot(0), kLabelColumn, ScreenRowOf(14)), Attr(kWhite, kCyan));
  EXPECT_EQ(AttrAt(kLabelColumn, ScreenRowOf(14)), Attr(kYellow, kRed, true));
  // Offset 3 is the last letter of "Exit", so the whole word is seen to blink and not just its
  // start.
  EXPECT_EQ(AttrAt(kLabelColumn + 3, ScreenRowOf(14)), Attr(kYellow, kRed, true));
  // The row left behind is drawn plain again.
  EXPECT_EQ(AttrAt(kLabelColumn, ScreenRowOf(1)), Attr(kWhite, kCyan));
}

// ---------------------------------------------------------------- keys

struct NavigationCase {
  // Also the last part of the test's name, so it must be unique in the table and hold no blanks or
  // punctuation.
  const char* Name;
  // Starts from row 1, where every run puts the highlight.
  std::string Keys;
  // The row, 1 to 14, that must be selected once the keys have run out.
  int Selection;
  // GoogleTest finds this by argument lookup and prints the name; otherwise it would print the
  // struct as raw bytes.
  friend void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.Name; }
};

class NavigationTest : public ConfigRunFixture,
                       public ::testing::WithParamInterface<NavigationCase> {};

// Checks the selection twice, in the run's state and on the screen. All fourteen rows are scanned,
// so a row that kept its red after the highlight moved on fails as surely as one that never got
// it.
TEST_P(NavigationTest, MovesTheHighlight) {
  const NavigationCase& c = GetParam();
  auto end = RunProgram(c.Keys);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->Kind, EndKind::InputEnded);  // none of these leaves the menu
  EXPECT_EQ(run.MenuSelection, c.Selection);
  EXPECT_EQ(run.Stage, ConfigStage::Editing);
  for (int r = 1; r <= 14; ++r) {
    // Only the background is compared, because the highlighted Exit label carries the blink bit
    // and the other labels do not.
    const bool lit = (AttrAt(kLabelColumn, ScreenRowOf(r)) & 0x70) == (kRed << 4);
    EXPECT_EQ(lit, r == c.Selection) << "menu row " << r;
  }
  // These 26 columns are where AskWhetherToSave writes its prompt. Esc must only move to Exit; it
  // takes Enter there to leave the menu.
  EXPECT_NE(Text(11, 20, 45), " Save config file?  -/\\-: ");  // no save question
}

// An arrow arrives as the extended-key mark and a second code, and the menu loop switches on that
// second code in the same way as on a plain key. The code of Up equals 'H' and that of Down equals
// 'P', so the capitals move the highlight: "PP" goes from row 1 to row 3. Lower-case letters match
// no case and are skipped without a redraw.
INSTANTIATE_TEST_SUITE_P(
    Keys, NavigationTest,
    ::testing::Values(NavigationCase{"UpFromFirstWrapsToExit", Keys(kUp), 14},
                      NavigationCase{"DownFromExitWrapsToFirst", Keys(kEsc) + Keys(kDown), 1},
                      NavigationCase{"EscOnlyHighlightsExit", Keys(kEsc), 14},
                      NavigationCase{"DownThreeTimes", Repeat(kDown, 3), 4},
                      NavigationCase{"UpperCaseHMovesUp", "H", 14},
                      NavigationCase{"UpperCasePMovesDown", "PP", 3},
                      NavigationCase{"LowerCaseLettersAreIgnored", "hpxq", 1},
                      NavigationCase{"EnterOnToggleStaysOnRow", GoToRow(8) + "\r", 8}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, TogglesAndTheResetRow) {
  // Enter on a toggle or on the reset row leaves the selection where it is, so a single Down leads
  // from row 8 to 9 and from 9 to 10.
  const std::string armed =
      Keys(kEnter) + GoToRow(8) + "\r" + Keys(kDown) + "\r" + Keys(kDown) + "\r";
  // The extra Enter disarms the reset again. The armed text is therefore looked up in an earlier
  // screen, while the final screen shows the row after disarming.
  RunProgram(armed + Keys(kEnter));
  EXPECT_EQ(run.Config.VideoOutput, 'B');
  EXPECT_EQ(run.Config.FossilDriver, 'Y');
  EXPECT_EQ(run.Config.MultiNode, 'Y');
  // The last screen before the extra Enter was read: all three toggles swapped and the reset
  // armed.
  const Screen& shot = LastShot(armed.size());
  EXPECT_EQ(Text(shot, ScreenRowOf(1), kValueColumn, kValueColumn + 7), "DOS Bios");
  EXPECT_EQ(Text(shot, ScreenRowOf(8), kValueColumn, kValueColumn + 2), "Yes");
  EXPECT_EQ(Text(shot, ScreenRowOf(10), kValueColumn, kValueColumn + 12), "**NEW GAME!**");

  // Enter again disarms; highlighted "No" blinks, 16 blanks on cyan follow.
  EXPECT_FALSE(run.NewGameArmed);
  const int y = ScreenRowOf(10);
  // The armed text takes 13 columns. "No" and its 16 blanks cover 18, so nothing of the longer
  // text is left behind.
  EXPECT_EQ(Text(y, kValueColumn, kValueColumn + 17), "No" + std::string(16, ' '));
  EXPECT_EQ(AttrAt(kValueColumn, y), Attr(kYellow, kRed, true));
  for (int x = kValueColumn + 2; x < kValueColumn + 18; ++x)
    EXPECT_EQ(AttrAt(x, y) & 0x70, kCyan << 4) << "column " << x;
}

TEST_F(EditorTest, ToggleRowsLeaveOtherLettersAlone) {
  // X and Q belong to neither letter of their rows, and y differs from Y because ToggleTwo
  // compares letters exactly. Enter must then give each of them back unchanged.
  tp.WriteFile("QZCONFIG.DAT",
               "X\r\n4\r\nZZEXON\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n32\r\ny\r\nQ\r\nSYSOP\r\n");
  RunProgram(Keys(kEnter) + GoToRow(8) + "\r" + Keys(kDown) + "\r");
  EXPECT_EQ(run.Config.VideoOutput, 'X');
  EXPECT_EQ(run.Config.FossilDriver, 'y');
  EXPECT_EQ(run.Config.MultiNode, 'Q');
  // MenuValueText shows the first text for the first letter and the other text for whatever else
  // the field holds, so X reads as "DOS Bios" and the small y below as "No ".
  EXPECT_EQ(Text(ScreenRowOf(1), kValueColumn, kValueColumn + 7), "DOS Bios");
  EXPECT_EQ(Text(ScreenRowOf(8), kValueColumn, kValueColumn + 2), "No ");
}

// ---------------------------------------------------------------- prompts

struct PromptCase {
  const char* Name;
  // The menu row, 1 to 14, whose prompt is opened.
  int Row;
  // The line without its Enter, which the test adds; an empty string means Enter alone.
  std::string Typed;
  // Reads the edited setting back as text, so number and text fields can share one table.
  std::function<std::string(const GameConfig&)> Field;
  // The stored value in full; the comparison with the screen cuts it to the 27 columns a row can
  // show.
  std::string Expected;
  friend void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.Name; }
};

// These readers turn numbers into plain decimal as MenuValueText does, so one expected string fits
// both the field and the row on the screen.
std::string Hours(const GameConfig& c) { return std::to_string(c.HoursBetweenCalls); }
std::string Minutes(const GameConfig& c) { return std::to_string(c.MinutesPerPlayer); }
std::string Delay(const GameConfig& c) { return std::to_string(c.CombatDelay); }
std::string Handle(const GameConfig& c) { return c.SysopHandle; }
std::string Complex(const GameConfig& c) { return c.ComplexName; }
std::string Map(const GameConfig& c) { return c.MapBaseName; }
std::string RealName(const GameConfig& c) { return c.SysopRealName; }
std::string ColorPath(const GameConfig& c) { return c.ColorTopTenPath; }
std::string AsciiPath(const GameConfig& c) { return c.AsciiTopTenPath; }

class PromptRuleTest : public ConfigRunFixture, public ::testing::WithParamInterface<PromptCase> {};

// After the typed line the keys run out in the menu, with the row already redrawn. The run never
// gets to the save question, so the new value lives in run.Config alone.
TEST_P(PromptRuleTest, StoresWhatTheRuleGives) {
  const PromptCase& c = GetParam();
  RunProgram(GoToRow(c.Row) + "\r" + c.Typed + "\r");
  EXPECT_EQ(c.Field(run.Config), c.Expected);
  // The row shows the new value, and nothing reached the disk.
  const std::string shown = c.Expected.substr(0, 27);
  // Text takes an inclusive last column, hence the - 1: a value of two characters is read from
  // kValueColumn to kValueColumn + 1.
  EXPECT_EQ(
      Text(ScreenRowOf(c.Row), kValueColumn, kValueColumn + static_cast<int>(shown.size()) - 1),
      shown);
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), kDefaultsFile);
}

// A number is cut to its low 16 bits before the range is applied: 65537 becomes 1, while 32768
// becomes -32768 and is then raised to 0. A dollar sign marks hex, so $1A is 26 and $47 is 71,
// which the delay's range lowers to 70. A line that is not wholly a number, such as "7 x", keeps
// the old value. Text rows need more than four characters to replace the old value; path rows need
// as many but fall back to "NONE"; the map row takes even one letter if it is not a blank.
INSTANTIATE_TEST_SUITE_P(
    Rules, PromptRuleTest,
    ::testing::Values(
        PromptCase{"HoursNumber", 2, "12", Hours, "12"},
        PromptCase{"HoursNegativeBecomesZero", 2, "-5", Hours, "0"},
        PromptCase{"HoursWordKeepsOld", 2, "five", Hours, "4"},
        PromptCase{"HoursNumberThenWordKeepsOld", 2, "7 x", Hours, "4"},
        PromptCase{"HoursLeadingBlanksAndHex", 2, "  $1A", Hours, "26"},
        PromptCase{"HoursLow16Bits", 2, "65537", Hours, "1"},
        PromptCase{"MinutesNegativeBecomesZero", 5, "-1", Minutes, "0"},
        PromptCase{"MinutesNumber", 5, "45", Minutes, "45"},
        PromptCase{"DelayBelowRangeIs20", 7, "5", Delay, "20"},
        PromptCase{"DelayAboveRangeIs70", 7, "99", Delay, "70"},
        PromptCase{"DelayEmptyKeepsOld", 7, "", Delay, "32"},
        PromptCase{"DelayInRange", 7, "45", Delay, "45"},
        // Each bound of the number rule, one below it, at it and one past it.
        PromptCase{"DelayOneBelowTheLowBoundIs20", 7, "19", Delay, "20"},
        PromptCase{"DelayAtTheLowBound", 7, "20", Delay, "20"},
        PromptCase{"DelayOneAboveTheLowBound", 7, "21", Delay, "21"},
        PromptCase{"DelayOneBelowTheHighBound", 7, "69", Delay, "69"},
        PromptCase{"DelayAtTheHighBound", 7, "70", Delay, "70"},
        PromptCase{"DelayOnePastTheHighBoundIs70", 7, "71", Delay, "70"},
        PromptCase{"DelayHexOnePastTheHighBoundIs70", 7, "$47", Delay, "70"},
        PromptCase{"HoursOneBelowTheLowBoundIs0", 2, "-1", Hours, "0"},
        PromptCase{"HoursAtTheLowBound", 2, "0", Hours, "0"},
        PromptCase{"HoursOneAboveTheLowBound", 2, "1", Hours, "1"},
        PromptCase{"HoursAtTheHighBound", 2, "32767", Hours, "32767"},
        PromptCase{"HoursOnePastTheHighBoundWrapsBelowZeroIs0", 2, "32768", Hours, "0"},
        PromptCase{"HandleFourLettersKeepsOld", 3, "abcd", Handle, "ZZEXON"},
        PromptCase{"HandleFiveLettersUpperCased", 3, "abcde", Handle, "ABCDE"},
        PromptCase{"HandleCutTo20", 3, "abcdefghijklmnopqrstuvwxy", Handle, "ABCDEFGHIJKLMNOPQRST"},
        PromptCase{"ComplexName", 4, "the big dome", Complex, "THE BIG DOME"},
        PromptCase{"MapLeadingBlankKeepsOld", 6, " world", Map, "ZAVERUS"},
        PromptCase{"MapEmptyKeepsOld", 6, "", Map, "ZAVERUS"},
        PromptCase{"MapOneLetter", 6, "x", Map, "X"},
        PromptCase{"MapCutTo8NoExtensionTouched", 6, "wasteland.mp1", Map, "WASTELAN"},
        PromptCase{"RealNameShortKeepsOld", 11, "bob", RealName, "SYSOP"},
        PromptCase{"RealName", 11, "bobby smith", RealName, "BOBBY SMITH"},
        PromptCase{"ColorPathEmptyIsNone", 12, "", ColorPath, "NONE"},
        PromptCase{"ColorPathShortIsNone", 12, "a.b", ColorPath, "NONE"},
        PromptCase{"ColorPathOfFourIsNone", 12, "a.bu", ColorPath, "NONE"},
        PromptCase{"ColorPathOfFiveIsKept", 12, "a.bul", ColorPath, "A.BUL"},
        PromptCase{"ColorPathUpperCased", 12, "c:\\bbs\\top.bul", ColorPath, "C:\\BBS\\TOP.BUL"},
        PromptCase{"AsciiPathCutTo30", 13, "/home/bbs/bulletins/topten-ascii.txt", AsciiPath,
                   "/HOME/BBS/BULLETINS/TOPTEN-ASC"},
        PromptCase{"AsciiPathEmptyIsNone", 13, "", AsciiPath, "NONE"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Loading does not apply the range, so 300 is shown as read. The empty line makes ApplyNumberRule
// keep 300 as its starting value, and the range step that follows lowers it to 70.
TEST_F(EditorTest, DelayOutOfRangeFromTheFileIsForcedEvenOnAnEmptyLine) {
  tp.WriteFile("QZCONFIG.DAT",
               "D\r\n4\r\nZZEXON\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n300\r\nN\r\nN\r\nSYSOP\r\n");
  // The first Enter opens the prompt and the second sends the empty line.
  RunProgram(GoToRow(7) + "\r\r");
  EXPECT_EQ(Text(FirstShot(0), ScreenRowOf(7), kValueColumn, kValueColumn + 2), "300");  // as read
  EXPECT_EQ(run.Config.CombatDelay, 70);
  // The trailing blank counts: "70" is one digit shorter than "300", and the padding of the
  // highlighted row has to wipe the last 0.
  EXPECT_EQ(Text(ScreenRowOf(7), kValueColumn, kValueColumn + 2), "70 ");
}

// One prompt window as it must appear on the screen. The figures are written out here and not
// taken from the editor's own table, so a change there shows up as a failure.
struct WindowCase {
  int Row;
  // The rectangle as the editor asks for it; the bottom edge of the frame comes out on row Y2 - 1.
  int X1, Y1, X2, Y2;
  // Fg is the colour of the frame alone; the prompt text is white on Bg.
  uint8_t Fg, Bg;
  std::string Prompt;
  int PromptRow;  // screen row of the prompt
  friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << "row " << c.Row; }
};

class PromptWindowTest : public ConfigRunFixture,
                         public ::testing::WithParamInterface<WindowCase> {};

// Two letters are typed and the line is left open, which gives a screen with the popup still
// standing. The Enter after them closes it, and the final screen shows what the clearing and the
// menu's redraw left.
TEST_P(PromptWindowTest, OpensItsWindowAndClearsItToCyanAfterwards) {
  const WindowCase& c = GetParam();
  const std::string typed = GoToRow(c.Row) + "\rab";
  RunProgram(typed + "\r");
  const Screen& s = LastShot(typed.size());  // waiting for the rest of the line
  // 201, 187, 200 and 188 are the double-line corners of the PC character set, clockwise from the
  // top left except that the bottom left comes before the bottom right.
  EXPECT_EQ(CharAt(s, c.X1, c.Y1), 201);
  EXPECT_EQ(CharAt(s, c.X2, c.Y1), 187);
  EXPECT_EQ(CharAt(s, c.X1, c.Y2 - 1), 200);
  EXPECT_EQ(CharAt(s, c.X2, c.Y2 - 1), 188);
  EXPECT_EQ(AttrAt(s, c.X1, c.Y1), Attr(c.Fg, c.Bg));
  const int px = c.X1 + 1;
  const int plen = static_cast<int>(c.Prompt.size());
  EXPECT_EQ(Text(s, c.PromptRow, px, px + plen - 1), c.Prompt);
  // Each prompt starts with a blank, so px + 1 is its first visible letter.
  EXPECT_EQ(AttrAt(s, px + 1, c.PromptRow), Attr(kWhite, c.Bg));
  EXPECT_EQ(Text(s, c.PromptRow, px + plen, px + plen + 1), "ab");  // echoed
  EXPECT_FALSE(s.CursorVisible());

  // After the line: the rectangle, its row Y2 included, has become cyan.
  for (int y = c.Y1; y <= c.Y2; ++y) {
    for (int x = c.X1; x <= c.X2; ++x) {
      // The menu's labels and values come back over the cleared area, so they are left out. What
      // remains to compare for a window that starts at column 8 is the strip in columns 8 to 17.
      if (y >= 3 && y <= 16 && x >= kLabelColumn && x <= 75) continue;  // menu redrawn there
      ASSERT_EQ(CharAt(x, y), ' ') << x << "," << y;
      ASSERT_EQ(AttrAt(x, y) & 0x70, kCyan << 4) << x << "," << y;
    }
  }
  EXPECT_EQ(Text(ScreenRowOf(1), kLabelColumn, kLabelColumn + 18), "Video Screen Output");
}

// A prompt normally stands on the first row inside its frame, Y1 + 1 = 11. The map window opens at
// row 5 and writes eight help lines on rows 6 to 13 and an empty one on row 14, which puts its
// prompt on row 15.
INSTANTIATE_TEST_SUITE_P(
    Windows, PromptWindowTest,
    ::testing::Values(
        WindowCase{2, 19, 10, 54, 13, kYellow, kGreen, " Hours between calls?  -/\\-: ", 11},
        WindowCase{3, 19, 10, 60, 13, kLightCyan, kBlue, " Sysop's Handle  -/\\-: ", 11},
        WindowCase{4, 19, 10, 64, 13, kYellow, kMagenta, " Main Complex Name ? -/\\-: ", 11},
        WindowCase{5, 19, 10, 60, 13, kYellow, kGreen, " Minutes per Player ?  -/\\-: ", 11},
        WindowCase{6, 8, 5, 72, 17, kYellow, kMagenta,
                   " File name for the Maps? (No extension!) -/\\-: ", 15},
        WindowCase{7, 8, 10, 68, 13, kYellow, kGreen,
                   " Delay of Combat Speed? (20-70, 70 = SLOWEST!) -/\\-: ", 11},
        WindowCase{11, 14, 10, 66, 13, kLightCyan, kBlue, " Real Name of Sysop?  -/\\-: ", 11},
        WindowCase{12, 8, 10, 74, 13, kYellow, kRed, " Name/Path To Create Color Top10 ? :[ ", 11},
        WindowCase{13, 8, 10, 74, 13, kYellow, kRed, " Name/Path To Create Ascii Top10 ? :[ ", 11}),
    [](const auto& info) { return "Row" + std::to_string(info.param.Row); });

TEST_F(EditorTest, MapPromptShowsItsHelpText) {
  // The keys end while the prompt waits for its line, so EndPrompt is not reached and the window
  // is still open on the final screen.
  RunProgram(GoToRow(6) + "\r");
  const char* help[] = {
      " File names for the maps are the first 8 letters of the actual",
      " map files.  For example, an entry of ZAVERUS stands for:",
      "             _",
      " ZAVERUS.MP1   \\",
      " ZAVERUS.MP2    ]",
      " ZAVERUS.MP3    ]  Total of five map levels!",
      " ZAVERUS.MP4    ] ",
      " ZAVERUS.MP5  _/",
  };
  for (int i = 0; i < 8; ++i) {
    const std::string want = help[i];
    // Column 9 is the first one inside the frame, so a line of n characters ends on column 8 + n.
    EXPECT_EQ(Text(6 + i, 9, 8 + static_cast<int>(want.size())), want) << "help line " << i + 1;
  }
  // The inside of the window runs from column 9 to column 71, which makes 63 blanks.
  EXPECT_EQ(Text(14, 9, 71), std::string(63, ' '));  // the empty line before the prompt
}

// Follows one row through three states: plain with a long value, highlighted with the same value,
// and highlighted with a short value in its place.
TEST_F(EditorTest, LongValueIsShownCutTo27AndShortOneIsPaddedWhenHighlighted) {
  const std::string longPath = "C:\\BBS\\BULLETINS\\COLORTOP10.BUL";  // 30 characters
  tp.WriteFile("QZCONFIG.DAT",
               "D\r\n4\r\nZZEXON\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n32\r\nN\r\nN\r\nSYSOP\r\n"
               "UNKNOWN\r\n0\r\n" +
                   longPath + "\r\nTOPTENA.BUL\r\n");
  const std::string toRow = GoToRow(12);
  // Enter opens the path prompt and a second Enter sends an empty line, which ApplyPathRule turns
  // into "NONE".
  RunProgram(toRow + "\r\r");
  const int y = ScreenRowOf(12);
  const Screen& before = FirstShot(0);
  EXPECT_EQ(Text(before, y, kValueColumn, kValueColumn + 26), longPath.substr(0, 27));
  // The cut falls just before ".BUL"; without it the dot would stand in this column.
  EXPECT_EQ(CharAt(before, kValueColumn + 27, y), ' ');
  // Highlighted, the whole 27 columns show.
  EXPECT_EQ(Text(LastShot(toRow.size()), y, kValueColumn, kValueColumn + 26),
            longPath.substr(0, 27));

  // The sysop sets a short value: highlighted, the old tail is blanked on cyan.
  EXPECT_EQ(Text(y, kValueColumn, kValueColumn + 26), "NONE" + std::string(23, ' '));
  // The padding is 27 - 4 = 23 columns wide and must be cyan, or the red bar would run on past the
  // value.
  for (int x = kValueColumn + 4; x < kValueColumn + 27; ++x)
    EXPECT_EQ(AttrAt(x, y) & 0x70, kCyan << 4) << "column " << x;
  EXPECT_EQ(AttrAt(kValueColumn, y), Attr(kYellow, kRed, true));
}

// ---------------------------------------------------------------- the end

TEST_F(EditorTest, DiscardWritesNothingButTheStartUpDefaults) {
  // Edits the handle on row 3, moves three rows down to the map name on row 6, then leaves through
  // Exit. The x gets the save question asked again and the n discards.
  const std::string keys =
      GoToRow(3) + "\rnewsysop\r" + Repeat(kDown, 3) + "\rnewmap\r" + Keys(kEsc) + "\r" + "x" + "n";
  auto end = RunProgram(keys);
  // An empty result means that the run came to its own end and was not cut short by missing input.
  EXPECT_FALSE(end.has_value());
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), kDefaultsFile);
  // These files were missing from the start. CreateGameFiles is called from the save alone, so a
  // discard leaves them missing.
  EXPECT_FALSE(tp.Has("USERFILE.QZ"));
  EXPECT_FALSE(tp.Has("MESSAGES.QZ"));
  EXPECT_FALSE(tp.Has("FRONTIER.QZ"));
  EXPECT_FALSE(run.Saved);
  // The save question was asked twice (x is not an answer), then the
  // discard message stood for 1.5 seconds.
  EXPECT_EQ(tp.clock.TotalPausedMs(), 200u + 200u + 1500u);
  EXPECT_TRUE(tp.screen.CursorVisible());
  // The check looks for the map files of the edited, discarded name.
  EXPECT_EQ(run.Config.MapBaseName, "NEWMAP");
  EXPECT_EQ(Line(16), "WARNING: The Map for Level 1 [NEWMAP.MP1] must be in this directory!");
  EXPECT_EQ(Line(22), "Configuration complete.");
}

// Arming only sets a flag in the run. SHIP.QZ is removed and the data files are replaced in
// CreateGameFiles, behind a Y at the save question, so N must leave both old files byte for byte
// as they were.
TEST_F(EditorTest, ArmedResetThenNoResetsNothing) {
  tp.WriteFile("SHIP.QZ", std::string(10, '\x05'));
  tp.WriteFile("TEAMS.QZ", "old teams");
  RunProgram(GoToRow(10) + "\r" + Keys(kEsc) + "\rN");
  EXPECT_EQ(tp.ReadFile("SHIP.QZ"), std::string(10, '\x05'));
  EXPECT_EQ(tp.ReadFile("TEAMS.QZ"), "old teams");
  EXPECT_FALSE(tp.Has("USERFILE.QZ"));
}

TEST_F(EditorTest, LowerCaseYSavesAndShowsTheSavingLine) {
  tp.keys.Push(GoToRow(3) + "\rnewsysop\r" + Keys(kEsc) + "\ry");
  // No USERFILE.QZ exists, so the save creates one and asks for the sysop's password. It is typed
  // twice because AskSysopPassword goes on asking until both lines agree.
  tp.keys.Push("pw\rpw\r");
  auto end = RunProgram("");
  // Stops the test here if the run was cut short, since the checks below describe a finished save.
  ASSERT_FALSE(end.has_value());
  EXPECT_TRUE(run.Saved);
  const std::string saved = tp.ReadFile("QZCONFIG.DAT");
  // The line ends on both sides make the match a whole line of the file, in upper case as
  // ApplyTextRule stored it.
  EXPECT_NE(saved.find("\r\nNEWSYSOP\r\n"), std::string::npos) << saved;
  // 200 ms after the answer, twenty dots of 50 ms.
  EXPECT_EQ(tp.clock.TotalPausedMs(), 200u + 20u * 50u);
}

TEST_F(EditorTest, SaveQuestionWindowAndEcho) {
  const std::string asked = Keys(kEsc) + "\r";
  // The q is no answer: the question is cleared and asked again, and then the keys run out.
  RunProgram(asked + "q");
  const Screen& s = LastShot(asked.size());
  EXPECT_EQ(CharAt(s, 19, 10), 201);
  EXPECT_EQ(CharAt(s, 64, 12), 188);
  EXPECT_EQ(AttrAt(s, 19, 10), Attr(kWhite, kRed));
  EXPECT_EQ(Text(s, 11, 20, 45), " Save config file?  -/\\-: ");
  // The answer is echoed upper-cased during the pause of 200 ms...
  const Screen& echoed = FirstShot(asked.size() + 1);
  // Column 46 follows directly on the prompt, which fills columns 20 to 45.
  EXPECT_EQ(CharAt(echoed, 46, 11), 'Q');
  // ...then rows 10 to 12 are cleared to cyan and the question comes again.
  EXPECT_EQ(CharAt(46, 11), ' ');
  EXPECT_EQ(tp.clock.TotalPausedMs(), 200u);
  // The stage moves on only after the question has been answered, so an end of input at this point
  // still reports that nothing was saved.
  EXPECT_EQ(run.Stage, ConfigStage::Editing);
}

TEST_F(EditorTest, NumberRowsShowTheShortestDecimal) {
  // Neither -32768 nor 0 is changed by loading, since a row's range is applied at its prompt only.
  // The field holds a number and not the text of the file, so 070 comes back as 70.
  tp.WriteFile("QZCONFIG.DAT",
               "D\r\n-32768\r\nZZEXON\r\nZZEXLIA\r\n0\r\nZAVERUS\r\n070\r\nN\r\nN\r\nSYSOP\r\n");
  RunProgram("");
  const std::pair<int, std::string> rows[] = {{2, "-32768"}, {5, "0"}, {7, "70"}};
  for (const auto& [row, text] : rows) {
    const int y = ScreenRowOf(row);
    // One column more than the value is read, and it must be blank: this catches a leftover digit
    // or a padded number.
    EXPECT_EQ(Text(y, kValueColumn, kValueColumn + static_cast<int>(text.size())), text + " ")
        << "menu row " << row;
    // Asks for the text directly as well, which tells a wrong value from a wrong drawing of it.
    EXPECT_EQ(MenuValueText(run, row), text) << "menu row " << row;
  }
}

}  // namespace
}  // namespace qz
