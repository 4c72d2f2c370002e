/*
 * Carries out edits to the drum leveller's document and keeps groups, envelopes and analyses in
 * step with them. An edit changes a group or track, rebuilds the gain envelope or sets the group's
 * state back to 0 for a new analysis, tells the host which signals changed and ends in
 * NotifyChanged. Host hooks feed the same steps: the end of an edit cycle loads samples, sorts
 * tracks into groups, updates offsets and then schedules analyses. Structure that renderers read
 * changes with the render gate closed, and a group's worker is joined before its members change or
 * the group is freed.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DocumentModel.h"
#include "PlaybackRenderer.h"
#include "TrackClassifier.h"

namespace brakkor {

namespace {
// Guards every load and exchange of a group's envelope pointer; held for a pointer copy only.
std::atomic_flag gEnvelopeLock = ATOMIC_FLAG_INIT;

struct EnvelopeLockGuard {
  EnvelopeLockGuard()
  {
    // Spins instead of blocking. The acquire here pairs with the release in the destructor, so the
    // next holder sees the pointer the last one stored.
    while (gEnvelopeLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~EnvelopeLockGuard() { gEnvelopeLock.clear(std::memory_order_release); }
};

// The unchecked cast holds because doCreateAudioSource makes every source of this controller a
// BrakkorAudioSource.
BrakkorAudioSource* AsTrack(kvara::AudioSource* s) { return static_cast<BrakkorAudioSource*>(s); }
}  // namespace

std::shared_ptr<const GainEnvelope> LoadEnvelope(const DrumGroup& group)
{
  EnvelopeLockGuard lock;
  // The returned copy is made before the guard is destroyed, so the reference count is already
  // raised when another thread may swap the pointer.
  return group.envelope;
}

bool TrackPhaseSettings::CallsForCorrection() const
{
  // Only a reference or aligned track qualifies, and an advance of 0.001 samples or less counts as
  // none. Status 3 with advance 0, normal polarity, spectral on and bandCount 0 gives false.
  return enabled && (status == 2 || status == 3) &&
         (advanceSamples > 0.001f || invertPolarity || (spectral && bandCount > 0));
}

void BrakkorEditorView::UpdateSelection(const kvara::ViewSelection& selection)
{
  const std::vector<kvara::PlaybackRegion*> regions = selection.EffectivePlaybackRegions(GetDocumentController());
  // A selection without regions leaves the previous modification selected.
  if (!regions.empty()) selectedModification = &regions.front()->GetAudioModification();
}

void BrakkorEditorView::SetEditorOpen(bool open)
{
  SetEditorOpenState(open);
  if (open) UpdateSelection(GetViewSelection());
}

BrakkorDocumentController::BrakkorDocumentController(const kvara::HostInstance& host) : DocumentController(host) {}

BrakkorDocumentController::~BrakkorDocumentController()
{
  // Workers are joined first because they use tracks and groups, and destroying a joinable
  // std::thread ends the process. The tracks' group pointers are cleared before the groups they
  // point to are freed.
  StopPhaseMeasurement();
  for (auto& g : groups) StopGroupAnalysis(g.get());
  for (BrakkorAudioSource* t : Tracks()) t->group.store(nullptr);
  groups.clear();
}

std::vector<BrakkorAudioSource*> BrakkorDocumentController::Tracks() const
{
  std::vector<BrakkorAudioSource*> tracks;
  for (kvara::AudioSource* s : GetAudioSources()) tracks.push_back(AsTrack(s));
  return tracks;
}

void BrakkorDocumentController::CloseRenderGate()
{
  // The gate closes before the wait; the other way round, a render could start between the two.
  // The loop then spins until the renders already counted in have left, so a caller must not
  // itself be counted in activeRenders.
  renderGateOpen.exchange(false, std::memory_order_acq_rel);
  while (activeRenders.load(std::memory_order_acquire) != 0) {
  }
}

// ---- Edit operations -----------------------------------------------------------------------------------------------

void BrakkorDocumentController::SetGroupLevelSettings(DrumGroup* group, const GroupLevelSettings& settings)
{
  if (!group) return;
  group->level = settings;
  RebuildGroupEnvelope(group, true);
  NotifyChanged();
}

void BrakkorDocumentController::SetGroupDetectionSettings(DrumGroup* group, const GroupDetectionSettings& s)
{
  if (!group) return;
  const GroupDetectionSettings& o = group->detection;
  // bleedThreshold is left out because it only re-sorts hits already found and needs no new
  // detection. Writing !(a == b) makes a NaN count as changed.
  const bool changed = s.focus != o.focus || !(s.sensitivity == o.sensitivity) || !(s.floor == o.floor) ||
                       !(s.retrigger == o.retrigger) || !(s.peakWindow == o.peakWindow);
  group->detection = s;
  if (changed) {
    // State 0 is what lets ScheduleAnalyses pick the group up, since it passes over states 1 and
    // 2.
    group->state = 0;
    ScheduleAnalyses();
  } else {
    {
      std::lock_guard lock(group->hitMutex);
      ClassifyBleed(group->hits, s.bleedThreshold);
    }
    RebuildGroupEnvelope(group, true);
  }
  NotifyChanged();
}

void BrakkorDocumentController::ApplyHitEdits(DrumGroup* group, const std::vector<HitEdit>& edits)
{
  if (!group) return;
  for (const HitEdit& e : edits) {
    const HitOverride value{e.manualLevel, e.active, e.bleed, e.levelling};
    // An edit back to the defaults (level 0, active, bleed -1, levelling -2) removes the entry
    // instead of storing one that does nothing.
    if (value.IsDefault())
      group->overrides.erase(e.position);
    else
      group->overrides[e.position] = value;
  }
  RebuildGroupEnvelope(group, true);
  NotifyChanged();
}

void BrakkorDocumentController::SetHitOverride(DrumGroup* group, int64_t position, const HitOverride& value)
{
  if (!group) return;
  group->overrides[position] = value;
  RebuildGroupEnvelope(group, true);
  NotifyChanged();
}

void BrakkorDocumentController::ClearHitOverride(DrumGroup* group, int64_t position)
{
  if (!group) return;
  group->overrides.erase(position);
  RebuildGroupEnvelope(group, true);
  NotifyChanged();
}

void BrakkorDocumentController::SetTrackGroup(BrakkorAudioSource* track, int32_t id)
{
  if (!track) return;
  // Marks the user's choice as final, so that ClassifyTracks does not regroup the track by name
  // later.
  track->groupingSettled = true;
  // DropEmptyGroups may free this group, so the pointer is only compared afterwards and not
  // followed.
  DrumGroup* before = track->group.load();
  AssignTrackToGroup(track, id);
  DropEmptyGroups();
  UpdateGroupOffsets();
  DrumGroup* after = track->group.load();
  if (after != before && after) {
    ScheduleAnalyses();
    RebuildGroupEnvelope(after, true);
  }
  NotifyChanged();
}

void BrakkorDocumentController::ReanalyseGroup(DrumGroup* group)
{
  if (!group) return;
  // Joining comes first, so the old worker is gone before the state is reset and a new analysis
  // can start.
  StopGroupAnalysis(group);
  group->state = 0;
  ScheduleAnalyses();
  NotifyChanged();
}

void BrakkorDocumentController::SetBypassAll(bool on)
{
  // exchange returns the old value, so setting the same value again sends no notifications.
  if (bypassAll.exchange(on) == on) return;
  for (BrakkorAudioSource* t : Tracks()) NotifyTrackContentChanged(t);
  NotifyChanged();
}

void BrakkorDocumentController::SetTrackBypass(BrakkorAudioSource* track, bool on)
{
  if (!track || track->bypassed.exchange(on) == on) return;
  NotifyTrackContentChanged(track);
  NotifyChanged();
}

void BrakkorDocumentController::ToggleSolo(const void* target)
{
  const void* current = soloTarget.load();
  soloTarget.store(current == target ? nullptr : target);
  revision.fetch_add(1);
}

void BrakkorDocumentController::ClearSoloIf(const void* target)
{
  // compare_exchange_strong overwrites its first argument on a mismatch, hence the local copy. A
  // solo on something else stays. Callers run this before freeing a group or track, so soloTarget
  // does not keep a dead address.
  const void* expected = target;
  soloTarget.compare_exchange_strong(expected, nullptr);
}

std::vector<Hit> BrakkorDocumentController::CollectGroupHits(DrumGroup* group)
{
  std::vector<Hit> hits;
  if (!group) return hits;
  {
    // The hits are copied under the lock and the overrides go onto the copy, so group->hits keeps
    // the detected values. An override applies only to a hit at exactly its position; others have
    // no effect here.
    std::lock_guard lock(group->hitMutex);
    hits = group->hits;
  }
  for (Hit& h : hits) {
    const auto it = group->overrides.find(h.position);
    if (it == group->overrides.end()) continue;
    h.manualLevel = it->second.manualLevel;
    h.active = it->second.active;
    h.bleedOverride = it->second.bleed;
    h.levellingOverride = it->second.levelling;
  }
  return hits;
}

// ---- Model operations ----------------------------------------------------------------------------------------------

std::vector<kvara::AudioModification*> BrakkorDocumentController::ListAudioModifications() const
{
  std::vector<kvara::AudioModification*> list;
  for (kvara::AudioSource* s : GetAudioSources())
    for (kvara::AudioModification* m : s->GetAudioModifications()) list.push_back(m);
  return list;
}

void BrakkorDocumentController::NotifyChanged()
{
  revision.fetch_add(1);
  const std::vector<kvara::AudioModification*> modifications = ListAudioModifications();
  // The selected pointer may belong to a modification that is gone, so it is looked up in the
  // current list and not followed.
  for (BrakkorEditorView* view : editorViews)
    if (view->selectedModification &&
        std::find(modifications.begin(), modifications.end(), view->selectedModification) == modifications.end())
      view->selectedModification = nullptr;
}

void BrakkorDocumentController::RebuildGroupEnvelope(DrumGroup* group, bool notifyHost)
{
  if (!group) return;
  // The envelope is built before the lock is taken, which keeps the locked part down to a pointer
  // exchange.
  auto fresh = std::make_shared<const GainEnvelope>(
      GainEnvelope::Build(CollectGroupHits(group), group->level, group->RateOr48k()));
  std::shared_ptr<const GainEnvelope> replaced;
  {
    EnvelopeLockGuard lock;
    replaced = std::exchange(group->envelope, std::move(fresh));
  }
  // Holding the replaced envelope until the next rebuild means a reader that lets go of its copy
  // before then is not the one to free it. The envelope held here until now is released outside
  // the lock.
  group->previousEnvelope = std::move(replaced);
  if (notifyHost)
    for (BrakkorAudioSource* member : group->members) NotifyTrackContentChanged(member);
}

void BrakkorDocumentController::NotifyTrackContentChanged(BrakkorAudioSource* track)
{
  for (kvara::AudioModification* m : track->GetAudioModifications()) {
    NotifyAudioModificationContentChanged(m, kvara::kOnlySignalChanged);
    for (kvara::PlaybackRegion* r : m->GetPlaybackRegions()) NotifyPlaybackRegionContentChanged(r, kvara::kOnlySignalChanged);
  }
}

void BrakkorDocumentController::AssignTrackToGroup(BrakkorAudioSource* track, int32_t id)
{
  // Ids run from 0 to 8, so 12 becomes 8 and -1 becomes 0. Id 0 means a group of the track's own,
  // so there the owner must match as well as the id.
  id = std::clamp(id, 0, 8);
  DrumGroup* old = track->group.load();
  if (old && old->id == id && (id != 0 || old->owner == track)) return;
  bool existed = false;
  // Has to be found out before FindOrCreateGroup, which would make the group exist in any case.
  for (auto& g : groups)
    if (g->id == id && (id != 0 || g->owner == track)) existed = true;
  DrumGroup* target = FindOrCreateGroup(id, track);
  if (old) StopGroupAnalysis(old);
  StopGroupAnalysis(target);
  // A newly made group inherits the settings of the group the track leaves; one that already
  // existed keeps its own.
  if (!existed && old) {
    target->detection = old->detection;
    target->level = old->level;
  }
  InsideRenderGate([&] {
    if (old) std::erase(old->members, track);
    target->members.push_back(track);
    track->group.store(target, std::memory_order_release);
  });
  // Both groups need a new analysis since their members changed. An emptied group is left alone
  // for DropEmptyGroups to deal with.
  for (DrumGroup* g : {old, target})
    if (g && !g->members.empty()) g->state = 0;
}

DrumGroup* BrakkorDocumentController::FindOrCreateGroup(int32_t id, BrakkorAudioSource* track)
{
  for (auto& g : groups)
    if (g->id == id && (id != 0 || g->owner == track)) return g.get();
  auto group = std::make_unique<DrumGroup>();
  group->id = id;
  group->owner = id == 0 ? track : nullptr;
  // Groups are held by unique_ptr, so their addresses stay valid when the vector grows; tracks and
  // soloTarget keep raw pointers to them.
  groups.push_back(std::move(group));
  return groups.back().get();
}

void BrakkorDocumentController::DropEmptyGroups()
{
  std::vector<DrumGroup*> empty;
  // Only own groups (id 0) are dropped. A numbered group stays when empty and keeps its settings
  // for the next track assigned to it.
  for (auto& g : groups)
    if (g->id == 0 && g->members.empty()) empty.push_back(g.get());
  if (empty.empty()) return;
  for (DrumGroup* g : empty) {
    StopGroupAnalysis(g);
    ClearSoloIf(g);
  }
  InsideRenderGate([&] {
    std::erase_if(groups, [&](const std::unique_ptr<DrumGroup>& g) {
      return std::find(empty.begin(), empty.end(), g.get()) != empty.end();
    });
  });
}

int64_t TrackTimelineStart(const BrakkorAudioSource* track)
{
  for (kvara::AudioModification* m : track->GetAudioModifications()) {
    if (m->GetPlaybackRegions().empty()) continue;
    const kvara::PlaybackRegion* r = m->GetPlaybackRegions().front();
    // At 48000 Hz, a region placed at 10 s that starts 2 s into the modification gives 480000 -
    // 96000 = 384000. The result can be negative.
    const double rate = track->GetSampleRate();
    return kvara::SamplesForTime(r->GetProperties().startInPlaybackTime, rate) -
           kvara::SamplesForTime(r->GetProperties().startInModificationTime, rate);
  }
  return 0;
}

bool BrakkorDocumentController::UpdateGroupOffsets()
{
  bool any = false;
  for (auto& g : groups) {
    if (g->members.empty()) continue;
    const int64_t first = TrackTimelineStart(g->members.front());
    for (BrakkorAudioSource* m : g->members) {
      // Offsets count from the first member: starts of 384000 and 384480 give 0 and 480. A group
      // with id 0 uses 0.
      const int64_t offset = g->id == 0 ? 0 : TrackTimelineStart(m) - first;
      if (offset == m->timelineOffset) continue;
      InsideRenderGate([&] { m->timelineOffset = offset; });
      any = true;
      // Hits found with the old offset no longer fit the group timeline, so a running analysis is
      // stopped and a finished one is discarded.
      if (g->state != 0) {
        StopGroupAnalysis(g.get());
        g->state = 0;
      }
    }
    g->sampleRate = g->members.front()->GetSampleRate();
  }
  return any;
}

void BrakkorDocumentController::ScheduleAnalyses()
{
  for (auto& g : groups) {
    // State 3 is let through, so a group whose reading failed is tried again on each call. One
    // member without loaded samples holds back its whole group.
    if (g->members.empty() || g->state == 1 || g->state == 2) continue;
    if (std::all_of(g->members.begin(), g->members.end(), [](auto* m) { return m->samplesLoaded; }))
      StartGroupAnalysis(g.get());
  }
}

void BrakkorDocumentController::StopGroupAnalysis(DrumGroup* group)
{
  if (!group || !group->worker.joinable()) return;
  group->cancel = true;
  group->worker.join();
  // A worker that had finished but was not yet collected also ends up here; if the state is still
  // 1, its group counts as unanalysed again.
  if (group->state == 1) group->state = 0;
}

void BrakkorDocumentController::RepublishTracks(const std::vector<BrakkorAudioSource*>& tracks)
{
  for (BrakkorAudioSource* t : tracks) StopGroupAnalysis(t->group.load());
  InsideRenderGate([&] {
    // The corrected buffer is used only when the document switch is on and the buffer has content;
    // the flag flips for all given tracks in one gate closure.
    for (BrakkorAudioSource* t : tracks) t->useCorrected = phaseCorrectionEnabled && !t->correctedSamples.empty();
  });
  for (BrakkorAudioSource* t : tracks) {
    if (DrumGroup* g = t->group.load(); g && g->state != 1) g->state = 0;
    NotifyTrackContentChanged(t);
  }
  ScheduleAnalyses();
  NotifyChanged();
}

void BrakkorDocumentController::ClassifyTracks()
{
  for (BrakkorAudioSource* t : Tracks()) {
    std::string name;
    for (kvara::AudioModification* m : t->GetAudioModifications()) {
      // The first non-empty region sequence name wins; the source's own name is the fallback.
      for (kvara::PlaybackRegion* r : m->GetPlaybackRegions())
        if (r->GetRegionSequence() && !r->GetRegionSequence()->GetName().empty()) {
          name = r->GetRegionSequence()->GetName();
          break;
        }
      if (!name.empty()) break;
    }
    if (name.empty()) name = t->GetName();
    if (name.empty()) continue;
    t->classifiedName = name;
    TrackClassification c = ClassifyTrackName(name);
    // When the sequence name yields no class, the source's own name gets a second try.
    if (c.drumClass == kNoClass && !t->GetName().empty() && t->GetName() != name) c = ClassifyTrackName(t->GetName());
    t->drumClass = c.drumClass;
    t->micPosition = c.micPosition;
    t->number = c.number;
    t->trigger = c.trigger;
    // The class fields above are refreshed on every call, but automatic grouping happens once per
    // track. A track with no name at all left the loop earlier and can still be grouped later.
    if (t->groupingSettled) continue;
    t->groupingSettled = true;
    // A legacyUngrouped track is grouped automatically only if it is overheads or room.
    if (c.drumClass == kNoClass || (t->legacyUngrouped && c.drumClass != kOverheads && c.drumClass != kRoom)) continue;
    const int32_t target = TargetGroupId(c);
    DrumGroup* current = t->group.load();
    // A track already in a numbered group is not moved. With no target group it stays in its own,
    // which only takes the focus for its class.
    if (target == 0 || (current && current->id != 0)) {
      if (current && current->id == 0) current->detection.focus = FocusForClass(c.drumClass);
    } else {
      bool existed = false;
      for (auto& g : groups) existed = existed || g->id == target;
      AssignTrackToGroup(t, target);
      // The focus is set only on a group made just now, after AssignTrackToGroup has copied the
      // old settings into it; an existing group keeps its focus.
      if (!existed && t->group.load()) t->group.load()->detection.focus = FocusForClass(c.drumClass);
    }
    if (std::getenv("BRAKKOR_DEBUG")) {
      DrumGroup* g = t->group.load();
      std::fprintf(stderr, "[Brakkor] '%s' -> %s %s, group %d\n", name.c_str(), DrumClassText(c.drumClass),
                   MicPositionText(c.micPosition), g ? g->id : 0);
    }
  }
}

// ---- Hooks ---------------------------------------------------------------------------------------------------------

void BrakkorDocumentController::willBeginEditing() { CloseRenderGate(); }

void BrakkorDocumentController::didEndEditing()
{
  renderGateOpen.store(true, std::memory_order_release);
  for (BrakkorAudioSource* t : Tracks()) {
    // Gives each track a group before the steps below use it. Offsets are updated before analyses
    // are scheduled, because a changed offset would cancel an analysis just started.
    if (!t->group.load()) AssignTrackToGroup(t, 0);
    if (t->IsSampleAccessEnabled() && (!t->samplesLoaded || t->samplesStale)) LoadTrackSamples(t);
  }
  ClassifyTracks();
  DropEmptyGroups();
  UpdateGroupOffsets();
  ScheduleAnalyses();
  // Test switch: every edit cycle measures the phase of a document that has none yet.
  if (std::getenv("BRAKKOR_TEST_PHASE") && phaseState == 0 && !phaseWorker.joinable()) StartPhaseMeasurement();
  NotifyChanged();
}

void BrakkorDocumentController::willNotifyModelUpdates()
{
  // Worker results are taken over only outside an edit cycle.
  if (IsHostEditingDocument()) return;
  CollectPhaseResults();
  CollectFinishedAnalyses();
}

kvara::AudioSource* BrakkorDocumentController::doCreateAudioSource(kvara::HostRef hostRef,
                                                                   const kvara::AudioSourceProperties& p)
{
  return new BrakkorAudioSource(*this, hostRef, p);
}

void BrakkorDocumentController::doUpdateAudioSourceContent(kvara::AudioSource* source, uint32_t scopeFlags)
{
  if (scopeFlags & kvara::kSignalUnchanged) return;
  BrakkorAudioSource* t = AsTrack(source);
  // Only marks the samples; they are reloaded at the end of the edit cycle or when sample access
  // is enabled again.
  t->samplesStale = true;
  if (DrumGroup* g = t->group.load()) {
    StopGroupAnalysis(g);
    g->state = 0;
  }
}

void BrakkorDocumentController::willEnableAudioSourceSamplesAccess(kvara::AudioSource* source, bool enable)
{
  if (!enable) StopGroupAnalysis(AsTrack(source)->group.load());
}

void BrakkorDocumentController::didEnableAudioSourceSamplesAccess(kvara::AudioSource* source, bool enable)
{
  // During an edit cycle didEndEditing does this same work for every track.
  if (!enable || IsHostEditingDocument()) return;
  BrakkorAudioSource* t = AsTrack(source);
  if (!t->group.load()) AssignTrackToGroup(t, 0);
  if (!t->samplesLoaded || t->samplesStale) LoadTrackSamples(t);
  UpdateGroupOffsets();
  ScheduleAnalyses();
  NotifyChanged();
}

void BrakkorDocumentController::willDestroyAudioSource(kvara::AudioSource* source)
{
  BrakkorAudioSource* t = AsTrack(source);
  // The phase worker and the group's worker are stopped before the track goes away, and the track
  // leaves its group with the gate closed. Remaining members are set to be analysed anew, as the
  // old hits included this track.
  if (IsPhaseTrack(t)) StopPhaseMeasurement();
  ClearSoloIf(t);
  if (DrumGroup* g = t->group.load()) {
    StopGroupAnalysis(g);
    InsideRenderGate([&] {
      std::erase(g->members, t);
      t->group.store(nullptr, std::memory_order_release);
    });
    if (!g->members.empty()) g->state = 0;
  }
  DropEmptyGroups();
}

bool BrakkorDocumentController::doIsAudioModificationPreservingAudioSourceSignal(kvara::AudioModification* m)
{
  BrakkorAudioSource* t = AsTrack(&m->GetAudioSource());
  // The order of the tests matters. Corrected samples differ from the source even under bypass,
  // and a solo on another target also rules out preservation, so both come before the bypass
  // check. Without bypass, a group with no hits preserves the signal only at output 0.
  if (t->useCorrected) return false;
  DrumGroup* g = t->group.load();
  const void* solo = soloTarget.load();
  if (solo && solo != g && solo != t) return false;
  if (!g || g->level.bypass || bypassAll.load() || t->bypassed.load()) return true;
  {
    std::lock_guard lock(g->hitMutex);
    if (!g->hits.empty()) return false;
  }
  return g->level.output == 0.0f;
}

void BrakkorDocumentController::willDestroyAudioModification(kvara::AudioModification* modification)
{
  for (BrakkorEditorView* view : editorViews)
    if (view->selectedModification == modification) view->selectedModification = nullptr;
}

kvara::PlaybackRenderer* BrakkorDocumentController::doCreatePlaybackRenderer()
{
  return new BrakkorPlaybackRenderer(*this);
}

kvara::EditorView* BrakkorDocumentController::doCreateEditorView()
{
  auto* view = new BrakkorEditorView(*this);
  editorViews.push_back(view);
  return view;
}

void BrakkorDocumentController::doDestroyEditorView(kvara::EditorView* view)
{
  // The view leaves the list before it is deleted, since NotifyChanged and
  // willDestroyAudioModification follow the pointers in it.
  std::erase(editorViews, static_cast<BrakkorEditorView*>(view));
  delete view;
}

}  // namespace brakkor
