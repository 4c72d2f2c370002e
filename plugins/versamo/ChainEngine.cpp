// Preparing the engine and the audio path: sub-blocks, chains, compensation rings, gains and the listening mix.
#include "ChainEngine.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

void WriteRing(float* ring, int32_t ringSize, int32_t pos, const float* x, int n)
{
  const int first = std::min(n, ringSize - pos);
  std::copy_n(x, first, ring + pos);
  std::copy_n(x + first, n - first, ring);
}

void ReadRing(const float* ring, int32_t ringSize, int32_t pos, float* x, int n)
{
  const int first = std::min(n, ringSize - pos);
  std::copy_n(ring + pos, first, x);
  std::copy_n(ring, n - first, x + first);
}

// One channel through a delay ring; the caller advances the write position once for all channels. The block is
// written whole, then read whole from delay samples back: the same as writing and reading sample by sample, since
// the delays (at most a block less than the ring) never reach ahead into the part just written.
void RunRing(float* x, int n, float* ring, int32_t ringSize, int32_t pos, int32_t delay)
{
  delay = std::clamp(delay, 0, ringSize - n);
  WriteRing(ring, ringSize, pos, x, n);
  if (delay == 0) return;
  int32_t read = pos - delay;
  if (read < 0) read += ringSize;
  ReadRing(ring, ringSize, read, x, n);
}

// One step of the one-pole smoothing. Near the target a float step rounds to nothing while the gain still lies a
// few hundred units in the last place short of it (0.0004 dB at 6 dB); the gain then takes the target.
float SmoothTowards(float value, float target, float coef)
{
  const float next = value + (target - value) * coef;
  return next == value ? target : next;
}

}  // namespace

ChainEngine::ChainEngine(Loader loaderIn) : loader(std::move(loaderIn)) {}

ChainEngine::~ChainEngine()
{
  for (int c = 0; c < kNumChains; ++c)
    for (int s = 0; s < kSlotsPerChain; ++s) slots[c][s].plugin.reset();
}

void ChainEngine::Prepare(double rate, int blockSize, int numChannels)
{
  std::lock_guard guard(lock);
  sampleRate = rate > 0.0 ? rate : 44100.0;
  maxBlockSize = std::max(blockSize, 1);
  channels = std::clamp(numChannels, 1, 2);

  for (int c = 0; c < 2; ++c) {
    inputBuffers[c].assign(size_t(maxBlockSize), 0.f);
    for (int k = 0; k < kNumChains; ++k) chainBuffers[k][c].assign(size_t(maxBlockSize), 0.f);
  }
  ringSize = maxBlockSize + int32_t(std::trunc(2.0 * sampleRate));
  for (int c = 0; c < 2; ++c) {
    dryRings[c].assign(size_t(ringSize), 0.f);
    for (int k = 0; k < kNumChains; ++k) chainRings[k][c].assign(size_t(ringSize), 0.f);
  }
  for (int k = 0; k < kNumChains; ++k) chainRingPos[k] = 0;
  dryRingPos = 0;
  // Delays set for a longer ring must not reach past this one before the next latency update.
  const int32_t cap = DelayCap();
  for (int k = 0; k < kNumChains; ++k) chainDelay[k].store(std::clamp(chainDelay[k].load(), 0, cap));
  dryDelay.store(std::clamp(dryDelay.load(), 0, cap));

  selectStep = float(1.0 / (0.03 * sampleRate));
  gainCoef = float(1.0 - std::exp(-1.0 / (0.02 * sampleRate)));

  inputMeter.SetSampleRate(sampleRate);
  for (int k = 0; k < kNumChains; ++k) {
    chainMeters[k].SetSampleRate(sampleRate);
    outputMeters[k].SetSampleRate(sampleRate);
  }
  for (int k = 0; k < kNumChains; ++k)
    for (int s = 0; s < kSlotsPerChain; ++s)
      if (slots[k][s].plugin) slots[k][s].plugin->Activate(sampleRate, maxBlockSize, channels);
  latencyDirty.store(true);
}

void ChainEngine::ProcessBlock(double** in, double** out, int numChannels, int frames, const EngineSettings& settings,
                               const TransportInfo& transport)
{
  numChannels = std::clamp(numChannels, 0, 2);
  std::unique_lock guard(lock, std::try_to_lock);
  if (!guard.owns_lock() || maxBlockSize <= 0) {
    for (int c = 0; c < numChannels; ++c)
      if (in[c] != out[c]) std::copy(in[c], in[c] + std::max(frames, 0), out[c]);
    return;
  }
  for (int offset = 0; offset < frames;) {
    const int len = std::min(maxBlockSize, frames - offset);
    for (int c = 0; c < numChannels; ++c)
      for (int i = 0; i < len; ++i) inputBuffers[c][size_t(i)] = float(in[c][offset + i]);
    TransportInfo sub = transport;
    sub.samplePosition += offset;
    sub.ppqPosition += offset / sampleRate * transport.tempo / 60.0;
    Render(numChannels, len, settings, sub);
    for (int c = 0; c < numChannels; ++c)
      for (int i = 0; i < len; ++i) out[c][offset + i] = double(inputBuffers[c][size_t(i)]);
    offset += len;
  }
}

