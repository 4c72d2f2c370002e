#pragma once
// One Hann-windowed 8192-sample block of a track turned into its level and half spectrum.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "shared/Fft.h"

namespace kelvara {

inline constexpr int kAnalysisBlockSize = 8192;
inline constexpr int kAnalysisHop = 4096;
inline constexpr int kAnalysisBinCount = kAnalysisBlockSize / 2 + 1;  // 4097

// Nearest bin index to a fractional bin position, clamped to 0 .. 4096.
inline long ClampedBin(double bin) { return std::clamp(std::lround(bin), 0L, long{kAnalysisBinCount - 1}); }

struct SpectrumFrame {
  std::vector<std::complex<double>> bins;  // bins 0 .. 4096, unnormalised
  double rms = 0.0;                        // of the raw block; 0 marks a silent or missing block
};

class BlockAnalyzer {
public:
  BlockAnalyzer();

  // samples points at exactly kAnalysisBlockSize floats; null gives a silent frame.
  void Analyze(const float* samples, SpectrumFrame& frame);

  const std::vector<float>& Window() const { return window; }

private:
  Fft fft;
  std::vector<float> window;
  std::vector<std::complex<float>> scratch;
};

}  // namespace kelvara
