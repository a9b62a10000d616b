// The maintenance run's dice on the real generator: over a fixed set of start
// times spread over a day, the draws a run makes one after another, on a
// virtual clock that moves as the real one does between draws (the 53 ms
// pause after each die plus a few milliseconds of work), come out with the
// chances the steps are built on, and no draw follows the one before it.
//
// Bounds. A frequency f of a chance p over n trials must lie within five
// standard deviations, |f - p| <= 5 sqrt(p (1 - p) / n) (a fair generator
// falls outside with a probability of about 6 in 10 million). A table of
// counts against its expected shares must give a chi-square statistic below
// the value a fair generator exceeds with a probability of 1 in a million
// (Wilson-Hilferty, which for 15 to 643 degrees of freedom lies 1.5 % to
// 0.01 % above the exact value). Consecutive draws must also have a
// correlation within 5 / sqrt(n) of 0.
//
// The Hydrites' chances are the rules' own (a table below): the result of
// the die that just gives each and the one that just misses are run through
// the step itself on scripted dice, so the cut the table states is the cut
// the step makes; the real generator is then measured at that cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "maint/nukem.h"
#include "maint/world_steps.h"
#include "platform/random.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

constexpr double kSigmas = 5.0;
constexpr double kChiSquareZ = 4.7534;  // the normal quantile of 1 - 1e-6

double ChiSquareBound(int degreesOfFreedom) {
  const double k = degreesOfFreedom;
  const double c = 2.0 / (9.0 * k);
  return k * std::pow(1.0 - c + kChiSquareZ * std::sqrt(c), 3);
}

// Records the measured figure with the test's results, and checks it.
void ExpectChance(const std::string& what, uint64_t hits, uint64_t trials, double chance) {
  ASSERT_GT(trials, 0u) << what;
  const double f = static_cast<double>(hits) / static_cast<double>(trials);
  const double bound = kSigmas * std::sqrt(chance * (1.0 - chance) / static_cast<double>(trials));
  std::ostringstream figure;
  figure << hits << "/" << trials << " = " << f << " (stated " << chance << ", bound +-" << bound
         << ")";
  ::testing::Test::RecordProperty(what, figure.str());
  EXPECT_LE(std::fabs(f - chance), bound) << what << ": " << figure.str();
}

// Counts against expected shares (summing to 1).
void ExpectShares(const std::string& what, const std::vector<uint64_t>& counts,
                  const std::vector<double>& shares) {
  ASSERT_EQ(counts.size(), shares.size()) << what;
  uint64_t total = 0;
  for (uint64_t c : counts) total += c;
  ASSERT_GT(total, 0u) << what;
  double chi = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double expected = shares[i] * static_cast<double>(total);
    ASSERT_GE(expected, 5.0) << what << ": too few draws for the table";
    const double d = static_cast<double>(counts[i]) - expected;
    chi += d * d / expected;
  }
  const int df = static_cast<int>(counts.size()) - 1;
  const double bound = ChiSquareBound(df);
  std::ostringstream figure;
  figure << "chi-square " << chi << " over " << total << " draws, " << df << " df (bound " << bound
         << ")";
  ::testing::Test::RecordProperty(what, figure.str());
  EXPECT_LT(chi, bound) << what << ": " << figure.str();
}

// The results 1..n of a die fall into at most ten bins of near-equal width;
// the share of each bin is exact.
struct Bins {
  explicit Bins(uint16_t n) : N(n), Count(n < 10 ? n : 10) {}
  int Of(uint16_t v) const { return static_cast<int>(uint32_t{v - 1u} * Count / N); }
  std::vector<double> Shares() const {
    std::vector<double> s(Count, 0.0);
    for (uint32_t v = 1; v <= N; ++v) s[Of(static_cast<uint16_t>(v))] += 1.0 / N;
    return s;
  }
  uint32_t N;
  int Count;
};

// The generator the programs use, with the clock of a test platform. The
// start times are spread evenly over one day, each moved by up to its share
// of the spacing; the work between draws is 0 to 9 ms. Both come from a
// fixed-seed generator of the standard library whose sequence the standard
// defines, so every run of the test makes the same draws.
class Bench {
 public:
  Bench() : dice_(MakeSystemRandom()), p_{*tp_.files, tp_.clock, *dice_, tp_.screen, tp_.keys} {}

