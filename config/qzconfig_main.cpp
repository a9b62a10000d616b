// QZCONFIG: the sysop's configuration program.
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "platform/program.h"

// Hands the arguments, without the program name, to the shared runner along with the usage text
// and RunQzconfigProgram.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qz::RunOnThisMachine(args, "QZCONFIG", qz::QzconfigUsage(), /*ignoreInterruptKeys=*/false,
                              qz::RunQzconfigProgram);
}
