#pragma once
// Where tracks mask each other: shared bands of their spectra against the pink reference, the UNMASK band an overlap
// turns into, and the smooth curve through 28 band levels.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Eq.h"
#include "Registry.h"

namespace levora {

using BandSpectrum = std::array<float, 28>;

struct Overlap {
  int64_t other = 0;  // index of the other spectrum
  int32_t sharedBands = 0;
  int32_t firstBand = 0;
  int32_t lastBand = 0;
};

// The view model's overlap entry as the suggestion reads it.
struct OverlapEntry {
  int32_t slot = -1;
  bool header = false;
  float lowHz = 0.0f;
  float highHz = 0.0f;
};

namespace BandSpectra {
// Per spectrum, the share of its present bands that another track (not of its family) also occupies.
std::vector<float> OverlapShare(const std::vector<BandSpectrum>& spectra, const std::vector<int32_t>* groups);
// The own spectrum's overlaps with every other one, most shared bands first.
std::vector<Overlap> FindOverlaps(const std::vector<BandSpectrum>& spectra, size_t own,
                                  const std::vector<int32_t>* groups);
}  // namespace BandSpectra

namespace eq {
using ApplyState = std::function<void(int slot, const State& state)>;
// Gives the entry's track a dynamic band keyed by the track in view in the shared range, or takes it away again;
// the reverse band, if any, goes. States are applied through `apply` (the own slot through its engine, another
// through the registry).
void AddUnmaskBandForOverlap(Registry& registry, int viewSlot, const State& viewState, const OverlapEntry& entry,
                             const ApplyState& apply);
}  // namespace eq

float InterpolateBandCurve(const float levels[28], float frequencyHz);

}  // namespace levora
