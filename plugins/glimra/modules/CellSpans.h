#pragma once
// Spans of cells in the rows of a picture's layer: per row, the cells outside which every cell is zero. The glow
// pictures keep them so each frame's passes touch only the part of a picture that holds something.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace glimra_modules {

// Cells begin..end-1 of a row; empty when end <= begin.
struct CellSpan {
  int begin = 0, end = 0;

  bool Empty() const { return end <= begin; }
  CellSpan United(CellSpan other) const
  {
    if (other.Empty()) return *this;
    if (Empty()) return other;
    return {std::min(begin, other.begin), std::max(end, other.end)};
  }
  void Include(int cell) { *this = United({cell, cell + 1}); }
  // Widened by `radius` on either side, within 0..cells-1.
  CellSpan Widened(int radius, int cells) const
  {
    return Empty() ? CellSpan{} : CellSpan{std::max(begin - radius, 0), std::min(end + radius, cells)};
  }
};

// One span per row.
using RowSpans = std::vector<CellSpan>;

// Calls f(begin, end) for the parts of `span` outside `keep`.
template <class F>
void ForEachOutside(CellSpan span, CellSpan keep, F f)
{
  if (keep.Empty()) keep = {span.end, span.end};
  if (std::min(span.end, keep.begin) > span.begin) f(span.begin, std::min(span.end, keep.begin));
  if (span.end > std::max(span.begin, keep.end)) f(std::max(span.begin, keep.end), span.end);
}

// Whether any of `count` cells is other than zero.
bool AnyNonZero(const float* cells, std::size_t count);

// The spans of a layer of w x h cells, found from its cells: after they were written other than by the picture's
// own frame steps.
RowSpans SpansOf(const std::vector<float>& cells, int w, int h);

}  // namespace glimra_modules
