// The browser's screens on the screen model, cell by cell, and its keys.
#include <optional>
#include <utility>

#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "testing/param_name.h"
#include "testing/screen_block.h"
#include "testing/terminal_emulator.h"
#include "transaction/journal.h"
#include "view/browser.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

// Draws the browser's pages on the screen model and compares text and colours with what a user
// would see. Draw loads the game, checks it and paints one frame; g and f keep the results, so
// later steps can pass them to BrowserKey and DrawBrowser. BrowserKey gets no screen, so a test
// redraws before it looks at a key's effect. Screen positions count from 1, column before row. The
// last test runs the whole browser on queued keys instead.
class ScreenTest : public ViewTest {
 public:
  // Reads the files again on each call, so a test that changes them must do so first. Later frames
  // of the same game call DrawBrowser directly.
  void Draw(BrowserState& st) {
    g = Load();
    f = CheckGame(g);
    DrawBrowser(tp.screen, g, f, st);
  }
  // The list counts from 0 and the screen from 1, so rows[23] is screen row 24, the bottom frame.
  // RowUtf8 drops trailing blanks, which is why the key line and an empty row need no padding in
  // the expected text.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 1; y <= Screen::kRows; ++y) rows.push_back(tp.screen.RowUtf8(y));
    return rows;
  }
  GameState g;
  std::vector<Finding> f;
};

using ScreenRows = std::vector<std::string>;

// Takes a string rather than a char because a box character is several bytes in UTF-8; n counts
// copies, not bytes. With n at 0 the result is empty.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The numbers are also the keys that open the pages: '6' goes to News.
const std::string kTabs =
    " 1 Summary  2 Players  3 Prison  4 Notices  5 Messages  6 News  7 Maps  8 Check";
// Two frame characters around 78 blanks make the full 80 columns.
const std::string kEmpty =
    "║                                                                              ║";
const std::string kBottom =
    "╚══════════════════════════════════════════════════════════════════════════════╝";

// The summary page's frame title and text as the fixture's game gives them
// (rows 2 to 22), on a window of 25 rows or of 24.
const ScreenRows kSummaryText = {
    "╔═[ Summary ]══════════════════════════════════════════════════════════════════╗",
    "║ Sysop              THE WARDEN, real name ANNA SYSOP                          ║",
    "║ Complex            HYDRA HALL                                                ║",
    "║ MultiNode          on                                                        ║",
    "║ Map files          KRATH.MP1 to KRATH.MP5                                    ║",
    "║ Top-ten bulletins  C:\\BBS\\TOPC.BUL (colour), NONE (plain)                    ║",
    kEmpty,
    "║ Today              day 891 (1992-06-10)                                      ║",
    "║ Last maintained    on day 10 of a month (SHIP.QZ), most recently 1992-06-10  ║",
    "║ Daily maintenance  done for today                                            ║",
    "║ Node lock          none (no QZNODE.DAT)                                      ║",
    kEmpty,
    "║ Players            5 in use, 1 dead, 1 in prison                             ║",
    "║ Bank               1624455 crystals deposited, 1025000 owed                  ║",
    "║ Nukem              map level 2, X 12, Y 15; 2 thumpers standing              ║",
    "║ Cyclones           1 on map level 1, X 5, Y 6; 2 on map level 5, X 7, Y 8    ║",
    "║ Ship               X 9, Y 10                                                 ║",
    "║ Oracle             mood 3                                                    ║",
    "║ Inform board       the next notice goes to slot 3                            ║",
    "║ News log           4 lines in FRONTIER.QZ                                    ║",
    kEmpty,
};

