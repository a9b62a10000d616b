/*
 * Read-only questions about a loaded game state, and the text forms for their answers. The lookups
 * scan the state in order and hand back pointers into it, so a result is good only while that
 * GameState lives and its containers are left alone. A player's status is worked out from the
 * record on demand, and the totals build on it. Nothing here reports an error: an absent answer
 * comes back as null, an empty optional or empty text.
 */
#include "view/facts.h"

#include <cstdio>

namespace qz {

PlayerStatus StatusOf(const PlayerRecord& r) {
  // Prison is tested first, so a prisoner with no hit points left is InPrison, not Dead.
  if (r.InPrison != 0) return PlayerStatus::InPrison;
  return r.HitPoints <= 0 ? PlayerStatus::Dead : PlayerStatus::Alive;
}

std::string_view StatusWord(PlayerStatus s) {
  switch (s) {
    case PlayerStatus::Alive: return "alive";
    case PlayerStatus::Dead: return "dead";
    case PlayerStatus::InPrison: return "in prison";
  }
  // Reached only by a value outside the enum.
  return "";
}

const Numbered<PrisonCell>* CellOf(const GameState& g, const PlayerRecord& r) {
  // An unnamed record must not match anything; cells with an empty Prisoner are passed over for
  // the same reason. If two cells hold the name, the first one wins.
  if (r.Name.Empty()) return nullptr;
  const std::string name = r.Name.Text();
  for (const auto& c : g.Cells)
    if (!c.Record.Prisoner.Empty() && c.Record.Prisoner.Text() == name) return &c;
  return nullptr;
}

const PlayerSlot* PlayerNamed(const GameState& g, std::string_view name) {
  if (name.empty()) return nullptr;
  for (const PlayerSlot* s : g.Players())
    if (s->Record.Name.Text() == name) return s;
  return nullptr;
}

std::optional<bool> DailyMaintenanceDue(const GameState& g) {
  if (!g.ShipFile.Exists) return true;
  // The file exists but no record was loaded from it, so the answer is unknown rather than yes or
  // no.
  if (!g.Ship) return std::nullopt;
  // Any difference counts, so a clock set back to an earlier day also makes maintenance due.
  return g.Ship->LastMaintDay != g.Now.Day;
}

GameTotals TotalsOf(const GameState& g) {
  GameTotals t;
  for (const PlayerSlot* s : g.Players()) {
    ++t.InUse;
    const PlayerStatus st = StatusOf(s->Record);
    // Tests the hit points and not st, so a prisoner at 0 is counted under both Dead and InPrison.
    if (s->Record.HitPoints <= 0) ++t.Dead;
    if (st == PlayerStatus::InPrison) ++t.InPrison;
    t.Bank += s->Record.BankBalance;
    t.Loans += s->Record.LoanBalance;
  }
  // Starts at 1, so element 0 is never counted and an empty list gives none.
  for (size_t i = 1; i < g.Nukem.size(); ++i)
    if (g.Nukem[i].State == kThumperStanding && g.Nukem[i].X > 0 && g.Nukem[i].Y > 0)
      ++t.ThumpersStanding;
  return t;
}

std::string_view NoticeKindName(uint8_t kind) {
  switch (kind) {
    case 12: return "kidnapped or escaped";
    case 13: return "deposit interest";
    case 14: return "loan penalty";
    case 15: return "loan interest";
    default: return "";
  }
}

const std::vector<GameField>& PlayerGameFields() {
  static const std::vector<GameField> kFields = {
      {"Attr63", 63, 1},   {"Attr64", 64, 1},    {"Attr65", 65, 1},      {"Attr66", 66, 1},
      {"Attr67", 67, 2},   {"Attr69", 69, 1},    {"DayMarks[2]", 72, 2}, {"DayMarks[3]", 74, 2},
      {"Attr76", 76, 4},   {"Attr80", 80, 4},    {"Attr85", 85, 2},      {"Attr112", 112, 1},
      {"Attr115", 115, 2}, {"Attr117", 117, 4},  {"Attr121", 121, 1},    {"Attr122", 122, 4},
      {"Attr126", 126, 1}, {"Attr153", 153, 10}, {"Attr163", 163, 1},    {"Attr164", 164, 1},
      {"Attr165", 165, 1}, {"Attr178", 178, 9},  {"Attr187", 187, 22},   {"Attr209", 209, 2},
  };
  return kFields;
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string ShortDate(int16_t day) {
  const auto d = DateOfDayNumber(day);
  if (!d) return {};
  // Adding 100 and dropping the first digit keeps the leading zero: 2005 gives 105, then "05".
  return std::to_string(d->Month) + "/" + std::to_string(d->Day) + "/" +
         std::to_string(d->Year % 100 + 100).substr(1);
}

std::string ReadingText(const ClockReading& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(r.Year),
                static_cast<unsigned>(r.Month), static_cast<unsigned>(r.Day),
                static_cast<unsigned>(r.Hour), static_cast<unsigned>(r.Minute));
  return text;
}

std::string ReadingIso(const ClockReading& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", static_cast<unsigned>(r.Year),
                static_cast<unsigned>(r.Month), static_cast<unsigned>(r.Day),
                static_cast<unsigned>(r.Hour), static_cast<unsigned>(r.Minute),
                static_cast<unsigned>(r.Second));
  return text;
}

std::vector<const PlayerSlot*> PlayersAt(const GameState& g, int level, int x, int y) {
  std::vector<const PlayerSlot*> out;
  // Status is not looked at, so dead and imprisoned players on the square are listed too, in slot
  // order.
  for (const PlayerSlot& s : g.Slots)
    if (SlotInUse(s.Record) && s.Record.MapLevel == level && s.Record.MapX == x &&
        s.Record.MapY == y)
      out.push_back(&s);
  return out;
}

// Finds the latest date, today included, that falls on this day of the month, by stepping back
// from the current month. With now at 10 March and day 31, March fails because 31 is still ahead,
// February is too short, and 31 January is returned. A day of 0 or above 31 fits no month and
// gives empty text.
std::string LastMaintenanceDate(const ClockReading& now, uint8_t day) {
  int year = now.Year, month = now.Month;
  for (int i = 0; i < 13; ++i) {
    const int length = SystemMonthLength(year, month);
    if (day >= 1 && day <= length && (i > 0 || day <= now.Day)) {
      char text[48];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, static_cast<int>(day));
      return text;
    }
    // Stepping back from January lands in December of the year before.
    if (--month == 0) month = 12, --year;
  }
  return {};
}

}  // namespace qz
