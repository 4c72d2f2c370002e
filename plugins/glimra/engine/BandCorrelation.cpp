/*
 * Averages the cross and auto powers of two spectra over one-twelfth-octave bands, and reduces a
 * range of smoothed bands to one level or one correlation. Both spectra must hold the bins 0 to
 * fftSize / 2.
 */
#include "BandCorrelation.h"

#include <algorithm>
#include <cmath>

void ComputeBandCorrelation(BandCorrelationData& bands, const std::complex<double>* spectrumL,
                            const std::complex<double>* spectrumR, uint64_t fftSize, double sampleRate)
{
  bands.valid = fftSize >= 2 && sampleRate > 0.0;
  if (!bands.valid) return;
  const double df = sampleRate / double(fftSize);
  for (int k = 0; k < kCorrelationBands; ++k) {
    uint64_t lo = std::max<uint64_t>(uint64_t(std::ceil(20.0 * std::exp2(k / 12.0) / df)), 1);
    // The small subtraction leaves a bin exactly on the upper edge to the next band.
    uint64_t hi = uint64_t(std::max(std::floor(20.0 * std::exp2((k + 1) / 12.0) / df - 1e-9), 0.0));
    // Narrow low bands widen to about three bins: 4096 points at 48000 Hz give band 0 lo = 2 and
    // hi = 1, so centre bin 2 makes it 1 to 3.
    if (hi < lo + 2) {
      const uint64_t c = std::max<uint64_t>(uint64_t(std::llround(20.0 * std::exp2((k + 0.5) / 12.0) / df)), 1);
      lo = std::max<uint64_t>(c - 1, 1);
      hi = c + 1;
    }
    hi = std::min(hi, fftSize / 2);
    // Keeps at least one bin, so count is never zero.
    lo = std::min(lo, hi);
    double cross = 0.0, pl = 0.0, pr = 0.0;
    for (uint64_t i = lo; i <= hi; ++i) {
      const std::complex<double> l = spectrumL[i], r = spectrumR[i];
      cross += l.real() * r.real() + l.imag() * r.imag();
      pl += std::norm(l);
      pr += std::norm(r);
    }
    const double count = double(hi - lo + 1);
    bands.cross[k] = float(cross / count);
    bands.powerL[k] = float(pl / count);
    bands.powerR[k] = float(pr / count);
  }
}

float BandLevelOverRange(const SmoothedBands& bands, int lo, int hi)
{
  lo = std::max(lo, 0);
  hi = std::min(hi, kCorrelationBands - 1);
  if (hi < lo) return -200.0f;
  double m = 0.0;
  for (int k = lo; k <= hi; ++k) m += (bands.powerL[k] + bands.powerR[k]) / 2.0;
  m /= double(hi - lo + 1);
  return m > 1e-30 ? float(10.0 * std::log10(m)) : -200.0f;
}

float CorrelationOverRange(const SmoothedBands& bands, int lo, int hi)
{
  const int a = std::max(lo, 0), b = std::min(hi, kCorrelationBands - 1);
  double x = 0.0, pa = 0.0, pb = 0.0;
  for (int k = a; k <= b; ++k) {
    x += bands.cross[k];
    pa += bands.powerL[k];
    pb += bands.powerR[k];
  }
  const double d = std::sqrt(pa * pb);
  // At or below -100 dB the ratio would be noise, so 1 is returned instead.
  if (BandLevelOverRange(bands, lo, hi) > -100.0f && d > 1e-30) return float(std::clamp(x / d, -1.0, 1.0));
  return 1.0f;
}
