#pragma once
// The process-wide table of up to 128 gain-staging instances: a header of shared values, one slot per instance,
// side arrays for names, EQ states and phase setups, the mute-group switches and one mutex. Instances never call
// each other: they publish into their own slot and leave requests in other slots, which the owners apply on their
// idle tick. Fields read by other threads without the mutex are single-word atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Eq.h"
#include "Meters.h"
#include "PhaseSetup.h"
#include "Tables.h"

namespace levora {

constexpr int kMaxSlots = 128;
constexpr int kCaptureLength = 262144;  // mono capture ring for phase learning

inline bool ValidSlot(int slot) { return slot >= 0 && slot < kMaxSlots; }

template <typename T>
using Atom = std::atomic<T>;

struct InstanceSlot {
  Atom<uint8_t> inUse{0};
  Atom<int32_t> source{0};
  Atom<float> targetLufs{-30.0f};
  Atom<float> targetPeakDb{-20.0f};
  Atom<uint8_t> peakMode{0};
  Atom<float> levelPlaneDb{0.0f};
  Atom<int32_t> muteGroup{0};
  Atom<uint8_t> lockAppliedGain{0};
  Atom<float> pinkMix{1.0f};
  Atom<uint8_t> bypass{0};
  Atom<uint8_t> hostInactive{0};
  Atom<uint8_t> solo{0};
  Atom<float> outputPeakDb{-120.0f};
  Atom<float> outputPeakHoldDb{-120.0f};
  Atom<float> peakCeilingDb{-1.0f};
  Atom<float> params[32] = {};
  Atom<float> requestValues[32] = {};
  Atom<uint32_t> requestMask{0};
  Atom<int32_t> undoRequest{0};
  Atom<int32_t> undoCount{0};
  Atom<int32_t> redoCount{0};
  Atom<uint8_t> sourceAutoDetected{0};
  Atom<uint8_t> learning{0};
  Atom<uint8_t> measureReset{0};
  Atom<float> measuredLufs;
  Atom<float> learnPeakDb;
  Atom<float> measuredPeakDb;
  Atom<float> learnPpmDb;
  Atom<float> measuredPpmDb;
  Atom<uint8_t> ceilingLimited{0};
  Atom<uint8_t> noSignal{0};
  Atom<float> appliedGainDb{0.0f};
  Atom<uint32_t> trackColour{0};
  Atom<uint8_t> hasAppliedGain{0};
  Atom<float> bandsDb[kNumBands] = {};
  Atom<float> pinkTrimDb{0.0f};
  Atom<uint8_t> isMaster{0};
  Atom<uint8_t> levelPlaneRequest{0};
  Atom<float> levelPlaneRequestValue{0.0f};
  Atom<uint8_t> pinkMixRequest{0};
  Atom<float> pinkMixRequestValue{1.0f};
  Atom<float> liveBandsDb[kNumBands] = {};
  Atom<int32_t> liveBandsVersion{0};
  Atom<double> analysisWantedUntil{0.0};
  Atom<int32_t> eqSourceSlots[8] = {};
  Atom<float> eqCurrentChangeDb[8] = {};
  Atom<float> eqAverageChangeDb[8] = {};
  Atom<float> eqThresholdDb[8] = {};
  Atom<float> eqReleaseMs[8] = {};
  Atom<int32_t> eqLatency{0};
  Atom<int32_t> registrationId{0};
  // Written by the owner's audio thread while it learns, read by main threads when a learn is taken.
  LoudnessMeter meter;
  BandAnalyzer analyzer;
  // Read by another instance's phase learn while the owner's audio thread writes it: single words, relaxed.
  Atom<Atom<float>*> captureRing{nullptr};
  Atom<int64_t> captureStart{-1};
  Atom<int64_t> captureEnd{-1};
  Atom<double> sampleRate{48000.0};

  InstanceSlot();
};

struct PinkMixSolution;

class Registry {
public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // ---- header ----
  Atom<uint8_t> pinkTrimOn{0};
  Atom<uint8_t> lufsMatch{1};
  Atom<float> lufsMatchGainDb{0.0f};
  Atom<int32_t> masterSlot{-1};
  Atom<uint8_t> matchOriginal{1};
  Atom<float> matchOriginalGainDb{0.0f};
  Atom<float> dcaDb{0.0f};
  Atom<uint8_t> scopeAll{1};
  Atom<int32_t> detectRequest{0};
  Atom<int32_t> phaseGroupVersion{0};
  Atom<int32_t> detectReplies{0};
  Atom<int32_t> detectTarget{-1};
  Atom<uint8_t> learnAll{0};
  Atom<int32_t> runningPhaseLearns{0};
  Atom<int32_t> changeCounter{0};

