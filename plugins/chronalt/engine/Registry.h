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

  // Steady-clock microseconds of the last activity seen by any instance; -1 for none. The audio thread stores,
  // the idle tick loads, both without a lock.
  std::atomic<int64_t> lastTransportMicros{-1};
  std::atomic<int64_t> lastAudioMicros{-1};

private:
  mutable std::mutex mMutex;
  std::vector<const Chronalt*> mInstances;
};

InstanceRegistry& ProcessRegistry();

}  // namespace chronalt
