/*
 * Keeps a document as a graph of raw pointers and references. A playback region refers up to its
 * audio modification, and that to its audio source; the lists leading back down are private and
 * open to DocumentController as a friend. A region's link to a region sequence sits in its
 * properties and may be null. Host calls go through the controller, which involves the product
 * through protected hooks, while content changes the product raises wait in two pending lists
 * until NotifyModelUpdates. Because parents are held by reference, a parent has to outlive its
 * children.
 */
#pragma once
// The plug-in side of a document: the object graph the host builds (region sequences, audio sources, audio
// modifications, playback regions), renderers and editor views, and the document controller whose hooks a product
// overrides. Host calls enter through DocumentController's public operations; no exception leaves them.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/ara/AraHost.h"

namespace kvara {

class AudioModification;
class DocumentController;
class PlaybackRegion;

// Samples of a time in seconds at a rate: floor(time · rate + 0.5).
inline int64_t SamplesForTime(double seconds, double rate) { return int64_t(std::floor(seconds * rate + 0.5)); }

// Holds no list of its regions: membership is the regionSequence pointer in a region's properties,
// so deleting a sequence that a region still names leaves that pointer dangling.
class RegionSequence {
public:
  RegionSequence(DocumentController& controller, HostRef hostRef, std::string name)
      : mController(controller), mHostRef(hostRef), mName(std::move(name))
  {
  }
  virtual ~RegionSequence() = default;
  const std::string& GetName() const { return mName; }
  void SetName(std::string name) { mName = std::move(name); }
  HostRef GetHostRef() const { return mHostRef; }
  DocumentController& GetDocumentController() const { return mController; }

private:
  DocumentController& mController;
  HostRef mHostRef;
  std::string mName;
};

// Can be filled by position with braces, so field order matters: name and persistentId are both
// strings, and swapping them here would still compile.
struct AudioSourceProperties {
  std::string name;
  std::string persistentId;
  int64_t sampleCount = 0;
  double sampleRate = 48000.0;
  int32_t channelCount = 1;
};

class AudioSource {
public:
  // Registers nothing with the controller. A source starts with sample access off and no
  // modifications, and only the controller, as a friend, can change either.
  AudioSource(DocumentController& controller, HostRef hostRef, AudioSourceProperties properties)
      : mController(controller), mHostRef(hostRef), mProperties(std::move(properties))
  {
  }
  virtual ~AudioSource() = default;
  const std::string& GetName() const { return mProperties.name; }
  const std::string& GetPersistentId() const { return mProperties.persistentId; }
  int64_t GetSampleCount() const { return mProperties.sampleCount; }
  double GetSampleRate() const { return mProperties.sampleRate; }
  int32_t GetChannelCount() const { return mProperties.channelCount; }
  bool IsSampleAccessEnabled() const { return mSampleAccessEnabled; }
  HostRef GetHostRef() const { return mHostRef; }
  DocumentController& GetDocumentController() const { return mController; }
  const std::vector<AudioModification*>& GetAudioModifications() const { return mModifications; }

private:
  friend class DocumentController;
  DocumentController& mController;
  HostRef mHostRef;
  AudioSourceProperties mProperties;
  bool mSampleAccessEnabled = false;
  std::vector<AudioModification*> mModifications;
};

class AudioModification {
public:
  AudioModification(AudioSource& source, HostRef hostRef) : mSource(source), mHostRef(hostRef) {}
  virtual ~AudioModification() = default;
  AudioSource& GetAudioSource() const { return mSource; }
  HostRef GetHostRef() const { return mHostRef; }
  const std::vector<PlaybackRegion*>& GetPlaybackRegions() const { return mRegions; }

private:
  friend class DocumentController;
  AudioSource& mSource;
  HostRef mHostRef;
  std::vector<PlaybackRegion*> mRegions;
};

// Times in seconds: where the region starts in its modification, how long it lasts there and where it plays.
struct PlaybackRegionProperties {
  double startInModificationTime = 0.0;
  double durationInModificationTime = 0.0;
  double startInPlaybackTime = 0.0;
  double durationInPlaybackTime = 0.0;
  // Null means the region lies on no sequence, so callers of GetRegionSequence have to check.
  RegionSequence* regionSequence = nullptr;
};

// Playback positions are converted at a rate the caller passes, modification positions at the
// source's own rate, so sample values from the two sides share a scale only when those rates
// match.
class PlaybackRegion {
public:
  PlaybackRegion(AudioModification& modification, HostRef hostRef, PlaybackRegionProperties properties)
      : mModification(modification), mHostRef(hostRef), mProperties(properties)
  {
  }
  virtual ~PlaybackRegion() = default;
  AudioModification& GetAudioModification() const { return mModification; }
  RegionSequence* GetRegionSequence() const { return mProperties.regionSequence; }
  HostRef GetHostRef() const { return mHostRef; }
  const PlaybackRegionProperties& GetProperties() const { return mProperties; }
  double SampleRate() const { return mModification.GetAudioSource().GetSampleRate(); }
  // Halves round upward on both sides of zero: at rate 10, 0.25 s gives floor(3.0) = 3 and -0.25 s
  // gives floor(-2.0) = -2.
  int64_t GetStartInPlaybackSamples(double rate) const { return SamplesForTime(mProperties.startInPlaybackTime, rate); }
  int64_t GetEndInPlaybackSamples(double rate) const
  {
    // Adds the seconds first and rounds once. At rate 10, a start of 0.14 and a duration of 0.14
    // give 2.8, so sample 3; rounding each part would give 1 + 1 = 2 and open a gap before a
    // region that starts at 0.28.
    return SamplesForTime(mProperties.startInPlaybackTime + mProperties.durationInPlaybackTime, rate);
  }
  int64_t GetStartInModificationSamples() const
  {
    return SamplesForTime(mProperties.startInModificationTime, SampleRate());
  }
  int64_t GetEndInModificationSamples() const
  {
    // Not clamped to the source: a start of 0.5 s and a duration of 2.0 s at 44100 give 110250
    // even when GetSampleCount() is smaller, so code that reads samples up to here must bound it.
    return SamplesForTime(mProperties.startInModificationTime + mProperties.durationInModificationTime, SampleRate());
  }

private:
  AudioModification& mModification;
  HostRef mHostRef;
  PlaybackRegionProperties mProperties;
};

// Renders the playback regions the host assigns to it. The region list changes only while the renderer does not
// render (the host's duty).
class PlaybackRenderer {
public:
  explicit PlaybackRenderer(DocumentController& controller) : mController(controller) {}
  virtual ~PlaybackRenderer() = default;
  DocumentController& GetDocumentController() const { return mController; }
  const std::vector<PlaybackRegion*>& GetPlaybackRegions() const { return mRegions; }

private:
  friend class DocumentController;
  DocumentController& mController;
  // Neither owned nor locked. Rendering may walk this vector at the moment of a change, hence the
  // rule that the list stays fixed meanwhile; a region must also leave the list before it is
  // deleted.
  std::vector<PlaybackRegion*> mRegions;
};

struct ViewSelection {
  std::vector<PlaybackRegion*> playbackRegions;
  std::vector<RegionSequence*> regionSequences;
  // The regions a selection stands for: the explicit ones, else every region on the selected sequences.
  std::vector<PlaybackRegion*> EffectivePlaybackRegions(const DocumentController& controller) const;
};

class EditorView {
public:
  explicit EditorView(DocumentController& controller) : mController(controller) {}
  virtual ~EditorView() = default;
  DocumentController& GetDocumentController() const { return mController; }
  const ViewSelection& GetViewSelection() const { return mSelection; }
  bool IsEditorOpen() const { return mEditorOpen; }
  void SetEditorOpenState(bool open) { mEditorOpen = open; }
  virtual void doNotifySelection(const ViewSelection& selection) { (void)selection; }

private:
  friend class DocumentController;
  DocumentController& mController;
  // Does not own what it points to, so a destroyed region or sequence has to be taken out here, or
  // GetViewSelection hands out a dangling pointer.
  ViewSelection mSelection;
  bool mEditorOpen = false;
};

// The store filter names the sources to store; the restore filter maps archived persistent ids to sources.
struct StoreObjectsFilter {
  std::vector<AudioSource*> audioSources;
};
struct RestoreObjectsFilter {
  std::map<std::string, AudioSource*> audioSourcesById;
  AudioSource* Find(const std::string& persistentId) const;
};

class DocumentController {
public:
  explicit DocumentController(const HostInstance& host);
  virtual ~DocumentController();
  // Sources, sequences, renderers and views keep a reference to this very controller, so a copy
  // would list objects that point back to the original.
  DocumentController(const DocumentController&) = delete;
  DocumentController& operator=(const DocumentController&) = delete;

