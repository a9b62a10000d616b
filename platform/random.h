// The random generator. The programs' random choices go through RollDie
// (platform.h), which seeds it from the clock and pauses after a draw.
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(uint32_t seed) = 0;
  // A whole number from 0 to n - 1, each equally likely; 0 when n is 0.
  virtual uint16_t Next(uint16_t n) = 0;
};

// SplitMix64 started from the seed passed through its 64-bit finalizer, so
// that seeds a few units apart start unrelated streams; results scaled into
// the range without bias (multiply and reject). Seeding again with the seed
// it stands on goes on with the stream rather than repeating it.
std::unique_ptr<Random> MakeSystemRandom();

}  // namespace qz
