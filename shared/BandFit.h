#pragma once
// Greedy fit of up to four second-order all-pass bands to the residual third-octave phases of a pair.
// A chosen band becomes a CorrectionSettings band {frequency, q, 0} of track B (side 0) or track A (side 1).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/PhaseResult.h"

namespace kelvara {

struct FittedBand {
  float frequency = 1000.0f;  // Hz
  float q = 0.7f;
  int32_t side = 0;  // 0: applied to B, its phase adds; 1: applied to A, its phase subtracts
};

struct BandFit {
  std::vector<FittedBand> bands;  // 0 .. 4, in the order found
  float gainDb = 0.0f;
};

namespace AllPassFit {

inline constexpr int kMaxBands = 4;
using BandWeights = std::array<double, kPhaseBandCount>;

BandFit FitBands(const PhaseResult& result, double sampleRate, bool bothSides);

// Weighted mean of (1 − cos φ) over the bands with weight, φ the residual phase after the candidate bands.
double PhaseCost(const BandWeights& weights, double weightSum, const PhaseResult& result, double sampleRate,
                 std::span<const FittedBand> bands);

// Predicted power of the summed pair after the candidate bands.
double SummedPower(const PhaseResult& result, std::span<const FittedBand> bands, double sampleRate);

// Signed phase in radians that one band adds to the pair at frequency f (NaN when its response overflows).
double BandPhase(const FittedBand& band, double f, double sampleRate);

}  // namespace AllPassFit

}  // namespace kelvara
