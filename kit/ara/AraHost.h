#pragma once
// What a document asks of its host: audio readers, archive access, content-change notices and, optionally, the
// transport. Our own in-process interfaces; every call is made on the host's main thread unless noted.
#include <cstdint>

namespace kvara {

// An opaque reference the host gives with each object it creates and gets back in its notices.
using HostRef = const void*;

// Content-update scope flags: each set bit says that kind of content stayed the same.
enum ContentScope : uint32_t {
  kSignalUnchanged = 1u << 0,
  kNotesUnchanged = 1u << 1,
  kTempoUnchanged = 1u << 2,
  kBarSignaturesUnchanged = 1u << 3,
  kTonalityUnchanged = 1u << 4,
  kOnlySignalChanged = kNotesUnchanged | kTempoUnchanged | kBarSignaturesUnchanged | kTonalityUnchanged,  // 30
};

class HostAudioReader {
public:
  virtual ~HostAudioReader() = default;
  // Reads `frames` 32-bit float frames from `position` into one buffer per channel; false when the host fails.
  virtual bool ReadSamples(int64_t position, int64_t frames, float* const* channels) noexcept = 0;
};

class HostAudioAccess {
public:
  virtual ~HostAudioAccess() = default;
  // A reader of the source's samples, or nullptr when the host cannot give one. Released with DestroyAudioReader.
  virtual HostAudioReader* CreateAudioReader(HostRef audioSource) noexcept = 0;
  virtual void DestroyAudioReader(HostAudioReader* reader) noexcept = 0;
};

class HostArchiveWriter {
public:
  virtual ~HostArchiveWriter() = default;
  virtual bool WriteBytes(int64_t position, int64_t size, const uint8_t* bytes) noexcept = 0;
};

class HostArchiveReader {
public:
  virtual ~HostArchiveReader() = default;
  virtual int64_t GetArchiveSize() noexcept = 0;
  virtual bool ReadBytes(int64_t position, int64_t size, uint8_t* out) noexcept = 0;
};

class HostModelUpdates {
public:
  virtual ~HostModelUpdates() = default;
  virtual void NotifyAudioModificationContentChanged(HostRef modification, uint32_t scopeFlags) noexcept = 0;
  virtual void NotifyPlaybackRegionContentChanged(HostRef region, uint32_t scopeFlags) noexcept = 0;
};

class HostPlaybackController {
public:
  virtual ~HostPlaybackController() = default;
  virtual void RequestStartPlayback() noexcept = 0;
  virtual void RequestStopPlayback() noexcept = 0;
  virtual void RequestSetPlaybackPosition(double seconds) noexcept = 0;
};

// The host's side of one document; the playback controller may be null.
struct HostInstance {
  HostAudioAccess* audioAccess = nullptr;
  HostModelUpdates* modelUpdates = nullptr;
  HostPlaybackController* playbackController = nullptr;
};

}  // namespace kvara
