#pragma once
// The gain-staging plug-in: one instance per track, all instances of a host process cooperating through one
// registry under a Master on the sum bus. The class cuts host blocks into engine chunks, keeps the host's bypass and
// "Bypass Gain Staging" equal, polls the track name and colour, runs the engine's idle work and stores the state.
#include <atomic>
#include <string>

#include "Engine.h"
#include "kit/core/Plugin.h"

class Levora final : public iplug::Plugin {
public:
  static constexpr int kChunkFrames = 256;
  static constexpr int kTrackWidth = 380, kTrackHeight = 724;

  explicit Levora(const iplug::InstanceInfo& info);
  ~Levora() override;

  static iplug::Config MakeConfig();

  void OnReset() override;
  void OnActivate(bool active) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnIdle() override;
  void OnParamChange(int paramIdx, iplug::EParamSource source) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // What the editor reaches through its host interface.
  double GetParamValue(int index) const;
  void SetParameterFromEditor(int index, float value);
  // "VST3" or "CLAP".
  std::string PluginApiName() const;

  levora::Engine& Engine() { return engine; }
  const levora::Engine& Engine() const { return engine; }

private:
  void DeclareParams();
  void SyncBypass();

  bool lastHostBypass = false;
  bool lastParamBypass = false;
  std::atomic<bool> active{true};
  levora::Engine engine;
  float chunkBuffers[2][kChunkFrames] = {};
  double lastEngineIdle = -1.0, lastTrackPoll = -10.0;
};