  // ---- Host to document (main thread). Failures (including a product's exception) give false or nullptr. ------
  bool BeginEditing();
  bool EndEditing();
  RegionSequence* CreateRegionSequence(HostRef hostRef, const std::string& name);
  bool DestroyRegionSequence(RegionSequence* sequence);
  AudioSource* CreateAudioSource(HostRef hostRef, const AudioSourceProperties& properties);
  // Set bits say what stayed the same, so 0 means everything may have changed, and
  // kOnlySignalChanged (2 + 4 + 8 + 16 = 30) leaves just the signal bit clear.
  bool UpdateAudioSourceContent(AudioSource* source, uint32_t scopeFlags);
  bool EnableAudioSourceSamplesAccess(AudioSource* source, bool enable);
  bool DestroyAudioSource(AudioSource* source);
  AudioModification* CreateAudioModification(AudioSource* source, HostRef hostRef);
  bool DestroyAudioModification(AudioModification* modification);
  PlaybackRegion* CreatePlaybackRegion(AudioModification* modification, HostRef hostRef,
                                       const PlaybackRegionProperties& properties);
  bool DestroyPlaybackRegion(PlaybackRegion* region);
  // Runs the product's update hook, then sends the content-change notices gathered since the last call.
  bool NotifyModelUpdates();
  bool StoreObjectsToArchive(HostArchiveWriter* writer, const StoreObjectsFilter& filter);
  bool RestoreObjectsFromArchive(HostArchiveReader* reader, const RestoreObjectsFilter& filter);
  bool IsAudioModificationPreservingAudioSourceSignal(AudioModification* modification);
  PlaybackRenderer* CreatePlaybackRenderer();
  bool DestroyPlaybackRenderer(PlaybackRenderer* renderer);
  // Not while the renderer renders.
  bool AddPlaybackRegionToRenderer(PlaybackRenderer* renderer, PlaybackRegion* region);
  bool RemovePlaybackRegionFromRenderer(PlaybackRenderer* renderer, PlaybackRegion* region);
  EditorView* CreateEditorView();
  bool DestroyEditorView(EditorView* view);
  bool NotifySelection(EditorView* view, const ViewSelection& selection);

