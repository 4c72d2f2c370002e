/*
 * Checks the path from samples to a gain per hit: finding onsets and measuring levels, marking
 * hits that are bleed from other drums, and turning a level into decibels of gain. The detector
 * tests feed synthetic bursts in blocks and compare positions and levels with the values the
 * bursts were made from. The bleed and gain tests skip the audio and use hand-written levels, so
 * their expected values can be worked out on paper.
 */
#include "HitDetector.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "HitGain.h"
#include "TestSignals.h"

namespace brakkor {
namespace {

// Feeds one channel at 48 kHz block by block, the last block being whatever remains. FinishHit has
// to come before Hits, so that a hit still being measured when the signal ends is included.
std::vector<Hit> Detect(const std::vector<float>& signal, const GroupDetectionSettings& s = {}, int64_t block = 512)
{
  HitDetector d(1, 48000.0, s);
  for (int64_t i = 0; i < int64_t(signal.size()); i += block) {
    const float* p = signal.data() + i;
    d.Process(&p, std::min<int64_t>(block, int64_t(signal.size()) - i));
  }
  d.FinishHit();
  return d.Hits();
}

TEST(HitDetector, FindsOnsetsAndLevelsOfSeparateHits)
{
  const auto signal = test::Bursts(48000, {{4800, 0.8f}, {19200, 0.25f}, {33600, 0.5f}});
  const std::vector<Hit> hits = Detect(signal);
  ASSERT_EQ(hits.size(), 3u);
  const int64_t onsets[] = {4800, 19200, 33600};
  const float peaks[] = {0.8f, 0.25f, 0.5f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(double(hits[i].position), double(onsets[i]), 3.0) << i;
    EXPECT_NEAR(hits[i].peakDb, 20.0f * std::log10(peaks[i]), 0.1f) << i;
    // The RMS of a decaying burst has to lie below its peak.
    EXPECT_LT(hits[i].rmsDb, hits[i].peakDb);
    EXPECT_GT(hits[i].midDb, hits[i].highDb);  // a 1 kHz tone sits in the middle band
    EXPECT_TRUE(hits[i].active);
    // A new hit carries -1, which means that nobody has overridden the bleed verdict.
    EXPECT_EQ(hits[i].bleedOverride, -1);
  }
}

TEST(HitDetector, BlockSizeDoesNotChangeTheResult)
{
  const auto signal = test::Bursts(30000, {{1000, 0.7f}, {9000, 0.3f}, {20000, 0.9f}});
  // One frame per call against a single call for the whole signal, since 32768 exceeds its 30000
  // frames. Positions and peaks must match exactly, so all detector state has to carry over
  // between calls.
  const std::vector<Hit> a = Detect(signal, {}, 1), b = Detect(signal, {}, 32768);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].peakDb, b[i].peakDb);
  }
}

TEST(HitDetector, RetriggerTimeSuppressesTheSecondHit)
{
  // 20 ms apart with the 30 ms default: one hit, measured to its full window.
  const auto signal = test::Bursts(24000, {{4800, 0.5f}, {4800 + 960, 0.9f}});
  const std::vector<Hit> hits = Detect(signal);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(double(hits[0].position), 4800.0, 3.0);
}

TEST(HitDetector, AHitOnTheFirstFrameSitsAtZero)
{
  // The burst starts at full level with no frames before it, so the reported onset must not fall
  // below zero.
  const std::vector<Hit> hits = Detect(test::Bursts(9600, {{0, 0.8f}}));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].position, 0);
}

TEST(HitDetector, QuietSignalBelowTheFloorGivesNoHits)
{
  // An amplitude of 0.002 is about -54 dB.
  EXPECT_TRUE(Detect(test::Bursts(24000, {{4800, 0.002f}})).empty());
}

