// QZVIEW --html and --bulletin: what the web site and the bulletins show of
// the fixture game, that nothing private leaves it, and how the site and
// the bulletins are put in place (a folder replaced whole, a file renamed
// over), with the game's own files left untouched (ViewTest checks that).
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "testing/child_process.h"
#include "testing/fault_injection.h"
#include "testing/temp_dir.h"
#include "view/bulletin.h"
#include "view/html_site.h"
#include "view/public_view.h"
#include "view/publish.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Binary mode matters here: the bulletins are checked for CR LF and the closing 0x1a byte, which a
// text mode stream on Windows would change. A file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An existing file is cut to nothing first. The temporary stream closes at the end of the
// statement, so the bytes are in the file before the next line of a test runs. The parent folder
// has to exist.
void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The order of a directory_iterator is unspecified, so the names are sorted before tests compare
// them. Names with a leading dot are included, so the marker file counts towards the sizes the
// tests expect.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The pointer goes into the caller's vector and lasts no longer than that vector does. Null means
// that no file has the name.
const SiteFile* FileNamed(const std::vector<SiteFile>& files, const std::string& name) {
  for (const SiteFile& f : files)
    if (f.Name == name) return &f;
  return nullptr;
}

// The text of the element with the given id.
std::string ById(const std::string& html, const std::string& id) {
  // The pattern skips the rest of the opening tag and at most one link directly inside it, then
  // takes the text up to the next tag. Entities are not decoded. The id goes into the pattern as
  // it stands, so it must hold no characters special to a regex.
  const std::regex re("id=\"" + id + "\"[^>]*>(?:<a [^>]*>)?([^<]*)");
  std::smatch m;
  return std::regex_search(html, m, re) ? m[1].str() : "(no element " + id + ")";
}

// The system's folders with the means to make them fail or to do without
// the exchange in one step.
class TestFolders final : public Folders {
 public:
  Kind KindOf(const std::string& p) override { return real_->KindOf(p); }
  std::string Resolved(const std::string& p) override { return real_->Resolved(p); }
  std::vector<std::string> Names(const std::string& p) override { return real_->Names(p); }
  void Make(const std::string& p, const std::string& like) override { real_->Make(p, like); }
  // With canExchange false the system is not asked at all, and false goes back as it would where
  // no exchange exists. That makes the publisher take its other way, renaming the old folder aside
  // and the new one in.
  bool Exchange(const std::string& a, const std::string& b) override {
    return canExchange && real_->Exchange(a, b);
  }
  void Rename(const std::string& a, const std::string& b) override { real_->Rename(a, b); }
  void RemoveTree(const std::string& p) override { real_->RemoveTree(p); }
  void Sync(const std::string& p) override { real_->Sync(p); }
  // Each call wraps the system's Files in a Faulty of its own and hands it the current failAt, so
  // a test must set failAt before it publishes.
  std::unique_ptr<Files> FilesIn(const std::string& p) override {
    auto files = std::make_unique<Faulty>(real_->FilesIn(p));
    files->FailAt(failAt);
    return files;
  }

  bool canExchange = true;
  uint64_t failAt = 0;  // the operation of the written files to fail, from 1

 private:
  // The members are built in this order: faulty takes a reference to *inner, so inner must come
  // first, and it is destroyed last.
  struct Owned {
    std::unique_ptr<Files> inner;
    FaultyFiles faulty{*inner};
  };
  // Owned has to stay the first base. Bases are built in the order of this list, and
  // ForwardingFiles is handed a reference to Owned::faulty, which must exist by then. It also
  // outlives the ForwardingFiles part on destruction.
  class Faulty final : private Owned, public ForwardingFiles {
   public:
    explicit Faulty(std::unique_ptr<Files> inner)
        : Owned{std::move(inner)}, ForwardingFiles(static_cast<Files&>(Owned::faulty)) {}
    void FailAt(uint64_t n) { Owned::faulty.FailAt(n); }
  };
  std::unique_ptr<Folders> real_ = MakeSystemFolders();
};

