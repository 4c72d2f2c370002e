// The evaluation of a microphone pair: delay, polarity, grade and the corrections that line members up.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PhaseAnalysis.h"

namespace {

using namespace levora;

// Feeds the analyser with a reference of broadband noise and a member that is the reference `delay` samples later,
// in frames of 8192 with a hop of 4096.
PhaseResult Analyse(int delay, float polarity, double seconds)
{
  std::mt19937 rng(7);
  std::normal_distribution<float> dist(0.0f, 0.1f);
  const size_t n = size_t(seconds * 48000.0) + 8192;
  std::vector<float> ref(n), mem(n, 0.0f);
  for (float& x : ref) x = dist(rng);
  for (size_t i = size_t(delay); i < n; ++i) mem[i] = polarity * 0.5f * ref[i - size_t(delay)];
  PhaseAnalyzer a;
  for (size_t at = 0; at + 8192 <= n; at += 4096) a.Accumulate(ref.data() + at, mem.data() + at);
  return a.Evaluate(10.0);
}

TEST(LevoraPhaseAnalysis, MemberTwelveSamplesLateIsGradedGood)
{
  const PhaseResult r = Analyse(12, 1.0f, 22.0);
  ASSERT_TRUE(r.valid);
  EXPECT_NEAR(r.delay, 12.0f, 0.05f);
  EXPECT_FALSE(r.inverted);
  EXPECT_EQ(r.quality, 2);
  EXPECT_GT(r.coherence, 0.9f);
  EXPECT_LE(r.spread, 0.1f);
  EXPECT_GT(r.summedGainDb, 2.0f);  // aligned, the two add up coherently instead of combing
}

TEST(LevoraPhaseAnalysis, InvertedMemberAndTooLittleSignal)
{
  const PhaseResult r = Analyse(10, -1.0f, 8.0);
  ASSERT_TRUE(r.valid);
  EXPECT_NEAR(r.delay, 10.0f, 0.05f);
  EXPECT_TRUE(r.inverted);
  EXPECT_EQ(r.quality, 1);  // good correlation, but under 20 s of signal without the drum gate

  PhaseAnalyzer a;
  std::vector<float> silence(8192, 0.0f);
  EXPECT_FALSE(a.Accumulate(silence.data(), silence.data()));
  EXPECT_FALSE(a.Evaluate(10.0).valid);
}

TEST(LevoraPhaseAnalysis, DelaysBecomeCorrections)
{
  EXPECT_EQ(AlignDelays({0.0f, 3.0f, -2.0f}), (std::vector<float>{3.0f, 0.0f, 5.0f}));
  EXPECT_EQ(AlignDelays({0.0f, -4.0f}), (std::vector<float>{0.0f, 4.0f}));
}

}  // namespace
