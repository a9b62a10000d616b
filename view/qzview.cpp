// QZVIEW's command line and modes.
#include "view/qzview.h"

#include "view/bulletin.h"
#include "view/check.h"
#include "view/game_state.h"
#include "view/html_site.h"
#include "view/json_out.h"
#include "view/pages.h"
#include "view/publish.h"

namespace qz {

namespace {

// Gives the id whose name, lower-cased, equals `word`, or nullopt when none does. `word` itself is
// not folded, so a page name typed with a capital finds nothing and ParsePage reports it.
std::optional<PageId> PageNamed(std::string_view word) {
  for (int i = 1; i <= kPageCount; ++i) {
    const auto id = static_cast<PageId>(i);
    std::string name(PageName(id));
    // Folds A to Z by hand, so the locale has no say in which words name a page.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == word) return id;
  }
  return std::nullopt;
}

// Reads an unsigned decimal from `low` to `high`, both included. At most three characters are
// taken, so v stays at 999 or below and cannot overflow: "42" goes 4, then 4 * 10 + 2. Leading
// zeros pass within that length ("007" is 7, "0100" is refused); a sign or a space is refused.
std::optional<uint32_t> Number(std::string_view text, uint32_t low, uint32_t high) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// PAGE words: a page name, "player SLOT" or "map LEVEL".
void ParsePage(std::span<const std::string> words, ViewCommand& c) {
  // With no words c.Page stays empty and there is no error: plain text then prints all the pages,
  // and the browser starts on the summary.
  if (words.empty()) return;
  const std::string& w = words[0];
  if (w == "player") {
    // The count is tested first, so words[1] is read only when it exists. The assignment sits
    // inside the test: a number out of range leaves PlayerSlot empty and falls into the error.
    if (words.size() != 2 || !(c.PlayerSlot = Number(words[1], 1, 100))) {
      c.Error = "\"player\" takes a slot number from 1 to 100";
      return;
    }
    c.Page = PageId::Players;
    return;
  }
  if (w == "map") {
    if (words.size() == 2 && words[1] == "prison")
      c.MapIndex = kPrisonMapIndex;
    else if (words.size() == 2) {
      // A level out of range leaves MapIndex empty, as a wrong count of words does, so the one
      // test below reports them all: "map", "map 6" and "map 1 2" get the same message.
      if (auto level = Number(words[1], 1, 5)) c.MapIndex = static_cast<int>(*level);
    }
    if (!c.MapIndex) {
      c.Error = "\"map\" takes a level from 1 to 5, or \"prison\"";
      return;
    }
    c.Page = PageId::Maps;
    return;
  }
  // An unknown word stores nullopt in c.Page, which the next test turns into the complaint.
  c.Page = PageNamed(w);
  if (!c.Page) {
    c.Error = "there is no page \"" + w + "\"";
    return;
  }
  // c.Page is already set here, yet the extra word still stops the command, since RunView looks at
  // Error before anything else.
  if (words.size() > 1)
    c.Error = "\"" + words[1] + "\" after the page \"" + w + "\" is not understood";
}

// Joins the pages RunView prints when none is named, with a newline between one page and the next
// and none before the first. The map loop ends at kPrisonMapIndex, so the prison's map follows the
// numbered levels.
std::string PlainPages(const GameState& g, const std::vector<Finding>& findings) {
  std::string out;
  auto add = [&](const Page& page) {
    if (!out.empty()) out += "\n";
    out += PlainText(page);
  };
  add(SummaryPage(g, findings, Width::Plain));
  add(PlayersPage(g, {}, Width::Plain));
  add(PrisonPage(g, Width::Plain));
  add(NoticesPage(g, Width::Plain));
  add(MessagesPage(g, Width::Plain));
  add(NewsPage(g, Width::Plain));
  for (int i = 1; i <= kPrisonMapIndex; ++i) add(MapPage(g, i, Width::Plain));
  add(CheckPage(findings, Width::Plain));
  return out;
}

// --html DIR and --bulletin FILE, in any order, each bulletin as often as wanted.
void ParsePublish(std::span<const std::string> args, ViewCommand& c) {
  c.Mode = ViewMode::Publish;
  // Options stand at even places and their values at odd ones: in "--html site --bulletin A.ANS" i
  // is 0, then 2. A value is taken as it stands, even when it begins with a dash.
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& option = args[i];
    const bool html = option == "--html";
    if (!html && option != "--bulletin") {
      c.Error = "\"" + option + "\" is not understood with --html and --bulletin";
      return;
    }
    // Tested before args[i + 1] is read as the path: a last option without its value, or with an
    // empty one, ends here.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      c.Error = option + (html ? " takes a folder" : " takes a file");
      return;
    }
    const std::string& path = args[i + 1];
    if (html) {
      if (c.HtmlDir) {
        c.Error = "--html is given twice";
        return;
      }
      c.HtmlDir = path;
    } else {
      // The ending is checked while parsing because Publish dereferences BulletinKindOf for these
      // same paths without testing it again.
      if (!BulletinKindOf(path)) {
        c.Error = "--bulletin takes a file whose name ends in .ANS or .ASC, not \"" + path + "\"";
        return;
      }
      c.Bulletins.push_back(path);
    }
  }
}

