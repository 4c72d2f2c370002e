/*
 * Mixes the regions that overlap a block into cleared outputs, scaling each source sample by the
 * gain envelope at its timeline position. Prepare sizes the gain buffer and has to run first;
 * until then blocks come out silent. Render cuts long blocks into pieces that fit this buffer, and
 * RenderPiece counts itself in at the document's gate while it reads track data. Peaks and
 * counters are left in members for others to read.
 */
#include "PlaybackRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brakkor {

namespace {
// Keeps the larger value without a lock. A failed exchange reloads old, so the loop ends once
// another thread has stored something at least as large.
void RaiseTo(std::atomic<float>& stored, float value)
{
  float old = stored.load(std::memory_order_relaxed);
  while (value > old && !stored.compare_exchange_weak(old, value, std::memory_order_relaxed)) {
  }
}
}  // namespace

BrakkorPlaybackRenderer::BrakkorPlaybackRenderer(BrakkorDocumentController& controller)
    : kvara::PlaybackRenderer(controller), mDocument(controller)
{
}

void BrakkorPlaybackRenderer::Prepare(double sampleRate, int maxBlock)
{
  mSampleRate = sampleRate;
  mMaxBlock = maxBlock;
  mGains.assign(size_t(std::max(1, maxBlock)), 1.0f);
}

void BrakkorPlaybackRenderer::Render(float* const* outputs, int channels, int64_t position, int frames, bool playing)
{
  // With a maximum of 512, 1200 frames become pieces of 512, 512 and 176. More than 64 channels do
  // not fit the pointer array; such a block goes on whole and is silent if too long.
  if (mMaxBlock > 0 && frames > mMaxBlock && channels <= 64) {
    std::array<float*, 64> shifted{};
    for (int offset = 0; offset < frames; offset += mMaxBlock) {
      for (int c = 0; c < channels; ++c) shifted[size_t(c)] = outputs[c] + offset;
      RenderPiece(shifted.data(), channels, position + offset, std::min(mMaxBlock, frames - offset), playing);
    }
    return;
  }
  RenderPiece(outputs, channels, position, frames, playing);
}

void BrakkorPlaybackRenderer::RenderPiece(float* const* outputs, int c, int64_t pos, int n, bool playing)
{
  for (int j = 0; j < c; ++j) std::fill_n(outputs[j], n, 0.0f);
  if (!playing || n > mMaxBlock) return;
  // Counted before the gate is tested; the other way round, the gate could close between test and
  // count unnoticed. Each exit below has to count out again.
  mDocument.activeRenders.fetch_add(1, std::memory_order_acq_rel);
  if (!mDocument.renderGateOpen.load(std::memory_order_acquire)) {
    mDocument.activeRenders.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  blockCounter.fetch_add(1, std::memory_order_relaxed);
  const void* solo = mDocument.soloTarget.load(std::memory_order_acquire);
  const bool bypassAll = mDocument.bypassAll.load(std::memory_order_relaxed);
  int32_t rendered = 0;
  float sourcePeak = 0.0f;

  for (kvara::PlaybackRegion* region : GetPlaybackRegions()) {
    auto& source = static_cast<BrakkorAudioSource&>(region->GetAudioModification().GetAudioSource());
    DrumGroup* group = source.group.load(std::memory_order_acquire);
    if (!source.samplesLoaded || source.GetSampleRate() != mSampleRate) continue;
    // The solo target may be a drum group or a single source, hence both comparisons.
    if (solo && solo != group && solo != &source) continue;
    const int64_t pbStart = region->GetStartInPlaybackSamples(mSampleRate);
    const int64_t pbEnd = region->GetEndInPlaybackSamples(mSampleRate);
    if (pbStart >= pos + n || pbEnd <= pos) continue;
    const int64_t modStart = region->GetStartInModificationSamples();
    // Adding offset turns a playback position into a source sample: a region starting at 1000 with
    // modification start 200 has offset -800, so position 1500 reads sample 700.
    const int64_t offset = modStart - pbStart;
    // The bounds keep src at 0 or above and src + count within the source. As count is also at
    // most n, it fits mGains.
    const int64_t first = std::max({pbStart, pos, std::max<int64_t>(modStart, 0) - offset});
    const int64_t last =
        std::min({pbEnd, pos + n, std::min(region->GetEndInModificationSamples(), source.length) - offset});
    if (last <= first) continue;
    ++rendered;
    const int64_t src = first + offset;
    const int64_t count = last - first;

    // The shared pointer keeps the envelope alive while a rebuild swaps it.
    std::shared_ptr<const GainEnvelope> envelope = group ? LoadEnvelope(*group) : nullptr;
    const bool bypass = bypassAll || source.bypassed.load(std::memory_order_relaxed);
    for (int64_t k = 0; k < count; ++k)
      mGains[size_t(k)] = !envelope || bypass || envelope->bypass ? 1.0f
                                                                  : envelope->ValueAt(src + k + source.timelineOffset);

    const std::vector<float>& audio = source.useCorrected ? source.correctedSamples : source.samples;
    const int64_t length = source.length;
    const int32_t sourceChannels = source.channels;
    const int64_t out0 = first - pos;
    if (sourceChannels == c) {
      for (int j = 0; j < c; ++j) {
        const float* x = audio.data() + int64_t(j) * length + src;
        float* y = outputs[j] + out0;
        for (int64_t k = 0; k < count; ++k) {
          y[k] += mGains[size_t(k)] * x[k];
          sourcePeak = std::max(sourcePeak, std::fabs(x[k]));
        }
      }
    } else {
      // With differing channel counts each output gets the mean of the source's channels: 0.8 and
      // 0.4 give 0.6 everywhere.
      for (int64_t k = 0; k < count; ++k) {
        float mean = 0.0f;
        for (int32_t ch = 0; ch < sourceChannels; ++ch) mean += audio[size_t(int64_t(ch) * length + src + k)];
        mean /= float(std::max(sourceChannels, 1));
        // The input peak is taken before the gain and per region, not from their sum.
        sourcePeak = std::max(sourcePeak, std::fabs(mean));
        for (int j = 0; j < c; ++j) outputs[j][out0 + k] += mGains[size_t(k)] * mean;
      }
    }
  }
  regionsRendered = rendered;
  // Counted out only after the last read of track data; the peak scan below touches just the
  // outputs.
  mDocument.activeRenders.fetch_sub(1, std::memory_order_acq_rel);

  float outPeak = 0.0f;
  for (int j = 0; j < c; ++j)
    for (int k = 0; k < n; ++k) outPeak = std::max(outPeak, std::fabs(outputs[j][k]));
  RaiseTo(inputPeak, sourcePeak);
  RaiseTo(outputPeak, outPeak);
}

}  // namespace brakkor
