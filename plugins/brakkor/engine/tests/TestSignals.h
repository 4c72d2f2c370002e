#pragma once
// Drum-like test signals: decaying sine bursts at chosen positions.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace brakkor::test {

// What a broken plug-in before this one may send in one block: not numbers, or numbers no audio has.
struct BadSample {
  const char* what;
  float value;
};
inline constexpr BadSample kBadSamples[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                            {"+inf", std::numeric_limits<float>::infinity()},
                                            {"-inf", -std::numeric_limits<float>::infinity()},
                                            {"1e30", 1e30f}};

struct Burst {
  int64_t position;
  float amplitude;
  float frequency = 1000.0f;
};

// Adds a burst that starts at full amplitude and decays with a 10 ms time constant.
inline void AddBurst(std::vector<float>& out, const Burst& b, double fs = 48000.0)
{
  const int64_t length = int64_t(0.12 * fs);
  for (int64_t i = 0; i < length && b.position + i < int64_t(out.size()); ++i) {
    if (b.position + i < 0) continue;
    const double t = double(i) / fs;
    out[size_t(b.position + i)] +=
        float(b.amplitude * std::exp(-t / 0.01) * std::sin(2.0 * std::numbers::pi * b.frequency * t + 0.5 * std::numbers::pi));
  }
}

inline std::vector<float> Bursts(int64_t length, const std::vector<Burst>& bursts, double fs = 48000.0)
{
  std::vector<float> out(size_t(length), 0.0f);
  for (const Burst& b : bursts) AddBurst(out, b, fs);
  return out;
}

// Decaying white-noise hits every `spacing` samples, the same noise for the same seed: unlike a sine burst its
// correlation has one clear peak, which the phase measurement needs.
inline std::vector<float> NoiseHits(int64_t length, int64_t spacing, uint32_t seed, float amplitude = 0.8f,
                                    double fs = 48000.0)
{
  std::vector<float> out(size_t(length), 0.0f);
  uint32_t state = seed * 2654435761u + 1u;
  for (int64_t start = spacing / 2; start < length; start += spacing)
    for (int64_t i = 0; i < int64_t(0.08 * fs) && start + i < length; ++i) {
      state = state * 1664525u + 1013904223u;
      const double white = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
      out[size_t(start + i)] = float(amplitude * white * std::exp(-double(i) / (0.02 * fs)));
    }
  return out;
}

// x read `delay` samples later (zeros before its start) and scaled: a microphone further away.
inline std::vector<float> Delayed(const std::vector<float>& x, int64_t delay, float gain = 1.0f)
{
  std::vector<float> out(x.size(), 0.0f);
  for (int64_t i = delay; i < int64_t(x.size()); ++i) out[size_t(i)] = gain * x[size_t(i - delay)];
  return out;
}

}  // namespace brakkor::test
