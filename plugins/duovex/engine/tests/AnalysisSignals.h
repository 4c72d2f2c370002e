/*
 * Builds sines, noise bursts and stereo files from plain formulas, so a test can work out the
 * right answer beforehand. Sine and Transients each make one channel; Stereo joins two into the
 * decoded form that the analyses' preparation takes.
 */
#pragma once
// Test material for the analyses: deterministic signals built in memory.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "AudioFileReaders.h"

namespace duovex_test {

inline std::vector<float> Sine(size_t n, double freq, double fs, double amplitude, double phase = 0.0)
{
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / fs + phase));
  return x;
}

// Decaying noise bursts at irregular times: onsets in every band, no repeating pattern.
inline std::vector<float> Transients(size_t n, double fs, uint32_t seed)
{
  std::vector<float> x(n, 0.0f);
  uint32_t state = seed;
  auto next = [&] {
    // Unsigned arithmetic wraps at 2^32, so a seed repeats its sequence; the upper 24 bits over
    // 2^24 give a value from 0 up to, but not including, 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  size_t at = static_cast<size_t>(0.05 * fs);
  while (at < n) {
    const double amplitude = 0.2 + 0.6 * next();
    const double decay = 0.01 + 0.08 * next();
    // Starts lie 0.12 to 0.62 s apart and bursts last up to 0.5 s, so they can overlap and are
    // added.
    for (size_t i = at; i < n && i < at + static_cast<size_t>(0.5 * fs); ++i) {
      const double t = static_cast<double>(i - at) / fs;
      x[i] += static_cast<float>(amplitude * std::exp(-t / decay) * (2.0 * next() - 1.0));
    }
    at += static_cast<size_t>((0.12 + 0.5 * next()) * fs);
  }
  return x;
}

inline kelvara::DecodedAudio Stereo(std::vector<float> left, std::vector<float> right, uint32_t rate)
{
  kelvara::DecodedAudio d;
  d.sampleRate = rate;
  d.channels = 2;
  d.left = std::move(left);
  d.right = std::move(right);
  return d;
}

}  // namespace duovex_test
