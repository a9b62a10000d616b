#include "platform/random.h"

#include <stdexcept>
#include <string>

#include "platform/platform.h"

namespace qz {

namespace {

// One step of the generator, and the draw scaled into 0 .. n - 1.
uint16_t Draw(uint32_t& seed, uint16_t n) {
  seed = seed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(seed) * n) >> 32);
}

class SystemRandom final : public Random {
 public:
  void Seed(uint32_t seed) override { seed_ = seed; }
  uint16_t Next(uint16_t n) override { return Draw(seed_, n); }

 private:
  uint32_t seed_ = 0;
};

}  // namespace

std::unique_ptr<Random> MakeSystemRandom() { return std::make_unique<SystemRandom>(); }

ScriptedRandom::ScriptedRandom(std::vector<uint16_t> results)
    : script_(results.begin(), results.end()) {}

void ScriptedRandom::Push(uint16_t result) { script_.push_back(result); }

void ScriptedRandom::Push(std::initializer_list<uint16_t> results) {
  script_.insert(script_.end(), results.begin(), results.end());
}

void ScriptedRandom::Seed(uint32_t) { ++seeds_; }

uint16_t ScriptedRandom::Next(uint16_t n) {
  requests_.push_back(n);
  if (script_.empty()) return Draw(fallback_, n);
  const uint16_t v = script_.front();
  script_.pop_front();
  const uint16_t top = n == 0 ? 1 : n;
  if (v < 1 || v > top) {
    throw std::logic_error("scripted die result " + std::to_string(v) + " for draw " +
                           std::to_string(requests_.size()) + " outside 1.." + std::to_string(top));
  }
  return static_cast<uint16_t>(v - 1);
}

void SeedFromTimeOfDay(Platform& p) {
  const ClockReading r = p.clock.Now();
  p.random.Seed(((uint32_t{r.Hour} * 60 + r.Minute) * 60 + r.Second) * 100 + r.Hundredths);
}

uint16_t RollDie(Platform& p, uint16_t n) {
  SeedFromTimeOfDay(p);
  const uint16_t result = static_cast<uint16_t>(p.random.Next(n) + 1);
  Delay(p, 53);
  return result;
}

}  // namespace qz
