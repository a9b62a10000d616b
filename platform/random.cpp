#include "platform/random.h"

#include <stdexcept>
#include <string>


namespace qz {

namespace {

// The fixed-seed generator behind the scripted dice once their script is
// used up: one linear congruential step, scaled into 0 .. n - 1. Kept as it
// is so that unscripted test runs keep drawing what they always drew.
uint16_t FallbackDraw(uint32_t& seed, uint16_t n) {
  seed = seed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(seed) * n) >> 32);
}

// The 64-bit finalizer of SplitMix64: every input bit moves about half of
// the output bits, so inputs a few units apart give unrelated outputs.
uint64_t Mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15u;

// SplitMix64, started from the mixed seed. The seed is the time of day in
// hundredths, and two draws in a row are seeded a few hundredths apart, so
// the seed is mixed before it becomes the state: the first draws after two
// neighbouring seeds are then as good as independent.
//
// A reseed with the seed the generator already stands on goes on with the
// stream instead of starting it again: a draw taken without a pause after it
// can be followed by one that reads the same hundredth, and starting over
// would hand the second draw the first one's number.
class SystemRandom final : public Random {
 public:
  void Seed(uint32_t seed) override {
    if (seeded_ && seed == seed_) return;
    seeded_ = true;
    seed_ = seed;
    state_ = Mix64(seed);
  }

  // Lemire's multiply-and-reject: the high half of a 32 x 16-bit product,
  // with the few low halves that would favour some results drawn again, so
  // that every result from 0 to n - 1 is exactly equally likely.
  uint16_t Next(uint16_t n) override {
    if (n == 0) return 0;
    uint64_t product = uint64_t{Next32()} * n;
    auto low = static_cast<uint32_t>(product);
    if (low < n) {
      const uint32_t threshold = static_cast<uint32_t>(-uint32_t{n}) % n;  // 2^32 mod n
      while (low < threshold) {
        product = uint64_t{Next32()} * n;
        low = static_cast<uint32_t>(product);
      }
    }
    return static_cast<uint16_t>(product >> 32);
  }

 private:
  uint32_t Next32() {
    state_ += kGoldenGamma;
    return static_cast<uint32_t>(Mix64(state_) >> 32);
  }

  bool seeded_ = false;
  uint32_t seed_ = 0;
  uint64_t state_ = 0;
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

}  // namespace qz
