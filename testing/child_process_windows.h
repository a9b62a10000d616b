// The tests' child-process runner on Windows (included by child_process.h,
// not on its own): CreateProcessW with the arguments quoted as the C
// runtime takes them apart; the input from NUL or a pipe; standard output
// and error in the log file (one handle, so in the order written) or
// standard error in a file of its own; extra environment variables; a
// bounded wait that ends an overrunning child with TerminateProcess. Only
// the handles meant for the child are handed to it. The calls themselves
// are in windows/child_process.cpp, so that no test sees <windows.h>.
//
// Windows has no pseudo-terminals, file-size limits, preloaded libraries or
// users to change to: the tests that need one of those are POSIX by nature.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::proc {

// One child process. Destroyed while running, it is ended and waited for.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  bool Started() const { return process_ != nullptr; }
  uint32_t Pid() const { return pid_; }
  // Bytes for the child's input (Input::Pipe). A child that has already
  // ended has closed its end: the bytes are then dropped. True when every
  // byte was written.
  bool Send(std::string_view bytes) const;
  void CloseInput();
  // The output so far.
  std::string Output() const { return ReadAll(log_); }

  // True once the child has ended.
  bool Poll() { return Reap(0); }
  // Waits at most `timeout`; a child still running then is ended.
  Outcome Finish(milliseconds timeout);
  Clock::time_point StartTime() const { return start_; }
  Clock::time_point EndTime() const { return end_; }

  friend std::unique_ptr<Child> Spawn(const std::vector<std::string>& argv,
                                      const SpawnOptions& opt);

 private:
  // Takes the exit code once the child has ended, waiting at most `ms`
  // milliseconds for that.
  bool Reap(uint32_t ms);

  void* process_ = nullptr;  // the process's handle
  void* input_ = nullptr;    // the pipe's write end (Input::Pipe)
  uint32_t pid_ = 0;
  bool reaped_ = false;
  bool terminated_ = false;  // ended here by TerminateProcess
  uint32_t exitCode_ = 0;
  fs::path log_;
  Clock::time_point start_{}, end_{};
};

// Starts argv[0] with the arguments; a program that cannot be started is a
// failure of the test, named with the system's reason.
std::unique_ptr<Child> Spawn(const std::vector<std::string>& argv, const SpawnOptions& opt);

}  // namespace qz::proc
