/*
 * Replaces time, dice and keys with state held in memory, so that a test decides what the program
 * sees. The clock keeps one count of milliseconds, which Set writes, Pause and Advance move on,
 * and Now splits into a date and a time. The dice and the keys are queues: Push adds at the back,
 * and Next or ReadKey takes from the front. When the queue is empty, the dice go on with a
 * fixed-seed generator, while the keyboard ends the run by throwing.
 */
#include "testing/scripted.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/process.h"
#include "platform/run_end.h"

namespace qz {

namespace {

using Millis = std::chrono::duration<int64_t, std::milli>;

// The fixed-seed generator behind the scripted dice once their script is
// used up: one linear congruential step, scaled into 0 .. n - 1. Kept as it
// is so that unscripted test runs keep drawing what they always drew.
uint16_t FallbackDraw(uint32_t& seed, uint16_t n) {
  // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
  seed = seed * 134775813u + 1u;
  // Keeps the high half of a 64-bit product, so the result stays below n: seed 0x80000000 with n =
  // 6 gives 3. For n = 0 it gives 0.
  return static_cast<uint16_t>((static_cast<uint64_t>(seed) * n) >> 32);
}

}  // namespace

VirtualClock::VirtualClock(ClockReading start) { Set(start); }

void VirtualClock::Set(ClockReading at) {
  using namespace std::chrono;
  // Days counted from the first of the month, so a day beyond the month's
  // length rolls over into the next month as the calendar would.
  const sys_days first{year_month_day{std::chrono::year{at.Year}, std::chrono::month{at.Month},
                                      std::chrono::day{1}}};
  const sys_days date = first + days{static_cast<int>(at.Day) - 1};
  const Millis sinceMidnight =
      hours{at.Hour} + minutes{at.Minute} + seconds{at.Second} + milliseconds{at.Hundredths * 10};
  millis_ = (duration_cast<Millis>(date.time_since_epoch()) + sinceMidnight).count();
}

ClockReading VirtualClock::Now() {
  using namespace std::chrono;
  const Millis t{millis_};
  // floor rounds towards the earlier day, so even a time before 1970 leaves 0 to 86,399,999 ms
  // within the day.
  const sys_days date = floor<days>(sys_time<Millis>{t});
  const year_month_day ymd{date};
  const Millis inDay = t - duration_cast<Millis>(date.time_since_epoch());
  const int64_t ms = inDay.count();
  ClockReading r;
  r.Hour = static_cast<uint16_t>(ms / 3'600'000);
  r.Minute = static_cast<uint16_t>(ms / 60'000 % 60);
  r.Second = static_cast<uint16_t>(ms / 1000 % 60);
  // 1239 ms reads as 1 second and 23 hundredths; millis_ keeps the other 9 ms, so short pauses
  // still add up.
  r.Hundredths = static_cast<uint16_t>(ms / 10 % 100);
  r.Year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
  r.Month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
  r.Day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
  r.Weekday = static_cast<uint16_t>(weekday{date}.c_encoding());
  return r;
}

void VirtualClock::Pause(uint32_t ms) {
  // Comes first, so that an exception from it would leave the time and both pause counters as they
  // were.
  CheckForStopSignal();
  millis_ += ms;
  paused_ += ms;
  ++pauses_;
}

void VirtualClock::Advance(uint64_t ms) { millis_ += static_cast<int64_t>(ms); }

ScriptedRandom::ScriptedRandom(std::vector<uint16_t> results)
    : script_(results.begin(), results.end()) {}

void ScriptedRandom::Push(uint16_t result) { script_.push_back(result); }

void ScriptedRandom::Push(std::initializer_list<uint16_t> results) {
  script_.insert(script_.end(), results.begin(), results.end());
}

void ScriptedRandom::Seed(uint32_t) { ++seeds_; }

uint16_t ScriptedRandom::Next(uint16_t n) {
  // Recorded before the checks, so the draw number in the error message counts the failing draw
  // itself.
  requests_.push_back(n);
  if (script_.empty()) return FallbackDraw(fallback_, n);
  const uint16_t v = script_.front();
  script_.pop_front();
  const uint16_t top = n == 0 ? 1 : n;
  if (v < 1 || v > top) {
    throw std::logic_error("scripted die result " + std::to_string(v) + " for draw " +
                           std::to_string(requests_.size()) + " outside 1.." + std::to_string(top));
  }
  return static_cast<uint16_t>(v - 1);
}

void ScriptedKeyboard::Push(std::string_view keys) {
  // Goes by the view's length, so a key code of 0 is kept and does not end the script.
  for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
}

uint8_t ScriptedKeyboard::ReadKey() {
  if (keys_.empty()) {
    RunEnd end;
    end.Kind = EndKind::InputEnded;
    end.Detail = "the scripted keys ran out";
    throw end;
  }
  uint8_t k = keys_.front();
  keys_.pop_front();
  return k;
}

}  // namespace qz
