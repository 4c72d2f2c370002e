#pragma once
// An in-memory host for tests: audio sources backed by vectors (readers can be told to fail), a memory archive,
// recorded content-change notices and playback requests, and helpers that build a document track by track.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/ara/AraFactory.h"

namespace kvara::testhost {

struct HostTrack {
  std::string name;        // region sequence name ("" for none)
  std::string sourceName;  // the audio source's own name
  std::string persistentId;
  double sampleRate = 48000.0;
  std::vector<std::vector<float>> channels;
  double startInPlaybackTime = 0.0;
  int failReadAtBlock = -1;  // the reader fails the read that starts at or after this frame; -1 never
  // Filled by the host:
  RegionSequence* sequence = nullptr;
  AudioSource* source = nullptr;
  AudioModification* modification = nullptr;
  PlaybackRegion* region = nullptr;
};

class MemoryArchive final : public HostArchiveWriter, public HostArchiveReader {
public:
  std::vector<uint8_t> bytes;
  bool failWrites = false;
  bool WriteBytes(int64_t position, int64_t size, const uint8_t* data) noexcept override;
  int64_t GetArchiveSize() noexcept override { return int64_t(bytes.size()); }
  bool ReadBytes(int64_t position, int64_t size, uint8_t* out) noexcept override;
};

struct Notice {
  bool region;  // else an audio modification
  HostRef object;
  uint32_t scopeFlags;
};

class DocumentHost final : HostAudioAccess, HostModelUpdates, HostPlaybackController {
public:
  explicit DocumentHost(const FactoryRecord& factory);
  ~DocumentHost() override;

  DocumentController& Controller() const { return *mController; }
  // Adds tracks inside one edit cycle (each: sequence, source, modification, one region over the whole source) and
  // enables their sample access.
  void AddTracks(std::vector<HostTrack>& tracks);
  HostTrack& Track(size_t i) { return *mTracks[i]; }
  size_t NumTracks() const { return mTracks.size(); }

  // Archive of the given tracks (all when empty); restore maps the tracks' persistent ids.
  bool Store(MemoryArchive& archive);
  bool Restore(MemoryArchive& archive);

  std::vector<Notice> TakeNotices();
  std::vector<double> seeks;
  int startRequests = 0, stopRequests = 0;

private:
  HostAudioReader* CreateAudioReader(HostRef audioSource) noexcept override;
  void DestroyAudioReader(HostAudioReader* reader) noexcept override;
  void NotifyAudioModificationContentChanged(HostRef modification, uint32_t scopeFlags) noexcept override;
  void NotifyPlaybackRegionContentChanged(HostRef region, uint32_t scopeFlags) noexcept override;
  void RequestStartPlayback() noexcept override { ++startRequests; }
  void RequestStopPlayback() noexcept override { ++stopRequests; }
  void RequestSetPlaybackPosition(double seconds) noexcept override { seeks.push_back(seconds); }

  const FactoryRecord& mFactory;
  DocumentController* mController = nullptr;
  std::vector<std::unique_ptr<HostTrack>> mTracks;
  std::vector<Notice> mNotices;
};

}  // namespace kvara::testhost
