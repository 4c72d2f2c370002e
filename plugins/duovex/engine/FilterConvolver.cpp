/*
 * Filters the stereo stream with frequency-domain kernels, or hands it on unfiltered, in blocks of
 * 512 samples. Process and ProcessDryBlock write into one ring of raw blocks and share its write
 * position; a completed block goes to ProcessBlock, which decides what is played during the next
 * one. With a kernel, TransformSlots brings the spectra it needs up to date before
 * MultiplyAccumulate sums them. Init comes first, since it sizes the buffers.
 */
#include "FilterConvolver.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvara {
namespace {

// n stereo samples into the blocks, each one that is not finite as 0. They are read only when a kernel comes, if
// ever: stored past the caches, so that no line of the ring is read in first or pushes out what is in use.
void StoreFinite(const float* left, const float* right, int n, std::complex<float>* to)
{
  int k = 0;
#if defined(__SSE2__)
  // Streaming stores need a 16-byte aligned address and a stereo sample takes 8 bytes, so one
  // sample written singly reaches the boundary.
  if (n > 0 && (reinterpret_cast<uintptr_t>(to) & 15) != 0) {
    to[0] = {Finite(left[0]), Finite(right[0])};
    k = 1;
  }
  if (k + 4 <= n) {
    const __m128 zero = _mm_setzero_ps();
    for (; k + 4 <= n; k += 4) {
      const __m128 l = _mm_loadu_ps(left + k), r = _mm_loadu_ps(right + k);
      __m128 lo = _mm_unpacklo_ps(l, r), hi = _mm_unpackhi_ps(l, r);
      // The comparison gives all one bits for a finite value and all zero bits for an infinity or
      // NaN, so the AND keeps the former and turns the latter into 0.
      lo = _mm_and_ps(lo, _mm_cmpeq_ps(_mm_sub_ps(lo, lo), zero));
      hi = _mm_and_ps(hi, _mm_cmpeq_ps(_mm_sub_ps(hi, hi), zero));
      _mm_stream_ps(reinterpret_cast<float*>(to + k), lo);
      _mm_stream_ps(reinterpret_cast<float*>(to + k + 2), hi);
    }
    // Streaming stores are weakly ordered; the fence puts them before later stores.
    _mm_sfence();
  }
#endif
  for (; k < n; ++k) to[k] = {Finite(left[k]), Finite(right[k])};
}

}  // namespace

void FilterConvolver::Init(double rate)
{
  fft.Init(kFilterFft);
  partitions = FilterKernelLength(rate) / kFilterPartition;
  blocks.assign(static_cast<size_t>(partitions + 2) * kFilterPartition, {});
  delayLine.assign(static_cast<size_t>(partitions) * kFilterFft, {});
  slotIsSpectrum.assign(static_cast<size_t>(partitions), 1);  // zeros are their own spectrum
  currentAccumulator.assign(kFilterFft, {});
  previousAccumulator.assign(kFilterFft, {});
  filtered.assign(kFilterPartition, {});
  // The buffer may have moved, so the pointer is set anew; the first 512 samples played are zeros.
  output = filtered.data();
  fadeIn.resize(kFilterPartition);
  for (int i = 0; i < kFilterPartition; ++i)
    fadeIn[static_cast<size_t>(i)] = static_cast<float>(std::sin((i + 0.5) / kFilterPartition * std::numbers::pi / 2));
  head = 0;
  filling = 0;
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
  blocks[static_cast<size_t>(filling * kFilterPartition + position)] = {left, right};
  filteredLeft = output[position].real();
  filteredRight = output[position].imag();
  if (++position < kFilterPartition) return false;
  position = 0;
  // Kernels are read only at a block end, so a change made in between is heard from the next block
  // on.
  ProcessBlock(current, previous, crossfadePending);
  return true;
}

