/*
 * Turns a stereo file into six onset curves, one value per frame of about `step` seconds. Both
 * channels are averaged to one signal, which runs band by band through a two-pole band-pass; the
 * mean square of each frame becomes decibels, and only increases over the frame before survive.
 * Samples after the last whole frame are left out, and input shorter than one frame returns empty
 * envelopes.
 */
#include "AnalysisOnsets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "LoudnessAnalysis.h"

namespace kelvara {

OnsetAnalysis AnalyseOnsets(const std::vector<float>& left, const std::vector<float>& right, double fs, double step,
                            const CancelCheck& cancel)
{
  OnsetAnalysis out;
  out.step = step;
  const size_t n = std::min(left.size(), right.size());
  const int64_t frameLength = std::max<int64_t>(1, NearestInt(step * fs));
  const size_t m = static_cast<size_t>(frameLength);
  const size_t frames = n / m;
  if (frames == 0 || !(fs > 0.0)) return out;

  std::vector<double> mid(frames * m);
  for (size_t i = 0; i < mid.size(); ++i) {
    if (i % 1048576 == 0) cancel.ThrowIfCancelled();
    const double x = (static_cast<double>(left[i]) + static_cast<double>(right[i])) * 0.5;
    // The filter below is recursive, so a single NaN kept here would stay in z1 and z2 and spoil
    // the rest of the band.
    mid[i] = std::isfinite(x) ? x : 0.0;
  }

  std::vector<double> energy(frames), rise(frames);
  for (size_t b = 0; b < kOnsetCentres.size(); ++b) {
    // The cap keeps the centre below half the sample rate: at 22050 Hz the 10000 Hz band moves to
    // 9261 Hz.
    const double f0 = std::min(0.42 * fs, kOnsetCentres[b]);
    const double w0 = 2.0 * std::numbers::pi * f0 / fs;
    const double alpha = std::sin(w0) / 2.2;
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    double z1 = 0.0, z2 = 0.0;
    double loudest = 0.0;
    for (size_t j = 0; j < frames; ++j) {
      if (j % 1024 == 0) cancel.ThrowIfCancelled();
      double sum = 0.0;
      for (size_t k = j * m; k < (j + 1) * m; ++k) {
        const double x = mid[k];
        const double y = b0 * x + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * x - a2 * y;
        sum += y * y;
      }
      energy[j] = sum / static_cast<double>(m);
      loudest = std::max(loudest, energy[j]);
    }
    // The absolute minimum keeps the logarithm finite when the band is silent.
    const double floor = std::max(1e-14, 1e-6 * loudest);
    const double floorDb = 10.0 * std::log10(floor);
    // Starting from the floor lets a file that begins loud show an onset in its first frame.
    double previous = floorDb;
    for (size_t j = 0; j < frames; ++j) {
      const double v = 10.0 * std::log10(floor + energy[j]);
      const double r = v - previous;
      rise[j] = r > 0.0 ? r : 0.0;  // NaN becomes 0 too
      previous = v;
    }
    auto& env = out.envelopes[b];
    env.resize(frames);
    for (size_t j = 0; j < frames; ++j) {
      const double before = j > 0 ? rise[j - 1] : 0.0;
      const double after = j + 1 < frames ? rise[j + 1] : 0.0;
      // A lone rise of 8 dB becomes 2, 4, 2; neighbours beyond either end count as 0.
      env[j] = static_cast<float>(0.5 * rise[j] + 0.25 * before + 0.25 * after);
    }
  }
  return out;
}

}  // namespace kelvara
