#include "LinkClient.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ferrowin {

namespace {
const double kSilencePower = std::pow(10.0, -6.9309);  // the mean square of -70 LUFS
constexpr double kBlockSeconds = 0.01;
constexpr double kChainOffFadeSeconds = 0.02;

// A value from the block or the host that is not a finite number counts as nothing.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

int ValidChannel(int index) { return index >= 0 && index < kNumChannels ? index : -1; }
}  // namespace

LinkClient::LinkClient(int64_t id) : instanceId(id)
{
  std::fill(std::begin(ownHistory), std::end(ownHistory), -200.0f);
}

void LinkClient::Reset(double rate)
{
  if (!(rate > 0.0) || !std::isfinite(rate)) rate = 48000.0;
  inputMeter.SetSampleRate(rate);
  outputMeter.SetSampleRate(rate);
  sampleRate = rate;
  gainStep = 0.0;
  locked = false;
}

double LinkClient::MomentaryPower(const kelvara::LoudnessMeter& m)
{
  if (m.ringCount <= 0) return 0.0;
  return m.momentarySum / (double(std::min(m.ringCount, kelvara::LoudnessMeter::kMomentaryBlocks)) * m.blockLength);
}

double LinkClient::ShortTermPower(const kelvara::LoudnessMeter& m)
{
  if (m.ringCount <= 0) return 0.0;
  return m.shortTermSum / (double(std::min(m.ringCount, kelvara::LoudnessMeter::kRingSize)) * m.blockLength);
}

double LinkClient::PowerByMeasure(const kelvara::LoudnessMeter& m, int measure)
{
  switch (measure) {
    case 0: return MomentaryPower(m);
    case 1: return ShortTermPower(m);
    default: return m.integratedMeanSquare;
  }
}

double LinkClient::BlockLoudness(const kelvara::LoudnessMeter& m)
{
  if (!(m.lastBlockMeanSquare > 0.0)) return -200.0;
  return std::max(MeanSquareToLufs(m.lastBlockMeanSquare), -200.0);
}

float LinkClient::OwnHistoryValue(int64_t index) const { return Load(ownHistory[index & (kHistorySize - 1)]); }
float LinkClient::MonoRingValue(int64_t position) const { return Load(monoRing[position & (kRingSize - 1)]); }

void LinkClient::ProcessLink(LinkResult& result, const double* const* inputs, int numInputs, double* const* outputs,
                             int numOutputs, int numFrames, LinkBlock* block, const LinkParams& params,
                             LinkClock clock)
{
  result = LinkResult{};
  numOutputs = std::max(numOutputs, 0);
  if (params.receive != lastReceive) {
    if (channel >= 0) ReleaseChannel(block->channels[channel], instanceId);
    channel = -1;
    inputMeter.ClearMeasurement();
    outputMeter.ClearMeasurement();
    targetDb = smoothedDb = 0.0;
    matchActive = false;
    gain = 1.0;
    gainStep = 0.0;
    lastSenderId = 0;
    // Not to be mixed into the next Receive period from an old lock.
    chainOffMix = 0.0;
    locked = false;
    lastReceive = params.receive;
  }
  if (!params.receive && params.transportRunning && !lastTransportRunning) {
    inputMeter.RestartIntegration();
    ++generation;
  }
  lastTransportRunning = params.transportRunning;

  if (numInputs <= 0 || numFrames <= 0) {
    for (int c = 0; c < numOutputs; ++c) std::fill_n(outputs[c], std::max(numFrames, 0), 0.0);
    return;
  }
  numInputs = std::min(numInputs, 2);

  const LinkAudio* senderRecord =
      params.receive ? ReadSenderAudio(result, inputs, numInputs, numFrames, *block) : nullptr;

  int a = 0;
  while (a < numFrames) {
    const int rest = inputMeter.blockLength - inputMeter.samplesInBlock;
    const int n = std::min(rest > 0 ? rest : inputMeter.blockLength, numFrames - a);
    const bool blockDone = inputMeter.Process(inputs, numInputs, a, n);
    if (params.receive) {
      senderAudioValid = false;
      if (senderRecord) ReadChunk(*senderRecord, numOutputs, a, n);
    }
    ApplyGain(inputs, numInputs, outputs, numOutputs, a, n, params.receive);
    if (params.receive) {
      gain += n * gainStep;
      MixSenderAudio(outputs, numOutputs, a, n, senderRecord && params.chainOff);
      outputMeter.Process(outputs, std::min(numOutputs, numInputs), a, n);
    }
    a += n;
    if (blockDone) {
      if (params.receive)
        UpdateReceiver(result, params, *block, clock());
      else
        PublishSender(result, params, *block, clock());
    }
  }

  if (!params.receive && channel >= 0 && !result.busy && claimed)
    WriteSenderAudio(inputs, numInputs, numFrames, *block);
  if (params.receive) ownPosition += numFrames;
}

