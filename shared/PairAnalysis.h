#pragma once
// Phase correlation of two tracks: accumulated normalised cross and auto spectra and a weighted
// generalised cross-correlation delay estimator. A positive delay means B's content arrives after A's.
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/BlockAnalysis.h"
#include "shared/Fft.h"

namespace kelvara {

struct PhaseResult;

struct DelayEstimate {
  float delaySamples = 0.0f;
  bool inverted = false;
  float peakRatio = 0.0f;  // chosen peak over the largest other local maximum; 100 when there is none
};

class PairAnalysis {
public:
  static constexpr float kPeriodicKeepRatio = 1.2f;
  static constexpr double kPeriodicMaxLagMs = 10.0;

  PairAnalysis();

  // A rate that is not a positive finite number is taken as 48000.
  void Reset(double sampleRate);

  // Adds one window of the pair; false (and nothing changed) for quiet, NaN or incomplete frames.
  bool Accumulate(const SpectrumFrame& a, const SpectrumFrame& b);

  // Empty autoA or autoB selects the phase-transform weighting, both given the coherence weighting.
  // curve, when given, receives r(τ) for τ = −L .. L.
  DelayEstimate EstimateDelay(std::span<const std::complex<double>> cross, std::span<const double> autoA,
                              std::span<const double> autoB, std::vector<float>* curve, double maxLagMs) const;

  // Verdict on the accumulated pair; leaves the pair unchanged.
  void Evaluate(PhaseResult& out, double maxLagMs) const;

  double SampleRate() const { return sampleRate; }
  int WindowCount() const { return windowCount; }
  int RecentWindowCount() const { return recentWindowCount; }
  int PeriodicWindows() const;
  const std::vector<std::complex<double>>& LongCross() const { return longCross; }
  const std::vector<double>& AutoA() const { return autoA; }
  const std::vector<double>& AutoB() const { return autoB; }
  const std::vector<float>& DelayHistory() const { return delayHistory; }

private:
  double sampleRate = 48000.0;
  Fft fft;
  std::vector<std::complex<double>> longCross;
  std::vector<std::complex<double>> recentCross;
  std::vector<double> autoA;
  std::vector<double> autoB;
  int32_t windowCount = 0;
  int32_t recentWindowCount = 0;
  std::vector<float> delayHistory;
};

}  // namespace kelvara
