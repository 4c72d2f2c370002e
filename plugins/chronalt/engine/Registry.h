#pragma once
// The process-wide list of live tracker instances and the activity stamps every instance writes: audio or
// transport seen on any track keeps the one counting instance (the first in the list) active.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class Chronalt;

namespace chronalt {

class InstanceRegistry {
public:
  void Add(const Chronalt* instance);
  void Remove(const Chronalt* instance);
  bool IsFirst(const Chronalt* instance) const;
  size_t Count() const;

  // One kind of activity seen by any instance, in steady-clock microseconds (-1 for none): its last stamp and the
  // first stamp of the run it belongs to, so a tick that comes late still bills the run from its start. The audio
  // thread stores, the idle tick loads, both without a lock.
  struct Activity {
    std::atomic<int64_t> last{-1};
    std::atomic<int64_t> runStart{-1};
    std::atomic<int64_t> previousRunStart{-1};  // the run before this one
    std::atomic<int64_t> previousRunEnd{-1};
    // A stamp more than gapMicros after the last one starts a new run.
    void Stamp(int64_t now, int64_t gapMicros);
    struct Seen {
      int64_t last = -1, runStart = -1, previousRunStart = -1, previousRunEnd = -1;
    };
    // A start written by a newer run than the stamp read comes back as the stamp itself.
    Seen Read() const;
    void Clear();
  };
  Activity transport;
  Activity audio;
  // The counting instance's idle pause: a pause in activity up to it keeps a run going, as it keeps a segment open.
  std::atomic<int64_t> runGapMicros{300000000};

private:
  mutable std::mutex mMutex;
  std::vector<const Chronalt*> mInstances;
};

InstanceRegistry& ProcessRegistry();

}  // namespace chronalt
