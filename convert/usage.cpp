// The text QZCONV prints for --help, -h, -? and /?.
#include "convert/convert_game.h"

namespace qz {

// The view points to a string literal, which lives as long as the program, so callers may keep it.
// The pieces join into one text; a line break is printed only where a piece ends in a newline
// escape.
std::string_view QzconvUsage() {
  return "Usage: QZCONV\n"
         "Converts the Krathmor II game in the current directory from version .996 to\n"
         ".997 in place: BASES.QZ, USERFILE.QZ and FAME.QZ are rewritten, NUKEM.QZ is made\n"
         "afresh and SHIP.QZ is deleted. A game already converted is left as it is.\n"
         "It takes no arguments.\n"
         "  --help, -h, -?, /?  this text; --version  the version; neither touches a file\n"
         "Exit statuses: 0 converted, or nothing needed converting; 26 another run on\n"
         "this machine holds the game; 128+n a signal; other codes a run-time error (2 a\n"
         "file is missing, 100 a file of neither layout); see QZCONV(1).\n";
}

}  // namespace qz
