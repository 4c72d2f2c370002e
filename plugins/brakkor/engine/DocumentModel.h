#pragma once
// The drum leveller's document: tracks (one per audio source), the drum groups they are sorted into, each group's
// hits, overrides, settings and gain envelope, and the document-wide switches. Changed only on the main thread;
// renderers read it on audio threads behind the render gate, analysis workers on threads of their own.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GainEnvelope.h"
#include "GroupSettings.h"
#include "HitDetector.h"
#include "kit/ara/AraFactory.h"

namespace brakkor {

struct PhaseBand {
  float frequency = 1000.0f;
  float q = 0.7f;
  float reserved = 0.0f;
};

struct TrackPhaseSettings {
  int32_t status = 0;  // 0 not measured, 1 no partner, 2 reference, 3 aligned
  int32_t group = -1;
  float advanceSamples = 0.0f;
  bool invertPolarity = false;
  int32_t light = 0;
  float coherence = 0.0f;
  bool enabled = true;
  bool spectral = false;
  float spectralGainDb = 0.0f;
  int32_t bandCount = 0;
  PhaseBand bands[4];

  // Advance, polarity or bands to apply.
  bool CallsForCorrection() const;
  // Equal in what the correction uses (floats that compare unordered differ).
  bool SameCorrection(const TrackPhaseSettings& other) const;
};

struct HitOverride {
  float manualLevel = 0.0f;
  bool active = true;
  int32_t bleed = -1;
  float levelling = -2.0f;
  bool IsDefault() const { return manualLevel == 0.0f && active && bleed < 0 && levelling < -1.0f; }
};

struct HitEdit {
  int64_t position = 0;
  float manualLevel = 0.0f;
  bool active = true;
  int32_t bleed = -1;
  float levelling = -2.0f;
};

class BrakkorDocumentController;
struct DrumGroup;

class BrakkorAudioSource final : public kvara::AudioSource {
public:
  using kvara::AudioSource::AudioSource;

  std::vector<float> samples;  // planar: channel c at c × length
  std::vector<float> overview;
  std::vector<float> correctedSamples;
  std::vector<float> correctedOverview;
  bool useCorrected = false;
  TrackPhaseSettings phase;
  bool samplesLoaded = false;
  bool samplesStale = false;
  std::atomic<bool> bypassed{false};
  int64_t length = 0;
  int32_t channels = 0;
  std::atomic<DrumGroup*> group{nullptr};
  int64_t timelineOffset = 0;
  bool legacyUngrouped = false;
  bool groupingSettled = false;
  int32_t drumClass = 0, micPosition = 0, number = 0;
  bool trigger = false;
  std::string classifiedName;
};

struct DrumGroup {
  int32_t id = 0;
  BrakkorAudioSource* owner = nullptr;
  std::vector<BrakkorAudioSource*> members;
  double sampleRate = 0.0;
  GroupDetectionSettings detection;
  GroupLevelSettings level;
  std::map<int64_t, HitOverride> overrides;
  std::mutex hitMutex;
  std::vector<Hit> hits;
  std::atomic<int32_t> state{0};  // 0 unanalysed, 1 analysing, 2 analysed, 3 reading failed
  std::atomic<float> progress{0.0f};
  std::shared_ptr<const GainEnvelope> envelope = std::make_shared<const GainEnvelope>();
  std::shared_ptr<const GainEnvelope> previousEnvelope;
  std::thread worker;
  std::atomic<bool> workerDone{false};
  std::atomic<bool> cancel{false};
  std::vector<Hit> workerHits;

