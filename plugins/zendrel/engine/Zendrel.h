#pragma once
// The phase-matching plug-in: one instance per microphone track. While a learning session runs anywhere in the
// process, each instance records its track into the process-wide hub; the session owner works out every track's
// delay, polarity and all-pass bands, and each instance crossfades to its own correction and keeps it in its state.
#include <atomic>
#include <cstdint>

#include "TrackClient.h"
#include "kit/core/Plugin.h"

class Zendrel final : public iplug::Plugin {
public:
  enum EParams { kAlign, kSpectral, kPolarityFlip, kDelayTrim, kNumParams };
  static constexpr int kChunkFrames = 256;
  static constexpr int kBaseWidth = 720, kBaseHeight = 580;
  static constexpr float kMinScale = 0.8f, kMaxScale = 2.5f;

  explicit Zendrel(const iplug::InstanceInfo& info);
  ~Zendrel() override;

  static iplug::Config MakeConfig();

  void OnParamChange(int paramIdx, iplug::EParamSource source) override;
  void OnReset() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnIdle() override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // One chunk of at most kChunkFrames frames on the audio thread (capture and correction).
  void ProcessEngine(float* const* channels, int channelCount, int frameCount, bool playing, int64_t position);

  zendrel::TrackClient& Client() { return trackClient; }
  const zendrel::TrackClient& Client() const { return trackClient; }
  float UiScale() const { return uiScale; }
  uint32_t TrackColour() const { return trackColour; }

private:
  void DeclareParams();
  // Copies one parameter into the track client and the slot's state words.
  void TakeParam(int paramIdx);
  // An editor of another instance asked for a switch value through the slot's command word.
  void ServeCommand(std::atomic<int32_t>& command, int paramIdx);

  zendrel::TrackClient trackClient;
  float uiScale = 1.3f;
  double lastNameQuery = -10.0;
  uint32_t trackColour = 0;
  // A host's parameter change reaches the audio at once; the editor's copy of the correction waits for this flag.
  std::atomic<bool> hostParamsChanged{false};
  float scratch[2][kChunkFrames] = {};
};
