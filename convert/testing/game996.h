// A game directory of version .996 for the converter's tests, in which every
// byte of every record holds a value that tells where it came from, and the
// .997 images those files must become, worked out here from the layout
// tables independently of the converter's own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/test_platform.h"

namespace qz::testing996 {

inline constexpr size_t kOldBase = 54, kNewBase = 55, kBases = 31;
inline constexpr size_t kOldPlayer = 216, kNewPlayer = 211, kPlayers = 101;
inline constexpr size_t kOldFame = 972, kNewFame = 1022;
inline constexpr uint32_t kFreeSlot = 7;

// A field carried over: its offset in the old record, in the new one, and
// its length. For a text the length is its N: a length byte and N bytes.
struct Carry {
  size_t Old, New, Len;
};

// The players' fields as the .996 and .997 layouts place them.
const std::vector<Carry>& PlayerNumbers();  // everything but the texts
const std::vector<Carry>& PlayerTexts();

// The .996 files: record images and whole files.
std::string OldPlayer(uint32_t slot);  // 216 bytes; slot 7 has an empty Name
std::string OldBase(uint32_t record);  // 54 bytes
std::string OldFame();                 // 972 bytes
std::string OldUserFile();
std::string OldBasesFile();

// What the converted files must hold.
std::string ExpectedPlayer(uint32_t slot);  // 211 bytes; slot 0 all zero
std::string ExpectedUserFile();
std::string ExpectedBasesFile();
std::string ExpectedFameFile();

// Writes BASES.QZ, USERFILE.QZ and FAME.QZ of version .996, a NUKEM.QZ
// with thumpers, a SHIP.QZ, and TEAMS.QZ and PRISON.QZ, which the
// conversion must not touch.
void WriteGame996(const TestPlatform& tp);
// The same files into an existing directory (qz-sample-game --v996).
void WriteGame996(const std::filesystem::path& dir);

// Every file of the game, name -> content (TestPlatform::Contents).
std::map<std::string, std::string> Snapshot(const TestPlatform& tp);

// Empty when bytes is a freshly placed NUKEM.QZ (80 bytes, record 0 State 4
// at X 1..24, Y 1..29, Level 1..4, records 1 to 19 zero); else what is wrong.
std::string FreshNukemProblem(const std::string& bytes);

}  // namespace qz::testing996
