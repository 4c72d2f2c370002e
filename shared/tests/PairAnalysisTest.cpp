/*
 * Drives PairAnalysis from input to estimate: spectrum frames of two tracks go in through
 * Accumulate, EstimateDelay turns the cross spectrum they build into a delay, a polarity and a
 * peak ratio, and Reset starts over at another rate. Hand-made frames and spectra pin down the
 * limits and the choice between peaks, while seeded noise with a known shift checks the way from
 * samples to lag. LongCross has to be filled by accepted windows before an estimate from it can
 * find a shift.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <numbers>
#include <vector>

#include "shared/PairAnalysis.h"
#include "shared/tests/PairSignals.h"

namespace kelvara {
namespace {

// The level is set by hand and unrelated to the bins, so a case can move rms across a floor while
// the spectrum stays the same.
SpectrumFrame FlatFrame(double rms, size_t bins = kAnalysisBinCount) {
  SpectrumFrame frame;
  frame.rms = rms;
  frame.bins.assign(bins, {1.0, 0.5});
  return frame;
}

struct LevelCase {
  double rmsA, rmsB;
  size_t binsB;
  bool accepted;
};

TEST(PairAnalysis, AccumulateAppliesTheLevelFloorsAndNeedsFullFrames) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows are not mirror images: A fails at 0.0002 even beside a B of 1.0, while B passes at
  // 0.0001 beside an A of 0.0003. NaN has its own rows because it fails every ordered comparison,
  // so a plain "below the floor" check would let it in.
  const LevelCase cases[] = {
      {0.0002, 1.0, kAnalysisBinCount, false},   {1.0, 0.00005, kAnalysisBinCount, false},
      {0.0002, 0.0002, kAnalysisBinCount, false}, {0.0003, 0.0001, kAnalysisBinCount, true},
      {nan, 1.0, kAnalysisBinCount, false},       {1.0, nan, kAnalysisBinCount, false},
      {1.0, 1.0, kAnalysisBinCount - 1, false},   {0.0, 0.0, kAnalysisBinCount, false},
      {HUGE_VAL, 1.0, kAnalysisBinCount, false},  {1.0, HUGE_VAL, kAnalysisBinCount, false},
  };
  for (const auto& c : cases) {
    PairAnalysis pair;
    EXPECT_EQ(pair.Accumulate(FlatFrame(c.rmsA), FlatFrame(c.rmsB, c.binsB)), c.accepted) << c.rmsA << " " << c.rmsB;
    EXPECT_EQ(pair.WindowCount(), c.accepted ? 1 : 0);
    // The bins are nonzero, so a zero here shows that a rejected window stayed out of the sums,
    // not just out of the count.
    EXPECT_EQ(pair.LongCross()[10] != std::complex<double>{}, c.accepted);
  }
}

struct DelayCase {
  int delay;
  bool inverted;
  // googletest prints the parameter with this operator when a case fails; without it the message
  // would show raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const DelayCase& c) {
    return os << "delay " << c.delay << (c.inverted ? " inverted" : "");
  }
};

class PairDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(PairDelay, FoundBetweenTwoNoiseTracks) {
  const auto [delay, inverted] = GetParam();
  PairAnalysis pair;
  const auto signals = testing::MakeDelayedNoise(testing::WindowsLength(12), delay, inverted);
  ASSERT_EQ(testing::AccumulateWindows(pair, signals), 12);
  // Empty auto spectra switch the coherence weighting off; the same accumulated windows must give
  // the same answer either way.
  for (const bool coherenceWeighting : {false, true}) {
    const std::span<const double> autoA = coherenceWeighting ? std::span<const double>(pair.AutoA()) : std::span<const double>();
    const std::span<const double> autoB = coherenceWeighting ? std::span<const double>(pair.AutoB()) : std::span<const double>();
    const DelayEstimate est = pair.EstimateDelay(pair.LongCross(), autoA, autoB, nullptr, 10.0);
    EXPECT_NEAR(est.delaySamples, delay, 0.05);
    EXPECT_EQ(est.inverted, inverted);
    EXPECT_GT(est.peakRatio, 2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PairDelay,
                         ::testing::Values(DelayCase{10, false}, DelayCase{10, true}, DelayCase{-37, false},
                                           DelayCase{0, true}, DelayCase{300, true}));

TEST(PairAnalysis, DelayBeyondTheLagWindowIsNotFound) {
  PairAnalysis pair;
  const int delay = 720;  // 15 ms at 48 kHz; the window is ±480 samples
  ASSERT_EQ(testing::AccumulateWindows(pair, testing::MakeDelayedNoise(testing::WindowsLength(8), delay, false)), 8);
  std::vector<float> curve;
  const DelayEstimate est = pair.EstimateDelay(pair.LongCross(), {}, {}, &curve, 10.0);
  // 10 ms is 480 samples, so the curve holds lags -480 to 480 with lag zero at index 480.
  EXPECT_EQ(curve.size(), 2u * 480 + 1);
  EXPECT_LE(std::abs(est.delaySamples), 480.5f);
  // The full-width window finds it.
  EXPECT_NEAR(pair.EstimateDelay(pair.LongCross(), {}, {}, nullptr, 20.0).delaySamples, delay, 0.05);
}

// Cross spectrum whose weighted bins equal `value` itself: with autoA = |C| and autoB = 1 the coherence
// weight is |C| (for |C| ≤ 1), so the correlation curve is the band-limited inverse of the given spectrum.
struct ShapedCross {
  std::vector<std::complex<double>> cross = std::vector<std::complex<double>>(kAnalysisBinCount);
  std::vector<double> autoA = std::vector<double>(kAnalysisBinCount);
  std::vector<double> autoB = std::vector<double>(kAnalysisBinCount, 1.0);

  // A delay of `lag` samples turns bin k by -2πk·lag/N, so a positive lag means B is behind A, the
  // same sign as in MakeDelayedNoise.
  void AddPeak(double lag, double height) {
    for (int k = 0; k < kAnalysisBinCount; ++k)
      cross[static_cast<size_t>(k)] += height * std::polar(1.0, -2.0 * std::numbers::pi * k * lag / kAnalysisBlockSize);
  }
  // Call after the last AddPeak: autoA comes from the summed spectrum, and a peak added later
  // would no longer match its weight.
  void Finish() {
    for (size_t k = 0; k < cross.size(); ++k) autoA[k] = std::abs(cross[k]);
  }
};

TEST(PairAnalysis, NearerPeakWithinFivePercentWinsAndSetsTheRatio) {
  PairAnalysis pair;
  ShapedCross shaped;
  // The heights sum to 0.98, which keeps |C| within 1. The peak at -3 has 0.48 / 0.5 = 0.96 of the
  // highest one, inside the five percent, and wins because it is closer to lag zero. The ratio is
  // then the winner over the stronger loser, so it can drop below 1.
  shaped.AddPeak(40, 0.5);
  shaped.AddPeak(-3, 0.48);
  shaped.Finish();
  std::vector<float> curve;
  const DelayEstimate est = pair.EstimateDelay(shaped.cross, shaped.autoA, shaped.autoB, &curve, 10.0);
  EXPECT_NEAR(est.delaySamples, -3.0f, 0.05);
  EXPECT_FALSE(est.inverted);
  EXPECT_NEAR(est.peakRatio, 0.96f, 0.02);
  ASSERT_EQ(curve.size(), 961u);
  EXPECT_NEAR(curve[480 + 40] / curve[480 - 3], 1.0 / 0.96, 0.02);
}

TEST(PairAnalysis, ZeroCrossSpectrumGivesLagZeroAndRatio100) {
  PairAnalysis pair;
  const std::vector<std::complex<double>> zero(kAnalysisBinCount);
  const DelayEstimate est = pair.EstimateDelay(zero, {}, {}, nullptr, 10.0);
  EXPECT_EQ(est.delaySamples, 0.0f);
  EXPECT_FALSE(est.inverted);
  // A flat zero curve has no second peak to divide by, so a fixed 100 is expected instead of NaN.
  EXPECT_EQ(est.peakRatio, 100.0f);
}

TEST(PairAnalysis, BadLagWindowOrShortSpectrumStaysInBounds) {
  PairAnalysis pair;
  const std::vector<std::complex<double>> shortCross(100, {1.0, 0.0});
  std::vector<float> curve;
  for (const double lag : {-5.0, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    const DelayEstimate est = pair.EstimateDelay(shortCross, {}, {}, &curve, lag);
    EXPECT_TRUE(std::isfinite(est.delaySamples)) << lag;
    EXPECT_LE(curve.size(), 2u * 4094 + 1) << lag;
  }
}

TEST(PairAnalysis, PeriodicEstimateEveryPeriodOfAcceptedWindows) {
  PairAnalysis pair;
  EXPECT_EQ(pair.PeriodicWindows(), 59);
  const auto signals = testing::MakeDelayedNoise(kAnalysisBlockSize, 6, false);
  BlockAnalyzer analyzer;
  SpectrumFrame fa, fb;
  analyzer.Analyze(signals.a.data(), fa);
  analyzer.Analyze(signals.b.data(), fb);
  const SpectrumFrame silent = FlatFrame(0.0);
  // 59 windows of 4096 samples are about 5.03 s at 48 kHz. The loop stops one accepted window
  // short of that.
  for (int i = 0; i < 58; ++i) {
    ASSERT_TRUE(pair.Accumulate(fa, fb));
    ASSERT_FALSE(pair.Accumulate(silent, fb));  // rejected windows do not advance the period
  }
  EXPECT_TRUE(pair.DelayHistory().empty());
  EXPECT_EQ(pair.RecentWindowCount(), 58);
  ASSERT_TRUE(pair.Accumulate(fa, fb));
  ASSERT_EQ(pair.DelayHistory().size(), 1u);
  EXPECT_NEAR(pair.DelayHistory()[0], 6.0f, 0.1);
  // The periodic estimate restarts the recent count, while WindowCount runs on to 59 + 59 = 118.
  EXPECT_EQ(pair.RecentWindowCount(), 0);
  for (int i = 0; i < 59; ++i) pair.Accumulate(fa, fb);
  EXPECT_EQ(pair.DelayHistory().size(), 2u);
  EXPECT_EQ(pair.WindowCount(), 118);

  pair.Reset(44100.0);
  EXPECT_EQ(pair.WindowCount(), 0);
  EXPECT_TRUE(pair.DelayHistory().empty());
  // The period follows the rate: 54 windows at 44.1 kHz are again about five seconds, and 10 ms
  // becomes 441 samples.
  EXPECT_EQ(pair.PeriodicWindows(), 54);
  std::vector<float> curve;
  pair.EstimateDelay(pair.LongCross(), {}, {}, &curve, 10.0);
  EXPECT_EQ(curve.size(), 2u * 441 + 1);
}

TEST(PairAnalysis, ResetWithABadRateFallsBackTo48k) {
  PairAnalysis pair;
  for (const double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()}) {
    pair.Reset(rate);
    EXPECT_EQ(pair.SampleRate(), 48000.0);
  }
}

}  // namespace
}  // namespace kelvara
