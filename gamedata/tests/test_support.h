// Helpers shared by the game data tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/run_end.h"
#include "testing/forwarding_files.h"

namespace qz::testing_support {

// A non-zero pattern that differs from byte to byte (distinct within any 251
// neighbouring bytes).
template <size_t N>
std::array<uint8_t, N> PatternImage() {
  std::array<uint8_t, N> b{};
  for (size_t i = 0; i < N; ++i) b[i] = static_cast<uint8_t>(i % 251 + 1);
  return b;
}

// A game directory whose writes fail once a given number of bytes has been
// written, as on a full disk.
class FullDisk : public ForwardingFiles {
 public:
  FullDisk(Files& real, uint64_t room) : ForwardingFiles(real), room_(room) {}
  void Write(FileHandle h, uint64_t o, std::span<const uint8_t> d) override {
    if (d.size() > room_) RaiseRunTimeError(kErrDiskWrite, FilePlace("DISK.$$$", FileOp::Write));
    room_ -= d.size();
    inner_.Write(h, o, d);
  }

 private:
  uint64_t room_;
};

}  // namespace qz::testing_support
