// The platform layer: what stands in for the DOS machine the programs were
// written for. Every program reaches the game directory, the clock, the random
// generator, the screen and the keyboard only through a Platform, so a test
// can run a whole program in-process on a temporary directory, a virtual
// clock, scripted dice, an in-memory screen and scripted keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// What the programs do with the parts together.

// A pause of the program: shows the screen, then waits.
void Delay(Platform& p, uint32_t ms);

// The program's key read: shows the screen (Flush), then waits for a key.
// The pauses after it are measured afresh (Clock::StartPausesAfresh).
// Ctrl-C (and Ctrl-Break) ends the run as SIGINT does (StopAsInterrupted).
uint8_t ReadKey(Platform& p);

// The console's line input: characters echoed at the cursor, Backspace
// erases the last one, Enter ends the line (and, with echo, moves to the next
// line). Extended keys are ignored. At most `max` characters are taken.
std::string ReadLine(Platform& p, size_t max = 127);
// The same without echo (passwords): nothing is shown at all.
std::string ReadLineHidden(Platform& p, size_t max = 127);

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

// Whether the program's standard output is a terminal that can show the
// screen, on which RealPlatform draws it (otherwise it writes plain lines,
// as to a pipe: also on a terminal without cursor addressing, TERM=dumb).
bool OutputIsTerminal();
// Whether standard input is a terminal (a console on Windows), from which a
// program may ask for a password without echo.
bool InputIsTerminal();
// Empty unless the standard output is a terminal that cannot show the
// screen; then what it lacks ("TERM=dumb has no cursor addressing").
std::string ScreenMissingOnOutput();
// False when the standard output is a terminal whose locale is not UTF-8:
// what is printed there is then ASCII (AsciiOfUtf8, platform/terminal.h).
bool OutputTakesUtf8();

// Standard output and standard error pass every byte as written: on Windows
// no CR is put before an LF (the C library's text mode would), so a program's
// output, redirected to a file, is the same bytes on every system. Nothing to
// do elsewhere. RealPlatform does it; a program that prints without one calls
// it before its first output.
void UseBinaryStandardStreams();

// Writes text to standard output (stream 1) or standard error (stream 2) as
// the screen is written: failures ignored, and once a stop signal came,
// only what the output takes at once (a terminal held with Ctrl-S, or a
// pipe nobody reads, never keeps a stopped program from ending).
void WriteStandardStream(int stream, std::string_view text);

// The real machine: the current directory, the system clock, the terminal on
// standard input and output. Sets up the terminal and the signals; restores
// the terminal when destroyed. Each backend (platform/posix/, ...) builds
// its own.
class RealPlatform {
 public:
  // A whole-screen program (QZCONFIG, QZVIEW's browser) needs 80 x 24 at
  // least: on a smaller terminal it shows what it needs instead, and holds
  // the keys typed until the window has grown.
  explicit RealPlatform(bool ignoreInterruptKeys, bool wholeScreen = false);
  ~RealPlatform();
  Platform& Get() { return *platform_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace qz
