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
  void PollMasterCommand();
  std::string SerializeText() const;
  bool UnserializeText(const std::string& text);
  void ToggleFocusGroup(const std::string& key);
  // Builds the effective correction from the learned one and the switches, and posts it to the audio thread.
  void ApplySettings();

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
  bool align = true;
  bool spectral = true;
  bool polarityFlip = false;
  float delayTrimMs = 0.0f;
  kelvara::CorrectionSettings learned;
  kelvara::CorrectionSettings effective;
  double learnedSampleRate = 0.0;
  TrackStatus status;
  int32_t solutionCounter = 0;
  std::unique_ptr<LearningSession> session;
  std::unique_ptr<LearningSession> lastSolution;

  std::mutex pendingLock;
  kelvara::CorrectionSettings pending;    // guarded by pendingLock
  std::atomic<bool> pendingValid{false};  // set under pendingLock
  kelvara::AlignmentCorrector corrector;  // audio thread

private:
  // Ends the running session without a result.
  void EndSession();
  // Names of the active slots as the track list sees them (own name when known).
  std::vector<std::string> SlotNames(const std::vector<int32_t>& slots);
};

}  // namespace zendrel
