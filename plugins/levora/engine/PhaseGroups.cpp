#include "PhaseGroups.h"

namespace levora {

bool IsDrumSource(int s) { return (s >= 2 && s <= 6) || (s >= 39 && s <= 42); }

PhaseGroup PhaseGroups::BuildDrumGroup(const Registry& registry, int slot)
{
  PhaseGroup group;
  if (!ValidSlot(slot) || !IsDrumSource(registry.slots[slot].source.load(std::memory_order_relaxed))) return group;
  std::vector<int32_t> overheads, drums;
  for (int32_t i : registry.UsedSlots()) {
    const InstanceSlot& s = registry.slots[i];
    const int src = s.source.load(std::memory_order_relaxed);
    if (s.isMaster.load(std::memory_order_relaxed) || IsBusSource(src)) continue;
    if (src == 6)
      overheads.push_back(i);
    else if (IsDrumSource(src))
      drums.push_back(i);
  }
  if (overheads.empty() || overheads.size() + drums.size() < 2) return group;
  group.name = "Drums";
  group.drums = true;
  for (size_t i = 0; i < overheads.size(); ++i) {
    group.members.push_back(overheads[i]);
    group.memberFlags.push_back(i > 0);
  }
  for (int32_t d : drums) {
    group.members.push_back(d);
    group.memberFlags.push_back(false);
  }
  return group;
}

}  // namespace levora