// Writes the site and the bulletins; a failure of one leaves it as it was
// and does not keep the others from being written.
int Publish(const GameState& g, const std::vector<Finding>& findings, const ViewCommand& command,
            Folders* folders, std::string& err) {
  // Holds the Folders made here until the function returns; one passed in by the caller is used
  // but stays the caller's.
  std::unique_ptr<Folders> own;
  if (!folders) {
    own = MakeSystemFolders();
    folders = own.get();
  }
  int status = 0;
  // Runs one write and turns its outcome into text on `err`. A string that is not empty is a
  // refusal; a run-time error adds its own line and says the target was left alone. Either sets
  // the status, which a later success does not reset.
  auto attempt = [&](const std::string& what, auto&& write) {
    try {
      if (std::string why = write(); !why.empty()) {
        err += "QZVIEW: " + why + ".\n";
        status = kViewStatusBadUse;
      }
    } catch (const RunEnd& end) {
      // Other ends, such as a signal, must stop the whole run, so they go on to the caller and the
      // remaining writes are not tried.
      if (end.Kind != EndKind::RunTimeError) throw;
      err += RunTimeErrorStandardErrorLine("QZVIEW", end) + "\n";
      err += "QZVIEW: " + what + " was left as it was.\n";
      status = kViewStatusBadUse;
    }
  };
  if (command.HtmlDir)
    attempt("the web site in \"" + *command.HtmlDir + "\"", [&] {
      // The site is built inside the attempt, so a run-time error raised while building it is
      // reported like one from writing it and the bulletins still get their turn.
      return ReplaceFolder(*folders, *command.HtmlDir, BuildSite(g, findings), kSiteMarker);
    });
  for (const std::string& file : command.Bulletins)
    attempt("the bulletin \"" + file + "\"", [&] {
      // ReplaceFile returns nothing, so it can report failure only by throwing; the empty string
      // returned after it tells `attempt` that the write is done.
      ReplaceFile(*folders, file, BulletinBytes(g, *BulletinKindOf(file)));
      return std::string();
    });
  return status;
}

}  // namespace

// The first argument picks the mode, and the rest is read by that mode's rules. Nothing is thrown
// for bad arguments: the first fault found is put in Error, which RunView prints.
ViewCommand ParseViewCommand(std::span<const std::string> args) {
  ViewCommand c;
  if (args.empty()) return c;
  const std::string& first = args[0];
  if (first == "--json") {
    c.Mode = ViewMode::Json;
    if (args.size() > 2)
      c.Error = "--json takes at most one section";
    else if (args.size() == 2) {
      c.Section = args[1];
      if (!IsJsonSection(c.Section)) c.Error = "there is no section \"" + c.Section + "\"";
    }
    return c;
  }
  // The whole list goes on, first option included, because ParsePublish reads pairs from place 0;
  // --plain below drops its own word instead.
  if (first == "--html" || first == "--bulletin") {
    ParsePublish(args, c);
    return c;
  }
  if (first == "--check") {
    c.Mode = ViewMode::Check;
    if (args.size() > 1) c.Error = "--check takes no more arguments";
    return c;
  }
  if (first == "--plain") {
    c.Mode = ViewMode::Plain;
    ParsePage(args.subspan(1), c);
    return c;
  }
  // Comes after the known options, so what still begins with a dash is unknown. An empty first
  // word is not taken for an option and goes to ParsePage.
  if (!first.empty() && first[0] == '-') {
    c.Error = "the option \"" + first + "\" is not known";
    return c;
  }
  ParsePage(args, c);
  return c;
}

// The view points at a string literal, so it stays valid for the whole run. The limits named in
// the text are enforced in ParsePage (levels 1 to 5); change both together.
std::string_view QzviewUsage() {
  return "Usage: QZVIEW [PAGE] | --plain [PAGE] | --json [SECTION] | --check\n"
         "       QZVIEW [--html DIR] [--bulletin FILE.ANS|FILE.ASC]...\n"
         "Shows the Krathmor II game in the current directory and changes nothing: every\n"
         "file is opened for reading only.\n"
         "  PAGE                browse the game at a terminal from PAGE; with the output\n"
         "                      not a terminal, print PAGE as plain text\n"
         "  --plain [PAGE]      print PAGE (every page when none is named) as plain text\n"
         "  --json [SECTION]    the game as one JSON document on one line, or one section\n"
         "  --check             check the whole game: one line a finding\n"
         "  --html DIR          write the game as a web site for the callers into DIR\n"
         "                      (new, empty, or a site QZVIEW wrote: replaced in one step)\n"
         "  --bulletin FILE     write a bulletin: FILE.ANS in ANSI colour, FILE.ASC plain\n"
         "  --help, -h, -?, /?  this text; --version  the version; neither touches a file\n"
         "Pages: summary, players, player SLOT, prison, notices, messages, news, maps,\n"
         "  map LEVEL (1 to 5, or prison), check.\n"
         "Sections: summary, config, players, prison, notices, messages, news, world,\n"
         "  maps, files, check (schema version 1, docs/qzview-json.md).\n"
         "Keys: Tab, Shift+Tab, Left, Right or 1 to 8 change the page; Up, Down, PgUp,\n"
         "  PgDn, Home, End scroll; Enter opens a player; s and r order the players; on a\n"
         "  map the arrows move the cursor, PgUp and PgDn change the map; Esc or q goes\n"
         "  back, or leaves.\n"
         "Exit statuses: 0 done; with --check 0 nothing found, 1 warnings only, 2 errors;\n"
         "3 arguments not understood, output not written, or DIR holds other files;\n"
         "128+n a signal; see QZVIEW(1).\n";
}