void LinkClient::ApplyGain(const double* const* inputs, int numInputs, double* const* outputs, int numOutputs,
                           int offset, int count, bool receive)
{
  // Descending, so that an in-place output 0 is overwritten only after output 1 has read it.
  for (int i = numOutputs - 1; i >= 0; --i) {
    const double* in = inputs[std::min(i, numInputs - 1)] + offset;
    double* out = outputs[i] + offset;
    if (!receive) {
      if (out != in) std::copy_n(in, count, out);
      continue;
    }
    double g = gain;
    const double step = gainStep;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
      const double g0 = g + step, g1 = g0 + step, g2 = g1 + step, g3 = g2 + step;
      out[k] = g0 * in[k];
      out[k + 1] = g1 * in[k + 1];
      out[k + 2] = g2 * in[k + 2];
      out[k + 3] = g3 * in[k + 3];
      g = g3;
    }
    for (; k < count; ++k) {
      g += step;
      out[k] = g * in[k];
    }
  }
}

const LinkAudio* LinkClient::ReadSenderAudio(LinkResult& result, const double* const* inputs, int numInputs,
                                             int numFrames, LinkBlock& block)
{
  const double scale = 1.0 / numInputs;
  for (int i = 0; i < numFrames; ++i) {
    double sum = 0.0;
    for (int c = 0; c < numInputs; ++c) sum += inputs[c][i];
    Store(monoRing[(ownPosition + i) & (kRingSize - 1)], float(sum * scale));
  }
  monoRingEnd.store(ownPosition + numFrames, std::memory_order_release);

  const auto fail = [this]() -> const LinkAudio* {
    locked = false;
    audioLinked.store(false, std::memory_order_relaxed);
    return nullptr;
  };
  if (channel < 0 || numFrames > kMaxLinkedBlock) return fail();
  const LinkAudio& audio = block.audio[channel];
  const int64_t sender = Load(block.channels[channel].senderId);
  if (sender == 0 || Load(audio.senderId) != sender || Load(audio.sampleRate) != int32_t(sampleRate + 0.5))
    return fail();
  const int64_t w = LoadWritePosition(audio);
  if (w < 0) return fail();

  int64_t drift = 0;
  const bool keep = locked && lockedSenderId == sender &&
                    !__builtin_sub_overflow(w - numFrames - ownPosition, lockOffset, &drift) &&
                    drift >= -kRelockDistance && drift <= kRelockDistance;
  if (!keep) {
    locked = true;
    lockedSenderId = sender;
    lockOffset = w - numFrames - ownPosition;
  }
  publishedLockOffset.store(lockOffset, std::memory_order_relaxed);
  audioLinked.store(true, std::memory_order_relaxed);
  result.audioLinked = true;
  return &audio;
}

