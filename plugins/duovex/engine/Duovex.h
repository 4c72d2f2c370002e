#pragma once
// The mix-comparison plug-in: no host parameters, everything lives in the compare engine and travels in the state
// text. A state the host restores on its main thread is applied at once, so its settings are heard from the next
// block; its files are prepared on the engine worker and join at the idle tick after they are ready, and nothing
// the host calls waits for them. A state restored on another thread, a new sample rate and the default preset wait
// for the idle tick. The audio thread runs the player and the live meters and never locks or allocates.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CompareEngine.h"
#include "InputHistory.h"
#include "LiveAnalysis.h"
#include "shared/LoudnessMeter.h"
#include "Player.h"
#include "PresetStore.h"
#include "kit/core/Plugin.h"

class KVDuovex final : public iplug::Plugin {
public:
  explicit KVDuovex(const iplug::InstanceInfo& info);
  // With the engine worker's file preparation given (tests hold the worker with it).
  KVDuovex(const iplug::InstanceInfo& info, kelvara::EngineWorker::PrepareFunction prepare);

  static iplug::Config MakeConfig();

  void OnReset() override;
  void OnIdle() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  void OnRestoreState() override;

  // A state or the default preset still to apply, or files still being prepared (user-interface thread).
  bool IdleWorkPending() const override;

  // User-interface thread: the rate published by the last reset, a queued state text, the player's returns and the
  // input history's new frames are taken here.
  void UiTick();

  // Side A is the host's mix everywhere but in the program's wrapper, where it is the reference file. Known from
  // the first UI tick or reset on (the wrapper is attached after construction).
  bool LiveInput() const { return mLiveInput.load(std::memory_order_relaxed); }
  kelvara::CompareEngine& Engine() { return mEngine; }
  kelvara::PresetStore& Presets() { return mPresets; }
  const kelvara::Player& GetPlayer() const { return mPlayer; }
  double EngineSampleRate() const { return mEngine.sampleRate; }

  // Live measurement of the host's mix (read on any thread).
  float InputPeak(int channel) const { return mInputPeak[channel & 1].load(std::memory_order_relaxed); }
  float OutputPeak(int channel) const { return mOutputPeak[channel & 1].load(std::memory_order_relaxed); }
  double LiveIntegratedLufs() const { return mLiveIntegrated.load(std::memory_order_relaxed); }
  double LiveSeconds() const { return mLiveSeconds.load(std::memory_order_relaxed); }
  double LiveMaxShortTermLufs() const { return mLiveMaxShortTerm.load(std::memory_order_relaxed); }
  double LiveMaxMomentaryLufs() const { return mLiveMaxMomentary.load(std::memory_order_relaxed); }
  // The editor's reset of the live loudness; taken by the next block.
  void RequestLiveReset() { mResetRequest.store(true, std::memory_order_relaxed); }

  // The frames of both played sides since the previous tick (none when they were all digital silence), their
  // times in seconds, and whether B was playing.
  const std::vector<kelvara::HistoryFrame>& SnapshotFrames() const { return mSnapshotFrames; }
  const std::vector<double>& SnapshotSeconds() const { return mSnapshotSeconds; }
  bool SnapshotHasSideB() const { return mHistory->SideB(); }
  const kelvara::InputHistory& History() const { return *mHistory; }
  // Live views of both played sides, fed by every UI tick while an editor is shown (user-interface thread).
  kelvara::CorrelationAnalyser& Analysis() { return mAnalysis; }

private:
  void MeasureLiveInput(const iplug::sample* left, const iplug::sample* right, int nFrames);
  // With mStateMutex held: the published rate, a queued state text, the worker's results, the pending selection.
  void TakeRateAndStateLocked();

  // What every block touches, side by side: a host runs an instance with its data gone from the caches, and each
  // line read costs about as much as a hundred samples of work.
  std::atomic<bool> mLiveInput{true};
  std::atomic<bool> mResetRequest{false};
  std::atomic<float> mInputPeak[2]{0.0f, 0.0f};
  std::atomic<float> mOutputPeak[2]{0.0f, 0.0f};
  std::atomic<double> mLiveIntegrated;
  std::atomic<double> mLiveSeconds{0.0};
  std::atomic<double> mLiveMaxShortTerm;
  std::atomic<double> mLiveMaxMomentary;
  int64_t mLiveSamples = 0;
  // The mean squares the three values above were taken from: a value is taken anew (a logarithm) only when its mean
  // square has changed or beaten the maximum.
  double mLiveIntegratedMeanSquare = 0.0;
  double mLiveMaxShortTermMeanSquare = 0.0;
  double mLiveMaxMomentaryMeanSquare = 0.0;
  kelvara::LoudnessMeter mLiveMeter;

  std::unique_ptr<kelvara::InputHistory> mHistory = std::make_unique<kelvara::InputHistory>();
  kelvara::Player mPlayer;
  kelvara::CorrelationAnalyser mAnalysis;
  double mLastEngineRate = 0.0;
  bool mLiveViewsFed = false;  // the last tick fed the live analysis (an editor was shown)
  kelvara::CompareEngine mEngine;
  std::atomic<double> mPendingSampleRate{0.0};
  kelvara::PresetStore mPresets{mEngine};

  std::vector<kelvara::HistoryFrame> mSnapshotFrames;
  std::vector<int64_t> mSnapshotPositions;
  std::vector<double> mSnapshotSeconds;

  // A host may save or restore on a thread other than the idle timer's: the text hand-over and the store are
  // guarded together (never touched by the audio thread).
  mutable std::mutex mStateMutex;
  std::string mPendingText;
  bool mPendingTextFlag = false;
  bool mStateRestored = false;
  std::atomic<bool> mDefaultPresetDone{false};  // set by a restore on any thread, read first without the lock
  int32_t mIdleCounter = 0;
  // Hosts create instances on their main thread; restores made there are applied at once.
  const std::thread::id mMainThread = std::this_thread::get_id();
};

inline bool KVDuovex::IdleWorkPending() const
{
  {
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (mPendingTextFlag || !mDefaultPresetDone) return true;
  }
  if (mEngine.PendingJobCount() > 0) return true;
  if (!mEngine.referencePath.empty() && !mEngine.reference && mEngine.referenceError.empty()) return true;
  // A row prepared but waiting for a reference that is not coming has nothing left to wait for.
  for (size_t i = 0; i < mEngine.rows.size(); ++i)
    if (mEngine.rows[i].status == 0 && !mEngine.slots[i] && !mEngine.IsReferencePath(i)) return true;
  return false;
}