void FilterConvolver::ProcessDryBlock(const float* left, const float* right, int n)
{
  for (int i = 0; i < n;) {
    // A piece stays within one block: at position 500 with n = 100 the pieces are 12 and 88
    // samples.
    const int take = std::min(n - i, kFilterPartition - position);
    StoreFinite(left + i, right + i, take, &blocks[static_cast<size_t>(filling * kFilterPartition + position)]);
    i += take;
    position += take;
    if (position < kFilterPartition) return;
    position = 0;
    if (partitions > 0) ProcessBlock(nullptr, nullptr, false);
  }
}

void FilterConvolver::ProcessBlock(const FirKernel* current, const FirKernel* previous, bool crossfadePending)
{
  // Stepping head back makes each kept spectrum one block older without a copy. With 16
  // partitions, head 0 becomes 15, the oldest slot, which the newest block takes over.
  head = (head + partitions - 1) % partitions;
  slotIsSpectrum[static_cast<size_t>(head)] = 0;
  // This must come before the call to Block, which counts back from filling.
  filling = (filling + 1) % (partitions + 2);
  const std::complex<float>* dry = Block(0);  // the block just completed

  if (current) {
    TransformSlots(*current);
    MultiplyAccumulate(*current, currentAccumulator);
  }
  // Circular convolution wraps around into the first 512 results, so only the second half is valid
  // output.
  const std::complex<float>* fresh = current ? &currentAccumulator[kFilterPartition] : dry;
  if (!crossfadePending) {
    if (current) std::copy(fresh, fresh + kFilterPartition, filtered.begin());
    output = current ? filtered.data() : dry;
    return;
  }
  if (previous) {
    TransformSlots(*previous);
    MultiplyAccumulate(*previous, previousAccumulator);
  }
  const std::complex<float>* old = previous ? &previousAccumulator[kFilterPartition] : dry;
  for (int i = 0; i < kFilterPartition; ++i) {
    const float in = fadeIn[static_cast<size_t>(i)];
    // The mirrored index gives the cosine: at i = 0 the old block weighs almost 1 and the new one
    // about 0.0015, and the squares of both weights add up to 1.
    const float out = fadeIn[static_cast<size_t>(kFilterPartition - 1 - i)];
    filtered[static_cast<size_t>(i)] = old[i] * out + fresh[i] * in;
  }
  output = filtered.data();
}

void FilterConvolver::TransformSlots(const FirKernel& kernel)
{
  const int32_t used = std::min(kernel.partitions, partitions);
  for (int32_t j = 0; j < used; ++j) {
    const size_t at = static_cast<size_t>((j + head) % partitions);
    // After a dry stretch many slots may be due at once, later just the newest; the second kernel
    // of a crossfade finds the shared ones done.
    if (slotIsSpectrum[at]) continue;
    std::complex<float>* slot = &delayLine[at * kFilterFft];
    std::copy_n(Block(j + 1), kFilterPartition, slot);  // overlap-save: the block before, then the block
    std::copy_n(Block(j), kFilterPartition, slot + kFilterPartition);
    fft.Transform(slot, false);
    slotIsSpectrum[at] = 1;
  }
}

void FilterConvolver::MultiplyAccumulate(const FirKernel& kernel, std::vector<std::complex<float>>& accumulator)
{
  std::fill(accumulator.begin(), accumulator.end(), std::complex<float>{});
  const int32_t used = std::min(kernel.partitions, partitions);
  for (int32_t j = 0; j < used; ++j) {
    // Kernel partition j meets the input from j blocks ago, so the products add up to the whole
    // convolution.
    const std::complex<float>* k = &kernel.spectra[static_cast<size_t>(j) * kFilterFft];
    const std::complex<float>* d = &delayLine[static_cast<size_t>((j + head) % partitions) * kFilterFft];
    for (int i = 0; i < kFilterFft; ++i) accumulator[static_cast<size_t>(i)] += k[i] * d[i];
  }
  fft.Transform(accumulator.data(), true);
  constexpr float kScale = 1.0f / kFilterFft;
  for (auto& v : accumulator) v *= kScale;
}

}  // namespace kelvara
