// A small game with distinctive values for the tests of QZVIEW, on a
// TestPlatform whose files are seen through ReadOnlyFiles: players alive,
// dead, in prison and with loans, thumpers, cyclones, a wrapped inform ring,
// a radio message and a short news log, all on 10 June 1992 (day 891).
//
// Once a test has set the game up, the first load or run seals it: every
// file gets a fixed old modification time and its bytes and time are noted;
// at the end of the test each file must still have both, and no file may
// have come or gone.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gamedata/calendar.h"
#include "gamedata/config_file.h"
#include "gamedata/game_records.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "testing/test_platform.h"
#include "view/check.h"
#include "view/game_state.h"
#include "view/qzview.h"
#include "view/read_only_files.h"

namespace qz::testing_view {

// 10 June 1992, a Wednesday, 09:05.
inline constexpr ClockReading kJune10 = {9, 5, 0, 0, 1992, 6, 10, 3};
// Day numbers in the records share this scale: 889 is 8 June, 880 is 30 May, and the release day
// 892 is tomorrow.
inline constexpr int16_t kToday = 891;
inline constexpr uint8_t kPrisonX = 7, kPrisonY = 9;  // on level 3
// The hex escape ends at 80 because O is not a hex digit; a letter from A to F there would be
// taken into the escape.
inline const std::string kVega = "VEGA \x80OR";       // code page 437: "VEGA ÇOR"

// The length is passed explicitly, so zero bytes inside a record are kept instead of ending the
// string.
template <size_t N>
std::string AsString(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// Local time of a date, for file times.
inline time_t LocalTime(int year, int month, int day, int hour, int minute) {
  // tm_mon counts from 0, so June is 5, and tm_year counts from 1900. With tm_isdst at -1, mktime
  // works out itself whether summer time applies on that date.
  struct tm t {};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_isdst = -1;
  return ::mktime(&t);
}

// ASSERT_FALSE returns from this function only, so it has to return void, and the caller carries
// on after a failure.
inline void SetFileTime(const std::string& path, time_t when) {
  std::error_code ec;
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)), ec);
  ASSERT_FALSE(ec) << path << ": " << ec.message();
}

// MTime is useful only for comparison with another MTime, as the file clock's epoch is not fixed
// by the standard.
struct FileState {
  std::string Bytes;
  int64_t MTime = 0;  // the modification time, in the file clock's own ticks
  bool operator==(const FileState&) const = default;
};

class ViewTest : public ::testing::Test {
 public:
  explicit ViewTest(ClockReading start = kJune10)
      : tp(start), readOnly(*tp.files), p{readOnly, tp.clock, tp.random, tp.screen, tp.keys} {}

  void SetUp() override { WriteGame(); }

  // Checks both ways: the first loop finds lost or altered files, the second finds new ones. The
  // failures are non-fatal, so one run reports them all. A test that never loads or runs anything
  // has no seal and nothing to compare.
  void TearDown() override {
    if (!sealed_) return;
    const auto now = Snapshot();
    for (const auto& [name, state] : sealedFiles_) {
      auto it = now.find(name);
      if (it == now.end()) {
        ADD_FAILURE() << name << " is gone";
        continue;
      }
      EXPECT_EQ(it->second.Bytes, state.Bytes) << name << " changed";
      EXPECT_EQ(it->second.MTime, state.MTime) << name << "'s time changed";
    }
    for (const auto& [name, state] : now)
      if (!sealedFiles_.count(name)) ADD_FAILURE() << name << " appeared";
  }

  // ---- the game
  static std::vector<std::string> ConfigLines() {
    return {
        "D",          "4",       "THE WARDEN", "HYDRA HALL",        "30",  "KRATH", "40", "N", "Y",
        "ANNA SYSOP", "UNKNOWN", "0",          "C:\\BBS\\TOPC.BUL", "NONE"};
  }
  void WriteConfig(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    tp.WriteFile("QZCONFIG.DAT", text);
  }

  // Level n: terrain n + 1, code 1 along the outer ring; the prison on level 3.
  static std::string LevelBytes(int level) {
    // Terrain runs from 2 on level 1 to 6 on level 5, so it never equals the ring's code 1 and
    // each level can be told from the others.
    std::string b(kMapCells, static_cast<char>(level + 1));
    for (int y = 1; y <= kMapHeight; ++y)
      for (int x = 1; x <= kMapWidth; ++x)
        if (x == 1 || y == 1 || x == kMapWidth || y == kMapHeight) b[CellIndex(x, y)] = 1;
    // Set after the fill and the ring, so that neither overwrites it.
    if (level == 3) b[CellIndex(kPrisonX, kPrisonY)] = static_cast<char>(kPrisonCode);
    return b;
  }

