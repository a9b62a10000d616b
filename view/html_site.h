// QZVIEW --html DIR: the game as a static web site for the board's callers,
// built in memory from what public_view.h lets out. Plain HTML5 and CSS in
// each page, the maps as inline SVG, nothing fetched from anywhere (a
// content security policy in each page forbids it), and a little inline
// JavaScript on the standings page that sorts the table by a click on a
// column's header; without it the table stands highest level first.
// publish.h puts the files in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/check.h"
#include "view/game_state.h"

namespace qz {

struct SiteFile {
  std::string Name;
  std::string Bytes;
};

// The file a site of QZVIEW's holds, by which --html knows a folder it may
// replace whole.
inline constexpr std::string_view kSiteMarker = ".qzview-site";

// "map3.html" for map level 3.
std::string MapPageName(int level);

// index.html, players.html, prison.html, messages.html, news.html,
// map1.html to map5.html, then the marker.
std::vector<SiteFile> BuildSite(const GameState& g, const std::vector<Finding>& findings);

// A code page 437 text as UTF-8 with &, <, >, " and ' escaped.
std::string HtmlText(std::string_view cp437);

}  // namespace qz
