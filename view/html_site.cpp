// The pages of QZVIEW's web site.
#include "view/html_site.h"

#include <cstdio>
#include <map>

#include "console/toolkit.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "view/facts.h"
#include "view/pages.h"
#include "view/public_view.h"

#ifndef QZ_VERSION
// Must be a string literal, because the page head and the footer join it to the literals beside
// it.
#define QZ_VERSION "0"
#endif

namespace qz {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// Eight characters hold the #, six digits and the closing zero; the mask keeps the number to six
// digits. 0x55FF becomes "#0055FF".
std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

// The low four bits of a PC text attribute are the foreground: 0x1E gives colour 14.
std::string Foreground(uint8_t attr) { return Hex(PcColourRgb(attr & 15)); }
// Three bits make the background, so 0x1E and 0x9E both give colour 1; the top bit is left out.
std::string Background(uint8_t attr) { return Hex(PcColourRgb((attr >> 4) & 7)); }

// Every page's style: the screen's colours, light text on black, one
// column that narrows to a phone's width.
constexpr std::string_view kStyle =
    ":root{color-scheme:dark}"
    "body{margin:0;background:#000;color:#AAAAAA;font:16px/1.45 system-ui,sans-serif}"
    "header,main,footer{max-width:62rem;margin:0 auto;padding:0 .75rem}"
    "h1{color:#FFFF55;font-size:1.6rem;margin:.6rem 0}h2{color:#55FFFF;font-size:1.2rem}"
    "nav{display:flex;flex-wrap:wrap;gap:.2rem .9rem;padding:.5rem 0;border-bottom:1px solid "
    "#555555}"
    "a{color:#55FFFF}nav a[aria-current]{color:#FFFF55;text-decoration:none}"
    ".wrap{overflow-x:auto}table{border-collapse:collapse;margin:.5rem 0}"
    "th,td{padding:.2rem .6rem;text-align:left;white-space:nowrap}th{color:#FFFF55}"
    "tbody tr:nth-child(odd){background:#111}.n{text-align:right}"
    "th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;"
    "text-decoration:underline dotted}"
    "th[aria-sort=ascending] button::after{content:' \\25B2'}"
    "th[aria-sort=descending] button::after{content:' \\25BC'}"
    ".yes{color:#55FF55}.no{color:#FF5555}.held{color:#FF55FF}.dim{color:#555555}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:.15rem 1rem}dt{color:#55FFFF}"
    "dd{margin:0}pre{white-space:pre-wrap;font:14px/1.35 monospace;color:#AAAAAA}"
    "svg.map{display:block;width:100%;height:auto;max-width:62rem;background:#000;"
    "shape-rendering:crispEdges}"
    "svg.map text{font:bold 8px monospace;text-anchor:middle}svg.map .axis{fill:#55FFFF;"
    "font-weight:normal}"
    ".legend{display:flex;flex-wrap:wrap;gap:.2rem 1.2rem;list-style:none;padding:0}"
    ".sw{display:inline-block;width:1.1em;height:1.1em;vertical-align:middle;margin-right:"
    ".35em;border:1px solid #555555;text-align:center;font:bold .8em/1.1em monospace}"
    "footer{color:#555555;font-size:.85rem;padding-top:1rem;padding-bottom:1rem}"
    "@media (max-width:40rem){body{font-size:14px}th,td{padding:.15rem .3rem}}";

// Sorts a table.sortable by the column whose header is clicked, by each
// cell's data-k when it has one; a second click reverses the order.
constexpr std::string_view kSortScript =
    "document.querySelectorAll('table.sortable').forEach(function(t){"
    "var hs=t.tHead.rows[0].cells,body=t.tBodies[0];"
    "Array.prototype.forEach.call(hs,function(h,i){"
    "var b=document.createElement('button');b.type='button';b.textContent=h.textContent;"
    "h.textContent='';h.appendChild(b);"
    "b.addEventListener('click',function(){"
    "var d=h.getAttribute('aria-sort')==='ascending'?-1:1;"
    "Array.prototype.forEach.call(hs,function(o){o.removeAttribute('aria-sort')});"
    "h.setAttribute('aria-sort',d>0?'ascending':'descending');"
    "function k(r){var c=r.cells[i];return c.hasAttribute('data-k')?c.getAttribute('data-k'):"
    "c.textContent}"
    "var rows=Array.prototype.slice.call(body.rows);"
    "rows.sort(function(a,b){var x=k(a),y=k(b),nx=Number(x),ny=Number(y),"
    "c=x!==''&&y!==''&&!isNaN(nx)&&!isNaN(ny)?nx-ny:x<y?-1:x>y?1:0;"
    "return c*d||a.getAttribute('data-i')-b.getAttribute('data-i')});"
    "rows.forEach(function(r){body.appendChild(r)})})})});";

struct Link {
  std::string File;
  std::string Label;
};

// The order here is the order of the links on each page. Each File must equal the name BuildSite
// gives that page, or the link leads nowhere and the page is not marked as the current one.
std::vector<Link> NavLinks() {
  std::vector<Link> links = {{"index.html", "The game"},
                             {"players.html", "Standings"},
                             {"prison.html", "Prison"},
                             {"messages.html", "Messages"},
                             {"news.html", "News"}};
  for (int level = 1; level <= kMapLevels; ++level)
    links.push_back({MapPageName(level), "Map " + Num(level)});
  return links;
}

// Builds one page as a single string: the constructor writes everything up to the opening of main,
// the page functions append their content with <<, and Finish closes it. A page that returns early
// must still go through Finish, or it lacks its footer and closing tags.
class PageWriter {
 public:
  PageWriter(const GameState& g, const std::string& file, const std::string& title,
             std::string_view extraStyle, bool script)
      : script_(script) {
    out_.reserve(16384);
    out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The policy forbids loading anything from elsewhere, so styles and script have to stand
    // inside the page. Inline script is allowed only on pages that ask for it; a page given a
    // script without the flag would have it blocked by the browser.
    out_ +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'";
    out_ += script ? "; script-src 'unsafe-inline'\">\n" : "\">\n";
    out_ += "<meta name=\"generator\" content=\"QZVIEW " QZ_VERSION "\">\n";
    // Stays empty when the configuration cannot be read; the title and the footer then leave out
    // the name together with its dash or "at".
    const std::string complex =
        g.ConfigFile.Readable() ? g.ConfigRead(kConfigComplexName) : std::string();
    out_ += "<title>" + HtmlText(title) + (complex.empty() ? "" : " - " + HtmlText(complex)) +
            " - Krathmor II</title>\n";
    out_ += "<style>";
    out_ += kStyle;
    // Follows the shared style, so where two rules weigh the same the page's own one wins.
    out_ += extraStyle;
    out_ += "</style>\n</head>\n<body>\n<header>\n<nav>";
    for (const Link& l : NavLinks()) {
      out_ += "<a href=\"" + l.File + "\"";
      if (l.File == file) out_ += " aria-current=\"page\"";
      out_ += ">" + l.Label + "</a>";
    }
    out_ += "</nav>\n<h1>" + HtmlText(title) + "</h1>\n</header>\n<main>\n";
    // Composed now because the writer keeps no reference to the game state; Finish only appends
    // it.
    footer_ = "</main>\n<footer>Krathmor II" +
              (complex.empty() ? std::string() : " at " + HtmlText(complex)) +
              ". Written by QZVIEW " QZ_VERSION " on " + ReadingText(g.Now) + ".</footer>\n";
  }
  // Appends the text exactly as given. Text from the game's files has to go through HtmlText
  // first, or a < in a name would be read as markup.
  PageWriter& operator<<(std::string_view s) {
    out_ += s;
    return *this;
  }
  std::string Finish() {
    out_ += footer_;
    // The script looks for its tables as soon as it runs, so it has to come after them in the
    // page.
    if (script_) {
      out_ += "<script>";
      out_ += kSortScript;
      out_ += "</script>\n";
    }
    out_ += "</body>\n</html>\n";
    // A member is not moved out by a plain return, so the move is spelled out to spare a copy. The
    // writer is spent afterwards: Finish may be called only once.
    return std::move(out_);
  }