void LinkClient::ReadChunk(const LinkAudio& audio, int numOutputs, int offset, int count)
{
  int64_t start = 0;
  if (count > kMaxChunk || __builtin_add_overflow(lockOffset, ownPosition, &start) ||
      __builtin_sub_overflow(start, int64_t(chainLatency.load(std::memory_order_relaxed)), &start) ||
      __builtin_add_overflow(start, int64_t(offset), &start) || start < 0)
    return;
  const int64_t w = LoadWritePosition(audio);
  const int channels = std::min(numOutputs, 2);
  for (int c = 0; c < channels; ++c)
    if (!ReadSenderRing(audio, c, start, count, senderChunk[c], w)) return;
  // Another sender that took the ring while it was read wrote its own audio over the span.
  if (Load(audio.senderId) != lockedSenderId) return;
  if (channels < 2) std::copy_n(senderChunk[0], count, senderChunk[1]);
  senderAudioValid = true;
}

void LinkClient::MixSenderAudio(double* const* outputs, int numOutputs, int offset, int count, bool flag)
{
  const double target = flag && senderAudioValid ? 1.0 : 0.0;
  if (chainOffMix == 0.0 && target == 0.0) return;
  if (!senderAudioValid) {
    chainOffMix = 0.0;
    return;
  }
  const double step = 1.0 / std::max(kChainOffFadeSeconds * sampleRate, 1.0);
  const int channels = std::min(numOutputs, 2);
  for (int k = 0; k < count; ++k) {
    chainOffMix = target > chainOffMix ? std::min(chainOffMix + step, target) : std::max(chainOffMix - step, target);
    for (int c = 0; c < channels; ++c) {
      double& out = outputs[c][offset + k];
      out = senderChunk[c][k] * chainOffMix + (1.0 - chainOffMix) * out;
    }
  }
}

void LinkClient::SwitchChannel(LinkBlock& block, int index)
{
  if (index == channel) return;
  if (channel >= 0) ReleaseChannel(block.channels[channel], instanceId);
  channel = index;
}

void LinkClient::PublishSender(LinkResult& result, const LinkParams& params, LinkBlock& block, int64_t now)
{
  result.updated = true;
  result.momentaryPower = MomentaryPower(inputMeter);
  result.shortTermPower = ShortTermPower(inputMeter);
  result.integratedPower = inputMeter.integratedMeanSquare;
  gain = 1.0;
  gainStep = 0.0;
  smoothedDb = targetDb = 0.0;
  matchActive = false;

  int index = -1;
  if (params.linkChannel >= 1) {
    index = std::min(params.linkChannel, kNumChannels) - 1;
  } else if (channel >= 0 && Load(block.channels[channel].senderId) == instanceId) {
    index = channel;
  } else {
    for (int i = 0; i < kNumChannels && index < 0; ++i)
      if (Load(block.channels[i].senderId) == instanceId) index = i;
    for (int i = 0; i < kNumChannels && index < 0; ++i)
      if (!ChannelTaken(block.channels[i], instanceId, now)) index = i;
  }
  SwitchChannel(block, index);
  result.channel = index;
  if (index < 0) {
    result.busy = true;
    claimed = false;
    return;
  }
  LinkChannel& record = block.channels[index];
  if (!ClaimChannel(record, instanceId, now)) {
    result.busy = true;
    claimed = false;
    return;
  }

  Store(record.momentaryPower, result.momentaryPower);
  Store(record.shortTermPower, result.shortTermPower);
  Store(record.integratedPower, result.integratedPower);
  Store(record.generation, generation);
  Store(record.nameToken, params.nameToken);
  Store(record.autoLinked, int64_t(params.linkChannel == 0 ? 1 : 0));
  int64_t count = Load(record.historyCount);
  if (count < 0 || count == std::numeric_limits<int64_t>::max()) count = 0;  // not a count we wrote
  Store(record.history[count & (kHistorySize - 1)], float(BlockLoudness(inputMeter)));
  Store(record.historyCount, count + 1);
  StoreRefresh(record.senderRefreshMs, now);
  result.busy = false;
  claimed = true;
}

