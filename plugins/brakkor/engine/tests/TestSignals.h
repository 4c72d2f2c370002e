#pragma once
// Drum-like test signals: decaying sine bursts at chosen positions.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace brakkor::test {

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

}  // namespace brakkor::test
