/*
 * Decides which tracks are measured against each other and which one is the reference. A drum slot
 * is tried as part of the whole kit first; if that gives no group, tracks are matched by source
 * and name. Both ways leave out the Master and buses, and both put the reference at the front of
 * the member list, which the phase learn relies on.
 */
#include "PhaseGroups.h"

#include <algorithm>

#include "TrackNames.h"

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
  // Two overheads without any other drum are enough; drums without an overhead are not.
  if (overheads.empty() || overheads.size() + drums.size() < 2) return group;
  group.name = "Drums";
  group.drums = true;
  for (size_t i = 0; i < overheads.size(); ++i) {
    group.members.push_back(overheads[i]);
    // The flags run parallel to the members. The first overhead is the reference and stays
    // unflagged.
    group.memberFlags.push_back(i > 0);
  }
  for (int32_t d : drums) {
    group.members.push_back(d);
    group.memberFlags.push_back(false);
  }
  return group;
}

const int32_t* FindSourcePair(int source)
{
  for (const auto& pair : kMicPairs)
    if (pair[1] == source || pair[2] == source) return pair;
  return nullptr;
}

// Leaves memberFlags empty for a group that is not drums, so callers must size it before indexing.
PhaseGroup PhaseGroups::Build(Registry& registry, int slot)
{
  PhaseGroup group;
  if (!ValidSlot(slot)) return group;
  const InstanceSlot& own = registry.slots[slot];
  if (!own.inUse.load() || own.isMaster.load() || IsBusSource(own.source.load())) return group;
  group = BuildDrumGroup(registry, slot);
  if (!group.members.empty()) return group;

  // These lists share one index, and so do the families computed from them; slot numbers need
  // translating through slots.
  std::vector<int32_t> slots, sources;
  std::vector<std::string> names;
  for (int32_t i : registry.UsedSlots()) {
    const InstanceSlot& s = registry.slots[i];
    if (s.isMaster.load() || IsBusSource(s.source.load())) continue;
    slots.push_back(i);
    sources.push_back(s.source.load());
    names.push_back(registry.InstanceName(i));
  }
  const std::vector<int32_t> families = GroupSimilarTrackNames(names, sources);
  const auto at = std::find(slots.begin(), slots.end(), slot);
  // The used slots are read after the check above, so the slot may be gone by now.
  if (at == slots.end()) return group;
  const int32_t family = families[size_t(at - slots.begin())];
  if (family <= 0) return group;
  std::vector<size_t> members;
  for (size_t i = 0; i < slots.size(); ++i)
    if (families[i] == family) members.push_back(i);
  if (members.size() < 2) return group;

  // Reference by priority: the first member with one of these sources, else the first whose name
  // marks a close microphone, else the first member.
  size_t ref = members.front();
  bool found = false;
  for (size_t m : members)
    if (sources[m] == 37 || sources[m] == 39 || sources[m] == 41) {
      ref = m;
      found = true;
      break;
    }
  if (!found)
    for (size_t m : members)
      if (NameMarksCloseMic(names[m])) {
        ref = m;
        break;
      }
  group.members.push_back(slots[ref]);
  for (size_t m : members)
    if (m != ref) group.members.push_back(slots[m]);

  const int refSource = sources[ref];
  if (const int32_t* pair = FindSourcePair(refSource)) {
    group.name = pair[0] == 2 ? "Kick" : pair[0] == 3 ? "Snare" : "Bass";
  } else if (refSource == 9) {
    group.name = "Bass";
  } else {
    std::string stem = ParseTrackName(names[ref]).stem;
    bool start = true;
    // Capitalises each word, "lead vox" to "Lead Vox"; bytes outside a to z stay as they are.
    for (char& c : stem) {
      if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      start = c == ' ';
    }
    group.name = stem.empty() ? names[ref] : stem;
  }
  return group;
}

}  // namespace levora