// Bad arguments are answered before the game is loaded. Otherwise the game is loaded and checked
// once, and the chosen mode works from that one state and its findings. Text is appended to `out`
// and `err`, not put in place of what they hold.
int RunView(Platform& p, const ViewCommand& command, std::string& out, std::string& err,
            Folders* folders) {
  if (!command.Error.empty()) {
    err += "QZVIEW: " + command.Error + "; QZVIEW --help lists what it takes.\n";
    return kViewStatusBadUse;
  }
  const GameState g = LoadGame(p);
  const std::vector<Finding> findings = CheckGame(g);

  switch (command.Mode) {
    case ViewMode::Json:
      out += GameJson(g, findings, command.Section).dump();
      out += "\n";
      return 0;
    case ViewMode::Check:
      // The finding's line is in code page 437 while `out` is UTF-8, so it is converted before it
      // is added.
      for (const Finding& f : findings) out += Cp437ToUtf8(FindingLine(f)) + "\n";
      return CheckExitStatus(findings);
    case ViewMode::Publish: return Publish(g, findings, command, folders, err);
    // Plain is the one mode that leaves the switch; all that follows it is plain text's work.
    case ViewMode::Plain: break;
    case ViewMode::Browse: {
      BrowserState st = StartOn(command.Page.value_or(PageId::Summary));
      if (command.PlayerSlot) {
        // Tested before the browser takes the screen. The null test comes first, since a slot that
        // is there may still be unused and its record must be read to know.
        if (!g.PlayerInSlot(*command.PlayerSlot) ||
            !SlotInUse(g.PlayerInSlot(*command.PlayerSlot)->Record)) {
          err += "QZVIEW: slot " + std::to_string(*command.PlayerSlot) +
                 " of USERFILE.QZ holds no player.\n";
          return kViewStatusBadUse;
        }
        st.OpenSlot = command.PlayerSlot;
      }
      // Without a level on the command line the value StartOn chose stands.
      if (command.MapIndex) st.MapIndex = *command.MapIndex;
      RunBrowser(p, g, findings, st);
      return 0;
    }
  }

  if (!command.Page) {
    out += PlainPages(g, findings);
    return 0;
  }
  Page page;
  switch (*command.Page) {
    case PageId::Summary: page = SummaryPage(g, findings, Width::Plain); break;
    case PageId::Players:
      if (command.PlayerSlot) {
        const PlayerSlot* s = g.PlayerInSlot(*command.PlayerSlot);
        // The same refusal as for browsing, made before anything is added to `out`.
        if (!s || !SlotInUse(s->Record)) {
          err += "QZVIEW: slot " + std::to_string(*command.PlayerSlot) +
                 " of USERFILE.QZ holds no player.\n";
          return kViewStatusBadUse;
        }
        page = PlayerPage(g, *s, Width::Plain);
      } else {
        page = PlayersPage(g, {}, Width::Plain);
      }
      break;
    case PageId::Prison: page = PrisonPage(g, Width::Plain); break;
    case PageId::Notices: page = NoticesPage(g, Width::Plain); break;
    case PageId::Messages: page = MessagesPage(g, Width::Plain); break;
    case PageId::News: page = NewsPage(g, Width::Plain); break;
    case PageId::Maps:
      if (command.MapIndex) {
        page = MapPage(g, *command.MapIndex, Width::Plain);
      } else {
        // Maps without a level are several pages, which `page` cannot hold, so they are joined
        // here and the function returns without reaching the shared ending.
        std::string maps;
        for (int i = 1; i <= kPrisonMapIndex; ++i)
          maps += (i > 1 ? "\n" : "") + PlainText(MapPage(g, i, Width::Plain));
        out += maps;
        return 0;
      }
      break;
    case PageId::Check: page = CheckPage(findings, Width::Plain); break;
  }
  out += PlainText(page);
  return 0;
}

}  // namespace qz