ScreenRows With(ScreenRows rows, const ScreenRows& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Two screens the same row for row; a failure lists the rows that differ.
::testing::AssertionResult SameScreen(const ScreenRows& shown, const ScreenRows& expected) {
  const auto joined = [](const ScreenRows& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
  };
  return SameRows(joined(shown), joined(expected));
}

TEST_F(ScreenTest, Summary) {
  BrowserState st = StartOn(PageId::Summary);
  Draw(st);
  EXPECT_TRUE(SameScreen(
      Rows(),
      With(With({kTabs}, kSummaryText),
           {
               "║ Check              nothing found                                             ║",
               kBottom,
               " Tab page  ↑↓ PgUp PgDn Home End scroll  Esc quit",
           })));
  // The current tab stands out; labels, values and the key line have their colours.
  EXPECT_EQ(tp.screen.At(3, 1).Attr, 0x1F);
  EXPECT_EQ(tp.screen.At(14, 1).Attr, 0x30);
  EXPECT_EQ(tp.screen.At(3, 3).Attr, kAttrLabel);
  EXPECT_EQ(tp.screen.At(22, 3).Attr, kAttrText);
  EXPECT_EQ(tp.screen.At(22, 23).Attr, kAttrAlive);  // nothing found
  EXPECT_EQ(tp.screen.At(1, 2).Attr, 0x0B);          // the frame in light cyan
  EXPECT_EQ(tp.screen.At(2, 25).Attr, 0x70);
  EXPECT_EQ(tp.screen.At(80, 25).Char, ' ');  // the last cell is never written: it would scroll
}

// A journal an interrupted run left, whole or cut short: one more row,
// below the node lock's.
class InterruptedRunSummary : public ScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InterruptedRunSummary, ShowsTheJournal) {
  Journal j;
  j.Changes.push_back({JournalChange::Write, Permissions::Shared, "SHIP.QZ", 9, "\x0a"});
  const std::string bytes = EncodeJournal(j);
  tp.WriteFile("QZTRANS.JNL", GetParam() ? bytes : bytes.substr(0, 30));
  BrowserState st = StartOn(PageId::Summary);
  Draw(st);
  EXPECT_EQ(
      Rows()[12],
      GetParam()
          ? "║ Interrupted run    committed, not all written yet (QZTRANS.JNL)              ║"
          : "║ Interrupted run    cut short before its commit (QZTRANS.JNL)                 ║");
  EXPECT_EQ(tp.screen.At(22, 13).Attr, kAttrWarning);
}

INSTANTIATE_TEST_SUITE_P(WholeOrCutShort, InterruptedRunSummary, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Committed" : "CutShort";
                         });

TEST_F(ScreenTest, OnePlayer) {
  BrowserState st = StartOn(PageId::Players);
  st.OpenSlot = 2;
  Draw(st);
  EXPECT_TRUE(SameScreen(
      Rows(),
      ScreenRows{
          kTabs,
          "╔═[ Player in slot 2: VEGA ÇOR ]═══════════════════════════════════════════════╗",
          "║ Handle             VEGA ÇOR                                                  ║",
          "║ Real name          Vega Cor                                                  ║",
          "║ Password           set (not shown)                                           ║",
          "║ Level              6                                                         ║",
          "║ Race               Xynthian                                                  ║",
          "║ Position           map level 2, X 20, Y 25                                   ║",
          "║ Status             alive                                                     ║",
          "║ Hit points         35                                                        ║",
          "║ Escape skill       40                                                        ║",
          "║ Last played        day 889 (1992-06-08)                                      ║",
          "║ Weapon 1           Electric Sword (5), ammunition Power Pack (2), 120 rounds ║",
          "║ Weapon 2           Z-Tempest (13), ammunition Infinex (4), 7 rounds          ║",
          "║ Armour             Shezvarin (4), 55 hits left                               ║",
          "║ Items              1 Nuclear Bomb (30)           2 Enviromental Suit (32)    ║",
          "║                    3 Nil (0)                     4 Nil (0)                   ║",
          "║                    5 Nil (0)                     6 Nil (0)                   ║",
          "║                    7 Nil (0)                     8 Nil (0)                   ║",
          "║                    9 Nil (0)                     10 Sniffer (35)             ║",
          "║ Bank balance       123456 crystals                                           ║",
          "║ Loan               25000 crystals, taken on day 890 (1992-06-09)             ║",
          "║ InPrison           0    HoldFlag 0                                           ║",
          "╚══════════════════════════════════════════════════════════════[ 1-21 of 51 ]══╝",
          " Tab page  ↑↓ PgUp PgDn Home End scroll  Esc back",
      }));
  EXPECT_EQ(tp.screen.At(22, 9).Attr, kAttrAlive);

  // Its end: the game's own fields and the player's notices.
  BrowserKey(st, g, f, 79, true);  // End
  DrawBrowser(tp.screen, g, f, st);
  const ScreenRows rows = Rows();
  EXPECT_EQ(rows[23],
            "╚═════════════════════════════════════════════════════════════[ 31-51 of 51 ]══╝");
  EXPECT_EQ(rows[14],
            "║  164  Attr164     0A                                                         ║");
  EXPECT_EQ(rows[17],
            "║  187  Attr187     00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00║");
  EXPECT_EQ(rows[18],
            "║  209  Attr209     FE FF                                                      ║");
  EXPECT_EQ(rows[20],
            "║ Notices for VEGA ÇOR on the inform board, oldest first                       ║");
  EXPECT_EQ(rows[21],
            "║  slot  98  6/9/92  9:05    kind 13 (deposit interest)  128172  7716          ║");
  EXPECT_EQ(rows[22],
            "║  slot  99  6/9/92  9:05    kind 15 (loan interest)  28571  3571 / 2 days to p║");
}

