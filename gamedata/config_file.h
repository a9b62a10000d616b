// QZCONFIG.DAT: the fourteen-line settings file shared by the three programs
// and the game, its defaults, its writer and its two readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/text.h"

namespace qz {

inline constexpr std::string_view kConfigFileName = "QZCONFIG.DAT";

// One line of QZCONFIG.DAT: its number, the setting it holds, and how many of
// its characters each program takes: Kept, what the configuration program
// keeps and writes (0 for a number); Read, what the maintenance program reads
// of it. The one table of the file's lines: the reader, the writer, the
// editor and QZVIEW take their line numbers and widths from here.
struct ConfigLineFormat {
  int Number = 0;
  std::string_view Field;
  size_t Kept = 0;
  size_t Read = 0;
};
inline constexpr ConfigLineFormat kConfigVideoOutput{1, "VideoOutput", 1, 10};
inline constexpr ConfigLineFormat kConfigHoursBetweenCalls{2, "HoursBetweenCalls", 0, 10};
inline constexpr ConfigLineFormat kConfigSysopHandle{3, "SysopHandle", 20, 20};
inline constexpr ConfigLineFormat kConfigComplexName{4, "ComplexName", 20, 20};
inline constexpr ConfigLineFormat kConfigMinutesPerPlayer{5, "MinutesPerPlayer", 0, 10};
inline constexpr ConfigLineFormat kConfigMapBaseName{6, "MapBaseName", 8, 8};
inline constexpr ConfigLineFormat kConfigCombatDelay{7, "CombatDelay", 0, 10};
inline constexpr ConfigLineFormat kConfigFossilDriver{8, "FossilDriver", 1, 10};
inline constexpr ConfigLineFormat kConfigMultiNode{9, "MultiNode", 1, 10};
inline constexpr ConfigLineFormat kConfigSysopRealName{10, "SysopRealName", 20, 20};
inline constexpr ConfigLineFormat kConfigReservedLine11{11, "ReservedLine11", 80, 80};
inline constexpr ConfigLineFormat kConfigReservedLine12{12, "ReservedLine12", 80, 20};
inline constexpr ConfigLineFormat kConfigColorTopTenPath{13, "ColorTopTenPath", 30, 80};
inline constexpr ConfigLineFormat kConfigAsciiTopTenPath{14, "AsciiTopTenPath", 30, 80};
inline constexpr int kConfigLineCount = 14;
// A file of an older version ends after line 10.
inline constexpr int kConfigOldLineCount = 10;

// The settings as the configuration program holds them: the three character
// lines as their first character (0 when the line was missing or empty), the
// number lines as 16-bit values, the texts cut to their widths.
struct GameConfig {
  char VideoOutput = 'D';                       // line 1
  int16_t HoursBetweenCalls = 4;                // line 2
  std::string SysopHandle = "ZZEXON";           // line 3, 20
  std::string ComplexName = "ZZEXLIA";          // line 4, 20
  int16_t MinutesPerPlayer = 30;                // line 5
  std::string MapBaseName = "ZAVERUS";          // line 6, 8
  int16_t CombatDelay = 32;                     // line 7
  char FossilDriver = 'N';                      // line 8
  char MultiNode = 'N';                         // line 9
  std::string SysopRealName = "SYSOP";          // line 10, 20
  std::string ReservedLine11 = "UNKNOWN";       // line 11, 80
  std::string ReservedLine12 = "0";             // line 12, 80
  std::string ColorTopTenPath = "TOPTENC.BUL";  // line 13, 30
  std::string AsciiTopTenPath = "TOPTENA.BUL";  // line 14, 30
};

// The settings as the maintenance program holds them.
struct MaintConfig {
  bool DirectVideo = true;
  int16_t HoursBetweenCalls = 0;
  std::string SysopHandle, ComplexName;  // up to 20
  int16_t MinutesPerPlayer = 0;
  std::string MapBaseName;  // up to 8
  uint8_t CombatDelay = 0;  // low 8 bits
  bool FossilDriver = false;
  bool MultiNode = false;
  std::string SysopRealName;                     // up to 20
  std::string ColorTopTenPath, AsciiTopTenPath;  // up to 80, upper-cased
};

// The number rule: optional leading blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits, and nothing after. nullopt when the
// text is not valid.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// UpperCaseText (a-z to A-Z only): platform/text.h.

void CreateDefaultConfig(Platform& p);
GameConfig LoadConfig(
    Platform& p);  // the configuration program's tolerant reader (106 on a bad number)
void SaveConfig(Platform& p, const GameConfig& config);  // replaces the file in one step

// The maintenance program's reading of the file: every line as a text, the
// number lines checked strictly. It stops at the file's absence or at the
// first number line (2, 5 or 7) that is not a number; the maintenance
// program turns those into its halts.
struct MaintConfigReading {
  MaintConfig Config;
  // FileExists is false: nothing there, or no readable regular file (Look
  // says which, and why).
  bool Missing = false;
  FileLook Look;
  bool VideoRead = false;     // line 1 was read: Config.DirectVideo holds
  int BadNumberLine = 0;      // the first number line that is not a number; 0: none
  std::string BadNumberText;  // that line as read (at most 10 characters)
};
MaintConfigReading ReadMaintConfig(Platform& p);
// The weather step's reader: line 6 (first 8 characters) when the file
// exists, nullopt when it does not.
std::optional<std::string> ReadMapBaseNameForWeather(Platform& p);

}  // namespace qz
