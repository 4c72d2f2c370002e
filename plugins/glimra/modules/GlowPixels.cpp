#include "GlowPixels.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "VectorFloat.h"

namespace glimra_modules {

namespace {

using vector_float::NonNegative;

// The loops take restrict-qualified parameters: through local pointers the compiler gives up on vectorising them.

// E and H of a row, and the span from its first to its last cell with E + H at least `faint`, found in the same
// vector pass (the first and last such index as masked minimum and maximum). The blur's running sums may leave a
// rounding below zero where the picture is empty.
VECTOR_FLOAT_WIDE CellSpan Levels(const float* __restrict energy, const float* __restrict blurredEnergy,
                                  float energyHalo, const float* __restrict hot, const float* __restrict blurredHot,
                                  float hotHalo, int cells, float faint, float* __restrict e, float* __restrict h)
{
  int32_t first = cells, last = -1;
  for (int32_t j = 0; j < cells; ++j) {
    e[j] = NonNegative(energy[j] + blurredEnergy[j] * energyHalo);
    h[j] = NonNegative(hot[j] + blurredHot[j] * hotHalo);
    const int32_t lit = -int32_t(!vector_float::LessNonNegative(e[j] + h[j], faint));
    const int32_t low = (j & lit) | (cells & ~lit), high = (j & lit) | ~lit;
    first = low < first ? low : first;
    last = high > last ? high : last;
  }
  return last < 0 ? CellSpan{cells, cells} : CellSpan{first, last + 1};
}

// The three falloffs of each cell in one pass, straight from its levels.
VECTOR_FLOAT_WIDE void Falloffs(const float* __restrict e, const float* __restrict h, int count, const float* baseY,
                                const float* hotY, float* __restrict red, float* __restrict green,
                                float* __restrict blue)
{
  using vector_float::ExpOfNegated;
  const float b0 = baseY[0], b1 = baseY[1], b2 = baseY[2], h0 = hotY[0], h1 = hotY[1], h2 = hotY[2];
  for (int j = 0; j < count; ++j) {
    const float white = NonNegative(e[j] + h[j] - 1.2f) * (0.25f * 1.4f);
    red[j] = ExpOfNegated(b0 * e[j] + h0 * h[j] + white);
    green[j] = ExpOfNegated(b1 * e[j] + h1 * h[j] + white);
    blue[j] = ExpOfNegated(b2 * e[j] + h2 * h[j] + white);
  }
}

VECTOR_FLOAT_WIDE bool Fade(float* __restrict cell, size_t count, float fade)
{
  uint32_t bits = 0;
  for (size_t i = 0; i < count; ++i) {
    cell[i] = vector_float::FlushBelow(cell[i] * fade, 1e-20f);
    bits |= std::bit_cast<uint32_t>(cell[i]) & 0x7fffffffu;
  }
  return bits != 0;
}

VECTOR_FLOAT_WIDE bool AnyBits(const float* __restrict cells, size_t count)
{
  uint32_t bits = 0;
  for (size_t i = 0; i < count; ++i) bits |= std::bit_cast<uint32_t>(cells[i]) & 0x7fffffffu;
  return bits != 0;
}

}  // namespace

bool AnyCellLit(const std::vector<float>& cells)
{
  // In stretches, so a lit layer is known from its first lit stretch.
  constexpr size_t kStretch = 4096;
  for (size_t i = 0; i < cells.size(); i += kStretch)
    if (AnyBits(cells.data() + i, std::min(kStretch, cells.size() - i))) return true;
  return false;
}

bool FadeCells(std::vector<float>& cells, float fade) { return Fade(cells.data(), cells.size(), fade); }

CellSpan GlowFalloff(const GlowRow& row, int cells, float faint, const uint8_t base[3], const uint8_t hot[3],
                     float* planes)
{
  const size_t n = size_t(cells);
  float* e = planes + 3 * n;
  float* h = planes + 4 * n;
  const CellSpan span =
      Levels(row.energy, row.blurredEnergy, row.energyHalo, row.hot, row.blurredHot, row.hotHalo, cells, faint, e, h);
  const int first = span.begin, count = span.end - span.begin;
  if (count <= 0) return span;
  constexpr float kFold = 1.4f / 255;
  const float baseY[3] = {kFold * base[0], kFold * base[1], kFold * base[2]};
  const float hotY[3] = {kFold * hot[0], kFold * hot[1], kFold * hot[2]};
  Falloffs(e + first, h + first, count, baseY, hotY, planes + first, planes + n + first, planes + 2 * n + first);
  return span;
}

}  // namespace glimra_modules
