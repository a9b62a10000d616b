// One run of a program, from its start to the status it exits with: what
// each program's runner gives back, the one rule for what ends a run, and
// the main every program shares.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/run_end.h"

namespace qz {

struct Platform;

// How one run of a program ended, as its main reports it.
struct ProgramResult {
  int Status = 0;             // the process exit status
  std::optional<RunEnd> End;  // what ended the run; nullopt when the program returned
  // Written below the finished screen, once the terminal is put back: one
  // line for standard output (without its line end; QZCONFIG's and QZCONV's
  // report), and the text for standard error (with its line ends).
  std::string ReportLine;
  std::string StandardError;
};

// The reason a run-time error 201 gives when an exception of the program
// itself, not a RunEnd, reached the runner.
inline constexpr std::string_view kProgramFaultReason = "a fault of the program";

// Runs `body` and gives the end it raised: a RunEnd as thrown; running out of
// memory as run-time error 203; any other std::exception as run-time error
// 201 with its text as the detail and kProgramFaultReason as the reason.
// Nothing when `body` returned. Anything else passes through.
std::optional<RunEnd> RunUntilEnd(const std::function<void()>& body);

// True for the end RunUntilEnd makes of a std::exception that is not a RunEnd.
bool IsProgramFault(const RunEnd& end);

// A line for standard error that cannot wait for the end of the run (a run
// waiting for another): on the real machine (RunOnThisMachine) it is written
// at once; elsewhere (a test's run in-process) it is kept, and the runner
// puts it first in its ProgramResult::StandardError (TakeToldStandardError).
// `text` carries its line end.
void TellStandardErrorNow(std::string_view text);
// Makes TellStandardErrorNow write at once, as RunOnThisMachine does: for a
// program's own main on the real machine.
void TellStandardErrorAtOnce();
// What TellStandardErrorNow kept since the last call (empty on the real
// machine, where it was written already).
std::string TakeToldStandardError();

// A program's runner: the whole program on a platform, given its arguments.
using ProgramRunner = ProgramResult (*)(Platform& p, std::span<const std::string> args);

// The main of every program on the real machine. A request for the usage
// text or the version is answered first, before the terminal is set up or the
// game directory looked at. Otherwise the runner runs on the real platform;
// once the screen is finished and the terminal put back, the report line goes
// to standard output and the error text to standard error. Gives the exit
// status.
//
// A whole-screen program (QZCONFIG) refuses at once, touching nothing, when
// its output is a terminal that cannot show the screen (TERM unset, dumb, or
// without cursor addressing): one line on standard error says what is
// missing, and the status is kStatusNoScreen. Output to a file or a pipe
// runs as ever.
int RunOnThisMachine(std::span<const std::string> args, std::string_view program,
                     std::string_view usageText, bool ignoreInterruptKeys, ProgramRunner runner,
                     bool wholeScreen = false);

inline constexpr int kStatusNoScreen = 64;

}  // namespace qz
