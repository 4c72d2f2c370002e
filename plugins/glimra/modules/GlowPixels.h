#pragma once
// The per-row work both glow pictures share (the stereo spectrum's Glow rendering and the goniometer's): a
// cell's energy E and hot H with their blurred halos, and per colour channel k the falloff e^-y_k with
// y_k = 1.4 ((base_k E + hot_k H) / 255 + white), white = max(E + H - 1.2, 0) / 4.
#include <cstdint>

namespace glimra_modules {

struct GlowRow {
  const float* energy;
  const float* blurredEnergy;  // may be `energy` itself with a halo gain of 0
  float energyHalo;
  const float* hot;
  const float* blurredHot;
  float hotHalo;
};

// The cells begin..end-1 outside of which E + H stays below `faint`; begin == end when no cell reaches it.
struct CellSpan {
  int begin = 0, end = 0;
};
CellSpan LitSpan(const GlowRow& row, int cells, float faint);

// e^-y_k of the cells first..first+count-1 into three planes of `count` values (red, green, blue) at `out`.
void GlowFalloff(const GlowRow& row, int first, int count, const uint8_t base[3], const uint8_t hot[3], float* out);

}  // namespace glimra_modules
