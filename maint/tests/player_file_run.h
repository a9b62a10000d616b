// A maintenance run on the player file alone, for the steps that walk the
// player slots (the dead sweep, the bank): USERFILE.QZ of 101 records written
// from `players`, a new-game INFORM.QZ, and readers of the bytes they leave.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/run_state.h"
#include "testing/test_platform.h"

namespace qz::testing_maint {

inline constexpr int16_t kToday = 1000;

// A run with a USERFILE.QZ of 101 records and a new-game INFORM.QZ.
class PlayerFileRun : public ::testing::Test {
 protected:
  PlayerFileRun() {
    run.Cal.Today = kToday;
    run.Cal.DateText = "3/5/90";
    run.Cal.TimeText = " 9:05";
    for (auto& r : players) r = NewGamePlayerRecord();
    InformRecord blank = NewGameInformRecord();
    std::string inform;
    for (uint32_t i = 0; i < kInformRecords; ++i) inform += Bytes(EncodeInformRecord(blank));
    tp.WriteFile("INFORM.QZ", inform);
  }

  template <size_t N>
  static std::string Bytes(const std::array<uint8_t, N>& a) {
    return std::string(a.begin(), a.end());
  }

  // Writes the slots and opens the file as the driver does.
  void Start(uint8_t highest) {
    std::string user;
    for (const auto& r : players) user += Bytes(EncodePlayerRecord(r));
    tp.WriteFile("USERFILE.QZ", user);
    before = user;
    run.HighestPlayerSlot = highest;
    run.Players = std::make_unique<RecordFile>(tp.Get().files, "USERFILE.QZ",
                                               static_cast<uint32_t>(kPlayerRecordSize));
  }

  std::string SlotBytes(const std::string& file, uint32_t slot) const {
    return file.substr(slot * kPlayerRecordSize, kPlayerRecordSize);
  }
  PlayerRecord OnDisk(uint32_t slot) const {
    std::string b = SlotBytes(tp.ReadFile("USERFILE.QZ"), slot);
    return DecodePlayerRecord(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  }
  bool Untouched(uint32_t slot) const {
    return SlotBytes(tp.ReadFile("USERFILE.QZ"), slot) == SlotBytes(before, slot);
  }
  InformRecord Notice(uint32_t slot) const {
    std::string b = tp.ReadFile("INFORM.QZ").substr(slot * kInformRecordSize, kInformRecordSize);
    return DecodeInformRecord(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  }
  void SetHeader(uint8_t next) {
    std::string inform = tp.ReadFile("INFORM.QZ");
    inform[42] = static_cast<char>(next);
    tp.WriteFile("INFORM.QZ", inform);
  }
  std::string Log() const { return tp.ReadFile("FRONTIER.QZ"); }

  TestPlatform tp;
  MaintRun run{tp.Get()};
  std::array<PlayerRecord, kPlayerRecords> players{};
  std::string before;
};

}  // namespace qz::testing_maint
