// The web site in a real browser: Debian's chromium, headless, started by
// the test itself with a fresh profile and no network (every host name
// resolves to nothing). A harness page beside the sites loads their pages in
// frames, reads what they show, clicks a column's header, and writes its
// findings into itself; --dump-dom prints it once every frame has loaded,
// and chromium's exit is the sign the test waits for. The network log says
// which requests the pages made: none may leave the site's folder (a canary
// page outside the sites, which asks for a picture from a host, shows that
// the log sees a page's requests). Screenshots at a desktop's and a phone's
// width are decoded here and their pixels compared with the terrain's
// colour at known cells. Skipped, saying so, when chromium is not installed.
#include <gmock/gmock.h>
#include <unistd.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "console/toolkit.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "view/html_site.h"
#include "view/pages.h"
#include "view/public_view.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string ChromiumPath() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG decoded to 8-bit RGB(A) rows.
struct Picture {
  uint32_t Width = 0, Height = 0, Channels = 0;
  std::vector<uint8_t> Pixels;  // row by row, Channels bytes a pixel
  uint32_t Rgb(uint32_t x, uint32_t y) const {
    const uint8_t* p = &Pixels[(size_t{y} * Width + x) * Channels];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 |
         uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}

// Enough of PNG for chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
std::optional<Picture> DecodePng(const std::string& file, std::string& why) {
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    why = "not a PNG";
    return std::nullopt;
  }
  Picture pic;
  std::string idat;
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = Be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) break;
    const std::string data = file.substr(at + 8, length);
    if (type == "IHDR") {
      pic.Width = Be32(data, 0), pic.Height = Be32(data, 4);
      const int depth = static_cast<uint8_t>(data[8]), colour = static_cast<uint8_t>(data[9]);
      if (depth != 8 || (colour != 2 && colour != 6) || data[12] != 0) {
        why = "a PNG of depth " + std::to_string(depth) + ", colour type " + std::to_string(colour);
        return std::nullopt;
      }
      pic.Channels = colour == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      idat += data;
    }
    at += 12 + length;
  }
  const size_t stride = size_t{pic.Width} * pic.Channels;
  std::vector<uint8_t> raw((stride + 1) * pic.Height);
  uLongf size = raw.size();
  if (pic.Channels == 0 ||
      uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) !=
          Z_OK ||
      size != raw.size()) {
    why = "its image data does not inflate";
    return std::nullopt;
  }
  pic.Pixels.resize(stride * pic.Height);
  const size_t bpp = pic.Channels;
  for (uint32_t y = 0; y < pic.Height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    uint8_t* out = &pic.Pixels[y * stride];
    const uint8_t* up = y ? out - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? out[i - bpp] : 0, b = up ? up[i] : 0,
                c = up && i >= bpp ? up[i - bpp] : 0;
      int v = in[i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: why = "an unknown row filter"; return std::nullopt;
      }
      out[i] = static_cast<uint8_t>(v);
    }
  }
  return pic;
}

class ChromiumTest : public ViewTest {
 public:
  void SetUp() override {
    ViewTest::SetUp();
    chromium = ChromiumPath();
    if (chromium.empty())
      GTEST_SKIP() << "chromium is not installed (bash scripts/setup.sh installs it): the site "
                      "is not tried in a browser";
  }

  // Writes a site as QZVIEW --html would into web/NAME.
  fs::path WriteSite(const std::string& name, const GameState& g) {
    const fs::path dir = web.Path() / name;
    fs::create_directories(dir);
    for (const SiteFile& f : BuildSite(g, CheckGame(g))) Put(dir / f.Name, f.Bytes);
    return dir;
  }

