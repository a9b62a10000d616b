// QZCONV: converts the game in the current directory from version .996 to
// version .997. Exit status 0 when the conversion completes, otherwise the
// run-time error code, reported in one line below the program's output.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert_game.h"
#include "platform/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before the terminal is set up or the game directory looked at.
  if (auto status = qz::AnswerUsageRequest(args, "QZCONV", qz::QzconvUsage())) return *status;

  std::optional<qz::RunEnd> ended;
  try {
    qz::RealPlatform real(false);
    try {
      qz::ConvertGame(real.Get());
    } catch (const qz::RunEnd& end) {
      ended = end;
    }
    // Leaving this scope finishes the screen and puts the terminal back, so
    // the report comes below the program's output.
  } catch (const qz::RunEnd& end) {
    ended = end;  // the terminal could not be set up
  }
  if (!ended) return 0;
  std::string line = qz::RunTimeErrorReportLine(*ended);
  if (ended->Kind == qz::EndKind::Signalled) {
    line = "QZCONV: stopped by signal " + std::to_string(ended->Code) +
           "; each file is either converted whole or left as it was, and running QZCONV again "
           "finishes the conversion.";
  }
  if (!line.empty()) {
    std::fputs(line.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  if (const std::string err = qz::RunTimeErrorStandardErrorLine("QZCONV", *ended); !err.empty()) {
    std::fputs((err + "\n").c_str(), stderr);
    std::fflush(stderr);
  }
  return qz::ExitStatusOf(*ended);
}
