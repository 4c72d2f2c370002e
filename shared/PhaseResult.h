#pragma once
// The verdict on one track pair after a learning period, with its third-octave residual phases.
#include <array>
#include <cmath>
#include <cstdint>

namespace kelvara {

inline constexpr int kPhaseBandCount = 28;

// Centre of third-octave band w: 1000 · 2^((w − 15)/3) Hz (band 0 is 31.25 Hz, band 27 16 kHz).
inline double ThirdOctaveCentre(int band) { return 1000.0 * std::exp2((band - 15) / 3.0); }

struct PhaseResult {
  bool valid = false;
  float delaySamples = 0.0f;  // positive: B lags A
  bool inverted = false;
  float peakRatio = 0.0f;
  float coherence = 0.0f;  // mean magnitude-squared coherence, 200 Hz .. 5 kHz
  float spreadMs = 0.0f;
  float seconds = 0.0f;
  int32_t quality = 0;  // 0 poor, 1 usable, 2 good
  std::array<float, kPhaseBandCount> bandPhase{};
  std::array<float, kPhaseBandCount> bandCoherence{};
  std::array<float, kPhaseBandCount> bandPowerA{};
  std::array<float, kPhaseBandCount> bandPowerB{};
  float summedGainDb = 0.0f;
  bool transientEstimate = false;
};

}  // namespace kelvara
