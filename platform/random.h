// The random generator. The programs' random choices go through RollDie
// (platform.h), which seeds it from the clock and pauses after a draw.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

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

// Dice for tests. Each scripted value is the result of one draw counted from
// 1 (what RollDie(n) gives: Next(n) returns the value less one); a value
// outside 1..max(n, 1) fails the draw with std::logic_error. Once the script
// is used up, draws come from a fixed-seed linear congruential generator, so
// unscripted runs are repeatable. Seeding is recorded and otherwise ignored.
class ScriptedRandom : public Random {
 public:
  ScriptedRandom() = default;
  explicit ScriptedRandom(std::vector<uint16_t> results);
  void Push(uint16_t result);
  void Push(std::initializer_list<uint16_t> results);
  void Seed(uint32_t seed) override;
  uint16_t Next(uint16_t n) override;

  size_t Remaining() const { return script_.size(); }
  const std::vector<uint16_t>& Requests() const { return requests_; }  // the n of every draw
  size_t SeedCount() const { return seeds_; }

 private:
  std::deque<uint16_t> script_;
  std::vector<uint16_t> requests_;
  size_t seeds_ = 0;
  uint32_t fallback_ = 12345;
};

}  // namespace qz
