// The scripted parts of a platform for tests: a virtual clock, scripted dice
// and scripted keys. Test support: no program uses them.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace qz {

// A clock for tests: time stands still except when the program pauses, and a
// pause returns at once, moving the time on by exactly its length (there is
// no schedule to keep). Dates roll over with the real calendar.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(ClockReading start);
  ClockReading Now() override;
  void Pause(uint32_t ms) override;
  void Set(ClockReading at);
  void Advance(uint64_t ms);  // time passing outside the program
  uint64_t TotalPausedMs() const { return paused_; }
  uint64_t PauseCount() const { return pauses_; }

 private:
  int64_t millis_ = 0;  // since 1970-01-01 00:00 in local time
  uint64_t paused_ = 0;
  uint64_t pauses_ = 0;
};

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

// Keys for tests: the script's bytes are the key codes, in order (use "\0H"
// for the Up arrow and "\0P" for Down; kUp and kDown spell them).
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::string_view keys) { Push(keys); }
  void Push(std::string_view keys);
  uint8_t ReadKey() override;
  size_t Remaining() const { return keys_.size(); }

 private:
  std::deque<uint8_t> keys_;
};

}  // namespace qz
