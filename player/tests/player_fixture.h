// A game for QZPLAYER's tests, on the maintenance tests' fixture (every data
// file of a new game, the maps, the configuration) dated 10 June 1992 (day
// 891), with players that show each edit: a sysop, a player whose every
// field is distinctive (also those only the game interprets), a prisoner in
// cell 2 (B), a free slot with leftovers, two slots whose names differ only
// in letter case, and a player in the highest slot.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "player/qzplayer.h"
#include "testing/fault_injection.h"
#include "testing/maint_fixture.h"

namespace qz::testing_player {

// 10 June 1992, a Wednesday, 09:05.
inline constexpr ClockReading kJune10 = {9, 5, 0, 0, 1992, 6, 10, 3};
inline constexpr int16_t kToday = 891;
inline constexpr std::string_view kStamp = "QZPLAYER 1992-06-10 09:05:00: ";

inline constexpr uint32_t kSysopSlot = 1, kVegaSlot = 2, kJailbirdSlot = 3, kFreeSlot = 4,
                          kJohnSlot = 6, kJohnLowerSlot = 7, kLastSlot = 9;
inline constexpr uint32_t kJailbirdCell = 2;
inline constexpr int16_t kJailbirdRelease = 895;

class PlayerTest : public testing_maint::MaintFixture {
 protected:
  PlayerTest() : MaintFixture(kJune10) {}

  void SetUp() override {
    WriteGame();
    for (uint32_t n = 0; n <= kLastPlayerSlot; ++n) players[n] = NewGamePlayerRecord();
    players[kSysopSlot] = SysopPlayerRecord("THE WARDEN", "ANNA SYSOP", "SECRET");
    players[kSysopSlot].SetLastPlayDay(kToday - 400);  // long away, but never cleaned out
    players[kVegaSlot] = Vega();
    players[kJailbirdSlot] = Jailbird();
    players[kFreeSlot].BankBalance = 777;  // a free slot with leftovers
    players[kJohnSlot] = Named("JOHN", kToday - 1);
    players[kJohnLowerSlot] = Named("john", kToday - 2);
    players[kLastSlot] = Named("LASTONE", kToday);
    WritePlayers();
    for (uint32_t n = 1; n <= kPrisonCells; ++n) cells[n] = NewGamePrisonCell(n);
    cells[kJailbirdCell].Prisoner.Set("JAILBIRD");
    cells[kJailbirdCell].ReleaseDay = kJailbirdRelease;
    WriteCells();
  }

  static PlayerRecord Named(std::string_view name, int16_t lastPlayed) {
    PlayerRecord r = NamedPlayer(name);
    r.SetLastPlayDay(lastPlayed);
    return r;
  }
  static PlayerRecord Vega() {
    PlayerRecord r = NewGamePlayerRecord();
    r.Name.Set("VEGA \x80OR");  // code page 437: "VEGA ÇOR"
    r.RealName.Set("Vega Cor");
    r.Password.Set("STARS");
    r.Level = 3;
    r.Race.Set("Xynthian");
    r.MapLevel = 2, r.MapX = 20, r.MapY = 25;
    r.EscapeSkill = 40;
    r.HitPoints = 35;
    r.SetLastPlayDay(kToday - 2);
    r.Weapon1 = 5, r.Ammo1 = 2, r.Rounds1 = 120;
    r.Weapon2 = 13, r.Ammo2 = 4, r.Rounds2 = 7;
    r.Armour = 4, r.ArmourHits = 55;
    r.Items = {30, 32, 0, 0, 0, 0, 0, 0, 0, 35};
    r.BankBalance = 20000;
    r.LoanBalance = 2500;
    r.LoanDay = kToday - 1;
    r.Attr63 = 0xA5, r.Attr112 = 0x5A, r.Attr165 = 0x33;
    r.DayMarks[1] = 0x1234, r.DayMarks[2] = -7;
    r.Attr153 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    r.Attr187[21] = 0x7E;
    r.Attr209 = -2;
    return r;
  }
  static PlayerRecord Jailbird() {
    PlayerRecord r = Named("JAILBIRD", kToday - 3);
    r.Level = 4;
    r.MapLevel = 7, r.MapX = testing_maint::kPrisonX, r.MapY = testing_maint::kPrisonY;
    r.InPrison = 1;
    r.Attr178[4] = 9;
    return r;
  }

  void WritePlayers() {
    std::string b;
    for (const auto& r : players) b += testing_maint::AsString(EncodePlayerRecord(r));
    tp.WriteFile(std::string(kUserFile), b);
  }
  void WriteCells() {
    std::string b(kPrisonCellSize, '\0');
    for (uint32_t n = 1; n <= kPrisonCells; ++n)
      b += testing_maint::AsString(EncodePrisonCell(cells[n]));
    tp.WriteFile(std::string(kPrisonFile), b);
  }
  // Every file of the game directory but the snapshots' folder.
  std::map<std::string, std::string> GameContents() const {
    std::map<std::string, std::string> files;
    for (auto& [name, bytes] : tp.Contents())
      if (!IsSnapshotName(name)) files.emplace(name, bytes);
    return files;
  }
  // The files the players and cells above give, in place of those on disk.
  std::map<std::string, std::string> Expected(const std::map<std::string, std::string>& before) {
    std::map<std::string, std::string> want = before;
    std::string users;
    for (const auto& r : players) users += testing_maint::AsString(EncodePlayerRecord(r));
    want[std::string(kUserFile)] = users;
    std::string prison(kPrisonCellSize, '\0');
    for (uint32_t n = 1; n <= kPrisonCells; ++n)
      prison += testing_maint::AsString(EncodePrisonCell(cells[n]));
    want[std::string(kPrisonFile)] = prison;
    return want;
  }

  // QZPLAYER in-process; `line` is what --stdin reads.
  PlayerRunResult Qzplayer(std::vector<std::string> args,
                           std::optional<std::string> line = std::nullopt,
                           bool keysFromTerminal = false) {
    PlayerInput input;
    bool given = false;
    input.StandardInputLine = [line, given]() mutable -> std::optional<std::string> {
      if (given) return std::nullopt;
      given = true;
      return line;
    };
    input.KeysFromTerminal = keysFromTerminal;
    return RunQzplayer(P(), args, input);
  }

  std::array<PlayerRecord, kPlayerRecords> players{};
  std::array<PrisonCell, kPrisonFileRecords> cells{};
};

}  // namespace qz::testing_player
