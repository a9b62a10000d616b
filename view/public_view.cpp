/*
 * Copies chosen fields of a loaded GameState into plain values and finished texts, so that a
 * caller needs no game records to show them. Each function reads the state it is given and changes
 * nothing, so they can be called in any order. Standings gathers and sorts typed values, and
 * StandingTexts turns one of them into words. PublicFacts joins the totals, the world and the
 * check's findings into one ordered list, using TodayText and LastNews for two of its entries.
 */
#include "view/public_view.h"

#include <algorithm>

#include "gamedata/names.h"
#include "platform/text.h"
#include "view/facts.h"

namespace qz {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

std::string DateOf(int16_t day) { return IsoDateText(DateOfDayNumber(day)); }

std::string At(int level, int x, int y) {
  return "map level " + Num(level) + ", X " + Num(x) + ", Y " + Num(y);
}

}  // namespace

std::vector<Standing> Standings(const GameState& g) {
  std::vector<Standing> out;
  for (const PlayerSlot* s : g.Players()) {
    const PlayerRecord& r = s->Record;
    Standing st;
    st.Slot = s->Slot;
    st.Handle = r.Name.Text();
    st.Level = r.Level;
    st.Race = r.Race.Text();
    st.Alive = r.HitPoints > 0;
    st.InPrison = r.InPrison != 0;
    // A prisoner for whom CellOf finds no cell, or whose date text is empty, keeps ReleaseDate
    // unset, and StandingTexts then says "yes" instead of "until" and a date.
    if (st.InPrison)
      if (const auto* cell = CellOf(g, r)) {
        const std::string date = DateOf(cell->Record.ReleaseDay);
        if (!date.empty()) st.ReleaseDate = date;
      }
    // Only a stamped day no later than today counts: with today 891 and a last visit on day 889
    // the result is 2, and a visit today gives 0. Otherwise DaysAway stays unset, so no negative
    // number gets out.
    if (g.Today && r.LastPlayDay() > 0 && r.LastPlayDay() <= *g.Today)
      st.DaysAway = *g.Today - r.LastPlayDay();
    out.push_back(std::move(st));
  }
  // Handles are compared in upper case, so case does not affect the order; the slot settles equal
  // handles.
  std::stable_sort(out.begin(), out.end(), [](const Standing& a, const Standing& b) {
    if (a.Level != b.Level) return a.Level > b.Level;
    const std::string na = UpperCaseText(a.Handle), nb = UpperCaseText(b.Handle);
    if (na != nb) return na < nb;
    return a.Slot < b.Slot;
  });
  return out;
}

std::array<std::string, 6> StandingTexts(const Standing& s) {
  std::string prison = "no";
  if (s.InPrison) prison = s.ReleaseDate ? "until " + *s.ReleaseDate : "yes";
  return {s.Handle, Num(s.Level),
          s.Race,   s.Alive ? "yes" : "no",
          prison,   s.DaysAway ? Num(*s.DaysAway) : std::string("never")};
}

