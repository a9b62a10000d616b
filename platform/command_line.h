// The arguments every program answers without touching the game: a request
// for its usage text or for its version.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

enum class UsageRequest { None, Help, Version };

// The program's arguments after its name, as UTF-8: main's own on POSIX; on
// Windows the wide command line, so that a character outside the console's
// code page reaches the program as it was typed (main's would hold a '?').
std::vector<std::string> ProgramArguments(int argc, char** argv);

// A first argument of exactly "--help", "-h", "-?" or "/?" asks for the usage
// text; "--version" for the version. Anything else (or no argument) is None.
UsageRequest UsageRequestOf(std::span<const std::string> args);

// "NAME (Krathmor II sysop utilities) 1.0.0": the program's name and the
// project's version, set once in CMake.
std::string VersionLine(std::string_view program);

// Answers a usage or version request on standard output before the program
// touches anything: gives the exit status (0; 1 when the text could not be
// written), or nothing when the arguments ask for neither.
std::optional<int> AnswerUsageRequest(std::span<const std::string> args, std::string_view program,
                                      std::string_view usageText);

}  // namespace qz
