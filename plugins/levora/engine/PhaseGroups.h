#pragma once
// Which tracks of a session are aligned together: the drum microphones around the overheads, else the microphones
// of one source.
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

// The kMicPairs row whose first or second microphone is the source; nullptr for none.
const int32_t* FindSourcePair(int source);

namespace PhaseGroups {
// The slot's group: the drum group, else the family of its microphones (same pair, the bass sources, or names with
// one stem), the close microphone as reference; empty for the Master, a bus, a free slot or a track alone.
PhaseGroup Build(Registry& registry, int slot);
// The "Drums" group of a slot with a drum source: the overheads first, then the other drum tracks; empty without an
// overhead track or with fewer than two tracks in all.
PhaseGroup BuildDrumGroup(const Registry& registry, int slot);
}  // namespace PhaseGroups

}  // namespace levora
