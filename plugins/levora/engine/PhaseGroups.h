#pragma once
// Which tracks of a session are aligned together: the drum microphones around the overheads.
#include <cstdint>
#include <string>
#include <vector>

#include "Registry.h"

namespace levora {

struct PhaseGroup {
  std::vector<int32_t> members;  // the reference first
  std::string name;
  bool drums = false;
  std::vector<bool> memberFlags;  // set for the second and later overheads
};

bool IsDrumSource(int source);

namespace PhaseGroups {
// The "Drums" group of a slot with a drum source: the overheads first, then the other drum tracks; empty without an
// overhead track or with fewer than two tracks in all.
PhaseGroup BuildDrumGroup(const Registry& registry, int slot);
}  // namespace PhaseGroups

}  // namespace levora
