// The dead sweep and the bank's business, checked on the bytes of
// USERFILE.QZ, INFORM.QZ and FRONTIER.QZ.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/inform.h"
#include "maint/world_steps.h"
#include "platform/testing.h"

namespace qz {
namespace {

constexpr int16_t kToday = 1000;

// A run with a USERFILE.QZ of 101 records and a new-game INFORM.QZ.
class BankRun : public ::testing::Test {
 protected:
  BankRun() {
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
    return DecodePlayerRecord(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  }
  bool Untouched(uint32_t slot) const {
    return SlotBytes(tp.ReadFile("USERFILE.QZ"), slot) == SlotBytes(before, slot);
  }
  InformRecord Notice(uint32_t slot) const {
    std::string b = tp.ReadFile("INFORM.QZ").substr(slot * kInformRecordSize, kInformRecordSize);
    return DecodeInformRecord(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(b.data()), b.size()));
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

// ---- The dead sweep.

struct SweepCase {
  const char* what;
  const char* name;
  uint8_t mapLevel;
  int16_t hitPoints;
  int16_t age;  // Today - LastPlayDay
  uint8_t inPrison, holdFlag;
  enum { Untouched, Marked, Swept } outcome;
};

class SweepDeadCases : public BankRun, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepDeadCases, TakesTheFirstRuleThatApplies) {
  const SweepCase& c = GetParam();
  PlayerRecord& r = players[2];
  r.Name.Set(c.name);
  r.MapLevel = c.mapLevel;
  r.MapX = 12;
  r.MapY = 17;
  r.HitPoints = c.hitPoints;
  r.SetLastPlayDay(static_cast<int16_t>(kToday - c.age));
  r.InPrison = c.inPrison;
  r.HoldFlag = c.holdFlag;
  r.BankBalance = 555;
  Start(3);

  SweepDead(run);

