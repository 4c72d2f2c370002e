#pragma once
// The editor's one view of the drum leveller: its view state (shown clip, visible range, selection, menus, scopes)
// and a snapshot of everything drawn, already turned into texts, pixels and columns. Rebuilt on the UI thread only;
// edits go to the document's operations or, in insert mode, to the realtime link.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DocumentModel.h"
#include "GroupSettings.h"
#include "LiveEngine.h"

namespace brakkor {

namespace ui {
struct LaneRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};
// Written by the editor's layout pass (one set per process): the lane, its plot, the overview strip and the
// levelling bar row. The snapshot reads the plot's left edge and width and the strip's width.
struct LaneLayout {
  LaneRect lane, plot, overview, barRow;
};
LaneLayout& SharedLaneLayout();
}  // namespace ui

struct HitPoint {
  float x = 0.0f;
  float level = -180.0f;     // dB, peak or RMS as the group measures
  float levelled = -180.0f;  // dB, level + gain without the output gain
  bool bleed = false;
  bool notLevelled = false;  // switched off
  bool manual = false;       // has a manual offset
  bool selected = false;     // in a selection of two or more
  bool ownLevelling = false;
  bool operator==(const HitPoint&) const = default;
};

struct TrackRow {
  std::string name;
  int32_t group = 0;
  bool selected = false;
  bool soloedAway = false;
  int32_t phaseStatus = 0;
  bool invertPolarity = false;
  float advanceSamples = 0.0f;
  float advanceMs = 0.0f;
  int32_t light = 0;
  bool enabled = false;
  bool spectral = false;
  bool hasBands = false;
  bool bypassed = false;
};

struct ControlEntry {
  const char* caption = "";
  std::string valueText;
  float position = 0.0f;
  float defaultPosition = 0.0f;
  bool centred = false;
  bool detection = false;
  std::string secondText;
};

struct DragEntry {
  int64_t position = 0;
  float startOffsetDb = 0.0f;
};

class ViewModel {
public:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();

  struct Snapshot {
    std::string statusText;
    std::string classText = "SNARE";
    std::string positionText = "TOP";
    std::string trackName = "Snare Top";
    int32_t groupId = 2;
    int32_t memberCount = 2;
    bool analysing = false;
    float progress = 0.0f;
    int32_t hitCount = 0, bleedCount = 0;
    int32_t focus = 2;
    int32_t measureRms = 0;
    bool groupBypass = false, trackBypass = false, bypassAll = false;
    int32_t bypassScope = 1;
    bool bypassMenuOpen = false;
    bool trackSoloedInGroup = false;
    bool groupSoloed = false;
    int32_t soloScope = 1;
    bool soloMenuOpen = false;
    int32_t trackCount = 1;
    bool soloHere = false;
    bool soloElsewhere = false;
    int32_t phaseState = 0;
    float phaseProgress = 0.0f;
    bool phaseCorrectionEnabled = true;
    int32_t phaseStatus = 0;
    float advanceMs = 0.0f;
    bool invertPolarity = false;
    int32_t light = 0;
    bool phaseMenuOpen = false;
    bool insertMode = false;
    std::vector<float> columnsTop, columnsBottom, columnsLevelled;
    std::vector<HitPoint> points;
    int32_t focusIndex = -1;
    int32_t selectionCount = 0;
    float selectionLevelling = 1.0f;
    bool selectionLevellingIsGroup = true;
    bool allSelectedVisible = false;
    float selectionLeftX = 0.0f, selectionRightX = 0.0f;
    float levelFloor = -48.0f;
    float targetLine = -12.0f, thresholdLine = -30.0f, ceilingLine = -6.0f;
    double viewStartSong = 0.0;
    double secondsPerColumn = 0.003;
    double playhead = -1.0;
    bool playing = false;
    int32_t focusOrdinal = 0;
    double focusTime = 0.0;
    float focusGainDb = 0.0f, focusManualDb = 0.0f;
    std::vector<float> overview, overviewHits, overviewBleed;
    float overviewViewStart = 0.0f, overviewViewEnd = 1.0f;
    std::vector<TrackRow> rows;
    std::array<ControlEntry, kNumSettingControls> controls{};
    std::string hintTitle, hintText;
    const char* versionText = "V1.0.2";
  };

