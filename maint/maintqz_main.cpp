// MAINTQZ, the maintenance program: run before every game. Its exit status
// is the halt code (0 after a complete run) or the run-time error code.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "gamedata/exit_report.h"
#include "maint/driver.h"
#include "platform/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before the terminal is set up or the game directory looked at.
  if (auto status = qz::AnswerUsageRequest(args, "MAINTQZ", qz::MaintqzUsage())) return *status;

  int status = 0;
  std::string standardError;
  {
    qz::RealPlatform real(/*ignoreInterruptKeys=*/true);
    qz::Platform& p = real.Get();
    qz::MaintRun run(p);
    run.Args = args;

    qz::RunEnd end;
    try {
      qz::RunMaintenance(run);
    } catch (const qz::RunEnd& e) {
      end = e;
    } catch (const std::bad_alloc&) {
      end = qz::RunEnd{qz::EndKind::RunTimeError, qz::kErrHeapOverflow, {}, {}, {}, "out of memory"};
    } catch (const std::exception& e) {
      // A fault of the program itself: still reported, and the lock released.
      end = qz::RunEnd{qz::EndKind::RunTimeError, qz::kErrRange, {}, e.what(), {}, "a fault of the program"};
    }
    // The player file is closed before the report (quietly, when unwinding).
    run.Players.reset();
    qz::RunEnd reported;
    status = qz::ExitReport(p, end, run.Lock, &reported);
    standardError = qz::MaintqzStandardErrorText(p, reported);
  }
  // Below the finished screen, once the terminal is put back.
  if (!standardError.empty()) {
    std::fputs(standardError.c_str(), stderr);
    std::fflush(stderr);
  }
  return status;
}
