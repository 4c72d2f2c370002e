// Transient matching: onset detection, matching in another track, the lag histogram and the pair verdict.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "SessionAnalysis.h"
#include "TransientMatcher.h"

namespace {

using namespace zendrel;

// Tries the TransientMatcher stage by stage, then as a whole. Some tests write match events
// straight into Events and ask TransientDelay for a verdict, which checks the histogram without
// audio. Others feed samples through DetectOnsets, which fills a track's pending onsets, or
// through Update, which also produces the events. Init comes first in each test, since it sets the
// track count and the sizes.
constexpr double kRate = 48000.0;

TEST(TransientMatcher, SizesFollowTheRate)
{
  TransientMatcher m;
  m.Init(2, kRate, 8192, 4096);
  // At 48 kHz these are 5, 45, 20 and 1 ms. The search spans the segment plus the maximum lag on
  // both sides, 2160 + 2 * 960 = 4080, which fits the FFT of 4096.
  EXPECT_EQ(m.PreSamples(), 240);
  EXPECT_EQ(m.SegmentLength(), 2160);
  EXPECT_EQ(m.MaxLag(), 960);
  EXPECT_EQ(m.EdgeGuard(), 48);
  EXPECT_EQ(m.SearchLength(), 4080);
  EXPECT_EQ(m.FftSize(), 4096);
  EXPECT_EQ(m.RingSize(), 32768);
}

TEST(TransientMatcher, HistogramModeUsedAndFraction)
{
  TransientMatcher m;
  m.Init(2, kRate, 8192, 4096);
  auto& list = m.Events(0, 1);
  for (int i = 0; i < 10; ++i) list.push_back({12.0f, 1.0f, 0.8f, 1.0f});
  // A mean over all twelve lags would give (120 - 600) / 12 = -40; the mode ignores these two and
  // stays at 12.
  for (int i = 0; i < 2; ++i) list.push_back({-300.0f, 1.0f, 0.8f, 1.0f});
  const TransientEstimate t = m.TransientDelay(0, 1, 20.0);
  ASSERT_TRUE(t.valid);
  EXPECT_FLOAT_EQ(t.delaySamples, 12.0f);
  EXPECT_EQ(t.used, 10);
  EXPECT_FLOAT_EQ(t.fraction, 10.0f / 12.0f);
  EXPECT_FLOAT_EQ(t.meanCorrelation, 0.8f);
  EXPECT_FALSE(t.inverted);
}

TEST(TransientMatcher, EstimatesThatAreRefused)
{
  struct Case {
    const char* what;
    std::vector<MatchEvent> events;
  };
  std::vector<MatchEvent> seven(7, {5.0f, 1.0f, 1.0f, 1.0f});
  std::vector<MatchEvent> scattered;
  for (int i = 0; i < 9; ++i) scattered.push_back({float(-400 + 100 * i), 1.0f, 1.0f, 1.0f});
  // The maximum lag is 960 and the edge guard 48, so lags beyond 912 count as too near the edge,
  // and 930 is one of them.
  std::vector<MatchEvent> atEdge(10, {930.0f, 1.0f, 1.0f, 1.0f});
  std::vector<MatchEvent> weightless(10, {3.0f, 1.0f, 1.0f, 0.0f});
  const Case cases[] = {{"seven events", seven},
                        {"fewer than four near the mode", scattered},
                        {"mode near the edge", atEdge},
                        {"no weight", weightless}};
  for (const Case& c : cases) {
    TransientMatcher m;
    m.Init(2, kRate, 8192, 4096);
    m.Events(0, 1) = c.events;
    EXPECT_FALSE(m.TransientDelay(0, 1, 20.0).valid) << c.what;
  }
  TransientMatcher m;
  m.Init(2, kRate, 8192, 4096);
  // A track paired with itself, a negative index and an index past the last track must all give an
  // invalid estimate.
  EXPECT_FALSE(m.TransientDelay(0, 0, 20.0).valid);
  EXPECT_FALSE(m.TransientDelay(-1, 1, 20.0).valid);
  EXPECT_FALSE(m.TransientDelay(0, 2, 20.0).valid);
}

TEST(TransientMatcher, OnsetsAreSpacedAndHeld)
{
  TransientMatcher m;
  m.Init(1, kRate, 8192, 4096);
  std::vector<float> w(8192, 0.0f);
  // 60 ms are 2880 samples: 2100 lies only 2000 after the first onset and is dropped, 5000 lies
  // 4900 after it and stays.
  for (int at : {100, 2100, 5000}) w[size_t(at)] = 1.0f;  // 2100 is closer than 60 ms to 100
  m.DetectOnsets(0, w.data(), 0, 0);
  const auto& pending = m.Track(0).pending;
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].position, 100);
  EXPECT_EQ(pending[1].position, 5000);
  EXPECT_GT(pending[0].strength, 0.0f);
}

// A click track in which every hit is heard by the second track 12 samples later and inverted.
TEST(TransientMatcher, MatchesClicksAcrossTracks)
{
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const int total = 8192 * 12;
  std::vector<float> a(size_t(total), 0.0f), b(size_t(total), 0.0f);
  for (int hit = 4000; hit + 3000 < total; hit += 6000)
    for (int k = 0; k < 1500; ++k) {
      const float v = noise(rng) * std::exp(-k / 300.0f);
      a[size_t(hit + k)] += v;
      b[size_t(hit + k + 12)] -= 0.6f * v;
    }
  TransientMatcher m;
  m.Init(2, kRate, 8192, 4096);
  for (int64_t p = 0; p + 8192 <= total; p += 4096) m.Update({a.data() + p, b.data() + p}, p);
  const TransientEstimate t = m.TransientDelay(0, 1, 20.0);
  ASSERT_TRUE(t.valid);
  EXPECT_NEAR(t.delaySamples, 12.0f, 0.25f);
  EXPECT_TRUE(t.inverted);
  // The loop places 16 hits, at 4000 to 94000, and at least half of them must end up in the
  // estimate.
  EXPECT_GE(t.used, 8);

  // A silent reference gives no events.
  TransientMatcher quiet;
  quiet.Init(2, kRate, 8192, 4096);
  std::vector<float> zero(size_t(total), 0.0f);
  for (int64_t p = 0; p + 8192 <= total; p += 4096) quiet.Update({zero.data() + p, b.data() + p}, p);
  EXPECT_TRUE(quiet.Events(0, 1).empty());
}

}  // namespace
