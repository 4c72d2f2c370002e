#include "BoxBlur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "VectorFloat.h"

namespace glimra_modules {

namespace {

// The pictures blur every frame on the user-interface thread; their working copies are kept between calls so a
// frame allocates nothing once the sizes settle.
thread_local std::vector<float> tSource, tPadded, tSums;

// The columns of `source` into `target`, all at once and row by row so memory is read in order: one running sum
// per column, stepped by the row entering the window below and the one leaving above (edge rows repeat).
VECTOR_FLOAT_WIDE void BlurColumns(const float* source, float* target, int w, int h, int radius)
{
  const size_t n = size_t(w);
  if (radius <= 0) {
    if (source != target) std::memcpy(target, source, n * size_t(h) * sizeof(float));
    return;
  }
  auto row = [&](int y) { return source + size_t(std::clamp(y, 0, h - 1)) * n; };
  tSums.assign(n, 0.0f);
  float* __restrict sum = tSums.data();
  for (int i = -radius; i <= radius; ++i) {
    const float* __restrict r = row(i);
    for (size_t x = 0; x < n; ++x) sum[x] += r[x];
  }
  const float scale = 1.0f / float(2 * radius + 1);
  for (int y = 0; y < h; ++y) {
    float* __restrict out = target + size_t(y) * n;
    const float* __restrict entering = row(y + radius + 1);
    const float* __restrict leaving = row(y - radius);
    for (size_t x = 0; x < n; ++x) {
      out[x] = sum[x] * scale;
      sum[x] += entering[x] - leaving[x];
    }
  }
}

// K rows of w cells in place, side by side so their running sums do not wait on each other. Each row is first
// copied with its end cells repeated `radius` times on either side, so the window never needs a clamp.
template <int K>
void BlurRowGroup(float* const* line, int w, int radius)
{
  const size_t stride = size_t(w) + 2 * size_t(radius);
  float* padded = tPadded.data();
  for (int k = 0; k < K; ++k) {
    float* p = padded + size_t(k) * stride;
    std::fill(p, p + radius, line[k][0]);
    std::memcpy(p + radius, line[k], size_t(w) * sizeof(float));
    std::fill(p + radius + w, p + stride, line[k][w - 1]);
  }
  float sum[K] = {};
  for (int k = 0; k < K; ++k)
    for (int j = 0; j <= 2 * radius; ++j) sum[k] += padded[size_t(k) * stride + size_t(j)];
  const float scale = 1.0f / float(2 * radius + 1);
  for (int i = 0;; ++i) {
    for (int k = 0; k < K; ++k) line[k][i] = sum[k] * scale;
    if (i == w - 1) break;
    for (int k = 0; k < K; ++k) {
      const float* p = padded + size_t(k) * stride;
      sum[k] += p[i + 2 * radius + 1] - p[i];
    }
  }
}

void BlurRows(float* buffer, int w, int h, int radius)
{
  if (radius <= 0) return;
  constexpr int kGroup = 4;
  tPadded.resize((size_t(w) + 2 * size_t(radius)) * kGroup);
  int y = 0;
  for (; y + kGroup <= h; y += kGroup) {
    float* line[kGroup];
    for (int k = 0; k < kGroup; ++k) line[k] = buffer + size_t(y + k) * size_t(w);
    BlurRowGroup<kGroup>(line, w, radius);
  }
  for (; y < h; ++y) {
    float* line = buffer + size_t(y) * size_t(w);
    BlurRowGroup<1>(&line, w, radius);
  }
}

}  // namespace

void BoxBlur(float* buffer, int w, int h, int rx, int ry) { BoxBlur(buffer, buffer, w, h, rx, ry); }

void BoxBlur(const float* source, float* target, int w, int h, int rx, int ry)
{
  if (!source || !target || w <= 0 || h <= 0) return;
  // The two passes commute; columns first reads the source as it is, so only an in-place blur needs a copy.
  if (source == target && ry > 0) {
    tSource.assign(source, source + size_t(w) * size_t(h));
    source = tSource.data();
  }
  BlurColumns(source, target, w, h, ry);
  BlurRows(target, w, h, rx);
}

}  // namespace glimra_modules