  void Start(uint32_t i, uint32_t of) {
    const uint64_t spacing = kDayMs / of;
    const uint64_t ms = i * spacing + work_() % spacing;
    ClockReading r;
    r.Hour = static_cast<uint16_t>(ms / 3'600'000);
    r.Minute = static_cast<uint16_t>(ms / 60'000 % 60);
    r.Second = static_cast<uint16_t>(ms / 1000 % 60);
    r.Hundredths = static_cast<uint16_t>(ms / 10 % 100);
    r.Year = 1990, r.Month = 3, r.Day = 5, r.Weekday = 1;
    tp_.clock.Set(r);
    tp_.clock.Advance(ms % 10);
  }

  // RollDie, then the program's own work before its next draw.
  uint16_t Roll(uint16_t n) {
    const uint16_t v = RollDie(p_, n);
    Work();
    return v;
  }
  // The radio text's draw: reseeded from the clock, no pause.
  uint16_t Reseeded(uint16_t n) {
    SeedFromTimeOfDay(p_);
    const uint16_t v = static_cast<uint16_t>(p_.random.Next(n) + 1);
    Work();
    return v;
  }
  // The cyclone level's draw: from the generator as it stands.
  uint16_t Unseeded(uint16_t n) {
    const uint16_t v = static_cast<uint16_t>(p_.random.Next(n) + 1);
    Work();
    return v;
  }

 private:
  static constexpr uint64_t kDayMs = 86'400'000;
  void Work() { tp_.clock.Advance(work_() % 10); }

  TestPlatform tp_;
  std::unique_ptr<Random> dice_;
  Platform p_;
  std::minstd_rand work_{20240611};
};

// ---- The Hydrites' chances as the rules give them: the step draws the die,
// and the results 1 to Highest give the event.
enum class Event : uint8_t { RadioMessage, KidnapAttempt, Escape };

struct Chance {
  Event What;
  uint8_t EscapeSkill;  // the victim's (Escape)
  uint16_t Die;
  uint16_t Highest;
};

constexpr Chance kRadioMessage{Event::RadioMessage, 0, 100, 30};    // 30 in 100
constexpr Chance kKidnapAttempt{Event::KidnapAttempt, 0, 100, 64};  // 64 in 100
constexpr Chance kEscapes[] = {
    {Event::Escape, 0, 100, 29},   // 29 in 100
    {Event::Escape, 100, 50, 29},  // 29 in 50
    {Event::Escape, 141, 30, 29},  // 29 in 30
};

void PrintTo(const Chance& c, std::ostream* os) {
  switch (c.What) {
    case Event::RadioMessage: *os << "radio message"; break;
    case Event::KidnapAttempt: *os << "kidnapping attempt"; break;
    case Event::Escape: *os << "escape at EscapeSkill " << int{c.EscapeSkill}; break;
  }
  *os << ", " << c.Highest << " in " << c.Die;
}

double Share(const Chance& c) { return double(c.Highest) / c.Die; }

// One result of the die for a chance: the highest that gives the event, or
// the one above it.
struct CutCase {
  Chance Of;
  uint16_t Result;
  bool Happens() const { return Result <= Of.Highest; }
};

void PrintTo(const CutCase& c, std::ostream* os) {
  PrintTo(c.Of, os);
  *os << ": result " << c.Result << (c.Happens() ? " gives it" : " misses");
}

std::vector<CutCase> CutCases() {
  std::vector<CutCase> cases;
  std::vector<Chance> chances = {kRadioMessage, kKidnapAttempt};
  chances.insert(chances.end(), std::begin(kEscapes), std::end(kEscapes));
  for (const Chance& c : chances) {
    cases.push_back({c, c.Highest});
    if (c.Highest < c.Die) cases.push_back({c, static_cast<uint16_t>(c.Highest + 1)});
  }
  return cases;
}

class HydriteCut : public testing_maint::MaintFixture,
                   public ::testing::WithParamInterface<CutCase> {
 protected:
  void SetUp() override { WriteGame(); }
};

// The step with the result scripted, on a game with one victim in slot 2 of
// two: the die it asked for, and whether the event came.
TEST_P(HydriteCut, TheStepTurnsWhereTheRulesSay) {
  const CutCase& c = GetParam();
  PlayerRecord victim = NamedPlayer("Prey");
  victim.Level = 6;
  victim.EscapeSkill = c.Of.EscapeSkill;
  SetPlayer(2, victim);
  const std::string messages = tp.ReadFile("MESSAGES.QZ");
  PrepareRun();
  ASSERT_EQ(run->HighestPlayerSlot, 2);

  bool happened = false;
  size_t draw = 0;  // the chance's draw among the step's
  switch (c.Of.What) {
    case Event::RadioMessage:
      tp.random.Push({c.Result, 1});
      HydriteChatter(*run);
      happened = tp.ReadFile("MESSAGES.QZ") != messages;
      break;
    case Event::KidnapAttempt:
      tp.random.Push({c.Result, 1, 100});  // slot 2; no escape
      HydriteKidnap(*run);
      happened = Player(2).InPrison == 1;
      break;
    case Event::Escape:
      tp.random.Push({1, 1, c.Result});  // an attempt, slot 2
      HydriteKidnap(*run);
      happened = Player(2).MapLevel == 3;
      EXPECT_EQ(Player(2).InPrison, happened ? 0 : 1);
      draw = 2;
      break;
  }
  ASSERT_GT(tp.random.Requests().size(), draw);
  EXPECT_EQ(tp.random.Requests()[draw], c.Of.Die);
  EXPECT_EQ(happened, c.Happens());
}

INSTANTIATE_TEST_SUITE_P(Hydrites, HydriteCut, ::testing::ValuesIn(CutCases()), PrintedName());

// The chances of the daily run's steps, with one victim in slot 2 of two
// slots (slot 1 is never drawn for a kidnapping, so every attempt finds him)
// who also has the money a theft needs. The victim's EscapeSkill goes round
// 0, 100 and 141 from one start time to the next.
TEST(DiceChancesTest, StatedChancesHoldOverADayOfRuns) {
  constexpr uint32_t kRuns = 300'000;
  constexpr uint16_t kSlots = 2;
  Bench b;
  uint64_t bored = 0, chatter = 0, thefts = 0, attempts = 0;
  uint64_t escapeTries[3] = {}, escapes[3] = {};
  std::vector<uint64_t> texts(20), amounts(16), rolloverCells(23 * 28), weatherCells(23 * 28);
  auto amountBin = [](uint16_t v) { return static_cast<int>(uint32_t{v - 1u} * 16 / 32766); };

  for (uint32_t i = 0; i < kRuns; ++i) {
    b.Start(i, kRuns);
    // The day rollover without SHIP.QZ: three positions, X then Y.
    for (int k = 0; k < 3; ++k) {
      const uint16_t x = b.Roll(23), y = b.Roll(28);
      if (k == 0) ++rolloverCells[(x - 1) * 28 + (y - 1)];
    }
    if (b.Roll(100) <= kNukemBoredChance) ++bored;
    if (b.Roll(kRadioMessage.Die) <= kRadioMessage.Highest) {
      ++chatter;
      ++texts[b.Reseeded(20) - 1];
    }
    if (b.Roll(kSlots) == 2) {
      ++thefts;
      ++amounts[amountBin(b.Roll(32766))];
    }
    if (b.Roll(kKidnapAttempt.Die) <= kKidnapAttempt.Highest) {
      ++attempts;
      b.Roll(kSlots - 1);  // the slot: always slot 2, the victim
      const Chance& escape = kEscapes[i % 3];
      ++escapeTries[i % 3];
      if (b.Roll(escape.Die) <= escape.Highest) ++escapes[i % 3];
    }
    // The weather: the level's draw, then a place on open ground.
    b.Unseeded(49);
    const uint16_t x = b.Roll(23), y = b.Roll(28);
    ++weatherCells[(x - 1) * 28 + (y - 1)];
  }

  ExpectChance("Nukem bored, 40 in 100", bored, kRuns, 0.40);
  ExpectChance(::testing::PrintToString(kRadioMessage), chatter, kRuns, Share(kRadioMessage));
  ExpectShares("radio text 1 to 20", texts, std::vector<double>(20, 1.0 / 20));
  ExpectChance("theft's slot is slot 2 of 2", thefts, kRuns, 0.5);
  std::vector<double> amountShares(16, 0.0);
  for (uint32_t v = 1; v <= 32766; ++v)
    amountShares[amountBin(static_cast<uint16_t>(v))] += 1.0 / 32766;
  ExpectShares("theft's amount given a theft, 16 bins of 1 to 32766", amounts, amountShares);
  ExpectChance(::testing::PrintToString(kKidnapAttempt), attempts, kRuns, Share(kKidnapAttempt));
  for (size_t s = 0; s < 3; ++s)
    ExpectChance(::testing::PrintToString(kEscapes[s]) + ", given an attempt", escapes[s],
                 escapeTries[s], Share(kEscapes[s]));
  const std::vector<double> cellShares(23 * 28, 1.0 / (23 * 28));
  ExpectShares("day rollover's first position, 23 x 28 cells", rolloverCells, cellShares);
  ExpectShares("cyclone's position, 23 x 28 cells", weatherCells, cellShares);
}

// Every draw a run can make, in the order the steps make them, each branch
// taken: for every two draws in a row, the pair of results (each in up to ten
// bins) is spread over the table as two independent fair dice would spread
// it, and the two results are uncorrelated.
TEST(DiceChancesTest, ConsecutiveDrawsAreIndependent) {
  enum class How { Roll, Reseeded, Unseeded };
  struct Draw {
    const char* What;
    uint16_t N;
    How Kind;
  };
  const std::vector<Draw> run = {
      {"rollover cyclone 1 X", 23, How::Roll}, {"rollover cyclone 1 Y", 28, How::Roll},
      {"rollover cyclone 2 X", 23, How::Roll}, {"rollover cyclone 2 Y", 28, How::Roll},
      {"rollover ship X", 23, How::Roll},      {"rollover ship Y", 28, How::Roll},
      {"Nukem's boredom", 100, How::Roll},     {"radio message", 100, How::Roll},
      {"radio text", 20, How::Reseeded},       {"theft's slot", 10, How::Roll},
      {"theft's amount", 32766, How::Roll},    {"kidnapping attempt", 100, How::Roll},
      {"kidnapping slot", 9, How::Roll},       {"escape at EscapeSkill 0", 100, How::Roll},
      {"cyclone 1 level", 49, How::Unseeded},  {"cyclone 1 X", 23, How::Roll},
      {"cyclone 1 Y", 28, How::Roll},          {"cyclone 2 level", 49, How::Unseeded},
      {"cyclone 2 X", 23, How::Roll},          {"cyclone 2 Y", 28, How::Roll},
  };
  constexpr uint32_t kRuns = 100'000;
  const size_t pairs = run.size() - 1;
  std::vector<std::vector<uint64_t>> tables(pairs);
  std::vector<double> sumX(pairs), sumY(pairs), sumXX(pairs), sumYY(pairs), sumXY(pairs);
  for (size_t j = 0; j < pairs; ++j)
    tables[j].assign(size_t(Bins(run[j].N).Count) * Bins(run[j + 1].N).Count, 0);

  Bench b;
  std::vector<uint16_t> got(run.size());
  for (uint32_t i = 0; i < kRuns; ++i) {
    b.Start(i, kRuns);
    for (size_t j = 0; j < run.size(); ++j) {
      const Draw& d = run[j];
      got[j] = d.Kind == How::Roll       ? b.Roll(d.N)
               : d.Kind == How::Reseeded ? b.Reseeded(d.N)
                                         : b.Unseeded(d.N);
    }
    for (size_t j = 0; j < pairs; ++j) {
      const Bins a(run[j].N), c(run[j + 1].N);
      ++tables[j][size_t(a.Of(got[j])) * c.Count + c.Of(got[j + 1])];
      // Each result as a fraction of its die, centred.
      const double x = (got[j] - 0.5) / run[j].N - 0.5;
      const double y = (got[j + 1] - 0.5) / run[j + 1].N - 0.5;
      sumX[j] += x, sumY[j] += y, sumXX[j] += x * x, sumYY[j] += y * y, sumXY[j] += x * y;
    }
  }

  for (size_t j = 0; j < pairs; ++j) {
    const std::string what = std::string(run[j].What) + " then " + run[j + 1].What;
    const std::vector<double> sa = Bins(run[j].N).Shares(), sc = Bins(run[j + 1].N).Shares();
    std::vector<double> shares;
    for (double pa : sa)
      for (double pc : sc) shares.push_back(pa * pc);
    ExpectShares(what, tables[j], shares);

    const double n = kRuns;
    const double cov = sumXY[j] / n - sumX[j] / n * sumY[j] / n;
    const double vx = sumXX[j] / n - sumX[j] / n * sumX[j] / n;
    const double vy = sumYY[j] / n - sumY[j] / n * sumY[j] / n;
    const double r = cov / std::sqrt(vx * vy);
    std::ostringstream figure;
    figure << "correlation " << r << " (bound +-" << kSigmas / std::sqrt(n) << ")";
    ::testing::Test::RecordProperty(what + ", correlation", figure.str());
    EXPECT_LE(std::fabs(r), kSigmas / std::sqrt(n)) << what << ": " << figure.str();
  }
}

}  // namespace
}  // namespace qz
