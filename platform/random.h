// The random generator, and RollDie, through which the programs' random
// choices go.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qz {

struct Platform;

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

// Seed from the time of day: ((hour * 60 + minute) * 60 + second) * 100 + hundredths.
void SeedFromTimeOfDay(Platform& p);

// RollDie's pause after a draw, and the least it may ever last (the pause
// schedule may shorten a pause to make good time spent before it): enough
// that two draws in a row never read the same hundredths of a second.
inline constexpr uint32_t kDiePauseMs = 53;
inline constexpr uint32_t kDieLeastPauseMs = 25;

// 1 to n (1 when n is 0): reseeds from the time of day, draws, then pauses
// kDiePauseMs so that two draws in a row never see the same clock reading.
uint16_t RollDie(Platform& p, uint16_t n);

}  // namespace qz
