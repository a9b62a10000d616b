// Helpers shared by the game data tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/run_end.h"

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
class FullDisk : public Files {
 public:
  FullDisk(Files& real, uint64_t room) : real_(real), room_(room) {}
  bool Exists(std::string_view n) override { return real_.Exists(n); }
  FileHandle Open(std::string_view n, OpenMode m, uint32_t r, Permissions p) override {
    return real_.Open(n, m, r, p);
  }
  size_t ReadSome(FileHandle h, uint64_t o, std::span<uint8_t> out) override { return real_.ReadSome(h, o, out); }
  void Write(FileHandle h, uint64_t o, std::span<const uint8_t> d) override {
    if (d.size() > room_) RaiseRunTimeError(kErrDiskWrite, {40 * 256 + 4, 0});
    room_ -= d.size();
    real_.Write(h, o, d);
  }
  uint64_t Length(FileHandle h) override { return real_.Length(h); }
  void Truncate(FileHandle h, uint64_t l) override { real_.Truncate(h, l); }
  void Sync(FileHandle h) override { real_.Sync(h); }
  void Close(FileHandle h) override { real_.Close(h); }
  void Rename(std::string_view f, std::string_view t) override { real_.Rename(f, t); }
  void Remove(std::string_view n) override { real_.Remove(n); }
  void SyncDirectory(std::string_view n) override { real_.SyncDirectory(n); }
  void CarryOwnerAndMode(std::string_view f, std::string_view t, Permissions p) override {
    real_.CarryOwnerAndMode(f, t, p);
  }
  void RequireWritable(std::string_view n) override { real_.RequireWritable(n); }
  void CloseQuietly(FileHandle h) noexcept override { real_.CloseQuietly(h); }

 private:
  Files& real_;
  uint64_t room_;
};

}  // namespace qz::testing_support
