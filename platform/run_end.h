// How a run ends early: one mechanism for every program.
//
// A halt code, a run-time error, the end of the keyboard input or a
// terminating signal is raised where it happens by throwing a RunEnd, and is
// caught and reported in exactly one place: the program's main (through the
// maintenance program's exit report, or the one-line run-time error report
// of the other two programs). Nothing catches a RunEnd on the way up, so no
// step carries on behind a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// Where a run-time error happened. For file failures the two numbers are
// documented in platform/errors.h: Segment = file code * 256 + operation,
// Offset = record number (low 16 bits). 0:0 when there is no place.
struct ErrorPlace {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

enum class EndKind : uint8_t {
  Halt,          // a HaltCode; 0 is a complete run
  RunTimeError,  // a RunTimeErrorCode with its ErrorPlace
  InputEnded,    // the keyboard input ended while a program waited for a key
  Signalled,     // SIGTERM or SIGHUP asked the program to stop
};

struct RunEnd {
  EndKind Kind = EndKind::Halt;
  uint16_t Code = 0;   // halt code, run-time error code, or signal number
  ErrorPlace Place{};  // run-time errors only
  // Extra words for the sysop, never shown in place of a fixed message. For
  // a run-time error of a file: the file's name as the program spells it.
  std::string Detail;
  // Run-time errors: what could not be done ("cannot open for writing") and
  // the system's own reason ("Permission denied").
  std::string Action{};
  std::string Reason{};
};

// Exit status a RunEnd gives the process.
int ExitStatusOf(const RunEnd& end);

// The one-line report of a run-time error of the programs that have no exit
// report of their own: "Runtime error 100 at 0F03:0062." (code in decimal,
// the place as two 4-digit upper-case hexadecimal numbers). Empty for an end
// that is not a run-time error.
std::string RunTimeErrorReportLine(const RunEnd& end);

// The line a run-time error writes to standard error, beside the report on
// the screen: the program, the file, the operation, the system's reason,
// then the code and place, e.g.
//   MAINTQZ: SHIP.QZ: cannot open for writing: Permission denied (run-time error 5 at 0D01:0000)
// Parts the end does not hold are left out. Empty for an end that is not a
// run-time error.
std::string RunTimeErrorStandardErrorLine(std::string_view program, const RunEnd& end);

// `detail` is the halt's line on standard error, after the program's name:
// the file or setting and the cause ("QZCONFIG.DAT: not found").
[[noreturn]] void RaiseHalt(uint16_t code, std::string detail = {});
[[noreturn]] void RaiseRunTimeError(uint16_t code, ErrorPlace place = {}, std::string detail = {},
                                    std::string action = {}, std::string reason = {});

}  // namespace qz
