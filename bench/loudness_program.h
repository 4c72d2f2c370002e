#pragma once
// The audio the loudness benchmarks measure: 60 s of stereo 48 kHz, tones, a bass line, noise and quiet passages,
// so the filters see a realistic mix and the gates have work to do. Made once per program.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace loudness_program {

constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;

struct Program
{
  Program() : left(kFrames), right(kFrames), interleaved(2 * kFrames)
  {
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int i = 0; i < kFrames; ++i)
    {
      const double t = static_cast<double>(i) / kRate;
      const double level = std::fmod(t, 10.0) < 8.0 ? 1.0 : 0.05;
      const double tone =
          0.3 * std::sin(2 * std::numbers::pi * 440.0 * t) + 0.3 * std::sin(2 * std::numbers::pi * 55.0 * t);
      left[i] = static_cast<float>(level * tone) + noise(rng);
      right[i] = static_cast<float>(level * 0.8 * tone) + noise(rng);
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
    }
  }
  std::vector<float> left, right, interleaved;
};

inline const Program& Audio()
{
  static const Program program;
  return program;
}

} // namespace loudness_program
