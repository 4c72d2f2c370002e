#include "BoxBlur.h"

#include <algorithm>
#include <vector>

namespace glimra_modules {

namespace {

// One row of n cells, blurred through a scratch copy.
void BlurLine(float* line, int n, int radius, std::vector<float>& scratch)
{
  if (radius <= 0 || n <= 0) return;
  scratch.assign(line, line + n);
  auto at = [&](int i) { return scratch[size_t(std::clamp(i, 0, n - 1))]; };
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  const double scale = 1.0 / (2 * radius + 1);
  for (int i = 0; i < n; ++i) {
    line[i] = float(sum * scale);
    sum += at(i + radius + 1) - at(i - radius);
  }
}

// The columns all at once, row by row, so memory is read in order: one running sum per column, kept and stepped
// exactly as BlurLine keeps its own.
void BlurColumns(float* buffer, int w, int h, int radius)
{
  if (radius <= 0) return;
  const std::vector<float> copy(buffer, buffer + size_t(w) * size_t(h));
  auto row = [&](int y) { return copy.data() + size_t(std::clamp(y, 0, h - 1)) * size_t(w); };
  std::vector<double> sum(size_t(w), 0.0);
  for (int i = -radius; i <= radius; ++i) {
    const float* r = row(i);
    for (int x = 0; x < w; ++x) sum[size_t(x)] += r[x];
  }
  const double scale = 1.0 / (2 * radius + 1);
  for (int y = 0; y < h; ++y) {
    float* out = buffer + size_t(y) * size_t(w);
    const float *in = row(y + radius + 1), *gone = row(y - radius);
    for (int x = 0; x < w; ++x) {
      out[x] = float(sum[size_t(x)] * scale);
      sum[size_t(x)] += in[x] - gone[x];
    }
  }
}

}  // namespace

void BoxBlur(float* buffer, int w, int h, int rx, int ry)
{
  if (!buffer || w <= 0 || h <= 0) return;
  std::vector<float> scratch;
  for (int y = 0; y < h; ++y) BlurLine(buffer + size_t(y) * size_t(w), w, rx, scratch);
  BlurColumns(buffer, w, h, ry);
}

}  // namespace glimra_modules