std::vector<PublicCell> PublicPrison(const GameState& g) {
  std::vector<PublicCell> out;
  for (const auto& c : g.Cells) {
    PublicCell p;
    p.Number = c.Number;
    const uint8_t letter = c.Record.CellLetter;
    // Only codes 33 to 126 pass as a letter; a blank, a control code or a high byte becomes '?'.
    p.Letter = letter > 32 && letter < 127 ? static_cast<char>(letter) : '?';
    p.Inmate = c.Record.Prisoner.Text();
    // The date is filled in only beside an inmate, so a free cell shows no release day even if its
    // record holds one.
    if (!p.Inmate.empty()) p.ReleaseDate = DateOf(c.Record.ReleaseDay);
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<std::string> LastNews(const GameState& g, size_t count) {
  // The sizes are unsigned, so the comparison must come before the subtraction, which would
  // otherwise wrap round. With 130 lines and a count of 100 the copy starts at index 30; with 40
  // lines it starts at 0.
  const size_t from = g.NewsLines.size() > count ? g.NewsLines.size() - count : 0;
  return {g.NewsLines.begin() + static_cast<std::ptrdiff_t>(from), g.NewsLines.end()};
}

std::string TodayText(const GameState& g) {
  if (!g.Today) return "an unknown day";
  const int weekday = WeekdayOf(g.Now.Year, g.Now.Month, g.Now.Day);
  return std::string(weekday >= 0 ? DayNames[static_cast<size_t>(weekday)] : "") + " " +
         DateOf(*g.Today) + ", day " + Num(*g.Today);
}

std::vector<PublicFact> PublicFacts(const GameState& g, const std::vector<Finding>& findings) {
  std::vector<PublicFact> f;
  const bool cfg = g.ConfigFile.Readable();
  if (cfg) {
    f.push_back({"complex", "Complex", g.ConfigRead(kConfigComplexName)});
    f.push_back(
        {"sysop", "Sysop",
         g.ConfigRead(kConfigSysopHandle) + " (" + g.ConfigRead(kConfigSysopRealName) + ")"});
  }
  f.push_back({"today", "Today", TodayText(g)});
  std::string last = "never";
  // A ship file that exists but gave no ship is "unknown"; "never" stays only when there is
  // neither file nor ship.
  if (g.ShipFile.Exists && !g.Ship)
    last = "unknown";
  else if (g.Ship) {
    last = LastMaintenanceDate(g.Now, g.Ship->LastMaintDay);
    if (last.empty()) last = "unknown";
  }
  f.push_back({"maintenance", "Last maintenance", last});

  const GameTotals t = TotalsOf(g);
  f.push_back({"players", "Players", Num(t.InUse)});
  f.push_back({"alive", "Alive", Num(t.InUse - t.Dead)});
  f.push_back({"dead", "Dead", Num(t.Dead)});
  f.push_back({"prisoners", "In prison", Num(t.InPrison)});
  f.push_back({"bank", "In the bank", Num(t.Bank) + " crystals"});
  f.push_back({"loans", "Owed to the bank", Num(t.Loans) + " crystals"});

  if (!g.Nukem.empty() && g.Nukem[0].Level >= 1 && g.Nukem[0].Level <= 5)
    f.push_back(
        {"nukem", "Nukem", At(g.Nukem[0].Level, g.Nukem[0].X, g.Nukem[0].Y), g.Nukem[0].Level});
  else
    f.push_back({"nukem", "Nukem", "nowhere to be seen"});
  f.push_back({"thumpers", "Thumpers standing", Num(t.ThumpersStanding)});
  if (g.Ship) {
    const ShipState& s = *g.Ship;
    // MapLevel is set only for levels 1 to 5; a cyclone elsewhere gets 0, which ties the fact to
    // no map.
    auto cyclone = [&](const char* id, const char* label, int level, int x, int y) {
      f.push_back({id, label, level >= 1 && level <= 5 ? At(level, x, y) : "off the maps",
                   level >= 1 && level <= 5 ? level : 0});
    };
    cyclone("cyclone1", "Cyclone 1", s.Cyclone1Level, s.Cyclone1X, s.Cyclone1Y);
    cyclone("cyclone2", "Cyclone 2", s.Cyclone2Level, s.Cyclone2X, s.Cyclone2Y);
    f.push_back({"oracle", "The Oracle", s.OracleMood == 0 ? "calm" : "mood " + Num(s.OracleMood)});
  } else {
    f.push_back({"cyclone1", "Cyclones", "not yet set down"});
    f.push_back({"oracle", "The Oracle", "unknown"});
  }
  int held = 0;
  for (const auto& c : g.Cells) held += c.Record.Prisoner.Empty() ? 0 : 1;
  f.push_back({"cells", "Prison cells taken",
               Num(held) + " of " + Num(static_cast<int64_t>(g.Cells.size()))});
  // Counts the lines LastNews returns, so the number stops at kSiteNewsLines however long the log
  // is.
  f.push_back(
      {"news", "News lines", Num(static_cast<int64_t>(LastNews(g, kSiteNewsLines).size()))});
  if (CheckExitStatus(findings) == 2)
    f.push_back(
        {"damaged", "Note", "some of the game's files are damaged: what could be read is shown"});
  return f;
}

}  // namespace qz
