// The Hydrites' daily raids: a radio taunt on the message board, a break-in
// at one player's bank account, and a kidnapping into the Hydrite Prison.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/toolkit.h"
#include "gamedata/calendar.h"
#include "gamedata/frontier_log.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/inform.h"
#include "maint/world_steps.h"

namespace qz {

namespace {

// The Hydrites' radio texts, 1 to 20 (0 unused).
const std::array<std::string_view, 21> RadioMessages = {
    "",
    "C'mon dead-heads!  The HX Force has been wiped out long ago!",
    "What is this transmitter thing?  I dunno... let's smash it!     <Blip>",
    "Humans!  Come on out and fight.  Cowards!",
    "Theese eeezz Kraaathmor comaanding yeeeww tooo suuurrender!",
    "We want your crystals, humans!  Surrender them to us or we shall take them!",
    "Assigning H'Dryzoid to track down recruits.  Locked on!",
    "Gawd!  Humans are UGLY!",
    "Earthlings, we need a repairman out at Map[2,2] to fix our spaceship!",
    "Static.  Hey Buznad, turn the channel er something.",
    "Surrender yourselves to Krathmor! It's only a matter of time before...",
    "We have HX Prisoners.  Come and get them!  <Snort>",
    "Somebody's knocking, should I let them in?",
    "Yum!  Flunnizud soup!",
    "For sale -- 300 rounds of Infinex!  15000 crystals!",
    "Slluurrf nod, traazid.  Trisss nefflin dom.",
    "My parents went to Hydrania and all they got was this stupid T-shirt!",
    "Cruelty to Hydrites -- Meat Darts!  We'll play Human Darts in Prison, HA!",
    "Support your race -- the Hydrite race!",
    "Tune in next time for \"Humans Die Endlessly!\"  Same channel, same time!",
    "Jamming the HX-909 frequency, Krathmor.",
};

// RollDie counts from 1, so this test passes for 30 of the 100 faces, while the kidnap's "below
// 65" passes for 64.
constexpr uint16_t kRadioChance = 30;      // RollDie(100) <= 30
constexpr uint32_t kLastChatterSlot = 48;  // slots 49 and 50 are the game's
// Not less than kTheftDie: the largest draw, 32766, can then at most empty the account, never take
// it below zero.
constexpr int32_t kSmallestBalanceToRob = 32766;
constexpr int32_t kBalanceLeftWithRemainder = 90000;
constexpr uint16_t kTheftDie = 32766;
constexpr uint16_t kKidnapChance = 65;  // RollDie(100) < 65
constexpr uint8_t kLowestVictimLevel = 4;
// Faces 1 to 29 escape. EscapeSkill 0 rolls a die of 100, a chance of 29 in 100; EscapeSkill 100
// rolls a die of 50, a chance of 29 in 50.
constexpr int kEscapeBelow = 30;
constexpr uint8_t kEscapedMapLevel = 3;

// Only a living player who is off the map (MapLevel 0), not held and not already in prison can be
// taken. The dead whom SweepDead handles fail the hit point test.
bool IsVictim(const PlayerRecord& r) {
  return SlotInUse(r) && r.HitPoints > 0 && r.HoldFlag == 0 && r.InPrison == 0 && r.MapLevel == 0 &&
         r.Level >= kLowestVictimLevel;
}

// The escape roll: RollDie(100 - EscapeSkill div 2) below 30. From an
// EscapeSkill of 142 up the escape is certain; at 200 and 201 the range is
// 0, which RollDie takes as 1. From 202 up the range would be negative, and
// the roll is made with the range 0 as well, so the die is still drawn (and
// the pause taken) and the escape stays certain.
bool EscapeRoll(MaintRun& run, uint8_t escapeSkill) {
  // The division drops the remainder, so an odd skill counts like the even one below it: 101 gives
  // 50, as 100 does.
  int range = 100 - escapeSkill / 2;
  if (range < 0) range = 0;
  return RollDie(run.p, static_cast<uint16_t>(range)) < kEscapeBelow;
}

}  // namespace

// Posts at most one message, in the first free slot from 1 to 48. When none is free, nothing is
// written and no old message is replaced.
void HydriteChatter(MaintRun& run) {
  OpenStepLine(run, "Shaking Up The Hydrites A Bit");
  if (RollDie(run.p, 100) <= kRadioChance) {
    RecordFile messages(run.p.files, kMessagesFile, static_cast<uint32_t>(kMessageRecordSize));
    std::array<uint8_t, kMessageRecordSize> bytes{};
    for (uint32_t slot = 1; slot <= kLastChatterSlot; ++slot) {
      messages.Read(slot, bytes);
      MessageRecord m = DecodeMessageRecord(bytes);
      // An empty Stamp is what marks a slot as free, so the new message must set it or the slot
      // would be taken again.
      if (!m.Stamp.Empty()) continue;
      m.Lines[0].Set("");
      // This draw reseeds from the clock but takes no pause.
      SeedFromTimeOfDay(run.p);
      uint16_t k = static_cast<uint16_t>(run.p.random.Next(20) + 1);
      m.Lines[1].Set(RadioMessages[k]);
      // Brings the date and time texts up to the moment of posting. It works on the shared
      // run.Cal, whose Reading also supplies the day that StampMaintenanceDay writes.
      BuildDateTexts(run.p, run.Cal);
      m.Lines[2].Set("");
      m.Stamp.Set(run.Cal.DateText + " " + run.Cal.TimeText);
      m.From.Set("Hydrites");
      m.FromKind = 1;
      m.To.Set("HX-909");
      m.MessageKind = 3;
      messages.Write(slot, EncodeMessageRecord(m));
      break;
    }
    messages.Close();
  }
  CloseStepLine(run);
}

// Draws a single slot and does not try again: an unused slot or a balance under 32766 means no
// theft in this run. Death, prison or a place on the map does not protect an account.
void HydriteTheft(MaintRun& run) {
  OpenStepLine(run, "The Hydrites Are Looking For Crystals           ");
  uint32_t slot = RollDie(run.p, run.HighestPlayerSlot);
  PlayerRecord r = ReadPlayer(*run.Players, slot);
  if (SlotInUse(r) && r.BankBalance >= kSmallestBalanceToRob) {
    DebugLine(run, "   -->  The Hydrites Are Stealing Crystals from Bank ");
    int32_t taken;
    // From 90000 up the draw is what stays: with 100000 and a draw of 20000, 80000 is stolen.
    // Below that the draw is what goes: with 40000 and a draw of 20000, 20000 remains.
    if (r.BankBalance >= kBalanceLeftWithRemainder) {
      int32_t left = RollDie(run.p, kTheftDie);
      taken = r.BankBalance - left;
    } else {
      taken = RollDie(run.p, kTheftDie);
    }
    r.BankBalance -= taken;
    AppendFrontierLine(run.p, "         Hydrites Broke in and stole " + std::to_string(taken) +
                                  " from " + r.Name.Text() + " !");
    WritePlayer(*run.Players, slot, r);
  }
  CloseStepLine(run);
}

// Needs PrisonX and PrisonY, which DailyMaintenance has FindPrisonPosition set before the steps
// begin.
void HydriteKidnap(MaintRun& run) {
  OpenStepLine(run, "The Hydrites Are Looking For A Player To Grab");
  if (RollDie(run.p, 100) < kKidnapChance) {
    // As many draws as the highest slot number, but slots can repeat, so a suitable player may be
    // missed and the step may end without a victim.
    for (uint32_t attempt = 0; attempt < run.HighestPlayerSlot; ++attempt) {
      // Slot 1 is never drawn; with HighestPlayerSlot 1 the draw gives slot 2.
      uint32_t slot = RollDie(run.p, static_cast<uint16_t>(run.HighestPlayerSlot - 1)) + 1u;
      PlayerRecord r = ReadPlayer(*run.Players, slot);
      if (!IsVictim(r)) continue;
      const std::string name = r.Name.Text();

      if (EscapeRoll(run, r.EscapeSkill)) {
        // The prison position was looked up on map level 3, so the level has to be set together
        // with the coordinates. InPrison stays 0: the player stands at the prison but is free.
        r.MapLevel = kEscapedMapLevel;
        r.MapX = run.PrisonX;
        r.MapY = run.PrisonY;
        AppendFrontierLine(
            run.p, "          " + name + " Escaped While Being Taken To The Hydrite Prison!");
        WritePlayer(*run.Players, slot, r);
        PostInform(run, {.Kind = kNoticeHydrites, .RecipientName = name}, r);
      } else {
        RecordFile prison(run.p.files, kPrisonFile, static_cast<uint32_t>(kPrisonCellSize));
        std::array<uint8_t, kPrisonCellSize> bytes{};
        // Takes the first empty cell. When all are occupied the loop runs out and the player's
        // record stays as it was, with no news line and no notice.
        for (uint32_t cellNo = 1; cellNo <= kPrisonCells; ++cellNo) {
          prison.Read(cellNo, bytes);
          PrisonCell cell = DecodePrisonCell(bytes);
          if (!cell.Prisoner.Empty()) continue;
          // The test is here for the colour: without it the text would turn to blinking red in
          // ordinary runs too.
          if (run.DebugMode) {
            run.p.screen.TextColor(static_cast<uint8_t>(kLightRed | kBlink));
            DebugLine(run, "   --> Hydrites Are Kidnapping " + name);
          }
          AppendFrontierLine(run.p,
                             "          " + name + " Kidnapped and Taken To The Hydrite Prison");
          cell.Prisoner.Set(name);
          // The sentence is one day per player level, in the day count of Today: at Today 1000,
          // level 12 gives release day 1012. The shortest is 4 days, the lowest victim level.
          cell.ReleaseDay = static_cast<int16_t>(run.Cal.Today + r.Level);
          r.InPrison = 1;
          r.MapLevel = kPrisonMapLevel;
          r.MapX = run.PrisonX;
          r.MapY = run.PrisonY;
          // The cell and the player record describe the same imprisonment, so both are written:
          // the cell has the name and release day, the player has InPrison and the position.
          prison.Write(cellNo, EncodePrisonCell(cell));
          WritePlayer(*run.Players, slot, r);
          PostInform(run, {.Kind = kNoticeHydrites, .RecipientName = name}, r);
          break;
        }
        prison.Close();
      }
      break;  // one victim a day, whatever became of him
    }
  }
  CloseStepLine(run);
}

}  // namespace qz
