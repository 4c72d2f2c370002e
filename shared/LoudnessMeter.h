#pragma once

#include <cstdint>

namespace kelvara {

// One second-order section (transposed direct form II, a0 = 1). Default: identity.
struct BiquadSection
{
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double z1 = 0.0, z2 = 0.0;
};

// BS.1770 loudness of a live stream of up to two channels: K-weighting, 10 ms energy blocks, momentary (400 ms)
// and short-term (3 s) running sums (summed anew from the ring when a loud block has left them), and integrated
// loudness gated at -70 LUFS and 10 LU below the absolutely gated level through a 0.1 LU histogram. Allocation-free;
// fed and read by one thread at a time. The fields are open to the owner, which may restart the integration or the
// measurement by clearing them.
class LoudnessMeter
{
public:
  static constexpr int kRingSize = 300;     // 3 s of 10 ms blocks
  static constexpr int kMomentaryBlocks = 40; // 400 ms
  static constexpr int kHistogramBins = 800;  // 0.1 LU each, from -70 LUFS

  // Designs the K-weighting for the rate (48000 when the rate is not finite or not above 0), sets the 10 ms block
  // length and clears every measurement; also the meter's full reset.
  void SetSampleRate(double sampleRate);

  // Weights samples offset .. offset + numSamples - 1 of the first min(numChannels, 2) buffers and adds them to the
  // current block; returns true when that block is full and has been closed. Callers pass at most
  // blockLength - samplesInBlock samples per call.
  bool Process(const double* const* channels, int numChannels, int offset, int numSamples);
  bool ProcessFloat(const float* const* channels, int numChannels, int offset, int numSamples);

  // Starts the integration anew; the windows, the ring and the filter states keep running.
  void RestartIntegration();
  // Clears every measurement and filter state but keeps the design and the block length.
  void ClearMeasurement();

  // Closes the current block: ring, running sums, and a gating block every 100 ms once 400 ms exist.
  void EndBlock();
  // Adds one 400 ms gating block (its mean square) to the histogram and recomputes the integrated mean square.
  void AddGatingBlock(double meanSquare);

  double MomentaryLufs() const { return LufsFromMeanSquare(MomentaryMeanSquare()); }
  double ShortTermLufs() const { return LufsFromMeanSquare(ShortTermMeanSquare()); }
  // The mean squares the two windows read (0 before the first block): a caller that keeps maxima compares these and
  // takes the logarithm only for a new one.
  double MomentaryMeanSquare() const;
  double ShortTermMeanSquare() const;
  double IntegratedLufs() const { return LufsFromMeanSquare(integratedMeanSquare); }
  double BlockLufs() const { return LufsFromMeanSquare(lastBlockMeanSquare); }

  // 10 log10(ms) - 0.691, or -infinity when ms is not above 0.
  static double LufsFromMeanSquare(double meanSquare);

  // What every call touches comes first, so that a call on a cold meter reads few cache lines.
  BiquadSection shelf[2];
  BiquadSection highPass[2];
  double blockSum = 0.0;
  int32_t samplesInBlock = 0;
  int32_t blockLength = 480;
  int32_t ringIndex = 0;
  int32_t ringCount = 0;
  double momentarySum = 0.0;
  double shortTermSum = 0.0;
  double lastBlockMeanSquare = 0.0;
  int64_t blocksSinceReset = 0;
  double integratedMeanSquare = 0.0;

private:
  // The largest value of each running sum since it was last summed exactly from the ring.
  double momentaryHigh = 0.0;
  double shortTermHigh = 0.0;
  // No histogram bin outside these holds a block since the integration started: the gating sums read only the
  // bins between them (the same sums, as the others add nothing).
  int32_t lowestBin = kHistogramBins;
  int32_t highestBin = -1;

public:
  double ring[kRingSize] = {};
  int64_t gateCounts[kHistogramBins] = {};
  double gatePowers[kHistogramBins] = {};

private:
  // Sums of every ring entry in slot order, and of the entries of the last n finished blocks, newest first.
  double SumOfRing() const;
  double SumOfLastBlocks(int n) const;

  template <typename Sample>
  bool Accumulate(const Sample* const* channels, int numChannels, int offset, int numSamples);
};

} // namespace kelvara