  double RateOr48k() const { return sampleRate > 0.0 ? sampleRate : 48000.0; }
};

// The group's envelope under the process-wide envelope lock.
std::shared_ptr<const GainEnvelope> LoadEnvelope(const DrumGroup& group);

class BrakkorEditorView final : public kvara::EditorView {
public:
  using kvara::EditorView::EditorView;
  kvara::AudioModification* selectedModification = nullptr;
  void doNotifySelection(const kvara::ViewSelection& selection) override { UpdateSelection(selection); }
  void UpdateSelection(const kvara::ViewSelection& selection);
  void SetEditorOpen(bool open);
};

// One analysis input: a member's channel pointers, length and place on the group timeline.
struct AnalysisInput {
  std::vector<const float*> channels;
  int64_t length = 0;
  int64_t timelineOffset = 0;
};

struct AnalysisJob {
  DrumGroup* group = nullptr;
  std::vector<AnalysisInput> inputs;
  GroupDetectionSettings detection;
  double sampleRate = 48000.0;
};
// The worker thread's body: detects the group's hits over its timeline, 32768 frames at a time.
void RunAnalysisJob(AnalysisJob job);

// Overrides moved to the nearest re-detected hit closer than 10 ms (+1 sample); the later hit wins a tie.
std::map<int64_t, HitOverride> MoveOverridesToHits(const std::map<int64_t, HitOverride>& overrides,
                                                   const std::vector<Hit>& hits, double sampleRate);

// Shifts one channel earlier by a (fractional) advance, flips polarity and runs the all-pass bands.
void ApplyTrackCorrection(const float* x, float* y, int64_t n, const TrackPhaseSettings& s, double fs);
std::vector<float> BuildPeakOverview(const std::vector<float>& planar, int32_t channels, int64_t length);
// The track's samples corrected by the settings; empty when nothing is loaded or nothing applies.
class BrakkorAudioSource;
std::vector<float> MakeCorrectedSamples(const BrakkorAudioSource& track, const TrackPhaseSettings& settings);
// The playback sample at which the track's sample 0 lies (its first region's placement); 0 without regions.
int64_t TrackTimelineStart(const BrakkorAudioSource* track);

class BrakkorDocumentController final : public kvara::DocumentController {
public:
  explicit BrakkorDocumentController(const kvara::HostInstance& host);
  ~BrakkorDocumentController() override;

  std::vector<std::unique_ptr<DrumGroup>> groups;
  std::atomic<bool> renderGateOpen{true};
  std::atomic<int32_t> activeRenders{0};
  std::atomic<int64_t> revision{0};
  std::atomic<double> playheadSeconds{-1.0};
  std::atomic<bool> transportPlaying{false};
  std::atomic<const void*> soloTarget{nullptr};  // a DrumGroup or a BrakkorAudioSource
  std::atomic<bool> bypassAll{false};
  std::vector<BrakkorEditorView*> editorViews;
  std::atomic<int32_t> phaseState{0};  // 0 no phase data, 1 measuring, 2 measured
  bool phaseCorrectionEnabled = true;
  // The phase worker and what it hands over: one result and one corrected buffer per measured track, written
  // before phaseDone.
  std::thread phaseWorker;
  std::atomic<float> phaseProgress{0.0f};
  std::atomic<bool> phaseDone{false};
  std::atomic<bool> phaseCancel{false};
  std::vector<BrakkorAudioSource*> phaseTracks;
  std::vector<TrackPhaseSettings> phaseResults;
  std::vector<std::vector<float>> phaseCorrected;

  // ---- Edit operations (main thread) ---------------------------------------------------------------------------
  void SetGroupLevelSettings(DrumGroup* group, const GroupLevelSettings& settings);
  void SetGroupDetectionSettings(DrumGroup* group, const GroupDetectionSettings& settings);
  void ApplyHitEdits(DrumGroup* group, const std::vector<HitEdit>& edits);
  void SetHitOverride(DrumGroup* group, int64_t position, const HitOverride& value);
  void ClearHitOverride(DrumGroup* group, int64_t position);
  void SetTrackGroup(BrakkorAudioSource* track, int32_t id);
  void ReanalyseGroup(DrumGroup* group);
  void SetBypassAll(bool on);
  void SetTrackBypass(BrakkorAudioSource* track, bool on);
  // Solo a group or a track; soloing the same target again clears it.
  void ToggleSolo(const void* target);
  std::vector<Hit> CollectGroupHits(DrumGroup* group);
  // The user's per-track phase switches; spectral stays off for a track without bands.
  void SetTrackPhaseOptions(BrakkorAudioSource* track, bool enabled, bool spectral);
  void SetPhaseCorrectionEnabled(bool on);
  // Measures every loaded track of the first track's rate on the phase worker (a running one is cancelled first).
  void StartPhaseMeasurement();