  // chromium on one page with the flags every run takes; its standard
  // output (the DOM or nothing) is the result.
  std::string Run(const std::vector<std::string>& extra, const std::string& page) {
    static int runs = 0;
    const fs::path profile = web.Path() / ("profile-" + std::to_string(++runs));
    std::vector<std::string> argv = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile.string(),
                                     "--host-resolver-rules=MAP * ~NOTFOUND"};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("file://" + page);
    proc::SpawnOptions opt;
    opt.dir = web.Path();
    opt.log = web.Path() / "chromium.out";
    opt.errLog = web.Path() / "chromium.err";
    const proc::Outcome o = proc::RunProgram(argv, opt, std::chrono::milliseconds(60000));
    EXPECT_TRUE(o.finished && o.exited && o.status == 0)
        << "chromium: " << proc::ReadAll(opt.errLog).substr(0, 2000);
    return o.output;
  }

  // Runs a harness page (the script `script` run once every frame has
  // loaded, its result as JSON in #result) and gives that result.
  json Harness(const std::string& frames, const std::string& script,
               const std::vector<std::string>& extra = {}) {
    const fs::path page = web.Path() / "harness.html";
    Put(page, "<!DOCTYPE html><html><body><pre id=\"result\"></pre>\n" + frames +
                  "<script>window.addEventListener('load',function(){var out;try{out=(function(){" +
                  script +
                  "})()}catch(e){out={error:String(e)}}"
                  "document.getElementById('result').textContent=JSON.stringify(out)})</script>"
                  "</body></html>\n");
    std::vector<std::string> args = {"--allow-file-access-from-files", "--dump-dom"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string dom = Run(args, page.string());
    const std::string open = "<pre id=\"result\">", close = "</pre>";
    const size_t from = dom.find(open);
    const size_t to = from == std::string::npos ? from : dom.find(close, from);
    if (to == std::string::npos) {
      ADD_FAILURE() << "the harness wrote no result: " << dom.substr(0, 500);
      return json::object();
    }
    std::string text = dom.substr(from + open.size(), to - from - open.size());
    // --dump-dom escapes the text's &, < and >.
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
      for (size_t at; (at = text.find(entity)) != std::string::npos;)
        text.replace(at, entity.size(), c);
    json result = json::parse(text, nullptr, false);
    EXPECT_FALSE(result.is_discarded()) << text.substr(0, 500);
    EXPECT_FALSE(result.contains("error")) << result.dump();
    return result;
  }

  std::string chromium;
  TemporaryDirectory web{"qzview-chromium"};
};

// What the harness reads of each page: the index's facts, the standings'
// rows, the prison's rows, a map's marks, every address the page names and
// every resource it loaded.
constexpr std::string_view kReadPages = R"JS(
function text(e){return e.textContent.replace(/\s+/g,' ').trim()}
var out={};
document.querySelectorAll('iframe[data-game]').forEach(function(f){
  var d=f.contentDocument,game=f.getAttribute('data-game'),page=f.getAttribute('data-page');
  var o=out[game]=out[game]||{};
  if(page==='index'){o.facts={};d.querySelectorAll('dd[id]').forEach(function(e){o.facts[e.id]=text(e)})}
  if(page==='players')o.standings=Array.prototype.map.call(d.querySelectorAll('#standings tbody tr'),
    function(r){return Array.prototype.map.call(r.cells,text).join('|')});
  if(page==='prison')o.prison=Array.prototype.map.call(d.querySelectorAll('#prison tbody tr'),
    function(r){return Array.prototype.map.call(r.cells,text).join('|')});
  if(page==='map2')o.marks=Array.prototype.map.call(d.querySelectorAll('svg g.mark title'),text);
  o.addresses=(o.addresses||[]);
  d.querySelectorAll('*').forEach(function(e){
    ['src','href','xlink:href','action','srcset','poster','data','background'].forEach(function(a){
      if(e.hasAttribute(a))o.addresses.push(e.getAttribute(a))});
    var st=e.getAttribute('style');if(st&&st.indexOf('url(')>=0)o.addresses.push(st)});
  d.querySelectorAll('style').forEach(function(s){if(s.textContent.indexOf('url(')>=0)o.addresses.push('style url(')});
  o.resources=(o.resources||[]).concat(d.defaultView.performance.getEntriesByType('resource').map(function(r){return r.name}));
});
var p=document.querySelector('iframe[data-game=full][data-page=players]').contentDocument;
function order(){return Array.prototype.map.call(p.querySelectorAll('#standings tbody tr'),function(r){return text(r.cells[0])})}
var b=p.querySelectorAll('#standings th button');
out.sorted={buttons:b.length};
b[0].click();out.sorted.handleUp=order();
b[0].click();out.sorted.handleDown=order();
b[5].click();out.sorted.daysAway=order();
return out;
)JS";

