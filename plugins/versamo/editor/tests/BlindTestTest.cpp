/*
 * Checks the random chain orders of the blind test and its way from start to reveal.
 * ScriptedRandom feeds chosen values and counts the draws, which makes redraws and the retry limit
 * exact to test. The tests over many rounds use a seeded engine instead, so each run sees the same
 * sequence.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "BlindTest.h"

namespace {

using pc::BlindTest;
using pc::ChainOrder;

// Replays fixed values and counts the draws.
struct ScriptedRandom {
  std::vector<uint32_t> values;
  size_t calls = 0;
  pc::RandomSource Source()
  {
    // The list starts over at its end, so a single value repeats forever. The source points back
    // to this object, which must outlive it.
    return [this] { return values[calls++ % values.size()]; };
  }
};

TEST(VersamoBlindTest, UniformBelowRedrawsValuesThatWouldBiasTheResult)
{
  struct Case {
    std::vector<uint32_t> values;
    uint32_t bound, expected;
    size_t draws;
  } cases[] = {
      {{0, 7}, 3, 1, 2},           // 2^32 mod 3 = 1, so 0 is redrawn
      {{1}, 3, 1, 1},              // the first value that is kept
      {{0xFFFFFFFFu}, 4, 3, 1},    // a power of two never redraws
      {{0, 1, 2, 5}, 5, 1, 2},     // 2^32 mod 5 = 1: 0 redrawn, then 1 kept
      {{123}, 1, 0, 0},            // one choice needs no draw
  };
  for (const Case& c : cases) {
    ScriptedRandom random{c.values};
    EXPECT_EQ(pc::UniformBelow(random.Source(), c.bound), c.expected) << c.bound;
    // The count shows that a value was really rejected; the result alone could not tell.
    EXPECT_EQ(random.calls, c.draws) << c.bound;
  }
}

TEST(VersamoBlindTest, ShuffleReachesEveryOrderEvenly)
{
  std::mt19937 engine(20);
  const pc::RandomSource source = [&] { return static_cast<uint32_t>(engine()); };
  std::map<ChainOrder, int> counts;
  for (int i = 0; i < 24000; ++i)
    ++counts[pc::ShuffleChains(source)];
  // Four chains have 4! = 24 orders, so 24000 shuffles give about 1000 each. The size is asserted
  // first because an order that never came up has no entry for the loop to check.
  ASSERT_EQ(counts.size(), 24u);
  for (const auto& [order, count] : counts) {
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
}

TEST(VersamoBlindTest, StartAndRevealMoveThroughTheStates)
{
  // 12 is divisible by the bounds 2, 3 and 4, so the order goes from {0, 1, 2, 3} over {1, 0, 2,
  // 3} and {2, 0, 1, 3} to {3, 0, 1, 2}.
  ScriptedRandom random{{12}};
  BlindTest test;
  EXPECT_FALSE(test.active);
  EXPECT_FALSE(test.revealed);
  EXPECT_EQ(test.order, (ChainOrder{0, 1, 2, 3}));

  EXPECT_TRUE(test.Toggle(0, random.Source()));
  EXPECT_TRUE(test.active);
  EXPECT_FALSE(test.revealed);
  // 12 picks index 0 for every bound: each element is swapped with the first.
  EXPECT_EQ(test.order, (ChainOrder{3, 0, 1, 2}));

  EXPECT_FALSE(test.Toggle(0, random.Source()));
  EXPECT_FALSE(test.active);
  EXPECT_TRUE(test.revealed);
  EXPECT_EQ(test.order, (ChainOrder{3, 0, 1, 2})) << "the reveal keeps the order";

  // Positions outside 0..3 are clamped: -4 reads position 0, chain 3, and 9 reads position 3,
  // chain 2.
  struct Position {
    int32_t position, chain;
  } positions[] = {{0, 3}, {1, 0}, {3, 2}, {-4, 3}, {9, 2}};
  for (const Position& p : positions)
    EXPECT_EQ(test.ChainAt(p.position), p.chain) << p.position;
}

TEST(VersamoBlindTest, NewOrderDiffersFromTheLastAndDoesNotStartWithTheHeardChain)
{
  std::mt19937 engine(7);
  const pc::RandomSource source = [&] { return static_cast<uint32_t>(engine()); };
  BlindTest test;
  for (int round = 0; round < 500; ++round) {
    const int32_t heard = round % 4;
    // Copied before Start, which replaces the order.
    const ChainOrder previous = test.order;
    test.Start(heard, source);
    EXPECT_NE(test.order, previous) << round;
    EXPECT_NE(test.order[0], heard) << round;
    test.Reveal();
  }
}

TEST(VersamoBlindTest, AfterAHundredFailedShufflesTheLastOrderStands)
{
  struct Case {
    ChainOrder previous;
    int32_t heard;
  } cases[] = {
      {{3, 0, 1, 2}, 0},  // every shuffle repeats the last order
      {{0, 1, 2, 3}, 3},  // every shuffle starts with the heard chain
  };
  for (const Case& c : cases) {
    ScriptedRandom random{{12}};
    BlindTest test;
    test.order = c.previous;
    test.Start(c.heard, random.Source());
    EXPECT_EQ(test.order, (ChainOrder{3, 0, 1, 2}));
    EXPECT_TRUE(test.active);
    // Each shuffle of four draws three times and 12 is never redrawn, so this count proves that
    // Start gave up exactly at the limit.
    EXPECT_EQ(random.calls, 3u * BlindTest::kMaxShuffles);
  }
}

}  // namespace
