#include "BoxBlur.h"

#include <algorithm>
#include <cstring>

#include "kit/graphics/VectorFloat.h"

namespace glimra_modules {

namespace {

// The column means of a row: `out` gets each running sum over the window of rows, scaled.
VECTOR_FLOAT_WIDE void ColumnMeans(const float* __restrict sum, float scale, size_t n, float* __restrict out)
{
  for (size_t x = 0; x < n; ++x) out[x] = sum[x] * scale;
}

// One step down the columns: each running sum takes the row entering the window below and drops the one leaving it
// above.
VECTOR_FLOAT_WIDE void ColumnStep(float* __restrict sum, const float* __restrict entering,
                                  const float* __restrict leaving, size_t n)
{
  for (size_t x = 0; x < n; ++x) sum[x] += entering[x] - leaving[x];
}

// Row means of K rows of w cells in place, side by side so their running sums do not wait on each other, for the
// cells `out` (the rows' windows widened by the radius). Each row is first copied with zeros outside its window and
// its end cells repeated `radius` times beyond the picture's edges, so the window never needs a clamp.
template <int K>
void BlurRowGroup(float* const* line, const CellSpan* window, int w, int radius, CellSpan out, float* padded)
{
  const int lo = out.begin - radius;
  const size_t stride = size_t(out.end - out.begin) + 2 * size_t(radius);
  for (int k = 0; k < K; ++k) {
    float* p = padded + size_t(k) * stride;
    const int from = std::max(window[k].begin, lo), to = std::max(std::min(window[k].end, lo + int(stride)), from);
    std::fill(p, p + (from - lo), 0.0f);
    std::memcpy(p + (from - lo), line[k] + from, size_t(to - from) * sizeof(float));
    std::fill(p + (to - lo), p + stride, 0.0f);
    if (window[k].begin == 0) std::fill(p, p + std::clamp(-lo, 0, int(stride)), line[k][0]);
    if (window[k].end == w) std::fill(p + std::clamp(w - lo, 0, int(stride)), p + stride, line[k][w - 1]);
  }
  // The first window's sums in the same order as ever, but from the first cell that may hold anything: adding the
  // zeros before it changes nothing. The rows side by side, so their chains of additions overlap.
  int start = 2 * radius;
  for (int k = 0; k < K; ++k) start = std::min(start, window[k].begin == 0 ? 0 : std::max(window[k].begin - lo, 0));
  float sum[K] = {};
  for (int j = start; j <= 2 * radius; ++j)
    for (int k = 0; k < K; ++k) sum[k] += padded[size_t(k) * stride + size_t(j)];
  const float scale = 1.0f / float(2 * radius + 1);
  for (int i = out.begin;; ++i) {
    for (int k = 0; k < K; ++k) line[k][i] = sum[k] * scale;
    if (i == out.end - 1) break;
    for (int k = 0; k < K; ++k) {
      const float* p = padded + size_t(k) * stride + (i - out.begin);  // the cell i - radius
      sum[k] += p[2 * radius + 1] - p[0];
    }
  }
}

// Zeros in a row of w cells outside `keep`.
void ZeroOutside(float* line, int w, CellSpan keep)
{
  if (keep.Empty()) {
    std::fill(line, line + w, 0.0f);
    return;
  }
  std::fill(line, line + keep.begin, 0.0f);
  std::fill(line + keep.end, line + w, 0.0f);
}

// The blurs of the pictures each frame on the user-interface thread keep their working rows between calls.
thread_local std::vector<float> tSource;
thread_local BoxBlurRows tRows;

}  // namespace

void BoxBlurRows::Start(const float* source, int w, int h, int rx, int ry, const RowSpans* spans)
{
  source_ = source;
  w_ = std::max(w, 0);
  h_ = std::max(h, 0);
  rx_ = std::max(rx, 0);
  ry_ = std::max(ry, 0);
  spans_ = spans && spans->size() == size_t(h_) ? spans : nullptr;
  first_ = 0;
  count_ = 0;
  const size_t n = size_t(w_);
  rows_.resize(n * kGroup);
  padded_.resize((n + 2 * size_t(rx_)) * kGroup);
  sums_.assign(n, 0.0f);
  if (!source_ || w_ == 0 || h_ == 0) return;
  // The columns are blurred first: they read the source as it is, and the two passes commute.
  for (int i = -ry_; i <= ry_; ++i) {
    const int y = std::clamp(i, 0, h_ - 1);
    const CellSpan span = SourceSpan(y);
    const float* r = source_ + size_t(y) * n;
    for (int x = span.begin; x < span.end; ++x) sums_[size_t(x)] += r[x];
  }
}

CellSpan BoxBlurRows::SourceSpan(int y) const
{
  return spans_ ? (*spans_)[size_t(std::clamp(y, 0, h_ - 1))] : CellSpan{0, w_};
}

void BoxBlurRows::ColumnMeans(int y, float* line, CellSpan window)
{
  const size_t n = size_t(w_);
  auto row = [&](int i) { return source_ + size_t(std::clamp(i, 0, h_ - 1)) * n; };
  if (ry_ == 0) {
    if (!window.Empty())
      std::memcpy(line + window.begin, row(y) + window.begin, size_t(window.end - window.begin) * sizeof(float));
    return;
  }
  if (!window.Empty())
    glimra_modules::ColumnMeans(sums_.data() + window.begin, 1.0f / float(2 * ry_ + 1),
                                size_t(window.end - window.begin), line + window.begin);
  // Outside the spans of the rows entering and leaving, both are zero and the sums stay as they are.
  const CellSpan moving = SourceSpan(y + ry_ + 1).United(SourceSpan(y - ry_));
  if (!moving.Empty())
    ColumnStep(sums_.data() + moving.begin, row(y + ry_ + 1) + moving.begin, row(y - ry_) + moving.begin,
               size_t(moving.end - moving.begin));
}

void BoxBlurRows::BlurRows(float* const* line, const CellSpan* window, int count)
{
  // The rows holding anything side by side, over the cells any of them reaches.
  float* lit[kGroup];
  CellSpan litWindow[kGroup], all;
  int n = 0;
  for (int k = 0; k < count; ++k) {
    if (window[k].Empty()) continue;
    lit[n] = line[k];
    litWindow[n++] = window[k];
    all = all.United(window[k]);
  }
  const CellSpan out = all.Widened(rx_, w_);
  static_assert(kGroup == 4, "a case for each number of rows");
  switch (n) {
    case 1: BlurRowGroup<1>(lit, litWindow, w_, rx_, out, padded_.data()); break;
    case 2: BlurRowGroup<2>(lit, litWindow, w_, rx_, out, padded_.data()); break;
    case 3: BlurRowGroup<3>(lit, litWindow, w_, rx_, out, padded_.data()); break;
    case 4: BlurRowGroup<4>(lit, litWindow, w_, rx_, out, padded_.data()); break;
    default: break;
  }
  for (int k = 0; k < count; ++k) rowSpans_[k] = window[k].Empty() ? CellSpan{} : out;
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
  float* line[kGroup];
  CellSpan window[kGroup];
  for (int k = 0; k < count_; ++k) {
    const int y = first_ + k;
    line[k] = rows_.data() + size_t(k) * n;
    for (int i = y - ry_; i <= y + ry_; ++i) window[k] = window[k].United(SourceSpan(i));
    ColumnMeans(y, line[k], window[k]);
    // Without spans, an empty stretch of a picture (no glow at all in its hot buffer, most of the time) is found
    // here and skips the row pass.
    if (!spans_ && !AnyNonZero(line[k], n)) window[k] = {};
  }
  if (rx_ > 0) BlurRows(line, window, count_);
  else std::copy(window, window + count_, rowSpans_);
  for (int k = 0; k < count_; ++k) ZeroOutside(line[k], w_, rowSpans_[k]);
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
