// QZCONV: converts the game in the current directory from version .996 to
// version .997. Exit status 0 when the conversion completes, otherwise the
// run-time error code, reported in one line below the program's output.
#include <string>
#include <vector>

#include "convert/convert_game.h"
#include "platform/command_line.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = qz::ProgramArguments(argc, argv);
  return qz::RunOnThisMachine(args, "QZCONV", qz::QzconvUsage(), /*ignoreInterruptKeys=*/false,
                              qz::RunQzconvProgram);
}
