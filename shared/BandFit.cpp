/*
 * Finds all-pass bands that bring the phase between two tracks towards zero where both are strong
 * and coherent. FitBands weights the third-octave bands, adds one all-pass band at a time from a
 * grid of frequency, Q and side, nudges the chosen ones to lower the cost further, and finally
 * compares the summed power with and without them. Cost and power rest on the same residual phase:
 * the measured one plus what each candidate band adds.
 */
#include "shared/BandFit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace kelvara::AllPassFit {

namespace {

constexpr double kQTable[] = {0.5, 0.7, 1.0, 1.4, 2.0};
constexpr int kGridPoints = 48;
constexpr int kRefineRounds = 3;
constexpr int kRefineSteps = 6;
// A step up and its inverse, 1 / 1.06, so both directions move by the same ratio.
constexpr double kRefineFactors[] = {1.06, 0.9433962264150942};

// Smith's scaled division, so that large but finite parts do not overflow on the way.
std::complex<double> ScaledDivide(std::complex<double> n, std::complex<double> d) {
  const double a = n.real(), b = n.imag(), c = d.real(), e = d.imag();
  std::complex<double> q;
  if (std::abs(c) >= std::abs(e)) {
    const double r = e / c, den = c + e * r;
    q = {(a + b * r) / den, (b - a * r) / den};
  } else {
    const double r = c / e, den = c * r + e;
    q = {(a * r + b) / den, (b * r - a) / den};
  }
  // At a weighted band the NaN carries into the cost, whose less-than tests then fail, so the
  // candidate loses.
  if (!std::isfinite(q.real()) || !std::isfinite(q.imag())) return {NAN, NAN};
  return q;
}

double ResidualPhase(const PhaseResult& result, int w, std::span<const FittedBand> bands, double fs) {
  const double fc = ThirdOctaveCentre(w);
  double phi = result.bandPhase[static_cast<size_t>(w)];
  for (const auto& band : bands) phi += BandPhase(band, fc, fs);
  return phi;
}

}  // namespace

double BandPhase(const FittedBand& band, double f, double fs) {
  const double w0 = 2.0 * std::numbers::pi * band.frequency / fs;
  const double alpha = std::sin(w0) / (2.0 * band.q);
  const double cw = std::cos(w0);
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
  const std::complex<double> z2 = z1 * z1;
  // The numerator holds the denominator's coefficients in reverse order, which makes the magnitude
  // 1 at every frequency: a band turns phase only.
  const std::complex<double> num = (1.0 - alpha) - 2.0 * cw * z1 + (1.0 + alpha) * z2;
  const std::complex<double> den = (1.0 + alpha) - 2.0 * cw * z1 + (1.0 - alpha) * z2;
  const std::complex<double> h = ScaledDivide(num, den);
  // The wrap to ±π does not matter here, since only cosines of the summed phase are taken.
  const double theta = std::atan2(h.imag(), h.real());
  return band.side == 1 ? -theta : theta;
}

double PhaseCost(const BandWeights& weights, double weightSum, const PhaseResult& result, double fs,
                 std::span<const FittedBand> bands) {
  double cost = 0.0;
  for (int w = 0; w < kPhaseBandCount; ++w) {
    const double weight = weights[static_cast<size_t>(w)];
    // Each term runs from 0 in phase to 2 in opposition, before weighting.
    if (weight > 0.0) cost += weight * (1.0 - std::cos(ResidualPhase(result, w, bands, fs)));
  }
  return cost / weightSum;
}

double SummedPower(const PhaseResult& result, std::span<const FittedBand> bands, double fs) {
  double power = 0.0;
  for (int w = 0; w < kPhaseBandCount && ThirdOctaveCentre(w) <= 0.45 * fs; ++w) {
    const auto i = static_cast<size_t>(w);
    const double pa = result.bandPowerA[i], pb = result.bandPowerB[i];
    // Power of the sum of two signals: with pa = pb = 1 and full coherence it is 4 in phase and 0
    // in opposition.
    power += pa + pb + 2.0 * std::sqrt(pa * pb) * result.bandCoherence[i] * std::cos(ResidualPhase(result, w, bands, fs));
  }
  return power;
}

