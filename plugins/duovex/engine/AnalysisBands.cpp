/*
 * Measures how loud a stereo signal is over time in four broad bands and in third octaves. Both
 * channels are K-weighted, cut into overlapping 0.2 s frames and transformed together, and the
 * power of each frame is summed per band. Running means over 30 frames then become levels in
 * decibels, with quiet stretches marked as missing. Cancelling throws out of the filter and frame
 * loops, so no partial result is returned.
 */
#include "AnalysisBands.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "ComplexFft.h"
#include "LoudnessAnalysis.h"
#include "shared/KWeighting.h"

namespace kelvara {
namespace {

constexpr std::array<double, 5> kBroadEdges{20.0, 250.0, 2000.0, 8000.0, 20000.0};
constexpr int kSums = 4 + 1 + kThirdOctaveBands;  // broad bands, their total, third octaves
constexpr int kTotal = 4;
constexpr int kWindowFrames = 30;

std::vector<float> KWeighted(const std::vector<float>& x, size_t n, double fs, const CancelCheck& cancel)
{
  BiquadSection shelf, highPass;
  KWeighting::Design(fs, shelf, highPass);
  std::vector<float> out(n);
  // The filter state lives in z1 and z2 of the section, hence the reference: a copy would forget
  // the past at each sample.
  auto step = [](BiquadSection& f, double v) {
    const double y = f.b0 * v + f.z1;
    f.z1 = f.b1 * v - f.a1 * y + f.z2;
    f.z2 = f.b2 * v - f.a2 * y;
    return y;
  };
  for (size_t i = 0; i < n; ++i) {
    if (i % 65536 == 0) cancel.ThrowIfCancelled();
    out[i] = static_cast<float>(step(highPass, step(shelf, static_cast<double>(x[i]))));
  }
  return out;
}

}  // namespace

// Band 16 is 1000 Hz; band 0 lies near 24.8 Hz and band 28 at 16000 Hz.
double ThirdOctaveCentre(int band) { return 1000.0 * std::pow(2.0, (band - 16) / 3.0); }

BandAnalysis AnalyseBands(const std::vector<float>& left, const std::vector<float>& right, double fs,
                          double integratedLufs, const CancelCheck& cancel)
{
  BandAnalysis out;
  const size_t n = std::min(left.size(), right.size());
  // A rate that is zero, negative or NaN gives a hop of 0 and thus the early return. At 48000 Hz
  // the hop is 4800, the frame 9600 and the transform 16384.
  const int64_t h = fs > 0.0 ? NearestInt(0.1 * fs) : 0;
  const size_t hop = static_cast<size_t>(std::max<int64_t>(h, 0));
  const size_t frameLength = 2 * hop;
  if (hop == 0 || n < frameLength || frameLength > (size_t{1} << 30)) return out;
  out.thirdOctave.resize(kThirdOctaveBands);

  size_t N = 1;
  while (N < frameLength) N <<= 1;
  const size_t K = N / 2;

  const std::vector<float> wl = KWeighted(left, n, fs, cancel);
  const std::vector<float> wr = KWeighted(right, n, fs, cancel);

  std::vector<double> window(frameLength);
  double w2 = 0.0;
  for (size_t i = 0; i < frameLength; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / frameLength);
    w2 += window[i] * window[i];
  }
  // Scales bin power to mean square: w2 makes up for the window, N for the unscaled transform, and
  // 2 for the negative frequencies left out. A full-scale sine sums to about 0.5.
  const double g = 2.0 / (static_cast<double>(N) * w2);