TEST_F(ChromiumTest, EachGamesPagesShowItsFactsStandingsAndMarksAndFetchNothing) {
  const GameState fixture = Load();
  std::map<std::string, GameState> games;
  games["prison"] = fixture;
  {
    GameState g = fixture;
    for (PlayerSlot& s : g.Slots) s.Record = NewGamePlayerRecord();
    games["empty"] = g;
  }
  {
    GameState g = fixture;
    g.Ship.reset();
    g.ShipFile.Exists = false;
    games["noship"] = g;
  }
  {
    GameState g = fixture;
    g.Slots[1].Record.MapX = 31;     // VEGA ÇOR off the map: a warning
    g.Slots[7].Record.InPrison = 1;  // MOLE held in no cell: an error
    games["damaged"] = g;
  }
  {
    GameState g = fixture;
    for (PlayerSlot& s : g.Slots)
      if (!SlotInUse(s.Record)) {
        s.Record = ViewTest::DeadEye();
        s.Record.Name.Set("RANGER " + std::to_string(s.Slot));
        s.Record.HitPoints = 5;
        s.Record.Level = static_cast<uint8_t>(s.Slot % 8 + 1);
        s.Record.SetLastPlayDay(static_cast<int16_t>(kToday - s.Slot % 10));
      }
    for (int i = 0; i < 120; ++i) g.NewsLines.push_back("Line " + std::to_string(i));
    games["full"] = g;
  }
  std::string frames;
  for (const auto& [name, g] : games) {
    WriteSite(name, g);
    for (const char* page : {"index", "players", "prison", "map2"})
      frames += "<iframe data-game=\"" + name + "\" data-page=\"" + page + "\" src=\"" + name +
                "/" + (std::string(page) == "map2" ? MapPageName(2) : std::string(page) + ".html") +
                "\"></iframe>\n";
  }
  fs::create_directory(web.Path() / "canary");
  Put(web.Path() / "canary" / "page.html",
      "<!DOCTYPE html><img src=\"http://canary.invalid/picture.png\">");
  frames += "<iframe src=\"canary/page.html\"></iframe>\n";

  const fs::path netLog = web.Path() / "net.json";
  const json r = Harness(frames, std::string(kReadPages), {"--log-net-log=" + netLog.string()});
  if (HasFailure()) return;

  // The facts and the rows each game's pages show.
  EXPECT_EQ(r["prison"]["facts"]["players"], "5");
  EXPECT_EQ(r["prison"]["facts"]["prisoners"], "1");
  EXPECT_EQ(r["prison"]["facts"]["nukem"], "map level 2, X 12, Y 15");
  EXPECT_THAT(r["prison"]["standings"].get<std::vector<std::string>>(),
              ::testing::ElementsAre("THE WARDEN|9|Savian|yes|no|0", "VEGA ÇOR|6|Xynthian|yes|no|2",
                                     "JAILBIRD|5|ZZilenian|yes|until 1992-06-11|4",
                                     "MOLE|4|New User|yes|no|6", "DEAD EYE|2|Dygamorian|no|no|11"));
  EXPECT_THAT(r["prison"]["prison"].get<std::vector<std::string>>(),
              ::testing::Contains("2|B|JAILBIRD|1992-06-11"));
  EXPECT_THAT(r["prison"]["marks"].get<std::vector<std::string>>(),
              ::testing::ElementsAre("thumper 1 (X 3, Y 4)", "ship (X 9, Y 10)",
                                     "Nukem (X 12, Y 15)", "VEGA ÇOR (slot 2) (X 20, Y 25)"));
  EXPECT_EQ(r["empty"]["facts"]["players"], "0");
  EXPECT_TRUE(r["empty"]["standings"].empty());
  EXPECT_EQ(r["noship"]["facts"]["cyclone1"], "not yet set down");
  EXPECT_EQ(r["noship"]["facts"]["oracle"], "unknown");
  EXPECT_THAT(r["noship"]["marks"].get<std::vector<std::string>>(), ::testing::SizeIs(3));
  EXPECT_EQ(r["damaged"]["facts"]["damaged"],
            "some of the game's files are damaged: what could be read is shown");
  EXPECT_THAT(r["damaged"]["marks"].get<std::vector<std::string>>(),
              ::testing::Not(::testing::Contains(::testing::HasSubstr("VEGA"))));
  EXPECT_THAT(r["damaged"]["standings"].get<std::vector<std::string>>(),
              ::testing::Contains("MOLE|4|New User|yes|yes|6"));
  EXPECT_EQ(r["full"]["facts"]["players"], "100");
  EXPECT_EQ(r["full"]["facts"]["news"], "100");
  EXPECT_EQ(r["full"]["standings"].size(), 100u);

  // Sorting by a click on a header, and back.
  const auto standings = Standings(games["full"]);
  std::vector<std::string> up;
  for (const Standing& s : standings) up.push_back(Cp437ToUtf8(s.Handle));
  std::sort(up.begin(), up.end());
  EXPECT_EQ(r["sorted"]["buttons"], 6);
  EXPECT_EQ(r["sorted"]["handleUp"].get<std::vector<std::string>>(), up);
  EXPECT_EQ(r["sorted"]["handleDown"].get<std::vector<std::string>>(),
            std::vector<std::string>(up.rbegin(), up.rend()));
  const auto byDays = r["sorted"]["daysAway"].get<std::vector<std::string>>();
  ASSERT_EQ(byDays.size(), 100u);
  EXPECT_EQ(byDays.front(), "THE WARDEN");  // 0 days away, the highest level of those
  EXPECT_EQ(byDays.back(), "DEAD EYE");     // 11 days, the longest away

  // Nothing named outside the site, nothing fetched.
  for (const auto& [name, g] : games) {
    for (const std::string& a : r[name]["addresses"].get<std::vector<std::string>>())
      EXPECT_TRUE(fs::exists(web.Path() / name / a)) << name << " names " << a;
    EXPECT_EQ(r[name]["resources"].size(), 0u) << name << ": " << r[name]["resources"].dump();
  }
  std::ifstream in(netLog);
  const json log = json::parse(in, nullptr, false);
  ASSERT_TRUE(log.is_object() && log.contains("events")) << "no network log";
  bool canarySeen = false;
  for (const json& e : log["events"]) {
    if (!e.contains("params") || !e["params"].contains("url") ||
        !e["params"].contains("network_isolation_key"))
      continue;
    // The browser's own requests are isolated by no site; a page's by its own.
    if (e["params"]["network_isolation_key"].get<std::string>().find("file://") ==
        std::string::npos)
      continue;
    const std::string url = e["params"]["url"];
    if (url == "http://canary.invalid/picture.png") {
      canarySeen = true;
      continue;
    }
    EXPECT_EQ(url.rfind("file://" + web.Path().string() + "/", 0), 0u)
        << "a page asked for " << url;
  }
  EXPECT_TRUE(canarySeen) << "the network log does not show a page's requests";
}