  static PlayerRecord Sysop() {
    PlayerRecord r = SysopPlayerRecord("THE WARDEN", "ANNA SYSOP", "SECRET");
    r.Level = 9;
    r.SetLastPlayDay(kToday);
    r.BankBalance = 500000;
    return r;
  }
  static PlayerRecord Vega() {
    PlayerRecord r = NewGamePlayerRecord();
    r.Name.Set(kVega);
    r.RealName.Set("Vega Cor");
    r.Password.Set("STARS");
    r.Level = 6;
    r.Race.Set("Xynthian");
    r.MapLevel = 2, r.MapX = 20, r.MapY = 25;
    r.EscapeSkill = 40;
    r.HitPoints = 35;
    r.SetLastPlayDay(889);
    r.Weapon1 = 5, r.Ammo1 = 2, r.Rounds1 = 120;
    r.Weapon2 = 13, r.Ammo2 = 4, r.Rounds2 = 7;
    r.Armour = 4, r.ArmourHits = 55;
    // Seven empty slots lie between the second item and the last, so a reader that stops at the
    // first 0 misses item 35.
    r.Items = {30, 32, 0, 0, 0, 0, 0, 0, 0, 35};
    r.BankBalance = 123456;
    r.LoanBalance = 25000;
    r.LoanDay = 890;
    r.Attr63 = 0xA5;
    // A negative value shows whether the sign survives encoding and decoding.
    r.Attr209 = -2;
    r.Attr187[21] = 0x7E;
    return r;
  }
  static PlayerRecord DeadEye() {
    PlayerRecord r = NewGamePlayerRecord();
    r.Name.Set("DEAD EYE");
    r.Level = 2;
    r.Race.Set("Dygamorian");
    // Column 1 lies on the outer ring that LevelBytes draws.
    r.MapLevel = 4, r.MapX = 1, r.MapY = 30;
    r.HitPoints = -10;
    r.SetLastPlayDay(880);
    return r;
  }
  static PlayerRecord Jailbird() {
    PlayerRecord r = NewGamePlayerRecord();
    r.Name.Set("JAILBIRD");
    r.Level = 5;
    r.Race.Set("ZZilenian");
    // Level 7 is outside the five level files that WriteGame writes, while x and y are those of
    // the prison cell on level 3.
    r.MapLevel = 7, r.MapX = kPrisonX, r.MapY = kPrisonY;
    r.InPrison = 1;
    r.HitPoints = 12;
    r.SetLastPlayDay(887);
    r.BankBalance = 999;
    return r;
  }
  static PlayerRecord Mole() {
    PlayerRecord r = NewGamePlayerRecord();
    r.Name.Set("MOLE");
    r.Level = 4;
    r.Race.Set("New User");
    r.HitPoints = 8;
    r.SetLastPlayDay(885);
    r.BankBalance = 1000000;
    // The loan equals the bank balance, and its day is six days before kToday, against one day for
    // Vega's loan.
    r.LoanBalance = 1000000;
    r.LoanDay = 885;
    return r;
  }

  // Working copies of the record files, with the index as record number. Changing one does not
  // touch the disk: call the matching Write method afterwards, and before the first load or run,
  // or TearDown reports the file as changed.
  std::array<PlayerRecord, kPlayerRecords> players{};
  std::array<NukemSlot, kNukemRecords> nukem{};
  ShipState ship{};
  std::array<PrisonCell, kPrisonFileRecords> cells{};
  std::array<InformRecord, kInformRecords> inform{};