  auto bin = [&](double f) {
    return static_cast<size_t>(std::clamp<int64_t>(NearestInt(static_cast<double>(N) * f / fs), 0, int64_t(K)));
  };
  // Bin ranges [first, end) of the 4 broad bands, then the 29 third octaves.
  std::vector<std::pair<size_t, size_t>> ranges;
  // Neighbouring bands share a rounded edge bin as end and start, so no bin counts twice. Edges
  // above half the sample rate clamp to K, which can leave a band empty and its level missing.
  for (int b = 0; b < 4; ++b)
    ranges.emplace_back(std::max<size_t>(1, bin(kBroadEdges[static_cast<size_t>(b)])),
                        bin(kBroadEdges[static_cast<size_t>(b) + 1]));
  for (int i = 0; i < kThirdOctaveBands; ++i) {
    const double fc = ThirdOctaveCentre(i);
    const size_t lo = std::max<size_t>(1, bin(fc * std::pow(2.0, -1.0 / 6.0)));
    // Gives narrow low bands at least one bin, while the limit K + 1 keeps the end inside power.
    const size_t hi = std::min(K + 1, std::max(lo + 1, bin(fc * std::pow(2.0, 1.0 / 6.0))));
    ranges.emplace_back(lo, hi);
  }

  const ComplexFft fft(N);
  std::vector<std::complex<double>> z(N);
  std::vector<double> power(K + 1);
  const size_t frames = (n - frameLength) / hop + 1;
  std::vector<double> sums(frames * kSums, 0.0);
  for (size_t f = 0; f < frames; ++f) {
    cancel.ThrowIfCancelled();
    const size_t start = f * hop;
    for (size_t i = 0; i < frameLength; ++i)
      z[i] = {wl[start + i] * window[i], wr[start + i] * window[i]};
    // The transform works in place, so the padding still holds the previous frame's spectrum and
    // must be cleared.
    std::fill(z.begin() + static_cast<std::ptrdiff_t>(frameLength), z.end(), std::complex<double>{});
    fft.Transform(z.data(), false);
    for (size_t k = 1; k <= K; ++k) {
      // Left went in as the real part and right as the imaginary part; the mirrored bin separates
      // them again.
      const std::complex<double> a = z[k];
      const std::complex<double> b = std::conj(z[(N - k) % N]);
      const std::complex<double> xl = (a + b) * 0.5;
      const std::complex<double> xr = (a - b) / std::complex<double>(0.0, 2.0);
      power[k] = g * (std::norm(xl) + std::norm(xr));
    }
    double* s = &sums[f * kSums];
    for (size_t r = 0; r < ranges.size(); ++r) {
      double acc = 0.0;
      for (size_t k = ranges[r].first; k < ranges[r].second; ++k) acc += power[k];
      // Third octaves move up one slot to leave room for the total, which sums the broad bands
      // alone.
      s[r < 4 ? r : r + 1] = acc;
      if (r < 4) s[kTotal] += acc;
    }
  }

  // The gate sits 20 below the integrated loudness but not under -70: -14 gives -34, while -60
  // gives -70.
  const double gate = std::max(std::isfinite(integratedLufs) ? integratedLufs - 20.0 : -70.0, -70.0);
  std::vector<double> mean(kSums);
  // W is the end of the window, moving on by one second. 99 frames give 7 values; fewer than 30
  // give none.
  for (size_t W = kWindowFrames; W <= frames; W += 10) {
    std::fill(mean.begin(), mean.end(), 0.0);
    for (size_t f = W - kWindowFrames; f < W; ++f)
      for (int s = 0; s < kSums; ++s) mean[static_cast<size_t>(s)] += sums[f * kSums + static_cast<size_t>(s)];
    for (double& v : mean) v /= kWindowFrames;
    // The total decides for all bands, so a window is either gated as a whole or judged band by
    // band.
    const bool passes = mean[kTotal] > 0.0 && 10.0 * std::log10(mean[kTotal]) - 0.691 >= gate;
    auto level = [&](double p) {
      const double l = p > 0.0 ? 10.0 * std::log10(p) - 0.691 : kNoLoudness;
      return passes && std::isfinite(l) && l > -100.0 ? static_cast<float>(l) : kMissingLevel;
    };
    for (size_t b = 0; b < 4; ++b) out.broad[b].push_back(level(mean[b]));
    for (size_t i = 0; i < kThirdOctaveBands; ++i) out.thirdOctave[i].push_back(level(mean[i + 5]));
  }
  return out;
}

}  // namespace kelvara
