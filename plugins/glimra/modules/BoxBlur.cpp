#include "BoxBlur.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "VectorFloat.h"

namespace glimra_modules {

namespace {

// One step down the columns: `out` gets the window means of every column, then each running sum takes the row
// entering the window below and drops the one leaving it above.
VECTOR_FLOAT_WIDE void ColumnStep(float* __restrict sum, const float* __restrict entering,
                                  const float* __restrict leaving, float scale, size_t n, float* __restrict out)
{
  for (size_t x = 0; x < n; ++x) {
    out[x] = sum[x] * scale;
    sum[x] += entering[x] - leaving[x];
  }
}

// Whether any cell is other than zero; a row of zeros stays zeros along the row, so its pass is skipped.
VECTOR_FLOAT_WIDE bool AnyNonZero(const float* __restrict cells, size_t n)
{
  uint32_t bits = 0;
  for (size_t x = 0; x < n; ++x) bits |= std::bit_cast<uint32_t>(cells[x]) & 0x7fffffffu;
  return bits != 0;
}

// K rows of w cells in place, side by side so their running sums do not wait on each other. Each row is first
// copied with its end cells repeated `radius` times on either side, so the window never needs a clamp.
template <int K>
void BlurRowGroup(float* const* line, int w, int radius, float* padded)
{
  const size_t stride = size_t(w) + 2 * size_t(radius);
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

// The blurs of the pictures each frame on the user-interface thread keep their working rows between calls.
thread_local std::vector<float> tSource;
thread_local BoxBlurRows tRows;

}  // namespace

void BoxBlurRows::Start(const float* source, int w, int h, int rx, int ry)
{
  source_ = source;
  w_ = std::max(w, 0);
  h_ = std::max(h, 0);
  rx_ = std::max(rx, 0);
  ry_ = std::max(ry, 0);
  first_ = 0;
  count_ = 0;
  const size_t n = size_t(w_);
  rows_.resize(n * kGroup);
  padded_.resize((n + 2 * size_t(rx_)) * kGroup);
  sums_.assign(n, 0.0f);
  if (!source_ || w_ == 0 || h_ == 0) return;
  // The columns are blurred first: they read the source as it is, and the two passes commute.
  for (int i = -ry_; i <= ry_; ++i) {
    const float* r = source_ + size_t(std::clamp(i, 0, h_ - 1)) * n;
    for (size_t x = 0; x < n; ++x) sums_[x] += r[x];
  }
}

bool BoxBlurRows::Next()
{
  first_ += count_;
  if (!source_ || w_ == 0 || first_ >= h_) {
    count_ = 0;
    return false;
  }
  count_ = std::min(kGroup, h_ - first_);
  const size_t n = size_t(w_);
  auto row = [&](int y) { return source_ + size_t(std::clamp(y, 0, h_ - 1)) * n; };
  const float scale = 1.0f / float(2 * ry_ + 1);
  float* line[kGroup];
  for (int k = 0; k < count_; ++k) {
    const int y = first_ + k;
    line[k] = rows_.data() + size_t(k) * n;
    if (ry_ > 0) ColumnStep(sums_.data(), row(y + ry_ + 1), row(y - ry_), scale, n, line[k]);
    else std::memcpy(line[k], row(y), n * sizeof(float));
  }
  if (rx_ > 0) {
    // Empty stretches of a picture (no glow at all in its hot buffer, most of the time) skip the row pass.
    int lit = 0;
    for (int k = 0; k < count_; ++k) lit += AnyNonZero(line[k], n);
    if (lit == kGroup) {
      BlurRowGroup<kGroup>(line, w_, rx_, padded_.data());
    } else if (lit > 0) {
      for (int k = 0; k < count_; ++k)
        if (AnyNonZero(line[k], n)) BlurRowGroup<1>(&line[k], w_, rx_, padded_.data());
    }
  }
  return true;
}

void BoxBlur(float* buffer, int w, int h, int rx, int ry) { BoxBlur(buffer, buffer, w, h, rx, ry); }

void BoxBlur(const float* source, float* target, int w, int h, int rx, int ry)
{
  if (!source || !target || w <= 0 || h <= 0) return;
  // The rows are read ahead of and behind the row written, so a blur in place works from a copy.
  if (source == target) {
    tSource.assign(source, source + size_t(w) * size_t(h));
    source = tSource.data();
  }
  tRows.Start(source, w, h, rx, ry);
  while (tRows.Next())
    for (int k = 0; k < tRows.Count(); ++k)
      std::memcpy(target + size_t(tRows.First() + k) * size_t(w), tRows.Row(k), size_t(w) * sizeof(float));
}

}  // namespace glimra_modules
