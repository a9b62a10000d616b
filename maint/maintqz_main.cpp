// MAINTQZ, the maintenance program: run before every game. Its exit status
// is the halt code (0 after a complete run) or the run-time error code.
#include <string>
#include <vector>

#include "maint/driver.h"
#include "platform/command_line.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = qz::ProgramArguments(argc, argv);
  return qz::RunOnThisMachine(args, "MAINTQZ", qz::MaintqzUsage(), /*ignoreInterruptKeys=*/true,
                              qz::RunMaintProgram);
}
