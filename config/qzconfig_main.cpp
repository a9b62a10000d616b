// QZCONFIG: the sysop's configuration program.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "platform/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before the terminal is set up or the game directory looked at.
  if (auto status = qz::AnswerUsageRequest(args, "QZCONFIG", qz::QzconfigUsage())) return *status;

  qz::ConfigRun run;
  std::optional<qz::RunEnd> ended;
  {
    try {
      qz::RealPlatform real(false);
      try {
        qz::RunConfigEditor(real.Get(), run);
      } catch (const qz::RunEnd& end) {
        ended = end;  // reported once the screen is finished, below
      } catch (const std::bad_alloc&) {
        qz::RunEnd end;
        end.Kind = qz::EndKind::RunTimeError;
        end.Code = qz::kErrHeapOverflow;
        end.Reason = "out of memory";
        ended = end;
      }
    } catch (const qz::RunEnd& end) {
      ended = end;  // the platform itself could not be set up
    }
  }
  if (!ended) return 0;
  const std::string line = qz::RunEndReportLine(*ended, run.Stage);
  if (!line.empty()) {
    std::fputs(line.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  if (const std::string err = qz::RunTimeErrorStandardErrorLine("QZCONFIG", *ended); !err.empty()) {
    std::fputs((err + "\n").c_str(), stderr);
    std::fflush(stderr);
  }
  return qz::ExitStatusOf(*ended);
}
