#pragma once
// The mix-comparison plug-in: no host parameters, everything lives in the compare engine and travels in the state
// text. A host's restored state is only queued; the idle tick applies it on the user-interface thread.
#include <atomic>
#include <mutex>
#include <string>

#include "CompareEngine.h"
#include "PresetStore.h"
#include "kit/core/Plugin.h"

class KVDuovex final : public iplug::Plugin {
public:
  explicit KVDuovex(const iplug::InstanceInfo& info);

  static iplug::Config MakeConfig();

  void OnReset() override;
  void OnIdle() override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // User-interface thread: the rate published by the last reset and a queued state text are taken here.
  void UiTick();

  bool LiveInput() const { return mLiveInput; }
  kelvara::CompareEngine& Engine() { return mEngine; }
  kelvara::PresetStore& Presets() { return mPresets; }
  double EngineSampleRate() const { return mEngineSampleRate; }

private:
  bool mLiveInput = true;
  kelvara::CompareEngine mEngine;
  kelvara::PresetStore mPresets{mEngine};
  std::atomic<double> mPendingSampleRate{0.0};
  double mEngineSampleRate = 48000.0;

  // A host may save or restore on a thread other than the idle timer's: the text hand-over and the store are
  // guarded together (never touched by the audio thread).
  mutable std::mutex mStateMutex;
  std::string mPendingText;
  bool mPendingTextFlag = false;
};
