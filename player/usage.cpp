// The text QZPLAYER prints for --help, -h, -? and /?.
#include "player/qzplayer.h"

namespace qz {

// The view points at a string literal, which lives as long as the program, so callers may keep it
// and need not free it. The numbers in the text are written out by hand and not taken from the
// constants that the checks use. When a limit, a field rule or an exit status changes, the text
// has to be changed with it.
std::string_view QzplayerUsage() {
  // The compiler joins the adjacent literals into one, so each line needs its own \n. Descriptions
  // start after 26 columns: "  show PLAYER [--json]" takes 22 and four spaces follow. A longer
  // command pushes its description to the right, and the lines that continue it return to column
  // 26.
  return "Usage: QZPLAYER COMMAND ...\n"
         "Shows and edits the players of the Krathmor II game in the current directory.\n"
         "PLAYER is a slot number from 1 to 100, or a name (letter case ignored).\n"
         "  show PLAYER [--json]    what the player's record holds, as QZVIEW shows it\n"
         "                          (never the password); --json: QZVIEW's player object\n"
         "  password PLAYER [--stdin]  set the password: asked twice without echo at a\n"
         "                          terminal, or one line of standard input with --stdin;\n"
         "                          1 to 10 characters, stored in upper case\n"
         "  free PLAYER             the player's prison cell is due today: the game\n"
         "                          releases the player at the next call\n"
         "  delete PLAYER           free the slot as a new game leaves it, and the\n"
         "                          player's prison cell; never slot 1, the sysop's\n"
         "  cleanup --absent DAYS [--dry-run]  delete every player but slot 1 whose last\n"
         "                          visit is DAYS or more days ago; one line each\n"
         "  set PLAYER FIELD VALUE [FIELD VALUE ...]  set fields of the record, each\n"
         "                          value checked against its field's range or table\n"
         "  fields                  the fields set takes, their ranges and meanings\n"
         "  --help, -h, -?, /?  this text; --version  the version; neither touches a file\n"
         "A change takes the node lock (Multi-node) and the run lock, keeps the game as a\n"
         "\"player\" snapshot first (QZBACKUP restores it), is written as one transaction\n"
         "and is told on standard error with a time stamp; the news log is left alone.\n"
         "Exit statuses: 0 done; 1 arguments not understood; 6 the clock's date cannot be\n"
         "counted; 7 no such player, or a name in several slots; 8 the change is refused;\n"
         "26 another run holds the game; 2-203 a run-time error; 128+n a signal;\n"
         "see QZPLAYER(1).\n";
}

}  // namespace qz
