/*
 * Runs a program and turns whatever ended it into a value its main can report. RunUntilEnd maps
 * exceptions to a RunEnd, while RunOnThisMachine goes from the usage answer and the screen check
 * to the runner, then prints the result. Urgent lines share two unlocked variables: they collect
 * in `told` until writeAtOnce is set, and from then on go straight to standard error.
 */
#include "platform/program.h"

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/platform.h"

namespace qz {

namespace {
bool writeAtOnce = false;
std::string told;
}  // namespace

void TellStandardErrorNow(std::string_view text) {
  if (!writeAtOnce) {
    told.append(text);
    return;
  }
  // The length is passed along because a string_view need not end in a zero byte.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void TellStandardErrorAtOnce() { writeAtOnce = true; }

std::string TakeToldStandardError() { return std::exchange(told, std::string()); }

std::optional<RunEnd> RunUntilEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunEnd& end) {
    return end;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must stand before the general one,
    // which would otherwise report it as a program fault.
    return RunEnd{EndKind::RunTimeError, kErrHeapOverflow, {}, {}, {}, "out of memory"};
  } catch (const std::exception& e) {
    // A fault of the program itself: still reported, as a run-time error.
    return RunEnd{EndKind::RunTimeError,           kErrRange, {}, e.what(), {},
                  std::string(kProgramFaultReason)};
  }
  return std::nullopt;
}

bool IsProgramFault(const RunEnd& end) {
  // The reason is compared too, because an ordinary error 201 raised elsewhere has the same kind
  // and code.
  return end.Kind == EndKind::RunTimeError && end.Code == kErrRange &&
         end.Reason == kProgramFaultReason;
}

int RunOnThisMachine(std::span<const std::string> args, std::string_view program,
                     std::string_view usageText, bool ignoreInterruptKeys, ProgramRunner runner,
                     bool wholeScreen) {
  UseBinaryStandardStreams();
  if (auto status = AnswerUsageRequest(args, program, usageText)) return *status;
  if (wholeScreen) {
    if (const std::string missing = ScreenMissingOnOutput(); !missing.empty()) {
      WriteStandardStream(2, std::string(program) +
                                 ": the terminal cannot show the menu: " + missing +
                                 "; set TERM to the terminal's type (xterm, linux, vt100), or "
                                 "send the output to a file or a pipe. Nothing was changed.\n");
      return kStatusNoScreen;
    }
  }
  ProgramResult result;
  // Set before the runner starts, so that a line told while it waits is not held back.
  writeAtOnce = true;
  {
    RealPlatform real(ignoreInterruptKeys, wholeScreen);
    result = runner(real.Get(), args);
    // Leaving this scope finishes the screen and puts the terminal back, so
    // the report comes below the program's output.
  }
  if (!result.ReportLine.empty()) WriteStandardStream(1, result.ReportLine + "\n");
  if (!result.StandardError.empty()) WriteStandardStream(2, result.StandardError);
  return result.Status;
}

}  // namespace qz
