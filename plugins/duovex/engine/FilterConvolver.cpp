#include "FilterConvolver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvara {

void FilterConvolver::Init(double rate)
{
  fft.Init(kFilterFft);
  partitions = FilterKernelLength(rate) / kFilterPartition;
  delayLine.assign(static_cast<size_t>(partitions) * kFilterFft, {});
  slotIsSpectrum.assign(static_cast<size_t>(partitions), 1);  // zeros are their own spectrum
  currentAccumulator.assign(kFilterFft, {});
  previousAccumulator.assign(kFilterFft, {});
  input.assign(kFilterFft, {});
  output.assign(kFilterPartition, {});
  dry.assign(kFilterPartition, {});
  fadeIn.resize(kFilterPartition);
  for (int i = 0; i < kFilterPartition; ++i)
    fadeIn[static_cast<size_t>(i)] = static_cast<float>(std::sin((i + 0.5) / kFilterPartition * std::numbers::pi / 2));
  head = 0;
  position = 0;
}

bool FilterConvolver::Process(float left, float right, const FirKernel* current, const FirKernel* previous,
                              bool crossfadePending, float& filteredLeft, float& filteredRight)
{
  if (partitions == 0) {
    filteredLeft = left;
    filteredRight = right;
    return false;
  }
  // A non-finite sample would stay in the delay line for a whole kernel length.
  if (!std::isfinite(left)) left = 0.0f;
  if (!std::isfinite(right)) right = 0.0f;
  const std::complex<float> x(left, right);
  input[static_cast<size_t>(kFilterPartition + position)] = x;
  dry[static_cast<size_t>(position)] = x;
  filteredLeft = output[static_cast<size_t>(position)].real();
  filteredRight = output[static_cast<size_t>(position)].imag();
  if (++position < kFilterPartition) return false;
  position = 0;
  ProcessBlock(current, previous, crossfadePending);
  return true;
}

void FilterConvolver::ProcessBlock(const FirKernel* current, const FirKernel* previous, bool crossfadePending)
{
  head = (head + partitions - 1) % partitions;
  std::complex<float>* slot = &delayLine[static_cast<size_t>(head) * kFilterFft];
  std::copy(input.begin(), input.end(), slot);
  slotIsSpectrum[static_cast<size_t>(head)] = 0;
  std::copy(input.begin() + kFilterPartition, input.end(), input.begin());

  if (current) {
    TransformSlots(*current);
    MultiplyAccumulate(*current, currentAccumulator);
  }
  const std::complex<float>* fresh = current ? &currentAccumulator[kFilterPartition] : dry.data();
  if (!crossfadePending) {
    std::copy(fresh, fresh + kFilterPartition, output.begin());
    return;
  }
  if (previous) {
    TransformSlots(*previous);
    MultiplyAccumulate(*previous, previousAccumulator);
  }
  const std::complex<float>* old = previous ? &previousAccumulator[kFilterPartition] : dry.data();
  for (int i = 0; i < kFilterPartition; ++i) {
    const float in = fadeIn[static_cast<size_t>(i)];
    const float out = fadeIn[static_cast<size_t>(kFilterPartition - 1 - i)];
    output[static_cast<size_t>(i)] = old[i] * out + fresh[i] * in;
  }
}

void FilterConvolver::TransformSlots(const FirKernel& kernel)
{
  const int32_t used = std::min(kernel.partitions, partitions);
  for (int32_t j = 0; j < used; ++j) {
    const size_t at = static_cast<size_t>((j + head) % partitions);
    if (slotIsSpectrum[at]) continue;
    fft.Transform(&delayLine[at * kFilterFft], false);
    slotIsSpectrum[at] = 1;
  }
}

void FilterConvolver::MultiplyAccumulate(const FirKernel& kernel, std::vector<std::complex<float>>& accumulator)
{
  std::fill(accumulator.begin(), accumulator.end(), std::complex<float>{});
  const int32_t used = std::min(kernel.partitions, partitions);
  for (int32_t j = 0; j < used; ++j) {
    const std::complex<float>* k = &kernel.spectra[static_cast<size_t>(j) * kFilterFft];
    const std::complex<float>* d = &delayLine[static_cast<size_t>((j + head) % partitions) * kFilterFft];
    for (int i = 0; i < kFilterFft; ++i) accumulator[static_cast<size_t>(i)] += k[i] * d[i];
  }
  fft.Transform(accumulator.data(), true);
  constexpr float kScale = 1.0f / kFilterFft;
  for (auto& v : accumulator) v *= kScale;
}

}  // namespace kelvara
