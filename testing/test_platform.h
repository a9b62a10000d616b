// An in-process platform for tests: a fresh temporary game directory, a
// virtual clock, scripted dice, the screen model and scripted keys; and a
// child process for what a test may not do to itself. Test support: the
// tests, the fuzz targets and the developer tools link it (the
// qz_testing library), the programs do not.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "testing/memory_files.h"
#include "testing/scripted.h"
#include "testing/temp_dir.h"

namespace qz {

// Where a TestPlatform keeps the game's files.
enum class FilesIn : uint8_t {
  // A fresh temporary directory, seen through the machine's own backend
  // (MakeSystemFiles), as the programs see a board's game.
  Directory,
  // A MemoryFiles: no directory at all (Dir, PathOf and
  // OpenDirectoryToEveryone throw std::logic_error).
  Memory,
};
// Shown as "Directory" or "Memory" in the names of the tests.
inline void PrintTo(FilesIn f, std::ostream* os) {
  *os << (f == FilesIn::Memory ? "Memory" : "Directory");
}

// Where a test that repeats a whole run of a program hundreds of times (every
// file operation failed in turn, a power cut at every one) keeps the files of
// each repetition; its first run, the one the others are measured against,
// goes through a Directory everywhere. On POSIX a Directory too (through the
// backend the programs use; in memory all the same when the test chose
// PutTemporaryDirectoriesInMemory). On Windows Memory: under wine every file
// operation is a round trip to the wine server and the real disk (on a busy
// machine an open took 3 to 8 ms, a flush or a rename 3.5 ms), and one such
// test ran for minutes; what the repetitions test is the programs' own
// handling of every operation, and the Windows backend has tests of its own
// (platform/windows/tests/).
#ifdef _WIN32
inline constexpr FilesIn kFilesOfRepeatedRuns = FilesIn::Memory;
#else
inline constexpr FilesIn kFilesOfRepeatedRuns = FilesIn::Directory;
#endif

class TestPlatform {
 public:
  static constexpr ClockReading kStart = {9, 5, 0, 0, 1990, 3, 5, 1};

  explicit TestPlatform(ClockReading start = kStart, FilesIn where = FilesIn::Directory);
  explicit TestPlatform(FilesIn where) : TestPlatform(kStart, where) {}
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;
  ~TestPlatform();  // removes the directory

  Platform& Get() { return platform_; }
  bool InMemory() const { return memory_ != nullptr; }
  const std::string& Dir() const;
  std::string PathOf(const std::string& name) const { return Dir() + "/" + name; }

  // Whole-file helpers on the real directory (or the memory), bypassing the
  // Files seam. A name is spelled exactly so, but for FindFile.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;  // empty when missing
  bool Has(const std::string& name) const;
  void RemoveFile(const std::string& name) const;  // nothing when there is none
  // Every file: name as spelled -> content.
  std::map<std::string, std::string> Contents() const;
  // The content of the file that answers to `name` with letter case ignored,
  // as the programs find it; nullopt when there is none.
  std::optional<std::string> FindFile(const std::string& name) const;

  // Lets every user into the directory (mode 0777), so that a child that
  // became the ordinary user (BecomeOrdinaryUser) can read, make and remove
  // files in it. The directory is made 0700 by its owner.
  void OpenDirectoryToEveryone() const;

 private:
  void WriteFileInDirectory(const std::string& name, const std::string& bytes) const;
  std::string ReadFileInDirectory(const std::string& name) const;
  bool HasInDirectory(const std::string& name) const;

  // Declared first: the directory exists before the file seam is made on it.
  std::unique_ptr<TemporaryDirectory> temp_;  // null when the files are in memory
  std::string dir_;
  MemoryFiles* memory_ = nullptr;  // the files, when they are in memory

 public:
  std::unique_ptr<Files> files;
  VirtualClock clock;
  ScriptedRandom random;
  Screen screen;
  ScriptedKeyboard keys;

 private:
  Platform platform_;
};

// The bytes of a text, as the file calls take them.
inline std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Runs f here and gives the RunEnd it raised, or nothing when f returned.
std::optional<RunEnd> EndOf(const std::function<void()>& f);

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