TEST_F(ChromiumTest, AMapsCellsShowTheirTerrainsColoursAtADesktopsAndAPhonesWidth) {
  const fs::path dir = WriteSite("site", Load());
  struct Size {
    const char* Name;
    int Width, Height;
  };
  const std::vector<Size> sizes = {{"desktop", 1280, 900}, {"phone", 390, 844}};
  std::string frames;
  for (const Size& s : sizes)
    frames += "<iframe data-size=\"" + std::string(s.Name) + "\" src=\"site/map2.html\" width=\"" +
              std::to_string(s.Width) + "\" height=\"" + std::to_string(s.Height) +
              "\" style=\"border:0;display:block\"></iframe>\n";
  const json where = Harness(frames, R"JS(
    var out={};
    document.querySelectorAll('iframe[data-size]').forEach(function(f){
      var d=f.contentDocument;
      d.documentElement.style.scrollbarWidth='none';  // as --hide-scrollbars
      var svg=d.getElementById('map'),r=svg.getBoundingClientRect();
      out[f.getAttribute('data-size')]={left:r.left,top:r.top,width:r.width,
        units:svg.viewBox.baseVal.width,height:r.height};
    });
    return out;)JS");
  if (HasFailure()) return;

  // Cells of level 2 (X, Y), sampled at their centre or, under a mark, near
  // a corner of the mark's background; and the colour each must show.
  struct Cell {
    int X, Y;
    double Inset;  // from the cell's top-left corner, in cells
    uint32_t Rgb;
  };
  const uint8_t nukem = MarkLegend()[0].Attr;
  const std::vector<Cell> cells = {
      {1, 1, 0.5, PcColourRgb(TerrainAttr(1) & 15)},
      {5, 5, 0.5, PcColourRgb(TerrainAttr(3) & 15)},
      {10, 28, 0.5, PcColourRgb(TerrainAttr(3) & 15)},
      {12, 30, 0.5, PcColourRgb(TerrainAttr(1) & 15)},
      {12, 15, 0.12, PcColourRgb((nukem >> 4) & 7)},
  };
  ASSERT_NE(cells[0].Rgb, cells[1].Rgb);
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.Name);
    const json& w = where[s.Name];
    ASSERT_TRUE(w.is_object()) << where.dump();
    const fs::path png = web.Path() / (std::string(s.Name) + ".png");
    Run({"--hide-scrollbars", "--screenshot=" + png.string(),
         "--window-size=" + std::to_string(s.Width) + "," + std::to_string(s.Height)},
        (dir / "map2.html").string());
    std::string why;
    const auto pic = DecodePng(proc::ReadAll(png), why);
    ASSERT_TRUE(pic) << png << ": " << why;
    ASSERT_EQ(pic->Width, static_cast<uint32_t>(s.Width));
    const double scale = w["width"].get<double>() / w["units"].get<double>();
    for (const Cell& c : cells) {
      // The picture's units: 22 to the left of Y 1, 14 above X 1, 10 a cell.
      const double px = w["left"].get<double>() + (22 + (c.Y - 1 + c.Inset) * 10) * scale;
      const double py = w["top"].get<double>() + (14 + (c.X - 1 + c.Inset) * 10) * scale;
      ASSERT_LT(py, pic->Height) << "X " << c.X << " lies below the screen";
      EXPECT_EQ(pic->Rgb(static_cast<uint32_t>(px), static_cast<uint32_t>(py)), c.Rgb)
          << "X " << c.X << ", Y " << c.Y << " at " << px << "," << py;
    }
  }
}

}  // namespace
}  // namespace qz::testing_view
