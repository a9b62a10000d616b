// QZPLAYER's command line and its commands.
#include "player/qzplayer.h"

#include <algorithm>

#include "gamedata/calendar.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "platform/program.h"
#include "platform/text.h"
#include "player/change.h"
#include "player/fields.h"
#include "player/roster.h"
#include "view/json_out.h"
#include "view/pages.h"
#include "view/read_only_files.h"

namespace qz {

namespace {

constexpr size_t kPasswordWidth = 10;  // Password is a string[10]
constexpr size_t kPasswordLineMax = 80;
constexpr int32_t kMostAbsentDays = 32767;  // the day count is 16-bit

struct CommandWord {
  std::string_view Word;
  PlayerCommandKind Kind;
};
// A new command needs a row here, a case in ParsePlayerCommand's switch and one in RunCommand's.
constexpr CommandWord kCommands[] = {
    {"show", PlayerCommandKind::Show},       {"password", PlayerCommandKind::Password},
    {"free", PlayerCommandKind::Free},       {"delete", PlayerCommandKind::Delete},
    {"cleanup", PlayerCommandKind::Cleanup}, {"set", PlayerCommandKind::Set},
    {"fields", PlayerCommandKind::Fields},
};

// Takes digits alone: a sign, a blank or an empty text gives nullopt. At most five digits keep the
// result at 99999 or below, so int32_t cannot overflow. The range is left to the caller: 40000 is
// read here and turned down there.
std::optional<int32_t> Days(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// Works on the arguments alone and touches no file. When Error is set the other members may be
// half filled, so a caller has to look at Error first.
PlayerCommand ParsePlayerCommand(std::span<const std::string> args) {
  PlayerCommand c;
  if (args.empty()) {
    c.Error = "no command given";
    return c;
  }
  const std::string& word = args[0];
  bool known = false;
  for (const CommandWord& w : kCommands)
    if (SameNameIgnoringCase(w.Word, word)) c.Kind = w.Kind, known = true;
  if (!known) {
    c.Error = "there is no command \"" + word + "\"";
    return c;
  }

  // The options, anywhere after the command word ("--" ends them); the other
  // words in order.
  std::vector<std::string> words;
  bool absentGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // Words after "--" are taken as they stand, so a name that begins with two dashes can still
      // be given.
      words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // A single dash does not make an option: "-5" goes on as a word and can be a field's value.
    if (!a.starts_with("--")) {
      words.push_back(a);
      continue;
    }
    // An option counts only with its own command; with another it falls through to the error at
    // the end of the chain, as "--json" does with delete.
    if (a == "--json" && c.Kind == PlayerCommandKind::Show) {
      c.Json = true;
    } else if (a == "--stdin" && c.Kind == PlayerCommandKind::Password) {
      c.FromStdin = true;
    } else if (a == "--dry-run" && c.Kind == PlayerCommandKind::Cleanup) {
      c.DryRun = true;
    } else if (a == "--absent" && c.Kind == PlayerCommandKind::Cleanup) {
      // A missing, unreadable or out-of-range count ends in the same error. 0 is refused because
      // players last seen today, whose age is 0, would reach that limit.
      const auto days = i + 1 < args.size() ? Days(args[i + 1]) : std::nullopt;
      if (!days || *days < 1 || *days > kMostAbsentDays) {
        c.Error = "--absent takes a number of days from 1 to 32767";
        return c;
      }
      c.AbsentDays = *days;
      absentGiven = true;
      // Steps over the number, which would otherwise land among the words and be refused as one
      // too many.
      ++i;
    } else {
      c.Error = "the option \"" + a + "\" is not one of ";
      c.Error += word + "'s";
      return c;
    }
  }

  auto wantWords = [&](size_t n, std::string_view form) {
    if (words.size() == n) return true;
    c.Error = std::string(word) + " takes " + std::string(form);
    return false;
  };
  switch (c.Kind) {
    case PlayerCommandKind::Show:
    case PlayerCommandKind::Password:
    case PlayerCommandKind::Free:
    case PlayerCommandKind::Delete:
      if (wantWords(1, "one NAME or SLOT")) c.Player = words[0];
      break;
    case PlayerCommandKind::Fields: wantWords(0, "no more arguments"); break;
    case PlayerCommandKind::Cleanup:
      // The limit has no default, so a bare "cleanup" deletes nobody.
      if (!absentGiven)
        c.Error = "cleanup takes --absent DAYS";
      else
        wantWords(0, "no NAME (it looks at every player)");
      break;
    case PlayerCommandKind::Set:
      // One player and whole pairs make an odd count: 3 words are one pair, 5 are two. With 4, a
      // field is left without its value.
      if (words.size() < 3 || words.size() % 2 == 0) {
        c.Error = "set takes a NAME or SLOT, then one or more FIELD VALUE pairs";
        break;
      }
      c.Player = words[0];
      // Fields stand at the odd places, each followed by its value. The values are not judged here
      // but in Set, which has the clock that dates need.
      for (size_t i = 1; i + 1 < words.size(); i += 2) {
        const PlayerField* f = FindPlayerField(words[i]);
        if (!f) {
          c.Error = "there is no field \"" + words[i] +
                    "\" that set changes (QZPLAYER fields "
                    "lists them)";
          break;
        }
        // Names are stored and compared as the field table spells them, so a field given twice in
        // different letter case is still caught. The loop just sets Error; the test after it
        // leaves the pairs.
        for (const auto& [name, value] : c.Settings)
          if (SameNameIgnoringCase(name, f->Name))
            c.Error = std::string(f->Name) + " is given twice";
        if (!c.Error.empty()) break;
        c.Settings.emplace_back(std::string(f->Name), words[i + 1]);
      }
      break;
  }
  return c;
}

bool AsksAtTerminal(const PlayerCommand& c) {
  return c.Error.empty() && c.Kind == PlayerCommandKind::Password && !c.FromStdin;
}

namespace {

// Today's day number, for a command that needs it.
DayNumber RequireToday(Platform& p) {
  // Refuse throws, so the value is read only when there is one. Set does not come through here, as
  // a change of money needs no date.
  const auto today = ComputeDayNumber(p);
  if (!today)
    Refuse(kPlayerStatusBadDate,
           "the system clock gives a date that the game's day count cannot hold (before 1990); "
           "set the clock");
  return *today;
}

// Gives "1992-06-09 (day 890)", or "day 890" alone when the day has no date text.
std::string DayText(DayNumber day) {
  const std::string date = IsoDateText(DateOfDayNumber(day));
  return date.empty() ? "day " + std::to_string(day) : date + " (day " + std::to_string(day) + ")";
}

// The letter is added only from A to Z, as in "cell 3 (C)"; another byte in the record stays out
// of the message.
std::string CellLabel(const Numbered<PrisonCell>& c) {
  std::string label = "cell " + std::to_string(c.Number);
  if (c.Record.CellLetter >= 'A' && c.Record.CellLetter <= 'Z')
    label += " (" + std::string(1, static_cast<char>(c.Record.CellLetter)) + ")";
  return label;
}

// ---- show

void Show(Platform& p, const PlayerCommand& c, std::string& out) {
  // This second platform shares the clock, random source, screen and keys but reaches the files
  // through the read-only wrapper. Show opens no session and so commits nothing.
  ReadOnlyFiles readOnly(p.files);
  Platform rp{readOnly, p.clock, p.random, p.screen, p.keys};
  // The player file must be there to show a player: its own failure, as it is.
  rp.files.Close(rp.files.Open(kUserFile, OpenMode::ReadOnly, kPlayerRecordSize));
  const GameState g = LoadGame(rp);
  // LoadGame hands back a failure of the user file in its result. Throwing it here ends the run
  // with that failure instead of a search for the player.
  if (g.UserFile.Failure) throw *g.UserFile.Failure;
  const PlayerSlot& s = FindPlayer(g.Slots, c.Player);
  if (c.Json)
    out += PlayerJson(g, s).dump() + "\n";
  else
    out += PlainText(PlayerPage(g, s, Width::Plain));
}

// ---- password

bool IsPasswordCharacter(char c) { return c >= 32 && c <= 126; }

// Entries "abc" and "ABC" agree. The first is returned as typed, and Password upper-cases it when
// storing it.
std::string AskAtTerminal(Platform& p, const PlayerSlot& who) {
  p.screen.Write("New password for " + who.Record.Name.Text() + ": ");
  std::string first = ReadLineHidden(p, kPasswordLineMax);
  p.screen.WriteLn();
  p.screen.Write("Type it again: ");
  const std::string second = ReadLineHidden(p, kPasswordLineMax);
  p.screen.WriteLn();
  p.screen.Flush();
  // Compared as the game compares what a caller types: upper-cased.
  if (UpperCaseText(first) != UpperCaseText(second))
    Refuse(kPlayerStatusRefused, "the two entries differ");
  return first;
}

// The password is taken and checked first, without a session; then the game is held and the player
// read afresh. So the game is not held while somebody types.
void Password(Platform& p, const PlayerCommand& c, const PlayerInput& input,
              std::optional<EditSession>& session, std::string& err) {
  // The player is found before the password is asked for, and found again
  // once the game is held.
  std::string name;
  // The slots read here go away with the lambda, so the name and the slot number are copied out.
  // FindPlayer takes the number as a slot, which makes the later lookups independent of the word
  // the sysop gave.
  const std::string wanted = [&] {
    const auto slots = ReadPlayerSlots(p);
    const PlayerSlot& found = FindPlayer(slots, c.Player);
    name = found.Record.Name.Text();
    return std::to_string(found.Slot);
  }();

  std::string password;
  if (c.FromStdin) {
    std::optional<std::string> line =
        input.StandardInputLine ? input.StandardInputLine() : std::nullopt;
    if (!line) Refuse(kPlayerStatusRefused, "standard input ended before a line with the password");
    // A line that ended in CR LF still carries the CR, which would count towards the length and
    // fail the character check.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    password = *line;
  } else if (input.KeysFromTerminal) {
    const auto slots = ReadPlayerSlots(p);
    const PlayerSlot& who = FindPlayer(slots, wanted);
    // Input that ends during the typing becomes a refusal with its own message; a signal or
    // another end passes on unchanged.
    try {
      password = AskAtTerminal(p, who);
    } catch (const RunEnd& end) {
      if (end.Kind != EndKind::InputEnded) throw;
      Refuse(kPlayerStatusRefused, "the input ended before the password was typed twice");
    }
  } else {
    Refuse(kPlayerStatusUsage,
           "standard input is not a terminal: give the password as a line of standard input "
           "with --stdin");
  }
  // These checks serve both sources and stand before the session, so a bad password is refused
  // before the game is held. The messages give at most its length, not its text.
  if (password.empty()) Refuse(kPlayerStatusRefused, "an empty password is refused");
  if (password.size() > kPasswordWidth)
    Refuse(kPlayerStatusRefused, "a password holds at most 10 characters; the one given has " +
                                     std::to_string(password.size()));
  if (!std::all_of(password.begin(), password.end(), IsPasswordCharacter))
    Refuse(kPlayerStatusRefused,
           "a password is made of letters, digits, blanks and the signs of the ASCII set");

  session.emplace(p, err);
  const auto slots = ReadPlayerSlots(p);
  const PlayerSlot& who = FindPlayer(slots, wanted);
  // The slot may have changed hands between the lookup and the hold. Without this test the
  // password would be set for the new holder.
  if (who.Record.Name.Text() != name)
    Refuse(kPlayerStatusRefused, "slot " + wanted +
                                     " holds another player than when it was looked "
                                     "up: give the password again");
  // Copied from the fresh read, because the whole record is written: fields that changed while the
  // password was typed keep their new values.
  PlayerRecord r = who.Record;
  r.Password.Set(UpperCaseText(password));  // the game keeps it in upper case
  GameChange change;
  change.SetPlayer(who.Slot, r);
  change.Lines.push_back(PlayerLabel(who) + ": password set");
  session->Commit(change, "QZPLAYER's new password of " + PlayerLabel(who));
}

// ---- free

void Free(Platform& p, const PlayerCommand& c, std::optional<EditSession>& session,
          std::string& out, std::string& err) {
  // The session comes before the reads, so the cells changed below are read while the game is
  // held.
  session.emplace(p, err);
  const DayNumber today = RequireToday(p);
  const auto slots = ReadPlayerSlots(p);
  const PlayerSlot& who = FindPlayer(slots, c.Player);
  const auto cells = ReadPrisonCells(p);
  // The name in a cell decides, not the player's InPrison. When InPrison is set but no cell has
  // the name, the refusal mentions its number.
  const auto held = CellsHolding(cells, who.Record);
  if (held.empty())
    Refuse(kPlayerStatusRefused,
           PlayerLabel(who) + " is not in the Hydrite Prison: no cell of PRISON.QZ holds the name" +
               (who.Record.InPrison
                    ? " (although its InPrison is " + std::to_string(who.Record.InPrison) + ")"
                    : ""));
  GameChange change;
  for (const auto* cell : held) {
    if (cell->Record.ReleaseDay == today) continue;
    PrisonCell freed = cell->Record;
    // Only the day moves. The name stays in the cell because the release itself is left to the
    // game, whereas a deletion clears the name.
    freed.ReleaseDay = today;
    change.SetCell(cell->Number, freed);
    change.Lines.push_back(PlayerLabel(who) + ": " + CellLabel(*cell) +
                           " of PRISON.QZ: ReleaseDay " + DayText(cell->Record.ReleaseDay) +
                           " -> " + DayText(today) +
                           "; the game releases the player at the next call");
  }
  // Empty when each cell found is already due today; the session is then left without a commit.
  if (change.Empty()) {
    out += PlayerLabel(who) + ": the release day is today already; nothing changed.\n";
    return;
  }
  session->Commit(change, "QZPLAYER's release of " + PlayerLabel(who));
}

// ---- delete and cleanup

// The change that frees the slot as a new game leaves a free slot, and the
// prison cells that hold the player's name (unless another player has it).
void AddDeletion(GameChange& change, const std::vector<PlayerSlot>& slots,
                 const std::vector<Numbered<PrisonCell>>& cells, const PlayerSlot& who) {
  // The whole record is replaced by the new game's image for this slot, not just its name.
  change.Writes.push_back(
      {kUserFile, kPlayerRecordSize, who.Slot, NewGameRecordImage(kUserFile, who.Slot)});
  change.Lines.push_back(PlayerLabel(who) + ": deleted (last played " +
                         DayText(who.Record.LastPlayDay()) + "); the slot is free");
  // A cell knows its prisoner by name alone. If a second slot in use has the same name, the cell
  // could be that player's, so it is left as it is.
  const bool nameShared = std::any_of(slots.begin(), slots.end(), [&](const PlayerSlot& s) {
    return s.Slot != who.Slot && SlotInUse(s.Record) &&
           s.Record.Name.Text() == who.Record.Name.Text();
  });
  if (nameShared) return;
  for (const auto* cell : CellsHolding(cells, who.Record)) {
    PrisonCell freed = cell->Record;
    freed.Prisoner.Set("");
    freed.ReleaseDay = 0;
    change.SetCell(cell->Number, freed);
    // The day comes from the record as it was read, since freed already holds 0.
    change.Lines.push_back(PlayerLabel(who) + ": " + CellLabel(*cell) +
                           " of PRISON.QZ freed (it held the player until " +
                           DayText(cell->Record.ReleaseDay) + ")");
  }
}

void Delete(Platform& p, const PlayerCommand& c, std::optional<EditSession>& session,
            std::string& err) {
  session.emplace(p, err);
  const auto slots = ReadPlayerSlots(p);
  const PlayerSlot& who = FindPlayer(slots, c.Player);
  // Tested on the slot that was found, so it applies whether the account was given by name or by
  // number.
  if (who.Slot == kFirstPlayerSlot)
    Refuse(kPlayerStatusRefused, "slot 1 is the sysop's own account and is never deleted");
  const auto cells = ReadPrisonCells(p);
  GameChange change;
  AddDeletion(change, slots, cells, who);
  session->Commit(change, "QZPLAYER's deletion of " + PlayerLabel(who));
}

void Cleanup(Platform& p, const PlayerCommand& c, std::optional<EditSession>& session,
             std::string& out, std::string& err) {
  // A dry run opens no session and skips Commit, but goes through the same loop and so picks
  // players by the same rule.
  if (!c.DryRun) session.emplace(p, err);
  const DayNumber today = RequireToday(p);
  const auto slots = ReadPlayerSlots(p);
  const auto cells = ReadPrisonCells(p);
  GameChange change;
  std::string lines;
  for (const PlayerSlot& s : slots) {
    if (s.Slot == kFirstPlayerSlot || !SlotInUse(s.Record)) continue;
    // The age as the game counts days: 16-bit; a last visit after today is
    // no absence at all.
    const auto age = static_cast<int16_t>(today - s.Record.LastPlayDay());
    // The limit itself counts as away: with --absent 90 an age of 90 is deleted and 89 is kept. A
    // last visit five days after today gives -5, below the least limit of 1.
    if (age < c.AbsentDays) continue;
    lines += PlayerLabel(s) + ": last played " + DayText(s.Record.LastPlayDay()) + ", " +
             std::to_string(age) + " days ago: " + (c.DryRun ? "would be deleted" : "deleted") +
             "\n";
    // Every deletion joins one change, which goes out in a single Commit after the loop.
    AddDeletion(change, slots, cells, s);
  }
  if (lines.empty()) {
    out += "No player but the sysop has been away " + std::to_string(c.AbsentDays) +
           " days or more; nothing changed.\n";
    return;
  }
  if (!c.DryRun)
    session->Commit(change, "QZPLAYER's cleanup of the players away " +
                                std::to_string(c.AbsentDays) + " days or more");
  // Added after Commit has returned, so a commit that throws leaves no player listed as deleted.
  out += lines;
}

// ---- set

void Set(Platform& p, const PlayerCommand& c, std::optional<EditSession>& session, std::string& out,
         std::string& err) {
  const std::optional<DayNumber> today = ComputeDayNumber(p);
  std::vector<std::pair<const PlayerField*, int32_t>> values;
  // All values are read before the session opens, so one bad value refuses the whole command with
  // no field written.
  for (const auto& [name, text] : c.Settings) {
    // ParsePlayerCommand stored the name from the field table, so this lookup finds it and f needs
    // no null test.
    const PlayerField* f = FindPlayerField(name);
    std::string why;
    const auto v = ParseFieldValue(*f, ArgumentToCp437(text), today, why);
    if (!v) Refuse(kPlayerStatusRefused, why);
    values.emplace_back(f, *v);
  }
  session.emplace(p, err);
  const auto slots = ReadPlayerSlots(p);
  const PlayerSlot& who = FindPlayer(slots, c.Player);
  // The settings gather in this copy, which is written once as a whole record.
  PlayerRecord r = who.Record;
  GameChange change;
  for (const auto& [f, v] : values) {
    const int32_t old = f->Get(r);
    if (old == v) continue;
    f->Set(r, v);
    change.Lines.push_back(PlayerLabel(who) + ": " + std::string(f->Name) + " " +
                           FieldValueText(*f, old) + " -> " + FieldValueText(*f, v));
  }
  if (change.Lines.empty()) {
    out += PlayerLabel(who) + ": every field already holds that value; nothing changed.\n";
    return;
  }
  change.SetPlayer(who.Slot, r);
  session->Commit(change, "QZPLAYER's change of " + PlayerLabel(who));
}

// The session belongs to RunQzplayer, so it outlives a command that ends by throwing and can still
// tell what was left. Show, fields and a dry run leave it unset.
void RunCommand(Platform& p, const PlayerCommand& c, const PlayerInput& input,
                std::optional<EditSession>& session, PlayerRunResult& r) {
  switch (c.Kind) {
    case PlayerCommandKind::Show: Show(p, c, r.Out); return;
    case PlayerCommandKind::Password: Password(p, c, input, session, r.Err); return;
    case PlayerCommandKind::Free: Free(p, c, session, r.Out, r.Err); return;
    case PlayerCommandKind::Delete: Delete(p, c, session, r.Err); return;
    case PlayerCommandKind::Cleanup: Cleanup(p, c, session, r.Out, r.Err); return;
    case PlayerCommandKind::Set: Set(p, c, session, r.Out, r.Err); return;
    case PlayerCommandKind::Fields: r.Out += FieldListText(); return;
  }
}

}  // namespace

// Commands stop by throwing a RunEnd, which RunUntilEnd turns into a value; the message and status
// are made from it here. A command that returns normally leaves the status at 0.
PlayerRunResult RunQzplayer(Platform& p, std::span<const std::string> args,
                            const PlayerInput& input) {
  PlayerRunResult r;
  const PlayerCommand c = ParsePlayerCommand(args);
  if (!c.Error.empty()) {
    r.Status = kPlayerStatusUsage;
    r.Err = "QZPLAYER: " + c.Error + ".\nQZPLAYER --help lists the commands.\n";
    return r;
  }
  std::optional<EditSession> session;
  const std::optional<RunEnd> end = RunUntilEnd([&] { RunCommand(p, c, input, session, r); });
  // Asked before the reset below, while the session still exists.
  const std::string unchanged =
      session && end ? session->WhatWasLeft() : std::string("; nothing was changed");
  session.reset();  // the game is let go before the end is reported
  if (!end) return r;
  switch (end->Kind) {
    // The code is the status Refuse was given, such as 8 for a refused change.
    case EndKind::Halt:
      r.Err += "QZPLAYER: " + end->Detail + unchanged + ".\n";
      r.Status = end->Code;
      return r;
    case EndKind::RunTimeError:
      r.Err += RunTimeErrorStandardErrorLine("QZPLAYER", *end) + "\n";
      // Cuts the leading "; " so that the text stands as a sentence of its own. WhatWasLeft
      // therefore has to begin with the same two characters as the fixed text.
      r.Err += "QZPLAYER: " + unchanged.substr(2) + ".\n";
      break;
    case EndKind::Signalled:
      r.Err += "QZPLAYER: stopped by signal " + std::to_string(end->Code) + unchanged + ".\n";
      break;
    case EndKind::InputEnded:
      r.Err += "QZPLAYER: the input ended" + unchanged + ".\n";
      r.Status = kPlayerStatusRefused;
      return r;
  }
  // Run-time errors and signals come here; the other two kinds have returned with their own
  // status.
  r.Status = ExitStatusOf(*end);
  return r;
}

}  // namespace qz
