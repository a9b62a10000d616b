// The platform layer: what stands in for the DOS machine the programs were
// written for. Every program reaches the game directory, the clock, the random
// generator, the screen and the keyboard only through a Platform, so a test
// can run a whole program in-process on a temporary directory, a virtual
// clock, scripted dice, an in-memory screen and scripted keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/run_end.h"
#include "platform/screen.h"

namespace qz {

struct Platform {
  Files& files;
  Clock& clock;
  Random& random;
  Screen& screen;
  Keyboard& keys;
};

// A pause of the program: shows the screen, then waits.
void Delay(Platform& p, uint32_t ms);

// The real machine: the current directory, the system clock, the terminal on
// standard input and output. Sets up the terminal and the signals; restores
// the terminal when destroyed.
class RealPlatform {
 public:
  explicit RealPlatform(bool ignoreInterruptKeys);
  ~RealPlatform();
  Platform& Get() { return *platform_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace qz
