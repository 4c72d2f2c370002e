/*
 * Averages the spectra of a pair and reads delay and polarity from them. Accumulate adds every
 * accepted window to two cross spectra: the long one grows until Reset, the recent one is turned
 * into a delay after PeriodicWindows windows and then cleared. The clear ones among those periodic
 * delays collect in delayHistory. EstimateDelay is the search itself: weight the bins, transform
 * back to lags, pick a peak and refine it. Reset must run before Accumulate because it sizes the
 * vectors indexed there, so the constructor calls it.
 */
#include "shared/PairAnalysis.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

PairAnalysis::PairAnalysis() : fft(kAnalysisBlockSize) { Reset(48000.0); }

void PairAnalysis::Reset(double rate) {
  sampleRate = std::isfinite(rate) && rate > 0.0 ? rate : 48000.0;
  longCross.assign(kAnalysisBinCount, {});
  recentCross.assign(kAnalysisBinCount, {});
  autoA.assign(kAnalysisBinCount, 0.0);
  autoB.assign(kAnalysisBinCount, 0.0);
  windowCount = 0;
  recentWindowCount = 0;
  delayHistory.clear();
}

int PairAnalysis::PeriodicWindows() const {
  return static_cast<int>(std::max(8L, std::lround(sampleRate * 5.0 / kAnalysisHop)));
}

bool PairAnalysis::Accumulate(const SpectrumFrame& a, const SpectrumFrame& b) {
  // The floors differ on purpose. NaN and infinite levels (a block holding inf) would poison the sums for good.
  if (!(a.rms >= 0.0003) || !(b.rms >= 0.0001) || !std::isfinite(a.rms) || !std::isfinite(b.rms)) return false;
  if (a.bins.size() < static_cast<size_t>(kAnalysisBinCount) || b.bins.size() < static_cast<size_t>(kAnalysisBinCount))
    return false;
  // Each auto spectrum ends up divided by its own rms squared and the cross spectrum by both rms
  // values. Loud windows thus weigh no more than quiet ones, and |cross|^2 / (autoA * autoB) stays
  // within 0 .. 1 apart from rounding.
  const double c = 1.0 / (a.rms * b.rms * kAnalysisBlockSize);
  const double scaleA = b.rms / a.rms * c;
  const double scaleB = a.rms / b.rms * c;
  for (size_t k = 0; k < static_cast<size_t>(kAnalysisBinCount); ++k) {
    const double ar = a.bins[k].real(), ai = a.bins[k].imag();
    const double br = b.bins[k].real(), bi = b.bins[k].imag();
    // conj(A) * B: a lag of B by d samples gives a phase falling with frequency, which the inverse
    // transform turns into a peak at +d.
    const std::complex<double> x{c * (ar * br + ai * bi), c * (ar * bi - ai * br)};
    longCross[k] += x;
    recentCross[k] += x;
    autoA[k] += scaleA * (ar * ar + ai * ai);
    autoB[k] += scaleB * (br * br + bi * bi);
  }
  ++windowCount;
  ++recentWindowCount;
  if (recentWindowCount < PeriodicWindows()) return true;
  const DelayEstimate recent = EstimateDelay(recentCross, {}, {}, nullptr, kPeriodicMaxLagMs);
  // An unclear period leaves no entry, but its sums are cleared all the same, so no estimate
  // overlaps the next.
  if (recent.peakRatio > kPeriodicKeepRatio) delayHistory.push_back(recent.delaySamples);
  recentCross.assign(kAnalysisBinCount, {});
  recentWindowCount = 0;
  return true;
}

