#pragma once
// Each instance's member of the phase hub: its slot and name, the four switch values, the learned and the
// effective correction, its public status, the learning session it runs, the last solution it produced, and the
// hand-over to the audio thread's corrector.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AlignmentSolver.h"
#include "PhaseHub.h"
#include "SessionAnalysis.h"
#include "shared/AlignmentCorrector.h"

namespace zendrel {

// One track of the track list.
struct TrackEntry {
  int32_t slot = -1;
  std::string name;
  TrackStatus status;
  bool isOwn = false;
  std::string label;
  int32_t order = 0;
  bool spectralState = true;
  bool alignState = true;
  int32_t liveQuality = -1;

  bool operator==(const TrackEntry&) const = default;
};

// One group of the track list: a learned group of a solution or a group of names.
struct TrackGroup {
  std::string key;
  std::string label;
  int32_t order = 0;
  bool selectable = true;
  bool notOther = true;
  bool focused = false;
  bool learnedGroup = false;
  int32_t quality = -1;
  float seconds = 0.0f;
  std::vector<TrackEntry> members;

  bool operator==(const TrackGroup&) const = default;
};

// The four switches of the plug-in's parameters.
struct Switches {
  bool align = true;
  bool spectral = true;
  bool polarityFlip = false;
  float delayTrimMs = 0.0f;
};

// The correction in force: the learned one (its delay scaled when it was learned at another rate) under the switches.
kelvara::CorrectionSettings EffectiveCorrection(const kelvara::CorrectionSettings& learned, double learnedSampleRate,
                                                double sampleRate, const Switches& switches);

// A stored learning rate outside what any host runs at counts as unknown.
bool PlausibleSampleRate(double rate);

class TrackClient {
public:
  static constexpr double kMaxTotalDelay = 8184.0;  // four samples below the corrector's own limit

  explicit TrackClient(PhaseHub& hub);
  ~TrackClient();
  TrackClient(const TrackClient&) = delete;
  TrackClient& operator=(const TrackClient&) = delete;

  // ---- User-interface thread ---------------------------------------------------------------------------------
  void UpdateName(const std::string& text);
  void PollMailbox();
  // Results and edits addressed to this slot (the first steps of PollMailbox), also taken before a state is saved.
  void TakeMail();
  void PollMasterCommand();
  std::string SerializeText() const;
  bool UnserializeText(const std::string& text);
  void ToggleFocusGroup(const std::string& key);
  // Builds the effective correction from the learned one and the switches, and posts the learned one to the audio
  // thread, which puts the switches on it itself.
  void ApplySettings();
  // The plug-in's reset (not while processing): the new rate, a cleared corrector, and the settings in force from
  // the first chunk processed after it instead of a crossfade from the old ones.
  void Restart(double rate);
  // Any thread: a switch changed. The audio thread applies it to the next chunk it processes.
  void SwitchesChanged() { switchesChanged.store(true, std::memory_order_release); }

  // Learning (the owner instance's idle thread).
  int StartLearning();
  void RunAnalysisPass();
  bool CheckConvergence();
  void PublishResults(const std::vector<TrackAlignment>& solution, const LearningSession& session, int32_t id);

  // Track list.
  std::vector<TrackGroup> BuildTrackGroups();
  std::string FocusedGroupLabel();

  // Editor actions: the ALIGN button, and making a linked track its group's master.
  void PressAlign();
  void SetMaster(int slot);

  // ---- Audio thread ------------------------------------------------------------------------------------------
  // Captures one chunk (at most 256 frames per call in the plug-in) into the slot's ring while a session runs,
  // takes over posted settings when the try-lock succeeds and corrects the chunk in place.
  void ProcessEngine(float* const* channels, int channelCount, int frameCount, bool playing, int64_t position);

  PhaseHub* hub;
  const int32_t slot;
  std::string name;
  double sampleRate = 48000.0;
  // Written by the plug-in's parameter changes on whatever thread the host delivers them; read by both sides.
  std::atomic<bool> align{true};
  std::atomic<bool> spectral{true};
  std::atomic<bool> polarityFlip{false};
  std::atomic<float> delayTrimMs{0.0f};
  kelvara::CorrectionSettings learned;
  kelvara::CorrectionSettings effective;
  double learnedSampleRate = 0.0;
  TrackStatus status;
  int32_t solutionCounter = 0;
  std::unique_ptr<LearningSession> session;
  std::unique_ptr<LearningSession> lastSolution;

  // What the audio thread needs besides the switches to build the correction in force.
  struct Learned {
    kelvara::CorrectionSettings settings;
    double learnedSampleRate = 0.0;
    double sampleRate = 48000.0;
  };
  std::mutex pendingLock;
  Learned pending;                        // guarded by pendingLock
  std::atomic<bool> pendingValid{false};  // set under pendingLock
  kelvara::AlignmentCorrector corrector;  // audio thread

private:
  Switches CurrentSwitches() const;

  Learned audioLearned;                     // audio thread: the last hand-over taken
  std::atomic<bool> switchesChanged{false};
  std::atomic<bool> startFresh{false};      // set by Restart, cleared by the first chunk after it
  // Ends the running session without a result.
  void EndSession();
  // Names of the active slots as the track list sees them (own name when known).
  std::vector<std::string> SlotNames(const std::vector<int32_t>& slots);
};

}  // namespace zendrel
