// The maintenance run from start to end: the start-up checks, the per-play
// step, the daily steps when they are due, and the end of a complete run.
#pragma once

#include <span>
#include <string>

#include "maint/run_state.h"
#include "platform/program.h"

namespace qz {

// The banner's three notice lines, the headings typed on the screen and the
// news-log lines of a daily run.
inline constexpr std::string_view kNoticeLine1 = " Krathmor II Maintenance Program";
inline constexpr std::string_view kNoticeLine2 = " For the sysop's utilities of Krathmor II";
inline constexpr std::string_view kNoticeLine3 = " Run this program in the game's directory";
inline constexpr std::string_view kPerPlayHeading =
    "  [[ Initiating Per Play Maintenance for Krathmor II ]]";
inline constexpr std::string_view kCompleteHeading =
    " [[ Maintenance Complete - Krathmor Can Be Played ]]";
std::string DailyHeading(const Calendar& cal);  // "  [[ Daily Maintenance for ... ]]"
// The name of the day's transaction: "the daily maintenance of " + the long date.
std::string DayLabel(const Calendar& cal);

// The text of --help, -h, -? and /?; the exit statuses in brief.
std::string_view MaintqzUsage();

// Runs the whole maintenance and ends it: a complete run raises halt 0, every
// other end its halt code or run-time error. Never returns.
[[noreturn]] void RunMaintenance(MaintRun& run);

// MAINTQZ on a platform: the run, then its exit report (the lock released
// as the rules say) and the text for standard error. What main, the tests
// and the tools run.
ProgramResult RunMaintProgram(Platform& p, std::span<const std::string> args);
// Its two halves, for a caller that looks at the run's state in between.
// The run to its end (RunUntilEnd's rule), the player file closed after it
// (quietly, when unwinding).
RunEnd RunMaintenanceToEnd(MaintRun& run);
// The exit report of that end: the end, the status and the text for standard
// error (both for the failure to release the lock, when that failed).
ProgramResult ReportMaintenanceEnd(MaintRun& run, const RunEnd& end);

// Start-up, steps 3 to 14: configuration, node lock, map check, banner,
// player file, clock, highest slot, day decision and the daily banner lines.
void StartMaintenance(MaintRun& run);
// The state the world steps start from: the player file open, the clock
// read with its date texts, and the highest slot found. Start-up ends with
// it; a test of a single step starts with it.
void PrepareForSteps(MaintRun& run);
// The per-play world step, every run: the thumpers and Nukem.
void PerPlayStep(MaintRun& run);
// Flushes the news log's opening lines and begins the day's transaction.
void BeginTheDay(MaintRun& run);
// The daily steps, from the heading to the closing lines of the news log.
void DailyMaintenance(MaintRun& run);
// Closes the player file, types the closing heading, stamps the day, commits
// the day's transaction, pauses, clears the screen and raises halt 0.
[[noreturn]] void FinishCompleteRun(MaintRun& run);

// Halt 19 (with its screen lines) for a missing level file, 30 for one of
// more than kMapSizeLimit blocks; level 1 first, size included.
void CheckMapFiles(MaintRun& run);

// Sets HighestPlayerSlot from the open player file: slots 100 down to 1, the
// first in use; 1 when none is.
void FindHighestPlayerSlot(MaintRun& run);

// The daily step "Cutting Back The Frontier Log".
void TrimFrontierLog(MaintRun& run);

// The file made and deleted to learn that the directory takes a new one.
inline constexpr std::string_view kDailyProbeFile = "MAINTQZ.$$$";

// Before the daily run's opening lines, and before SHIP.QZ is made when it
// is missing: every data file the steps write opens for writing, and the
// directory takes a new file for the day's journal and the trim's new log
// (one is made and deleted). Raises the run-time error that the step would have met,
// before anything in the game has changed.
void CheckDailyRunCanFinish(MaintRun& run);

}  // namespace qz