  // Refills the arrays as well as the files, so calling it again discards a test's own changes.
  void WriteGame() {
    WriteConfig(ConfigLines());
    for (int level = 1; level <= 5; ++level)
      tp.WriteFile(MapLevelFileName("KRATH", level), LevelBytes(level));
    tp.WriteFile("PRISON.MAP", std::string(kMapCells, '\x07'));

    for (auto& r : players) r = NewGamePlayerRecord();
    players[1] = Sysop();
    players[2] = Vega();
    players[3] = DeadEye();
    players[4].BankBalance = 777;  // a free slot with leftovers
    players[5] = Jailbird();
    players[8] = Mole();
    WritePlayers();

    nukem = {};
    // These braces fill the fields in declaration order, so reordering NukemSlot would silently
    // change what the numbers mean; the same goes for ship below.
    nukem[0] = {4, 12, 15, 2};
    nukem[1] = {1, 3, 4, 2};
    nukem[2] = {1, 22, 28, 5};
    WriteNukem();

    ship = {5, 6, 1, 7, 8, 5, 9, 10, 3, 10};
    WriteShip();

    // Cells are numbered from 1, so record 0 stays a default one.
    cells[0] = PrisonCell{};
    for (uint32_t n = 1; n <= kPrisonCells; ++n) cells[n] = NewGamePrisonCell(n);
    // Must match the name in Jailbird(), whose record has InPrison set.
    cells[2].Prisoner.Set("JAILBIRD");
    cells[2].ReleaseDay = 892;
    WriteCells();

    for (auto& r : inform) r = NewGameInformRecord();
    // One past the newest notice, which is in slot 2.
    inform[0].Kind = 3;
    auto notice = [&](size_t slot, std::string_view to, std::string_view value, uint8_t kind,
                      std::string_view text, std::string_view stamp) {
      inform[slot].Recipient.Set(to);
      inform[slot].ValueText.Set(value);
      inform[slot].Kind = kind;
      inform[slot].Text.Set(text);
      inform[slot].Stamp.Set(stamp);
    };
    // Notices are given in order of age: 98, 99 and 100 on 9 June, then on from slot 1 on 10 June.
    // Slot order would therefore put the newest first. The amounts are fixed text, not computed
    // from the players: 531250 is the Warden's 500000 plus 31250, and 28571 is Vega's loan of
    // 25000 plus 3571.
    notice(98, kVega, "128172", 13, "7716", "6/9/92  9:05");
    notice(99, kVega, "28571", 15, "3571 / 2 days to payoff", "6/9/92  9:05");
    notice(100, "JAILBIRD", "", 12, "", "6/9/92  9:06");
    notice(1, "MOLE", "1000000", 14, "", "6/10/92  9:01");
    notice(2, "THE WARDEN", "531250", 13, "31250", "6/10/92  9:01");
    WriteInform();

    // Record 0 is all zero bytes and the loop starts at 1, so message 1 sits one record into the
    // file.
    std::string messages(kMessageRecordSize, '\0');
    for (uint32_t i = 1; i < kMessageRecords; ++i) {
      MessageRecord m = NewGameMessageRecord();
      if (i == 1) {
        m.Stamp.Set("6/10/92  9:01");
        m.From.Set("Hydrites");
        m.FromKind = 1;
        m.To.Set("HX-909");
        m.MessageKind = 3;
        m.Lines[1].Set("Gawd!  Humans are UGLY!");
      }
      messages += AsString(EncodeMessageRecord(m));
    }
    tp.WriteFile("MESSAGES.QZ", messages);

    // Writes count records either way. With a placeholder, record 0 is size zero bytes and encode
    // is called from 1: a count of 3 gives zeros, encode(1), encode(2). Without one, encode starts
    // at 0 and size is unused.
    auto records = [&](std::string_view name, auto encode, uint32_t count, bool placeholder,
                       size_t size) {
      std::string b = placeholder ? std::string(size, '\0') : std::string();
      for (uint32_t i = placeholder ? 1 : 0; i < count; ++i) b += AsString(encode(i));
      tp.WriteFile(std::string(name), b);
    };
    records(
        kBasesFile, [](uint32_t) { return EncodeBaseRecord(NewGameBaseRecord()); }, kBaseRecords,
        true, kBaseRecordSize);
    records(
        kTeamsFile, [](uint32_t) { return EncodeTeamRecord(NewGameTeamRecord()); }, kTeamRecords,
        true, kTeamRecordSize);
    records(
        kItemsFile, [](uint32_t) { return EncodeItemRecord(NewGameItemRecord()); }, kItemRecords,
        true, kItemRecordSize);
    records(
        kFameFile, [](uint32_t) { return EncodeFameRecord(NewGameFameRecord()); }, 1, false,
        kFameRecordSize);
    records(
        kKrathmorFile, [](uint32_t) { return EncodeKrathmorRecord(NewGameKrathmorRecord()); }, 1,
        false, kKrathmorRecordSize);
    // The one encoder here that uses its argument: each index record is built from its own number,
    // starting at 0.
    records(
        kEmail1File, [](uint32_t i) { return EncodeMailIndexRecord(NewGameMailIndexRecord(i)); },
        kMailIndexRecords, false, kMailIndexRecordSize);
    records(
        kEmail2File, [](uint32_t) { return EncodeMailTextRecord(NewGameMailTextRecord()); },
        kMailTextRecords, true, kMailTextRecordSize);

    tp.WriteFile("FRONTIER.QZ",
                 " \r\n  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR\r\n"
                 "          JAILBIRD Kidnapped and Taken To The Hydrite Prison\r\n"
                 "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE \r\n");
  }