  // ---- For the product ----------------------------------------------------------------------------------------
  const std::vector<AudioSource*>& GetAudioSources() const { return mAudioSources; }
  const std::vector<RegionSequence*>& GetRegionSequences() const { return mRegionSequences; }
  const std::vector<PlaybackRenderer*>& GetPlaybackRenderers() const { return mRenderers; }
  bool IsHostEditingDocument() const { return mHostEditing; }
  const HostInstance& GetHostInstance() const { return mHost; }
  // Gathered and sent at the host's next model-update call.
  void NotifyAudioModificationContentChanged(AudioModification* modification, uint32_t scopeFlags);
  void NotifyPlaybackRegionContentChanged(PlaybackRegion* region, uint32_t scopeFlags);

protected:
  // ---- Hooks ---------------------------------------------------------------------------------------------------
  virtual void willBeginEditing() {}
  virtual void didEndEditing() {}
  virtual void willNotifyModelUpdates() {}
  virtual bool doRestoreObjectsFromArchive(HostArchiveReader* reader, const RestoreObjectsFilter& filter) = 0;
  virtual bool doStoreObjectsToArchive(HostArchiveWriter* writer, const StoreObjectsFilter& filter) = 0;
  virtual AudioSource* doCreateAudioSource(HostRef hostRef, const AudioSourceProperties& properties);
  virtual void doUpdateAudioSourceContent(AudioSource* source, uint32_t scopeFlags) { (void)source; (void)scopeFlags; }
  virtual void willEnableAudioSourceSamplesAccess(AudioSource* source, bool enable) { (void)source; (void)enable; }
  virtual void didEnableAudioSourceSamplesAccess(AudioSource* source, bool enable) { (void)source; (void)enable; }
  virtual void willDestroyAudioSource(AudioSource* source) { (void)source; }
  virtual AudioModification* doCreateAudioModification(AudioSource* source, HostRef hostRef);
  virtual bool doIsAudioModificationPreservingAudioSourceSignal(AudioModification* modification)
  {
    (void)modification;
    return false;
  }
  virtual void willDestroyAudioModification(AudioModification* modification) { (void)modification; }
  virtual PlaybackRenderer* doCreatePlaybackRenderer();
  virtual EditorView* doCreateEditorView();
  // Counterpart of doCreateEditorView: a product whose views are not made with new, or are owned
  // elsewhere, must override this so that they are not deleted here.
  virtual void doDestroyEditorView(EditorView* view) { delete view; }

private:
  // The type of the failure value is decltype(f()), which is not deduced from the argument, so a
  // callable returning a pointer can be paired with a plain nullptr. The callable must return
  // something, as a void parameter would not compile. Because this is noexcept, an exception that
  // got past it would end the program through std::terminate.
  template <typename F>
  auto Guard(F&& f, decltype(f()) failed) noexcept -> decltype(f());
  void DestroyRegion(PlaybackRegion* region);
  void DestroyModification(AudioModification* modification);

  // A copy of the struct but not of the interfaces behind it; those must live as long as the
  // controller may call them.
  HostInstance mHost;
  bool mHostEditing = false;
  std::vector<RegionSequence*> mRegionSequences;
  std::vector<AudioSource*> mAudioSources;
  std::vector<PlaybackRenderer*> mRenderers;
  std::vector<EditorView*> mEditorViews;
  // Content-change notices in the order first raised; a repeat keeps only the scopes both say are unchanged.
  std::vector<std::pair<AudioModification*, uint32_t>> mPendingModifications;
  // Repeats combine with a bitwise and: 30 (only the signal changed) followed by 1 (signal
  // unchanged) gives 0, so every scope counts as possibly changed. Entries are raw pointers, so a
  // destroyed region must leave the list before the next send.
  std::vector<std::pair<PlaybackRegion*, uint32_t>> mPendingRegions;
};

}  // namespace kvara
