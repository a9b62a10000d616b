// The bank's daily business.
//
// It walks the player slots 1 to HighestPlayerSlot through the player file
// the run keeps open, and writes a slot back only when it changed it.
#include <cstdint>
#include <string>

#include "gamedata/frontier_log.h"
#include "gamedata/player_record.h"
#include "maint/inform.h"
#include "maint/world_steps.h"

namespace qz {

namespace {

constexpr int32_t kDepositDivisor = 16;
constexpr int32_t kLoanDivisor = 7;
constexpr int kLoanGraceDays = 3;
constexpr int32_t kLoanPenalty = 50000;
constexpr int32_t kBalanceCeiling = 1000000;

// Adds to a balance and applies the ceiling. The sum is taken wide: every
// balance the game keeps is at most the ceiling, where this is the plain
// 32-bit sum, and a damaged balance near the top of the range comes out at
// the ceiling instead of wrapping round to a negative amount.
int32_t AddWithCeiling(int32_t balance, int32_t amount) {
  int64_t sum = static_cast<int64_t>(balance) + amount;
  return sum > kBalanceCeiling ? kBalanceCeiling : static_cast<int32_t>(sum);
}

}  // namespace

void BankBusiness(MaintRun& run) {
  AppendFrontierLine(run.p, "     Bank Is Taking Care Of Business");
  OpenStepLine(run, "Taking Care Of Business At the Bank");
  InformBoard board = OpenInformBoard(run);
  AppendFrontierLine(run.p, "          Calculating Interest");
  for (uint32_t slot = kFirstPlayerSlot; slot <= run.HighestPlayerSlot; ++slot) {
    PlayerRecord r = ReadPlayer(*run.Players, slot);
    // A free slot may hold leftover money; no one is paid or charged there.
    if (!SlotInUse(r)) continue;
    bool changed = false;
    const std::string name = r.Name.Text();

    if (r.BankBalance > 0) {
      int32_t interest = r.BankBalance / kDepositDivisor;
      r.BankBalance = AddWithCeiling(r.BankBalance, interest);
      PostNotice(run, board, name, std::to_string(r.BankBalance), kNoticeDeposit,
                 std::to_string(interest));
      changed = true;
    }

    if (r.LoanBalance > 0) {
      // The day count of the loan is the low byte of the 16-bit difference,
      // so a LoanDay in the future counts as 255 days down.
      int days = static_cast<uint8_t>(static_cast<uint16_t>(run.Cal.Today - r.LoanDay));
      // A loan taken today is left alone and the record is not rewritten.
      if (days > kLoanGraceDays) {
        r.LoanBalance = AddWithCeiling(r.LoanBalance, kLoanPenalty);
        PostNotice(run, board, name, std::to_string(r.LoanBalance), kNoticeLoanPenalty, "");
        changed = true;
      } else if (days > 0) {
        int32_t interest = r.LoanBalance / kLoanDivisor;
        r.LoanBalance = AddWithCeiling(r.LoanBalance, interest);
        PostNotice(run, board, name, std::to_string(r.LoanBalance), kNoticeLoanInterest,
                   std::to_string(interest) + " / " + std::to_string(kLoanGraceDays - days) +
                       " days to payoff");
        changed = true;
      }
    }

    if (changed) WritePlayer(*run.Players, slot, r);
  }
  CloseStepLine(run);
  CloseInformBoard(board);
}

}  // namespace qz
