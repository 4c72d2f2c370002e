#include "BoxBlur.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace glimra_modules {

namespace {

// The pictures blur every frame on the user-interface thread; their working copies are kept between calls so a
// frame allocates nothing once the sizes settle.
thread_local std::vector<float> tCopy;
thread_local std::vector<double> tSums;

// K rows of n cells from their copies `in`, side by side so the K running sums do not wait on each other. Each
// sum is stepped by the float difference of the entering and leaving cell; only the cells within a radius of
// either end need the edge clamp.
template <int K>
void BlurLines(float* const* line, const float* const* in, int n, int radius)
{
  auto at = [&](int k, int i) { return in[k][std::clamp(i, 0, n - 1)]; };
  double sum[K] = {};
  for (int k = 0; k < K; ++k)
    for (int i = -radius; i <= radius; ++i) sum[k] += at(k, i);
  const double scale = 1.0 / (2 * radius + 1);
  const int innerEnd = n - radius - 1;
  auto clamped = [&](int i) {
    for (int k = 0; k < K; ++k) {
      line[k][i] = float(sum[k] * scale);
      sum[k] += at(k, i + radius + 1) - at(k, i - radius);
    }
  };
  int i = 0;
  for (; i < n && (i < radius || i >= innerEnd); ++i) clamped(i);
  for (; i < innerEnd; ++i)
    for (int k = 0; k < K; ++k) {
      line[k][i] = float(sum[k] * scale);
      sum[k] += in[k][i + radius + 1] - in[k][i - radius];
    }
  for (; i < n; ++i) clamped(i);
}

// Rows of `source` into `target`, four at a time; when they are the same buffer the rows go through copies.
void BlurRows(const float* source, float* target, int w, int h, int radius)
{
  constexpr int kGroup = 4;
  const size_t n = size_t(w);
  if (radius <= 0) {
    if (source != target) std::memcpy(target, source, n * size_t(h) * sizeof(float));
    return;
  }
  if (source == target) tCopy.resize(n * kGroup);
  for (int y = 0; y < h; y += kGroup) {
    const int rows = std::min(kGroup, h - y);
    float* line[kGroup];
    const float* in[kGroup];
    for (int k = 0; k < rows; ++k) {
      in[k] = source + size_t(y + k) * n;
      line[k] = target + size_t(y + k) * n;
      if (source == target) {
        std::memcpy(tCopy.data() + size_t(k) * n, in[k], n * sizeof(float));
        in[k] = tCopy.data() + size_t(k) * n;
      }
    }
    if (rows == kGroup) BlurLines<kGroup>(line, in, w, radius);
    else
      for (int k = 0; k < rows; ++k) BlurLines<1>(&line[k], &in[k], w, radius);
  }
}

// The columns all at once, row by row, so memory is read in order: one running sum per column, kept and stepped
// exactly as BlurLine keeps its own. Rows are overwritten in place; the last radius + 1 of them are kept as they
// were, for the cells leaving the window.
void BlurColumns(float* buffer, int w, int h, int radius)
{
  if (radius <= 0) return;
  const size_t n = size_t(w);
  auto row = [&](int y) { return buffer + size_t(std::clamp(y, 0, h - 1)) * n; };
  const int kept = radius + 1;
  tCopy.resize(size_t(kept) * n);
  auto keptRow = [&](int y) { return tCopy.data() + size_t(std::max(y, 0) % kept) * n; };
  tSums.assign(n, 0.0);
  double* __restrict sum = tSums.data();
  for (int i = -radius; i <= radius; ++i) {
    const float* r = row(i);
    for (size_t x = 0; x < n; ++x) sum[x] += r[x];
  }
  const double scale = 1.0 / (2 * radius + 1);
  for (int y = 0; y < h; ++y) {
    float* out = buffer + size_t(y) * n;
    std::memcpy(keptRow(y), out, n * sizeof(float));
    // The entering row is below this one, or this very row at the bottom edge, read before it is written.
    const float* in = row(y + radius + 1);
    const float* gone = keptRow(y - radius);
    for (size_t x = 0; x < n; ++x) {
      const float entering = in[x];
      out[x] = float(sum[x] * scale);
      sum[x] += entering - gone[x];
    }
  }
}

}  // namespace

void BoxBlur(float* buffer, int w, int h, int rx, int ry) { BoxBlur(buffer, buffer, w, h, rx, ry); }

void BoxBlur(const float* source, float* target, int w, int h, int rx, int ry)
{
  if (!source || !target || w <= 0 || h <= 0) return;
  BlurRows(source, target, w, h, rx);
  BlurColumns(target, w, h, ry);
}

}  // namespace glimra_modules