// Tests reach the writers in two ways. Site and Bulletin build the bytes in memory, while Publish
// goes through the command line's parser and RunView to write them under web. Comparing the two
// shows that what lands on disk is what was built.
class SiteTest : public ViewTest {
 public:
  int Publish(const std::vector<std::string>& args, std::string& err) {
    Seal();
    std::string out;
    // Handing over folders is what lets canExchange and failAt act on the run.
    const int status = RunView(p, ParseViewCommand(args), out, err, &folders);
    // The writers print nothing on standard output, whether they succeed or refuse, so this is
    // checked for both kinds of run.
    EXPECT_EQ(out, "");
    return status;
  }
  // For runs that must succeed: any message fails the test, with the status beside it. The status
  // still goes back, since EXPECT does not stop the test, and the callers assert on it.
  int Publish(const std::vector<std::string>& args) {
    std::string err;
    const int status = Publish(args, err);
    EXPECT_EQ(err, "") << "status " << status;
    return status;
  }
  // The game is loaded anew on each call, so a test that changes the game's files sees the change
  // in its next Site().
  std::vector<SiteFile> Site() {
    const GameState g = Load();
    return BuildSite(g, CheckGame(g));
  }
  std::string Bulletin(BulletinKind kind) { return BulletinBytes(Load(), kind); }

  // Must stay declared before dir, which is initialised from its path.
  TemporaryDirectory web{"qzview-web"};
  // Only a path: nothing is made on disk here. The site sits one level below web, so that tests
  // can list web and see whatever a run leaves beside the site.
  const fs::path dir = web.Path() / "krathmor";
  TestFolders folders;
};

// ---------------------------------------------------------------- what it shows

TEST_F(SiteTest, TheIndexCountsAndPlacesWhatTheGameHolds) {
  const auto site = Site();
  std::vector<std::string> names;
  for (const SiteFile& f : site) names.push_back(f.Name);
  // Ten pages and the marker make the 11 names that later tests count in a published folder.
  EXPECT_THAT(names, ::testing::ElementsAre("index.html", "players.html", "prison.html",
                                            "messages.html", "news.html", "map1.html", "map2.html",
                                            "map3.html", "map4.html", "map5.html", ".qzview-site"));
  const std::string& index = FileNamed(site, "index.html")->Bytes;
  EXPECT_EQ(ById(index, "complex"), "HYDRA HALL");
  EXPECT_EQ(ById(index, "sysop"), "THE WARDEN (ANNA SYSOP)");
  EXPECT_EQ(ById(index, "today"), "Wednesday 1992-06-10, day 891");
  EXPECT_EQ(ById(index, "maintenance"), "1992-06-10");
  EXPECT_EQ(ById(index, "players"), "5");
  // The 4 alive and 1 dead make up the 5 players. The prisoner is one of the living, as the
  // standings show.
  EXPECT_EQ(ById(index, "alive"), "4");
  EXPECT_EQ(ById(index, "dead"), "1");
  EXPECT_EQ(ById(index, "prisoners"), "1");
  EXPECT_EQ(ById(index, "bank"), "1624455 crystals");
  EXPECT_EQ(ById(index, "loans"), "1025000 crystals");
  // The place is a link on the page. ById steps over the opening tag and gives only its text, so
  // the target is checked separately on the next line.
  EXPECT_EQ(ById(index, "nukem"), "map level 2, X 12, Y 15");
  EXPECT_THAT(index, HasSubstr("<a href=\"map2.html\">map level 2, X 12, Y 15</a>"));
  EXPECT_EQ(ById(index, "thumpers"), "2");
  EXPECT_EQ(ById(index, "cyclone1"), "map level 1, X 5, Y 6");
  EXPECT_EQ(ById(index, "cyclone2"), "map level 5, X 7, Y 8");
  EXPECT_EQ(ById(index, "oracle"), "mood 3");
  EXPECT_EQ(ById(index, "cells"), "1 of 9");
  EXPECT_EQ(ById(index, "news"), "4");
}

