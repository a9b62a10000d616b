// The text MAINTQZ prints for --help, -h, -? and /?.
#include "maint/driver.h"

namespace qz {

std::string_view MaintqzUsage() {
  // The view points at a string literal, so it stays valid for the whole run. AnswerUsageRequest
  // adds no line break to a usage text, so the last line brings its own. The switches named here
  // must match the ones UsageRequestOf compares.
  return "Usage: MAINTQZ [any-text [DEBUG]]\n"
         "Runs the Krathmor II maintenance in the game's directory, which is the current\n"
         "directory: the per-play step on every run, and the daily maintenance (news log,\n"
         "dead, bank, Hydrites, weather) on the first run of each day.\n"
         "  any-text   a first argument of any other text forces the daily maintenance,\n"
         "             even when it has already run today\n"
         "  DEBUG      as the second argument, exactly so: extra lines on the screen\n"
         "  --help, -h, -?, /?  this text; --version  the version; neither touches a file\n"
         "Exit statuses: 0 the game may be played; 1-30 a halt (2-5 may also be a file's\n"
         "run-time error); other codes a run-time error; 128+n a signal; see MAINTQZ(1).\n";
}

}  // namespace qz
