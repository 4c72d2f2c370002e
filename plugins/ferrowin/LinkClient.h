#pragma once
// The audio engine of one instance. Send: audio passes unchanged, is measured and published with its loudness into
// a link channel. Receive: the input (the chain's output) is measured, a smoothed gain moves it towards the
// sender's loudness, and with Chain off the output crossfades to the sender's audio.
#include <atomic>
#include <cstdint>

#include "LinkBlock.h"
#include "shared/LoudnessMeter.h"

namespace ferrowin {

struct LinkParams {
  bool receive = false;
  int32_t linkChannel = 0;  // 0 = Auto, 1 .. 16
  int32_t measure = 0;      // 0 momentary, 1 short-term, 2 integrated
  bool match = true;
  double rangeDb = 24.0;
  double responseSeconds = 0.05;
  bool transportRunning = false;
  uint64_t nameToken = 0;
  bool chainOff = false;
};

struct LinkResult {
  double momentaryPower = 0.0, shortTermPower = 0.0, integratedPower = 0.0;  // Send
  double inputPower = 0.0, outputPower = 0.0, gainDb = 0.0;                 // Receive
  int32_t channel = -1;
  bool busy = false;
  bool atRangeLimit = false;
  bool audioLinked = false;
  bool updated = false;  // a 10 ms meter block finished in this host block
};

using LinkClock = int64_t (*)();

class LinkClient {
public:
  static constexpr int kMaxChunk = 8192;
  static constexpr int kMaxLinkedBlock = 16384;
  static constexpr int kRelockDistance = 8192;

  explicit LinkClient(int64_t id);

  // Host reset: both meters designed for the rate, ramp and audio lock cleared.
  void Reset(double rate);

  // Once per host block on the audio thread. In-place buffers are allowed.
  void ProcessLink(LinkResult& result, const double* const* inputs, int numInputs, double* const* outputs,
                   int numOutputs, int numFrames, LinkBlock* block, const LinkParams& params, LinkClock clock);

  // Steps of ProcessLink.
  const LinkAudio* ReadSenderAudio(LinkResult& result, const double* const* inputs, int numInputs, int numFrames,
                                   LinkBlock& block);
  void MixSenderAudio(double* const* outputs, int numOutputs, int offset, int count, bool flag);
  void PublishSender(LinkResult& result, const LinkParams& params, LinkBlock& block, int64_t now);
  void UpdateReceiver(LinkResult& result, const LinkParams& params, LinkBlock& block, int64_t now);
  void SwitchChannel(LinkBlock& block, int index);

  // Derived meter values.
  static double MomentaryPower(const kelvara::LoudnessMeter& m);
  static double ShortTermPower(const kelvara::LoudnessMeter& m);
  static double PowerByMeasure(const kelvara::LoudnessMeter& m, int measure);
  static double BlockLoudness(const kelvara::LoudnessMeter& m);

  // Read by the user-interface thread (chain latency and pairing), written here.
  float OwnHistoryValue(int64_t index) const;
  float MonoRingValue(int64_t position) const;

  int64_t instanceId;
  kelvara::LoudnessMeter inputMeter, outputMeter;
  double targetDb = 0.0, smoothedDb = 0.0;
  bool matchActive = false;
  double gain = 1.0, gainStep = 0.0;
  bool lastReceive = false;
  int32_t channel = -1;
  bool lastTransportRunning = false;
  int64_t generation = 1;
  int64_t lastSenderId = 0, lastGeneration = 0;
  std::atomic<int32_t> autoChannel{-1};  // written by automatic pairing
  float ownHistory[kHistorySize];
  std::atomic<int64_t> ownHistoryCount{0};
  double sampleRate = 48000.0;
  bool claimed = false;
  int64_t ownPosition = 0;
  int64_t lockOffset = 0;
  bool locked = false;
  int64_t lockedSenderId = 0;
  std::atomic<int32_t> chainLatency{0};  // written by the latency estimation
  double chainOffMix = 0.0;
  bool senderAudioValid = false;
  float senderChunk[2][kMaxChunk] = {};
  float monoRing[kRingSize] = {};
  std::atomic<int64_t> monoRingEnd{0}, publishedLockOffset{0};
  std::atomic<bool> audioLinked{false};

private:
  void ApplyGain(const double* const* inputs, int numInputs, double* const* outputs, int numOutputs, int offset,
                 int count, bool receive);
  void ReadChunk(const LinkAudio& audio, int numOutputs, int offset, int count);
  void WriteSenderAudio(const double* const* inputs, int numInputs, int numFrames, LinkBlock& block);
};

}  // namespace ferrowin
