#include "shared/BlockAnalysis.h"

#include <cmath>
#include <numbers>

namespace kelvara {

BlockAnalyzer::BlockAnalyzer()
    : fft(kAnalysisBlockSize), window(kAnalysisBlockSize), scratch(kAnalysisBlockSize) {
  for (int i = 0; i < kAnalysisBlockSize; ++i)
    window[static_cast<size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / kAnalysisBlockSize));
}

namespace {

double SumOfSquares(const float* samples) {
  double sum = 0.0;
  for (int i = 0; i < kAnalysisBlockSize; ++i) {
    const double x = samples[i];
    sum += x * x;
  }
  return sum;
}

}  // namespace

void BlockAnalyzer::Analyze(const float* samples, SpectrumFrame& frame) {
  // No block at all reads as a silent one.
  frame.rms = samples ? std::sqrt(SumOfSquares(samples) * 0.0001220703125) : 0.0;
  frame.bins.resize(kAnalysisBinCount);
  // rms is exactly 0 only for an all-zero block; a NaN block is transformed like any other.
  if (frame.rms <= 0.0) {
    for (auto& bin : frame.bins) bin = {};
    return;
  }
  for (int i = 0; i < kAnalysisBlockSize; ++i) {
    const auto idx = static_cast<size_t>(i);
    scratch[idx] = {window[idx] * samples[i], 0.0f};
  }
  fft.Transform(scratch.data(), false);
  for (int k = 0; k < kAnalysisBinCount; ++k) {
    const auto& s = scratch[static_cast<size_t>(k)];
    frame.bins[static_cast<size_t>(k)] = {static_cast<double>(s.real()), static_cast<double>(s.imag())};
  }
}

}  // namespace kelvara