TEST_F(SiteTest, TheStandingsThePrisonTheNewsAndAMap) {
  const auto site = Site();
  const std::string& players = FileNamed(site, "players.html")->Bytes;
  std::vector<std::string> rows;
  // The dot does not match a line break, so a row is found only when it stands on one line of the
  // page. The lazy group ends at the first closing tag and keeps two rows from running together.
  const std::regex row("<tr data-i=\"\\d+\">(.*?)</tr>");
  // The iterator keeps a pointer to the regex, which is why row is a named variable and not a
  // temporary.
  for (auto it = std::sregex_iterator(players.begin(), players.end(), row);
       it != std::sregex_iterator(); ++it) {
    // Each tag becomes a bar and runs of bars shrink to one: <td>MOLE</td><td>4</td> turns into
    // |MOLE||4| and then |MOLE|4|. An empty cell would leave no trace in the result.
    const std::string cells = std::regex_replace((*it)[1].str(), std::regex("<[^>]*>"), "|");
    rows.push_back(std::regex_replace(cells, std::regex("\\|+"), "|"));
  }
  // The order is part of the check: the second column falls 9, 6, 5, 4, 2. It is read from the
  // page's bytes with no script run, so the page must already be written in that order.
  EXPECT_THAT(rows, ::testing::ElementsAre(
                        "|THE WARDEN|9|Savian|yes|no|0|", "|VEGA ÇOR|6|Xynthian|yes|no|2|",
                        "|JAILBIRD|5|ZZilenian|yes|until 1992-06-11|4|",
                        "|MOLE|4|New User|yes|no|6|", "|DEAD EYE|2|Dygamorian|no|no|11|"));
  EXPECT_THAT(players, HasSubstr("<script>"));

  const std::string& prison = FileNamed(site, "prison.html")->Bytes;
  EXPECT_THAT(prison, HasSubstr("<td class=\"n\">2</td><td>B</td><td class=\"held\">JAILBIRD</td>"
                                "<td>1992-06-11</td>"));
  EXPECT_THAT(FileNamed(site, "messages.html")->Bytes, HasSubstr("Gawd!  Humans are UGLY!"));
  EXPECT_THAT(FileNamed(site, "news.html")->Bytes,
              HasSubstr("  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR\n"));

  const std::string& map = FileNamed(site, "map2.html")->Bytes;
  std::vector<std::string> marks;
  const std::regex mark("<g class=\"mark\" data-x=\"(\\d+)\" data-y=\"(\\d+)\"><title>([^<]*)");
  for (auto it = std::sregex_iterator(map.begin(), map.end(), mark); it != std::sregex_iterator();
       ++it)
    marks.push_back((*it)[1].str() + "," + (*it)[2].str() + " " + (*it)[3].str());
  EXPECT_THAT(marks, ::testing::ElementsAre("3,4 thumper 1 (X 3, Y 4)", "9,10 ship (X 9, Y 10)",
                                            "12,15 Nukem (X 12, Y 15)",
                                            "20,25 VEGA ÇOR (slot 2) (X 20, Y 25)"));
  // Terrain 3 fills level 2 inside its ring of code 1, each in its screen colour.
  EXPECT_THAT(map, HasSubstr(".t1{fill:#AA5500;"));
  EXPECT_THAT(map, HasSubstr(".t3{fill:#AAAA"));
  // The counts fit a map of 25 by 30 cells: the ring takes 2 * 25 + 2 * 30 - 4 = 106, the inside
  // 23 * 28 = 644, and together they make all 750. Ships and other marks take no cell away from
  // the terrain.
  EXPECT_THAT(map, HasSubstr("<li data-code=\"1\"><span class=\"sw t1\"></span>code 1, no cyclone: "
                             "106 cells</li>"));
  EXPECT_THAT(map, HasSubstr("code 3: 644 cells"));
}

TEST_F(SiteTest, NothingPrivateLeavesTheGame) {
  const fs::path ans = web.Path() / "KRATH.ANS", asc = web.Path() / "KRATH.ASC";
  ASSERT_EQ(
      Publish({"--html", dir.string(), "--bulletin", ans.string(), "--bulletin", asc.string()}), 0);
  std::vector<fs::path> written = {ans, asc};
  for (const auto& e : fs::directory_iterator(dir)) written.push_back(e.path());
  // The 11 files of the site and the two bulletins. The count makes sure that the search below
  // covers them all.
  ASSERT_EQ(written.size(), 13u);
  // The real name, Vega's balance and one of her notices' figures.
  std::vector<std::string> secrets = {"Vega Cor", "123456", "128172"};
  // Empty passwords are left out because an empty string is found in every text and would fail
  // each file.
  for (const PlayerRecord& r : players)
    if (!r.Password.Empty()) secrets.push_back(r.Password.Text());
  // Three fixed strings and two passwords. Without this check a fixture that lost its passwords
  // would let the test pass with less to look for.
  ASSERT_EQ(secrets.size(), 5u);  // SECRET and STARS
  for (const fs::path& f : written) {
    // The search is by exact bytes. Vega's handle, in capitals and with a cedilla, may be shown
    // and does not match the real name.
    const std::string bytes = Slurp(f);
    for (const std::string& secret : secrets)
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << f;
  }
}

