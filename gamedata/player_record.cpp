/*
 * Moves player records between file slots and memory through a full 211-byte image and the
 * header's one field list, and builds the starting records of a new game.
 */
#include "gamedata/player_record.h"

namespace qz {

PlayerRecord DecodePlayerRecord(std::span<const uint8_t> bytes) {
  return DecodeFields<PlayerRecord, kPlayerRecordSize>(bytes, "player record");
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& r) {
  return EncodeFields<kPlayerRecordSize>(r);
}

bool SlotInUse(const PlayerRecord& r) { return !r.Name.Empty(); }

PlayerRecord NewGamePlayerRecord() {
  PlayerRecord r;
  r.Attr66 = 1;
  r.Attr67 = 1000;
  r.Attr69 = 1;
  r.Attr164 = 10;
  return r;
}

PlayerRecord SysopPlayerRecord(std::string_view handle, std::string_view realName,
                               std::string_view password) {
  // Starting from the new-game values keeps what is not set below, such as Attr67 at 1000 and
  // Attr164 at 10.
  PlayerRecord r = NewGamePlayerRecord();
  r.Name.Set(handle);
  r.RealName.Set(realName);
  r.Password.Set(password);
  // Must match a RaceNames entry letter for letter, since the text itself is stored.
  r.Race.Set("Savian");
  r.EscapeSkill = 20;
  r.Attr112 = 19;
  r.HitPoints = 20;
  r.Attr115 = 20;
  r.Attr76 = 1000;
  r.Attr80 = 1;
  r.Items[0] = 1;  // Rations
  r.Items[1] = 1;  // Rations
  r.Items[2] = 6;  // Medical Kit
  r.Attr153[0] = 8;
  return r;
}

PlayerRecord ReadPlayer(RecordFile& f, uint32_t slot) {
  std::array<uint8_t, kPlayerRecordSize> buf{};
  f.Read(slot, buf);
  return DecodePlayerRecord(buf);
}

void WritePlayer(RecordFile& f, uint32_t slot, const PlayerRecord& r) {
  auto image = EncodePlayerRecord(r);
  f.Write(slot, image);
}

}  // namespace qz