  InstanceSlot slots[kMaxSlots];
  Atom<uint8_t> muteGroupActive[17] = {};

  // ---- lifetime ----
  // Claims the lowest free slot; -1 when all are taken.
  int Register();
  // The owner's engine gives its slot back.
  void Release(int slot);
  std::mutex& Mutex() { return mutex; }
  void Changed() { changeCounter.fetch_add(1); }

  // ---- names ----
  std::string InstanceName(int slot);
  void SetInstanceName(int slot, const std::string& name);

  // ---- queries ----
  std::vector<int32_t> UsedSlots() const;
  int32_t EffectiveTarget(int own, int candidate) const;
  bool IsStagingBypassed(int slot) const;
  bool AllTracksBypassed() const;
  bool IsMuteGroupActive(int group) const;
  bool SoloState(int slot) const;
  int32_t CommonTargetMode() const;
  bool AnyLearnPending() const;
  // Another slot than `slot` holds the master index.
  bool HasOtherMaster(int slot) const;
  float MatchOffsetFor(int slot) const;
  float PinkTrimOf(int slot) const;
  float DcaGainFor(int slot) const;
  void RequestParamAll(int index, float value);
  // Asks one instance to set a parameter on its next idle.
  void RequestParam(int slot, int index, float value);

  // ---- learning ----
  void RequestLearn(int slot);
  void FinishLearn(int slot);
  void TakeMeasurement(InstanceSlot& s);

  // ---- gain staging ----
  void ApplyGainStaging(int slot);
  void StageOneSlot(InstanceSlot& s);
  float GroupShareDb(int source, bool peakMode) const;
  float PairTarget(int source, bool peakMode) const;
  int32_t CountSourcesInGroup(int group) const;
  void ResetGains(int slot);

  // ---- pink trim and loudness match ----
  std::vector<int32_t> TrackSlots() const;
  PinkMixSolution SolvePinkMix(std::vector<int32_t>* slotsOut, bool withLevelPlane) const;
  void ApplyPinkTrims(float amount);
  float MixLoudnessProcessed() const;
  float MixLoudnessOriginal() const;

  // ---- EQ and phase side arrays ----
  eq::State ReadEqState(int slot);
  void WriteEqState(int slot, const eq::State& state);
  // Owner side: the state it publishes, and a pending edit from another editor (false when none).
  void CommitEqState(int slot, const eq::State& state);
  bool TakePendingEq(int slot, eq::State& out);
  PhaseSetup ReadPhaseSetup(int slot);
  void CommitPhaseSetup(int slot, const PhaseSetup& setup);
  // Another instance's setup for the owner, taken on the owner's next idle.
  void WritePendingPhaseSetup(int slot, const PhaseSetup& setup);
  bool TakePendingPhaseSetup(int slot, PhaseSetup& out);
  PhaseReport ReadPhaseReport(int slot);
  void WritePhaseReport(int slot, const PhaseReport& report);

private:
  bool Used(int slot) const { return ValidSlot(slot) && slots[slot].inUse.load(std::memory_order_relaxed); }
  bool Silenced(const InstanceSlot& s) const;

  std::mutex mutex;
  std::string instanceNames[kMaxSlots];
  eq::State eqCommitted[kMaxSlots];
  eq::State eqPending[kMaxSlots];
  uint8_t eqPendingFlag[kMaxSlots] = {};
  PhaseSetup phaseSetupCommitted[kMaxSlots];
  PhaseSetup phaseSetupPending[kMaxSlots];
  uint8_t phaseSetupPendingFlag[kMaxSlots] = {};
  PhaseReport phaseReports[kMaxSlots];
};

// True when the slot has no usable learned level (below -60 dB or not finite).
bool MeasuredLevelState(const InstanceSlot& s);
// 10 log10 of the power sum over the finite values; -inf when nothing is positive.
float PowerSumDb(const std::vector<float>& values);

// The registry of this plug-in file, made by its first instance and kept until the process ends.
Registry& ProcessRegistry();

}  // namespace levora