TEST_F(SiteTest, GameTextsAreEscapedAndShownAsUnicode) {
  // Byte 1 is a smiling face in the DOS character set. The page must carry it as U+263A, which is
  // E2 98 BA in UTF-8.
  players[2].Name.Set("<b>&\"'\x01");
  // Site() loads the game again, so the changed record has to be written out first.
  WritePlayers();
  // A copy and not a reference: the vector from Site() is gone at the end of this statement.
  const std::string players = FileNamed(Site(), "players.html")->Bytes;
  // Each character is escaped once. Escaping the ampersand after the angle brackets would turn
  // &lt; into &amp;lt; and fail here.
  EXPECT_THAT(players, HasSubstr(">&lt;b&gt;&amp;&quot;&#39;\xE2\x98\xBA</td>"));
  EXPECT_THAT(players, Not(HasSubstr("<b>")));
}

TEST_F(SiteTest, WhatTheFilesDoNotHoldIsSaidSo) {
  // One file is missing and two are empty, yet the site is still built: values that cannot be read
  // are replaced by words, and the damage is reported on the index.
  tp.RemoveFile("SHIP.QZ");
  tp.WriteFile("USERFILE.QZ", "");
  tp.WriteFile("KRATH.MP4", "");
  const auto site = Site();
  const std::string& index = FileNamed(site, "index.html")->Bytes;
  EXPECT_EQ(ById(index, "players"), "0");
  EXPECT_EQ(ById(index, "cyclone1"), "not yet set down");
  EXPECT_EQ(ById(index, "oracle"), "unknown");
  EXPECT_EQ(ById(index, "maintenance"), "never");
  EXPECT_THAT(ById(index, "damaged"), HasSubstr("damaged: what could be read is shown"));
  EXPECT_EQ(ById(FileNamed(site, "players.html")->Bytes, "none"), "Nobody plays yet.");
  // The page of the unreadable map is still there, so links to it lead somewhere.
  EXPECT_EQ(ById(FileNamed(site, "map4.html")->Bytes, "none"),
            "The map of this level cannot be read.");
}

// ---------------------------------------------------------------- putting it in place

TEST_F(SiteTest, AMissingOrEmptyFolderIsMadeAndFilled) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "missing");
    // The second round finds the full site of the first. Removing a path that does not exist is no
    // error, so the first round passes here too.
    fs::remove_all(dir);
    if (empty) fs::create_directory(dir);
    ASSERT_EQ(Publish({"--html", dir.string()}), 0);
    EXPECT_EQ(NamesIn(dir).size(), 11u);
    EXPECT_EQ(Slurp(dir / "index.html"), FileNamed(Site(), "index.html")->Bytes);
    EXPECT_EQ(NamesIn(web.Path()), std::vector<std::string>{"krathmor"});
  }
}

TEST_F(SiteTest, ASiteIsReplacedWholeWhileAReaderHoldsTheOldOne) {
  for (bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "exchanged in one step" : "renamed aside and in");
    folders.canExchange = exchange;
    fs::remove_all(dir);
    ASSERT_EQ(Publish({"--html", dir.string()}), 0);
    // The old site's page as a web server would be sending it.
    Put(dir / "next.html", "the old site's page");
    fs::rename(dir / "next.html", dir / "players.html");
    // No run writes a page of this name. It has to vanish with the old folder, which would not
    // happen if pages were only written over one by one. The marker from the first run makes the
    // folder count as QZVIEW's own in spite of it.
    Put(dir / "stale.html", "left from an older site");
    std::ifstream reader(dir / "players.html", std::ios::binary);
    ASSERT_TRUE(reader.is_open());

    ASSERT_EQ(Publish({"--html", dir.string()}), 0);

    // Nothing was read before the second publish, so these bytes come through a handle opened on
    // the old page after the new site took its place.
    const std::string held{std::istreambuf_iterator<char>(reader), {}};
    EXPECT_EQ(held, "the old site's page");
    EXPECT_EQ(Slurp(dir / "players.html"), FileNamed(Site(), "players.html")->Bytes);
    EXPECT_FALSE(fs::exists(dir / "stale.html"));
    reader.close();
#ifdef _WIN32
    // Windows removes no file a reader holds open: the old site waited
    // beside the new one, and the next run clears it.
    ASSERT_EQ(Publish({"--html", dir.string()}), 0);
#endif
    EXPECT_EQ(NamesIn(web.Path()), std::vector<std::string>{"krathmor"});
  }
}

