// The page contents of QZVIEW.
#include "view/pages.h"

#include <algorithm>
#include <map>

#include "gamedata/config_file.h"
#include "gamedata/names.h"
#include "platform/screen.h"
#include "view/facts.h"

namespace qz {

namespace {

// Builds the viewer's pages, each a title, fixed head lines and body lines made of coloured spans.
// The page functions read a GameState and keep their text in code page 437; Table lays out the
// pages with columns, and Labelled the lines with a name and a value. Where Width matters, it
// chooses between text fitted to the screen and plain text in full. MapPage draws the marks of
// MapMarks over the terrain, and PlainText turns a finished page into UTF-8 lines without colours.
std::string Num(int64_t v) { return std::to_string(v); }

// Makes the text exactly width bytes long, with blanks before it (right) or after it; a longer
// text loses its end either way. Fit("7", 3, true) gives two blanks and the 7. Bytes are columns
// only in code page 437, so this has to come before any conversion to UTF-8.
std::string Fit(std::string text, size_t width, bool right) {
  if (text.size() > width) text.resize(width);
  if (text.size() < width) {
    if (right)
      text.insert(0, width - text.size(), ' ');
    else
      text.append(width - text.size(), ' ');
  }
  return text;
}

struct Column {
  std::string Header;
  size_t Width;  // on the screen
  // Set for numbers, so that their last digits stand under each other.
  bool Right = false;
};

// The constructors are implicit so that a row can be written as nested braces, each inner pair of
// braces becoming one cell with its text and, if wanted, its colour and plain text.
struct TableCell {
  TableCell(std::string text, uint8_t attr = kAttrText,
            std::string plain = {})  // NOLINT: implicit on purpose
      : Text(std::move(text)), Attr(attr), PlainText(std::move(plain)) {}
  // A bare literal would need two conversions, to std::string and then to a cell, and the language
  // applies only one by itself. This constructor makes it one.
  TableCell(const char* text) : TableCell(std::string(text)) {}  // NOLINT
  std::string Text;  // on the screen (cut to the column's width)
  uint8_t Attr = kAttrText;
  std::string PlainText;  // in plain text when it says more than Text; else Text
};

// A table: a header row among the fixed rows, then one body row a record.
class Table {
 public:
  Table(std::vector<Column> columns, Width w) : columns_(std::move(columns)), w_(w) {}
  // Into reads each row by column number without a check, so a row must bring a cell for every
  // column, an empty one where there is nothing to say.
  void Row(std::vector<TableCell> cells) { rows_.push_back(std::move(cells)); }

  // Goes over the rows twice, since a plain-text column's width is known only after its last cell.
  // The lines are appended, so what the page already holds stays above them, and a caller's note
  // for an empty table comes after.
  void Into(Page& page) const {
    std::vector<size_t> widths;
    for (size_t c = 0; c < columns_.size(); ++c) {
      size_t width = columns_[c].Width;
      // In plain text nothing is cut: the column is as wide as its header or its widest cell. The
      // header Rac over races of 5 and 7 letters gives 7; with no rows it stays at 3.
      if (w_ == Width::Plain) {
        width = columns_[c].Header.size();
        for (const auto& row : rows_) width = std::max(width, PlainOf(row[c]).size());
      }
      widths.push_back(width);
    }
    Line head;
    for (size_t c = 0; c < columns_.size(); ++c) {
      // One blank parts the columns, so a line is as long as the sum of the widths plus the number
      // of columns less one.
      if (c) head.push_back({" ", kAttrHeading});
      head.push_back({Fit(columns_[c].Header, widths[c], columns_[c].Right), kAttrHeading});
    }
    page.Head.push_back(std::move(head));
    for (const auto& row : rows_) {
      Line line;
      for (size_t c = 0; c < columns_.size(); ++c) {
        if (c) line.push_back({" ", kAttrText});
        // The widths above were measured on the same choice of text, so Fit pads here in plain
        // text but does not cut.
        const std::string& text = w_ == Width::Plain ? PlainOf(row[c]) : row[c].Text;
        line.push_back({Fit(text, widths[c], columns_[c].Right), row[c].Attr});
      }
      page.Body.push_back(std::move(line));
    }
  }