TEST_F(ScreenTest, PrisonCells) {
  BrowserState st = StartOn(PageId::Prison);
  Draw(st);
  ScreenRows want = {
      kTabs,
      "╔═[ The Hydrite Prison: 1 of 9 cells taken ]═══════════════════════════════════╗",
      "║Cell L Inmate               Release Date       Player                         ║",
      "║   1 A free                                                                   ║",
      "║   2 B JAILBIRD                 892 1992-06-11 slot 5, held                   ║",
      "║   3 C free                                                                   ║",
      "║   4 D free                                                                   ║",
      "║   5 E free                                                                   ║",
      "║   6 F free                                                                   ║",
      "║   7 G free                                                                   ║",
      "║   8 H free                                                                   ║",
      "║   9 I free                                                                   ║"};
  while (want.size() < 23) want.push_back(kEmpty);
  want.push_back(kBottom);
  want.push_back(" Tab page  ↑↓ PgUp PgDn Home End scroll  Esc quit");
  EXPECT_TRUE(SameScreen(Rows(), want));
  EXPECT_EQ(tp.screen.At(2, 3).Attr, kAttrHeading);
  EXPECT_EQ(tp.screen.At(9, 5).Attr, kAttrPrison);
  EXPECT_EQ(tp.screen.At(9, 4).Attr, kAttrDim);
}

TEST_F(ScreenTest, AMapWholeWithItsMarksAndTheCellUnderTheCursor) {
  BrowserState st = StartOn(PageId::Maps);
  st.MapIndex = 2;
  st.CursorX = 3, st.CursorY = 4;  // on thumper 1
  Draw(st);
  const std::string ring = "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│";
  const std::string ground = "▒░░░░░░░░░░░░░░░░░░░░░░░░░░░░▒│";
  const std::string panel = "║                                               ║";
  EXPECT_TRUE(SameScreen(
      Rows(),
      ScreenRows{
          ring + "╔═[ 7 Maps: 2 of 6 ]════════════════════════════╗",
          ground + "║ Map level 2, KRATH.MP2, 750 bytes             ║",
          "▒░░T░░░░░░░░░░░░░░░░░░░░░░░░░▒│║ X runs down the rows, Y across the columns    ║",
          ground + panel,
          ground + "║ Marks:                                        ║",
          ground + "║  N Nukem         @ cyclone       ☻ player     ║",
          ground + "║  T thumper       S ship          P prison cell║",
          ground + panel,
          "▒░░░░░░░░S░░░░░░░░░░░░░░░░░░░▒│║ Cursor X 3, Y 4: code 3                       ║",
          ground + "║   thumper 1                                   ║",
          ground + panel,
          "▒░░░░░░░░░░░░░N░░░░░░░░░░░░░░▒│║ Terrain (code: cells):                        ║",
          ground + "║  ▒ 1: 106       ░ 3: 644                      ║",
          ground + panel,
          ground + panel,
          ground + panel,
          ground + panel,
          ground + panel,
          ground + panel,
          "▒░░░░░░░░░░░░░░░░░░░░░░░☻░░░░▒│║                                               ║",
          ground + panel,
          ground + panel,
          ground + panel,
          ground + "╚═══════════════════════════════════════════════╝",
          ring + " PgUp PgDn map  arrows move  Tab page  Esc quit",
      }));
  // Rows are X, columns Y: Nukem at X 12, Y 15, the player at X 20, Y 25.
  EXPECT_EQ(tp.screen.At(15, 12).Attr, 0x4F);
  EXPECT_EQ(tp.screen.At(25, 20).Attr, 0x2F);
  EXPECT_EQ(tp.screen.At(10, 9).Attr, 0x5F);
  EXPECT_EQ(tp.screen.At(4, 3).Attr, 0x70);  // the cursor, on the thumper
  EXPECT_EQ(tp.screen.At(4, 3).Char, 'T');
  EXPECT_EQ(tp.screen.At(5, 3).Attr, TerrainAttr(3));
  EXPECT_TRUE(tp.screen.CursorVisible());
  EXPECT_EQ(tp.screen.CursorScreenX(), 4);
  EXPECT_EQ(tp.screen.CursorScreenY(), 3);

  // Level 3 marks its prison cell.
  st.MapIndex = 3;
  st.CursorX = kPrisonX, st.CursorY = kPrisonY;
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(tp.screen.At(kPrisonY, kPrisonX).Char, 'P');
  EXPECT_EQ(tp.screen.RowUtf8(9, 32), "║ Cursor X 7, Y 9: code 13 (the Hydrite Prison) ║");
  EXPECT_EQ(tp.screen.RowUtf8(10, 32), "║   prison cell                                 ║");
}

