// The bank's business, checked on the bytes of USERFILE.QZ, INFORM.QZ and
// FRONTIER.QZ.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "maint/inform.h"
#include "maint/tests/player_file_run.h"
#include "maint/world_steps.h"
#include "testing/param_name.h"

namespace qz {
namespace {

using testing_maint::kToday;
using BankRun = testing_maint::PlayerFileRun;

// One notice the bank should post. `value` is the amount after the change; `text` holds the
// interest, which for a loan is followed by the days left, and is empty for a penalty (kind 14).
struct Posted {
  uint8_t kind;
  std::string value, text;
};

// One player's money before and after a single run of the bank, with the notices in posting order.
// An empty list also means that the player record must not be written.
struct BankCase {
  const char* what;
  int32_t balance, loan;
  // May be negative, which puts LoanDay after today. The expected results follow the low byte of
  // the age: 256 acts as 0, -253 as 3 and -1 as 255.
  int16_t loanAge;  // Today - LoanDay
  int32_t newBalance, newLoan;
  std::vector<Posted> notices;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BankCase; without it a failing case would be printed as raw bytes.
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.what; }

class BankCases : public BankRun, public ::testing::WithParamInterface<BankCase> {};

// Each case runs the bank over one named player and then checks the player record, the notices,
// the ring header and the log.
TEST_P(BankCases, PaysChargesAndPosts) {
  const BankCase& c = GetParam();
  PlayerRecord& r = players[1];
  r.Name.Set("Banker");
  r.BankBalance = c.balance;
  r.LoanBalance = c.loan;
  r.LoanDay = static_cast<int16_t>(kToday - c.loanAge);
  Start(1);

  BankBusiness(run);

  // The whole record is compared, so `expected` keeps what was set up and replaces just the two
  // amounts.
  PlayerRecord expected = r;
  expected.BankBalance = c.newBalance;
  expected.LoanBalance = c.newLoan;
  EXPECT_EQ(OnDisk(1), expected) << c.what;
  if (c.notices.empty()) {
    EXPECT_TRUE(Untouched(1)) << c.what;
  }
  // The ring starts at slot 1 here, so notice i is looked for in slot 1 + i; with two notices the
  // deposit is in slot 1 and the loan in slot 2.
  for (size_t i = 0; i < c.notices.size(); ++i) {
    InformRecord n = Notice(static_cast<uint32_t>(1 + i));
    EXPECT_EQ(n.Recipient.Text(), "Banker") << c.what;
    EXPECT_EQ(n.Kind, c.notices[i].kind) << c.what;
    EXPECT_EQ(n.ValueText.Text(), c.notices[i].value) << c.what;
    EXPECT_EQ(n.Text.Text(), c.notices[i].text) << c.what;
    EXPECT_EQ(n.Stamp.Text(), "3/5/90  9:05") << c.what;
  }
  // The slot behind the last notice must still be as in a new game, which catches a surplus
  // notice. The header then names that slot, as CloseInformBoard writes it.
  EXPECT_EQ(Notice(1 + static_cast<uint32_t>(c.notices.size())), NewGameInformRecord()) << c.what;
  EXPECT_EQ(Notice(0).Kind, 1 + c.notices.size()) << c.what;
  // The log lines are the same in every case, even when nobody is paid or charged.
  EXPECT_EQ(Log(), "     Bank Is Taking Care Of Business\r\n          Calculating Interest\r\n")
      << c.what;
}

// Deposit interest is a sixteenth, rounded down: 999999 gives 62499. A positive balance gets its
// notice even if the interest is 0. Loan interest is a seventh on days 1 to 3, with 3 minus the
// age as days to payoff; from day 4 a flat 50000 is added instead, so 7000 becomes 57000. Both
// amounts stop at 1000000, but the interest shown is the full figure from before the ceiling. The
// damaged amounts near the 32-bit limit check that the sum does not wrap to a negative number.
INSTANTIATE_TEST_SUITE_P(
    Bank, BankCases,
    ::testing::Values(
        BankCase{"plain interest", 1600, 0, 0, 1700, 0, {{13, "1700", "100"}}},
        BankCase{"ceiling, interest shown before it",
                 1000000,
                 0,
                 0,
                 1000000,
                 0,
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
        BankCase{"interest to the ceiling",
                 0,
                 999999,
                 2,
                 0,
                 1000000,
                 {{15, "1000000", "142857 / 1 days to payoff"}}},
        BankCase{"loan day in the future by 1", 0, 7000, -1, 0, 57000, {{14, "57000", ""}}},
        BankCase{"loan day in the future by 252", 0, 7000, -252, 0, 57000, {{14, "57000", ""}}},
        BankCase{"loan day in the future by 253",
                 0,
                 7000,
                 -253,
                 0,
                 8000,
                 {{15, "8000", "1000 / 0 days to payoff"}}},
        BankCase{"256 days counts as today", 0, 7000, 256, 0, 7000, {}},
        BankCase{"negative loan", 0, -7000, 9, 0, -7000, {}},
        BankCase{"deposit and loan, deposit first",
                 1600,
                 700,
                 2,
                 1700,
                 800,
                 {{13, "1700", "100"}, {15, "800", "100 / 1 days to payoff"}}},
        BankCase{"a damaged balance stops at the ceiling",
                 2147483647,
                 0,
                 0,
                 1000000,
                 0,
                 {{13, "1000000", "134217727"}}},
        BankCase{"a damaged loan stops at the ceiling",
                 0,
                 2147480000,
                 5,
                 0,
                 1000000,
                 {{14, "1000000", ""}}}),
    PrintedName());

// The balances 160, 320 and 480 earn 10, 20 and 30, so P3 ends with 510. Starting at slot 100, the
// three notices take slots 100, 1 and 2, and the header is left at 3.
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

// Ring slots follow the order of posting, not the player's slot: Rich is player 2 but gets notice
// 1, because the nameless player 1 posts nothing.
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

// The run must end before the player record is written, so that no interest is paid without its
// notice. FAIL() returns from the test when no exception comes.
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
