#pragma once
// The listening filter on the audio thread: a uniformly partitioned overlap-save convolution of both output
// channels at once (left in the real, right in the imaginary part, which works because the kernel is real).
// Which kernels are current and whether a kernel change is being crossfaded is the player's; this class only
// turns samples into filtered samples, one 512-sample block late, without allocating. While no kernel is in use the
// delay line keeps its input blocks untransformed; the first block with a kernel transforms them, so a filter
// switched on has the whole past signal to work on (no click) and one switched off costs no transforms.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "FilterDesign.h"
#include "shared/Fft.h"

namespace kelvara {

class FilterConvolver {
public:
  // Not on the audio thread: sizes the delay line for the rate's kernel length and clears everything.
  void Init(double rate);

  // One stereo sample in, the filtered sample of the block being played out. At each block end the next output
  // block is computed from the current kernel, crossfaded from the previous one when a change is pending (a null
  // kernel stands for the dry signal). Returns true in the call that ended a block.
  bool Process(float left, float right, const FirKernel* current, const FirKernel* previous, bool crossfadePending,
               float& filteredLeft, float& filteredRight);

  // The same while no kernel is in use and no change is pending, for a caller that does not need the output.
  void ProcessDry(float left, float right)
  {
    if (partitions == 0) return;
    const std::complex<float> x(std::isfinite(left) ? left : 0.0f, std::isfinite(right) ? right : 0.0f);
    input[static_cast<size_t>(kFilterPartition + position)] = x;
    dry[static_cast<size_t>(position)] = x;
    if (++position < kFilterPartition) return;
    position = 0;
    ProcessBlock(nullptr, nullptr, false);
  }

  // ProcessDry for n samples at once.
  void ProcessDryBlock(const float* left, const float* right, int n)
  {
    if (partitions == 0) return;
    for (int i = 0; i < n;) {
      const int take = std::min(n - i, kFilterPartition - position);
      std::complex<float>* in = &input[static_cast<size_t>(kFilterPartition + position)];
      std::complex<float>* d = &dry[static_cast<size_t>(position)];
      for (int j = 0; j < take; ++j) {
        const float l = left[i + j], r = right[i + j];
        in[j] = d[j] = std::complex<float>(l - l == 0.0f ? l : 0.0f, r - r == 0.0f ? r : 0.0f);  // finite only
      }
      i += take;
      position += take;
      if (position < kFilterPartition) return;
      position = 0;
      ProcessBlock(nullptr, nullptr, false);
    }
  }

  int32_t Partitions() const { return partitions; }

private:
  void ProcessBlock(const FirKernel* current, const FirKernel* previous, bool crossfadePending);
  void MultiplyAccumulate(const FirKernel& kernel, std::vector<std::complex<float>>& accumulator);
  // The delay-line slots the kernel reads hold spectra afterwards.
  void TransformSlots(const FirKernel& kernel);

  Fft fft;
  std::vector<std::complex<float>> delayLine;
  std::vector<uint8_t> slotIsSpectrum;  // per delay-line slot: transformed, or still the input block itself
  std::vector<std::complex<float>> currentAccumulator;
  std::vector<std::complex<float>> previousAccumulator;
  std::vector<std::complex<float>> input;
  std::vector<std::complex<float>> output;
  std::vector<std::complex<float>> dry;
  std::vector<float> fadeIn;  // sin of the crossfade angle per sample; cos is fadeIn reversed
  int32_t partitions = 0;
  int32_t head = 0;
  int32_t position = 0;
};

}  // namespace kelvara