TEST_F(SiteTest, AFolderHoldingOtherFilesIsRefusedAndLeftAlone) {
  fs::create_directory(dir);
  // There is no marker in this folder, so it does not count as a site, and a single other file is
  // enough for the refusal.
  Put(dir / "notes.txt", "the sysop's own");
  std::string err;
  EXPECT_EQ(Publish({"--html", dir.string()}, err), 3);
  EXPECT_THAT(err, HasSubstr("holds files QZVIEW did not write (notes.txt)"));
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"notes.txt"});
  // The refusal leaves no half-made folder beside the target either.
  EXPECT_EQ(NamesIn(web.Path()), std::vector<std::string>{"krathmor"});

  const fs::path file = web.Path() / "site.txt";
  Put(file, "x");
  // Cleared so that the next check sees only the message of the second run.
  err.clear();
  EXPECT_EQ(Publish({"--html", file.string()}, err), 3);
  EXPECT_THAT(err, HasSubstr("is there and is not a folder"));
}

TEST_F(SiteTest, WhatAStoppedRunLeftBesideIsClearedOnlyWhenItIsQzviews) {
  // The new site is prepared under the target's name with .qzview-new added, so this is exactly
  // where a stopped run would leave its work.
  const fs::path left = web.Path() / "krathmor.qzview-new";
  fs::create_directory(left);
  // The marker's presence is what counts, as it is empty here. With it the leftover is cleared and
  // the run goes on.
  Put(left / ".qzview-site", "");
  Put(left / "index.html", "half");
  ASSERT_EQ(Publish({"--html", dir.string()}), 0);
  EXPECT_EQ(NamesIn(web.Path()), std::vector<std::string>{"krathmor"});

  // The same name again, now without a marker: the run must stop and not delete what it did not
  // make.
  fs::create_directory(left);
  Put(left / "mine.txt", "the sysop's own");
  std::string err;
  EXPECT_EQ(Publish({"--html", dir.string()}, err), 3);
  EXPECT_THAT(err, HasSubstr("krathmor.qzview-new\", which QZVIEW did not make, is in the way"));
  EXPECT_TRUE(fs::exists(left / "mine.txt"));
}

TEST_F(SiteTest, AFailureWhileWritingLeavesTheOldSite) {
  ASSERT_EQ(Publish({"--html", dir.string()}), 0);
  const std::string before = "the old site's index";
  // The game has not changed, so a replaced site would look just like the old one. Bytes that no
  // run writes make the difference visible.
  Put(dir / "index.html", before);
  // The failures fall early and late in the writing. Each number must be reached by a run, here at
  // least 30 operations, or nothing would fail and the status would be 0.
  for (uint64_t n : {1, 2, 9, 30}) {
    SCOPED_TRACE(n);
    folders.failAt = n;
    std::string err;
    EXPECT_EQ(Publish({"--html", dir.string()}, err), 3);
    EXPECT_THAT(err, HasSubstr("run-time error 101"));
    EXPECT_THAT(err, HasSubstr("the web site in \"" + dir.string() + "\" was left as it was."));
    EXPECT_EQ(Slurp(dir / "index.html"), before);
    // The partly written new folder must be gone after each failure, not just kept out of the old
    // site's place.
    EXPECT_EQ(NamesIn(web.Path()), std::vector<std::string>{"krathmor"});
  }
}

#ifndef _WIN32  // symbolic links need no privilege here
TEST_F(SiteTest, ALinkStaysAndTheFolderItNamesIsReplaced) {
  const fs::path real = web.Path() / "site-2027";
  fs::create_directory(real);
  fs::create_directory_symlink(real, dir);
  ASSERT_EQ(Publish({"--html", dir.string()}), 0);
  // The first run fills an empty folder and the second replaces a site. Both have to follow the
  // link, since renaming over dir itself would put a folder where the link was.
  ASSERT_EQ(Publish({"--html", dir.string()}), 0);
  EXPECT_TRUE(fs::is_symlink(dir));
  EXPECT_EQ(NamesIn(real).size(), 11u);
  EXPECT_EQ(NamesIn(web.Path()), (std::vector<std::string>{"krathmor", "site-2027"}));
}
#endif

