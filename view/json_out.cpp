// The JSON document of QZVIEW --json (schema in docs/qzview-json.md).
#include "view/json_out.h"

#include "gamedata/config_file.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "halts/halts.h"
#include "view/facts.h"

#ifndef QZ_VERSION
// Turns a loaded GameState and the findings of the check into one ordered JSON document. GameJson
// writes a short header, then walks JsonSections and passes each wanted name to Section, which
// picks the builder for it. The builders only read the state; they share U for code page 437 text,
// DateOf for day numbers and FileJson for files, and mostly give null where a value could not be
// had. PlayerJson makes one player's object, for the players section and for callers that want a
// single player.
#define QZ_VERSION "0"
#endif

namespace qz {

namespace {

using json = nlohmann::ordered_json;

// An object with room for n members. A growing object of this library
// copies its members, whatever they hold, instead of moving them, so every
// object built member by member starts with its room.
json Object(size_t n) {
  json j = json::object();
  // ordered_json keeps an object as a vector of pairs, which is why there is a reserve to call on
  // it. The number is only a hint: a member beyond it is still added, at the cost of one regrowth.
  j.get_ref<json::object_t&>().reserve(n);
  return j;
}

std::string U(std::string_view cp437) { return Cp437ToUtf8(cp437); }
template <size_t N>
std::string U(const PString<N>& s) {
  return Cp437ToUtf8(s.Text());
}

// A day number that has no date gives an empty ISO text, which becomes null here, so a script need
// not tell an empty string from a date.
json DateOf(int16_t day) {
  const std::string date = IsoDateText(DateOfDayNumber(day));
  return date.empty() ? json(nullptr) : json(date);
}

// Callers pass no expected size for a file whose length is not fixed, and expected_size is then
// null. The name goes in as it stands in FileRead, without a conversion to UTF-8.
json FileJson(const FileRead& f, std::optional<uint64_t> expected) {
  json j = Object(7);
  j["name"] = f.Name;
  j["present"] = f.Exists;
  j["readable"] = f.Readable();
  // An empty file that was read gives 0; a missing or failed one gives null, so the two cannot be
  // mixed up.
  j["size"] = f.Exists && !f.Failure ? json(f.Size) : json(nullptr);
  j["expected_size"] = expected ? json(*expected) : json(nullptr);
  j["error"] = f.Failure ? json(RunTimeErrorWords(f.Failure->Code)) : json(nullptr);
  j["changed_while_read"] = f.ChangedWhileRead();
  return j;
}

json Position(uint8_t x, uint8_t y, uint8_t level) {
  // Each inner pair starts with a string, so the library takes the braces for an object with three
  // members and not for an array of arrays.
  return {{"x", x}, {"y", y}, {"level", level}};
}

// Every member is written whatever could be read, so the set of names stays the same; a source
// that is absent shows as null or, for the cyclones, as an empty array.
json Summary(const GameState& g, const std::vector<Finding>& findings) {
  const GameTotals t = TotalsOf(g);
  json j = Object(30);
  const bool cfg = g.ConfigFile.Readable();
  auto line = [&](const ConfigLineFormat& f) {
    return cfg ? json(U(g.ConfigRead(f))) : json(nullptr);
  };
  j["sysop_handle"] = line(kConfigSysopHandle);
  j["sysop_real_name"] = line(kConfigSysopRealName);
  j["complex_name"] = line(kConfigComplexName);
  j["multi_node"] = g.MultiNode();
  j["map_base_name"] = U(g.MapBaseName);
  j["color_top_ten_path"] = line(kConfigColorTopTenPath);
  j["ascii_top_ten_path"] = line(kConfigAsciiTopTenPath);
  j["today_day"] = g.Today ? json(*g.Today) : json(nullptr);
  j["today_date"] = g.Today ? DateOf(*g.Today) : json(nullptr);
  j["last_maintenance_day_of_month"] = g.Ship ? json(g.Ship->LastMaintDay) : json(nullptr);
  const auto due = DailyMaintenanceDue(g);
  j["daily_maintenance_due"] = due ? json(*due) : json(nullptr);
  j["lock"] = {{"present", g.LockFile.Exists},
               {"since", g.LockSince ? json(ReadingIso(*g.LockSince)) : json(nullptr)}};
  j["players_in_use"] = t.InUse;
  j["players_dead"] = t.Dead;
  j["players_in_prison"] = t.InPrison;
  j["bank_total"] = t.Bank;
  j["loans_total"] = t.Loans;
  // Slot 0 of the list is Nukem himself and the slots from 1 on are thumpers, so an empty list has
  // to be caught before the index.
  j["nukem"] =
      g.Nukem.empty() ? json(nullptr) : Position(g.Nukem[0].X, g.Nukem[0].Y, g.Nukem[0].Level);
  j["thumpers_standing"] = t.ThumpersStanding;
  if (g.Ship) {
    j["cyclones"] =
        json::array({Position(g.Ship->Cyclone1X, g.Ship->Cyclone1Y, g.Ship->Cyclone1Level),
                     Position(g.Ship->Cyclone2X, g.Ship->Cyclone2Y, g.Ship->Cyclone2Level)});
    j["ship"] = {{"x", g.Ship->ShipX}, {"y", g.Ship->ShipY}};
    j["oracle_mood"] = g.Ship->OracleMood;
  } else {
    // Without the ship's state cyclones remains an array, only empty, so a script can loop over it
    // with no test of its own.
    j["cyclones"] = json::array();
    j["ship"] = nullptr;
    j["oracle_mood"] = nullptr;
  }
  j["inform_next_slot"] = g.InformNextSlot ? json(*g.InformNextSlot) : json(nullptr);
  j["news_lines"] = g.NewsLines.size();
  int errors = 0, warnings = 0;
  // Both counters are int variables, so the conditional picks one of them and ++ raises that one.
  // A severity other than Error counts as a warning.
  for (const Finding& f : findings) (f.Level == Severity::Error ? errors : warnings)++;
  j["findings"] = {{"errors", errors}, {"warnings", warnings}};
  return j;
}

json Config(const GameState& g) {
  json j = Object(20);
  j["file"] = FileJson(g.ConfigFile, std::nullopt);
  json lines = json::array();
  for (const std::string& l : g.ConfigLines) lines.push_back(U(l));
  j["lines"] = std::move(lines);
  const bool cfg = g.ConfigFile.Readable();
  // Each line as the maintenance program reads it; the game's own lines 11
  // and 12 as the configuration program keeps them.
  auto read = [&](const ConfigLineFormat& f) { return g.ConfigRead(f); };
  auto text = [&](const ConfigLineFormat& f) { return cfg ? json(U(read(f))) : json(nullptr); };
  auto kept = [&](const ConfigLineFormat& f) {
    // The cut to f.Kept bytes comes before U. In code page 437 a byte is a character, while in
    // UTF-8 the same cut could fall inside one.
    return cfg ? json(U(g.ConfigLine(f.Number).substr(0, f.Kept))) : json(nullptr);
  };
  auto number = [&](const ConfigLineFormat& f) {
    if (!cfg) return json(nullptr);
    const auto v = ParseWholeNumber(read(f));
    // Only the low 16 bits count, read as a signed number: 40000 gives -25536 and 70000 gives
    // 4464. Text that is no whole number gives null.
    return v ? json(static_cast<int16_t>(*v & 0xFFFF)) : json(nullptr);
  };
  // Just the exact text Y is true; other text gives false, and null is kept for a configuration
  // that could not be read.
  auto flag = [&](const ConfigLineFormat& f) { return cfg ? json(read(f) == "Y") : json(nullptr); };
  j["video_output"] = text(kConfigVideoOutput);
  j["hours_between_calls"] = number(kConfigHoursBetweenCalls);
  j["sysop_handle"] = text(kConfigSysopHandle);
  j["complex_name"] = text(kConfigComplexName);
  j["minutes_per_player"] = number(kConfigMinutesPerPlayer);
  j["map_base_name"] = text(kConfigMapBaseName);
  j["combat_delay"] = number(kConfigCombatDelay);
  j["fossil_driver"] = flag(kConfigFossilDriver);
  j["multi_node"] = flag(kConfigMultiNode);
  j["sysop_real_name"] = text(kConfigSysopRealName);
  j["reserved_line_11"] = kept(kConfigReservedLine11);
  j["reserved_line_12"] = kept(kConfigReservedLine12);
  j["color_top_ten_path"] = text(kConfigColorTopTenPath);
  j["ascii_top_ten_path"] = text(kConfigAsciiTopTenPath);
  json m = Object(4);
  // MaintConfigEnd is set only when reading the configuration ends the maintenance program, so its
  // absence means that the program gets through.
  m["reads_it"] = !g.MaintConfigEnd.has_value();
  // Both flags test the same Kind, so they cannot both be true and at most one of halt and
  // run_time_error carries a code. The message follows the same choice.
  const bool halt = g.MaintConfigEnd && g.MaintConfigEnd->Kind == EndKind::Halt;
  const bool error = g.MaintConfigEnd && g.MaintConfigEnd->Kind == EndKind::RunTimeError;
  m["halt"] = halt ? json(g.MaintConfigEnd->Code) : json(nullptr);
  m["run_time_error"] = error ? json(g.MaintConfigEnd->Code) : json(nullptr);
  m["message"] = halt    ? json(std::string(HaltMessage(g.MaintConfigEnd->Code)))
                 : error ? json(std::string(RunTimeErrorMessage(g.MaintConfigEnd->Code)))
                         : json(nullptr);
  j["maintqz"] = std::move(m);
  return j;
}

json Weapon(int16_t weapon, int16_t ammo, int16_t rounds) {
  json j = Object(5);
  j["number"] = weapon;
  j["name"] = U(NameOf(WeaponNames, weapon));
  j["ammo"] = ammo;
  j["ammo_name"] = U(NameOf(AmmoNames, ammo));
  j["rounds"] = rounds;
  return j;
}

// These keys are part of the schema, so changing one breaks the scripts that compare it. With no
// default in the switch a compiler can warn of a status left out; the last return serves a value
// outside the enum.
std::string_view StatusKey(PlayerStatus s) {
  switch (s) {
    case PlayerStatus::Alive: return "alive";
    case PlayerStatus::Dead: return "dead";
    case PlayerStatus::InPrison: return "in_prison";
  }
  return "";
}

json Players(const GameState& g) {
  json a = json::array();
  // The ring is put in order once for the whole section. The two-argument PlayerJson would order
  // it again for each player.
  const auto oldestFirst = NoticesOldestFirst(g);
  for (const PlayerSlot* s : g.Players()) a.push_back(PlayerJson(g, *s, oldestFirst));
  return a;
}

json PrisonJson(const GameState& g) {
  json a = json::array();
  for (const auto& c : g.Cells) {
    const PlayerSlot* p = PlayerNamed(g, c.Record.Prisoner.Text());
    // PlayerNamed is asked even for a free cell, with an empty name, so player_slot below tests
    // held as well as p and a free cell shows no slot.
    const bool held = !c.Record.Prisoner.Empty();
    a.push_back({{"cell", c.Number},
                 {"letter", U(std::string(1, static_cast<char>(c.Record.CellLetter)))},
                 {"prisoner", held ? json(U(c.Record.Prisoner)) : json(nullptr)},
                 {"release_day", c.Record.ReleaseDay},
                 {"release_date", DateOf(c.Record.ReleaseDay)},
                 {"player_slot", held && p ? json(p->Slot) : json(nullptr)}});
  }
  return a;
}

json NoticeJson(const Numbered<InformRecord>& n) {
  const InformRecord& r = n.Record;
  // A kind without a name keeps its number in kind and gets null as kind_name.
  const std::string_view kind = NoticeKindName(r.Kind);
  return {{"slot", n.Number},
          {"recipient", U(r.Recipient)},
          {"value_text", U(r.ValueText)},
          {"kind", r.Kind},
          {"kind_name", kind.empty() ? json(nullptr) : json(std::string(kind))},
          {"text", U(r.Text)},
          {"stamp", U(r.Stamp)}};
}

json Notices(const GameState& g) {
  json entries = json::array();
  // The entries stand by age and not by slot, so the slot member is what tells a notice's place in
  // the ring.
  for (const auto* n : NoticesOldestFirst(g)) entries.push_back(NoticeJson(*n));
  json j = Object(2);
  j["next_slot"] = g.InformNextSlot ? json(*g.InformNextSlot) : json(nullptr);
  j["entries"] = std::move(entries);
  return j;
}

json Messages(const GameState& g) {
  json a = json::array();
  for (const auto& m : g.Messages) {
    const MessageRecord& r = m.Record;
    // An empty stamp marks a free slot.
    if (r.Stamp.Empty()) continue;
    // Empty lines at the end are dropped and those in between kept: with A, empty, B, empty, empty
    // the count goes from 5 to 3, and the second line stays as an empty string.
    size_t used = r.Lines.size();
    while (used > 0 && r.Lines[used - 1].Empty()) --used;
    json lines = json::array();
    for (size_t i = 0; i < used; ++i) lines.push_back(U(r.Lines[i]));
    a.push_back({{"slot", m.Number},
                 {"stamp", U(r.Stamp)},
                 {"from", U(r.From)},
                 {"from_kind", r.FromKind},
                 {"to", U(r.To)},
                 {"message_kind", r.MessageKind},
                 {"lines", lines}});
  }
  return a;
}

json News(const GameState& g) {
  json lines = json::array();
  for (const std::string& l : g.NewsLines) lines.push_back(U(l));
  json j = Object(2);
  j["count"] = g.NewsLines.size();
  j["lines"] = std::move(lines);
  return j;
}

json World(const GameState& g) {
  json j = Object(3);
  if (g.Nukem.empty()) {
    j["nukem"] = nullptr;
  } else {
    const NukemSlot& n = g.Nukem[0];
    j["nukem"] = {{"state", n.State}, {"x", n.X}, {"y", n.Y}, {"level", n.Level}};
  }
  json thumpers = json::array();
  for (size_t i = 1; i < g.Nukem.size(); ++i) {
    const NukemSlot& t = g.Nukem[i];
    // A slot equal to a default NukemSlot is left out, so the place in the array says nothing
    // about the number: if only slots 1 and 3 are filled, they are elements 0 and 1.
    if (t == NukemSlot{}) continue;
    thumpers.push_back({{"slot", i},
                        {"state", t.State},
                        {"x", t.X},
                        {"y", t.Y},
                        {"level", t.Level},
                        {"standing", t.State == kThumperStanding && t.X > 0 && t.Y > 0}});
  }
  j["thumpers"] = std::move(thumpers);
  if (g.Ship) {
    const ShipState& s = *g.Ship;
    j["ship"] = {{"cyclone1", Position(s.Cyclone1X, s.Cyclone1Y, s.Cyclone1Level)},
                 {"cyclone2", Position(s.Cyclone2X, s.Cyclone2Y, s.Cyclone2Level)},
                 {"ship", {{"x", s.ShipX}, {"y", s.ShipY}}},
                 {"oracle_mood", s.OracleMood},
                 {"last_maint_day", s.LastMaintDay}};
  } else {
    j["ship"] = nullptr;
  }
  return j;
}

// Y picks the row and X the place in it, both counted from 1 in the game and from 0 in the arrays:
// the cell at X 3, Y 5 is rows[4][2].
json Maps(const GameState& g) {
  json a = json::array();
  for (const MapState& m : g.Maps) {
    json rows = json::array();
    for (int y = 1; y <= kMapHeight; ++y) {
      json row = json::array();
      for (int x = 1; x <= kMapWidth; ++x) {
        const size_t k = CellIndex(x, y);
        // When the file is too short, the cells it does not reach become null instead of passing
        // for terrain. The rows keep their full length, so the indexes still hold.
        row.push_back(k < m.CellsInFile
                          ? json(m.Grid.At(static_cast<uint8_t>(x), static_cast<uint8_t>(y)))
                          : json(nullptr));
      }
      rows.push_back(std::move(row));
    }
    json map = Object(8);
    map["index"] = m.Index;
    // The prison's inside is a map with an index but no level a player can be on by that number,
    // hence null.
    map["level"] = m.Index == kPrisonMapIndex ? json(nullptr) : json(m.Index);
    map["file"] = U(m.FileName);
    map["present"] = m.File.Exists;
    map["size"] = m.File.Readable() ? json(m.File.Size) : json(nullptr);
    map["cells_in_file"] = m.CellsInFile;
    map["prison_cell"] =
        m.PrisonCell ? json({{"x", (*m.PrisonCell)[0]}, {"y", (*m.PrisonCell)[1]}}) : json(nullptr);
    map["rows"] = std::move(rows);
    a.push_back(std::move(map));
  }
  return a;
}

json Files(const GameState& g) {
  json a = json::array();
  a.push_back(FileJson(g.ConfigFile, std::nullopt));
  for (const FileRead* f :
       {&g.UserFile, &g.NukemFile, &g.ShipFile, &g.PrisonFile, &g.InformFile, &g.MessagesFile}) {
    // The expected size comes from the layout found under the file's name; a name with no layout
    // gives null.
    const DataFileLayout* l = FindDataFileLayout(f->Name);
    a.push_back(FileJson(*f, l ? std::optional<uint64_t>(l->FileSize()) : std::nullopt));
  }
  for (const FileRead& f : g.GameOnlyFiles) {
    const DataFileLayout* l = FindDataFileLayout(f.Name);
    a.push_back(FileJson(f, l ? std::optional<uint64_t>(l->FileSize()) : std::nullopt));
  }
  a.push_back(FileJson(g.FrontierFile, std::nullopt));
  for (const MapState& m : g.Maps)
    a.push_back(FileJson(
        m.File, m.Index == kPrisonMapIndex ? std::nullopt : std::optional<uint64_t>(kMapCells)));
  a.push_back(FileJson(g.LockFile, std::nullopt));
  // Converts the names that FileJson stored as they were. This may run only once over the array,
  // since a second pass would take the UTF-8 bytes for code page 437 and convert them again.
  for (json& f : a) f["name"] = U(f["name"].get<std::string>());
  return a;
}

json Check(const std::vector<Finding>& findings) {
  json a = json::array();
  for (const Finding& f : findings) {
    a.push_back({{"severity", SeverityName(f.Level)},
                 {"file", U(f.File)},
                 {"record", f.Record.empty() ? json(nullptr) : json(U(f.Record))},
                 {"field", f.Field.empty() ? json(nullptr) : json(U(f.Field))},
                 {"problem", U(f.Problem)},
                 {"consequence", U(f.Consequence)},
                 {"line", U(FindingLine(f))}});
  }
  json j = Object(2);
  // The status is worked out from the findings by CheckExitStatus and is not a count of them; the
  // counts are in the summary.
  j["status"] = CheckExitStatus(findings);
  j["findings"] = std::move(a);
  return j;
}

// A name that matches none of the tests falls through to Check. A section added to JsonSections
// therefore needs its branch here as well, or it would carry the findings under its own name.
json Section(const GameState& g, const std::vector<Finding>& findings, std::string_view name) {
  if (name == "summary") return Summary(g, findings);
  if (name == "config") return Config(g);
  if (name == "players") return Players(g);
  if (name == "prison") return PrisonJson(g);
  if (name == "notices") return Notices(g);
  if (name == "messages") return Messages(g);
  if (name == "news") return News(g);
  if (name == "world") return World(g);
  if (name == "maps") return Maps(g);
  if (name == "files") return Files(g);
  return Check(findings);
}

}  // namespace

const std::vector<std::string_view>& JsonSections() {
  // The order of this list is the order of the document. The views point at string literals, which
  // last as long as the program, and the list is built once, on the first call.
  static const std::vector<std::string_view> kSections = {
      "summary", "config", "players", "prison", "notices", "messages",
      "news",    "world",  "maps",    "files",  "check"};
  return kSections;
}

bool IsJsonSection(std::string_view name) {
  for (std::string_view s : JsonSections())
    if (s == name) return true;
  return false;
}

json PlayerJson(const GameState& g, const PlayerSlot& s) {
  return PlayerJson(g, s, NoticesOldestFirst(g));
}

json PlayerJson(const GameState& g, const PlayerSlot& s,
                const std::vector<const Numbered<InformRecord>*>& oldestFirst) {
  const PlayerRecord& r = s.Record;
  const PlayerStatus status = StatusOf(r);
  json j = Object(40);
  j["slot"] = s.Slot;
  j["name"] = U(r.Name);
  j["real_name"] = U(r.RealName);
  j["password_set"] = !r.Password.Empty();
  j["level"] = r.Level;
  j["race"] = U(r.Race);
  j["map_level"] = r.MapLevel;
  j["map_x"] = r.MapX;
  j["map_y"] = r.MapY;
  // Level 0 and the prison's level are tested first, because 0 would also pass the comparison with
  // kMapLevels.
  j["position"] = r.MapLevel == 0                 ? "none"
                  : r.MapLevel == kPrisonMapLevel ? "prison"
                  : r.MapLevel <= kMapLevels      ? "map"
                                                  : "unknown";
  j["escape_skill"] = r.EscapeSkill;
  j["hit_points"] = r.HitPoints;
  // This looks at the hit points alone, while status is the one word StatusOf settles on.
  j["dead"] = r.HitPoints <= 0;
  j["status"] = std::string(StatusKey(status));
  j["last_play_day"] = r.LastPlayDay();
  j["last_play_date"] = DateOf(r.LastPlayDay());
  j["weapon1"] = Weapon(r.Weapon1, r.Ammo1, r.Rounds1);
  j["weapon2"] = Weapon(r.Weapon2, r.Ammo2, r.Rounds2);
  json armour = Object(3);
  armour["number"] = r.Armour;
  armour["name"] = U(NameOf(ArmourNames, r.Armour));
  armour["hits"] = r.ArmourHits;
  j["armour"] = std::move(armour);
  json items = json::array();
  // The number of items is known, so the array gets its room once and does not move them as it
  // grows.
  items.get_ref<json::array_t&>().reserve(r.Items.size());
  for (size_t i = 0; i < r.Items.size(); ++i) {
    json item = Object(3);
    // Item slots count from 1, so r.Items[0] is slot 1.
    item["slot"] = i + 1;
    item["number"] = r.Items[i];
    item["name"] = U(NameOf(ItemNames, r.Items[i]));
    items.push_back(std::move(item));
  }
  j["items"] = std::move(items);
  j["bank_balance"] = r.BankBalance;
  j["loan_balance"] = r.LoanBalance;
  j["loan_day"] = r.LoanDay;
  j["loan_date"] = DateOf(r.LoanDay);
  j["in_prison"] = r.InPrison;
  j["hold_flag"] = r.HoldFlag;
  // The cell is looked up and not inferred from InPrison, so in_prison can be set while the cell
  // and both release members are null.
  const auto* cell = CellOf(g, r);
  j["prison_cell"] = cell ? json(cell->Number) : json(nullptr);
  j["release_day"] = cell ? json(cell->Record.ReleaseDay) : json(nullptr);
  j["release_date"] = cell ? DateOf(cell->Record.ReleaseDay) : json(nullptr);
  json fields = Object(PlayerGameFields().size());
  // Each field is a slice of the slot's raw record. The span checks no bounds, so Offset plus Size
  // in the field table must stay within Raw.
  for (const GameField& f : PlayerGameFields())
    fields[std::string(f.Name)] =
        HexBytes(std::span<const uint8_t>(s.Raw.data() + f.Offset, f.Size));
  j["game_fields"] = std::move(fields);
  json notices = json::array();
  const std::string name = r.Name.Text();
  // Recipients are compared byte for byte, so a name in other capitals does not match. The order
  // of oldestFirst carries over to notice_slots.
  for (const auto* n : oldestFirst)
    if (n->Record.Recipient.Text() == name) notices.push_back(n->Number);
  j["notice_slots"] = std::move(notices);
  return j;
}

// An unknown section is not refused: it matches nothing in the loop and leaves the header alone.
// IsJsonSection is there to test a name beforehand.
nlohmann::ordered_json GameJson(const GameState& g, const std::vector<Finding>& findings,
                                std::string_view section) {
  // Room for the five header members and for every section.
  json doc = Object(5 + JsonSections().size());
  doc["schema"] = "qzview";
  doc["schema_version"] = kJsonSchemaVersion;
  doc["program"] = "QZVIEW";
  doc["program_version"] = QZ_VERSION;
  doc["generated_at"] = ReadingIso(g.Now);
  for (std::string_view name : JsonSections()) {
    if (!section.empty() && name != section) continue;
    doc[std::string(name)] = Section(g, findings, name);
  }
  return doc;
}

}  // namespace qz
