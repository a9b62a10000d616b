// What the programs do with the parts of the platform together: pauses that
// show the screen, key reads and line input, and the dice.
#include "platform/platform.h"

#include "platform/pause_schedule.h"
#include "platform/process.h"

namespace qz {

void Delay(Platform& p, uint32_t ms) {
  p.screen.Flush();
  p.clock.Pause(ms);
}

uint8_t ReadKey(Platform& p) {
  p.screen.Flush();
  const uint8_t key = p.keys.ReadKey();
  p.clock.StartPausesAfresh();  // the wait for the key is no part of the pauses' schedule
  if (key == kCtrlC) StopAsInterrupted();
  return key;
}

namespace {

std::string ReadLineWith(Platform& p, size_t max, bool echo) {
  std::string line;
  for (;;) {
    uint8_t k = ReadKey(p);
    if (k == kKeyExtended) {  // an extended key: its code is read and ignored
      ReadKey(p);
      continue;
    }
    if (k == kKeyEnter) {
      if (echo) p.screen.WriteLn();
      return line;
    }
    if (k == kKeyBackspace) {
      if (!line.empty()) {
        line.pop_back();
        if (echo) p.screen.Write("\b \b");
      }
      continue;
    }
    if (k < 32) continue;  // other control keys take no part in a line
    if (line.size() >= max) continue;
    line.push_back(static_cast<char>(k));
    if (echo) p.screen.WriteChar(k);
  }
}

}  // namespace

std::string ReadLine(Platform& p, size_t max) { return ReadLineWith(p, max, true); }

std::string ReadLineHidden(Platform& p, size_t max) { return ReadLineWith(p, max, false); }

void SeedFromTimeOfDay(Platform& p) {
  const ClockReading r = p.clock.Now();
  p.random.Seed(((uint32_t{r.Hour} * 60 + r.Minute) * 60 + r.Second) * 100 + r.Hundredths);
}

static_assert(ShortestPauseNs(kDiePauseMs) >= int64_t{kDieLeastPauseMs} * kNsPerMs,
              "the pause schedule could bring two draws within the same hundredths");

uint16_t RollDie(Platform& p, uint16_t n) {
  SeedFromTimeOfDay(p);
  const uint16_t result = static_cast<uint16_t>(p.random.Next(n) + 1);
  Delay(p, kDiePauseMs);
  return result;
}

}  // namespace qz
