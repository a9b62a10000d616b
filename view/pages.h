// The pages of QZVIEW as rows of coloured code page 437 text: the browser
// shows them on the 80 x 25 screen, the plain output prints them as UTF-8.
// A page has fixed rows (a table's header) and rows that scroll; on the
// screen every column has its width and a longer text is cut, in plain text
// each column is as wide as its longest text and nothing is cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/check.h"
#include "view/game_state.h"

namespace qz {

// Colours of the pages (attribute bytes: background * 16 + foreground).
inline constexpr uint8_t kAttrText = 0x07;     // light grey on black
inline constexpr uint8_t kAttrLabel = 0x0B;    // light cyan
inline constexpr uint8_t kAttrHeading = 0x0E;  // yellow
inline constexpr uint8_t kAttrAlive = 0x0A;    // light green
inline constexpr uint8_t kAttrDead = 0x0C;     // light red
inline constexpr uint8_t kAttrPrison = 0x0D;   // light magenta
inline constexpr uint8_t kAttrDim = 0x08;      // dark grey
inline constexpr uint8_t kAttrError = 0x0C;
inline constexpr uint8_t kAttrWarning = 0x0E;

struct Span {
  std::string Text;  // code page 437
  uint8_t Attr = kAttrText;
};
using Line = std::vector<Span>;

enum class Width { Screen, Plain };

struct Page {
  std::string Title;       // on the frame
  std::vector<Line> Head;  // stays at the top
  std::vector<Line> Body;  // scrolls
};

inline constexpr int kScreenTextWidth = 78;  // inside the frame

enum class SortKey { Slot, Name, Level, Bank, Loan, LastPlayed };
struct PlayerOrder {
  SortKey Key = SortKey::Slot;
  bool Descending = false;
};
std::string_view SortKeyName(SortKey k);  // "slot", "handle", ...
SortKey NextSortKey(SortKey k);
std::vector<const PlayerSlot*> SortedPlayers(const GameState& g, PlayerOrder order);

Page SummaryPage(const GameState& g, const std::vector<Finding>& findings, Width w);
Page PlayersPage(const GameState& g, PlayerOrder order,
                 Width w);  // one body row a player, in order
Page PlayerPage(const GameState& g, const PlayerSlot& s, Width w);
Page PrisonPage(const GameState& g, Width w);
Page NoticesPage(const GameState& g, Width w);
Page MessagesPage(const GameState& g, Width w);
Page NewsPage(const GameState& g, Width w);
Page CheckPage(const std::vector<Finding>& findings, Width w);
Page MapPage(const GameState& g, int index, Width w);  // the plain form of a map

// ---- Maps
// Terrain is drawn as a glyph and a colour chosen by its code; the codes the
// programs know have their own (1: no cyclone, 13: the prison).
uint8_t TerrainGlyph(uint8_t code);
uint8_t TerrainAttr(uint8_t code);
std::string TerrainMeaning(uint8_t code);  // "no cyclone", "the Hydrite Prison", ""

// What stands on a cell: marks drawn over the terrain, most important first.
struct MapMark {
  uint8_t Glyph;
  uint8_t Attr;
  std::string What;  // "Nukem", "thumper 3", "JOHN (slot 4)", ...
};
std::vector<MapMark> MarksAt(const GameState& g, int index, int x, int y);
// Every cell's marks at once, cell k = (Y - 1) * 25 + X - 1.
std::vector<std::vector<MapMark>> MapMarks(const GameState& g, int index);
// The legend of the marks: glyph, colour and word of each kind.
std::vector<MapMark> MarkLegend();
// The map's title line: "Map level 3, ZAVERUS.MP3, 750 bytes".
std::string MapTitle(const GameState& g, int index);
// Terrain codes present on the map with their number of cells, by code.
std::vector<std::pair<uint8_t, int>> TerrainCounts(const MapState& m);

// Plain UTF-8 text of a page: the title, the fixed rows once, the body;
// lines right-trimmed.
std::string PlainText(const Page& page);

}  // namespace qz
