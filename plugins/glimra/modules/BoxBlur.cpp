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

// Rows of `source` into `target`; when they are the same buffer each row goes through a copy first.
void BlurRows(const float* source, float* target, int w, int h, int radius)
{
  const size_t n = size_t(w);
  if (source == target) tCopy.resize(n);
  for (int y = 0; y < h; ++y) {
    const float* in = source + size_t(y) * n;
    float* line = target + size_t(y) * n;
    if (radius <= 0) {
      if (in != line) std::memcpy(line, in, n * sizeof(float));
      continue;
    }
    if (in == line) {
      std::memcpy(tCopy.data(), in, n * sizeof(float));
      in = tCopy.data();
    }
    BlurLine(line, in, w, radius);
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
