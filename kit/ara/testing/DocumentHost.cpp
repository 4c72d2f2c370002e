/*
 * Plays the host for tests: it builds a document through a factory's controller and answers the
 * controller's calls from memory. The address of a heap-held HostTrack serves as the host
 * reference for all objects of that track, so reader lookup and recorded notices lead back to it.
 * Samples come from the track's vectors, archives go to a byte vector, and notices pile up until
 * TakeNotices.
 */
#include "kit/ara/testing/DocumentHost.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kvara::testhost {

bool MemoryArchive::WriteBytes(int64_t position, int64_t size, const uint8_t* data) noexcept
{
  if (failWrites || position < 0 || size < 0) return false;
  // Grows the archive but does not shrink it. A write past the end leaves zeros in the gap: 4
  // bytes at position 8 of an empty archive make it 12 long.
  if (bytes.size() < size_t(position + size)) bytes.resize(size_t(position + size));
  if (size > 0) std::memcpy(bytes.data() + position, data, size_t(size));
  return true;
}

bool MemoryArchive::ReadBytes(int64_t position, int64_t size, uint8_t* out) noexcept
{
  if (position < 0 || size < 0 || position + size > int64_t(bytes.size())) return false;
  if (size > 0) std::memcpy(out, bytes.data() + position, size_t(size));
  return true;
}

namespace {
class VectorReader final : public HostAudioReader {
public:
  explicit VectorReader(const HostTrack& track) : mTrack(track) {}
  bool ReadSamples(int64_t position, int64_t frames, float* const* channels) noexcept override
  {
    // Tests the end of the read: with a limit of 1000, 100 frames from 900 succeed and 100 frames
    // from 901 fail.
    if (mTrack.failReadAtBlock >= 0 && position + frames > mTrack.failReadAtBlock) return false;
    for (size_t c = 0; c < mTrack.channels.size(); ++c) {
      const std::vector<float>& data = mTrack.channels[c];
      // Frames past the end of a channel come out as silence and do not count as a failure.
      for (int64_t i = 0; i < frames; ++i)
        channels[c][i] = position + i < int64_t(data.size()) ? data[size_t(position + i)] : 0.0f;
    }
    return true;
  }

private:
  const HostTrack& mTrack;
};
}  // namespace

DocumentHost::DocumentHost(const FactoryRecord& factory) : mFactory(factory)
{
  const HostInstance host{this, this, this};
  mController = factory.createDocumentController(host);
  if (!mController) throw std::runtime_error("the factory made no document controller");
}

// The controller is destroyed in the destructor's body, while mTracks and mNotices still exist for
// any last calls back.
DocumentHost::~DocumentHost() { mFactory.destroyDocumentController(mController); }

void DocumentHost::AddTracks(std::vector<HostTrack>& tracks)
{
  DocumentController& dc = *mController;
  dc.BeginEditing();
  for (HostTrack& t : tracks) {
    // Each track has its own heap block, so its address stays valid as a host reference when
    // mTracks grows.
    auto& track = *mTracks.emplace_back(std::make_unique<HostTrack>(t));
    const int64_t length = track.channels.empty() ? 0 : int64_t(track.channels[0].size());
    track.sequence = track.name.empty() ? nullptr : dc.CreateRegionSequence(&track, track.name);
    track.source = dc.CreateAudioSource(&track, {track.sourceName, track.persistentId, length, track.sampleRate,
                                                 int32_t(track.channels.size())});
    track.modification = dc.CreateAudioModification(track.source, &track);
    const double seconds = double(length) / track.sampleRate;
    track.region = dc.CreatePlaybackRegion(track.modification, &track,
                                           {0.0, seconds, track.startInPlaybackTime, seconds, track.sequence});
    dc.EnableAudioSourceSamplesAccess(track.source, true);
    // Gives the caller the new object pointers; the caller's copy has another address and cannot
    // stand in as the host reference.
    t = track;
  }
  dc.EndEditing();
}

bool DocumentHost::Store(MemoryArchive& archive)
{
  StoreObjectsFilter filter;
  for (const auto& t : mTracks) filter.audioSources.push_back(t->source);
  return mController->StoreObjectsToArchive(&archive, filter);
}

bool DocumentHost::Restore(MemoryArchive& archive)
{
  RestoreObjectsFilter filter;
  for (const auto& t : mTracks) filter.audioSourcesById[t->persistentId] = t->source;
  mController->BeginEditing();
  // The result is kept rather than returned at once, so the edit cycle is closed after a failed
  // restore too.
  const bool ok = mController->RestoreObjectsFromArchive(&archive, filter);
  mController->EndEditing();
  return ok;
}

std::vector<Notice> DocumentHost::TakeNotices() { return std::exchange(mNotices, {}); }

HostAudioReader* DocumentHost::CreateAudioReader(HostRef audioSource) noexcept
{
  for (const auto& t : mTracks)
    if (t.get() == audioSource) return new VectorReader(*t);
  return nullptr;
}

void DocumentHost::DestroyAudioReader(HostAudioReader* reader) noexcept { delete reader; }

void DocumentHost::NotifyAudioModificationContentChanged(HostRef modification, uint32_t scopeFlags) noexcept
{
  mNotices.push_back({false, modification, scopeFlags});
}

void DocumentHost::NotifyPlaybackRegionContentChanged(HostRef region, uint32_t scopeFlags) noexcept
{
  mNotices.push_back({true, region, scopeFlags});
}

}  // namespace kvara::testhost
