/*
 * Checks how PairAnalysis::Evaluate condenses accumulated windows into a PhaseResult: validity,
 * heard time, corrected band phases, levels and a quality grade. The fixture runs in a fixed
 * order: Prepare analyses one block per track, Feed accumulates those two frames as often as
 * asked, and Evaluate reads the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/PairAnalysis.h"
#include "shared/PhaseResult.h"
#include "shared/tests/PairSignals.h"

namespace kelvara {
namespace {

// One pair of analysed noise blocks, fed repeatedly: cheap stand-in for a long steady recording.
class PhaseResultEvaluate : public ::testing::Test {
protected:
  void Prepare(int delay, bool inverted) {
    const auto signals = testing::MakeDelayedNoise(kAnalysisBlockSize, delay, inverted);
    BlockAnalyzer analyzer;
    analyzer.Analyze(signals.a.data(), frameA);
    analyzer.Analyze(signals.b.data(), frameB);
  }
  // A failed ASSERT leaves only this helper, not the calling test.
  void Feed(int windows) {
    for (int i = 0; i < windows; ++i) ASSERT_TRUE(pair.Accumulate(frameA, frameB));
  }
  PhaseResult Evaluate() {
    PhaseResult result;
    result.transientEstimate = true;  // must be cleared
    pair.Evaluate(result, 10.0);
    return result;
  }

  PairAnalysis pair;
  SpectrumFrame frameA, frameB;
};

TEST_F(PhaseResultEvaluate, FewerThanFourWindowsIsInvalidButKeepsSeconds) {
  Prepare(5, false);
  Feed(3);
  const PhaseResult r = Evaluate();
  EXPECT_FALSE(r.valid);
  // Each window counts as one hop of 4096 samples, so three give 0.256 s.
  EXPECT_FLOAT_EQ(r.seconds, static_cast<float>(3 * 4096 / 48000.0));
  EXPECT_EQ(r.delaySamples, 0.0f);
  EXPECT_EQ(r.peakRatio, 0.0f);
  EXPECT_EQ(r.bandPowerA[15], 0.0f);
  EXPECT_FALSE(r.transientEstimate);
  // Evaluating does not use up the windows: one more makes four, and the result turns valid.
  Feed(1);
  EXPECT_TRUE(Evaluate().valid);
}

TEST_F(PhaseResultEvaluate, InvertedDelayedPairIsCorrectedToZeroPhaseAndGainsLevel) {
  Prepare(12, true);
  Feed(8);
  const PhaseResult r = Evaluate();
  ASSERT_TRUE(r.valid);
  EXPECT_NEAR(r.delaySamples, 12.0f, 0.05);
  EXPECT_TRUE(r.inverted);
  EXPECT_GT(r.coherence, 0.9f);
  // The phases are what remains after the estimated delay and inversion are taken out, hence near
  // zero despite the 12 samples.
  for (int w = 2; w < 26; ++w) {
    EXPECT_NEAR(r.bandPhase[static_cast<size_t>(w)], 0.0f, 0.1) << w;
    EXPECT_GT(r.bandCoherence[static_cast<size_t>(w)], 0.9f) << w;
    EXPECT_GT(r.bandPowerA[static_cast<size_t>(w)], 0.0f) << w;
  }
  EXPECT_GT(r.summedGainDb, 3.0f);  // the uncorrected sum cancels
  // Eight windows are short of the 59 for a periodic estimate, so there is no delay history to
  // spread.
  EXPECT_EQ(r.spreadMs, 0.0f);
  EXPECT_EQ(r.quality, 1);  // only 0.7 s heard together
}

TEST_F(PhaseResultEvaluate, TwentySecondsSeparateUsableFromGood) {
  Prepare(3, false);
  Feed(234);  // 19.97 s at 48 kHz
  PhaseResult r = Evaluate();
  EXPECT_LT(r.seconds, 20.0f);
  // Estimates fall at windows 59, 118 and 177; the next would need 236. Identical frames give
  // identical delays, so at 235 windows (20.05 s) only the time has changed.
  EXPECT_EQ(pair.DelayHistory().size(), 3u);
  EXPECT_EQ(r.spreadMs, 0.0f);
  EXPECT_EQ(r.quality, 1);
  Feed(1);
  r = Evaluate();
  EXPECT_GE(r.seconds, 20.0f);
  EXPECT_EQ(r.quality, 2);
}

TEST_F(PhaseResultEvaluate, UncorrelatedPairIsPoor) {
  BlockAnalyzer analyzer;
  SpectrumFrame fa, fb;
  // Every window needs fresh noise, since repeating one pair of frames would look fully coherent.
  // Seeds 2i + 10 and 2i + 11 never coincide.
  for (uint32_t i = 0; i < 30; ++i) {
    analyzer.Analyze(testing::MakeDelayedNoise(kAnalysisBlockSize, 0, false, 2 * i + 10).a.data(), fa);
    analyzer.Analyze(testing::MakeDelayedNoise(kAnalysisBlockSize, 0, false, 2 * i + 11).a.data(), fb);
    ASSERT_TRUE(pair.Accumulate(fa, fb));
  }
  const PhaseResult r = Evaluate();
  ASSERT_TRUE(r.valid);
  EXPECT_LT(r.coherence, 0.12f);
  EXPECT_EQ(r.quality, 0);
}

TEST_F(PhaseResultEvaluate, BandsBelowTheFirstBinAreEmpty) {
  // Reset comes before Feed because it drops accumulated windows.
  pair.Reset(768000.0);  // band 0 (31.25 Hz) then lies between bins 0 and 1
  Prepare(2, false);
  Feed(4);
  const PhaseResult r = Evaluate();
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.bandPhase[0], 0.0f);
  EXPECT_EQ(r.bandCoherence[0], 0.0f);
  EXPECT_EQ(r.bandPowerA[0], 0.0f);
  EXPECT_EQ(r.bandPowerB[0], 0.0f);
  // Empty bands must not bring a division by zero into the overall gain.
  EXPECT_TRUE(std::isfinite(r.summedGainDb));
}

}  // namespace
}  // namespace kelvara
