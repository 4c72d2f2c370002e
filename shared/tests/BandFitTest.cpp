/*
 * Checks the all-pass fit by working backwards: known bands are turned into the phase they would
 * add at each third-octave centre, that phase is negated, and the fit must find the same bands
 * again. BandPhase thus supplies the test data for FitBands. Other cases cover input with nothing
 * to fit, the limits on a result and the summed power of aligned bands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "shared/BandFit.h"

namespace kelvara {
namespace {

using AllPassFit::BandPhase;
using AllPassFit::FitBands;

// A valid, fully coherent result of equal band powers whose residual phases are what `bands` would add.
PhaseResult ResidualOf(const std::vector<FittedBand>& bands, double fs) {
  PhaseResult r;
  r.valid = true;
  for (int w = 0; w < kPhaseBandCount; ++w) {
    const auto i = static_cast<size_t>(w);
    double phase = 0.0;
    for (const auto& band : bands) phase += BandPhase(band, ThirdOctaveCentre(w), fs);
    // Wraps the summed phase into -pi to pi: a sum of -4 rad is stored as about 2.28.
    r.bandPhase[i] = static_cast<float>(std::remainder(phase, 2.0 * std::numbers::pi));
    r.bandCoherence[i] = 1.0f;
    r.bandPowerA[i] = 1.0f;
    r.bandPowerB[i] = 1.0f;
  }
  return r;
}

// Negated residual: the bands that undo it are the ones the fit should find.
PhaseResult ToUndo(const std::vector<FittedBand>& bands, double fs) {
  PhaseResult r = ResidualOf(bands, fs);
  for (auto& p : r.bandPhase) p = -p;
  return r;
}

TEST(AllPassFit, NothingToFitGivesNoBands) {
  // Four inputs start from a 1 kHz residual that could be fitted and spoil one property each, so
  // that property alone must stop the fit. The fifth has no phase error at all.
  PhaseResult invalid = ToUndo({{1000.0f, 0.7f, 0}}, 48000);
  invalid.valid = false;
  PhaseResult incoherent = ToUndo({{1000.0f, 0.7f, 0}}, 48000);
  incoherent.bandCoherence.fill(0.0f);
  PhaseResult silentB = ToUndo({{1000.0f, 0.7f, 0}}, 48000);
  silentB.bandPowerB.fill(0.0f);
  PhaseResult nanPower = ToUndo({{1000.0f, 0.7f, 0}}, 48000);
  // One NaN among the 28 bands must empty the whole result, not just drop that band.
  nanPower.bandPowerA[10] = NAN;
  PhaseResult aligned = ResidualOf({}, 48000);
  for (const auto* r : {&invalid, &incoherent, &silentB, &nanPower, &aligned}) {
    const BandFit fit = FitBands(*r, 48000, true);
    EXPECT_TRUE(fit.bands.empty());
    EXPECT_EQ(fit.gainDb, 0.0f);
  }
}

TEST(AllPassFit, RecoversOneAllPassOnB) {
  const double fs = 48000;
  const PhaseResult r = ToUndo({{1000.0f, 0.7f, 0}}, fs);
  const BandFit fit = FitBands(r, fs, false);
  ASSERT_GE(fit.bands.size(), 1u);
  EXPECT_NEAR(fit.bands[0].frequency, 1000.0f, 80.0f);
  EXPECT_NEAR(fit.bands[0].q, 0.7f, 0.15f);
  EXPECT_EQ(fit.bands[0].side, 0);
  EXPECT_GT(fit.gainDb, 0.5f);

  AllPassFit::BandWeights weights{};
  weights.fill(1.0);
  // 28.0 is the sum of the 28 unit weights. The bands found must remove more than 98% of the cost
  // of using none.
  EXPECT_LT(AllPassFit::PhaseCost(weights, 28.0, r, fs, fit.bands),
            0.02 * AllPassFit::PhaseCost(weights, 28.0, r, fs, {}));
}

TEST(AllPassFit, PhaseLeadIsFittedOnTheOtherSideOnlyWhenAllowed) {
  const double fs = 48000;
  // A lead of the pair's phase: only an all-pass on A (side 1) removes it.
  const PhaseResult r = ToUndo({{2500.0f, 1.0f, 1}}, fs);
  const BandFit both = FitBands(r, fs, true);
  ASSERT_FALSE(both.bands.empty());
  EXPECT_EQ(both.bands[0].side, 1);
  EXPECT_NEAR(both.bands[0].frequency, 2500.0f, 250.0f);
  EXPECT_GT(both.gainDb, 0.5f);
  for (const auto& band : FitBands(r, fs, false).bands) EXPECT_EQ(band.side, 0);
}

TEST(AllPassFit, AtMostFourBandsWithinLimitsAtLowRates) {
  const double fs = 22050;
  // Six bands over both sides, two more than a result may hold.
  const PhaseResult r = ToUndo({{60.0f, 2.0f, 0}, {400.0f, 0.5f, 1}, {3000.0f, 2.0f, 0}, {8000.0f, 1.4f, 1},
                                {9500.0f, 0.6f, 0}, {150.0f, 1.0f, 1}},
                               fs);
  const BandFit fit = FitBands(r, fs, true);
  EXPECT_LE(fit.bands.size(), 4u);
  EXPECT_FALSE(fit.bands.empty());
  for (const auto& band : fit.bands) {
    // The upper limit follows the rate: 0.45 · 22050 Hz = 9922.5 Hz.
    EXPECT_LE(band.frequency, 9922.5f);
    EXPECT_GE(band.frequency, 20.0f);
    EXPECT_GE(band.q, 0.5f);
    EXPECT_LE(band.q, 2.0f);
  }
}

TEST(AllPassFit, SummedPowerOfAlignedCoherentBandsIsFourTimesEach) {
  // Two powers of 1 in phase add as amplitudes: 1 + 1 + 2·sqrt(1·1) = 4 for each band.
  PhaseResult aligned = ResidualOf({}, 48000);
  // 0.45 · 48 kHz = 21.6 kHz: all 28 bands count.
  EXPECT_DOUBLE_EQ(AllPassFit::SummedPower(aligned, {}, 48000), 4.0 * kPhaseBandCount);
  // At 22.05 kHz bands above 9922.5 Hz (w ≥ 25) do not.
  EXPECT_DOUBLE_EQ(AllPassFit::SummedPower(aligned, {}, 22050), 4.0 * 25);
}

}  // namespace
}  // namespace kelvara