TEST_F(ScreenTest, ThePlayersListSelectsSortsAndOpens) {
  BrowserState st = StartOn(PageId::Players);
  Draw(st);
  const std::string_view screen =
      R"screen( 1 Summary  2 Players  3 Prison  4 Notices  5 Messages  6 News  7 Maps  8 Check
╔═[ Players: 5 in use, by slot ]═══════════════════════════════════════════════╗
║Slt Handle               Lvl Rac Pos        Bank    Loan Last     Status      ║
║  1 THE WARDEN             9 Sav -        500000       0 6/10/92  alive       ║
║  2 VEGA ÇOR               6 Xyn 2:20,25  123456   25000 6/8/92   alive       ║
║  3 DEAD EYE               2 Dyg 4:1,30        0       0 5/30/92  dead        ║
║  5 JAILBIRD               5 ZZi prison      999       0 6/6/92   till 6/11/92║
║  8 MOLE                   4 New -       1000000 1000000 6/4/92   alive       ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
╚══════════════════════════════════════════════════════════════════════════════╝
 Tab page  ↑↓ select  Enter open  s order  r reverse  Esc quit
)screen";
  EXPECT_TRUE(SameRows(ScreenBlock(tp.screen), screen));
  EXPECT_EQ(tp.screen.At(2, 4).Attr, 0x70);  // the selection
  EXPECT_EQ(tp.screen.At(68, 6).Attr, kAttrDead);
  EXPECT_EQ(tp.screen.At(68, 7).Attr, kAttrPrison);

  auto handles = [&] {
    std::vector<std::string> names;
    for (int y = 4; y <= 8; ++y) names.push_back(tp.screen.RowUtf8(y, 6, 25));
    return names;
  };
  BrowserKey(st, g, f, 80, true);    // Down: VEGA
  BrowserKey(st, g, f, 's', false);  // by handle; the selection stays on VEGA
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(handles(),
            (std::vector<std::string>{"DEAD EYE", "JAILBIRD", "MOLE", "THE WARDEN", "VEGA ÇOR"}));
  EXPECT_EQ(tp.screen.At(2, 8).Attr, 0x70);
  for (int i = 0; i < 2; ++i) BrowserKey(st, g, f, 's', false);  // by level, then bank
  BrowserKey(st, g, f, 'r', false);                              // most money first
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(tp.screen.RowUtf8(2),
            "╔═[ Players: 5 in use, by bank, descending ]" + Repeat("═", 35) + "╗");
  EXPECT_EQ(handles(),
            (std::vector<std::string>{"MOLE", "THE WARDEN", "VEGA ÇOR", "JAILBIRD", "DEAD EYE"}));
  EXPECT_EQ(tp.screen.At(2, 6).Attr, 0x70);

  BrowserKey(st, g, f, 13, false);  // Enter
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(tp.screen.RowUtf8(3),
            "║ Handle             VEGA ÇOR                                                  ║");
  BrowserKey(st, g, f, 27, false);  // Esc: back to the list, not out
  EXPECT_FALSE(st.Done);
  EXPECT_FALSE(st.OpenSlot.has_value());
  BrowserKey(st, g, f, 27, false);
  EXPECT_TRUE(st.Done);
}

