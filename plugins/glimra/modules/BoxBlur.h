#pragma once
#include <cstddef>
#include <vector>

#include "CellSpans.h"

namespace glimra_modules {

// Running-mean blur of a w x h float buffer in place, over 2 rx + 1 cells along the rows and 2 ry + 1 down the
// columns, cells beyond an edge counting as the edge cell. The cost does not grow with the radius.
void BoxBlur(float* buffer, int w, int h, int rx, int ry);
// The same from `source` into `target` (w x h cells each), leaving the source as it was.
void BoxBlur(const float* source, float* target, int w, int h, int rx, int ry);

// The same means a few rows at a time, for a picture that uses each blurred row at once: no blurred copy of the
// whole buffer goes through memory. Kept by its owner so a frame allocates nothing once the size settles.
class BoxBlurRows {
public:
  static constexpr int kGroup = 4;

  // Starts over on `source` (w x h cells, unchanged until the last group is read). With `spans` (one per row, every
  // cell outside its row's span zero) the work keeps to the cells a span's window reaches; the means there are the
  // same but that roundings the running sums carried in from elsewhere read as exactly 0.
  void Start(const float* source, int w, int h, int rx, int ry, const RowSpans* spans = nullptr);
  // Blurs the next group of up to kGroup rows, from row 0 down; false after the last.
  bool Next();
  int First() const { return first_; }  // the group's first row
  int Count() const { return count_; }  // rows in the group
  const float* Row(int k) const { return rows_.data() + std::size_t(k) * std::size_t(w_); }
  // Where row k of the group may be other than zero.
  CellSpan Span(int k) const { return rowSpans_[k]; }

private:
  CellSpan SourceSpan(int y) const;  // y clamped to the rows
  void ColumnMeans(int y, float* line, CellSpan window);
  void BlurRows(float* const* line, const CellSpan* window, int count);

  const float* source_ = nullptr;
  const RowSpans* spans_ = nullptr;
  int w_ = 0, h_ = 0, rx_ = 0, ry_ = 0, first_ = 0, count_ = 0;
  CellSpan rowSpans_[kGroup];
  std::vector<float> sums_, rows_, padded_;
};

}  // namespace glimra_modules
