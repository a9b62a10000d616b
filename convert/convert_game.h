// QZCONV: upgrades the data files of a game of version .996 to the layout of
// version .997, in place, in the game directory.
//
// The run, in this order: BASES.QZ (54-byte records to 55), NUKEM.QZ (made
// afresh: the thumpers are gone and Nukem is placed anew), USERFILE.QZ (216
// to 211), SHIP.QZ (deleted; the maintenance program makes a new one) and
// FAME.QZ (972 to 1022 bytes).
//
// It looks before it changes anything. Each of BASES.QZ, USERFILE.QZ and
// FAME.QZ must have either its .996 size (then it is converted) or its .997
// size (then an earlier run that was interrupted has converted it already,
// and it is left as it is). A file that is missing or of any other size
// stops the run before any file is touched (run-time error 2 for a missing
// file, 100 for another size). A game whose three files are all .997
// already has nothing to convert: the run says so, changes nothing and ends
// as a success. NUKEM.QZ is made afresh
// and SHIP.QZ deleted on every run that converts at least one file, so a run
// after an interrupted one finishes the conversion, and a run after a
// completed one changes nothing.
//
// Each new file is written whole under a temporary name (NEWBASE.QZ,
// NEWUSER.QZ, NEWFAME.QZ, NUKEM.NEW) and renamed over the old one in one
// step: at every moment each name holds either the whole old or the whole
// new file, and no temporary file remains after a step.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/program.h"

namespace qz {

// The screen labels of the five steps.
inline constexpr std::string_view kBasesLabel = "Reading BASES.QZ     /  ";
inline constexpr std::string_view kNukemLabel = "Reading NUKEM.QZ     /  ";
inline constexpr std::string_view kUsersLabel = "Reading USERFILE.QZ  /  ";
inline constexpr std::string_view kShipLabel = "Reading SHIP.QZ      /  ";
inline constexpr std::string_view kFameLabel = "Reading FAME.QZ      /  ";

inline constexpr std::string_view kConvertTitle = "Krathmor II v.996 to v.997 Conversion Program";
inline constexpr std::string_view kConversionCompleted = "Conversion Completed.";
// In place of the spinner of a file an earlier run has converted.
inline constexpr std::string_view kAlreadyConverted = "Already in the .997 layout; left as it is.";
inline constexpr std::string_view kNothingToConvert =
    "BASES.QZ, USERFILE.QZ and FAME.QZ are already in the .997 layout.";
inline constexpr std::string_view kNothingChanged =
    "Nothing needed converting; no file was changed.";
inline constexpr std::string_view kNothingConverted = "Nothing was converted; no file was changed.";

// The temporary names of the new files.
inline constexpr std::string_view kNewBasesFile = "NEWBASE.QZ";
inline constexpr std::string_view kNewUsersFile = "NEWUSER.QZ";
inline constexpr std::string_view kNewFameFile = "NEWFAME.QZ";
inline constexpr std::string_view kNewNukemFile = "NUKEM.NEW";

// The text of --help, -h, -? and /?; the exit statuses in brief.
std::string_view QzconvUsage();

// The whole run. Returns when the conversion is complete, or when nothing
// needed converting (exit code 0); every other end is a RunEnd raised where
// it happens. Before the first file is converted it keeps the game as a
// snapshot (snapshot/snapshot.h); a snapshot that fails adds its line to
// `warnings` and the run goes on.
void ConvertGame(Platform& p, std::string* warnings = nullptr);

// QZCONV on a platform: the conversion run to its end (RunUntilEnd's rule),
// then the report line of that end and its exit status. It takes no
// arguments beyond the usage request main answers.
ProgramResult RunQzconvProgram(Platform& p, std::span<const std::string> args);

// The one line QZCONV prints when a run ends early (empty for a halt).
std::string QzconvReportLine(const RunEnd& end);

}  // namespace qz
