#include "platform/pause_schedule.h"

#include <algorithm>

namespace qz {

void PauseSchedule::Pause(uint32_t ms) {
  const int64_t now = timer_.NowNs();
  const int64_t length = int64_t{ms} * kNsPerMs;
  // A monotonic clock never goes back, so the previous end is never later
  // than now; the min keeps a pause from outlasting its length all the same.
  const int64_t start = end_ ? std::min(*end_, now) : now;
  const int64_t end = std::max(start + length, now + ShortestPauseNs(ms));
  end_ = end;
  timer_.SleepUntilNs(end);
}

}  // namespace qz