TEST_F(ScreenTest, KeysChangePagesAndScroll) {
  BrowserState st = StartOn(PageId::Summary);
  Draw(st);
  // The extended flag tells a special key from a character with the same number: 75 with it is
  // Left, without it the letter K.
  struct Step {
    uint8_t key;
    bool extended;
    PageId want;
  } steps[] = {{9, false, PageId::Players}, {15, true, PageId::Summary}, {15, true, PageId::Check},
               {77, true, PageId::Summary}, {75, true, PageId::Check},   {'6', false, PageId::News},
               {'7', false, PageId::Maps},  {9, false, PageId::Check}};
  // Each step starts from the page the one before it reached, so their order matters. The third
  // and fourth go round the ends, from Summary back to Check and on to Summary again.
  for (const Step& s : steps) {
    BrowserKey(st, g, f, s.key, s.extended);
    EXPECT_EQ(st.Current, s.want) << int(s.key);
  }
  // The map: the cursor stays on it; PgUp and PgDn go round the six maps.
  st = StartOn(PageId::Maps);
  // Up and Left at the first cell change nothing; two times Down then brings X from 1 to 3, and
  // Right brings Y from 1 to 2. On this page the side arrows move the cursor instead of turning
  // the page.
  for (uint8_t k : {72, 75, 80, 80, 77}) BrowserKey(st, g, f, k, true);
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(st.CursorX, 3);
  EXPECT_EQ(st.CursorY, 2);
  BrowserKey(st, g, f, 79, true);
  // The names are easily mixed up: kMapWidth bounds X, which runs down the 25 rows, and kMapHeight
  // bounds Y, which runs across the 30 columns.
  EXPECT_EQ(st.CursorX, kMapWidth);
  EXPECT_EQ(st.CursorY, kMapHeight);
  BrowserKey(st, g, f, 73, true);
  // PgUp from map 1 goes round to the sixth, the prison's inside.
  EXPECT_EQ(st.MapIndex, 6);
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(tp.screen.RowUtf8(2, 32), "║ The prison's inside, PRISON.MAP, 750 bytes    ║");
  BrowserKey(st, g, f, 81, true);
  EXPECT_EQ(st.MapIndex, 1);
}

// With 30 lines and room for 21, the first one shown is 30 - 21 + 1 = 10. The log is written
// before Draw, which loads it, and its line ends must not show up in the rows.
TEST_F(ScreenTest, TheNewsStartsAtItsNewestLine) {
  std::string log;
  for (int i = 1; i <= 30; ++i) log += "line " + std::to_string(i) + "\r\n";
  tp.WriteFile("FRONTIER.QZ", log);
  BrowserState st = StartOn(PageId::News);
  Draw(st);
  EXPECT_EQ(tp.screen.RowUtf8(3),
            "║line 10                                                                       ║");
  EXPECT_EQ(tp.screen.RowUtf8(23),
            "║line 30                                                                       ║");
  EXPECT_EQ(tp.screen.RowUtf8(24),
            "╚═════════════════════════════════════════════════════════════[ 10-30 of 30 ]══╝");
  BrowserKey(st, g, f, 71, true);  // Home
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(tp.screen.RowUtf8(3),
            "║line 1                                                                        ║");
}

TEST_F(ScreenTest, ThePageOfADamagedFileNamesItsFindings) {
  // X may be 1 to 25, so 31 gives one warning and leaves the rest of the record usable; the list
  // is still drawn.
  players[2].MapX = 31;
  WritePlayers();
  BrowserState st = StartOn(PageId::Players);
  Draw(st);
  // The note in the bottom frame sends the reader from the damaged file's page to Check.
  EXPECT_EQ(tp.screen.RowUtf8(24),
            "╚═[ USERFILE.QZ: 1 finding, see Check ]" + Repeat("═", 40) + "╝");
  // Set directly instead of by key, since only the drawing matters here; f still holds the finding
  // from Draw.
  st.Current = PageId::Check;
  DrawBrowser(tp.screen, g, f, st);
  EXPECT_EQ(tp.screen.RowUtf8(3),
            "║ warning: USERFILE.QZ, slot 2, MapX: 31 lies outside the map (1 to 25);       ║");
  // A finding too long for one row goes on in the next, indented four columns further.
  EXPECT_EQ(tp.screen.RowUtf8(4),
            "║     MAINTQZ leaves it as it is.                                              ║");
  EXPECT_EQ(tp.screen.At(3, 3).Attr, kAttrWarning);
}

