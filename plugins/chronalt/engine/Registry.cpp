/*
 * Keeps the instances in order of arrival under a mutex, and the runs of activity in atomics
 * beside it. Stamp either extends the current run or moves it into the previous-run fields, and
 * Read sorts out a view that mixes two runs.
 */
#include "Registry.h"

#include <algorithm>

namespace chronalt {

void InstanceRegistry::Add(const Chronalt* instance)
{
  std::lock_guard lock(mMutex);
  mInstances.push_back(instance);
}

void InstanceRegistry::Remove(const Chronalt* instance)
{
  std::lock_guard lock(mMutex);
  // When the front entry goes, the next oldest instance becomes the first without further
  // bookkeeping.
  std::erase(mInstances, instance);
}

bool InstanceRegistry::IsFirst(const Chronalt* instance) const
{
  std::lock_guard lock(mMutex);
  return !mInstances.empty() && mInstances.front() == instance;
}

size_t InstanceRegistry::Count() const
{
  std::lock_guard lock(mMutex);
  return mInstances.size();
}

void InstanceRegistry::Activity::Stamp(int64_t now, int64_t gapMicros)
{
  const int64_t previous = last.load(std::memory_order_relaxed);
  // With a gap of 300000000, stamps at 50000000 and 400000000 belong to two runs; a distance of
  // exactly the gap still continues the run.
  if (previous < 0 || now - previous > gapMicros) {
    previousRunStart.store(runStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
    previousRunEnd.store(previous, std::memory_order_relaxed);
    runStart.store(now, std::memory_order_relaxed);
  }
  // Released after the run's fields: a reader that sees this stamp sees them too.
  last.store(now, std::memory_order_release);
}

InstanceRegistry::Activity::Seen InstanceRegistry::Activity::Read() const
{
  Seen s;
  s.last = last.load(std::memory_order_acquire);
  const int64_t start = runStart.load(std::memory_order_relaxed);
  s.runStart = start < 0 || start > s.last ? s.last : start;
  s.previousRunStart = previousRunStart.load(std::memory_order_relaxed);
  s.previousRunEnd = previousRunEnd.load(std::memory_order_relaxed);
  // A previous run must end before the current one starts. Fields that break this were read
  // halfway through a Stamp, so both are dropped.
  if (s.previousRunEnd >= s.runStart || s.previousRunStart > s.previousRunEnd) s.previousRunStart = s.previousRunEnd = -1;
  return s;
}

void InstanceRegistry::Activity::Clear()
{
  last.store(-1);
  runStart.store(-1);
  previousRunStart.store(-1);
  previousRunEnd.store(-1);
}

InstanceRegistry& ProcessRegistry()
{
  static InstanceRegistry registry;
  return registry;
}

}  // namespace chronalt