 private:
  // An empty PlainText means "the same as Text", so a cell cannot show something on the screen and
  // nothing in plain text. The result refers into the cell and lasts only as long as it does.
  static const std::string& PlainOf(const TableCell& cell) {
    return cell.PlainText.empty() ? cell.Text : cell.PlainText;
  }
  std::vector<Column> columns_;
  Width w_;
  std::vector<std::vector<TableCell>> rows_;
};

constexpr size_t kLabelWidth = 20;

// The blank put before the label counts towards the 20 columns, so a label of up to 18 characters
// still leaves a blank before the value, and one over 19 is cut. An empty label gives a line that
// continues the one above.
Line Labelled(std::string_view label, std::string value, uint8_t attr = kAttrText) {
  return {{Fit(" " + std::string(label), kLabelWidth, false), kAttrLabel},
          {std::move(value), attr}};
}

Line Heading(std::string text) { return {{" " + std::move(text), kAttrHeading}}; }

// The number is shown even when it has no date, so an odd value in a record remains visible.
std::string DayText(int16_t day) {
  const std::string date = IsoDateText(DateOfDayNumber(day));
  return "day " + Num(day) + (date.empty() ? std::string(" (no date)") : " (" + date + ")");
}

// Level 0 must be caught before the comparison with kMapLevels, which it would pass. Level 3 with
// X 12 and Y 7 gives "3:12,7"; a level that is neither a map nor the prison gives its number after
// a question mark.
std::string PositionText(const PlayerRecord& r) {
  if (r.MapLevel == 0) return "-";
  if (r.MapLevel == kPrisonMapLevel) return "prison";
  if (r.MapLevel <= kMapLevels) return Num(r.MapLevel) + ":" + Num(r.MapX) + "," + Num(r.MapY);
  return "?" + Num(r.MapLevel);
}

uint8_t StatusAttr(PlayerStatus s) {
  return s == PlayerStatus::Alive ? kAttrAlive : s == PlayerStatus::Dead ? kAttrDead : kAttrPrison;
}

// Word-wraps a text into lines of at most `width`, the later ones indented.
std::vector<std::string> Wrap(const std::string& text, size_t width, size_t indent) {
  std::vector<std::string> out;
  std::string rest = text;
  while (rest.size() > width) {
    // The search starts at index width, one past the last column, so a word that ends exactly at
    // the edge stays whole. With width 10 and indent 4, "alpha beta gamma" is cut at 10 into
    // "alpha beta" and an indented "gamma".
    size_t cut = rest.rfind(' ', width);
    // A blank this far left may belong to the indent, and a cut there would not shorten the rest.
    // A word too long for the line is cut at width instead. The loop ends only because each cut
    // takes more than the indent puts back, so indent must be less than width.
    if (cut == std::string::npos || cut <= indent) cut = width;
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    // The indent counts towards the width of the next line, as it is part of the text the loop
    // measures.
    rest.insert(0, indent, ' ');
  }
  out.push_back(rest);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- players

std::string_view SortKeyName(SortKey k) {
  switch (k) {
    case SortKey::Slot: return "slot";
    case SortKey::Name: return "handle";
    case SortKey::Level: return "level";
    case SortKey::Bank: return "bank";
    case SortKey::Loan: return "loan";
    case SortKey::LastPlayed: return "last played";
  }
  return "";
}

// Steps through the six keys in a ring, from LastPlayed back to Slot, so repeated calls reach
// every order. A new key must be linked in here and also get its name in SortKeyName and its value
// in SortedPlayers.
SortKey NextSortKey(SortKey k) {
  switch (k) {
    case SortKey::Slot: return SortKey::Name;
    case SortKey::Name: return SortKey::Level;
    case SortKey::Level: return SortKey::Bank;
    case SortKey::Bank: return SortKey::Loan;
    case SortKey::Loan: return SortKey::LastPlayed;
    case SortKey::LastPlayed: return SortKey::Slot;
  }
  return SortKey::Slot;
}

std::vector<const PlayerSlot*> SortedPlayers(const GameState& g, PlayerOrder order) {
  // Only this list of pointers is sorted; the slots stay where they are in the state, which has to
  // outlive the result.
  std::vector<const PlayerSlot*> players = g.Players();
  // Gives the numeric keys one type, so that a single comparison serves them. Names are text and
  // are compared in the sort itself.
  auto key = [&](const PlayerSlot* s) -> int64_t {
    const PlayerRecord& r = s->Record;
    switch (order.Key) {
      case SortKey::Slot: return s->Slot;
      case SortKey::Name: return 0;
      case SortKey::Level: return r.Level;
      case SortKey::Bank: return r.BankBalance;
      case SortKey::Loan: return r.LoanBalance;
      case SortKey::LastPlayed: return r.LastPlayDay();
    }
    return 0;
  };
  std::stable_sort(players.begin(), players.end(), [&](const PlayerSlot* a, const PlayerSlot* b) {
    if (order.Key == SortKey::Name) {
      // Names are compared in capitals, so that "abe" and "ABE" count as equal and fall to the
      // slot number.
      const std::string na = UpperCaseText(a->Record.Name.Text()),
                        nb = UpperCaseText(b->Record.Name.Text());
      if (na != nb) return order.Descending ? nb < na : na < nb;
    } else if (key(a) != key(b)) {
      return order.Descending ? key(b) < key(a) : key(a) < key(b);
    }
    // Equal keys go by slot, upwards in either direction: two players with 500 in the bank in
    // slots 4 and 9 stand as 4, 9 even in a descending list. This also makes the order the same on
    // each run.
    return a->Slot < b->Slot;
  });
  return players;
}

Page PlayersPage(const GameState& g, PlayerOrder order, Width w) {
  Page page;
  const auto players = SortedPlayers(g, order);
  page.Title = "Players: " + Num(static_cast<int64_t>(players.size())) + " in use, by " +
               std::string(SortKeyName(order.Key)) + (order.Descending ? ", descending" : "");
  // The widths add up to 70 and eight blanks go between the nine columns, so a line on the screen
  // takes 78. Widening one column lengthens the line unless another gives way.
  Table t({{"Slt", 3, true},
           {"Handle", 20},
           {"Lvl", 3, true},
           {"Rac", 3},
           {"Pos", 7},
           {"Bank", 7, true},
           {"Loan", 7, true},
           {"Last", 8},
           {"Status", 12}},
          w);
  for (const PlayerSlot* s : players) {
    const PlayerRecord& r = s->Record;
    const PlayerStatus st = StatusOf(r);
    // Two texts are kept side by side: a short one for the 12 columns on the screen and a full one
    // for plain text. Both start as the plain word for the status.
    std::string status(StatusWord(st)), plainStatus = status;
    if (st == PlayerStatus::InPrison) {
      // A player can count as in prison without a cell that names him, so the pointer may be null
      // and each text has a form without a date.
      const auto* cell = CellOf(g, r);
      status = cell ? "till " + ShortDate(cell->Record.ReleaseDay) : "held";
      plainStatus = cell
                        ? "in prison until " + IsoDateText(DateOfDayNumber(cell->Record.ReleaseDay))
                        : "in prison, in no cell";
      // A release day without a date would leave "till" with nothing after it, so both texts fall
      // back to words that name no day.
      if (cell && ShortDate(cell->Record.ReleaseDay).empty())
        status = "held", plainStatus = "in prison";
    }
    const std::string race = r.Race.Text();
    t.Row({{Num(s->Slot)},
           {r.Name.Text()},
           {Num(r.Level)},
           {race.substr(0, 3), kAttrText, race},
           {PositionText(r)},
           {Num(r.BankBalance)},
           {Num(r.LoanBalance)},
           {ShortDate(r.LastPlayDay()), kAttrText, IsoDateText(DateOfDayNumber(r.LastPlayDay()))},
           {status, StatusAttr(st), plainStatus}});
  }
  t.Into(page);
  // The note comes after the table, so the column headers stand above it even when there are no
  // rows.
  if (players.empty()) page.Body.push_back({{" No slot of USERFILE.QZ is in use.", kAttrDim}});
  return page;
}

// The width plays no part: a line holds one label and its value in full, for the screen and for
// plain text alike.
Page PlayerPage(const GameState& g, const PlayerSlot& s, Width w) {
  (void)w;
  const PlayerRecord& r = s.Record;
  Page page;
  page.Title = "Player in slot " + Num(s.Slot) + ": " + r.Name.Text();
  auto& b = page.Body;
  const PlayerStatus st = StatusOf(r);
  b.push_back(Labelled("Handle", r.Name.Text()));
  b.push_back(Labelled("Real name", r.RealName.Text()));
  b.push_back(Labelled("Password", r.Password.Empty() ? "none" : "set (not shown)"));
  b.push_back(Labelled("Level", Num(r.Level)));
  b.push_back(Labelled("Race", r.Race.Text()));
  std::string position;
  // The same order of tests as in PositionText, with 0 first. X and Y are shown for a level that
  // does not exist as well, so that a damaged record can be looked into.
  if (r.MapLevel == 0)
    position = "not on a map";
  else if (r.MapLevel == kPrisonMapLevel)
    position = "in the Hydrite Prison (map level 7), X " + Num(r.MapX) + ", Y " + Num(r.MapY);
  else if (r.MapLevel <= kMapLevels)
    position = "map level " + Num(r.MapLevel) + ", X " + Num(r.MapX) + ", Y " + Num(r.MapY);
  else
    position = "map level " + Num(r.MapLevel) + " (no such level), X " + Num(r.MapX) + ", Y " +
               Num(r.MapY);
  b.push_back(Labelled("Position", position));
  std::string status(StatusWord(st));
  if (st == PlayerStatus::InPrison) {
    // The status comes from the player's record and the cell from PRISON.QZ; where the two
    // disagree the line says so.
    if (const auto* cell = CellOf(g, r))
      status += ", cell " + Num(cell->Number) + " (" +
                std::string(1, static_cast<char>(cell->Record.CellLetter)) + ") until " +
                DayText(cell->Record.ReleaseDay);
    else
      status += ", but in no cell of PRISON.QZ";
  }
  b.push_back(Labelled("Status", status, StatusAttr(st)));
  b.push_back(Labelled("Hit points", Num(r.HitPoints) + (r.HitPoints <= 0 ? " (dead)" : "")));
  b.push_back(Labelled("Escape skill", Num(r.EscapeSkill)));
  b.push_back(Labelled("Last played", DayText(r.LastPlayDay())));
  auto weapon = [](int16_t wn, int16_t an, int16_t rounds) {
    return std::string(NameOf(WeaponNames, wn)) + " (" + Num(wn) + "), ammunition " +
           std::string(NameOf(AmmoNames, an)) + " (" + Num(an) + "), " + Num(rounds) + " rounds";
  };
  b.push_back(Labelled("Weapon 1", weapon(r.Weapon1, r.Ammo1, r.Rounds1)));
  b.push_back(Labelled("Weapon 2", weapon(r.Weapon2, r.Ammo2, r.Rounds2)));
  b.push_back(Labelled("Armour", std::string(NameOf(ArmourNames, r.Armour)) + " (" + Num(r.Armour) +
                                     "), " + Num(r.ArmourHits) + " hits left"));
  // Items stand two to a line, each fitted to 30 columns so that the second ones line up. The
  // inner loop reads items i and i + 1 without a further test, so the number of items must be
  // even.
  for (size_t i = 0; i < r.Items.size(); i += 2) {
    std::string pair;
    for (size_t k = i; k < i + 2; ++k)
      pair += Fit(Num(static_cast<int64_t>(k + 1)) + " " +
                      std::string(NameOf(ItemNames, r.Items[k])) + " (" + Num(r.Items[k]) + ")",
                  30, false);
    // Only the first line carries the label; the others have blanks of the same width.
    b.push_back(Labelled(i == 0 ? "Items" : "", pair));
  }
  b.push_back(Labelled("Bank balance", Num(r.BankBalance) + " crystals"));
  // "none" needs both the balance and the day to be 0. A balance of 0 with a day still set is
  // shown with its day.
  b.push_back(
      Labelled("Loan", r.LoanBalance == 0 && r.LoanDay == 0
                           ? std::string("none")
                           : Num(r.LoanBalance) + " crystals, taken on " + DayText(r.LoanDay)));
  // The two raw numbers of the record, shown beside the status that was worked out above.
  b.push_back(Labelled("InPrison", Num(r.InPrison) + "    HoldFlag " + Num(r.HoldFlag)));
  b.push_back({});
  b.push_back(Heading("Fields only the game interprets (offset, name, bytes)"));
  // Each line shows a slice of the raw record at the offset and size in the field table, which
  // must lie within Raw.
  for (const GameField& f : PlayerGameFields())
    b.push_back({{"  " + Fit(Num(static_cast<int64_t>(f.Offset)), 3, true) + "  " +
                      Fit(std::string(f.Name), 12, false),
                  kAttrLabel},
                 {HexBytes(std::span<const uint8_t>(s.Raw.data() + f.Offset, f.Size))}});
  b.push_back({});
  b.push_back(Heading("Notices for " + r.Name.Text() + " on the inform board, oldest first"));
  int count = 0;
  const std::string name = r.Name.Text();
  for (const auto* n : NoticesOldestFirst(g)) {
    // The whole ring is walked and the notices for others are passed over, so those left keep
    // their order by age.
    if (n->Record.Recipient.Text() != name) continue;
    ++count;
    const std::string_view kind = NoticeKindName(n->Record.Kind);
    b.push_back(
        {{"  slot " + Fit(Num(n->Number), 3, true) + "  " + Fit(n->Record.Stamp.Text(), 14, false) +
              "  ",
          kAttrText},
         {"kind " + Num(n->Record.Kind) + (kind.empty() ? "" : " (" + std::string(kind) + ")"),
          kAttrLabel},
         {"  " + n->Record.ValueText.Text() +
          (n->Record.Text.Empty() ? "" : "  " + n->Record.Text.Text())}});
  }
  if (count == 0) b.push_back({{"  none", kAttrDim}});
  return page;
}

// ---------------------------------------------------------------- summary

Page SummaryPage(const GameState& g, const std::vector<Finding>& findings, Width w) {
  (void)w;
  Page page;
  page.Title = "Summary";
  auto& b = page.Body;
  const bool cfg = g.ConfigFile.Readable();
  // ConfigRead is used only once the file is known to be readable. Otherwise one line in the error
  // colour stands for the three, and tells a missing file from an unreadable one.
  if (cfg) {
    b.push_back(Labelled("Sysop", g.ConfigRead(kConfigSysopHandle) + ", real name " +
                                      g.ConfigRead(kConfigSysopRealName)));
    b.push_back(Labelled("Complex", g.ConfigRead(kConfigComplexName)));
    b.push_back(Labelled("MultiNode", g.MultiNode() ? "on" : "off"));
  } else {
    b.push_back(Labelled("Configuration",
                         g.ConfigFile.Exists ? "QZCONFIG.DAT cannot be read" : "no QZCONFIG.DAT",
                         kAttrError));
  }
  // The file names are shown even without a configuration, as the state then still holds a base
  // name; the note marks one that was assumed.
  b.push_back(Labelled("Map files", MapLevelFileName(g.MapBaseName, 1) + " to " +
                                        MapLevelFileName(g.MapBaseName, kMapLevels) +
                                        (g.MapBaseNameAssumed ? " (the default name)" : "")));
  if (cfg)
    b.push_back(Labelled("Top-ten bulletins", g.ConfigRead(kConfigColorTopTenPath) + " (colour), " +
                                                  g.ConfigRead(kConfigAsciiTopTenPath) +
                                                  " (plain)"));
  b.push_back({});

  b.push_back(Labelled("Today", g.Today ? DayText(*g.Today) : "the clock lies before 1990",
                       g.Today ? kAttrText : kAttrError));
  std::string last;
  // g.Ship is empty both when the file is missing and when it is damaged, so Exists is tested
  // first to tell the two apart.
  if (!g.ShipFile.Exists)
    last = "never: no SHIP.QZ";
  else if (!g.Ship)
    last = "unknown: SHIP.QZ is damaged";
  else {
    last = "on day " + Num(g.Ship->LastMaintDay) + " of a month (SHIP.QZ)";
    // SHIP.QZ holds only a day of the month. A full date has to be worked out from it and g.Now,
    // and the line does without one when the result is empty.
    const std::string date = LastMaintenanceDate(g.Now, g.Ship->LastMaintDay);
    if (!date.empty()) last += ", most recently " + date;
  }
  b.push_back(Labelled("Last maintained", last));
  const auto due = DailyMaintenanceDue(g);
  // There are three outcomes: the outer test asks whether there is an answer at all, the inner one
  // what it is.
  b.push_back(
      Labelled("Daily maintenance",
               due ? (*due ? "due at the next MAINTQZ run" : "done for today") : "unknown"));
  std::string lock = "none (no QZNODE.DAT)";
  // The lock is reported from the file alone, even with MultiNode off, in which case the line adds
  // that as a note.
  if (g.LockFile.Exists)
    lock = "QZNODE.DAT present" +
           (g.LockSince ? " since " + ReadingText(*g.LockSince) : std::string()) +
           (g.MultiNode() ? "" : "; MultiNode is off");
  b.push_back(Labelled("Node lock", lock, g.LockFile.Exists ? kAttrWarning : kAttrText));
  // The line appears only when a journal was found. Committed gets the first wording and any other
  // state the second.
  if (g.Journal.State != JournalState::None) {
    b.push_back(Labelled("Interrupted run",
                         g.Journal.State == JournalState::Committed
                             ? "committed, not all written yet (QZTRANS.JNL)"
                             : "cut short before its commit (QZTRANS.JNL)",
                         kAttrWarning));
  }
  b.push_back({});

  const GameTotals t = TotalsOf(g);
  b.push_back(Labelled("Players", Num(t.InUse) + " in use, " + Num(t.Dead) + " dead, " +
                                      Num(t.InPrison) + " in prison"));
  b.push_back(Labelled("Bank", Num(t.Bank) + " crystals deposited, " + Num(t.Loans) + " owed"));
  // The first entry is Nukem himself, so the list must be known to hold something before it is
  // indexed.
  if (!g.Nukem.empty())
    b.push_back(Labelled("Nukem", "map level " + Num(g.Nukem[0].Level) + ", X " +
                                      Num(g.Nukem[0].X) + ", Y " + Num(g.Nukem[0].Y) + "; " +
                                      Num(t.ThumpersStanding) + " thumpers standing"));
  else
    b.push_back(Labelled("Nukem", "unknown: NUKEM.QZ is missing or damaged", kAttrError));
  if (g.Ship) {
    const ShipState& s = *g.Ship;
    b.push_back(Labelled("Cyclones", "1 on map level " + Num(s.Cyclone1Level) + ", X " +
                                         Num(s.Cyclone1X) + ", Y " + Num(s.Cyclone1Y) +
                                         "; 2 on map level " + Num(s.Cyclone2Level) + ", X " +
                                         Num(s.Cyclone2X) + ", Y " + Num(s.Cyclone2Y)));
    b.push_back(Labelled("Ship", "X " + Num(s.ShipX) + ", Y " + Num(s.ShipY)));
    b.push_back(
        Labelled("Oracle", s.OracleMood == 0 ? "calm (mood 0)" : "mood " + Num(s.OracleMood)));
  } else {
    b.push_back(Labelled("Cyclones", "unknown: no SHIP.QZ"));
  }
  b.push_back(Labelled("Inform board",
                       g.InformNextSlot ? "the next notice goes to slot " + Num(*g.InformNextSlot)
                                        : std::string("unknown: INFORM.QZ is missing or damaged")));
  b.push_back(Labelled("News log",
                       Num(static_cast<int64_t>(g.NewsLines.size())) + " lines in FRONTIER.QZ"));
  b.push_back({});
  int errors = 0, warnings = 0;
  for (const Finding& f : findings) (f.Level == Severity::Error ? errors : warnings)++;
  // Errors decide the colour before warnings do, so one error among ten warnings still gives the
  // error colour.
  b.push_back(Labelled("Check",
                       errors + warnings == 0 ? std::string("nothing found")
                                              : Num(errors) + " errors, " + Num(warnings) +
                                                    " warnings (the Check page lists them)",
                       errors     ? kAttrError
                       : warnings ? kAttrWarning
                                  : kAttrAlive));
  return page;
}

// ---------------------------------------------------------------- prison

Page PrisonPage(const GameState& g, Width w) {
  Page page;
  int held = 0;
  // Counted in a pass of its own, because the title needs the number before the rows are made.
  for (const auto& c : g.Cells) held += c.Record.Prisoner.Empty() ? 0 : 1;
  page.Title = "The Hydrite Prison: " + Num(held) + " of " +
               Num(static_cast<int64_t>(g.Cells.size())) + " cells taken";
  Table t({{"Cell", 4, true},
           {"L", 1},
           {"Inmate", 20},
           {"Release", 7, true},
           {"Date", 10},
           {"Player", 29}},
          w);
  for (const auto& c : g.Cells) {
    const PrisonCell& r = c.Record;
    // A free cell still brings all six cells, since the table reads one for each column.
    if (r.Prisoner.Empty()) {
      t.Row({{Num(c.Number)},
             {std::string(1, static_cast<char>(r.CellLetter))},
             {"free", kAttrDim},
             {""},
             {""},
             {""}});
      continue;
    }
    const PlayerSlot* p = PlayerNamed(g, r.Prisoner.Text());
    // Sets the cell's prisoner against the player's own InPrison field. A name no player has, or a
    // player who is not held, turns the entry to the warning colour below.
    std::string who =
        p ? "slot " + Num(p->Slot) + (p->Record.InPrison ? ", held" : ", not held (InPrison 0)")
          : "no such player";
    t.Row({{Num(c.Number)},
           {std::string(1, static_cast<char>(r.CellLetter))},
           {r.Prisoner.Text(), kAttrPrison},
           {Num(r.ReleaseDay)},
           {IsoDateText(DateOfDayNumber(r.ReleaseDay))},
           {who, p && p->Record.InPrison ? kAttrText : kAttrWarning}});
  }
  t.Into(page);
  if (g.Cells.empty()) page.Body.push_back({{" PRISON.QZ holds no cell.", kAttrDim}});
  return page;
}

// ---------------------------------------------------------------- notices and messages

Page NoticesPage(const GameState& g, Width w) {
  Page page;
  const auto notices = NoticesOldestFirst(g);
  page.Title = "Inform board: " + Num(static_cast<int64_t>(notices.size())) +
               " notices, oldest first" +
               (g.InformNextSlot ? ", next slot " + Num(*g.InformNextSlot) : std::string());
  // The widths add up to 72 and five blanks go between, so a line on the screen takes 77.
  Table t(
      {{"Slt", 3, true}, {"Stamp", 14}, {"Recipient", 20}, {"Knd", 3}, {"Value", 10}, {"Text", 22}},
      w);
  for (const auto* n : notices) {
    const InformRecord& r = n->Record;
    const std::string_view kind = NoticeKindName(r.Kind);
    // Three columns leave room for the kind's number only; its name is added in plain text, where
    // the column grows to fit.
    t.Row({{Num(n->Number)},
           {r.Stamp.Text()},
           {r.Recipient.Text()},
           {Num(r.Kind), kAttrLabel, Num(r.Kind) + (kind.empty() ? "" : " " + std::string(kind))},
           {r.ValueText.Text()},
           {r.Text.Text()}});
  }
  t.Into(page);
  if (notices.empty()) page.Body.push_back({{" The inform board holds no notice.", kAttrDim}});
  return page;
}

Page MessagesPage(const GameState& g, Width w) {
  (void)w;
  Page page;
  int used = 0;
  // An empty stamp marks a free slot, here and in the loop below, so the title's count agrees with
  // the messages listed.
  for (const auto& m : g.Messages) used += m.Record.Stamp.Empty() ? 0 : 1;
  page.Title = "Message board: " + Num(used) + " of " +
               Num(static_cast<int64_t>(g.Messages.size())) + " slots in use";
  for (const auto& m : g.Messages) {
    const MessageRecord& r = m.Record;
    if (r.Stamp.Empty()) continue;
    page.Body.push_back(
        {{" #" + Fit(Num(m.Number), 2, false) + " " + r.Stamp.Text() + "  ", kAttrHeading},
         {"from " + r.From.Text() + " (" + Num(r.FromKind) + ") to " + r.To.Text() + ", kind " +
              Num(r.MessageKind),
          kAttrLabel}});
    // Finds the end of the text, so that empty lines after it are dropped while those within it
    // are kept.
    size_t last = r.Lines.size();
    while (last > 0 && r.Lines[last - 1].Empty()) --last;
    for (size_t i = 0; i < last; ++i) page.Body.push_back({{"     " + r.Lines[i].Text()}});
  }
  if (used == 0) page.Body.push_back({{" The message board is empty.", kAttrDim}});
  return page;
}

Page NewsPage(const GameState& g, Width w) {
  (void)w;
  Page page;
  page.Title =
      "News: FRONTIER.QZ, " + Num(static_cast<int64_t>(g.NewsLines.size())) + " lines, newest last";
  for (const std::string& line : g.NewsLines) page.Body.push_back({{line}});
  // An empty list can mean an empty log or no file at all, and Exists tells which.
  if (g.NewsLines.empty())
    page.Body.push_back(
        {{g.FrontierFile.Exists ? " The news log is empty." : " There is no FRONTIER.QZ.",
          kAttrDim}});
  return page;
}

Page CheckPage(const std::vector<Finding>& findings, Width w) {
  Page page;
  int errors = 0, warnings = 0;
  for (const Finding& f : findings) (f.Level == Severity::Error ? errors : warnings)++;
  page.Title = "Check: " + Num(errors) + " errors, " + Num(warnings) + " warnings";
  for (const Finding& f : findings) {
    const uint8_t attr = f.Level == Severity::Error ? kAttrError : kAttrWarning;
    const std::string line = FindingLine(f);
    // In plain text a finding stays on one line whatever its length, so that a search by line
    // finds it whole.
    if (w == Width::Plain) {
      page.Body.push_back({{line, attr}});
      continue;
    }
    bool first = true;
    // One column less than the screen's text width, because a blank is put before each part. Later
    // parts are indented by 4.
    for (const std::string& part : Wrap(line, kScreenTextWidth - 1, 4)) {
      // Only the first part carries the colour of the severity, which shows where each finding
      // begins.
      page.Body.push_back({{" " + part, first ? attr : kAttrText}});
      first = false;
    }
  }
  if (findings.empty())
    page.Body.push_back({{" Nothing found: the game's files are sound.", kAttrAlive}});
  return page;
}

// ---------------------------------------------------------------- maps

uint8_t TerrainGlyph(uint8_t code) {
  // The codes with a meaning of their own are caught first, as the table below would give them a
  // glyph that other terrain shares.
  if (code == kNoCycloneCode) return 0xB1;  // medium shade
  if (code == kPrisonCode) return 0xFE;     // small square
  if (code == 0) return 0xFA;               // middle dot
  static constexpr uint8_t kGlyphs[16] = {0xF9, 0x2C, 0x27, 0xB0, 0xF7, 0x1E, 0x05, 0x06,
                                          0xEF, 0x7E, 0x22, 0xB2, 0x23, 0x3A, 0xDB, 0x2E};
  // Sixteen glyphs serve the other codes, so codes 16 apart share one: 5 and 21 both take entry 5.
  // TerrainAttr helps to tell them apart.
  return kGlyphs[code % 16];
}

uint8_t TerrainAttr(uint8_t code) {
  if (code == kNoCycloneCode) return 0x06;  // brown
  if (code == kPrisonCode) return 0x0C;     // light red
  if (code == 0) return 0x08;               // dark grey
  static constexpr uint8_t kColours[12] = {0x02, 0x03, 0x06, 0x07, 0x0A, 0x0B,
                                           0x0E, 0x0F, 0x09, 0x05, 0x0D, 0x08};
  // Mixes both halves of the code, so that codes with the same glyph mostly differ in colour: 5
  // gives 25 % 12 = 1 and 21 gives (1 + 105) % 12 = 10. Codes 64 apart, such as 5 and 69, come out
  // alike, so the terrain list under the map gives the numbers.
  return kColours[(code / 16 + code * 5) % 12];
}

// An empty text means there is nothing to say about the code, and MapPage then leaves out the
// brackets after the count.
std::string TerrainMeaning(uint8_t code) {
  if (code == kNoCycloneCode) return "no cyclone";
  if (code == kPrisonCode) return "the Hydrite Prison";
  return {};
}

// The place in this list is the kind MapMarks passes to its mark function, from 0 for Nukem to 5
// for the prison cell. A change of order here has to be made there too.
std::vector<MapMark> MarkLegend() {
  return {{'N', 0x4F, "Nukem"},   {'@', 0x1B, "cyclone"}, {0x02, 0x2F, "player"},
          {'T', 0x6E, "thumper"}, {'S', 0x5F, "ship"},    {'P', 0x4E, "prison cell"}};
}

// Gives one list for each cell of the map, found by CellIndex. A cell can hold several marks and
// MapPage draws the first, so the order of the steps below is the order of precedence, with Nukem
// before cyclones, players, thumpers, the ship and the prison cell.
std::vector<std::vector<MapMark>> MapMarks(const GameState& g, int index) {
  std::vector<std::vector<MapMark>> marks(kMapCells);
  // Any other index still gets a full set of empty lists, so a caller can look up a cell without a
  // test.
  if (index < 1 || index > kMapLevels) return marks;
  const auto legend = MarkLegend();
  auto mark = [&](int x, int y, size_t kind, std::string what) {
    // A position off the map is dropped before CellIndex could turn it into some other cell or an
    // index past the end.
    if (!IsMapCell(x, y)) return;
    // The glyph and colour come from the legend, but the text is the caller's, so that a mark can
    // say which player or thumper it is.
    marks[CellIndex(x, y)].push_back({legend[kind].Glyph, legend[kind].Attr, std::move(what)});
  };
  if (!g.Nukem.empty() && g.Nukem[0].Level == index) mark(g.Nukem[0].X, g.Nukem[0].Y, 0, "Nukem");
  if (g.Ship) {
    if (g.Ship->Cyclone1Level == index) mark(g.Ship->Cyclone1X, g.Ship->Cyclone1Y, 1, "cyclone 1");
    if (g.Ship->Cyclone2Level == index) mark(g.Ship->Cyclone2X, g.Ship->Cyclone2Y, 1, "cyclone 2");
  }
  for (const PlayerSlot& s : g.Slots)
    if (SlotInUse(s.Record) && s.Record.MapLevel == index)
      mark(s.Record.MapX, s.Record.MapY, 2, s.Record.Name.Text() + " (slot " + Num(s.Slot) + ")");
  // Starts at 1 because slot 0 is Nukem, marked above, which also makes i the thumper's own slot
  // number.
  for (size_t i = 1; i < g.Nukem.size(); ++i) {
    const NukemSlot& t = g.Nukem[i];
    if (t.State == kThumperStanding && t.Level == index)
      mark(t.X, t.Y, 3, "thumper " + Num(static_cast<int64_t>(i)));
  }
  // The ship is marked by X and Y alone, with no test of a level, so it appears at the same cell
  // on each map level.
  if (g.Ship) mark(g.Ship->ShipX, g.Ship->ShipY, 4, "ship");
  const MapState& m = g.Map(index);
  if (m.PrisonCell && index == 3) mark((*m.PrisonCell)[0], (*m.PrisonCell)[1], 5, "prison cell");
  return marks;
}

// Works out the marks of the whole map and copies the lists of one cell. Code that needs many
// cells should call MapMarks once and index the result, as MapPage does.
std::vector<MapMark> MarksAt(const GameState& g, int index, int x, int y) {
  if (!IsMapCell(x, y)) return {};
  return MapMarks(g, index)[CellIndex(x, y)];
}

// A missing file is reported before a failed one, and a size is given only when neither is the
// case.
std::string MapTitle(const GameState& g, int index) {
  const MapState& m = g.Map(index);
  std::string title =
      index == kPrisonMapIndex ? "The prison's inside, " : "Map level " + Num(index) + ", ";
  title += m.FileName;
  if (!m.File.Exists) return title + ", missing";
  if (m.File.Failure) return title + ", unreadable";
  return title + ", " + Num(static_cast<int64_t>(m.File.Size)) + " bytes";
}

std::vector<std::pair<uint8_t, int>> TerrainCounts(const MapState& m) {
  // The map keeps the codes sorted, so the pairs come out in ascending order and only for codes
  // that occur.
  std::map<uint8_t, int> counts;
  // Counts the file's own bytes up to CellsInFile, so a short map counts only the cells it has.
  // CellsInFile must not exceed the bytes held.
  for (size_t k = 0; k < m.CellsInFile; ++k) ++counts[m.File.Bytes[k]];
  return {counts.begin(), counts.end()};
}

Page MapPage(const GameState& g, int index, Width w) {
  (void)w;
  Page page;
  page.Title = MapTitle(g, index) + "; X runs down, Y across";
  const MapState& m = g.Map(index);
  // Both rulers begin with five characters, the width of the row label below (four for the number
  // and a blank), so that each digit stands over its column.
  std::string tens = "     ", ones = "   X ";
  for (int y = 1; y <= kMapHeight; ++y) {
    // The tens digit stands only over every tenth column: at Y 20 this row has 2 and the one below
    // has 0. One digit is enough up to Y 99.
    tens += y % 10 == 0 ? static_cast<char>('0' + y / 10) : ' ';
    ones += static_cast<char>('0' + y % 10);
  }
  page.Head.push_back({{tens, kAttrLabel}});
  page.Head.push_back({{ones, kAttrLabel}});
  const auto all = MapMarks(g, index);
  // X runs down the page, so it is the outer loop here, the other way round from the rows in the
  // JSON document.
  for (int x = 1; x <= kMapWidth; ++x) {
    Line line{{Fit(Num(x), 4, true) + " ", kAttrLabel}};
    for (int y = 1; y <= kMapHeight; ++y) {
      const size_t k = CellIndex(x, y);
      // A cell beyond the end of a short file is drawn as a blank, which keeps the columns after
      // it in place.
      if (k >= m.CellsInFile) {
        line.push_back({" ", kAttrText});
        continue;
      }
      const auto& marks = all[k];
      const uint8_t code = m.Grid.At(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
      // A mark hides the terrain under it, and only the first of several is drawn; the list under
      // the map names them all.
      if (!marks.empty())
        line.push_back(
            {std::string(1, static_cast<char>(marks.front().Glyph)), marks.front().Attr});
      else
        line.push_back({std::string(1, static_cast<char>(TerrainGlyph(code))), TerrainAttr(code)});
    }
    page.Body.push_back(std::move(line));
  }
  page.Body.push_back({});
  // MapMarks has nothing for the prison's inside, so the legend and the list are left out there.
  if (index != kPrisonMapIndex) {
    Line marks{{" Marks:", kAttrLabel}};
    for (const MapMark& mk : MarkLegend()) {
      marks.push_back({" ", kAttrText});
      marks.push_back({std::string(1, static_cast<char>(mk.Glyph)), mk.Attr});
      marks.push_back({" " + mk.What, kAttrText});
    }
    page.Body.push_back(std::move(marks));
    // Goes in the order in which the map is read, row by row, so the list can be followed beside
    // it.
    for (int x = 1; x <= kMapWidth; ++x)
      for (int y = 1; y <= kMapHeight; ++y) {
        const auto& here = all[CellIndex(x, y)];
        if (here.empty()) continue;
        std::string what;
        for (const MapMark& mk : here) what += (what.empty() ? "" : ", ") + mk.What;
        page.Body.push_back({{"   X " + Num(x) + ", Y " + Num(y) + ": " + what}});
      }
  }
  page.Body.push_back({{" Terrain (code: cells):", kAttrLabel}});
  for (const auto& [code, count] : TerrainCounts(m)) {
    const std::string meaning = TerrainMeaning(code);
    page.Body.push_back(
        {{"   ", kAttrText},
         {std::string(1, static_cast<char>(TerrainGlyph(code))), TerrainAttr(code)},
         {" " + Num(code) + ": " + Num(count) + (meaning.empty() ? "" : " (" + meaning + ")")}});
  }
  return page;
}

// ---------------------------------------------------------------- plain text

std::string PlainText(const Page& page) {
  std::string out;
  // Joins the spans of a line and lets their colours go.
  auto add = [&](const Line& line) {
    std::string text;
    for (const Span& s : line) text += s.Text;
    // The line is converted as a whole, and then the blanks at its end are taken off, which come
    // mostly from the padding of the last column.
    std::string utf8 = Cp437ToUtf8(text);
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
    out += utf8;
    out += '\n';
  };
  out += Cp437ToUtf8(page.Title) + "\n";
  for (const Line& line : page.Head) add(line);
  for (const Line& line : page.Body) add(line);
  return out;
}

}  // namespace qz
