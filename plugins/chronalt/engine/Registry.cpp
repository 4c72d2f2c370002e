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

InstanceRegistry& ProcessRegistry()
{
  static InstanceRegistry registry;
  return registry;
}

}  // namespace chronalt