  // Writes every slot, free ones too, because a record's place in the file is its number.
  void WritePlayers() {
    std::string b;
    for (const auto& r : players) b += AsString(EncodePlayerRecord(r));
    tp.WriteFile("USERFILE.QZ", b);
  }
  void WriteNukem() {
    std::string b;
    for (const auto& s : nukem) b += AsString(EncodeNukemSlot(s));
    tp.WriteFile("NUKEM.QZ", b);
  }
  void WriteShip() { tp.WriteFile("SHIP.QZ", AsString(EncodeShipState(ship))); }
  void WriteCells() {
    std::string b;
    for (const auto& c : cells) b += AsString(EncodePrisonCell(c));
    tp.WriteFile("PRISON.QZ", b);
  }
  void WriteInform() {
    std::string b;
    for (const auto& r : inform) b += AsString(EncodeInformRecord(r));
    tp.WriteFile("INFORM.QZ", b);
  }

  // ---- runs
  void Seal() {
    if (sealed_) return;
    const time_t old = LocalTime(2001, 1, 1, 12, 0);
    for (const auto& e : std::filesystem::directory_iterator(tp.Dir()))
      if ((e.path().filename() != "QZNODE.DAT" && e.path().filename() != "QZHOLDER.DAT") ||
          !lockTimeSet_)
        SetFileTime(e.path().string(), old);
    sealedFiles_ = Snapshot();
    sealed_ = true;
  }
  // QZNODE.DAT made at the given local time.
  void WriteLock(time_t when) {
    // Written before its time is set, since writing would renew the time.
    tp.WriteFile("QZNODE.DAT", "Krathmor is locking the door.\r\n");
    SetFileTime(tp.PathOf("QZNODE.DAT"), when);
    // Without this Seal would move the lock's time to 2001. WriteLock must therefore come before
    // the first load or run.
    lockTimeSet_ = true;
  }

  GameState Load() {
    Seal();
    return LoadGame(p);
  }
  std::vector<Finding> Findings() { return CheckGame(Load()); }
  // Converted from code page 437, so tests can compare with UTF-8 text such as "VEGA ÇOR".
  std::vector<std::string> FindingLines() {
    std::vector<std::string> lines;
    for (const Finding& f : Findings()) lines.push_back(Cp437ToUtf8(FindingLine(f)));
    return lines;
  }
  int Run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    Seal();
    return RunView(p, ParseViewCommand(args), out, err);
  }
  // Expects err to be empty even when want is not 0; a test that expects error text should use
  // Run.
  std::string RunOut(const std::vector<std::string>& args, int want = 0) {
    std::string out, err;
    EXPECT_EQ(Run(args, out, err), want) << err;
    EXPECT_EQ(err, "");
    return out;
  }

  // Reads through tp, not through the ReadOnlyFiles under test. Subdirectories are skipped, so
  // changes inside them go unseen.
  std::map<std::string, FileState> Snapshot() const {
    std::map<std::string, FileState> s;
    for (const auto& e : std::filesystem::directory_iterator(tp.Dir())) {
      if (!e.is_regular_file()) continue;
      FileState f;
      f.Bytes = tp.ReadFile(e.path().filename().string());
      f.MTime = e.last_write_time().time_since_epoch().count();
      s[e.path().filename().string()] = f;
    }
    return s;
  }

  // The order of these three matters: members are built in declaration order, readOnly needs
  // tp.files, and p needs both.
  TestPlatform tp;
  ReadOnlyFiles readOnly;
  Platform p;

 private:
  bool sealed_ = false;
  bool lockTimeSet_ = false;
  std::map<std::string, FileState> sealedFiles_;
};

}  // namespace qz::testing_view
