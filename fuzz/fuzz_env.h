// What the fuzz targets share: a game directory made once per process, in
// memory (fast) or on the disk (QZ_FUZZ_DISK=1: a real temporary directory
// through the real file layer), a platform around it, and a check that
// aborts with a message so that libFuzzer records the input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "testing/memory_files.h"
#include "testing/scripted.h"
#include "testing/temp_dir.h"

namespace qz::fuzz {

// Stops the run with a message; libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define QZ_FUZZ_CHECK(cond, what)                                                          \
  do {                                                                                     \
    if (!(cond)) ::qz::fuzz::Fail(__FILE__, __LINE__, std::string(#cond) + ": " + (what)); \
  } while (0)

// One game directory and platform for the whole process.
class Env {
 public:
  static Env& Get();

  Platform& P() { return *platform_; }
  Screen& screen() { return screen_; }

  void Put(std::string_view name, std::string_view bytes);
  std::optional<std::string> Read(std::string_view name) const;  // nullopt when missing
  std::vector<std::string> Names() const;                        // every file in the directory
  void Clear();                                                  // removes every file
  bool OnDisk() const { return !dir_.empty(); }
  // Handles still open (memory directory only; 0 on the disk).
  size_t OpenHandles() const;

 private:
  Env();
  std::unique_ptr<TemporaryDirectory> temp_;  // the disk directory; none in memory
  std::string dir_;                           // its path, empty in memory
  MemoryFiles* memory_ = nullptr;
  std::unique_ptr<Files> files_;
  VirtualClock clock_;
  ScriptedRandom random_;
  Screen screen_;
  ScriptedKeyboard keys_;
  std::unique_ptr<Platform> platform_;
};

// Describes a RunEnd for a failure message.
std::string Describe(const RunEnd& end);
// Hex dump of a few bytes for messages.
std::string Hex(std::string_view bytes, size_t max = 64);

// The same text as characters (0 to 255) and line ends (kLineEnd), up to a Ctrl-Z.
inline constexpr int kLineEnd = 256;
std::vector<int> TextTokens(std::string_view bytes);

}  // namespace qz::fuzz
