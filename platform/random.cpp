#include "platform/random.h"

namespace qz {

namespace {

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

}  // namespace qz