// ---------------------------------------------------------------- bulletins

// The bulletin with its escape sequences taken out.
std::string WithoutEscapes(const std::string& ans) {
  // Only colour sequences, those ending in m, are removed. Any other sequence, such as one that
  // clears the screen, stays in the text and shows up as a difference from the plain bulletin.
  return std::regex_replace(ans, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST_F(SiteTest, BulletinsAreDosTextOf79ColumnsEndedByCtrlZ) {
  // Slot 2 is Vega's, so the handle turns up in her row below, with 6 and Xynthian. The sequence
  // in it would clear the screen of a caller's terminal if it were passed on.
  players[2].Name.Set("EVIL\x1b[2J");
  WritePlayers();
  const std::string ans = Bulletin(BulletinKind::Ansi);
  const std::string asc = Bulletin(BulletinKind::Ascii);
  // Since both texts are the same without the colours, the checks of width and line ends made on
  // asc below hold for the ANSI text as well.
  EXPECT_EQ(WithoutEscapes(ans), asc);
  EXPECT_NE(ans, asc);
  ASSERT_FALSE(asc.empty());
  EXPECT_EQ(asc.back(), '\x1a');
  EXPECT_EQ(std::count(asc.begin(), asc.end(), '\x1a'), 1);
  EXPECT_EQ(std::count(asc.begin(), asc.end(), '\x1b'), 0) << "a handle's escape went through";
  // Ctrl-Z marks the end of a DOS text and belongs to no line, so it is taken off before the text
  // is cut into lines.
  const std::string text = asc.substr(0, asc.size() - 1);
  // Guards the next line, where size() - 2 would wrap round on a shorter text.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  size_t start = 0, lines = 0;
  std::vector<std::string> all;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    // DOS text has one byte for each character, so the size in bytes is the width in columns.
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    all.push_back(line);
    start = end + 2;
    ++lines;
  }
  // The heading fills the line exactly: 26 characters on the left, 23 spaces and 30 on the right
  // make 79.
  EXPECT_THAT(all, ::testing::Contains(" Krathmor II at HYDRA HALL" + std::string(23, ' ') +
                                       "Wednesday 1992-06-10, day 891 "));
  EXPECT_THAT(all, ::testing::Contains(
                       "  THE WARDEN               9 Savian     yes   no                       0"));
  // The escape byte becomes one question mark and the rest of the handle stays, so the columns
  // after it keep their places.
  EXPECT_THAT(all, ::testing::Contains(
                       "  EVIL?[2J                 6 Xynthian   yes   no                       2"));
  EXPECT_THAT(all, ::testing::Contains("  Cell B  JAILBIRD              until 1992-06-11"));
  EXPECT_THAT(all,
              ::testing::Contains("          JAILBIRD Kidnapped and Taken To The Hydrite Prison"));
  EXPECT_NE(ans.find("\x1b[0;1;32;40m yes"), std::string::npos);  // alive in light green
  EXPECT_NE(ans.find("\x1b[0;1;31;40m no"), std::string::npos);   // dead in light red
}

TEST_F(SiteTest, BulletinsReplaceTheirFilesAndTheSiteIsWrittenBesideThem) {
  const fs::path ans = web.Path() / "KRATH.ANS", asc = web.Path() / "krath.asc";
  Put(ans, "yesterday's");
  // Bulletins and the site may be given in any order, and --bulletin more than once.
  ASSERT_EQ(
      Publish({"--bulletin", ans.string(), "--html", dir.string(), "--bulletin", asc.string()}), 0);
  EXPECT_EQ(Slurp(ans), Bulletin(BulletinKind::Ansi));
  EXPECT_EQ(Slurp(asc), Bulletin(BulletinKind::Ascii));
  // No temporary file remains. Sorting is by byte, so capitals come first, and the dot puts
  // krath.asc before krathmor.
  EXPECT_EQ(NamesIn(web.Path()), (std::vector<std::string>{"KRATH.ANS", "krath.asc", "krathmor"}));

  // A bulletin that cannot be written leaves the others written.
  const fs::path folder = web.Path() / "FOLDER.ANS";
  fs::create_directory(folder);
  // Removed so that the file found at the end must come from the next run.
  fs::remove(asc);
  std::string err;
  // The bulletin that fails is given first: the run goes on to the second and still ends with 3.
  EXPECT_EQ(Publish({"--bulletin", folder.string(), "--bulletin", asc.string()}, err), 3);
  EXPECT_THAT(err, HasSubstr("FOLDER.ANS: cannot open for writing"));
  EXPECT_THAT(err, HasSubstr("the bulletin \"" + folder.string() + "\" was left as it was."));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Slurp(asc), Bulletin(BulletinKind::Ascii));
}

