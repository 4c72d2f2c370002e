#include "shared/PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "kit/core/CpuClones.h"

namespace kelvara {

namespace {

// Eight outputs side by side in one vector of floats (two halves where the processor has no AVX).
constexpr int kLanes = 8;
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));
using FloatBits = std::int32_t __attribute__((vector_size(kLanes * sizeof(float))));

// Vectors go by reference, so none crosses a call boundary (its passing would depend on the instruction set).
[[gnu::always_inline]] inline void Load(const float* x, Floats& v) { std::memcpy(&v, x, sizeof v); }

// best = max(best, |v|) lane by lane; for values of at least +0 the bits order as the values do.
[[gnu::always_inline]] inline void KeepLargerMagnitude(Floats& best, const Floats& v)
{
  const FloatBits magnitude = reinterpret_cast<FloatBits>(v) & 0x7fffffff;
  const FloatBits held = reinterpret_cast<FloatBits>(best);
  const FloatBits keep = held > magnitude;
  best = reinterpret_cast<Floats>((held & keep) | (magnitude & ~keep));
}

[[gnu::always_inline]] inline float Largest(const Floats& v, float peak)
{
  for (int l = 0; l < kLanes; ++l) peak = std::max(peak, v[l]);
  return peak;
}

// Largest magnitude of the points between the samples x[0] .. x[n-1]; x reaches back Taps - 1 samples.
template <int Taps, int Phases>
[[gnu::always_inline]] inline float InterpolatedPeak(const float* x, std::ptrdiff_t n, const float* taps, float peak)
{
  Floats best = Floats{} + peak;
  std::ptrdiff_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (int p = 0; p < Phases; ++p) {
      const float* h = taps + p * Taps;
      // Even and odd taps in two sums, which halves the chain of dependent additions.
      Floats even{}, odd{}, tap;
      for (int m = 0; m < Taps; m += 2) {
        Load(x + i - m, tap);
        even += tap * h[m];
        Load(x + i - m - 1, tap);
        odd += tap * h[m + 1];
      }
      KeepLargerMagnitude(best, even + odd);
    }
  }
  peak = Largest(best, peak);
  for (; i < n; ++i) {
    for (int p = 0; p < Phases; ++p) {
      const float* h = taps + p * Taps;
      float even = 0.0f, odd = 0.0f;
      for (int m = 0; m < Taps; m += 2) {
        even += x[i - m] * h[m];
        odd += x[i - m - 1] * h[m + 1];
      }
      peak = std::max(peak, std::fabs(even + odd));
    }
  }
  return peak;
}

// Compiled for AVX2 and for plain x86-64, picked once when the program loads.
KV_CPU_CLONES("avx2", "default")
float FourTimesPeak(const float* x, std::ptrdiff_t n, const float* taps, float peak)
{
  return InterpolatedPeak<12, 3>(x, n, taps, peak);
}

KV_CPU_CLONES("avx2", "default")
float TwiceOverPeak(const float* x, std::ptrdiff_t n, const float* taps, float peak)
{
  return InterpolatedPeak<24, 1>(x, n, taps, peak);
}

KV_CPU_CLONES("avx2", "default")
float LargestMagnitude(const float* x, std::ptrdiff_t n, float peak)
{
  Floats best = Floats{} + peak;
  std::ptrdiff_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    Floats v;
    Load(x + i, v);
    KeepLargerMagnitude(best, v);
  }
  peak = Largest(best, peak);
  for (; i < n; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

int OversamplingFactor(std::uint32_t sampleRate)
{
  if (sampleRate < 96000) return 4;
  if (sampleRate < 192000) return 2;
  return 1;
}

}  // namespace

PeakMeter::PeakMeter(std::uint32_t channels, std::uint32_t sampleRate)
    : channels_(channels),
      factor_(OversamplingFactor(sampleRate)),
      history_(factor_ > 1 ? kFilterLength / factor_ - 1 : 0),
      samplePeaks_(channels, 0.0f),
      interpolatedPeaks_(channels, 0.0f)
{
  if (factor_ == 1) return;
  // Low-pass at the original Nyquist frequency. Phase 0 falls on the samples themselves (its only tap that is not
  // zero is 1), so only the phases between them are computed.
  const int perPhase = history_ + 1;
  taps_.assign(static_cast<std::size_t>((factor_ - 1) * perPhase), 0.0f);
  constexpr double kCentre = (kFilterLength - 1) / 2.0;
  for (int p = 1; p < factor_; ++p) {
    for (int m = 0; m < perPhase; ++m) {
      const int j = p + factor_ * m;
      const double x = (j - kCentre) / factor_;
      const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double hann = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * j / (kFilterLength - 1)));
      taps_[static_cast<std::size_t>((p - 1) * perPhase + m)] = static_cast<float>(sinc * hann);
    }
  }
  lines_.assign(static_cast<std::size_t>(channels) * (static_cast<std::size_t>(history_) + kChunkFrames), 0.0f);
}

void PeakMeter::AddFrames(const float* samples, std::size_t frames)
{
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(kChunkFrames, frames - done);
    const float* chunk = samples + done * channels_;
    for (std::uint32_t c = 0; c < channels_; ++c) {
      if (factor_ == 1) {
        float peak = samplePeaks_[c];
        for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(chunk[i * channels_ + c]));
        samplePeaks_[c] = peak;
        continue;
      }
      float* line = lines_.data() + c * (static_cast<std::size_t>(history_) + kChunkFrames);
      float* fresh = line + history_;
      for (std::size_t i = 0; i < n; ++i) fresh[i] = chunk[i * channels_ + c];
      const auto count = static_cast<std::ptrdiff_t>(n);
      samplePeaks_[c] = LargestMagnitude(fresh, count, samplePeaks_[c]);
      const float peak = interpolatedPeaks_[c];
      interpolatedPeaks_[c] = factor_ == 4 ? FourTimesPeak(fresh, count, taps_.data(), peak)
                                           : TwiceOverPeak(fresh, count, taps_.data(), peak);
      std::memmove(line, line + n, static_cast<std::size_t>(history_) * sizeof(float));
    }
    done += n;
  }
}

double PeakMeter::SamplePeak(std::uint32_t channel) const { return samplePeaks_[channel]; }

double PeakMeter::TruePeak(std::uint32_t channel) const
{
  return std::max(interpolatedPeaks_[channel], samplePeaks_[channel]);
}

}  // namespace kelvara
