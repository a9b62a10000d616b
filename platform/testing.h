// An in-process platform for tests: a fresh temporary game directory, a
// virtual clock, scripted dice, the screen model and scripted keys.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace qz {

class TestPlatform {
 public:
  explicit TestPlatform(ClockReading start = {9, 5, 0, 0, 1990, 3, 5, 1});
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;
  ~TestPlatform();  // removes the directory

  Platform& Get() { return platform_; }
  const std::string& Dir() const { return dir_; }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  // Whole-file helpers on the real directory, bypassing the Files seam.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;  // empty when missing
  bool Has(const std::string& name) const;

  // Declared first: the directory exists before the file seam is made on it.
 private:
  std::string dir_;

 public:
  std::unique_ptr<Files> files;
  VirtualClock clock;
  ScriptedRandom random;
  Screen screen;
  ScriptedKeyboard keys;

 private:
  Platform platform_;
};

}  // namespace qz