  // ---- View state (writers as noted: R refresh, T target resolution, E editor) -----------------------------------
  BrakkorDocumentController* doc = nullptr;  // T
  BrakkorAudioSource* target = nullptr;      // T
  Snapshot snapshot;                         // R
  std::vector<int64_t> visibleHits;          // R, parallel to snapshot.points
  int64_t focusHit = kNone;                  // E
  std::vector<DragEntry> dragList;           // E
  std::vector<int64_t> selection;            // E, sorted
  double viewStart = 0.0, viewSpan = 0.0;    // E, R
  double clipOffset = 0.0;                   // R
  bool interactionLock = false;              // E: the playhead handle is being dragged
  double lastPlayhead = -1.0;                // plug-in idle: the reported playhead
  bool lastPlaying = false;
  double playheadChangedAt = 0.0;            // steady-clock seconds of that report
  double snapshotPlayheadAt = 0.0;
  bool phaseMenuOpen = false, bypassMenuOpen = false, soloMenuOpen = false;  // E
  int32_t soloScope = -1, bypassScope = -1;                                  // E
  double editorTime = -1.0;                  // E: the previous draw's steady-clock time
  double lastSeekTime = -1.0;                // E
  int64_t docRevisionSeen = 0;
  bool dirty = true;
  float laneWidthSeen = 0.0f;
  RealtimeLink* realtimeLink = nullptr;
  int64_t liveHistorySeen = 0;
  double liveSeconds = 4.0;
  BrakkorAudioSource* resolvedTarget = nullptr;
  BrakkorAudioSource* manualTarget = nullptr;
  std::vector<BrakkorAudioSource*> tracks;   // R, parallel to snapshot.rows
  int idleTicks = 0;                         // the plug-in's idle calls, for the refresh during an analysis

  // ---- Target and refresh -------------------------------------------------------------------------------------------
  // Follows the bound document and the host's choice of clip (candidate); false while the host edits the document.
  bool Resolve(BrakkorDocumentController* document, BrakkorAudioSource* candidate);
  void Refresh();
  void ClampView(double clipLength);
  bool NeedsRedraw() const;

  // ---- Reading ------------------------------------------------------------------------------------------------------
  bool GetSelectedGroupSettings(GroupLevelSettings& level, GroupDetectionSettings& detection) const;
  float GetControlValue(int index) const;
  float GetControlValueNormalised(int index) const;
  int32_t EffectiveBypassScope() const;
  int32_t EffectiveSoloScope() const;
  bool CanSeek() const;
  std::vector<int64_t> SelectedHitPositions() const;
  DrumGroup* ShownGroup() const { return target ? target->group.load() : nullptr; }
  bool InsertMode() const { return realtimeLink && !doc; }
  double ClipLength() const;
  // The group's stored override at a position, or the defaults.
  HitOverride OverrideAt(int64_t position) const;

  // ---- Control edits -------------------------------------------------------------------------------------------------
  void SetControlValue(int index, float value);
  void SetControlValueNormalised(int index, float x);
  void ResetControl(int index);
  // One changed record to the group, or to the live engine in insert mode; false when there is neither.
  bool WriteLevel(const GroupLevelSettings& level);
  bool WriteDetection(const GroupDetectionSettings& detection);

  // ---- Selection and view -----------------------------------------------------------------------------------------
  void SelectTrackRow(int row);
  bool JoinTrackRows(int row, int targetRow);
  void SelectHit(int index);
  void StepSelectedHit(int direction);
  int SelectHitsInBox(float x0, float x1, float y0, float y1);
  void ExtendSelectionTo(int index);
  void CentreViewAt(double fraction);
  bool SeekTo(float x);

  // ---- Hit edits ------------------------------------------------------------------------------------------------------
  void NudgeSelectedHitLevel(float deltaDb);
  void SetSelectedHitLevel(float db);
  void NudgeDraggedHits(float deltaDb);
  void SetSelectedHitsAmount(float amount);
  void SetSelectedHitsBleed(bool bleed);
  void ResetSelectedHits();

  // ---- Toggles --------------------------------------------------------------------------------------------------------
  void ToggleBypass();
  void ToggleSolo();
  void TogglePhaseCorrection();

private:
  void FillClip(Snapshot& s);
  void FillLive(Snapshot& s);
  // The columns, hits and window the live engine's history gives at the count history.
  void FillLiveHistory(Snapshot& s, int64_t history) const;
  bool LiveHistoryMoved() const;
  void FillControls(Snapshot& s, DrumGroup* group);
  void BuildClipColumns(Snapshot& s, const GainEnvelope& envelope, double fs, int64_t offset);
  void ApplyEdits(const std::vector<int64_t>& positions, const std::function<void(HitOverride&)>& change);
};

}  // namespace brakkor
