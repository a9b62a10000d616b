// QZPLAYER: the sysop's player editor, for the command line and a board's
// scripts. It shows a player as QZVIEW does, sets a password, frees a
// prisoner, deletes a player, cleans out the long absent and sets the fields
// the programs give a meaning and a range. Every change reads and writes
// whole records through the platform's files and says on standard error,
// with a time stamp, what it changed; a password is never shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qz {

// Exit statuses besides 0, the run-time errors and 128+N for a signal.
inline constexpr int kPlayerStatusUsage = 1;     // the arguments are not understood
inline constexpr int kPlayerStatusBadDate = 6;   // the clock's date cannot be counted
inline constexpr int kPlayerStatusNoPlayer = 7;  // no such player, or the name is ambiguous
inline constexpr int kPlayerStatusRefused = 8;   // the change is refused; nothing changed
inline constexpr int kPlayerStatusBusy = 26;     // another run holds the game (node or run lock)

enum class PlayerCommandKind { Show, Password, Free, Delete, Cleanup, Set, Fields };

struct PlayerCommand {
  PlayerCommandKind Kind = PlayerCommandKind::Show;
  std::string Player;                                         // NAME or SLOT
  bool Json = false;                                          // show --json
  bool FromStdin = false;                                     // password --stdin
  int32_t AbsentDays = 0;                                     // cleanup --absent DAYS
  bool DryRun = false;                                        // cleanup --dry-run
  std::vector<std::pair<std::string, std::string>> Settings;  // set: FIELD VALUE pairs
  std::string Error;  // not empty: the arguments are not understood
};

PlayerCommand ParsePlayerCommand(std::span<const std::string> args);

// The text QZPLAYER prints for --help, -h, -? and /?.
std::string_view QzplayerUsage();

// Where a password comes from besides --stdin's line.
struct PlayerInput {
  // The next line of standard input, without its line end; nullopt at its end.
  std::function<std::optional<std::string>()> StandardInputLine;
  // Standard input is a terminal: the password is asked for there, twice,
  // without echo, through the platform's keys and screen.
  bool KeysFromTerminal = false;
};

struct PlayerRunResult {
  int Status = 0;
  std::string Out;  // standard output, UTF-8
  std::string Err;  // standard error: the changes with their time stamps, or why it stopped
};

// The whole program on a platform, given its arguments (the usage request
// already answered).
PlayerRunResult RunQzplayer(Platform& p, std::span<const std::string> args,
                            const PlayerInput& input);

// Whether the command reads a password at the terminal (so the program sets
// the terminal up for keys without echo).
bool AsksAtTerminal(const PlayerCommand& c);

// main: the usage request, then the run on this machine's files, clock and
// standard streams; gives the exit status.
int QzplayerOnThisMachine(std::span<const std::string> args);

}  // namespace qz