DelayEstimate PairAnalysis::EstimateDelay(std::span<const std::complex<double>> cross, std::span<const double> autoSpecA,
                                          std::span<const double> autoSpecB, std::vector<float>* curve,
                                          double maxLagMs) const {
  constexpr int n = kAnalysisBlockSize;
  const double fs = sampleRate;
  const long lo = ClampedBin(327680.0 / fs);
  // At 48000 the upper edge is 16 kHz; at 32000 it is 0.45 * 32000 = 14400 Hz.
  const long hi = ClampedBin(std::min(0.45 * fs, 16000.0) * n / fs);
  const bool coherenceWeighting = !autoSpecA.empty() && !autoSpecB.empty();

  std::vector<std::complex<float>> buffer(n);
  const long bins = std::min<long>(static_cast<long>(cross.size()), kAnalysisBinCount);
  for (long k = lo; k <= std::min(hi, bins - 1); ++k) {
    const std::complex<double> c = cross[static_cast<size_t>(k)];
    const double m = std::hypot(c.real(), c.imag());
    if (!(m > 0.0)) continue;
    double w = 1.0;
    if (coherenceWeighting) {
      const auto idx = static_cast<size_t>(k);
      const double p = idx < autoSpecA.size() && idx < autoSpecB.size() ? autoSpecA[idx] * autoSpecB[idx] : 0.0;
      w = p > 0.0 ? std::min(std::norm(c) / p, 1.0) : 0.0;
    }
    const std::complex<float> v{static_cast<float>(w * c.real() / m), static_cast<float>(w * c.imag() / m)};
    buffer[static_cast<size_t>(k)] = v;
    // The mirrored conjugate makes the inverse transform real; bins 0 and n/2 are their own
    // mirrors.
    if (k >= 1 && k < n / 2) buffer[static_cast<size_t>(n - k)] = std::conj(v);
  }
  fft.Transform(buffer.data(), true);
  const float scale = 1.0f / static_cast<float>(fft.Size());
  for (auto& v : buffer) v *= scale;
  // Negative lags wrap to the end of the buffer (-1 reads n - 1); the mask needs n to be a power
  // of two.
  auto r = [&](long tau) -> double { return buffer[static_cast<size_t>((tau + n) & (n - 1))].real(); };

  // A NaN or negative window reads only lag 0 rather than walking an unbounded range.
  const double lagSamples = maxLagMs * fs / 1000.0;
  const long lag = lagSamples >= 0.5 ? std::lround(std::min(lagSamples, 4094.0)) : 0L;

  if (curve) {
    curve->clear();
    for (long tau = -lag; tau <= lag; ++tau) curve->push_back(static_cast<float>(r(tau)));
  }

  double best = -1.0;
  long u = 0;
  for (long tau = -lag; tau <= lag; ++tau) {
    if (std::abs(r(tau)) > best) {
      best = std::abs(r(tau));
      u = tau;
    }
  }
  // Prefer the local maximum within 95 % of the peak that lies nearest to lag 0.
  const double threshold = 0.95 * best;
  // u moves during the scan, so each accepted lag must beat the last one. With 1.0 at lag 40 and a
  // local maximum of 0.96 at lag 3, u becomes 3.
  for (long tau = -lag; tau <= lag; ++tau) {
    const double v = std::abs(r(tau));
    if (std::abs(tau) < std::abs(u) && v >= threshold && v >= std::abs(r(tau - 1)) && v >= std::abs(r(tau + 1))) u = tau;
  }

  DelayEstimate est;
  const double s = r(u) < 0.0 ? -1.0 : 1.0;
  est.inverted = s < 0.0;
  const double yMinus = s * r(u - 1), y0 = s * r(u), yPlus = s * r(u + 1);
  // Vertex of the parabola through three points: 0.8, 1.0, 0.9 give den = -0.3 and delta = +0.17.
  // The clamp matters when u sits on the window edge and is no true maximum.
  const double den = yMinus - 2.0 * y0 + yPlus;
  const double delta = std::abs(den) > 1e-12 ? std::clamp(0.5 * (yMinus - yPlus) / den, -0.5, 0.5) : 0.0;
  est.delaySamples = static_cast<float>(static_cast<double>(u) + delta);

  // 14 samples at 48000, so the main peak's own ripples do not count as a rival.
  const long exclusion = std::max(std::lround(fs * 0.0003), 4L);
  double second = 0.0;
  for (long tau = -lag; tau <= lag; ++tau) {
    const double v = std::abs(r(tau));
    if (std::abs(tau - u) > exclusion && v >= std::abs(r(tau - 1)) && v >= std::abs(r(tau + 1))) second = std::max(second, v);
  }
  est.peakRatio = second > 0.0 ? static_cast<float>(std::abs(r(u)) / second) : 100.0f;
  return est;
}

}  // namespace kelvara