TEST_F(SiteTest, TheProgramWritesQuietlyAndEndsWith3WhenItRefuses) {
  Seal();
  const std::string qzview =
      std::string(QZ_BUILD_BIN) + "/QZVIEW" + std::string(proc::kProgramSuffix);
  proc::SpawnOptions opt;
  opt.dir = tp.Dir();
  // Both logs lie in web, outside the game's folder and outside the site, where they would count
  // as other files.
  opt.log = web.Path() / "out.log";
  opt.errLog = web.Path() / "err.log";
  const fs::path ans = web.Path() / "KRATH.ANS";
  proc::Outcome o =
      proc::RunProgram({qzview, "--html", dir.string(), "--bulletin", ans.string()}, opt);
  ASSERT_TRUE(o.finished && o.exited);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(proc::ReadAll(opt.errLog), "");
  EXPECT_EQ(NamesIn(dir).size(), 11u);
  // The program runs on today's date, so its bulletin cannot be compared whole with Bulletin(),
  // and only parts that do not depend on the day are checked.
  const std::string bulletin = Slurp(ans);  // of the real clock's day
  EXPECT_THAT(bulletin, HasSubstr("  THE WARDEN               9 Savian"));
  EXPECT_EQ(bulletin.back(), '\x1a');

  // Without the marker, even ten pages that QZVIEW wrote itself are treated as somebody else's
  // files.
  fs::remove(dir / std::string(kSiteMarker));
  o = proc::RunProgram({qzview, "--html", dir.string()}, opt);
  ASSERT_TRUE(o.finished && o.exited);
  EXPECT_EQ(o.status, 3);
  EXPECT_THAT(proc::ReadAll(opt.errLog), HasSubstr("QZVIEW: the folder \"" + dir.string() +
                                                   "\" holds files QZVIEW did not write"));
  // The 11 files less the marker: the refused run neither removed a page nor put the marker back.
  EXPECT_EQ(NamesIn(dir).size(), 10u);
}

TEST_F(SiteTest, ArgumentsOfTheWritersThatAreNotUnderstood) {
  // Each case pairs the arguments with words that the parser's error must contain.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--html"}, "--html takes a folder"},
      {{"--bulletin"}, "--bulletin takes a file"},
      {{"--html", ""}, "--html takes a folder"},
      {{"--html", "a", "--html", "b"}, "--html is given twice"},
      {{"--bulletin", "TOPTEN.BUL"}, "ends in .ANS or .ASC, not \"TOPTEN.BUL\""},
      {{"--html", "a", "--json"}, "\"--json\" is not understood with --html and --bulletin"},
  };
  for (const auto& [args, words] : cases) {
    const ViewCommand c = ParseViewCommand(args);
    EXPECT_THAT(c.Error, HasSubstr(words)) << args[0];
    std::string out, err;
    // The same arguments given to a whole run must end with 3, the status of the other refusals.
    EXPECT_EQ(Run(args, out, err), 3);
  }
  // The ending is accepted in any mix of capitals, while the names are kept as typed and in the
  // order given, even with --html between them.
  const std::vector<std::string> args = {"--bulletin", "b.asc",      "--html",
                                         "w",          "--bulletin", "C.Ans"};
  const ViewCommand c = ParseViewCommand(args);
  EXPECT_EQ(c.Mode, ViewMode::Publish);
  EXPECT_EQ(c.HtmlDir, "w");
  EXPECT_EQ(c.Bulletins, (std::vector<std::string>{"b.asc", "C.Ans"}));
}

}  // namespace
}  // namespace qz::testing_view
