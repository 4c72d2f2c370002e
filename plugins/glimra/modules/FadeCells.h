#pragma once
#include <vector>

#include "VectorFloat.h"

namespace glimra_modules {

// One frame of afterglow: every cell (at least 0) times the fade. A cell faded below 1e-20, far under anything a
// pixel shows, becomes 0, so a picture left quiet does not sink into the slow subnormal range of floats.
inline void FadeCells(std::vector<float>& cells, float fade)
{
  float* __restrict cell = cells.data();
  const size_t n = cells.size();
  for (size_t i = 0; i < n; ++i) cell[i] = vector_float::FlushBelow(cell[i] * fade, 1e-20f);
}

}  // namespace glimra_modules