TEST_F(ScreenTest, RunningTheBrowserEndsOnQOrWhenTheKeysRunOut) {
  Seal();
  tp.keys.Push("2");
  tp.keys.Push(kDown);
  tp.keys.Push(kEnter);
  tp.keys.Push("q");  // closes the player
  tp.keys.Push("q");  // leaves
  tp.keys.Push("x");  // never read
  std::string out, err;
  EXPECT_EQ(Run({}, out, err), 0);
  // The second q ends the run, so x stays in the queue.
  EXPECT_EQ(tp.keys.Remaining(), 1u);
  EXPECT_EQ(out, "");
  for (int y = 1; y <= Screen::kRows; ++y) EXPECT_EQ(tp.screen.RowUtf8(y), "") << y;  // left clear

  // The next run finds the x left over, then this Down, and then nothing more. Running out of keys
  // must end the browser with status 0 and no message, or it would wait for ever.
  tp.keys.Push(kDown);  // then the input ends
  EXPECT_EQ(Run({"prison"}, out, err), 0);
  EXPECT_EQ(err, "");
}

// ------------------------------------------------------- a window of 24 rows

// What a terminal sink writes, and the size the terminal tells: a window the
// test may resize.
class WindowOutput final : public ByteOutput {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  bool TerminalSize(int& columns, int& rows) override {
    columns = Screen::kColumns;
    rows = Rows;
    return true;
  }
  std::string Take() { return std::exchange(bytes_, {}); }
  int Rows = 24;

 private:
  std::string bytes_;
};

// The browser drawn through the terminal sink the program uses, onto a
// terminal emulator of the window's size: what the sysop sees.
class WindowTest : public ScreenTest {
 public:
  WindowTest() {
    TerminalOptions o;
    o.WholeScreen = true;
    sink_ = MakeTerminalSink(out, true, o);
    tp.screen.AttachSink(sink_.get());
  }
  ~WindowTest() override { tp.screen.AttachSink(nullptr); }

  // The window after the screen was drawn for the state, at `rows` rows.
  ScreenRows Shown(BrowserState& st, int rows) {
    out.Rows = rows;
    g = Load();
    f = CheckGame(g);
    DrawBrowser(tp.screen, g, f, st);
    return Flushed();
  }
  // What the window shows once the screen is flushed: a terminal of the
  // window's size fed everything written (the sink starts again from a clear
  // terminal when the size changes); it never scrolled and knew every sequence.
  ScreenRows Flushed() {
    tp.screen.Flush();
    if (!term_ || term_->Rows() != out.Rows) term_.emplace(Screen::kColumns, out.Rows);
    term_->Feed(out.Take());
    EXPECT_EQ(term_->Scrolls(), 0);
    EXPECT_EQ(term_->Unknown(), std::vector<std::string>{});
    ScreenRows rows;
    for (int y = 1; y <= term_->Rows(); ++y) rows.push_back(term_->TrimmedRow(y));
    return rows;
  }

  WindowOutput out;

 private:
  std::unique_ptr<ScreenSink> sink_;
  std::optional<TerminalEmulator> term_;
};

// On 24 rows a page keeps its frame and its key line: one row of text fewer,
// the frame's bottom in row 23 with where the text stands, the keys in row 24.
TEST_F(WindowTest, ATextPageOnTwentyFourRowsKeepsItsFrameAndItsKeys) {
  BrowserState st = StartOn(PageId::Summary);
  const std::string kKeys = " Tab page  ↑↓ PgUp PgDn Home End scroll  Esc quit";
  EXPECT_TRUE(SameScreen(
      Shown(st, 24),
      With(With({kTabs}, kSummaryText),
           {"╚══════════════════════════════════════════════════════════════[ 1-20 of 21 ]══╝",
            kKeys})));
  EXPECT_EQ(tp.screen.RowUtf8(25), "");  // nothing drawn below the window
  EXPECT_EQ(tp.screen.At(2, 24).Attr, 0x70);

  // The last line is a key away, and a page goes by the 20 rows shown.
  BrowserKey(st, g, f, 81, true);  // PgDn
  EXPECT_EQ(st.Scroll[static_cast<size_t>(PageId::Summary)], 1);
  const ScreenRows end = Shown(st, 24);
  EXPECT_EQ(end[21],
            "║ Check              nothing found                                             ║");
  EXPECT_EQ(end[22],
            "╚══════════════════════════════════════════════════════════════[ 2-21 of 21 ]══╝");
  EXPECT_EQ(end[23], kKeys);
}

// Every kind of page at its end, on 24 rows as on 25: the window shows all
// the screen holds, the page's last line (a map's last row, X 25) and the
// key line among it.
struct PageCase {
  const char* Name;
  PageId Page;
  bool OpenPlayer = false;
  int MapIndex = 1;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.Name; }

class EveryPageOnTwentyFourRows : public WindowTest,
                                  public ::testing::WithParamInterface<PageCase> {};