  std::string log = Log();
  EXPECT_EQ(log.find("     Sweeping Out The Dead\r\n"), 0u) << c.what;
  PlayerRecord after = OnDisk(2);
  switch (c.outcome) {
    case SweepCase::Untouched:
      EXPECT_TRUE(Untouched(2)) << c.what;
      EXPECT_EQ(log, "     Sweeping Out The Dead\r\n") << c.what;
      break;
    case SweepCase::Marked: {
      PlayerRecord expected = r;
      expected.HitPoints = -10;
      EXPECT_EQ(after, expected) << c.what;
      EXPECT_EQ(log, "     Sweeping Out The Dead\r\n") << c.what;
      break;
    }
    case SweepCase::Swept: {
      PlayerRecord expected = r;
      expected.MapLevel = 0;
      expected.MapX = 0;
      expected.MapY = 0;
      EXPECT_EQ(after, expected) << c.what;
      EXPECT_EQ(log, "     Sweeping Out The Dead\r\n          " + std::string(c.name) +
                         " -- Rest In Peace\r\n")
          << c.what;
      break;
    }
  }
  EXPECT_TRUE(Untouched(1));
  EXPECT_TRUE(Untouched(3));
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepDeadCases,
    ::testing::Values(
        SweepCase{"age 7 is still lying", "Grim", 2, -3, 7, 0, 0, SweepCase::Marked},
        SweepCase{"age 8 is swept", "Grim", 2, -3, 8, 0, 0, SweepCase::Swept},
        SweepCase{"0 hit points is dead", "Grim", 1, 0, 3, 0, 0, SweepCase::Marked},
        SweepCase{"-10 already marked", "Grim", 2, -10, 3, 0, 0, SweepCase::Untouched},
        SweepCase{"-10 and old is swept", "Grim", 2, -10, 8, 0, 0, SweepCase::Swept},
        SweepCase{"below -10 and old is swept", "Grim", 5, -400, 30, 0, 0, SweepCase::Swept},
        SweepCase{"1 hit point is alive", "Grim", 2, 1, 30, 0, 0, SweepCase::Untouched},
        SweepCase{"in prison is not swept", "Grim", 2, -3, 30, 1, 0, SweepCase::Untouched},
        SweepCase{"held is not swept", "Grim", 2, -3, 30, 0, 1, SweepCase::Untouched},
        SweepCase{"marking ignores the prison", "Grim", 2, -3, 2, 1, 0, SweepCase::Marked},
        SweepCase{"not on a map, recent", "Grim", 0, -3, 2, 0, 0, SweepCase::Untouched},
        SweepCase{"not on a map, old", "Grim", 0, -3, 30, 0, 0, SweepCase::Untouched},
        SweepCase{"free slot with leftovers", "", 2, -3, 30, 0, 0, SweepCase::Untouched},
        SweepCase{"negative age counts as recent", "Grim", 2, -3, -5, 0, 0, SweepCase::Marked},
        SweepCase{"twenty-character name", "ABCDEFGHIJKLMNOPQRST", 2, -3, 9, 0, 0,
                  SweepCase::Swept}));

TEST_F(BankRun, SweepAgeIsSixteenBitArithmetic) {
  // 32000 - (-32000) wraps to -1536: a recent visit, so only marked.
  run.Cal.Today = 32000;
  players[1].Name.Set("Wrap");
  players[1].MapLevel = 1;
  players[1].HitPoints = -1;
  players[1].SetLastPlayDay(-32000);
  Start(1);
  SweepDead(run);
  EXPECT_EQ(OnDisk(1).HitPoints, -10);
  EXPECT_EQ(OnDisk(1).MapLevel, 1);
}

TEST_F(BankRun, SweepVisitsOnlySlotsUpToTheHighest) {
  for (uint32_t s : {1u, 4u}) {
    players[s].Name.Set("Body" + std::to_string(s));
    players[s].MapLevel = 2;
    players[s].HitPoints = -2;
    players[s].SetLastPlayDay(kToday - 20);
  }
  players[0] = players[1];  // record 0 is never a player
  Start(3);
  SweepDead(run);
  EXPECT_EQ(OnDisk(1).MapLevel, 0);
  EXPECT_TRUE(Untouched(0));
  EXPECT_TRUE(Untouched(4));
}

// ---- The bank.

struct Posted {
  uint8_t kind;
  std::string value, text;
};

struct BankCase {
  const char* what;
  int32_t balance, loan;
  int16_t loanAge;  // Today - LoanDay
  int32_t newBalance, newLoan;
  std::vector<Posted> notices;
};

class BankCases : public BankRun, public ::testing::WithParamInterface<BankCase> {};

TEST_P(BankCases, PaysChargesAndPosts) {
  const BankCase& c = GetParam();
  PlayerRecord& r = players[1];
  r.Name.Set("Banker");
  r.BankBalance = c.balance;
  r.LoanBalance = c.loan;
  r.LoanDay = static_cast<int16_t>(kToday - c.loanAge);
  Start(1);

  BankBusiness(run);

  PlayerRecord expected = r;
  expected.BankBalance = c.newBalance;
  expected.LoanBalance = c.newLoan;
  EXPECT_EQ(OnDisk(1), expected) << c.what;
  if (c.notices.empty()) {
    EXPECT_TRUE(Untouched(1)) << c.what;
  }
  for (size_t i = 0; i < c.notices.size(); ++i) {
    InformRecord n = Notice(static_cast<uint32_t>(1 + i));
    EXPECT_EQ(n.Recipient.Text(), "Banker") << c.what;
    EXPECT_EQ(n.Kind, c.notices[i].kind) << c.what;
    EXPECT_EQ(n.ValueText.Text(), c.notices[i].value) << c.what;
    EXPECT_EQ(n.Text.Text(), c.notices[i].text) << c.what;
    EXPECT_EQ(n.Stamp.Text(), "3/5/90  9:05") << c.what;
  }
  EXPECT_EQ(Notice(1 + static_cast<uint32_t>(c.notices.size())), NewGameInformRecord()) << c.what;
  EXPECT_EQ(Notice(0).Kind, 1 + c.notices.size()) << c.what;
  EXPECT_EQ(Log(), "     Bank Is Taking Care Of Business\r\n          Calculating Interest\r\n")
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Bank, BankCases,
    ::testing::Values(
        BankCase{"plain interest", 1600, 0, 0, 1700, 0, {{13, "1700", "100"}}},
        BankCase{"ceiling, interest shown before it", 1000000, 0, 0, 1000000, 0,
                 {{13, "1000000", "62500"}}},
        BankCase{"just under the ceiling", 999999, 0, 0, 1000000, 0, {{13, "1000000", "62499"}}},
        BankCase{"15 earns nothing but is posted", 15, 0, 0, 15, 0, {{13, "15", "0"}}},
        BankCase{"1 earns nothing but is posted", 1, 0, 0, 1, 0, {{13, "1", "0"}}},
        BankCase{"no balance", 0, 0, 0, 0, 0, {}},
        BankCase{"negative balance", -500, 0, 0, -500, 0, {}},
        BankCase{"loan taken today", 0, 7000, 0, 0, 7000, {}},
        BankCase{"loan day 1", 0, 7000, 1, 0, 8000, {{15, "8000", "1000 / 2 days to payoff"}}},
        BankCase{"loan day 3", 0, 7000, 3, 0, 8000, {{15, "8000", "1000 / 0 days to payoff"}}},
        BankCase{"loan day 4", 0, 7000, 4, 0, 57000, {{14, "57000", ""}}},
        BankCase{"penalty to the ceiling", 0, 990000, 9, 0, 1000000, {{14, "1000000", ""}}},
        BankCase{"interest to the ceiling", 0, 999999, 2, 0, 1000000,
                 {{15, "1000000", "142857 / 1 days to payoff"}}},
        BankCase{"loan day in the future by 1", 0, 7000, -1, 0, 57000, {{14, "57000", ""}}},
        BankCase{"loan day in the future by 252", 0, 7000, -252, 0, 57000, {{14, "57000", ""}}},
        BankCase{"loan day in the future by 253", 0, 7000, -253, 0, 8000,
                 {{15, "8000", "1000 / 0 days to payoff"}}},
        BankCase{"256 days counts as today", 0, 7000, 256, 0, 7000, {}},
        BankCase{"negative loan", 0, -7000, 9, 0, -7000, {}},
        BankCase{"deposit and loan, deposit first", 1600, 700, 2, 1700, 800,
                 {{13, "1700", "100"}, {15, "800", "100 / 1 days to payoff"}}},
        BankCase{"a damaged balance stops at the ceiling", 2147483647, 0, 0, 1000000, 0,
                 {{13, "1000000", "134217727"}}},
        BankCase{"a damaged loan stops at the ceiling", 0, 2147480000, 5, 0, 1000000,
                 {{14, "1000000", ""}}}));

TEST_F(BankRun, BatchWrapsTheRingAfterSlot100) {
  for (uint32_t s = 1; s <= 3; ++s) {
    players[s].Name.Set("P" + std::to_string(s));
    players[s].BankBalance = 160 * static_cast<int32_t>(s);
  }
  SetHeader(100);
  Start(3);
  BankBusiness(run);
  EXPECT_EQ(Notice(100).Recipient.Text(), "P1");
  EXPECT_EQ(Notice(1).Recipient.Text(), "P2");
  EXPECT_EQ(Notice(2).Recipient.Text(), "P3");
  EXPECT_EQ(Notice(2).ValueText.Text(), "510");
  EXPECT_EQ(Notice(3), NewGameInformRecord());
  EXPECT_EQ(Notice(0).Kind, 3);
}

TEST_F(BankRun, SkipsFreeSlotsAndSlotsAboveTheHighest) {
  players[1].BankBalance = 1600;  // free: no name, leftover money
  players[1].LoanBalance = 7000;
  players[2].Name.Set("Rich");
  players[2].BankBalance = 3200;
  players[3].Name.Set("Beyond");
  players[3].BankBalance = 3200;
  Start(2);
  BankBusiness(run);
  EXPECT_TRUE(Untouched(1));
  EXPECT_EQ(Notice(1).Recipient.Text(), "Rich");
  EXPECT_EQ(Notice(2), NewGameInformRecord());
  EXPECT_TRUE(Untouched(3));
  EXPECT_EQ(Notice(0).Kind, 2);
}

TEST_F(BankRun, MissingInformBoardEndsTheRun) {
  tp.files->Remove("INFORM.QZ");
  players[1].Name.Set("Rich");
  players[1].BankBalance = 1600;
  Start(1);
  try {
    BankBusiness(run);
    FAIL() << "no run-time error";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::RunTimeError);
    EXPECT_EQ(end.Code, 2);
  }
  EXPECT_TRUE(Untouched(1));
}

}  // namespace
}  // namespace qz
