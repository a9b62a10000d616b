// QZPLAYER, the sysop's player editor: shows and edits the players of the
// game in the current directory.
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "player/qzplayer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = qz::ProgramArguments(argc, argv);
  return qz::QzplayerOnThisMachine(args);
}
