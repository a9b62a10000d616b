// An in-process platform for tests: a fresh temporary game directory, a
// virtual clock, scripted dice, the screen model and scripted keys; and a
// child process for what a test may not do to itself. Test support: the
// tests, the fuzz targets and the developer tools link it (the
// qz_platform_testing library), the programs do not.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/testing/scripted.h"
#include "platform/testing/temp_dir.h"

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

  // Lets every user into the directory (mode 0777), so that a child that
  // became the ordinary user (BecomeOrdinaryUser) can read, make and remove
  // files in it. The directory is made 0700 by its owner.
  void OpenDirectoryToEveryone() const;

  // Declared first: the directory exists before the file seam is made on it.
 private:
  TemporaryDirectory temp_;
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

// Runs f in a forked child, so that it may change its limits or identity
// without touching the test process, and gives back the RunEnd it raised
// (kind, code, place, detail, action and reason), or nothing when f returned. The child
// ends with _exit: no destructor or exit handler of the test runs there.
// Throws std::runtime_error when the child did not report normally (it
// ended by a signal, or it called _exit itself, e.g. because
// BecomeOrdinaryUser failed), so the test fails rather than passes quietly.
std::optional<RunEnd> EndInChild(const std::function<void()>& f);

// For a child of EndInChild only: when running as root, gives up root's right
// to ignore file permissions for good (no supplementary groups, group and
// user 65534, the usual "nobody"). Does nothing for an ordinary user. Ends
// the child with _exit(3) when that fails. The files the child uses must be
// reachable by that user: see TestPlatform::OpenDirectoryToEveryone.
void BecomeOrdinaryUser();

}  // namespace qz