TEST(HitDetector, ChannelsAreMeasuredByTheirLargestSample)
{
  // The hit is on the second channel only. Its peak must read about -0.9 dB; averaging with the
  // silent channel would give about -6.9.
  const auto loud = test::Bursts(9600, {{2000, 0.9f}});
  const std::vector<float> silent(9600, 0.0f);
  HitDetector d(2, 48000.0, {});
  const float* channels[] = {silent.data(), loud.data()};
  d.Process(channels, 9600);
  d.FinishHit();
  ASSERT_EQ(d.Hits().size(), 1u);
  EXPECT_NEAR(d.Hits()[0].peakDb, 20.0f * std::log10(0.9f), 0.1f);
}

// One block of NaN, infinity or an absurd value in drum hits: the hits after it are found and measured as without it.
TEST(HitDetector, ABadBlockIsForgottenAtOnce)
{
  std::vector<test::Burst> bursts;
  // Loud and quiet hits alternate, so a detector left with a raised level after the bad samples
  // would show up at a quiet one.
  for (int64_t p = 2400, i = 0; p < 96000; p += 14400, ++i) bursts.push_back({p, i % 2 ? 0.2f : 0.9f});
  const std::vector<float> clean = test::Bursts(96000, bursts);
  const std::vector<Hit> reference = Detect(clean);
  constexpr int64_t kBlock = 48000;  // 1 s in, in the tail of the hit at 0.95 s
  for (const auto& c : test::kBadSamples) {
    SCOPED_TRACE(c.what);
    std::vector<float> poisoned = clean;
    // Position 48000 is not a multiple of 512, so the bad samples spread over two of the blocks
    // that Detect passes on.
    std::fill(poisoned.begin() + kBlock, poisoned.begin() + kBlock + 512, c.value);
    const std::vector<Hit> hits = Detect(poisoned);
    // The count comes first: a false or lost hit would shift the pairs compared below.
    ASSERT_EQ(hits.size(), reference.size());
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].position, reference[i].position) << i;
      EXPECT_NEAR(hits[i].peakDb, reference[i].peakDb, 0.01f) << i;
      // Band levels are compared only for hits that start after the bad samples; earlier hits are
      // held to position and peak.
      if (hits[i].position > kBlock) {
        EXPECT_NEAR(hits[i].lowDb, reference[i].lowDb, 0.5f) << i;
        EXPECT_NEAR(hits[i].midDb, reference[i].midDb, 0.5f) << i;
        EXPECT_NEAR(hits[i].highDb, reference[i].highDb, 0.5f) << i;
      }
    }
  }
}

// A hit whose band levels lie the given dB below (or above) its peak.
Hit Profile(float peak, float low, float mid, float high)
{
  Hit h;
  h.peakDb = peak;
  h.lowDb = peak + low;
  h.midDb = peak + mid;
  h.highDb = peak + high;
  return h;
}

TEST(ClassifyBleed, ThreeHitsOrFewerAreNeverBleed)
{
  // The second hit's low band is far from the others, so only the small number of hits keeps it
  // from being bleed.
  std::vector<Hit> hits = {Profile(0, -3, -6, -20), Profile(-1, -40, -1, -1), Profile(-2, 0, 0, 0)};
  // A flag left from an earlier run must be cleared, not just left unset.
  hits[1].bleedDetected = true;
  ClassifyBleed(hits, 1.0f);
  for (const Hit& h : hits) {
    EXPECT_FALSE(h.bleedDetected);
    EXPECT_EQ(h.bleedDistance, 0.0f);
  }
}

