#pragma once
// One gain-staging instance: the audio path (phase correction, learning feed, ramped gain with mute, mute groups and
// solo, the UNMASK EQ and the values it publishes), the idle work (mailbox, Master duties, source detection, the end
// of a learn), the text state and the undo history. The engine holds one registry slot for its lifetime.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Eq.h"
#include "Meters.h"
#include "PhaseAnalysis.h"
#include "PhaseSetup.h"
#include "Registry.h"
#include "Tables.h"
#include "shared/AlignmentCorrector.h"

namespace levora {

struct UndoSnapshot {
  float params[kNumParams] = {};
  std::string text;  // the text state without the view lines
};
bool SnapshotsDiffer(const UndoSnapshot& a, const UndoSnapshot& b);

float PeakAbs(const float* const* buffers, int channels, int frames);
float AmpToDbFloor(float amplitude, float floor);
// Reads a number with the C rules; 0 when the text does not start with one.
double ParseNumber(const std::string& value);
void ClearBandLevels(float levels[kNumBands]);

// The meters show nothing at or below this level.
constexpr float kMeterFloorDb = -60.0f;
// Levels as a meter shows them: equal, or both at or below its floor.
inline bool SameShownLevel(float a, float b) { return a == b || (!(a > kMeterFloorDb) && !(b > kMeterFloorDb)); }

// Meter ballistics for the views: level falls 1.5 dB per call, the hold stays 15 calls, then falls 3 dB per call.
struct PeakHold {
  float level = -120.0f;
  float hold = -120.0f;
  int32_t holdCount = 0;
  bool active = false;
  float Update(float x);
  // As shown: holdCount only times the hold, and levels below the floor look alike.
  bool operator==(const PeakHold& o) const
  {
    return SameShownLevel(level, o.level) && SameShownLevel(hold, o.hold) && active == o.active;
  }
};

class Engine {
public:
  explicit Engine(Registry& registry);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- audio thread ----
  void Reset(double sampleRate, int channels);
  void ProcessBlock(float* const* buffers, int channels, int frames, bool transportRunning, int64_t position);
  void PublishParams();
  float ComputeGainDb() const;

  // ---- idle (main thread) ----
  void OnIdle();
  // What other instances and the host left for this one (parameter requests, EQ and phase edits, a detection
  // request, a new track name), taken at once: a host may ask for the state before the next idle tick.
  void TakeNews();
  void ApplyMailbox();
  void SetParamValue(int index, float value);
  void SetSource(int source);
  void TakeOverMaster();
  bool DetectSourceFromTrackName(bool force);
  void FollowLeadVocal();
  // The plug-in's poll of the host's track name (empty names change nothing).
  void SetHostTrackName(const std::string& name);
  void SetInactive(bool on);

  // ---- text state ----
  std::string WriteStateText() const;
  void ReadStateText(const std::string& text);

  // ---- undo ----
  UndoSnapshot CaptureUndoSnapshot() const;
  void UpdateUndoHistory(double now);
  bool StepUndo(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to);
  bool Undo() { return StepUndo(undoStack, redoStack); }
  bool Redo() { return StepUndo(redoStack, undoStack); }
  void PublishUndoCounts();

  // ---- UNMASK EQ ----
  void SetEqState(const eq::State& state);
  void PublishEqState();
  void ResolveEqSources();
  const eq::State& EqState() const { return eqState; }
  int32_t EqLatency() const { return eqLatency.load(std::memory_order_relaxed); }

  // ---- phase ----
  void SetPhaseSetup(const PhaseSetup& setup);
  // The own slot through SetPhaseSetup, another slot as a pending setup its owner takes on its next idle.
  void WritePhaseSetup(int slot, const PhaseSetup& setup);
  // Switches "enable" (which 0) or "spectral" (otherwise) for the whole group of the slot, or the slot alone.
  void ApplyPhaseSetupToGroup(int slot, int which, bool value);
  void RefreshPhaseFromRegistry();
  // The phase learn of a slot's group, run on this instance's idle from the members' capture rings.
  bool RunPhaseLearn(int slot);
  int PhaseConfidence();
  void CommitPhaseReports(bool finish);
  bool PhaseLearnRunning() const { return learn.running; }
  bool PhaseLearnIncludes(int32_t slot) const;
  const PhaseSetup& CurrentPhaseSetup() const { return phaseSetup; }

