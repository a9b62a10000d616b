// QZCONFIG: the sysop's configuration editor, the data-file step that runs
// after a save (new game files, the sysop's account), and the closing check
// for the game's own files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gamedata/config_file.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "transaction/transaction.h"

namespace qz {

// How far a run has come; the report of an early end says what was kept.
enum class ConfigStage : uint8_t {
  Editing,        // menu and save question: nothing written but a defaults file
  CreatingFiles,  // the save: QZCONFIG.DAT and the data files, one transaction
  CheckingFiles,  // all writing done; the closing check of the game's files
};

// The run-wide state of one QZCONFIG run.
struct ConfigRun {
  GameConfig Config;
  bool NewGameArmed = false;
  int MenuSelection = 1;  // 1 to 14
  ConfigStage Stage = ConfigStage::Editing;
  bool Saved = false;  // the sysop answered the save question with Y
  // Lines for standard error that do not end the run (a snapshot that
  // failed), each with its line end.
  std::string Warnings;
  // The run's files: the save of the settings and the data files made after
  // it are one transaction, committed when the last file is made.
  TransactionFiles* Tx = nullptr;
  SettleReport Settled;  // what the run found of an interrupted one
};

inline constexpr int kMenuRows = 14;
inline constexpr int kExitRow = 14;
inline constexpr int kResetRow = 10;

// The maker's two lines under the menu box.
inline constexpr std::string_view kMenuNoticeLine1 = "Krathmor II settings, kept in QZCONFIG.DAT";
inline constexpr std::string_view kMenuNoticeLine2 = "Run QZCONFIG in the game's directory";

// The text of --help, -h, -? and /?; the exit statuses in brief.
std::string_view QzconfigUsage();

// The whole program: start-up, the menu, the save question, the data files
// after a save, the required files check. A failure raises a RunEnd.
void RunConfigEditor(Platform& p, ConfigRun& run);

// QZCONFIG on a platform: the editor run to its end (RunUntilEnd's rule),
// then the report line of that end and its exit status. It takes no
// arguments beyond the usage request main answers.
ProgramResult RunQzconfigProgram(Platform& p, std::span<const std::string> args);

// One menu row (1 to 14) at the cursor, highlighted when row ==
// run.MenuSelection, then a line end. `value` is the row's value text (for
// row 10 not armed: "No").
void DrawMenuRow(Platform& p, const ConfigRun& run, std::string_view label, std::string_view value,
                 int row);
// The value text a row shows for the settings in hand: a number row its
// number in decimal, a toggle row one of its two texts ("" outside 1 to 14).
std::string MenuValueText(const ConfigRun& run, int row);
// All fourteen rows in the menu's text window.
void DrawMenu(Platform& p, const ConfigRun& run);

// ---- Input rules of the prompts (pure; applied to the line as typed).
// Number rule with the row's after-step.
int16_t ApplyNumberRule(std::string_view line, int16_t old, int16_t low, int16_t high);
// Upper-cased; replaces the field when longer than 4 characters, cut to width.
std::string ApplyTextRule(std::string_view line, const std::string& old, size_t width);
// Upper-cased; replaces when not empty and not starting with a blank; 8 kept.
std::string ApplyMapRule(std::string_view line, const std::string& old);
// Upper-cased; longer than 4 characters replaces (30 kept), otherwise "NONE".
std::string ApplyPathRule(std::string_view line);

// ---- The data files of a new game, in the order they are handled.
struct GameFileEntry {
  std::string_view Name;
  std::string_view Label;  // 31 characters
};
inline constexpr size_t kGameFileCount = 13;
extern const std::array<GameFileEntry, kGameFileCount> kGameFiles;

inline constexpr std::string_view kResetBanner = "           !!! NEW GAME BEING RESET NOW !!!";
inline constexpr std::string_view kResetNotice = "[[ This Game of Krathmor has been Reset ]]";

// Creates every missing data file with new-game content; when armed, deletes
// SHIP.QZ and recreates all of them, with the reset notice in the news log.
// USERFILE.QZ, whenever it is made, gets the sysop's account (password asked
// twice, without echo). Each file is written whole beside the old one and put
// in its place by one rename. Writes into the current text window.
void CreateGameFiles(Platform& p, bool newGameArmed, const GameConfig& config);

// ---- The game's own files, which nothing here creates.
struct RequiredFile {
  std::string Name;
  std::string Description;
};
std::array<RequiredFile, 17> RequiredFiles(std::string_view mapBaseName);
// Writes the report of the check; never changes a file.
void CheckRequiredFiles(Platform& p, std::string_view mapBaseName);
// Writes the warning line when the file is missing; gives true then.
bool CheckRequiredFile(Platform& p, std::string_view name, std::string_view description);

// ---- The one line main prints when a run ends early ("" for none).
std::string RunEndReportLine(const RunEnd& end, ConfigStage stage);

}  // namespace qz