TEST(ClassifyBleed, ReferenceIsTheMedianProfileOfTheLoudestHits)
{
  // 16 hits: the 4 loudest form the reference, index 2 of their sorted values. Quiet hits share the loud
  // profile except hit 15, whose low band is 20 dB louder relative to its peak.
  std::vector<Hit> hits;
  const float lowOffsets[] = {-10, -12, -8, -11};
  // Peaks of 0 to -0.3 dB against -20 for the rest make these four the loudest quarter. Their low
  // offsets are unsorted, so the median cannot be taken by position.
  for (int i = 0; i < 4; ++i) hits.push_back(Profile(0.0f - float(i) * 0.1f, lowOffsets[i], -3, -20));
  for (int i = 4; i < 15; ++i) hits.push_back(Profile(-20.0f, -10.0f, -3, -20));
  hits.push_back(Profile(-20.0f, 10.0f, -3, -20));
  ClassifyBleed(hits, 9.0f);
  // Sorted low offsets -12, -11, -10, -8: the reference is -10.
  EXPECT_FLOAT_EQ(hits[0].bleedDistance, 0.0f);
  // Its low offset is -12 against the reference of -10; the other bands match.
  EXPECT_FLOAT_EQ(hits[1].bleedDistance, 2.0f);
  EXPECT_FALSE(hits[4].bleedDetected);
  // The low band lies at +10 against -10, a distance of 20, which exceeds the limit of 9 passed
  // in.
  EXPECT_FLOAT_EQ(hits[15].bleedDistance, 20.0f);
  EXPECT_TRUE(hits[15].bleedDetected);
}

TEST(HitGain, LevelSettingsMoveHitsTowardsTheTarget)
{
  struct Case {
    const char* what;
    float levelDb, levelling, maxCut, maxBoost, thresholdRange, ceilingRange, levellingOverride, manual;
    float expected;
  };
  // The target is -12 dB. "Cut limited" wants -10 and stops at maxCut 4. The ghost note at -40
  // lies under -12 - 18 = -30 and is left alone; with a range of 36 the limit drops to -48, so it
  // wants +28 and gets maxBoost 6. Levelling 0 also switches off the ceiling: a level of -2 would
  // otherwise be cut by 4, yet only the manual 1.5 remains.
  const Case cases[] = {
      {"half way down", -2, 0.5f, 12, 6, 18, 6, -2, 0, -5},
      {"cut limited", -2, 1.0f, 4, 6, 18, 6, -2, 0, -4},
      {"ghost note left alone", -40, 1.0f, 12, 6, 18, 6, -2, 0, 0},
      {"boost limited", -40, 1.0f, 12, 6, 36, 6, -2, 0, 6},
      {"half way up", -20, 0.5f, 12, 6, 18, 6, -2, 0, 4},
      {"ceiling cuts more", 0, 0.1f, 12, 6, 18, 6, -2, 0, -6},
      {"expansion", -20, -0.5f, 12, 6, 18, 6, -2, 0, -4},
      {"levelling 0 keeps manual", -2, 0.0f, 12, 6, 18, 6, -2, 1.5f, 1.5f},
      {"override -1 used", -20, 0.5f, 12, 6, 18, 6, -1, 0, -8},
      {"override -1.5 means group", -20, 0.5f, 12, 6, 18, 6, -1.5f, 0, 4},
      {"manual adds", -2, 0.5f, 12, 6, 18, 6, -2, 2, -3},
  };
  for (const Case& c : cases) {
    GroupLevelSettings s;
    s.levelling = c.levelling;
    s.maxCut = c.maxCut;
    s.maxBoost = c.maxBoost;
    s.thresholdRange = c.thresholdRange;
    s.ceilingRange = c.ceilingRange;
    EXPECT_NEAR(HitGainDb(s, c.levelDb, c.levellingOverride, c.manual), c.expected, 1e-5) << c.what;
  }
}

TEST(MsToSamples, BoundsNonsense)
{
  // Negative and NaN times become 0 and huge ones stop at one hour of samples, since converting
  // NaN or an out-of-range value to an integer is undefined in C++.
  EXPECT_EQ(MsToSamples(10.0, 48000.0), 480);
  EXPECT_EQ(MsToSamples(-5.0, 48000.0), 0);
  EXPECT_EQ(MsToSamples(std::nan(""), 48000.0), 0);
  EXPECT_EQ(MsToSamples(1e30, 48000.0), 3600 * 48000);
}

}  // namespace
}  // namespace brakkor
