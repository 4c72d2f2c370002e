#pragma once
// KV Versamo, the plug-in comparison bench: the plug-in class around the chain engine, its host parameters, idle
// work and saved state.
#include <atomic>
#include <cstdint>
#include <vector>

#include "ChainEngine.h"
#include "kit/core/Plugin.h"

class KVVersamo final : public iplug::Plugin {
public:
  static constexpr int kEditorWidth = 1000;
  static constexpr int kEditorHeight = 760;
  static constexpr float kMinScale = 0.75f;
  static constexpr float kMaxScale = 2.0f;

  // The loader is pc::LoadPlugin unless a test gives another.
  explicit KVVersamo(const iplug::InstanceInfo& info, pc::Loader loader = pc::LoadPlugin);
  ~KVVersamo() override;

  static iplug::Config MakeConfig();

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override;
  void OnIdle() override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  pc::ChainEngine& Engine() { return mEngine; }
  // Tells the host the engine's compensation when it differs from what the host was told.
  void ReportLatency(int32_t latency);
  float PendingEditorScale() const { return mPendingScale; }
  int AudioChannelCount() const { return mAudioChannels.load(std::memory_order_relaxed); }

private:
  pc::ChainEngine mEngine;
  int32_t mLastReportedLatency = 0;
  float mPendingScale = 0.f;
  std::atomic<int> mAudioChannels{0};
};
