// The browser: drawing the pages on the screen model and acting on keys.
#include "view/browser.h"

#include <algorithm>
#include <climits>

#include "console/toolkit.h"
#include "gamedata/names.h"
#include "platform/keyboard.h"

namespace qz {

namespace {

// DOS text attributes: the high digit is the background and the low digit the text, so 0x1F is
// bright white on blue.
constexpr uint8_t kAttrTabs = 0x30;   // black on cyan
constexpr uint8_t kAttrTabOn = 0x1F;  // white on blue
constexpr uint8_t kAttrKeys = 0x70;   // black on light grey
constexpr uint8_t kAttrSelected = 0x70;
constexpr uint8_t kAttrFrameText = 0x0F;
constexpr uint8_t kAttrCursor = 0x70;
// The map takes one column for each Y, 1 to 30, and its edge column 31, so the panel starts right
// after them and runs to column 80.
constexpr int kMapPanelX1 = 32;
constexpr int kFirstTextRow = 3;  // below the tabs and the frame's top

// The rows the screen is laid out for: the screen's 25, or the 24 of a window
// of 24 rows (a smaller one shows what it needs until it has grown).
int LayoutRows(const Screen& s) { return std::max(Screen::kRows - 1, s.RowsShown()); }
// A framed page's text: from row 3 to the row above the frame's bottom, which
// is the row above the keys' (23 of 25, 22 of 24).
int LastTextRow(int rows) { return rows - 2; }

// Writes a text at a screen position in one colour, never past column 80
// and never into the last cell of the screen (which would scroll it).
void Put(Screen& s, int x, int y, std::string_view text, uint8_t attr) {
  // A start off the screen drops the whole text; nothing is clipped on the left. With the test
  // against the row's last column below, this keeps the length passed to substr at 1 or more.
  if (y < 1 || y > Screen::kRows || x < 1 || x > Screen::kColumns) return;
  const int last = y == Screen::kRows ? Screen::kColumns - 1 : Screen::kColumns;
  if (x > last) return;
  // Coordinates here are those of the whole screen, so each call opens the window fully first,
  // whatever window the drawing before it had set.
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.GotoXY(x, y);
  s.SetTextAttr(attr);
  // In row 1 a text at column 78 keeps 80 - 78 + 1 = 3 characters; in row 25, where the last
  // usable column is 79, it keeps 2.
  s.Write(text.substr(0, static_cast<size_t>(last - x) + 1));
}

// A line of spans from column x, at most `width` wide.
void PutLine(Screen& s, int x, int y, const Line& line, int width,
             std::optional<uint8_t> attr = std::nullopt) {
  int col = x;
  const int end = x + width;
  for (const Span& span : line) {
    // Leaving the loop here keeps end - col positive. A negative value would become a huge size_t
    // and the span would not be cut at all.
    if (col >= end) break;
    const std::string_view text =
        std::string_view(span.Text).substr(0, static_cast<size_t>(end - col));
    Put(s, col, y, text, attr.value_or(span.Attr));
    col += static_cast<int>(text.size());
  }
  // With one colour given for the whole line, blanks fill the rest of the width, so a selected row
  // shows as a bar across the frame and not just behind its letters.
  if (attr && col < end) Put(s, col, y, std::string(static_cast<size_t>(end - col), ' '), *attr);
}

// The lower bound wins when hi is below lo, because max is applied last; std::clamp has no defined
// result in that case.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Gives the file whose findings are counted at the page's bottom. DrawTextPage compares it with
// Finding's File by ==, so the two must be spelled alike. Summary and Check have no file of their
// own and give an empty view.
std::string_view FileOfPage(const GameState& g, const BrowserState& st) {
  switch (st.Current) {
    case PageId::Players: return g.UserFile.Name;
    case PageId::Prison: return g.PrisonFile.Name;
    case PageId::Notices: return g.InformFile.Name;
    case PageId::Messages: return g.MessagesFile.Name;
    case PageId::News: return g.FrontierFile.Name;
    case PageId::Maps: return g.Map(st.MapIndex).FileName;
    default: return {};
  }
}

// Null covers two cases: no player was opened, or PlayerInSlot gives none for the slot.
// CurrentPage then falls through to the list.
const PlayerSlot* OpenPlayer(const GameState& g, const BrowserState& st) {
  return st.OpenSlot ? g.PlayerInSlot(*st.OpenSlot) : nullptr;
}

// Builds the page anew on each call. Drawing needs its text and BrowserKey its number of rows, so
// a key scrolls by the same page that was drawn.
Page CurrentPage(const GameState& g, const std::vector<Finding>& findings, const BrowserState& st) {
  switch (st.Current) {
    case PageId::Summary: return SummaryPage(g, findings, Width::Screen);
    case PageId::Players:
      if (const PlayerSlot* p = OpenPlayer(g, st)) return PlayerPage(g, *p, Width::Screen);
      return PlayersPage(g, st.Order, Width::Screen);
    case PageId::Prison: return PrisonPage(g, Width::Screen);
    case PageId::Notices: return NoticesPage(g, Width::Screen);
    case PageId::Messages: return MessagesPage(g, Width::Screen);
    case PageId::News: return NewsPage(g, Width::Screen);
    case PageId::Maps: return MapPage(g, st.MapIndex, Width::Screen);
    case PageId::Check: return CheckPage(findings, Width::Screen);
  }
  return {};
}

// On 25 rows the text runs from row 3 to row 23, which is 21 rows; a heading of 2 lines leaves 19
// for the body, or 18 on 24 rows. The minimum of 1 keeps PgUp and PgDn moving when the heading
// takes all the room.
int VisibleRows(const Page& page, int rows) {
  const int textRows = LastTextRow(rows) - kFirstTextRow + 1;
  return std::max(1, textRows - static_cast<int>(page.Head.size()));
}

// Returns a reference, so callers change the state itself. An opened player scrolls by
// DetailScroll, which leaves the list's position as it was. Pages count from 1, so entry 0 of the
// array goes unused.
int& ScrollOf(BrowserState& st) {
  if (st.Current == PageId::Players && st.OpenSlot) return st.DetailScroll;
  return st.Scroll[static_cast<size_t>(st.Current)];
}

bool SelectingPlayers(const BrowserState& st) {
  return st.Current == PageId::Players && !st.OpenSlot;
}

// Each tab takes four characters besides its name. The eight names have 48 letters, so the row is
// 8 * 4 + 48 = 80 columns, exactly full. A longer name would push the last tab past the edge,
// where Put cuts it.
void DrawTabs(Screen& s, PageId current) {
  int x = 1;
  for (int i = 1; i <= kPageCount; ++i) {
    const auto id = static_cast<PageId>(i);
    const std::string tab = " " + std::to_string(i) + " " + std::string(PageName(id)) + " ";
    Put(s, x, 1, tab, id == current ? kAttrTabOn : kAttrTabs);
    x += static_cast<int>(tab.size());
  }
  if (x <= Screen::kColumns)
    Put(s, x, 1, std::string(static_cast<size_t>(Screen::kColumns - x + 1), ' '), kAttrTabs);
}

void DrawKeys(Screen& s, int x, int y, std::string_view keys) {
  std::string text(keys);
  // From column 1 the bar is 79 wide and from the map panel's column 32 it is 48, so both end in
  // column 79.
  const size_t width = static_cast<size_t>(Screen::kColumns - x);  // the last cell stays untouched
  text.resize(width, ' ');
  Put(s, x, y, text, kAttrKeys);
}

// Besides drawing, this corrects the state: the selection is brought into the list and the scroll
// into the page, and both stay so for the next key. The heading does not scroll, and the body
// starts on the row after it.
void DrawTextPage(Screen& s, const GameState& g, const std::vector<Finding>& findings,
                  BrowserState& st) {
  const Page page = CurrentPage(g, findings, st);
  const int bottom = st.Rows - 1;  // the frame's bottom row; the keys below it
  DrawTabs(s, st.Current);
  DrawFramedWindow(s, 1, 2, Screen::kColumns, st.Rows, "LC", "BL");
  Put(s, 3, 2, "[ " + page.Title.substr(0, 70) + " ]", kAttrFrameText);

  int row = kFirstTextRow;
  for (const Line& line : page.Head) {
    if (row > LastTextRow(st.Rows)) break;
    PutLine(s, 2, row++, line, kScreenTextWidth);
  }
  const int visible = VisibleRows(page, st.Rows);
  const int rows = static_cast<int>(page.Body.size());
  int& scroll = ScrollOf(st);
  if (SelectingPlayers(st)) {
    st.Selected = Clamp(st.Selected, 0, std::max(0, rows - 1));
    // The scroll moves only as far as the selection needs. With 19 rows visible, scroll 0 and
    // selection 19, it becomes 19 - 19 + 1 = 1, which puts the selected row at the bottom.
    if (st.Selected < scroll) scroll = st.Selected;
    if (st.Selected >= scroll + visible) scroll = st.Selected - visible + 1;
  }
  // The last row may not rise above the bottom of the text: 100 rows with 19 visible allow a
  // scroll of 81 at most. StartOn's huge value for the news comes down to that end here, and a
  // page shorter than its room goes to 0.
  scroll = Clamp(scroll, 0, std::max(0, rows - visible));
  for (int i = 0; i < visible && scroll + i < rows; ++i) {
    const bool selected = SelectingPlayers(st) && scroll + i == st.Selected && !g.Players().empty();
    PutLine(s, 2, row + i, page.Body[static_cast<size_t>(scroll) + static_cast<size_t>(i)],
            kScreenTextWidth, selected ? std::optional<uint8_t>(kAttrSelected) : std::nullopt);
  }

  if (rows > visible) {
    // Rows are counted from 1 for the reader: scroll 10 with 19 visible of 40 gives "11-29 of 40".
    // The text ends in column 77 whatever its length.
    const std::string where = "[ " + std::to_string(scroll + 1) + "-" +
                              std::to_string(std::min(rows, scroll + visible)) + " of " +
                              std::to_string(rows) + " ]";
    Put(s, Screen::kColumns - 2 - static_cast<int>(where.size()), bottom, where, kAttrFrameText);
  }
  const std::string_view file = FileOfPage(g, st);
  if (!file.empty()) {
    int count = 0;
    for (const Finding& f : findings) count += f.File == file ? 1 : 0;
    if (count > 0)
      Put(s, 3, bottom,
          "[ " + std::string(file) + ": " + std::to_string(count) +
              (count == 1 ? " finding" : " findings") + ", see Check ]",
          kAttrWarning);
  }

  std::string keys = " Tab page  \x18\x19 PgUp PgDn Home End scroll";
  if (SelectingPlayers(st)) keys = " Tab page  \x18\x19 select  Enter open  s order  r reverse";
  if (st.Current == PageId::Players && st.OpenSlot)
    keys += "  Esc back";
  else
    keys += "  Esc quit";
  DrawKeys(s, 1, st.Rows, keys);
}

void DrawMapPage(Screen& s, const GameState& g, BrowserState& st) {
  const MapState& m = g.Map(st.MapIndex);
  st.CursorX = Clamp(st.CursorX, 1, kMapWidth);
  st.CursorY = Clamp(st.CursorY, 1, kMapHeight);
  // The map: a screen row for each X, a screen column for each Y; as many of
  // its rows as the screen has, the cursor's among them.
  const int shown = std::min<int>(kMapWidth, st.Rows);
  // The first clamp keeps the cursor's row on the screen, the second keeps the screen full of map.
  // With 24 rows shown and the cursor at X 25, the top is at least 25 - 24 + 1 = 2, and 2 is also
  // the highest top allowed. With 25 rows the top is 1.
  st.MapTop = Clamp(st.MapTop, std::max(1, st.CursorX - shown + 1), st.CursorX);
  st.MapTop = Clamp(st.MapTop, 1, kMapWidth - shown + 1);
  const int top = st.MapTop;
  const auto marksOfCells = MapMarks(g, st.MapIndex);
  for (int x = top; x < top + shown; ++x) {
    for (int y = 1; y <= kMapHeight; ++y) {
      const size_t k = CellIndex(x, y);
      uint8_t glyph = ' ', attr = kAttrText;
      // Cells past the end of a short file stay blank, and their marks are left out of the map
      // too. The panel still lists the marks of such a cell when the cursor is on it.
      if (k < m.CellsInFile) {
        const uint8_t code = m.Grid.At(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
        glyph = TerrainGlyph(code);
        attr = TerrainAttr(code);
        const auto& marks = marksOfCells[k];
        // A cell has room for one glyph, so its first mark hides the terrain and any further
        // marks; the panel names them all, up to its three lines.
        if (!marks.empty()) glyph = marks.front().Glyph, attr = marks.front().Attr;
      }
      if (x == st.CursorX && y == st.CursorY) attr = kAttrCursor;
      Put(s, y, x - top + 1, std::string(1, static_cast<char>(glyph)), attr);
    }
  }
  for (int row = 1; row <= shown; ++row) Put(s, kMapHeight + 1, row, "\xB3", kAttrDim);
  // Toward the map's rows not shown, an arrow on its edge.
  if (top > 1) Put(s, kMapHeight + 1, 1, "\x18", kAttrFrameText);
  if (top + shown - 1 < kMapWidth) Put(s, kMapHeight + 1, shown, "\x19", kAttrFrameText);

  const int last = st.Rows - 2;  // the panel's last row inside its frame
  DrawFramedWindow(s, kMapPanelX1, 1, Screen::kColumns, st.Rows, "LC", "BL");
  Put(s, kMapPanelX1 + 2, 1, "[ 7 Maps: " + std::to_string(st.MapIndex) + " of 6 ]",
      kAttrFrameText);
  const int x0 = kMapPanelX1 + 1;
  const int width = Screen::kColumns - kMapPanelX1 - 1;  // 47
  int row = 2;
  // Counts the row even when it no longer fits, so later sections see how far the text has run.
  // The room left can therefore come out negative, which the terrain list below takes as none.
  auto line = [&](const Line& l) {
    if (row <= last) PutLine(s, x0, row, l, width);
    ++row;
  };
  line({{" " + MapTitle(g, st.MapIndex), kAttrHeading}});
  line({{" X runs down the rows, Y across the columns", kAttrDim}});
  ++row;
  if (st.MapIndex != kPrisonMapIndex) {
    line({{" Marks:", kAttrLabel}});
    const auto legend = MarkLegend();
    for (size_t i = 0; i < legend.size(); i += 3) {
      Line l;
      for (size_t k = i; k < i + 3 && k < legend.size(); ++k) {
        l.push_back({"  ", kAttrText});
        l.push_back({std::string(1, static_cast<char>(legend[k].Glyph)), legend[k].Attr});
        std::string word = " " + legend[k].What;
        word.resize(13, ' ');
        l.push_back({word, kAttrText});
      }
      line(l);
    }
    ++row;
  }
  const size_t k = CellIndex(st.CursorX, st.CursorY);
  std::string at =
      " Cursor X " + std::to_string(st.CursorX) + ", Y " + std::to_string(st.CursorY) + ": ";
  if (k < m.CellsInFile) {
    const uint8_t code =
        m.Grid.At(static_cast<uint8_t>(st.CursorX), static_cast<uint8_t>(st.CursorY));
    const std::string meaning = TerrainMeaning(code);
    at += "code " + std::to_string(code) + (meaning.empty() ? "" : " (" + meaning + ")");
  } else {
    at += "not in the file";
  }
  line({{at, kAttrLabel}});
  std::string here;
  for (const MapMark& mk : marksOfCells[k]) here += (here.empty() ? "" : ", ") + mk.What;
  if (here.empty()) here = "nothing stands here";
  // Pieces of 44 characters behind 3 blanks fill the panel's 47 columns. At most three lines are
  // used, so text after the 132nd character is dropped.
  for (size_t at2 = 0; at2 < here.size() && at2 < size_t{3} * 44; at2 += 44)
    line({{"   " + here.substr(at2, 44)}});
  ++row;
  line({{" Terrain (code: cells):", kAttrLabel}});
  const auto counts = TerrainCounts(m);
  const int rowsLeft = last - row + 1;
  const size_t room = static_cast<size_t>(std::max(0, rowsLeft)) * 3;
  for (size_t i = 0; i < counts.size() && i < room; i += 3) {
    Line l;
    for (size_t c = i; c < i + 3 && c < counts.size(); ++c) {
      // When the counts do not fit, the last place tells how many are left out, its own included.
      // With room for 6 of 9 counts, five are shown and the sixth place says "+4 more".
      if (c + 1 == room && counts.size() > room) {
        l.push_back({"  +" + std::to_string(counts.size() - c) + " more", kAttrDim});
        break;
      }
      l.push_back({"  ", kAttrText});
      l.push_back({std::string(1, static_cast<char>(TerrainGlyph(counts[c].first))),
                   TerrainAttr(counts[c].first)});
      std::string word =
          " " + std::to_string(counts[c].first) + ": " + std::to_string(counts[c].second);
      word.resize(12, ' ');
      l.push_back({word, kAttrText});
    }
    line(l);
  }
  DrawKeys(s, kMapPanelX1, st.Rows, " PgUp PgDn map  arrows move  Tab page  Esc quit");
}

// Wraps round at both ends: page 9 gives (8 + 8) % 8 + 1 = 1, and page 0 gives (-1 + 8) % 8 + 1 =
// 8. An opened player is closed, so coming back to the players shows the list.
void ChangePage(BrowserState& st, int to) {
  st.Current = static_cast<PageId>((to - 1 + kPageCount) % kPageCount + 1);
  st.OpenSlot.reset();
}

}  // namespace

std::string_view PageName(PageId id) {
  switch (id) {
    case PageId::Summary: return "Summary";
    case PageId::Players: return "Players";
    case PageId::Prison: return "Prison";
    case PageId::Notices: return "Notices";
    case PageId::Messages: return "Messages";
    case PageId::News: return "News";
    case PageId::Maps: return "Maps";
    case PageId::Check: return "Check";
  }
  return "";
}

BrowserState StartOn(PageId page) {
  BrowserState st;
  st.Current = page;
  // Stands for "the end" without knowing the number of lines; drawing clamps it to the last
  // screenful. Half of INT_MAX leaves room to add a page's rows without overflow.
  st.Scroll[static_cast<size_t>(PageId::News)] = INT_MAX / 2;
  return st;
}

void DrawBrowser(Screen& s, const GameState& g, const std::vector<Finding>& findings,
                 BrowserState& st) {
  // Set before anything is drawn, since the page's layout and later BrowserKey's paging both go by
  // it.
  st.Rows = LayoutRows(s);
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.SetTextAttr(kAttrText);
  s.ClrScr();
  if (st.Current == PageId::Maps) {
    DrawMapPage(s, g, st);
    s.Window(1, 1, Screen::kColumns, Screen::kRows);
    // Follows DrawMapPage, which may have moved the cursor into range and chosen MapTop. Column is
    // Y and row is X: at X 25 with the top at 2, the cursor sits in row 24.
    s.GotoXY(st.CursorY, st.CursorX - st.MapTop + 1);
    s.SetCursorVisible(true);
  } else {
    DrawTextPage(s, g, findings, st);
    s.Window(1, 1, Screen::kColumns, Screen::kRows);
    s.GotoXY(1, 1);
    s.SetCursorVisible(false);
  }
  s.SetTextAttr(kAttrText);
}

void BrowserKey(BrowserState& st, const GameState& g, const std::vector<Finding>& findings,
                uint8_t key, bool extended) {
  const int page = static_cast<int>(st.Current);
  // Characters and scan codes are both single bytes and can share values, so the plain keys are
  // dealt with in full here and never reach the scan codes below.
  if (!extended) {
    if (key == kKeyEsc || key == 'q' || key == 'Q' || key == kCtrlC) {
      if (st.Current == PageId::Players && st.OpenSlot)
        st.OpenSlot.reset();
      else
        st.Done = true;
      return;
    }
    if (key == kKeyTab) return ChangePage(st, page + 1);
    if (key >= '1' && key < '1' + kPageCount) return ChangePage(st, key - '0');
    if (SelectingPlayers(st)) {
      // Sorted by the same order that the page is drawn with, so the selected row's number serves
      // as an index into this list.
      const auto players = SortedPlayers(g, st.Order);
      if (key == kKeyEnter && !players.empty()) {
        st.OpenSlot = players[static_cast<size_t>(
                                  Clamp(st.Selected, 0, static_cast<int>(players.size()) - 1))]
                          ->Slot;
        st.DetailScroll = 0;
        return;
      }
      if (key == 's' || key == 'S' || key == 'r' || key == 'R') {
        // The selection follows the player, not the row: his slot is remembered, the list sorted
        // anew, and the row where he now stands is selected. With no players the loop below has
        // nothing to go through.
        const uint32_t slot =
            players.empty() ? 0
                            : players[static_cast<size_t>(Clamp(
                                          st.Selected, 0, static_cast<int>(players.size()) - 1))]
                                  ->Slot;
        if (key == 's' || key == 'S') {
          st.Order.Key = NextSortKey(st.Order.Key);
          st.Order.Descending = false;
        } else {
          st.Order.Descending = !st.Order.Descending;
        }
        const auto sorted = SortedPlayers(g, st.Order);
        for (size_t i = 0; i < sorted.size(); ++i)
          if (sorted[i]->Slot == slot) st.Selected = static_cast<int>(i);
      }
    }
    return;
  }

  if (key == kScanShiftTab) return ChangePage(st, page - 1);
  // A map takes the arrows for its cursor, so Left and Right do not change the page here as they
  // do elsewhere.
  if (st.Current == PageId::Maps) {
    switch (key) {
      case kScanUp: st.CursorX = std::max(1, st.CursorX - 1); break;
      case kScanDown: st.CursorX = std::min<int>(kMapWidth, st.CursorX + 1); break;
      case kScanLeft: st.CursorY = std::max(1, st.CursorY - 1); break;
      case kScanRight: st.CursorY = std::min<int>(kMapHeight, st.CursorY + 1); break;
      case kScanPgUp: st.MapIndex = st.MapIndex == 1 ? kPrisonMapIndex : st.MapIndex - 1; break;
      case kScanPgDn: st.MapIndex = st.MapIndex == kPrisonMapIndex ? 1 : st.MapIndex + 1; break;
      case kScanHome: st.CursorX = 1, st.CursorY = 1; break;
      case kScanEnd: st.CursorX = kMapWidth, st.CursorY = kMapHeight; break;
      default: break;
    }
    return;
  }
  if (key == kScanLeft) {
    if (st.Current == PageId::Players && st.OpenSlot) return st.OpenSlot.reset();
    return ChangePage(st, page - 1);
  }
  if (key == kScanRight) return ChangePage(st, page + 1);

  const Page current = CurrentPage(g, findings, st);
  const int visible = VisibleRows(current, st.Rows);
  const int rows = static_cast<int>(current.Body.size());
  int& target = SelectingPlayers(st) ? st.Selected : ScrollOf(st);
  // A selection may go to the last row, a scroll only to the last screenful: with 40 rows and 19
  // visible, 39 against 21.
  const int last = SelectingPlayers(st) ? std::max(0, rows - 1) : std::max(0, rows - visible);
  // Comes before the move, because the value may lie far outside: the news starts at INT_MAX / 2,
  // and a change of the window's size changes the limit.
  target = Clamp(target, 0, last);
  switch (key) {
    case kScanUp: target = std::max(0, target - 1); break;
    case kScanDown: target = std::min(last, target + 1); break;
    case kScanPgUp: target = std::max(0, target - visible); break;
    case kScanPgDn: target = std::min(last, target + visible); break;
    case kScanHome: target = 0; break;
    case kScanEnd: target = last; break;
    default: break;
  }
}

void RunBrowser(Platform& p, const GameState& g, const std::vector<Finding>& findings,
                BrowserState st) {
  // A change of the window's size lays the screen out again for the new one.
  struct LayoutScope {
    Screen& s;
    ~LayoutScope() { s.SetLayout({}); }
  } layout{p.screen};
  // The callback refers to this function's own st, so it must not outlive the call. LayoutScope
  // takes it off again on every way out, an exception included.
  p.screen.SetLayout([&] { DrawBrowser(p.screen, g, findings, st); });
  try {
    while (!st.Done) {
      DrawBrowser(p.screen, g, findings, st);
      uint8_t key = ReadKey(p);
      bool extended = false;
      // A special key arrives as two bytes, 0 and then its scan code, so the second must be read
      // before the next drawing.
      if (key == 0) {
        key = ReadKey(p);
        extended = true;
      }
      BrowserKey(st, g, findings, key, extended);
    }
  } catch (const RunEnd& end) {
    // The end of input counts as leaving and goes on to clear the screen. Other ends pass to the
    // caller with the screen left as it is.
    if (end.Kind != EndKind::InputEnded) throw;  // no more keys: the sysop has gone
  }
  Screen& s = p.screen;
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.SetTextAttr(kAttrText);
  s.ClrScr();
  s.SetCursorVisible(true);
  s.Flush();
}

}  // namespace qz
