// MAINTQZ, the maintenance program: run before every game. Its exit status
// is the halt code (0 after a complete run) or the run-time error code.
#include <string>
#include <vector>

#include "maint/driver.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qz::RunOnThisMachine(args, "MAINTQZ", qz::MaintqzUsage(), /*ignoreInterruptKeys=*/true,
                              qz::RunMaintProgram);
}
