/*
 * Owns the object tree a host builds for a document: audio sources hold modifications,
 * modifications hold playback regions, and region sequences, renderers and editor views stand
 * beside them. Host calls run inside Guard, and many first look the given pointer up in the owning
 * list, so that an unknown one is refused. The virtual hooks let a derived controller supply its
 * own objects or react to a change, while the lists are kept here. Content changes are only noted
 * when they happen and reach the host in NotifyModelUpdates; destroying an object withdraws its
 * pending notice.
 */
#include "kit/ara/AraDocument.h"

#include <algorithm>
#include <exception>

namespace kvara {

namespace {
// Compares addresses without following them, so an unknown or null pointer just gives false.
// Callers use the result as their check that the object was listed.
template <typename T>
bool Erase(std::vector<T*>& list, T* item)
{
  const auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Keeps one entry per object, so the host hears of it once per round. Flags of repeated notices
// are combined with AND, which leaves only bits present in all of them: 6 followed by 3 leaves 2.
template <typename T>
void AddNotice(std::vector<std::pair<T*, uint32_t>>& pending, T* item, uint32_t flags)
{
  for (auto& [existing, existingFlags] : pending)
    if (existing == item) {
      existingFlags &= flags;
      return;
    }
  pending.emplace_back(item, flags);
}

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item)
{
  return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

// Regions selected directly win outright. Otherwise the whole document is searched for regions
// lying on a selected sequence, and the result follows the order of sources, modifications and
// regions, not that of the selection. Regions without a sequence are skipped, and an empty
// selection gives an empty list.
std::vector<PlaybackRegion*> ViewSelection::EffectivePlaybackRegions(const DocumentController& controller) const
{
  if (!playbackRegions.empty()) return playbackRegions;
  std::vector<PlaybackRegion*> regions;
  for (AudioSource* source : controller.GetAudioSources())
    for (AudioModification* modification : source->GetAudioModifications())
      for (PlaybackRegion* region : modification->GetPlaybackRegions())
        if (region->GetRegionSequence() && Contains(regionSequences, region->GetRegionSequence()))
          regions.push_back(region);
  return regions;
}

AudioSource* RestoreObjectsFilter::Find(const std::string& persistentId) const
{
  const auto it = audioSourcesById.find(persistentId);
  return it == audioSourcesById.end() ? nullptr : it->second;
}

DocumentController::DocumentController(const HostInstance& host) : mHost(host) {}

// Views and renderers go first because they may refer to regions; then each branch is deleted from
// the regions upward, and the sequences go last because regions point to them. The willDestroy
// hooks are not called on this path: a derived class's part is already gone by now.
DocumentController::~DocumentController()
{
  for (EditorView* view : mEditorViews) delete view;
  for (PlaybackRenderer* renderer : mRenderers) delete renderer;
  for (AudioSource* source : mAudioSources) {
    for (AudioModification* modification : source->mModifications) {
      for (PlaybackRegion* region : modification->mRegions) delete region;
      delete modification;
    }
    delete source;
  }
  for (RegionSequence* sequence : mRegionSequences) delete sequence;
}

// Keeps exceptions from crossing into the host by turning them into the failed value. Nothing is
// rolled back, so the order of steps inside each call decides what remains after a throw. The
// failed value has the lambda's own return type, which is why lambdas returning pointers spell
// theirs out.
template <typename F>
auto DocumentController::Guard(F&& f, decltype(f()) failed) noexcept -> decltype(f())
{
  try {
    return f();
  } catch (...) {
    return failed;
  }
}

bool DocumentController::BeginEditing()
{
  return Guard([&] {
    if (mHostEditing) return false;
    willBeginEditing();
    // Set after the hook: if willBeginEditing throws, the document does not count as being edited
    // and the host can begin again.
    mHostEditing = true;
    return true;
  }, false);
}

bool DocumentController::EndEditing()
{
  return Guard([&] {
    if (!mHostEditing) return false;
    // Cleared before the hook, so the editing session is closed even if didEndEditing throws and
    // the host gets false.
    mHostEditing = false;
    didEndEditing();
    return true;
  }, false);
}

RegionSequence* DocumentController::CreateRegionSequence(HostRef hostRef, const std::string& name)
{
  return Guard([&]() -> RegionSequence* {
    mRegionSequences.push_back(new RegionSequence(*this, hostRef, name));
    return mRegionSequences.back();
  }, nullptr);
}

bool DocumentController::DestroyRegionSequence(RegionSequence* sequence)
{
  return Guard([&] {
    if (!Erase(mRegionSequences, sequence)) return false;
    for (AudioSource* source : mAudioSources)
      for (AudioModification* modification : source->mModifications)
        for (PlaybackRegion* region : modification->mRegions)
          if (region->GetRegionSequence() == sequence) return false;  // still in use: the host's fault
    delete sequence;
    return true;
  }, false);
}

AudioSource* DocumentController::CreateAudioSource(HostRef hostRef, const AudioSourceProperties& properties)
{
  return Guard([&]() -> AudioSource* {
    // Written as a negated comparison so that a NaN sample rate is refused too. A source of zero
    // samples is accepted.
    if (properties.sampleCount < 0 || properties.channelCount < 1 || !(properties.sampleRate > 0.0)) return nullptr;
    AudioSource* source = doCreateAudioSource(hostRef, properties);
    if (source) mAudioSources.push_back(source);
    return source;
  }, nullptr);
}

AudioSource* DocumentController::doCreateAudioSource(HostRef hostRef, const AudioSourceProperties& properties)
{
  return new AudioSource(*this, hostRef, properties);
}

bool DocumentController::UpdateAudioSourceContent(AudioSource* source, uint32_t scopeFlags)
{
  return Guard([&] {
    if (!Contains(mAudioSources, source)) return false;
    doUpdateAudioSourceContent(source, scopeFlags);
    return true;
  }, false);
}

bool DocumentController::EnableAudioSourceSamplesAccess(AudioSource* source, bool enable)
{
  return Guard([&] {
    if (!Contains(mAudioSources, source)) return false;
    // The first hook still sees the old access state and the second sees the new one. If the first
    // throws, the state stays as it was.
    willEnableAudioSourceSamplesAccess(source, enable);
    source->mSampleAccessEnabled = enable;
    didEnableAudioSourceSamplesAccess(source, enable);
    return true;
  }, false);
}

// Takes the region out of the renderers and the pending notices before deleting it, so neither
// keeps a dangling pointer. It leaves the modification's own list alone: the caller has either
// erased the entry already or is about to delete the modification.
void DocumentController::DestroyRegion(PlaybackRegion* region)
{
  for (PlaybackRenderer* renderer : mRenderers) Erase(renderer->mRegions, region);
  std::erase_if(mPendingRegions, [region](const auto& p) { return p.first == region; });
  delete region;
}

void DocumentController::DestroyModification(AudioModification* modification)
{
  // Called while the modification and its regions still exist, so an override can look at them.
  willDestroyAudioModification(modification);
  for (PlaybackRegion* region : modification->mRegions) DestroyRegion(region);
  std::erase_if(mPendingModifications, [modification](const auto& p) { return p.first == modification; });
  delete modification;
}

bool DocumentController::DestroyAudioSource(AudioSource* source)
{
  return Guard([&] {
    if (!Contains(mAudioSources, source)) return false;
    // Runs before anything changes: the source is still listed with its modifications, and a throw
    // here leaves the document as it was.
    willDestroyAudioSource(source);
    Erase(mAudioSources, source);
    // DestroyModification does not touch this list, so it can be walked while its objects are
    // deleted; the list is cleared afterwards because its pointers are then dead.
    for (AudioModification* modification : source->mModifications) DestroyModification(modification);
    source->mModifications.clear();
    delete source;
    return true;
  }, false);
}

AudioModification* DocumentController::CreateAudioModification(AudioSource* source, HostRef hostRef)
{
  return Guard([&]() -> AudioModification* {
    if (!Contains(mAudioSources, source)) return nullptr;
    AudioModification* modification = doCreateAudioModification(source, hostRef);
    // Linked here rather than in the hook, so an override of doCreateAudioModification only has to
    // build the object, or return null to refuse.
    if (modification) source->mModifications.push_back(modification);
    return modification;
  }, nullptr);
}

AudioModification* DocumentController::doCreateAudioModification(AudioSource* source, HostRef hostRef)
{
  return new AudioModification(*source, hostRef);
}

bool DocumentController::DestroyAudioModification(AudioModification* modification)
{
  return Guard([&] {
    // The modification itself is read to find its source, so apart from null the pointer must
    // refer to a live object.
    if (!modification || !Erase(modification->GetAudioSource().mModifications, modification)) return false;
    DestroyModification(modification);
    return true;
  }, false);
}

PlaybackRegion* DocumentController::CreatePlaybackRegion(AudioModification* modification, HostRef hostRef,
                                                         const PlaybackRegionProperties& properties)
{
  return Guard([&]() -> PlaybackRegion* {
    if (!modification || !Contains(modification->GetAudioSource().mModifications, modification)) return nullptr;
    // A region may have no sequence, but one that is given must belong to this document.
    if (properties.regionSequence && !Contains(mRegionSequences, properties.regionSequence)) return nullptr;
    auto* region = new PlaybackRegion(*modification, hostRef, properties);
    modification->mRegions.push_back(region);
    return region;
  }, nullptr);
}

bool DocumentController::DestroyPlaybackRegion(PlaybackRegion* region)
{
  return Guard([&] {
    if (!region || !Erase(region->GetAudioModification().mRegions, region)) return false;
    DestroyRegion(region);
    return true;
  }, false);
}

bool DocumentController::NotifyModelUpdates()
{
  return Guard([&] {
    // Runs before the lists are taken, so notices added by the hook still go out in this round.
    willNotifyModelUpdates();
    // The lists are moved out and emptied before the host is called, so a notice raised during
    // these calls waits for the next round instead of changing a list being walked. Without a
    // modelUpdates interface the notices are simply dropped.
    const auto modifications = std::move(mPendingModifications);
    const auto regions = std::move(mPendingRegions);
    mPendingModifications.clear();
    mPendingRegions.clear();
    if (mHost.modelUpdates) {
      for (const auto& [modification, flags] : modifications)
        mHost.modelUpdates->NotifyAudioModificationContentChanged(modification->GetHostRef(), flags);
      for (const auto& [region, flags] : regions)
        mHost.modelUpdates->NotifyPlaybackRegionContentChanged(region->GetHostRef(), flags);
    }
    return true;
  }, false);
}

void DocumentController::NotifyAudioModificationContentChanged(AudioModification* modification, uint32_t scopeFlags)
{
  AddNotice(mPendingModifications, modification, scopeFlags);
}

void DocumentController::NotifyPlaybackRegionContentChanged(PlaybackRegion* region, uint32_t scopeFlags)
{
  AddNotice(mPendingRegions, region, scopeFlags);
}

bool DocumentController::StoreObjectsToArchive(HostArchiveWriter* writer, const StoreObjectsFilter& filter)
{
  return Guard([&] { return writer && doStoreObjectsToArchive(writer, filter); }, false);
}

bool DocumentController::RestoreObjectsFromArchive(HostArchiveReader* reader, const RestoreObjectsFilter& filter)
{
  return Guard([&] { return reader && doRestoreObjectsFromArchive(reader, filter); }, false);
}

bool DocumentController::IsAudioModificationPreservingAudioSourceSignal(AudioModification* modification)
{
  return Guard([&] { return modification && doIsAudioModificationPreservingAudioSourceSignal(modification); }, false);
}

PlaybackRenderer* DocumentController::CreatePlaybackRenderer()
{
  return Guard([&]() -> PlaybackRenderer* {
    PlaybackRenderer* renderer = doCreatePlaybackRenderer();
    // Only listed renderers can be given regions or destroyed through this controller; a null from
    // the hook is passed on to the host unlisted.
    if (renderer) mRenderers.push_back(renderer);
    return renderer;
  }, nullptr);
}

PlaybackRenderer* DocumentController::doCreatePlaybackRenderer() { return new PlaybackRenderer(*this); }

bool DocumentController::DestroyPlaybackRenderer(PlaybackRenderer* renderer)
{
  return Guard([&] {
    if (!Erase(mRenderers, renderer)) return false;
    delete renderer;
    return true;
  }, false);
}

bool DocumentController::AddPlaybackRegionToRenderer(PlaybackRenderer* renderer, PlaybackRegion* region)
{
  return Guard([&] {
    // A region may be in a renderer only once, because removal erases just the first match and a
    // second entry would outlive the region.
    if (!Contains(mRenderers, renderer) || !region || Contains(renderer->mRegions, region)) return false;
    renderer->mRegions.push_back(region);
    return true;
  }, false);
}

bool DocumentController::RemovePlaybackRegionFromRenderer(PlaybackRenderer* renderer, PlaybackRegion* region)
{
  return Guard([&] { return Contains(mRenderers, renderer) && Erase(renderer->mRegions, region); }, false);
}

EditorView* DocumentController::CreateEditorView()
{
  return Guard([&]() -> EditorView* {
    EditorView* view = doCreateEditorView();
    if (view) mEditorViews.push_back(view);
    return view;
  }, nullptr);
}

EditorView* DocumentController::doCreateEditorView() { return new EditorView(*this); }

bool DocumentController::DestroyEditorView(EditorView* view)
{
  return Guard([&] {
    if (!Erase(mEditorViews, view)) return false;
    // The view has left the list by now, so the destructor will not delete it a second time; the
    // rest is up to the hook.
    doDestroyEditorView(view);
    return true;
  }, false);
}

bool DocumentController::NotifySelection(EditorView* view, const ViewSelection& selection)
{
  return Guard([&] {
    if (!Contains(mEditorViews, view)) return false;
    // Stored before the hook runs, so code that asks the view for its selection from there gets
    // the new one.
    view->mSelection = selection;
    view->doNotifySelection(selection);
    return true;
  }, false);
}

}  // namespace kvara
