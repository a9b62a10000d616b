/*
 * Reads the player slots and prison cells into memory and finds players in them by slot number or
 * name. A word is tried as a slot number first, then compared with the names as upper-cased CP437
 * text. A failed search ends in Refuse, which throws, so a caller of FindPlayer goes on only with
 * a slot in use. FindPlayer and CellsHolding give references and pointers into the caller's
 * vectors, which have to outlive them.
 */
#include "player/roster.h"

#include <algorithm>

#include "gamedata/names.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "player/qzplayer.h"

namespace qz {

std::vector<PlayerSlot> ReadPlayerSlots(Platform& p) {
  RecordFile f(p.files, kUserFile, kPlayerRecordSize, OpenMode::ReadWrite, Permissions::NoOthers);
  std::vector<PlayerSlot> slots;
  slots.reserve(kLastPlayerSlot);
  for (uint32_t n = kFirstPlayerSlot; n <= kLastPlayerSlot; ++n) {
    PlayerSlot s;
    s.Slot = n;
    f.Read(n, s.Raw);
    s.Record = DecodePlayerRecord(s.Raw);
    slots.push_back(s);
  }
  f.Close();
  return slots;
}

std::vector<Numbered<PrisonCell>> ReadPrisonCells(Platform& p) {
  RecordFile f(p.files, kPrisonFile, kPrisonCellSize);
  std::vector<Numbered<PrisonCell>> cells;
  for (uint32_t n = 1; n <= kPrisonCells; ++n) {
    std::array<uint8_t, kPrisonCellSize> raw{};
    f.Read(n, raw);
    cells.push_back({n, DecodePrisonCell(raw)});
  }
  f.Close();
  return cells;
}

// Three digits at most rule out overflow. "007" is slot 7; a number outside the slots gives
// nullopt and is then looked up as a name.
std::optional<uint32_t> SlotNumberOf(std::string_view word) {
  if (word.empty() || word.size() > 3) return std::nullopt;
  uint32_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v < kFirstPlayerSlot || v > kLastPlayerSlot) return std::nullopt;
  return v;
}

// Runs the argument through the decoder for typed keys. EndOfInput tells it that no more bytes
// follow before the characters are taken out.
std::string ArgumentToCp437(std::string_view text) {
  KeyDecoder d;
  for (char c : text) d.Feed(static_cast<uint8_t>(c));
  d.EndOfInput();
  std::string out;
  while (auto k = d.Next()) out.push_back(static_cast<char>(*k));
  return out;
}

std::string PlayerLabel(const PlayerSlot& s) {
  return "slot " + std::to_string(s.Slot) + " " + Cp437ToUtf8(s.Record.Name.Text());
}

// The status travels as the code of a Halt, which RunQzplayer returns as the exit status. The text
// needs no full stop, as one is added there.
void Refuse(int status, std::string why) {
  RunEnd end;
  end.Kind = EndKind::Halt;
  end.Code = static_cast<uint16_t>(status);
  end.Detail = std::move(why);
  throw end;
}

namespace {

// Edits between two upper-cased names (insert, delete, replace one byte).
size_t EditDistance(const std::string& a, const std::string& b) {
  // A single row is kept: row[j] holds the edits from the first i bytes of a to the first j of b,
  // and diagonal saves the value from the row before that would be overwritten. "BOB" to "ROB"
  // gives 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A name comes close when one holds the other, or a typing slip or two
// apart.
bool ComesClose(const std::string& wanted, const std::string& name) {
  // An empty text is found in every name, so without this test it would come close to all of them.
  if (wanted.empty() || name.empty()) return false;
  return name.find(wanted) != std::string::npos || wanted.find(name) != std::string::npos ||
         EditDistance(wanted, name) <= 2;
}

std::string SlotList(const std::vector<const PlayerSlot*>& slots) {
  std::string out;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) out += i + 1 == slots.size() ? " and " : ", ";
    out += PlayerLabel(*slots[i]);
  }
  return out;
}

}  // namespace

const PlayerSlot& FindPlayer(const std::vector<PlayerSlot>& slots, std::string_view word) {
  // A number goes before a name: "12" means slot 12 even if a player elsewhere is called that.
  if (const auto n = SlotNumberOf(word)) {
    for (const PlayerSlot& s : slots)
      if (s.Slot == *n) {
        if (!SlotInUse(s.Record))
          Refuse(kPlayerStatusNoPlayer, "slot " + std::to_string(*n) + " is free: no player");
        return s;
      }
    Refuse(kPlayerStatusNoPlayer, "USERFILE.QZ holds no slot " + std::to_string(*n));
  }
  const std::string wanted = UpperCaseText(ArgumentToCp437(word));
  std::vector<const PlayerSlot*> same, close;
  for (const PlayerSlot& s : slots) {
    if (!SlotInUse(s.Record)) continue;
    const std::string name = UpperCaseText(s.Record.Name.Text());
    if (name == wanted)
      same.push_back(&s);
    else if (ComesClose(wanted, name))
      close.push_back(&s);
  }
  if (same.size() == 1) return *same.front();
  const std::string quoted = "\"" + std::string(word) + "\"";
  if (same.size() > 1)
    Refuse(kPlayerStatusNoPlayer,
           "the name " + quoted + " is in " + SlotList(same) + ": give the slot number instead");
  // Keeps the first five in slot order, not the five nearest.
  if (close.size() > 5) close.resize(5);
  Refuse(kPlayerStatusNoPlayer,
         "no player is named " + quoted +
             (close.empty() ? std::string(" (QZVIEW players lists them)")
                            : "; names that come close: " + SlotList(close)));
}

std::vector<const Numbered<PrisonCell>*> CellsHolding(
    const std::vector<Numbered<PrisonCell>>& cells, const PlayerRecord& player) {
  std::vector<const Numbered<PrisonCell>*> held;
  // A free slot holds no cell, whatever its name bytes say. Names have to match exactly here,
  // letter case included, unlike in FindPlayer.
  if (!SlotInUse(player)) return held;
  for (const auto& c : cells)
    if (!c.Record.Prisoner.Empty() && c.Record.Prisoner.Text() == player.Name.Text())
      held.push_back(&c);
  return held;
}

}  // namespace qz
