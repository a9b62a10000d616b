// The dead sweep: players who lie dead out on the map are marked, and those
// who have not been back for more than a week are taken off the map.
//
// It walks the player slots 1 to HighestPlayerSlot through the player file
// the run keeps open, and writes a slot back only when it changed it.
#include <cstdint>
#include <string>

#include "gamedata/frontier_log.h"
#include "gamedata/player_record.h"
#include "maint/world_steps.h"

namespace qz {

namespace {

constexpr int16_t kDaysLeftLying = 7;
constexpr int16_t kBodyStillLying = -10;

}  // namespace

void SweepDead(MaintRun& run) {
  AppendFrontierLine(run.p, "     Sweeping Out The Dead");
  OpenStepLine(run, "Sweeping Out All The Dead");
  for (uint32_t slot = kFirstPlayerSlot; slot <= run.HighestPlayerSlot; ++slot) {
    PlayerRecord r = ReadPlayer(*run.Players, slot);
    auto age = static_cast<int16_t>(run.Cal.Today - r.LastPlayDay());
    bool placedBody = SlotInUse(r) && r.MapLevel > 0 && r.HitPoints <= 0;
    if (placedBody && r.HitPoints > kBodyStillLying && age <= kDaysLeftLying) {
      r.HitPoints = kBodyStillLying;
      WritePlayer(*run.Players, slot, r);
    } else if (placedBody && r.InPrison == 0 && r.HoldFlag == 0 && age > kDaysLeftLying) {
      r.MapLevel = 0;
      r.MapX = 0;
      r.MapY = 0;
      AppendFrontierLine(run.p, "          " + r.Name.Text() + " -- Rest In Peace");
      WritePlayer(*run.Players, slot, r);
    }
  }
  CloseStepLine(run);
}

}  // namespace qz
