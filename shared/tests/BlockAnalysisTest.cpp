/*
 * Runs single blocks with a known spectrum through the analyzer and checks the level and bins it
 * writes into a caller's frame. The frame may hold old data, which has to be replaced. The level
 * is taken from the block as given, while the bins come from the windowed block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "shared/BlockAnalysis.h"

namespace kelvara {
namespace {

TEST(BlockAnalyzer, SilentBlockGivesZeroRmsAndZeroBinsAndCutsALargerFrame) {
  BlockAnalyzer analyzer;
  const std::vector<float> zeros(kAnalysisBlockSize, 0.0f);
  SpectrumFrame frame;
  // Stale bins and a stale level, so that anything left over from the previous use shows up.
  frame.bins.assign(5000, {3.0, -1.0});
  frame.rms = 7.0;
  analyzer.Analyze(zeros.data(), frame);
  EXPECT_EQ(frame.rms, 0.0);
  ASSERT_EQ(frame.bins.size(), static_cast<size_t>(kAnalysisBinCount));
  for (const auto& bin : frame.bins) EXPECT_EQ(bin, std::complex<double>(0.0, 0.0));

  frame.rms = 1.0;
  analyzer.Analyze(nullptr, frame);  // a missing block reads as silence
  EXPECT_EQ(frame.rms, 0.0);
}

TEST(BlockAnalyzer, ImpulseGivesTheFirstWindowValueInEveryBin) {
  BlockAnalyzer analyzer;
  std::vector<float> block(kAnalysisBlockSize, 0.0f);
  block[0] = 1.0f;
  SpectrumFrame frame;
  analyzer.Analyze(block.data(), frame);
  EXPECT_DOUBLE_EQ(frame.rms, std::sqrt(1.0 / kAnalysisBlockSize));
  // The window is read at half-sample positions, so its first value is small but not zero. A
  // window starting at exactly 0 would erase the impulse.
  const auto w0 = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * 0.5 / kAnalysisBlockSize));
  EXPECT_NEAR(w0, 3.68e-8, 1e-9);
  ASSERT_EQ(frame.bins.size(), static_cast<size_t>(kAnalysisBinCount));
  for (const auto& bin : frame.bins) {
    EXPECT_EQ(bin.real(), static_cast<double>(w0));
    EXPECT_EQ(bin.imag(), 0.0);
  }
}

TEST(BlockAnalyzer, SineOfBin512PeaksAtAQuarterOfTheSize) {
  BlockAnalyzer analyzer;
  std::vector<float> block(kAnalysisBlockSize);
  for (int i = 0; i < kAnalysisBlockSize; ++i)
    block[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 512.0 * i / kAnalysisBlockSize));
  SpectrumFrame frame;
  analyzer.Analyze(block.data(), frame);
  EXPECT_NEAR(frame.rms, std::sqrt(0.5), 1e-6);
  size_t peak = 0;
  for (size_t k = 0; k < frame.bins.size(); ++k)
    if (std::abs(frame.bins[k]) > std::abs(frame.bins[peak])) peak = k;
  EXPECT_EQ(peak, 512u);
  // A full-scale sine gives half the size, 4096 of 8192, and the window's mean of 0.5 halves that
  // to 2048.
  EXPECT_NEAR(std::abs(frame.bins[512]), 2048.0, 0.5);
}

}  // namespace
}  // namespace kelvara
