// The inform board: the ring of personal notices in INFORM.QZ.
#include "maint/inform.h"

#include <array>
#include <string>

#include "gamedata/calendar.h"
#include "gamedata/names.h"
#include "gamedata/world_records.h"

namespace qz {

namespace {

constexpr uint32_t kHeaderRecord = 0;

uint8_t NextRingSlot(uint8_t slot) {
  return slot >= kInformLastSlot ? kInformFirstSlot : static_cast<uint8_t>(slot + 1);
}

}  // namespace

InformBoard OpenInformBoard(MaintRun& run) {
  InformBoard board;
  board.File = std::make_unique<RecordFile>(run.p.files, kInformFile,
                                            static_cast<uint32_t>(kInformRecordSize));
  std::array<uint8_t, kInformRecordSize> bytes{};
  board.File->Read(kHeaderRecord, bytes);
  uint8_t next = DecodeInformRecord(bytes).Kind;
  // Only a damaged header holds anything else; posting to slot 0 would
  // overwrite the header itself, and a slot past 100 would grow the file.
  if (next < kInformFirstSlot || next > kInformLastSlot) next = kInformFirstSlot;
  board.InformNextSlot = next;
  return board;
}

void PostNotice(MaintRun& run, InformBoard& board, std::string_view recipient,
                std::string_view valueText, uint8_t kind, std::string_view text) {
  InformRecord notice;
  notice.Recipient.Set(recipient);
  notice.ValueText.Set(valueText);
  notice.Kind = kind;
  notice.Text.Set(text);
  notice.Stamp.Set(run.Cal.DateText + " " + run.Cal.TimeText);
  board.File->Write(board.InformNextSlot, EncodeInformRecord(notice));
  board.InformNextSlot = NextRingSlot(board.InformNextSlot);
}

void CloseInformBoard(InformBoard& board) {
  InformRecord header;
  header.Kind = board.InformNextSlot;
  board.File->Write(kHeaderRecord, EncodeInformRecord(header));
  board.File->Close();
  board.File.reset();
}

namespace {

// The Text of a notice with WithText = 1.
std::string VariantText(uint8_t Variant, int32_t Amount, const PlayerRecord& current) {
  switch (Variant) {
    case 1:
      return std::string(NameOf(WeaponNames, current.Weapon1)) + " / " +
             std::string(NameOf(AmmoNames, current.Ammo1)) + " / " +
             std::to_string(current.Rounds1) + " Rds";
    case 2:
      return std::string(NameOf(WeaponNames, current.Weapon2)) + " / " +
             std::string(NameOf(AmmoNames, current.Ammo2)) + " / " +
             std::to_string(current.Rounds2) + " Rds";
    case 3:
      return std::string(NameOf(ArmourNames, current.Armour)) + " / " +
             std::to_string(current.ArmourHits) + " Hits";
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      // Item slots 1 to 8.
      return std::string(NameOf(ItemNames, current.Items[Variant - 4]));
    case 12: return std::to_string(Amount) + " crystals";
    default:
      // 0 has no text; 13 names an entry of a table only the game fills.
      return {};
  }
}

}  // namespace

void PostInform(MaintRun& run, const InformPost& post, const PlayerRecord& current) {
  BuildDateTexts(run.p, run.Cal);
  std::string text =
      post.WithText == 1 ? VariantText(post.Variant, post.Amount, current) : std::string();
  InformBoard board = OpenInformBoard(run);
  PostNotice(run, board, post.RecipientName, post.SecondText, post.Kind, text);
  CloseInformBoard(board);
}

}  // namespace qz
