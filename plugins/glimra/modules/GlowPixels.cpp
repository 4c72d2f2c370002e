#include "GlowPixels.h"

#include <cstddef>

#include "VectorFloat.h"

namespace glimra_modules {

namespace {

// Restrict-qualified parameters: with local pointers the compiler gives up on vectorising this loop.
void Exponents(const float* __restrict energy, const float* __restrict blurredEnergy, float energyHalo,
               const float* __restrict hot, const float* __restrict blurredHot, float hotHalo, int count,
               const float* baseY, const float* hotY, float* __restrict out)
{
  using vector_float::NonNegative;
  const float b0 = baseY[0], b1 = baseY[1], b2 = baseY[2], h0 = hotY[0], h1 = hotY[1], h2 = hotY[2];
  float* __restrict red = out;
  float* __restrict green = out + count;
  float* __restrict blue = out + 2 * size_t(count);
  for (int j = 0; j < count; ++j) {
    // The blur's running sums may leave a rounding below zero where the picture is empty.
    const float E = NonNegative(energy[j] + blurredEnergy[j] * energyHalo);
    const float H = NonNegative(hot[j] + blurredHot[j] * hotHalo);
    const float white = NonNegative(E + H - 1.2f) * (0.25f * 1.4f);
    red[j] = -(b0 * E + h0 * H + white);
    green[j] = -(b1 * E + h1 * H + white);
    blue[j] = -(b2 * E + h2 * H + white);
  }
}

}  // namespace

CellSpan LitSpan(const GlowRow& row, int cells, float faint)
{
  auto lit = [&](int j) {
    return row.energy[j] + row.blurredEnergy[j] * row.energyHalo + row.hot[j] + row.blurredHot[j] * row.hotHalo >=
           faint;
  };
  CellSpan span{0, cells};
  while (span.begin < span.end && !lit(span.begin)) ++span.begin;
  while (span.end > span.begin && !lit(span.end - 1)) --span.end;
  return span;
}

void GlowFalloff(const GlowRow& row, int first, int count, const uint8_t base[3], const uint8_t hot[3], float* out)
{
  constexpr float kFold = 1.4f / 255;
  const float baseY[3] = {kFold * base[0], kFold * base[1], kFold * base[2]};
  const float hotY[3] = {kFold * hot[0], kFold * hot[1], kFold * hot[2]};
  Exponents(row.energy + first, row.blurredEnergy + first, row.energyHalo, row.hot + first, row.blurredHot + first,
            row.hotHalo, count, baseY, hotY, out);
  vector_float::ExpInPlace(out, size_t(count) * 3);
}

}  // namespace glimra_modules
