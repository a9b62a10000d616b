// QZCONFIG: the sysop's configuration program.
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "platform/command_line.h"
#include "platform/program.h"

// Hands the command line, the usage text and RunQzconfigProgram to RunOnThisMachine and gives what
// that returns as the process exit status.
int main(int argc, char** argv) {
  const std::vector<std::string> args = qz::ProgramArguments(argc, argv);
  return qz::RunOnThisMachine(args, "QZCONFIG", qz::QzconfigUsage(), /*ignoreInterruptKeys=*/false,
                              qz::RunQzconfigProgram, /*wholeScreen=*/true);
}