BandFit FitBands(const PhaseResult& result, double fs, bool bothSides) {
  BandFit fit;
  if (!result.valid || !(fs > 0.0)) return fit;

  BandWeights weights{};
  double weightSum = 0.0;
  const double topWeighted = std::min(0.45 * fs, 12000.0);
  for (int w = 0; w < kPhaseBandCount; ++w) {
    const double fc = ThirdOctaveCentre(w);
    if (fc < 30.0 || fc > topWeighted) continue;
    const auto i = static_cast<size_t>(w);
    const double coherence = result.bandCoherence[i];
    // std::max returns its first argument when the comparison fails, so a NaN power survives to
    // the weightSum test below.
    weights[i] = std::sqrt(std::max(static_cast<double>(result.bandPowerA[i]) * result.bandPowerB[i], 0.0)) *
                 coherence * coherence;
    weightSum += weights[i];
  }
  // The negated test also turns away NaN powers.
  if (!(weightSum > 0.0)) return fit;

  auto cost = [&](std::span<const FittedBand> bands) { return PhaseCost(weights, weightSum, result, fs, bands); };
  std::vector<FittedBand> bands;
  bands.reserve(kMaxBands + 1);
  const double cost0 = cost(bands);
  const double minStep = std::max(cost0, 1e-9) * 0.01;
  double current = cost0;

  const double top = 0.45 * fs;
  const int sides = bothSides ? 2 : 1;
  while (static_cast<int>(bands.size()) < kMaxBands) {
    double best = current;
    FittedBand bestBand{};
    for (int side = 0; side < sides; ++side) {
      for (int l = 0; l < kGridPoints; ++l) {
        // Five points per octave: 25 Hz at l = 0, 50 Hz at l = 5, about 16.9 kHz at l = 47.
        const auto f = static_cast<float>(25.0 * std::exp2(l / 5.0));
        if (f > top) break;
        for (const double q : kQTable) {
          bands.push_back({f, static_cast<float>(q), side});
          const double c = cost(bands);
          bands.pop_back();
          if (c < best) {
            best = c;
            bestBand = {f, static_cast<float>(q), side};
          }
        }
      }
    }
    // A band that gains less than 1 % of the starting cost (plus 0.0001) is not worth its place.
    if (best > current - minStep - 0.0001) break;
    bands.push_back(bestBand);
    current = best;
  }

  for (int round = 0; round < kRefineRounds; ++round) {
    for (auto& band : bands) {
      for (const double factor : kRefineFactors) {
        for (int step = 0; step < kRefineSteps; ++step) {
          // band refers into bands, so cost sees each trial at once and saved undoes it. Frequency
          // is tried first, Q only when that does not lower the cost, and the direction ends when
          // neither does.
          const FittedBand saved = band;
          band.frequency = static_cast<float>(std::min(std::max(factor * band.frequency, 20.0), top));
          double c = cost(bands);
          if (c < current) {
            current = c;
            continue;
          }
          band = saved;
          band.q = static_cast<float>(std::clamp(factor * band.q, 0.5, 2.0));
          c = cost(bands);
          if (c < current) {
            current = c;
            continue;
          }
          band = saved;
          break;
        }
      }
    }
  }

  const double with = SummedPower(result, bands, fs);
  const double without = SummedPower(result, {}, fs);
  // Twice the power gives about 3.01 dB; the gain stays 0 when either power is not positive.
  if (with > 0.0 && without > 0.0) fit.gainDb = static_cast<float>(10.0 * std::log10(with / without));
  fit.bands = std::move(bands);
  return fit;
}

}  // namespace kelvara::AllPassFit
