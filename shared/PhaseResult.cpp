/*
 * Turns the sums gathered by Accumulate into a verdict. Evaluate first finds delay and polarity
 * over the long cross spectrum, then averages the coherence, and then undoes delay and polarity in
 * each third-octave band to see what phase remains. The same band loop adds up the power of the
 * mix before and after that correction. QualityClass comes last because it reads the fields filled
 * before it.
 */
#include "shared/PhaseResult.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "shared/PairAnalysis.h"

namespace kelvara {

namespace {

constexpr int kMinWindows = 4;

// Tested from the best class down; a NaN fails its comparison and lowers the class. A spread of 0
// also comes from fewer than two periodic delays, so the 20 seconds are asked for separately.
int32_t QualityClass(const PhaseResult& r) {
  if (r.peakRatio >= 1.6f && r.coherence >= 0.3f && r.spreadMs <= 0.1f && r.seconds >= 20.0f) return 2;
  if (r.peakRatio >= 1.2f && r.coherence >= 0.12f) return 1;
  return 0;
}

}  // namespace

void PairAnalysis::Evaluate(PhaseResult& out, double maxLagMs) const {
  const double fs = sampleRate;
  const double binsPerHz = kAnalysisBlockSize / fs;
  // Clearing first means that the early return leaves valid false and only the seconds filled in.
  out = PhaseResult{};
  out.seconds = static_cast<float>(windowCount * static_cast<double>(kAnalysisHop) / fs);
  if (windowCount < kMinWindows) return;

  const DelayEstimate est = EstimateDelay(longCross, autoA, autoB, nullptr, maxLagMs);
  out.delaySamples = est.delaySamples;
  out.inverted = est.inverted;
  out.peakRatio = est.peakRatio;

  double coherenceSum = 0.0;
  int coherenceBins = 0;
  for (long k = ClampedBin(200.0 * binsPerHz); k <= ClampedBin(5000.0 * binsPerHz); ++k) {
    const auto i = static_cast<size_t>(k);
    const double p = autoA[i] * autoB[i];
    if (p > 0.0) {
      coherenceSum += std::norm(longCross[i]) / p;
      ++coherenceBins;
    }
  }
  out.coherence = coherenceBins > 0 ? static_cast<float>(coherenceSum / coherenceBins) : 0.0f;

  // Rotate the cross spectrum by the found delay and polarity; what phase is left is what all-passes may fix.
  const double sign = out.inverted ? -1.0 : 1.0;
  // Half a band to each side: the 1000 Hz band runs from 891 to 1122 Hz.
  const double ratio = std::exp2(1.0 / 6.0);
  double before = 0.0, after = 0.0;
  for (int w = 0; w < kPhaseBandCount; ++w) {
    const double fc = ThirdOctaveCentre(w);
    const long kLo = std::max(ClampedBin(fc / ratio * binsPerHz), 1L);
    const long kHi = ClampedBin(ratio * fc * binsPerHz);
    std::complex<double> s{};
    double x = 0.0, sumA = 0.0, sumB = 0.0;
    for (long k = kLo; k <= kHi; ++k) {
      const auto i = static_cast<size_t>(k);
      const double theta = static_cast<double>(k) * 2.0 * std::numbers::pi / kAnalysisBlockSize * out.delaySamples;
      s += sign * std::complex<double>{std::cos(theta), std::sin(theta)} * longCross[i];
      x += longCross[i].real();
      sumA += autoA[i];
      sumB += autoB[i];
    }
    const auto phase = static_cast<float>(std::atan2(s.imag(), s.real()));
    out.bandPhase[static_cast<size_t>(w)] = phase;
    const double powers = sumA * sumB;
    // A magnitude coherence, because of the root, whereas out.coherence averages squared values.
    out.bandCoherence[static_cast<size_t>(w)] = powers > 0.0 ? static_cast<float>(std::sqrt(std::norm(s) / powers)) : 0.0f;
    out.bandPowerA[static_cast<size_t>(w)] = static_cast<float>(sumA);
    out.bandPowerB[static_cast<size_t>(w)] = static_cast<float>(sumB);
    // |A + B|^2 = |A|^2 + |B|^2 + 2 Re(conj(A) B). The first sum takes the cross term as it was,
    // the second after the rotation with the residual phase still in it.
    before += sumA + sumB + 2.0 * x;
    after += sumA + sumB + 2.0 * std::abs(s) * static_cast<double>(std::cos(phase));
  }
  out.summedGainDb = before > 0.0 && after > 0.0 ? static_cast<float>(10.0 * std::log10(after / before)) : 0.0f;

  if (delayHistory.size() >= 2) {
    const auto [lo, hi] = std::minmax_element(delayHistory.begin(), delayHistory.end());
    // At 48000, 4.8 samples between the extremes make 0.1 ms, the limit for class 2.
    out.spreadMs = static_cast<float>(static_cast<double>(*hi - *lo) * 1000.0 / fs);
  }
  out.valid = true;
  out.quality = QualityClass(out);
}

}  // namespace kelvara