  // ---- access ----
  int32_t Slot() const { return slot; }
  Registry& Reg() { return *registry; }
  float Param(int index) const { return params[index].load(std::memory_order_relaxed); }
  // The plug-in mirrors every parameter change here (any thread).
  void StoreParam(int index, float value) { params[index].store(value, std::memory_order_relaxed); }
  std::function<void(int, float)> paramCallback;
  float DisplayGainDb() const { return displayGainDb.load(std::memory_order_relaxed); }
  bool AutoRole() const { return autoRole.load(); }
  int32_t DetectedSource() const { return detectedSource.load(); }
  bool ParamOn(int index) const { return Param(index) > 0.5f; }
  // Master Mode is on and the registry's master index is this slot.
  bool IsMasterInstance() const;
  // A take-over of the Master role is still being retried.
  bool TakeOverPending() const { return takeoverTicks > 0; }

  // Editor-side settings kept in the text state.
  int32_t trackTab = 0;
  int32_t masterWidth = 760, masterHeight = 844;
  float uiScale = 1.0f;

  std::vector<UndoSnapshot> undoStack, redoStack;

private:
  bool HasSlot() const { return ValidSlot(slot); }
  InstanceSlot& Own() { return registry->slots[slot]; }
  const InstanceSlot& Own() const { return registry->slots[slot]; }
  bool MasterModeOn() const { return Param(kMasterMode) > 0.5f; }
  void PushUndo(const UndoSnapshot& s);
  void TakeRequests();
  void MasterDuties();
  void AnswerDetectRequest();
  void TakeTrackName();

  UndoSnapshot committed, candidate;
  bool hasBaseline = false;
  double candidateSince = 0.0, nextSnapshotTime = 0.0;

  Registry* registry;
  int32_t slot = -1;
  std::atomic<float> params[kNumParams];

  double sampleRate = 48000.0;
  int32_t channels = 2;
  float rampGain = 1.0f, rampTarget = 1.0f, rampStep = 0.0f;
  int32_t rampLength = 2400, rampRemaining = 0;
  // Set by Reset: the first chunk after it starts at its gain and phase correction instead of fading to them.
  bool freshStart = true;
  std::atomic<float> pinkMixResult;
  std::atomic<float> displayGainDb{0.0f};
  std::atomic<bool> inactive{false};

  std::mutex nameMutex;
  std::string hostTrackName;
  bool hasHostTrackName = false;
  std::atomic<bool> trackNameChanged{false};
  std::atomic<bool> autoRole{false};
  int32_t takeoverTicks = 0;
  int32_t seenDetectRequest = 0, seenPhaseGroupVersion = 0;
  std::atomic<int32_t> detectedSource{-1};
  std::atomic<bool> transportRunning{false};
  std::atomic<bool> measuredWhileLearning{false};

  eq::Processor eqProcessor;
  BandLevelAnalyzer bandAnalyzer;
  eq::State eqState;
  std::string eqSourceNames[eq::kBandCount];
  int32_t eqSourceRegistrations[eq::kBandCount] = {};
  std::atomic<int32_t> bandSourceSlots[eq::kBandCount];
  std::atomic<bool> bandAnalysisOn{false};
  std::atomic<int32_t> eqLatency{0};
  int32_t sideVersion[eq::kBandCount] = {};
  int32_t sideAge[eq::kBandCount] = {};
  float sideCopy[eq::kBandCount][kNumBands] = {};

  double learnStopTime = -1.0;
  bool followLead = true;
  float followedTargetPeak, followedTargetLufs;

  void PhaseLearnStep();
  void EndPhaseLearn(bool restoreReports);
  void PublishPhaseProgress();
  void FinishPhaseLearn();
  bool CopyCaptured(int slot, int64_t at, float* frame) const;

  struct PhaseLearn {
    bool running = false;
    std::string name;
    bool drums = false;
    std::vector<int32_t> members;
    std::vector<bool> memberFlags;
    std::vector<std::unique_ptr<PhaseAnalyzer>> analyzers;
    std::vector<PhaseReport> previous;
    int64_t readPosition = -1;
    double seconds = 0.0;
    double sampleRate = 48000.0;
    std::vector<float> referenceFrame, memberFrame;
    double nextCheck = 2.0;
    int32_t confidence = 0;
    int32_t stableChecks = 0;
  } learn;

  PhaseSetup phaseSetup;
  std::mutex phaseMutex;
  PhaseSetup phasePending;
  std::atomic<bool> phasePendingFlag{false};
  PhaseSetup phaseActive;
  kelvara::AlignmentCorrector corrector;
};

}  // namespace levora
