// The random generator, the scripted dice of the tests, and RollDie.
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/random.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

TEST(SystemRandomTest, StaysInRangeAndReachesEveryValue) {
  auto r = MakeSystemRandom();
  r->Seed(3'270'000);
  EXPECT_EQ(r->Next(0), 0);
  EXPECT_EQ(r->Next(1), 0);
  for (uint16_t n : {2, 6, 23, 100}) {
    std::set<uint16_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const uint16_t v = r->Next(n);
      ASSERT_LT(v, n);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), n) << "n = " << n;
  }
  std::set<uint16_t> high;
  for (int i = 0; i < 200; ++i) high.insert(r->Next(65535));
  EXPECT_GT(*high.rbegin(), 60000);  // the scale covers the whole range
}

TEST(SystemRandomTest, SameSeedSameDraws) {
  auto a = MakeSystemRandom();
  auto b = MakeSystemRandom();
  a->Seed(123456);
  b->Seed(123456);
  std::vector<uint16_t> da, db;
  for (int i = 0; i < 20; ++i) {
    da.push_back(a->Next(1000));
    db.push_back(b->Next(1000));
  }
  EXPECT_EQ(da, db);
  b->Seed(123457);
  std::vector<uint16_t> dc;
  for (int i = 0; i < 20; ++i) dc.push_back(b->Next(1000));
  EXPECT_NE(da, dc);
}

// A reseed with the seed the generator stands on goes on with its stream; any
// other seed starts the stream of that seed.
TEST(SystemRandomTest, ReseedWithTheSameSeedGoesOn) {
  auto whole = MakeSystemRandom();
  whole->Seed(3'270'005);
  std::vector<uint16_t> stream;
  for (int i = 0; i < 6; ++i) stream.push_back(whole->Next(65535));

  auto r = MakeSystemRandom();
  std::vector<uint16_t> drawn;
  for (int i = 0; i < 6; ++i) {
    r->Seed(3'270'005);
    drawn.push_back(r->Next(65535));
  }
  EXPECT_EQ(drawn, stream);

  r->Seed(3'270'006);
  const uint16_t other = r->Next(65535);
  r->Seed(3'270'005);
  EXPECT_EQ(r->Next(65535), stream[0]);
  auto fresh = MakeSystemRandom();
  fresh->Seed(3'270'006);
  EXPECT_EQ(fresh->Next(65535), other);
}

TEST(ScriptedRandomTest, ScriptThenRepeatableFallback) {
  ScriptedRandom r({3});
  r.Push(1);
  r.Push({6, 100});
  EXPECT_EQ(r.Next(6), 2);
  EXPECT_EQ(r.Next(6), 0);
  EXPECT_EQ(r.Next(6), 5);
  EXPECT_EQ(r.Next(100), 99);
  EXPECT_EQ(r.Remaining(), 0u);
  r.Seed(1);
  r.Seed(2);
  EXPECT_EQ(r.SeedCount(), 2u);
  EXPECT_EQ(r.Requests(), (std::vector<uint16_t>{6, 6, 6, 100}));

  ScriptedRandom other;
  std::vector<uint16_t> a, b;
  for (int i = 0; i < 50; ++i) {
    a.push_back(r.Next(10));
    b.push_back(other.Next(10));
  }
  EXPECT_EQ(a, b);  // seeding does not change the fallback
  EXPECT_GT(std::set<uint16_t>(a.begin(), a.end()).size(), 5u);
  for (uint16_t v : a) EXPECT_LT(v, 10);
}

TEST(ScriptedRandomTest, OutOfRangeResultFailsTheDraw) {
  struct Case {
    uint16_t Result, N;
    bool Ok;
  };
  const Case cases[] = {{0, 6, false}, {7, 6, false}, {6, 6, true}, {1, 0, true}, {2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Result << " of " << c.N);
    ScriptedRandom r({c.Result});
    if (c.Ok) {
      EXPECT_EQ(r.Next(c.N), c.Result - 1);
    } else {
      EXPECT_THROW(r.Next(c.N), std::logic_error);
    }
  }
}

TEST(RollDieTest, ScriptedResultsPauseAndReseedEachDraw) {
  TestPlatform tp;
  tp.random.Push({4, 1, 1});
  EXPECT_EQ(RollDie(tp.Get(), 23), 4);
  EXPECT_EQ(RollDie(tp.Get(), 28), 1);
  EXPECT_EQ(RollDie(tp.Get(), 0), 1);
  EXPECT_EQ(RollDie(tp.Get(), 0), 1);  // unscripted, n = 0
  EXPECT_EQ(tp.clock.PauseCount(), 4u);
  EXPECT_EQ(tp.clock.TotalPausedMs(), 4u * 53);
  EXPECT_EQ(tp.random.SeedCount(), 4u);
  EXPECT_EQ(tp.random.Requests(), (std::vector<uint16_t>{23, 28, 0, 0}));
}

TEST(RollDieTest, SeedsFromTheTimeOfDay) {
  TestPlatform tp({13, 47, 21, 38, 1990, 3, 5, 1});
  auto dice = MakeSystemRandom();
  Platform p{*tp.files, tp.clock, *dice, tp.screen, tp.keys};

  auto reference = MakeSystemRandom();
  reference->Seed(((13u * 60 + 47) * 60 + 21) * 100 + 38);
  const uint16_t expected = reference->Next(1000) + 1;
  EXPECT_EQ(RollDie(p, 1000), expected);

  // The 53 ms pause moved the clock, so the next draw has a new seed; going
  // back to the same reading gives the same draw again.
  reference->Seed(((13u * 60 + 47) * 60 + 21) * 100 + 43);
  EXPECT_EQ(RollDie(p, 1000), reference->Next(1000) + 1);
  tp.clock.Set({13, 47, 21, 38, 1990, 3, 5, 1});
  EXPECT_EQ(RollDie(p, 1000), expected);
}

// The radio text is drawn after a reseed and without a pause, so the die
// after it may read the same hundredth: it gets the stream's next number, not
// the text's number again.
TEST(RollDieTest, ADieAtTheReadingOfTheDrawBeforeGoesOnWithTheStream) {
  TestPlatform tp({13, 47, 21, 38, 1990, 3, 5, 1});
  auto dice = MakeSystemRandom();
  Platform p{*tp.files, tp.clock, *dice, tp.screen, tp.keys};
  SeedFromTimeOfDay(p);
  const uint16_t first = p.random.Next(65535);
  const uint16_t second = static_cast<uint16_t>(RollDie(p, 65535) - 1);

  auto reference = MakeSystemRandom();
  reference->Seed(((13u * 60 + 47) * 60 + 21) * 100 + 38);
  EXPECT_EQ(reference->Next(65535), first);
  EXPECT_EQ(reference->Next(65535), second);
}

}  // namespace
}  // namespace qz
