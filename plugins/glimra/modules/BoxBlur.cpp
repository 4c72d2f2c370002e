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

// One row of n cells from its copy `in`. The sum is stepped by the float difference of the entering and leaving
// cell; only the cells within a radius of either end need the edge clamp.
void BlurLine(float* line, const float* in, int n, int radius)
{
  auto at = [&](int i) { return in[std::clamp(i, 0, n - 1)]; };
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  const double scale = 1.0 / (2 * radius + 1);
  const int innerEnd = n - radius - 1;
  int i = 0;
  for (; i < n && (i < radius || i >= innerEnd); ++i) {
    line[i] = float(sum * scale);
    sum += at(i + radius + 1) - at(i - radius);
  }
  for (; i < innerEnd; ++i) {
    line[i] = float(sum * scale);
    sum += in[i + radius + 1] - in[i - radius];
  }
  for (; i < n; ++i) {
    line[i] = float(sum * scale);
    sum += at(i + radius + 1) - at(i - radius);
  }
}

void BlurRows(float* buffer, int w, int h, int radius)
{
  if (radius <= 0) return;
  tCopy.resize(size_t(w));
  for (int y = 0; y < h; ++y) {
    float* line = buffer + size_t(y) * size_t(w);
    std::memcpy(tCopy.data(), line, size_t(w) * sizeof(float));
    BlurLine(line, tCopy.data(), w, radius);
  }
}

// The columns all at once, row by row, so memory is read in order: one running sum per column, kept and stepped
// exactly as BlurLine keeps its own.
void BlurColumns(float* buffer, int w, int h, int radius)
{
  if (radius <= 0) return;
  tCopy.assign(buffer, buffer + size_t(w) * size_t(h));
  const float* copy = tCopy.data();
  auto row = [&](int y) { return copy + size_t(std::clamp(y, 0, h - 1)) * size_t(w); };
  tSums.assign(size_t(w), 0.0);
  double* __restrict sum = tSums.data();
  for (int i = -radius; i <= radius; ++i) {
    const float* r = row(i);
    for (int x = 0; x < w; ++x) sum[x] += r[x];
  }
  const double scale = 1.0 / (2 * radius + 1);
  for (int y = 0; y < h; ++y) {
    float* __restrict out = buffer + size_t(y) * size_t(w);
    const float *__restrict in = row(y + radius + 1), *__restrict gone = row(y - radius);
    for (int x = 0; x < w; ++x) {
      out[x] = float(sum[x] * scale);
      sum[x] += in[x] - gone[x];
    }
  }
}

}  // namespace

void BoxBlur(float* buffer, int w, int h, int rx, int ry)
{
  if (!buffer || w <= 0 || h <= 0) return;
  BlurRows(buffer, w, h, rx);
  BlurColumns(buffer, w, h, ry);
}

}  // namespace glimra_modules