TEST_P(EveryPageOnTwentyFourRows, ShowsItsLastLineAndItsKeys) {
  const PageCase& c = GetParam();
  const auto atItsEnd = [&](int rows) {
    BrowserState st = StartOn(c.Page);
    st.MapIndex = c.MapIndex;
    if (c.OpenPlayer) st.OpenSlot = 2;
    Shown(st, rows);
    BrowserKey(st, g, f, 79, true);  // End: the page's end, or the map's far corner
    ScreenRows shown = Shown(st, rows);
    for (int y = 1; y <= Screen::kRows; ++y)  // the window shows the whole screen's contents
      EXPECT_EQ(y <= rows ? shown[static_cast<size_t>(y - 1)] : "", tp.screen.RowUtf8(y))
          << rows << " rows, row " << y;
    return shown;
  };
  const ScreenRows tall = atItsEnd(25), short24 = atItsEnd(24);
  ASSERT_EQ(short24.size(), 24u);
  EXPECT_EQ(short24[23], tall[24]) << "the key line";
  if (c.Page == PageId::Maps) {
    // X 25 in the window's last row, the cursor on its last cell; an arrow
    // points up to X 1, which is not shown.
    EXPECT_EQ(short24[23].substr(0, short24[23].find("│")), tall[24].substr(0, tall[24].find("│")));
    EXPECT_EQ(short24[0].substr(0, 30 * 3), tall[1].substr(0, 30 * 3)) << "X 2 at the top";
    EXPECT_EQ(tp.screen.At(31, 1).Char, 0x18);
    EXPECT_EQ(tp.screen.At(30, 24).Attr, 0x70);
    EXPECT_EQ(tp.screen.CursorScreenY(), 24);
    EXPECT_EQ(short24[22].substr(short24[22].find("╚")), tall[23].substr(tall[23].find("╚")))
        << "the panel's frame";
  } else {
    EXPECT_EQ(short24[21], tall[22]) << "the page's last line";
    EXPECT_EQ(short24[22].substr(0, 3), "╚");
    EXPECT_EQ(short24[1], tall[1]) << "the title";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EveryPageOnTwentyFourRows,
    ::testing::Values(PageCase{"Summary", PageId::Summary}, PageCase{"Players", PageId::Players},
                      PageCase{"Player", PageId::Players, true}, PageCase{"Prison", PageId::Prison},
                      PageCase{"Notices", PageId::Notices}, PageCase{"Messages", PageId::Messages},
                      PageCase{"News", PageId::News}, PageCase{"Map", PageId::Maps, false, 2},
                      PageCase{"PrisonMap", PageId::Maps, false, kPrisonMapIndex},
                      PageCase{"Check", PageId::Check}),
    PrintedName());

// A map on 24 rows shows X 1 to 24 and follows the cursor down to X 25 and
// back up to X 1, an arrow on its edge toward the row not shown; the panel
// keeps its frame and the keys.
TEST_F(WindowTest, AMapOnTwentyFourRowsFollowsTheCursor) {
  BrowserState st = StartOn(PageId::Maps);
  st.MapIndex = 2;
  const std::string ring = "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒";
  const std::string ground = "▒░░░░░░░░░░░░░░░░░░░░░░░░░░░░▒";
  ScreenRows rows = Shown(st, 24);
  EXPECT_EQ(rows[0], ring + "│╔═[ 7 Maps: 2 of 6 ]════════════════════════════╗");
  EXPECT_EQ(rows[21], ground + "│║                                               ║");
  EXPECT_EQ(rows[22], ground + "│╚═══════════════════════════════════════════════╝");
  EXPECT_EQ(rows[23], ground + "↓ PgUp PgDn map  arrows move  Tab page  Esc quit");
  EXPECT_EQ(tp.screen.At(31, 24).Attr, 0x0F);

  for (int i = 0; i < 23; ++i) BrowserKey(st, g, f, 80, true);  // Down to X 24: no scroll
  rows = Shown(st, 24);
  EXPECT_EQ(st.MapTop, 1);
  EXPECT_EQ(rows[0].substr(0, ring.size()), ring);
  EXPECT_EQ(tp.screen.CursorScreenY(), 24);
  BrowserKey(st, g, f, 80, true);  // X 25: the map moves up a row
  rows = Shown(st, 24);
  EXPECT_EQ(st.MapTop, 2);
  EXPECT_EQ(rows[0], ground + "↑╔═[ 7 Maps: 2 of 6 ]════════════════════════════╗");
  EXPECT_EQ(rows[23], ring + "│ PgUp PgDn map  arrows move  Tab page  Esc quit");
  EXPECT_EQ(tp.screen.CursorScreenY(), 24);
  EXPECT_EQ(rows[8].substr(rows[8].find("║")), "║ Cursor X 25, Y 1: code 1 (no cyclone)         ║");
  for (int i = 0; i < 23; ++i) BrowserKey(st, g, f, 72, true);  // Up to X 2: stays
  Shown(st, 24);
  EXPECT_EQ(st.MapTop, 2);
  BrowserKey(st, g, f, 72, true);  // X 1: back
  rows = Shown(st, 24);
  EXPECT_EQ(st.MapTop, 1);
  EXPECT_EQ(rows[0].substr(0, ring.size()), ring);
  EXPECT_EQ(tp.screen.CursorScreenY(), 1);
}

// A map of many terrain codes: on 24 rows its panel's counts stop above the
// panel's frame, the last place saying how many more there are.
TEST_F(WindowTest, APanelOfManyTerrainCodesStopsAboveItsFrame) {
  std::string cells(kMapCells, '\0');
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<char>(k % 60 + 1);
  tp.WriteFile(MapLevelFileName("KRATH", 1), cells);
  BrowserState st = StartOn(PageId::Maps);
  const ScreenRows rows = Shown(st, 24);
  for (int y = 1; y <= 24; ++y)  // the window holds what the screen's panel holds
    EXPECT_TRUE(rows[static_cast<size_t>(y - 1)].ends_with(tp.screen.RowUtf8(y, 32))) << y;
  EXPECT_EQ(tp.screen.RowUtf8(22, 32), "║  # 28: 13       : 29: 13       +31 more       ║");
  EXPECT_EQ(tp.screen.RowUtf8(23, 32), "╚═══════════════════════════════════════════════╝");
  EXPECT_EQ(tp.screen.RowUtf8(24, 32), " PgUp PgDn map  arrows move  Tab page  Esc quit");
}

// Keys that replace the keyboard's: before one of them the window changes
// size, as a terminal's resize comes while the program waits for a key
// (the real keyboard then calls Screen::Redraw).
class ResizingKeys final : public Keyboard {
 public:
  ResizingKeys(Keyboard& keys, Screen& s, WindowOutput& out) : keys_(keys), s_(s), out_(out) {}
  uint8_t ReadKey() override {
    if (resizeTo_ && ++read_ == resizeAt_) {
      out_.Rows = resizeTo_;
      s_.Redraw();
      SeenAfter = TerminalEmulator(Screen::kColumns, out_.Rows);
      SeenAfter.Feed(out_.Take());
    }
    return keys_.ReadKey();
  }
  void ResizeBefore(int key, int rows) { resizeAt_ = key, resizeTo_ = rows; }
  TerminalEmulator SeenAfter;

 private:
  Keyboard& keys_;
  Screen& s_;
  WindowOutput& out_;
  int read_ = 0, resizeAt_ = 0, resizeTo_ = 0;
};

// The window shrinks from 25 rows to 24 while the browser waits: it lays the
// page out again at once, the key line in row 24; and grows back.
TEST_F(WindowTest, AResizeLaysTheScreenOutAgainForTheNewSize) {
  for (const auto& [from, to] : {std::pair{25, 24}, std::pair{24, 25}}) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " rows");
    out.Rows = from;
    ResizingKeys keys(tp.keys, tp.screen, out);
    keys.ResizeBefore(2, to);  // the first key opens the map page; then the window changes
    Platform resizing{p.files, tp.clock, tp.random, tp.screen, keys};
    tp.keys.Push("7");
    tp.keys.Push("q");
    g = Load();
    f = CheckGame(g);
    RunBrowser(resizing, g, f, StartOn(PageId::Summary));
    const TerminalEmulator& seen = keys.SeenAfter;
    ASSERT_EQ(seen.Rows(), to);
    const std::string keyLine = seen.TrimmedRow(to), frame = seen.TrimmedRow(to - 1);
    EXPECT_TRUE(keyLine.ends_with("│ PgUp PgDn map  arrows move  Tab page  Esc quit") ||
                keyLine.ends_with("↓ PgUp PgDn map  arrows move  Tab page  Esc quit"))
        << keyLine;
    EXPECT_TRUE(frame.ends_with("│╚═══════════════════════════════════════════════╝")) << frame;
    out.Take();
  }
}

}  // namespace
}  // namespace qz::testing_view
