#pragma once
// The work both glow pictures share (the stereo spectrum's Glow rendering and the goniometer's): the afterglow
// fade, and per row a cell's energy E and hot H with their blurred halos and per colour channel k the falloff
// e^-y_k with y_k = 1.4 ((base_k E + hot_k H) / 255 + white), white = max(E + H - 1.2, 0) / 4.
#include <cstdint>
#include <vector>

namespace glimra_modules {

// One frame of afterglow: every cell (at least 0) times the fade. A cell faded below 1e-20, far under anything a
// pixel shows, becomes 0, so a picture left quiet does not sink into the slow subnormal range of floats. Returns
// whether any cell is left other than zero, found in the same pass.
bool FadeCells(std::vector<float>& cells, float fade);

// Whether any cell is other than zero. The hot layer is all zeros whenever nothing has glowed hot for a while (the
// fade ends at exactly 0), and then its halo needs no blur.
bool AnyCellLit(const std::vector<float>& cells);

struct GlowRow {
  const float* energy;
  const float* blurredEnergy;  // may be `energy` itself with a halo gain of 0
  float energyHalo;
  const float* hot;
  const float* blurredHot;
  float hotHalo;
};

// The cells begin..end-1 of a row; outside them E + H stays below the faint level the falloff was asked for.
struct CellSpan {
  int begin = 0, end = 0;
};

// The falloff of a row of `cells` cells into `planes` (5 x cells floats): e^-y for red, green and blue at
// planes[k x cells + j], worked out only inside the returned span, the rest of the planes being working space.
CellSpan GlowFalloff(const GlowRow& row, int cells, float faint, const uint8_t base[3], const uint8_t hot[3],
                     float* planes);

}  // namespace glimra_modules
