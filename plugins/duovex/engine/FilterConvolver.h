#pragma once
// The listening filter on the audio thread: a uniformly partitioned overlap-save convolution of both output
// channels at once (left in the real, right in the imaginary part, which works because the kernel is real).
// Which kernels are current and whether a kernel change is being crossfaded is the player's; this class only
// turns samples into filtered samples, one 512-sample block late, without allocating. The input is kept once, as it
// came, block by block; while no kernel is in use nothing else is done with it. The first block with a kernel makes
// the delay line's spectra from the blocks, so a filter switched on has the whole past signal to work on (no click)
// and one switched off costs no transforms and no copies.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "FilterDesign.h"
#include "shared/Fft.h"

namespace kelvara {

// The sample, or 0 when it is not finite. f - f is 0 for every finite f and NaN otherwise: a test that vectorises,
// unlike std::isfinite.
inline float Finite(float f) { return f - f == 0.0f ? f : 0.0f; }

class FilterConvolver {
public:
  // Not on the audio thread: sizes the delay line for the rate's kernel length and clears everything.
  void Init(double rate);

  // One stereo sample in, the filtered sample of the block being played out. At each block end the next output
  // block is computed from the current kernel, crossfaded from the previous one when a change is pending (a null
  // kernel stands for the dry signal). Returns true in the call that ended a block.
  bool Process(float left, float right, const FirKernel* current, const FirKernel* previous, bool crossfadePending,
               float& filteredLeft, float& filteredRight);

  // While no kernel is in use and no change is pending, for a caller that does not need the output.
  void ProcessDry(float left, float right) { ProcessDryBlock(&left, &right, 1); }
  // The same for a run of samples.
  void ProcessDryBlock(const float* left, const float* right, int n);

  int32_t Partitions() const { return partitions; }

private:
  void ProcessBlock(const FirKernel* current, const FirKernel* previous, bool crossfadePending);
  void MultiplyAccumulate(const FirKernel& kernel, std::vector<std::complex<float>>& accumulator);
  // The delay-line slots the kernel reads hold spectra afterwards.
  void TransformSlots(const FirKernel& kernel);

  // Where the input block that is delay-line slot j (0 = head, the newest) begins, and the one before it.
  const std::complex<float>* Block(int32_t j) const
  {
    const int32_t count = static_cast<int32_t>(blocks.size()) / kFilterPartition;
    return &blocks[static_cast<size_t>((filling + 2 * count - 1 - j) % count * kFilterPartition)];
  }

  Fft fft;
  // The input blocks as they came, the one being filled and the partitions + 1 before it: every delay-line slot
  // that is not transformed yet is made of two of them (overlap-save), and the newest is the dry block.
  std::vector<std::complex<float>> blocks;
  std::vector<std::complex<float>> delayLine;
  std::vector<uint8_t> slotIsSpectrum;  // per delay-line slot: transformed, or still to be made from the blocks
  std::vector<std::complex<float>> currentAccumulator;
  std::vector<std::complex<float>> previousAccumulator;
  std::vector<std::complex<float>> filtered;       // the output block when a kernel made it
  const std::complex<float>* output = nullptr;     // the block being played out: filtered, or the dry block
  std::vector<float> fadeIn;  // sin of the crossfade angle per sample; cos is fadeIn reversed
  int32_t partitions = 0;
  int32_t head = 0;
  int32_t filling = 0;  // the index in blocks of the block being filled
  int32_t position = 0;
};

}  // namespace kelvara
