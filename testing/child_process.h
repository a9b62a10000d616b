// Running a program from tests as a child process, the one way the tests do
// it: in a chosen directory, its input from the null device or a pipe, its
// output in a log file (standard error with it or in a file of its own),
// extra environment variables, and a bounded wait that kills a child which
// overruns. Test support only.
//
// This header is the part both machines share: the options, the outcome,
// reading and comparing files, and the runs built on a Child. The Child
// itself and Spawn are the machine's own: child_process_posix.h (fork and
// exec; also pseudo-terminals, a file-size limit, a fixed date through
// libfaketime and the ordinary user) or child_process_windows.h
// (CreateProcessW; none of those four, which Windows does not have).
#pragma once

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qz::proc {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every regular file of a directory, by name, with its bytes.
using Snapshot = std::map<std::string, std::string>;
inline Snapshot Snap(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) s[e.path().filename().string()] = ReadAll(e.path());
  return s;
}
// Names whose content differs between two snapshots (added, removed or changed).
inline std::vector<std::string> Changed(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names.push_back(name);
  return names;
}

// What the file name of a built program ends with on this machine.
#ifdef _WIN32
inline constexpr std::string_view kProgramSuffix = ".exe";
#else
inline constexpr std::string_view kProgramSuffix = "";
#endif

enum class Input : uint8_t {
  DevNull,  // the null device (/dev/null, NUL)
  Pipe,     // a pipe: Child::Send, Child::CloseInput
#ifndef _WIN32
  Pty,  // a pseudo-terminal of 80 by 25, also the output
#endif
};

struct SpawnOptions {
  fs::path dir;  // the child's current directory
  fs::path log;  // stdout and stderr (not with Input::Pty, nor with a limit)
  Input input = Input::DevNull;
#ifndef _WIN32
  // RLIMIT_FSIZE in bytes; 0 for none. The limit holds for every file the
  // child writes, so its output then goes to a pipe read here.
  rlim_t fileSizeLimit = 0;
  // "YYYY-MM-DD hh:mm:ss", local time: the program starts at that date and
  // time, its clock running on from there, with libfaketime preloaded into
  // it (FAKETIME="@..."); empty for the real clock.
  std::string fakeTime = {};
  // When the tests run as root: the child becomes the ordinary user and
  // group 65534 (as BecomeOrdinaryUser does) before it starts the program,
  // as the board's own user would run it.
  bool asOrdinaryUser = false;
#endif
  // Standard error to this file of its own (not with Input::Pty); empty:
  // with standard output.
  fs::path errLog{};
  // Variables ("NAME=value") set in the child's environment beside this
  // process's own. On POSIX with Input::Pty, TERM=xterm and LC_ALL=C.UTF-8
  // unless given here.
  std::vector<std::string> env{};
#ifndef _WIN32
  // The program's clocks run this many times as fast (libfaketime's rate,
  // from fakeTime or from now), and its pauses take that much less time: for
  // a run whose pauses the test does not measure. 1 for the real pace.
  unsigned clockSpeed = 1;
#endif
  // The size of the terminal of Input::Pty (POSIX) when the program starts.
  int terminalColumns = 80, terminalRows = 25;
};

// How a child ended.
//
// On Windows there are no signals: a program that crashes ends with the
// exception's code as its exit code (0xC0000005 for an access violation),
// and that is `exited`, with the code in `status` as a signed number
// (0xC0000005 reads -1073741819). Only a child that Finish ended for
// overrunning is not `exited`; `signal` stays 0.
struct Outcome {
  bool finished = false;  // ended within the time allowed (else killed)
  bool exited = false;    // ended by exit, not by a signal
  int status = -1;        // exit status, when exited
  int signal = 0;         // the killing signal, when not exited
  std::string output;
};

}  // namespace qz::proc

// The machine's Child (one child process: Started, Pid, Send, CloseInput,
// Output, Poll, Finish, StartTime, EndTime) and Spawn(argv, options), which
// starts argv[0], a path to the program, with the arguments argv[1...].
#ifdef _WIN32
#include "testing/child_process_windows.h"
#else
#include "testing/child_process_posix.h"
#endif

namespace qz::proc {

// Runs to the end, at most `timeout`.
inline Outcome RunProgram(const std::vector<std::string>& argv, const SpawnOptions& opt,
                          milliseconds timeout = milliseconds(20000)) {
  auto c = Spawn(argv, opt);
  return c->Finish(timeout);
}

// Polls `cond` every 2 ms for at most `timeout`; true when it became true.
inline bool WaitFor(const std::function<bool()>& cond, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return cond();
}

}  // namespace qz::proc
