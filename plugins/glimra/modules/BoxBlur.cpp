#include "BoxBlur.h"

#include <algorithm>
#include <vector>

namespace glimra_modules {

namespace {

// One line of n cells `stride` apart, blurred through a scratch copy.
void BlurLine(float* line, int n, int stride, int radius, std::vector<float>& scratch)
{
  if (radius <= 0 || n <= 0) return;
  scratch.resize(size_t(n));
  for (int i = 0; i < n; ++i) scratch[size_t(i)] = line[size_t(i) * size_t(stride)];
  auto at = [&](int i) { return scratch[size_t(std::clamp(i, 0, n - 1))]; };
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  const double scale = 1.0 / (2 * radius + 1);
  for (int i = 0; i < n; ++i) {
    line[size_t(i) * size_t(stride)] = float(sum * scale);
    sum += at(i + radius + 1) - at(i - radius);
  }
}

}  // namespace

void BoxBlur(float* buffer, int w, int h, int rx, int ry)
{
  if (!buffer || w <= 0 || h <= 0) return;
  std::vector<float> scratch;
  for (int y = 0; y < h; ++y) BlurLine(buffer + size_t(y) * size_t(w), w, 1, rx, scratch);
  for (int x = 0; x < w; ++x) BlurLine(buffer + x, h, w, ry, scratch);
}

}  // namespace glimra_modules
