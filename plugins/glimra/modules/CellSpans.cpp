/*
 * Finds the part of each row of a float layer that holds anything: a quick pass over a row's bits
 * rules out rows of zeros, and only the others are searched from both ends.
 */
#include "CellSpans.h"

#include <bit>
#include <cstdint>

#include "kit/graphics/VectorFloat.h"

namespace glimra_modules {

namespace {

VECTOR_FLOAT_WIDE bool AnyBits(const float* __restrict cells, std::size_t count)
{
  uint32_t bits = 0;
  // The mask drops the sign bit, so -0.0f counts as zero here just as in the comparisons of
  // SpansOf.
  for (std::size_t i = 0; i < count; ++i) bits |= std::bit_cast<uint32_t>(cells[i]) & 0x7fffffffu;
  return bits != 0;
}

}  // namespace

bool AnyNonZero(const float* cells, std::size_t count) { return AnyBits(cells, count); }

RowSpans SpansOf(const std::vector<float>& cells, int w, int h)
{
  RowSpans spans(std::size_t(std::max(h, 0)));
  // Too few cells for the size gives empty spans, one per row.
  if (w <= 0 || cells.size() < std::size_t(w) * spans.size()) return spans;
  for (std::size_t r = 0; r < spans.size(); ++r) {
    const float* row = cells.data() + r * std::size_t(w);
    if (!AnyNonZero(row, std::size_t(w))) continue;
    // AnyNonZero has found a cell that stops both scans, so they need no bounds check. Cells 0 0 3
    // 0 5 0 give {2, 5}.
    int first = 0, last = w - 1;
    while (row[first] == 0.0f) ++first;
    while (row[last] == 0.0f) --last;
    spans[r] = {first, last + 1};
  }
  return spans;
}

}  // namespace glimra_modules