  // ---- Model operations ----------------------------------------------------------------------------------------
  void NotifyChanged();
  void RebuildGroupEnvelope(DrumGroup* group, bool notifyHost);
  void NotifyTrackContentChanged(BrakkorAudioSource* track);
  void AssignTrackToGroup(BrakkorAudioSource* track, int32_t id);
  DrumGroup* FindOrCreateGroup(int32_t id, BrakkorAudioSource* track);
  void DropEmptyGroups();
  bool UpdateGroupOffsets();
  void ScheduleAnalyses();
  void StopGroupAnalysis(DrumGroup* group);
  void StartGroupAnalysis(DrumGroup* group);
  void CollectFinishedAnalyses();
  // Lets every running analysis finish, then collects the results (tests and benchmarks drive time this way).
  void WaitForAnalyses();
  void StopPhaseMeasurement();
  // Takes over a finished measurement; nothing while the worker runs.
  void CollectPhaseResults();
  // Lets a running measurement finish, then takes it over (tests and benchmarks).
  void WaitForPhaseMeasurement();
  bool IsPhaseTrack(const BrakkorAudioSource* track) const;
  void ClassifyTracks();
  void LoadTrackSamples(BrakkorAudioSource* track);
  void RepublishTracks(const std::vector<BrakkorAudioSource*>& tracks);
  std::vector<kvara::AudioModification*> ListAudioModifications() const;
  std::vector<BrakkorAudioSource*> Tracks() const;
  // Runs `change` with the renderers held off (unless the host's edit cycle holds them off already).
  template <typename F>
  void InsideRenderGate(F&& change);

protected:
  void willBeginEditing() override;
  void didEndEditing() override;
  void willNotifyModelUpdates() override;
  bool doRestoreObjectsFromArchive(kvara::HostArchiveReader* reader, const kvara::RestoreObjectsFilter& filter) override;
  bool doStoreObjectsToArchive(kvara::HostArchiveWriter* writer, const kvara::StoreObjectsFilter& filter) override;
  kvara::AudioSource* doCreateAudioSource(kvara::HostRef hostRef, const kvara::AudioSourceProperties& p) override;
  void doUpdateAudioSourceContent(kvara::AudioSource* source, uint32_t scopeFlags) override;
  void willEnableAudioSourceSamplesAccess(kvara::AudioSource* source, bool enable) override;
  void didEnableAudioSourceSamplesAccess(kvara::AudioSource* source, bool enable) override;
  void willDestroyAudioSource(kvara::AudioSource* source) override;
  bool doIsAudioModificationPreservingAudioSourceSignal(kvara::AudioModification* modification) override;
  void willDestroyAudioModification(kvara::AudioModification* modification) override;
  kvara::PlaybackRenderer* doCreatePlaybackRenderer() override;
  kvara::EditorView* doCreateEditorView() override;
  void doDestroyEditorView(kvara::EditorView* view) override;

private:
  void CloseRenderGate();
  bool ReadSamples(BrakkorAudioSource* track, std::vector<float>& samples);
  void ClearSoloIf(const void* target);
  void TakeOverAnalysis(DrumGroup* group);
  void TakeOverPhaseResults();
};

template <typename F>
void BrakkorDocumentController::InsideRenderGate(F&& change)
{
  const bool own = !IsHostEditingDocument();
  if (own) CloseRenderGate();
  change();
  if (own) renderGateOpen.store(true, std::memory_order_release);
}

// The document factory record (generations 3 to 5).
const kvara::FactoryRecord& BrakkorFactory();

}  // namespace brakkor
