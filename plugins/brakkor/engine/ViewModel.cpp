/*
 * Builds the snapshot that the drum editor draws and carries out the user's edits. Resolve settles
 * which track is shown, NeedsRedraw tells whether the picture is out of date, and Refresh rebuilds
 * the snapshot from the document's track and group or, in insert mode, from the live engine. Edits
 * are written to the document or the realtime link, not to the snapshot. Hits are remembered by
 * sample position instead of by index, and visibleHits runs parallel to the snapshot's points so
 * that a clicked mark can be turned back into a position.
 */
#include "ViewModel.h"

#include <algorithm>
#include <cmath>

#include "LaneGeometry.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"

namespace brakkor {

namespace ui {
// One layout for the whole process, handed out by reference, so a change made through it is seen
// by every reader.
LaneLayout& SharedLaneLayout()
{
  static LaneLayout layout;
  return layout;
}
}  // namespace ui

namespace {

// Manual hit offsets are limited to this much in either direction.
constexpr float kMaxHitOffsetDb = 24.0f;

// An override of 0 or 1 beats the detector; any other value leaves the decision to it.
bool IsBleed(const Hit& h) { return h.bleedOverride == 0 || h.bleedOverride == 1 ? h.bleedOverride == 1 : h.bleedDetected; }

float LevelOf(const Hit& h, const DrumGroup& g) { return g.level.measure == 1 ? h.rmsDb : h.peakDb; }

// The name the track was classified under comes first, then the host's name.
std::string NameOf(const BrakkorAudioSource& t)
{
  const std::string& name = t.classifiedName.empty() ? t.GetName() : t.classifiedName;
  return name.empty() ? "UNNAMED" : name;
}

const char* ClassText(int32_t c)
{
  static const char* const names[] = {"", "KICK", "SNARE", "TOM", "HI-HAT", "OVERHEADS", "ROOM"};
  return c >= 1 && c <= 6 ? names[c] : "";
}

const char* PositionText(int32_t p)
{
  static const char* const names[] = {"", "TOP", "BOTTOM", "SIDE", "IN", "OUT", "SUB"};
  return p >= 1 && p <= 6 ? names[p] : "";
}

// 0 stands for both a missing track and a track without a group.
int32_t GroupIdOf(const BrakkorAudioSource* t)
{
  const DrumGroup* g = t ? t->group.load() : nullptr;
  return g ? g->id : 0;
}

// The level record field behind controls 2..10.
float* LevelField(GroupLevelSettings& s, int index)
{
  // Returns null for the detection controls, which DetectionField handles. The two switches share
  // no index, so the order in which callers try them doesn't matter.
  switch (index) {
    case kTarget: return &s.target;
    case kLevelling: return &s.levelling;
    case kMaxBoost: return &s.maxBoost;
    case kMaxCut: return &s.maxCut;
    case kThresholdRange: return &s.thresholdRange;
    case kFade: return &s.fade;
    case kOutput: return &s.output;
    case kHold: return &s.hold;
    case kRecovery: return &s.recovery;
    default: return nullptr;
  }
}

float* DetectionField(GroupDetectionSettings& s, int index)
{
  switch (index) {
    case kSensitivity: return &s.sensitivity;
    case kBleedDetection: return &s.bleedThreshold;
    case kRetrigger: return &s.retrigger;
    default: return nullptr;
  }
}

// The clip's song time of its sample 0: the first region's start in playback time minus its start in the clip.
double ClipOffsetOf(const BrakkorAudioSource& t)
{
  // The first region found decides, and a clip without regions gets 0. A region at 10 s in the
  // song that plays from 2 s into the clip puts sample 0 at 8 s.
  for (kvara::AudioModification* m : t.GetAudioModifications())
    for (kvara::PlaybackRegion* r : m->GetPlaybackRegions())
      return r->GetProperties().startInPlaybackTime - r->GetProperties().startInModificationTime;
  return 0.0;
}

// One column per whole unit of plot width, and at least 1 because callers divide by it.
int PlotColumns() { return std::max(1, int(ui::SharedLaneLayout().plot.w)); }

}  // namespace

// ---- Target and refresh -------------------------------------------------------------------------------------------

bool ViewModel::Resolve(BrakkorDocumentController* document, BrakkorAudioSource* candidate)
{
  // While the host is editing the document nothing is touched, and false tells the caller that the
  // target was not brought up to date.
  if (document && document->IsHostEditingDocument()) return false;
  // Track pointers belong to the document they came from, so all of them are dropped with it.
  if (document != doc) {
    doc = document;
    target = resolvedTarget = manualTarget = nullptr;
    tracks.clear();
    dirty = true;
  }
  if (!doc) candidate = nullptr;
  // A new candidate replaces a track picked by hand. The manual choice lasts while the candidate
  // stays the same.
  if (candidate != resolvedTarget) {
    resolvedTarget = candidate;
    manualTarget = nullptr;
  }
  if (manualTarget) {
    // The manually chosen track may have been removed. Its pointer is compared with the current
    // tracks before anything reads through it.
    const auto sources = doc ? doc->Tracks() : std::vector<BrakkorAudioSource*>{};
    if (std::find(sources.begin(), sources.end(), manualTarget) == sources.end()) manualTarget = nullptr;
  }
  BrakkorAudioSource* shown = manualTarget ? manualTarget : resolvedTarget;
  if (shown != target) {
    target = shown;
    focusHit = kNone;
    selection.clear();
    // A span of 0 asks FillClip to choose a starting view for the new track.
    viewStart = viewSpan = 0.0;
    dirty = true;
  }
  return true;
}

// Falls back to 1 second without a target or a valid rate, so callers get a usable length.
double ViewModel::ClipLength() const
{
  if (!target || !(target->GetSampleRate() > 0.0)) return 1.0;
  return double(target->GetSampleCount()) / target->GetSampleRate();
}

// A 10 s clip allows spans from 0.05 to 10 s. A 0.02 s clip allows 0.02 to 0.05 s and its start
// stays at 0. The span is settled first because the limit of the start depends on it.
void ViewModel::ClampView(double clipLength)
{
  const double lo = std::min(clipLength, 0.05), hi = std::max(clipLength, 0.05);
  if (!std::isfinite(viewSpan)) viewSpan = hi;
  if (!std::isfinite(viewStart)) viewStart = 0.0;
  viewSpan = std::clamp(viewSpan, lo, hi);
  viewStart = std::clamp(viewStart, 0.0, std::max(0.0, clipLength - viewSpan));
}

bool ViewModel::NeedsRedraw() const
{
  if (InsertMode() && LiveHistoryMoved()) return true;
  if (dirty) return true;
  // Written as a negated equality so that a NaN width asks for a redraw.
  if (!(ui::SharedLaneLayout().plot.w == laneWidthSeen)) return true;
  return doc && doc->revision.load() != docRevisionSeen;
}

// The flag, width and revision are recorded before the data is gathered, so a document revision
// that arrives during the fill still shows up in the next NeedsRedraw.
void ViewModel::Refresh()
{
  dirty = false;
  laneWidthSeen = ui::SharedLaneLayout().plot.w;
  docRevisionSeen = doc ? doc->revision.load() : 0;
  // The new snapshot is built on the side and moved in at the end. Status text, playhead and
  // playing state are carried over because nothing here works them out.
  Snapshot s;
  s.statusText = snapshot.statusText;
  s.phaseMenuOpen = phaseMenuOpen;
  s.bypassMenuOpen = bypassMenuOpen;
  s.soloMenuOpen = soloMenuOpen;
  s.playhead = snapshot.playhead;
  s.playing = snapshot.playing;
  // Cleared for each mode, as positions left from the previous picture would no longer match its
  // points.
  visibleHits.clear();
  if (InsertMode()) {
    FillLive(s);
  } else if (doc && target && target->group.load()) {
    FillClip(s);
  } else {
    s.classText.clear();
    s.positionText.clear();
    s.trackName = "-";
    s.groupId = s.memberCount = 0;
    if (doc) {
      s.hintTitle = "SELECT A CLIP";
      s.hintText = "CLICK AN AUDIO CLIP THAT HAS BRAKKOR AS ARA EXTENSION";
    } else {
      s.hintTitle = "OPEN BRAKKOR AS ARA EXTENSION";
      s.hintText = "CUBASE: EXTENSIONS MENU  \xC2\xB7  STUDIO ONE: EVENT INSPECTOR  \xC2\xB7  REAPER: TAKE FX AS ARA";
    }
    FillControls(s, nullptr);
  }
  snapshot = std::move(s);
}

// Needs a target that has a group, which Refresh checks before calling.
void ViewModel::FillClip(Snapshot& s)
{
  BrakkorAudioSource& track = *target;
  DrumGroup& group = *track.group.load();
  // The group's rate stands in when the track reports none, which keeps the divisions by fs valid.
  const double fs = track.GetSampleRate() > 0.0 ? track.GetSampleRate() : group.RateOr48k();
  const double length = double(track.GetSampleCount()) / fs;
  // A fresh view shows the first 6 seconds, or the whole clip if it is shorter.
  if (viewSpan <= 0.0) {
    viewSpan = std::min(6.0, length);
    viewStart = 0.0;
  }
  ClampView(length);

  // Tracks by group id (none last), in document order within a group.
  tracks = doc->Tracks();
  // The sorted order stays in tracks. SelectTrackRow and JoinTrackRows use it to turn a row number
  // back into a track, so the rows have to be pushed in this same order.
  std::stable_sort(tracks.begin(), tracks.end(), [](const BrakkorAudioSource* a, const BrakkorAudioSource* b) {
    const int32_t ga = GroupIdOf(a), gb = GroupIdOf(b);
    return (ga > 0 ? ga : 1000) < (gb > 0 ? gb : 1000);
  });
  const void* solo = doc->soloTarget.load();
  const bool all = doc->bypassAll.load();
  const int32_t phaseState = doc->phaseState.load();
  for (BrakkorAudioSource* t : tracks) {
    const DrumGroup* g = t->group.load();
    TrackRow row;
    row.name = NameOf(*t);
    row.group = g ? g->id : 0;
    row.selected = t == target;
    // The solo target is an untyped address of a track or a group, so a row is silenced by solo
    // when neither its track nor its group matches.
    row.soloedAway = solo && solo != t && solo != g;
    row.phaseStatus = phaseState == 2 ? t->phase.status : 0;
    row.invertPolarity = t->phase.invertPolarity;
    row.advanceSamples = t->phase.advanceSamples;
    // 48 samples at 48000 Hz give 1 ms. The lower limit of 1 avoids dividing by a zero rate.
    row.advanceMs = float(t->phase.advanceSamples / std::max(t->GetSampleRate(), 1.0) * 1000.0);
    row.light = t->phase.light;
    row.enabled = t->phase.enabled;
    row.spectral = t->phase.spectral;
    row.hasBands = t->phase.bandCount > 0;
    row.bypassed = all || t->bypassed.load() || (g && g->level.bypass);
    s.rows.push_back(std::move(row));
  }

  s.classText = ClassText(track.drumClass);
  s.positionText = PositionText(track.micPosition);
  s.trackName = NameOf(track);
  s.groupId = group.id;
  s.memberCount = int32_t(group.members.size());
  s.analysing = group.state.load() == 1;
  s.progress = group.progress.load();
  s.focus = group.detection.focus;
  s.measureRms = group.level.measure == 1 ? 1 : 0;
  s.groupBypass = group.level.bypass;
  s.trackBypass = track.bypassed.load();
  s.bypassAll = all;
  s.bypassScope = EffectiveBypassScope();
  s.soloScope = EffectiveSoloScope();
  s.trackCount = int32_t(s.rows.size());
  s.trackSoloedInGroup = solo == &track && group.id > 0;
  s.groupSoloed = solo == &group && group.id > 0;
  s.soloHere = solo && (solo == &track || solo == &group);
  // True when something is soloed that is neither this track nor its group.
  s.soloElsewhere = solo && !s.soloHere;
  s.phaseState = phaseState;
  s.phaseProgress = doc->phaseProgress.load();
  s.phaseCorrectionEnabled = doc->phaseCorrectionEnabled;
  s.phaseStatus = phaseState == 2 ? track.phase.status : 0;
  s.advanceMs = float(track.phase.advanceSamples / fs * 1000.0);
  s.invertPolarity = track.phase.invertPolarity;
  s.light = track.phase.light;
  s.targetLine = group.level.target;
  s.thresholdLine = group.level.target - group.level.thresholdRange;
  s.ceilingLine = group.level.target + group.level.ceilingRange;

  // Clip times become song times by adding this offset. SeekTo uses the stored value later.
  clipOffset = ClipOffsetOf(track);
  s.viewStartSong = clipOffset + viewStart;
  const int columns = PlotColumns();
  // A span of 6 s over 1200 columns gives 0.005 s per column.
  s.secondsPerColumn = viewSpan / columns;
  const ui::LaneLayout& lanes = ui::SharedLaneLayout();
  const float laneLeft = lanes.plot.x;

  // Holding the shared pointer keeps this envelope alive until the columns and hits are done, even
  // if the group gets a new one meanwhile.
  const std::shared_ptr<const GainEnvelope> envelope = LoadEnvelope(group);
  BuildClipColumns(s, *envelope, fs, track.timelineOffset);

  const std::vector<Hit> hits = doc->CollectGroupHits(&group);
  const double outputDb = group.level.output;
  for (const Hit& h : hits) {
    // Hit positions count along the group's timeline, and subtracting the track's offset gives a
    // sample within this clip.
    const double t = double(h.position - track.timelineOffset) / fs;
    const bool bleed = IsBleed(h);
    // The overview marks and hit counts cover hits outside the view as well, so they come before
    // the test that skips those.
    if (t >= 0.0 && t <= length) (bleed ? s.overviewBleed : s.overviewHits).push_back(float(t / std::max(length, 1e-9)));
    ++s.hitCount;
    if (bleed) ++s.bleedCount;
    if (t < viewStart || t > viewStart + viewSpan) continue;
    const float gain = envelope->ValueAt(h.position + 1);
    HitPoint p;
    p.x = float((t - viewStart) / s.secondsPerColumn) + laneLeft;
    p.level = LevelOf(h, group);
    // The output gain is taken back out, so the mark shows the levelling alone: a peak of -10 dB
    // with gain 0.5 and output +2 dB lands near -18 dB. The -180 branch avoids the logarithm of
    // zero.
    p.levelled = p.level + (gain <= 1e-9f ? -180.0f : 20.0f * std::log10(gain)) - float(outputDb);
    p.bleed = bleed;
    p.notLevelled = !h.active;
    p.manual = h.manualLevel != 0.0f;
    // binary_search needs the selection in ascending order. A single selected hit lives in
    // focusHit alone, hence the test for two or more.
    p.selected = selection.size() >= 2 && std::binary_search(selection.begin(), selection.end(), h.position);
    // Values from -1 up are the hit's own levelling; lower ones, such as the -2 written by a
    // reset, mean that the group's value applies.
    p.ownLevelling = h.levellingOverride >= -1.0f;
    if (h.position == focusHit) {
      // Read before the push below, so it is the index this hit is about to get.
      s.focusIndex = int32_t(s.points.size());
      s.focusTime = t + clipOffset;
      s.focusGainDb = p.levelled - p.level;
      s.focusManualDb = h.manualLevel;
    }
    s.points.push_back(p);
    // Has to stay next to the push into points, because the two lists share their indices.
    visibleHits.push_back(h.position);
  }
  if (focusHit != kNone) {
    int32_t before = 0;
    for (const Hit& h : hits)
      if (h.position < focusHit && !IsBleed(h)) ++before;
    // Counted from 0 over all hits of the group that aren't bleed, not just the visible ones.
    s.focusOrdinal = before;
  }

  if (selection.size() >= 2) {
    s.selectionCount = int32_t(selection.size());
    const auto xOf = [&](int64_t pos) {
      const float x = float((double(pos - track.timelineOffset) / fs - viewStart) / s.secondsPerColumn) + laneLeft;
      // A selection end outside the view sticks to the edge of the lane.
      return std::clamp(x, laneLeft, laneLeft + lanes.plot.w);
    };
    s.selectionLeftX = xOf(selection.front());
    s.selectionRightX = xOf(selection.back());
    // The group's levelling is shown unless the focused hit carries its own.
    s.selectionLevelling = group.level.levelling;
    const HitOverride own = OverrideAt(focusHit);
    if (focusHit != kNone && own.levelling >= -1.0f) {
      s.selectionLevelling = own.levelling;
      s.selectionLevellingIsGroup = false;
    }
    // Visible bleed hits are left out of this count, while selectionCount covers the whole
    // selection.
    int32_t visibleSelected = 0;
    for (size_t i = 0; i < s.points.size(); ++i)
      if (!s.points[i].bleed && std::binary_search(selection.begin(), selection.end(), visibleHits[i]))
        ++visibleSelected;
    s.allSelectedVisible = visibleSelected == s.selectionCount;
  }

  const double l = std::max(length, 1e-9);
  s.overviewViewStart = float(viewStart / l);
  s.overviewViewEnd = float((viewStart + viewSpan) / l);

  const int width = std::max(0, int(lanes.overview.w - 8.0f));
  s.overview.assign(size_t(width), 0.0f);
  const std::vector<float>& peaks = track.useCorrected ? track.correctedOverview : track.overview;
  if (width > 0 && !peaks.empty()) {
    const size_t count = peaks.size();
    for (size_t i = 0; i < count; ++i) {
      // Several blocks can fall on one column, which keeps their highest peak: with 1000 peaks on
      // 100 columns, peak 995 lands on column 99. If there are fewer peaks than columns, the
      // columns in between stay at 0.
      const size_t column = std::min(size_t(double(i) * width / double(count)), size_t(width - 1));
      s.overview[column] = std::max(s.overview[column], peaks[i]);
    }
  }
  FillControls(s, &group);
}

// Each column gets its highest positive swing, its deepest negative swing and its levelled peak.
// Wide columns take them from the peak overview, and narrow ones read each sample so that the
// waveform stays exact.
void ViewModel::BuildClipColumns(Snapshot& s, const GainEnvelope& envelope, double fs, int64_t offset)
{
  const BrakkorAudioSource& track = *target;
  const int columns = PlotColumns();
  s.columnsTop.assign(size_t(columns), 0.0f);
  s.columnsBottom.assign(size_t(columns), 0.0f);
  s.columnsLevelled.assign(size_t(columns), 0.0f);
  const int64_t n = track.length;
  // Samples and overview are chosen by the same flag, so both drawing routes show the same signal.
  const std::vector<float>& samples = track.useCorrected ? track.correctedSamples : track.samples;
  const std::vector<float>& peaks = track.useCorrected ? track.correctedOverview : track.overview;
  const int32_t channels = track.channels;
  // Leaves the columns flat when the buffer doesn't hold the track's full length yet. The inner
  // max keeps a negative channel count from turning into a huge size_t.
  if (n <= 0 || samples.size() < size_t(n) * size_t(std::max(channels, 0))) return;
  for (int e = 0; e < columns; ++e) {
    // The end of one column uses the same formula as the start of the next, so no sample is
    // skipped between them. Clamping last to at least first leaves an empty range past the end of
    // the clip.
    const int64_t first = std::clamp(int64_t((e * s.secondsPerColumn + viewStart) * fs), int64_t(0), n);
    const int64_t last = std::clamp(int64_t(((e + 1) * s.secondsPerColumn + viewStart) * fs), first, n);
    float top = 0.0f, bottom = 0.0f, levelled = 0.0f;
    if (last - first > 256 && !peaks.empty()) {
      // Samples 1000 to 1299 touch blocks 15 to 20. The outer blocks may reach a little beyond the
      // column.
      const int64_t from = first / 64, to = std::min((last - 1) / 64, int64_t(peaks.size()) - 1);
      for (int64_t k = from; k <= to; ++k) {
        const float v = peaks[size_t(k)];
        top = std::max(top, v);
        // The gain is taken at the middle of the block, 32 samples in, after moving from the
        // track's samples to the group's timeline.
        levelled = std::max(levelled, v * envelope.ValueAt(k * 64 + offset + 32));
      }
      // The overview stores absolute peaks, so the two halves come out symmetric on this route.
      bottom = top;
    } else {
      for (int64_t i = first; i < last; ++i) {
        float peak = 0.0f;
        for (int32_t c = 0; c < channels; ++c) {
          const float v = samples[size_t(c) * size_t(n) + size_t(i)];
          top = std::max(top, v);
          // Negative swings are stored as positive heights.
          bottom = std::max(bottom, -v);
          peak = std::max(peak, std::fabs(v));
        }
        // Silent samples can't raise the maximum, so the envelope lookup is skipped for them.
        if (peak > 0.0f) levelled = std::max(levelled, peak * envelope.ValueAt(i + offset));
      }
    }
    s.columnsTop[size_t(e)] = top;
    s.columnsBottom[size_t(e)] = bottom;
    s.columnsLevelled[size_t(e)] = levelled;
  }
}

// Insert mode has no document tracks, so one made-up row stands for the plug-in and the settings
// come from the realtime link.
void ViewModel::FillLive(Snapshot& s)
{
  GroupLevelSettings level;
  GroupDetectionSettings detection;
  GetSelectedGroupSettings(level, detection);
  s.classText.clear();
  s.positionText.clear();
  s.trackName = "INSERT";
  s.insertMode = true;
  s.groupId = 0;
  s.memberCount = 1;
  TrackRow row;
  row.name = "REAL-TIME  \xC2\xB7  INSERT";
  row.selected = true;
  row.enabled = true;
  s.rows.push_back(row);
  s.trackCount = 1;
  s.focus = detection.focus;
  s.measureRms = level.measure == 1 ? 1 : 0;
  s.groupBypass = level.bypass;
  s.targetLine = level.target;
  s.thresholdLine = level.target - level.thresholdRange;
  s.ceilingLine = level.target + level.ceilingRange;

  // The count is read once and used for the drawing too, so LiveHistoryMoved later compares
  // against exactly what was drawn.
  liveHistorySeen = realtimeLink->GetLiveEngine().HistoryCount();
  FillLiveHistory(s, liveHistorySeen);
  FillControls(s, nullptr);
}

// Changes nothing but the snapshot passed in, which lets LiveHistoryMoved use it for a trial
// picture. The window ends at the given history count and reaches liveSeconds back.
void ViewModel::FillLiveHistory(Snapshot& s, int64_t history) const
{
  const LiveEngine& engine = realtimeLink->GetLiveEngine();
  const double fs = std::max(engine.SampleRate(), 1.0);
  const double now = double(history) * LiveEngine::kHistoryWindow / fs;
  s.viewStartSong = now - liveSeconds;
  const int columns = PlotColumns();
  s.secondsPerColumn = liveSeconds / columns;
  s.columnsTop.assign(size_t(columns), 0.0f);
  s.columnsBottom.assign(size_t(columns), 0.0f);
  // History windows per column, which need not be whole. With 1000 windows recorded and k = 2.5,
  // the last column covers windows 997 to 999.
  const double k = liveSeconds * fs / LiveEngine::kHistoryWindow / columns;
  const float* input = engine.InputHistory();
  const float* output = engine.OutputHistory();
  for (int i = 0; i < columns; ++i) {
    const double from = double(history) - double(columns - i) * k;
    for (int64_t j = int64_t(std::floor(from)); j < int64_t(std::ceil(from + k)); ++j) {
      // Skips windows before the start, not yet counted, or overwritten in the ring. The window
      // exactly kHistoryLength back is skipped too, because its slot is the next to be written.
      if (j < 0 || j >= history || history - j >= LiveEngine::kHistoryLength) continue;
      const size_t at = size_t(j % LiveEngine::kHistoryLength);
      // In live mode the upper half shows the input and the lower half the output, unlike the two
      // signal halves of a clip.
      s.columnsTop[size_t(i)] = std::max(s.columnsTop[size_t(i)], input[at]);
      s.columnsBottom[size_t(i)] = std::max(s.columnsBottom[size_t(i)], output[at]);
    }
  }
  const float laneLeft = ui::SharedLaneLayout().plot.x;
  const int64_t markers = engine.MarkerCount();
  // Runs from the newest marker back, over no more than the ring holds, and stops at the first one
  // older than the window.
  for (int64_t m = markers - 1; m >= std::max<int64_t>(0, markers - LiveEngine::kMarkerCount); --m) {
    const LiveEngine::HitMarker marker = engine.Marker(m);
    const double time = double(marker.position) / fs;
    if (time < s.viewStartSong) break;
    // A marker can be ahead of the history count read earlier; it waits for a later picture.
    if (time > now) continue;
    HitPoint p;
    p.x = float((time - s.viewStartSong) / s.secondsPerColumn) + laneLeft;
    p.level = marker.levelDb;
    p.levelled = marker.levelDb + marker.gainDb;
    p.bleed = marker.bleed;
    // Inserting at the front turns the newest-first walk into points ordered from old to new.
    s.points.insert(s.points.begin(), p);
    ++s.hitCount;
    if (marker.bleed) ++s.bleedCount;
  }
}

// The live window moves on only when what it draws of the history does: silence, or levels below the floor, arriving
// while the window shows nothing above the floor and no hit leaves the picture as it was, its ruler included.
bool ViewModel::LiveHistoryMoved() const
{
  const int64_t history = realtimeLink->GetLiveEngine().HistoryCount();
  // liveHistorySeen is left alone when nothing visible moved, so later calls keep comparing with
  // the picture on screen.
  if (history == liveHistorySeen) return false;
  Snapshot next;
  next.levelFloor = snapshot.levelFloor;
  FillLiveHistory(next, history);
  const auto sameLevels = [this](const std::vector<float>& a, const std::vector<float>& b) {
    // The four-iterator form also reports a difference when the number of columns has changed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [this](float x, float y) { return ui::SameDrawnLevel(snapshot, x, y); });
  };
  return !sameLevels(next.columnsTop, snapshot.columnsTop) || !sameLevels(next.columnsBottom, snapshot.columnsBottom) ||
         next.points != snapshot.points;
}

// Without a group or insert mode the controls show their defaults.
void ViewModel::FillControls(Snapshot& s, DrumGroup* group)
{
  const bool available = group || InsertMode();
  for (int i = 0; i < kNumSettingControls; ++i) {
    const SettingRow& row = kSettingRows[size_t(i)];
    const float value = available ? GetControlValue(i) : float(row.defaultValue);
    ControlEntry& c = s.controls[size_t(i)];
    c.caption = row.caption;
    c.valueText = FormatControlValue(i, value);
    const double span = row.sliderRight - row.sliderLeft;
    // A reversed slider gives a negative span, and the quotient still runs from 0 at the left to 1
    // at the right.
    c.position = float((value - row.sliderLeft) / span);
    c.defaultPosition = float((row.defaultValue - row.sliderLeft) / span);
    c.centred = row.centred;
    c.detection = row.detection;
    if (available && i == kLevelling) {
      // Below zero the levelling control works the other way, and its caption says so.
      if (value < 0.0f) c.caption = "EXPANSION";
      if (focusHit != kNone) {
        // A lone focused hit isn't in the selection list, so fewer than two entries count as one
        // hit.
        const size_t n = selection.size() < 2 ? 1 : selection.size();
        c.secondText = n == 1 ? std::string("SELECTION  \xC2\xB7  1 HIT")
                              : kelvara::ui::FormatC("SELECTION  \xC2\xB7  %d HITS", int(n));
      }
    }
  }
}

// ---- Reading ----------------------------------------------------------------------------------------------------------

bool ViewModel::GetSelectedGroupSettings(GroupLevelSettings& level, GroupDetectionSettings& detection) const
{
  // A shown group comes before insert mode. On false the two arguments keep what the caller put in
  // them.
  if (const DrumGroup* g = ShownGroup()) {
    level = g->level;
    detection = g->detection;
    return true;
  }
  if (InsertMode()) {
    level = realtimeLink->GetLevelSettings();
    detection = realtimeLink->GetDetectionSettings();
    return true;
  }
  return false;
}

// Returns a copy, and a default override where none is stored, so callers can change fields and
// write the result back.
HitOverride ViewModel::OverrideAt(int64_t position) const
{
  const DrumGroup* g = ShownGroup();
  if (!g || position == kNone) return {};
  const auto it = g->overrides.find(position);
  return it == g->overrides.end() ? HitOverride{} : it->second;
}

float ViewModel::GetControlValue(int index) const
{
  GroupLevelSettings level;
  GroupDetectionSettings detection;
  if (!GetSelectedGroupSettings(level, detection))
    return float(kSettingRows[size_t(std::clamp(index, 0, kNumSettingControls - 1))].defaultValue);
  if (index == kLevelling) {
    if (focusHit == kNone) return level.levelling;
    if (!ShownGroup()) return 1.0f;
    const auto& overrides = ShownGroup()->overrides;
    const auto it = overrides.find(focusHit);
    // The focused hit's own levelling replaces the group's as long as it is -1 or more.
    return it != overrides.end() && it->second.levelling >= -1.0f ? it->second.levelling : level.levelling;
  }
  if (const float* f = DetectionField(detection, index)) return *f;
  if (const float* f = LevelField(level, index)) return *f;
  return 0.0f;
}

float ViewModel::GetControlValueNormalised(int index) const
{
  const SettingRow& row = kSettingRows[size_t(std::clamp(index, 0, kNumSettingControls - 1))];
  return float((GetControlValue(index) - row.sliderLeft) / (row.sliderRight - row.sliderLeft));
}

// A negative scope means no choice yet: the group if there is one, otherwise the track. Scope 1
// without a group falls back to the track, and 2 covers everything.
int32_t ViewModel::EffectiveBypassScope() const
{
  const bool grouped = GroupIdOf(target) > 0;
  if (bypassScope < 0) return grouped ? 1 : 0;
  if (bypassScope == 1 && !grouped) return 0;
  return std::min(bypassScope, 2);
}

// Solo knows just track (0) and group (1), and group needs a grouped target.
int32_t ViewModel::EffectiveSoloScope() const
{
  const bool grouped = GroupIdOf(target) > 0;
  if (soloScope < 0) return grouped ? 1 : 0;
  return soloScope >= 1 && grouped ? 1 : 0;
}

bool ViewModel::CanSeek() const { return doc && target && doc->GetHostInstance().playbackController; }

// Two or more hits come from the selection, a single one from focusHit.
std::vector<int64_t> ViewModel::SelectedHitPositions() const
{
  if (selection.size() >= 2) return selection;
  if (focusHit != kNone) return {focusHit};
  return {};
}

// ---- Control edits ----------------------------------------------------------------------------------------------------

bool ViewModel::WriteLevel(const GroupLevelSettings& level)
{
  if (DrumGroup* g = ShownGroup()) {
    doc->SetGroupLevelSettings(g, level);
    return true;
  }
  if (InsertMode()) {
    realtimeLink->SetLevelSettings(level);
    // The link has no revision that NeedsRedraw could watch, so the redraw is asked for here.
    dirty = true;
    return true;
  }
  return false;
}

bool ViewModel::WriteDetection(const GroupDetectionSettings& detection)
{
  if (DrumGroup* g = ShownGroup()) {
    doc->SetGroupDetectionSettings(g, detection);
    return true;
  }
  if (InsertMode()) {
    realtimeLink->SetDetectionSettings(detection);
    dirty = true;
    return true;
  }
  return false;
}

void ViewModel::SetControlValue(int index, float value)
{
  GroupLevelSettings level;
  GroupDetectionSettings detection;
  if (index < 0 || index >= kNumSettingControls || !GetSelectedGroupSettings(level, detection)) return;
  // std::clamp would pass a NaN straight through into the settings.
  if (std::isnan(value)) return;
  const SettingRow& row = kSettingRows[size_t(index)];
  // A slider may run from high to low, and std::clamp needs its lower limit first, hence min and
  // max.
  value = float(std::clamp(double(value), std::min(row.sliderLeft, row.sliderRight),
                           std::max(row.sliderLeft, row.sliderRight)));
  if (float* f = DetectionField(detection, index)) {
    *f = value;
    WriteDetection(detection);
    return;
  }
  // With a hit in focus the levelling control edits the selected hits and leaves the group's value
  // alone.
  if (index == kLevelling && focusHit != kNone) {
    SetSelectedHitsAmount(value);
    return;
  }
  if (float* f = LevelField(level, index)) {
    *f = value;
    WriteLevel(level);
  }
}

void ViewModel::SetControlValueNormalised(int index, float x)
{
  if (index < 0 || index >= kNumSettingControls || std::isnan(x)) return;
  const SettingRow& row = kSettingRows[size_t(index)];
  // On a slider from 0 to 12, x = 0.25 gives 3. Positions outside 0 to 1 stop at the ends.
  SetControlValue(index, float(row.sliderLeft + (row.sliderRight - row.sliderLeft) * std::clamp(double(x), 0.0, 1.0)));
}

void ViewModel::ResetControl(int index)
{
  if (index < 0 || index >= kNumSettingControls) return;
  if (index == kLevelling && focusHit != kNone) {
    // An amount below -1 takes away the hits' own levelling, so they follow the group again
    // instead of getting the default value.
    SetSelectedHitsAmount(-2.0f);
    return;
  }
  SetControlValue(index, float(kSettingRows[size_t(index)].defaultValue));
}

// ---- Selection and view -------------------------------------------------------------------------------------------

void ViewModel::SelectTrackRow(int row)
{
  if (!doc || row < 0 || row >= int(tracks.size())) return;
  BrakkorAudioSource* t = tracks[size_t(row)];
  const auto sources = doc->Tracks();
  // The row list dates from the last refresh, so the track is looked up in the document before it
  // is used.
  if (std::find(sources.begin(), sources.end(), t) == sources.end()) return;
  // Set even when the track is already shown, which pins it as the manual choice.
  manualTarget = t;
  if (t == target) return;
  target = t;
  focusHit = kNone;
  selection.clear();
  viewStart = viewSpan = 0.0;
  dirty = true;
}

bool ViewModel::JoinTrackRows(int row, int targetRow)
{
  if (!doc || row == targetRow || row < 0 || targetRow < 0 || row >= int(tracks.size()) ||
      targetRow >= int(tracks.size()))
    return false;
  const auto sources = doc->Tracks();
  BrakkorAudioSource* a = tracks[size_t(row)];
  BrakkorAudioSource* b = tracks[size_t(targetRow)];
  for (BrakkorAudioSource* t : {a, b})
    if (std::find(sources.begin(), sources.end(), t) == sources.end()) return false;
  // The target row's group wins, then the dragged row's. If neither has one, the lowest unused id
  // from 1 to 8 is taken: with groups 1 and 2 in use the pair gets 3. With all eight in use the
  // join fails.
  int32_t id = GroupIdOf(b) > 0 ? GroupIdOf(b) : GroupIdOf(a);
  if (id <= 0) {
    for (int32_t candidate = 1; candidate <= 8 && id <= 0; ++candidate)
      if (std::none_of(tracks.begin(), tracks.end(), [&](auto* t) { return GroupIdOf(t) == candidate; }))
        id = candidate;
    if (id <= 0) return false;
  }
  if (GroupIdOf(b) != id) doc->SetTrackGroup(b, id);
  if (GroupIdOf(a) != id) doc->SetTrackGroup(a, id);
  dirty = true;
  return true;
}

// An index outside the visible hits clears the focus, which serves as deselecting.
void ViewModel::SelectHit(int index)
{
  focusHit = index >= 0 && index < int(visibleHits.size()) ? visibleHits[size_t(index)] : kNone;
  selection.clear();
  dirty = true;
}

void ViewModel::StepSelectedHit(int direction)
{
  DrumGroup* g = ShownGroup();
  if (!g) return;
  const std::vector<Hit> hits = doc->CollectGroupHits(g);
  if (hits.empty()) return;
  int index = 0;
  if (focusHit != kNone) {
    // Needs the hits in ascending position. If the focused hit no longer exists, the search lands
    // on the next later one and the step counts from there.
    const auto at = std::lower_bound(hits.begin(), hits.end(), focusHit,
                                     [](const Hit& h, int64_t p) { return h.position < p; });
    index = int(at - hits.begin()) + direction;
  }
  // Stepping past either end stays on the first or last hit.
  index = std::clamp(index, 0, int(hits.size()) - 1);
  focusHit = hits[size_t(index)].position;
  const double time = double(focusHit - target->timelineOffset) / g->RateOr48k();
  // A hit outside the view is brought to 30 % from its left edge. ClampView corrects the start on
  // the next refresh.
  if (time < viewStart || time > viewStart + viewSpan) viewStart = time - 0.3 * viewSpan;
  dirty = true;
}

// The corners may come in any order, and a mark counts by its centre and its levelled height. One
// hit found becomes the focus alone; two or more also fill the selection, sorted for the binary
// searches.
int ViewModel::SelectHitsInBox(float x0, float x1, float y0, float y1)
{
  focusHit = kNone;
  selection.clear();
  const float xl = std::min(x0, x1), xr = std::max(x0, x1), yt = std::min(y0, y1), yb = std::max(y0, y1);
  std::vector<int64_t> found;
  for (int i = 0; i < int(snapshot.points.size()) && i < int(visibleHits.size()); ++i) {
    const ui::HitMarkShape shape = ui::ComputeHitMarkShape(snapshot, i, false);
    const float y = shape.levelledY;
    if (shape.cx >= xl && shape.cx <= xr && y >= yt && y <= yb) found.push_back(visibleHits[size_t(i)]);
  }
  std::sort(found.begin(), found.end());
  if (!found.empty()) focusHit = found.front();
  if (found.size() >= 2) selection = found;
  dirty = true;
  return int(found.size());
}

// The focused hit is the anchor and stays put, so extending again measures from the same place.
// Bleed hits in between are left out, and without an anchor this is a plain selection.
void ViewModel::ExtendSelectionTo(int index)
{
  DrumGroup* g = ShownGroup();
  if (focusHit == kNone || !g) {
    SelectHit(index);
    return;
  }
  if (index < 0 || index >= int(visibleHits.size())) return;
  const int64_t lo = std::min(focusHit, visibleHits[size_t(index)]);
  const int64_t hi = std::max(focusHit, visibleHits[size_t(index)]);
  selection.clear();
  for (const Hit& h : doc->CollectGroupHits(g))
    if (h.position >= lo && h.position <= hi && !IsBleed(h)) selection.push_back(h.position);
  dirty = true;
}

void ViewModel::CentreViewAt(double fraction)
{
  // May run past the ends of the clip here; ClampView pulls it back on the next refresh.
  viewStart = fraction * ClipLength() - viewSpan / 2.0;
  dirty = true;
}

// With the plot at 100 and 800 wide, x = 500 in a 4 s view starting at 2 s means 4 s into the
// clip. The time is kept within the clip, then moved to song time and kept from going below 0.
bool ViewModel::SeekTo(float x)
{
  if (!CanSeek() || !(viewSpan > 0.0)) return false;
  const ui::LaneRect& plot = ui::SharedLaneLayout().plot;
  double time = double(x - plot.x) / std::max(double(plot.w), 1.0) * viewSpan + viewStart;
  time = std::max(std::clamp(time, 0.0, ClipLength()) + clipOffset, 0.0);
  // A repeated request for the same time isn't sent to the host again, but still counts as
  // handled.
  if (std::fabs(time - lastSeekTime) >= 1e-6) {
    lastSeekTime = time;
    doc->GetHostInstance().playbackController->RequestSetPlaybackPosition(time);
    snapshot.playhead = time;
  }
  return true;
}

// ---- Hit edits -----------------------------------------------------------------------------------------------------

void ViewModel::ApplyEdits(const std::vector<int64_t>& positions, const std::function<void(HitOverride&)>& change)
{
  // Each hit's stored override is copied, changed and sent on, so fields that the change doesn't
  // touch keep their values. All hits go to the document in a single call.
  DrumGroup* g = ShownGroup();
  if (!g || positions.empty()) return;
  std::vector<HitEdit> edits;
  for (int64_t p : positions) {
    HitOverride o = OverrideAt(p);
    change(o);
    edits.push_back({p, o.manualLevel, o.active, o.bleed, o.levelling});
  }
  doc->ApplyHitEdits(g, edits);
}

void ViewModel::NudgeSelectedHitLevel(float deltaDb)
{
  DrumGroup* g = ShownGroup();
  if (!g || focusHit == kNone || std::isnan(deltaDb)) return;
  HitOverride o = OverrideAt(focusHit);
  // Rounded to steps of 0.1 dB: 0.5 plus 0.26 gives 0.8.
  o.manualLevel = std::clamp(std::round((o.manualLevel + deltaDb) * 10.0f) / 10.0f, -kMaxHitOffsetDb, kMaxHitOffsetDb);
  doc->SetHitOverride(g, focusHit, o);
}

void ViewModel::SetSelectedHitLevel(float db)
{
  DrumGroup* g = ShownGroup();
  if (!g || focusHit == kNone || std::isnan(db)) return;
  HitOverride o = OverrideAt(focusHit);
  // Unlike nudging, a level set directly is not rounded.
  o.manualLevel = std::clamp(db, -kMaxHitOffsetDb, kMaxHitOffsetDb);
  doc->SetHitOverride(g, focusHit, o);
}

// deltaDb is the distance from the start of the drag, added to the offset noted for each hit.
// Small moves therefore add up: from 1.0, a delta of 0.04 gives 1.0 and 0.08 gives 1.1, where
// adding to the rounded value each time would stay at 1.0.
void ViewModel::NudgeDraggedHits(float deltaDb)
{
  DrumGroup* g = ShownGroup();
  if (!g || dragList.empty() || std::isnan(deltaDb)) return;
  std::vector<HitEdit> edits;
  for (const DragEntry& d : dragList) {
    HitOverride o = OverrideAt(d.position);
    o.manualLevel =
        std::clamp(std::round((d.startOffsetDb + deltaDb) * 10.0f) / 10.0f, -kMaxHitOffsetDb, kMaxHitOffsetDb);
    edits.push_back({d.position, o.manualLevel, o.active, o.bleed, o.levelling});
  }
  doc->ApplyHitEdits(g, edits);
}

void ViewModel::SetSelectedHitsAmount(float amount)
{
  if (std::isnan(amount)) return;
  // Amounts from -1 up are rounded to whole percents and kept within -1 to 1. Anything lower
  // becomes -2, which means no levelling of its own.
  const float own = amount >= -1.0f ? std::clamp(std::round(amount * 100.0f) / 100.0f, -1.0f, 1.0f) : -2.0f;
  ApplyEdits(SelectedHitPositions(), [own](HitOverride& o) { o.levelling = own; });
}

void ViewModel::SetSelectedHitsBleed(bool bleed)
{
  // Either choice overrides the detector; ResetSelectedHits hands the decision back to it.
  ApplyEdits(SelectedHitPositions(), [bleed](HitOverride& o) { o.bleed = bleed ? 1 : 0; });
}

void ViewModel::ResetSelectedHits()
{
  ApplyEdits(SelectedHitPositions(), [](HitOverride& o) { o = HitOverride{}; });
}

// ---- Toggles --------------------------------------------------------------------------------------------------------

void ViewModel::ToggleBypass()
{
  if (doc && target) {
    switch (EffectiveBypassScope()) {
      case 0: doc->SetTrackBypass(target, !target->bypassed.load()); break;
      case 2: doc->SetBypassAll(!doc->bypassAll.load()); break;
      default:
        if (DrumGroup* g = ShownGroup()) {
          // The settings are copied, changed and written back whole, so the document sees the
          // change through its own setter.
          GroupLevelSettings level = g->level;
          level.bypass = !level.bypass;
          doc->SetGroupLevelSettings(g, level);
        }
        break;
    }
  } else if (InsertMode()) {
    GroupLevelSettings level = realtimeLink->GetLevelSettings();
    level.bypass = !level.bypass;
    realtimeLink->SetLevelSettings(level);
  } else {
    return;
  }
  dirty = true;
}

void ViewModel::ToggleSolo()
{
  if (!doc || !target) return;
  const void* soloed = target;
  // The solo target is passed as a bare address, the same form that FillClip compares with tracks
  // and groups.
  if (EffectiveSoloScope() == 1 && ShownGroup()) soloed = ShownGroup();
  doc->ToggleSolo(soloed);
  dirty = true;
}

void ViewModel::TogglePhaseCorrection()
{
  if (!doc) return;
  doc->SetPhaseCorrectionEnabled(!doc->phaseCorrectionEnabled);
  dirty = true;
}

}  // namespace brakkor
