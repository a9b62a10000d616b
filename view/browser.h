// The full-screen browser of QZVIEW: a row of page tabs, the page in a
// double frame, a line of keys at the bottom; the maps drawn whole beside a
// panel with their legend and the cell under the cursor.
//
// Keys: Tab and Shift+Tab (or Left and Right, or 1 to 8) change the page;
// Up, Down, PgUp, PgDn, Home and End scroll or move the selection; Enter
// opens the selected player; s changes the players' order and r reverses it;
// on a map the arrows move the cursor, PgUp and PgDn change the map, Home and
// End go to its corners; Esc or q closes a player, or leaves.
//
// The screen is laid out for the rows the display shows (Screen::RowsShown):
// on 25, the tabs in row 1, the page's frame in rows 2 to 24 and the keys in
// row 25; on a window of 24 rows the same with one row of text fewer, the
// frame in rows 2 to 23 and the keys in row 24, and a map shows 24 of its 25
// rows (X 1 to 24, or 2 to 25 once the cursor goes down to X 25), an arrow on
// its right edge pointing to the row not shown. A change of the window's
// size draws the screen again for the new one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "view/check.h"
#include "view/game_state.h"
#include "view/pages.h"

namespace qz {

enum class PageId : int { Summary = 1, Players, Prison, Notices, Messages, News, Maps, Check };
inline constexpr int kPageCount = 8;
std::string_view PageName(PageId id);  // "Summary", ...

struct BrowserState {
  PageId Current = PageId::Summary;
  std::array<int, kPageCount + 1> Scroll{};  // the first body row shown, by page
  int Selected = 0;                          // the players page: the row of the selection
  PlayerOrder Order;
  std::optional<uint32_t> OpenSlot;  // a player opened from the list
  int DetailScroll = 0;
  int MapIndex = 1;  // 1 to 5, 6 PRISON.MAP
  int CursorX = 1, CursorY = 1;
  int MapTop = 1;  // the map's X in the screen's top row (2 on 24 rows, X 2 to 25 shown)
  int Rows = 25;   // the rows the screen was last laid out for: 25, or 24
  bool Done = false;
};

// A state that starts on a page; the news page starts at its newest line.
BrowserState StartOn(PageId page);

// Draws the state's page on the whole screen (and keeps its scrolling within
// the page).
void DrawBrowser(Screen& s, const GameState& g, const std::vector<Finding>& findings,
                 BrowserState& st);
// Acts on one key: `extended` when it came as 0 and a scan code.
void BrowserKey(BrowserState& st, const GameState& g, const std::vector<Finding>& findings,
                uint8_t key, bool extended);
// Draws and reads keys until the sysop leaves (or the keyboard input ends),
// then clears the screen.
void RunBrowser(Platform& p, const GameState& g, const std::vector<Finding>& findings,
                BrowserState st);

}  // namespace qz
