// QZPLAYER, the sysop's player editor: shows and edits the players of the
// game in the current directory.
#include <string>
#include <vector>

#include "player/qzplayer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qz::QzplayerOnThisMachine(args);
}
