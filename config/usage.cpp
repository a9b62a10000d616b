// The text QZCONFIG prints for --help, -h, -? and /?.
#include "config/config_editor.h"

namespace qz {

// The view refers to a string literal, which lives as long as the program, so a caller may keep it
// without copying. The adjacent literals join into one text that already ends in a line break; a
// printer need not add another.
std::string_view QzconfigUsage() {
  return "Usage: QZCONFIG\n"
         "Edits QZCONFIG.DAT, the settings of the Krathmor II game in the current\n"
         "directory, on a full-screen menu. After a save it creates every missing data\n"
         "file; with \"Reset and Create New Game\" armed it starts a new game. Esc, Enter\n"
         "on Exit, then N leaves without saving; so does Ctrl-C. It takes no arguments.\n"
         "  --help, -h, -?, /?  this text; --version  the version; neither touches a file\n"
         "Exit statuses: 0 done; 1 the keyboard input ended; 26 another run on this\n"
         "machine holds the game; 64 the terminal cannot show the menu; 128+n a signal\n"
         "(130 Ctrl-C); other codes a run-time error; see QZCONFIG(1).\n";
}

}  // namespace qz