void LinkClient::WriteSenderAudio(const double* const* inputs, int numInputs, int numFrames, LinkBlock& block)
{
  // The claim is checked only at each publish: a sender that stopped processing for a while may have lost the
  // channel since, and must not write its audio into the ring of the sender that holds it now.
  if (Load(block.channels[channel].senderId) != instanceId) {
    claimed = false;
    return;
  }
  LinkAudio& audio = block.audio[channel];
  if (Load(audio.senderId) != instanceId) {
    Store(audio.senderId, instanceId);
    StoreWritePosition(audio, 0);
  }
  Store(audio.channelCount, int32_t(numInputs));
  Store(audio.sampleRate, int32_t(sampleRate + 0.5));
  int64_t w = Load(audio.writePosition);
  if (w < 0 || w > std::numeric_limits<int64_t>::max() - numFrames) w = 0;  // overwritten by someone else
  for (int done = 0; done < numFrames;) {
    const int n = int(std::min<int64_t>(numFrames - done, kMaxWritePiece));
    for (int c = 0; c < 2; ++c) {
      const double* in = inputs[std::min(c, numInputs - 1)] + done;
      float* ring = audio.samples + size_t(c) * kRingSize;
      for (int k = 0; k < n; ++k) Store(ring[(w + k) & (kRingSize - 1)], float(in[k]));
    }
    w += n;
    done += n;
    StoreWritePosition(audio, w);
  }
}

void LinkClient::UpdateReceiver(LinkResult& result, const LinkParams& params, LinkBlock& block, int64_t now)
{
  result.updated = true;
  const int64_t historyCount = ownHistoryCount.load(std::memory_order_relaxed);
  Store(ownHistory[historyCount & (kHistorySize - 1)], float(BlockLoudness(inputMeter)));
  ownHistoryCount.store(historyCount + 1, std::memory_order_release);

  const int index = params.linkChannel >= 1 ? std::min(params.linkChannel, kNumChannels) - 1
                                            : ValidChannel(autoChannel.load(std::memory_order_relaxed));
  SwitchChannel(block, index);
  result.channel = index;

  enum class Sender { None, Active, Paused } state = Sender::None;
  double senderPower = 0.0;
  if (index >= 0) {
    const ChannelSnapshot s = ReadChannelSnapshot(block.channels[index], now);
    if (s.present) {
      state = s.alive ? Sender::Active : Sender::Paused;
      senderPower = Finite(params.measure == 0 ? s.momentaryPower
                           : params.measure == 1 ? s.shortTermPower
                                                 : s.integratedPower);
      if (s.senderId != lastSenderId || s.generation != lastGeneration) {
        inputMeter.RestartIntegration();
        outputMeter.RestartIntegration();
        lastSenderId = s.senderId;
        lastGeneration = s.generation;
      }
    }
  }

  const double ownPower = PowerByMeasure(inputMeter, params.measure);
  result.inputPower = ownPower;
  result.outputPower = PowerByMeasure(outputMeter, params.measure);

  const double range = std::isfinite(params.rangeDb) ? std::max(params.rangeDb, 0.0) : 0.0;
  if (!params.match || state == Sender::None) {
    targetDb = 0.0;
    matchActive = false;
  } else if (state == Sender::Active && senderPower > kSilencePower && ownPower > kSilencePower) {
    targetDb = std::clamp(10.0 * std::log10(senderPower / ownPower), -range, range);
    matchActive = true;
  }
  targetDb = std::clamp(targetDb, -range, range);

  const double response = std::isfinite(params.responseSeconds) ? params.responseSeconds : 0.05;
  const double c = std::exp(-kBlockSeconds / std::max(response, 0.001));
  smoothedDb += (1.0 - c) * (targetDb - smoothedDb);
  if (std::abs(targetDb - smoothedDb) < 1e-6) smoothedDb = targetDb;

  result.gainDb = smoothedDb;
  result.atRangeLimit = params.match && matchActive && std::abs(targetDb) >= range - 1e-9;
  gainStep = (std::pow(10.0, smoothedDb / 20.0) - gain) / inputMeter.blockLength;

  if (index >= 0) {
    LinkChannel& record = block.channels[index];
    Store(record.receiverId, instanceId);
    Store(record.receiverGainDb, smoothedDb);
    Store(record.receiverRefreshMs, now);
  }
}

}  // namespace ferrowin
