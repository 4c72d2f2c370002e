#pragma once
// The block between the audio thread and the analysis: a lock-free single-producer ring of captured frames, the
// worker thread that measures them, and the published results (snapshot and loudness history) under two mutexes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Snapshot.h"

struct CaptureFrame {
  float samples[12] = {};
  float sampleRate = 48000.0f;
  uint32_t generation = 0;
  uint8_t channelCount = 2;
};

// The loudness history thinned for a graph: one point per group of ticks, the oldest first.
struct DecimatedHistory {
  std::vector<float> maxMomentary, meanShortTerm;
  std::vector<float> age;  // seconds before the newest value
  double span = 0.0;       // seconds covered
};

struct LoudnessHistory {
  static constexpr size_t kCapacity = 72000;  // two hours at ten values per second
  // The newest seconds (all when 0 or less) in at most points groups, aligned to absolute ticks so that the
  // points do not shimmer as the history grows.
  DecimatedHistory Decimate(double seconds, size_t points) const;
  std::vector<float> momentary, shortTerm;
  uint64_t ringPos = 0;
  uint64_t tickCount = 0;
  float maxMomentary = -200.0f;
  float maxShortTerm = -200.0f;
};

class AnalysisWorker;

class alignas(64) AnalysisState {
public:
  static constexpr uint64_t kRingSize = 65536;

  // startWorker false leaves the worker to the caller's RunPasses (tests drive the passes themselves).
  explicit AnalysisState(bool startWorker = true);
  ~AnalysisState();
  AnalysisState(const AnalysisState&) = delete;
  AnalysisState& operator=(const AnalysisState&) = delete;

  // Audio thread: count frames into the ring, fill(slot, i) writing each one's samples, rate and channel count (the
  // generation is set here), or counted as lost. Never blocks or allocates; the worker sees the frames at the end.
  // A full ring loses frames until the worker has emptied half of it, and the frames after such a gap start a new
  // measurement: taking a frame whenever the worker has freed a slot would restart the measurement at every frame
  // taken, and an overloaded worker would never finish an analysis again.
  template <typename Fill>
  void PushFrames(size_t count, Fill fill)
  {
    uint64_t w = writeIndex.load(std::memory_order_relaxed);
    auto used = [&] { return (w + kRingSize - readIndex.load(std::memory_order_acquire)) % kRingSize; };
    uint64_t inRing = used();
    for (size_t i = 0; i < count; ++i) {
      auto full = [&] { return inRing + 1 == kRingSize || (losingFrames && inRing > kRingSize / 2); };
      if (full() && (inRing = used(), full())) {  // the worker may have made room since
        if (!losingFrames) generation.fetch_add(1, std::memory_order_relaxed);
        losingFrames = true;
        droppedSamples.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      losingFrames = false;
      CaptureFrame& slot = ring[w];
      fill(slot, i);
      slot.generation = generation.load(std::memory_order_relaxed);
      w = (w + 1) % kRingSize;
      ++inRing;
    }
    writeIndex.store(w, std::memory_order_release);
  }
  void Push(const CaptureFrame& frame)
  {
    PushFrames(1, [&](CaptureFrame& slot, size_t) { slot = frame; });
  }

  // Any thread: every measurement starts anew.
  void RequestRestart()
  {
    droppedSamples.store(0, std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_relaxed);
  }
  void SetRequestedFftSize(uint64_t n) { requestedFftSize.store(n, std::memory_order_relaxed); }
  void SetStereoSource(int32_t source) { stereoSource.store(source, std::memory_order_relaxed); }
  uint64_t RequestedFftSize() const { return requestedFftSize.load(std::memory_order_relaxed); }
  int32_t StereoSource() const { return stereoSource.load(std::memory_order_relaxed); }

  // A copy of the whole snapshot; it also tells the worker that someone watches (see Watched).
  spectrum::Snapshot CopySnapshot() const;
  // The same into a snapshot kept by the caller, whose storage is used again: the editor copies one at every tick.
  void CopySnapshot(spectrum::Snapshot& into) const;
  // True while the whole snapshot was copied within the last kWatchedPublications publications (about 1.4 s at
  // 48 kHz): an open editor or a remote display. Without a watcher the worker spares the spectra (AnalysisWorker).
  static constexpr uint64_t kWatchedPublications = 256;
  bool Watched() const
  {
    return publishCount.load(std::memory_order_relaxed) - lastWholeCopy.load(std::memory_order_relaxed) <=
           kWatchedPublications;
  }
  LoudnessHistory CopyHistory() const;
  // Only the level fields of the published snapshot, for frames that show nothing else.
  void CopyLevels(spectrum::Snapshot& into) const;
  // Decimates the history under its mutex; the maxima come from the same moment.
  DecimatedHistory DecimateHistory(double seconds, size_t points, float& maxMomentary, float& maxShortTerm) const;
  uint64_t PublishCount() const { return publishCount.load(std::memory_order_acquire); }
  uint64_t DroppedSamples() const { return droppedSamples.load(std::memory_order_relaxed); }
  uint32_t Generation() const { return generation.load(std::memory_order_relaxed); }
  // Frames waiting in the ring.
  uint64_t Pending() const
  {
    const uint64_t w = writeIndex.load(std::memory_order_acquire), r = readIndex.load(std::memory_order_acquire);
    return (w + kRingSize - r) % kRingSize;
  }

  // Without a worker thread: runs worker passes until the ring is empty, then flushes the pending block. False
  // once the worker has failed.
  bool RunPasses();

private:
  friend class AnalysisWorker;
  void Run();

  CaptureFrame ring[kRingSize];
  std::atomic<uint64_t> writeIndex{0};
  bool losingFrames = false;  // audio thread only
  alignas(64) std::atomic<uint64_t> readIndex{0};
  alignas(64) std::atomic<bool> stopRequested{false};
  std::atomic<uint32_t> generation{1};
  std::atomic<uint64_t> droppedSamples{0};
  std::atomic<uint64_t> requestedFftSize{4096};
  std::atomic<int32_t> stereoSource{0};
  mutable std::mutex snapshotMutex;
  spectrum::Snapshot snapshot;
  mutable std::mutex historyMutex;
  LoudnessHistory history;
  std::atomic<uint64_t> publishCount{0};
  mutable std::atomic<uint64_t> lastWholeCopy{0};  // publishCount at the last CopySnapshot
  // The worker rests on it between drains; the owner's stop and a watcher's first copy end the rest early.
  mutable std::mutex wakeMutex;
  mutable std::condition_variable wake;
  std::unique_ptr<AnalysisWorker> manualWorker;  // only without a thread
  std::thread worker;
};