 private:
  std::string out_;
  std::string footer_;
  bool script_;
};

// ---------------------------------------------------------------- pages

std::string IndexPage(const GameState& g, const std::vector<Finding>& findings) {
  PageWriter w(g, "index.html", "The game", {}, false);
  w << "<dl id=\"facts\">\n";
  // Facts come ready worded from PublicFacts. One with a nonzero MapLevel becomes a link to that
  // level's page; 0 means plain text.
  for (const PublicFact& f : PublicFacts(g, findings)) {
    w << "<dt>" << HtmlText(f.Label) << "</dt><dd id=\"" << f.Id << "\">";
    if (f.MapLevel)
      w << "<a href=\"" << MapPageName(f.MapLevel) << "\">" << HtmlText(f.Text) << "</a>";
    else
      w << HtmlText(f.Text);
    w << "</dd>\n";
  }
  w << "</dl>\n<h2>The maps</h2>\n<ul>\n";
  for (int level = 1; level <= kMapLevels; ++level)
    w << "<li><a href=\"" << MapPageName(level) << "\">Map level " << Num(level) << "</a></li>\n";
  w << "</ul>\n";
  return w.Finish();
}

// Each row carries what kSortScript needs: data-k where the shown text would sort wrongly, and
// data-i to settle ties. Cells without data-k are sorted by their text.
std::string PlayersPage(const GameState& g) {
  PageWriter w(g, "players.html", "Standings", {}, true);
  const auto standings = Standings(g);
  if (standings.empty()) {
    w << "<p id=\"none\">Nobody plays yet.</p>\n";
    return w.Finish();
  }
  w << "<p>Highest level first. Click a column's header to sort by it.</p>\n";
  w << "<div class=\"wrap\"><table class=\"sortable\" id=\"standings\">\n<thead><tr>";
  // Columns 1 and 5, counted from 0, are aligned right to match the cells of class n in the rows
  // below.
  for (size_t c = 0; c < kStandingColumns.size(); ++c)
    w << "<th" << (c == 1 || c == 5 ? " class=\"n\"" : "") << ">" << kStandingColumns[c] << "</th>";
  w << "</tr></thead>\n<tbody>\n";
  int i = 0;
  for (const Standing& s : standings) {
    const auto t = StandingTexts(s);
    // The row's place in the first order. Rows that compare equal fall back to it, whichever way
    // the column is sorted.
    w << "<tr data-i=\"" << Num(i++) << "\">";
    // The key is in upper case so that handles differing only in case sort together, while the
    // cell shows the handle as it is.
    w << "<td data-k=\"" << HtmlText(UpperCaseText(s.Handle)) << "\">" << HtmlText(t[0]) << "</td>";
    w << "<td class=\"n\">" << t[1] << "</td>";
    w << "<td>" << HtmlText(t[2]) << "</td>";
    // Keys 1 and 0 sort by the state itself, not by the word shown: the first click puts the dead
    // on top, the second the living.
    w << "<td data-k=\"" << (s.Alive ? "1" : "0") << "\" class=\"" << (s.Alive ? "yes" : "no")
      << "\">" << t[3] << "</td>";
    w << "<td data-k=\"" << (s.InPrison ? "1" : "0") << "\""
      << (s.InPrison ? " class=\"held\"" : "") << ">" << t[4] << "</td>";
    // A player without a count of days gets the key 100000, which sorts after any smaller count
    // instead of being compared as text.
    w << "<td class=\"n\" data-k=\"" << (s.DaysAway ? Num(*s.DaysAway) : "100000") << "\">" << t[5]
      << "</td></tr>\n";
  }
  w << "</tbody>\n</table></div>\n";
  return w.Finish();
}

// An empty list and an empty cell differ: no cells at all means the prison could not be read,
// while a cell without an inmate is shown as free.
std::string PrisonPage(const GameState& g) {
  PageWriter w(g, "prison.html", "The Hydrite Prison", {}, false);
  const auto cells = PublicPrison(g);
  if (cells.empty()) {
    w << "<p id=\"none\">The prison's cells cannot be read.</p>\n";
    return w.Finish();
  }
  w << "<div class=\"wrap\"><table id=\"prison\">\n<thead><tr><th class=\"n\">Cell</th>"
       "<th>Letter</th><th>Inmate</th><th>Release</th></tr></thead>\n<tbody>\n";
  for (const PublicCell& c : cells) {
    // The writer takes strings only, so the single letter is made into a string of length one.
    w << "<tr><td class=\"n\">" << Num(c.Number) << "</td><td>" << std::string(1, c.Letter)
      << "</td>";
    if (c.Inmate.empty())
      w << "<td class=\"dim\">free</td><td></td>";
    else
      w << "<td class=\"held\">" << HtmlText(c.Inmate) << "</td><td>" << c.ReleaseDate << "</td>";
    w << "</tr>\n";
  }
  w << "</tbody>\n</table></div>\n";
  return w.Finish();
}

std::string MessagesPage(const GameState& g) {
  PageWriter w(g, "messages.html", "The message board", {}, false);
  int shown = 0;
  for (const auto& m : g.Messages) {
    const MessageRecord& r = m.Record;
    // A message without a stamp counts as an unused record and is passed over.
    if (r.Stamp.Empty()) continue;
    ++shown;
    w << "<article class=\"message\"><h2>From " << HtmlText(r.From.Text()) << " to "
      << HtmlText(r.To.Text()) << ", " << HtmlText(r.Stamp.Text()) << "</h2>\n<pre>";
    // Drops the empty lines at the end but keeps those between lines of text: with text in the
    // first and third lines only, last ends as 3 and the blank second line is still written.
    size_t last = r.Lines.size();
    while (last > 0 && r.Lines[last - 1].Empty()) --last;
    for (size_t i = 0; i < last; ++i) w << HtmlText(r.Lines[i].Text()) << "\n";
    w << "</pre></article>\n";
  }
  // Counts what was written, because g.Messages can hold records and still have none with a stamp.
  if (shown == 0) w << "<p id=\"none\">The message board is empty.</p>\n";
  return w.Finish();
}

std::string NewsPage(const GameState& g) {
  PageWriter w(g, "news.html", "News from the frontier", {}, false);
  const auto lines = LastNews(g, kSiteNewsLines);
  if (lines.empty()) {
    w << "<p id=\"none\">No news yet.</p>\n";
    return w.Finish();
  }
  // States the number of lines really found, which can be smaller than the number asked for when
  // the log is short.
  w << "<p>The last " << Num(static_cast<int64_t>(lines.size()))
    << " lines of the news log, newest last.</p>\n<pre id=\"news\">";
  for (const std::string& line : lines) w << HtmlText(line) << "\n";
  w << "</pre>\n";
  return w.Finish();
}

// The picture's units are not pixels: the viewBox uses them as they are, while the width and
// height attributes are three times as large.
constexpr int kCell = 10;             // one cell, in the picture's units
constexpr int kLeft = 22, kTop = 14;  // room for the axes' numbers

// Draws the level in layers: axis numbers, then terrain, then marks, since later shapes in an SVG
// cover earlier ones. The terrain counts serve twice, for the colour rules before the page is
// begun and for the legend at its end.
std::string MapPage(const GameState& g, int level) {
  const MapState& m = g.Map(level);
  const auto counts = TerrainCounts(m);
  std::string style;
  for (const auto& [code, count] : counts) {
    const std::string colour = Foreground(TerrainAttr(code));
    // One class for each code present on this level. Its fill colours the path in the picture and
    // its background the swatch in the legend, so the two cannot differ.
    style += ".t" + Num(code);
    style += "{fill:" + colour;
    style += ";background:" + colour + "}";
  }
  PageWriter w(g, MapPageName(level), "Map level " + Num(level), style, false);
  if (m.CellsInFile == 0) {
    w << "<p id=\"none\">The map of this level cannot be read.</p>\n";
    return w.Finish();
  }
  w << "<p>One square a cell: X runs down, Y across. Point at a mark to see what it is.</p>\n";
  // The picture is turned: Y runs across, so kMapHeight sets its width and kMapWidth its height.
  const int width = kLeft + kMapHeight * kCell, height = kTop + kMapWidth * kCell;
  w << "<svg class=\"map\" id=\"map\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 "
    << Num(width) << " " << Num(height) << "\" width=\"" << Num(int64_t{width} * 3)
    << "\" height=\"" << Num(int64_t{height} * 3) << "\" role=\"img\" aria-label=\"Map level "
    << Num(level) << "\">\n";
  // Numbers stand at 1, 5, 10 and so on, centred over their column: Y 5 is at 22 + 40 + 5 = 67.
  for (int y = 1; y <= kMapHeight; ++y)
    if (y == 1 || y % 5 == 0)
      w << "<text class=\"axis\" x=\"" << Num(kLeft + (y - 1) * kCell + kCell / 2) << "\" y=\"10\">"
        << Num(y) << "</text>";
  // The same steps down the side; the 7 sets the text's baseline within its cell, so X 5 is at 14
  // + 40 + 7 = 61.
  for (int x = 1; x <= kMapWidth; ++x)
    if (x == 1 || x % 5 == 0)
      w << "<text class=\"axis\" x=\"10\" y=\"" << Num(kTop + (x - 1) * kCell + 7) << "\">"
        << Num(x) << "</text>";
  w << "\n";
  // The terrain: one path a code, a rectangle for each run of cells along a row.
  std::map<uint8_t, std::string> paths;
  for (int x = 1; x <= kMapWidth; ++x) {
    int y = 1;
    while (y <= kMapHeight) {
      const size_t k = CellIndex(x, y);
      // Cells the file does not reach stay undrawn and show the black background; the grid's 0
      // there is not a terrain code that was read.
      if (k >= m.CellsInFile) {
        ++y;
        continue;
      }
      const uint8_t code = m.Grid.At(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
      int run = 1;
      // A run ends at the row's end, at the end of the file's cells or at another code. Joining
      // equal neighbours keeps the path text short.
      while (y + run <= kMapHeight && CellIndex(x, y + run) < m.CellsInFile &&
             m.Grid.At(static_cast<uint8_t>(x), static_cast<uint8_t>(y + run)) == code)
        ++run;
      // Moves to the run's top left corner and draws round it. For X 2, Y 3 and a run of 4 this is
      // "M42 24h40v10h-40z": 22 + 20 across, 14 + 10 down, 40 wide.
      paths[code] += "M" + Num(kLeft + int64_t{y - 1} * kCell) + " " +
                     Num(kTop + int64_t{x - 1} * kCell) + "h" + Num(int64_t{run} * kCell) + "v" +
                     Num(kCell) + "h-" + Num(int64_t{run} * kCell) + "z";
      // The run is at least 1, so the loop moves on each time.
      y += run;
    }
  }
  for (const auto& [code, d] : paths) {
    const std::string meaning = TerrainMeaning(code);
    w << "<path class=\"t" << Num(code) << "\" d=\"" << d << "\"><title>terrain " << Num(code)
      << (meaning.empty() ? "" : ", " + meaning) << "</title></path>\n";
  }
  // The marks over it.
  const auto marks = MapMarks(g, level);
  // Collects the same marks as text while they are drawn, because a list cannot stand inside the
  // svg element and has to wait until that is closed.
  std::string list;
  for (int x = 1; x <= kMapWidth; ++x)
    for (int y = 1; y <= kMapHeight; ++y) {
      const auto& here = marks[CellIndex(x, y)];
      if (here.empty()) continue;
      std::string what;
      for (const MapMark& mk : here) what += (what.empty() ? "" : ", ") + mk.What;
      // Only the first mark of a cell is drawn, so the order MapMarks gives decides which one
      // shows. The tooltip and the list below name all of them.
      const MapMark& top = here.front();
      const int px = kLeft + (y - 1) * kCell, py = kTop + (x - 1) * kCell;
      // The rectangle in the mark's background colour hides the terrain under the glyph. HtmlText
      // also turns the glyph's code page 437 byte into UTF-8, as the page's charset demands.
      w << "<g class=\"mark\" data-x=\"" << Num(x) << "\" data-y=\"" << Num(y) << "\"><title>"
        << HtmlText(what) << " (X " << Num(x) << ", Y " << Num(y) << ")</title><rect x=\""
        << Num(px) << "\" y=\"" << Num(py) << "\" width=\"" << Num(kCell) << "\" height=\""
        << Num(kCell) << "\" fill=\"" << Background(top.Attr) << "\"/><text x=\""
        << Num(px + kCell / 2) << "\" y=\"" << Num(py + 8) << "\" fill=\"" << Foreground(top.Attr)
        << "\">" << HtmlText(std::string(1, static_cast<char>(top.Glyph))) << "</text></g>\n";
      list += "<li>X " + Num(x) + ", Y " + Num(y) + ": " + HtmlText(what) + "</li>\n";
    }
  w << "</svg>\n<h2>Marks</h2>\n<ul class=\"legend\">";
  for (const MapMark& mk : MarkLegend())
    w << "<li><span class=\"sw\" style=\"background:" << Background(mk.Attr)
      << ";color:" << Foreground(mk.Attr) << "\">"
      << HtmlText(std::string(1, static_cast<char>(mk.Glyph))) << "</span>" << mk.What << "</li>";
  w << "</ul>\n";
  // Without marks the list is left out, since its element would be empty.
  if (!list.empty()) w << "<ul id=\"marks\">\n" << list << "</ul>\n";
  w << "<h2>Terrain</h2>\n<ul class=\"legend\" id=\"terrain\">";
  // The swatch takes its colour from the class made at the top of this function, so both loops
  // must run over the same counts.
  for (const auto& [code, count] : counts) {
    const std::string meaning = TerrainMeaning(code);
    w << "<li data-code=\"" << Num(code) << "\"><span class=\"sw t" << Num(code)
      << "\"></span>code " << Num(code) << (meaning.empty() ? "" : ", " + meaning) << ": "
      << Num(count) << (count == 1 ? " cell" : " cells") << "</li>";
  }
  w << "</ul>\n";
  return w.Finish();
}

}  // namespace

// The navigation, the index page and BuildSite all take the name from here, so links and files
// agree: level 3 is map3.html.
std::string MapPageName(int level) { return "map" + Num(level) + ".html"; }

// Converts to UTF-8 first and escapes afterwards. Bytes of multi-byte characters are all 0x80 or
// above, so none is mistaken for one of the five marks. Quotes are escaped too, which lets the
// result stand inside an attribute: A<B becomes A&lt;B.
std::string HtmlText(std::string_view cp437) {
  const std::string utf8 = Cp437ToUtf8(cp437);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Builds the whole site in memory and writes nothing itself. Each file name must be the one its
// page function passes to PageWriter, and the marker file comes last, after all the pages.
std::vector<SiteFile> BuildSite(const GameState& g, const std::vector<Finding>& findings) {
  std::vector<SiteFile> files;
  files.push_back({"index.html", IndexPage(g, findings)});
  files.push_back({"players.html", PlayersPage(g)});
  files.push_back({"prison.html", PrisonPage(g)});
  files.push_back({"messages.html", MessagesPage(g)});
  files.push_back({"news.html", NewsPage(g)});
  for (int level = 1; level <= kMapLevels; ++level)
    files.push_back({MapPageName(level), MapPage(g, level)});
  files.push_back({std::string(kSiteMarker),
                   "This folder is a web site QZVIEW wrote from a Krathmor II game.\n"
                   "QZVIEW --html replaces it whole each time: keep nothing else in it.\n"});
  return files;
}

}  // namespace qz