void ChainEngine::Render(int numChannels, int len, const EngineSettings& settings, const TransportInfo& transport)
{
  const int measure = std::clamp(settings.measure, 0, 2);
  const bool resetRequested = meterResetRequest.exchange(false);
  if ((transport.playing && !wasPlaying) || resetRequested) RestartIntegration();
  wasPlaying = transport.playing;

  float* dry[2] = {inputBuffers[0].data(), inputBuffers[1].data()};
  for (int k = 0; k < kNumChains; ++k) {
    float* buf[2] = {chainBuffers[k][0].data(), chainBuffers[k][1].data()};
    for (int c = 0; c < numChannels; ++c) std::copy(dry[c], dry[c] + len, buf[c]);
    int32_t delay = 0;
    if (!settings.chainBypass[k]) {
      for (int s = 0; s < kSlotsPerChain; ++s) {
        PluginSlot& slot = slots[k][s];
        if (slot.plugin && !slot.bypass.load(std::memory_order_relaxed))
          slot.plugin->Process(buf, numChannels, len, transport);
      }
      delay = chainDelay[k].load(std::memory_order_relaxed);
    } else {
      delay = dryDelay.load(std::memory_order_relaxed);
    }
    for (int c = 0; c < numChannels; ++c) RunRing(buf[c], len, chainRings[k][c].data(), ringSize, chainRingPos[k], delay);
    chainRingPos[k] = int32_t((int64_t(chainRingPos[k]) + len) % ringSize);
  }

  const int32_t dd = dryDelay.load(std::memory_order_relaxed);
  for (int c = 0; c < numChannels; ++c) RunRing(dry[c], len, dryRings[c].data(), ringSize, dryRingPos, dd);
  dryRingPos = int32_t((int64_t(dryRingPos) + len) % ringSize);

  // The four chains before their gains and the dry input, then after the gains the four outputs, each group in one
  // pass of the meters.
  const float* const chainChannels[kNumChains + 1][2] = {
      {chainBuffers[0][0].data(), chainBuffers[0][1].data()}, {chainBuffers[1][0].data(), chainBuffers[1][1].data()},
      {chainBuffers[2][0].data(), chainBuffers[2][1].data()}, {chainBuffers[3][0].data(), chainBuffers[3][1].data()},
      {dry[0], dry[1]}};
  kelvara::LoudnessMeter* const measured[kNumChains + 1] = {&chainMeters[0], &chainMeters[1], &chainMeters[2],
                                                            &chainMeters[3], &inputMeter};
  FeedMeters(measured, chainChannels, kNumChains + 1, numChannels, len);

  UpdateMatch(settings, measure, len);

  for (int k = 0; k < kNumChains; ++k) {
    const double trim = std::pow(10.0, settings.trimDb[k] / 20.0);
    const double w = settings.mode == 1 ? std::clamp(settings.dryWet[k], 0.0, 1.0) : 1.0;
    const double match = std::pow(10.0, matchDb[k] / 20.0);
    const float wetTarget = float(match * trim * w);
    const float dryTarget = float((1.0 - w) * trim);
    float* buf[2] = {chainBuffers[k][0].data(), chainBuffers[k][1].data()};
    float wet = wetGain[k], dryG = dryGain[k];
    if (wet == wetTarget && dryG == dryTarget) {
      for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < len; ++i) buf[c][i] = dryG * dry[c][i] + wet * buf[c][i];
    } else {
      for (int i = 0; i < len; ++i) {
        wet = SmoothTowards(wet, wetTarget, gainCoef);
        dryG = SmoothTowards(dryG, dryTarget, gainCoef);
        for (int c = 0; c < numChannels; ++c) buf[c][i] = dryG * dry[c][i] + wet * buf[c][i];
      }
    }
    wetGain[k] = wet;
    dryGain[k] = dryG;
  }
  kelvara::LoudnessMeter* const outputs[kNumChains] = {&outputMeters[0], &outputMeters[1], &outputMeters[2],
                                                       &outputMeters[3]};
  FeedMeters(outputs, chainChannels, kNumChains, numChannels, len);

  WriteReadouts(measure);

  float target[kNumChains] = {0, 0, 0, 0};
  int racked = 0;
  if (settings.mode == 1) {
    for (int k = 0; k < kNumChains; ++k) racked += settings.rack[k] ? 1 : 0;
    for (int k = 0; k < kNumChains; ++k) target[k] = settings.rack[k] ? 1.f / float(racked) : 0.f;
  } else {
    target[std::clamp(settings.chain, 0, kNumChains - 1)] = 1.f;
  }
  // With nothing racked the compensated dry signal stays in the output.
  if (!(settings.mode == 1 && racked == 0))
    for (int c = 0; c < numChannels; ++c) std::fill(dry[c], dry[c] + len, 0.f);
  for (int k = 0; k < kNumChains; ++k) {
    if (target[k] == 0.f && selectGain[k] == 0.f) continue;
    const float* buf[2] = {chainBuffers[k][0].data(), chainBuffers[k][1].data()};
    float g = selectGain[k];
    if (g == target[k]) {
      for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < len; ++i) dry[c][i] += g * buf[c][i];
    } else {
      for (int i = 0; i < len; ++i) {
        g = g < target[k] ? std::min(g + selectStep, target[k]) : std::max(g - selectStep, target[k]);
        for (int c = 0; c < numChannels; ++c) dry[c][i] += g * buf[c][i];
      }
    }
    selectGain[k] = g;
  }
}

}  // namespace pc
