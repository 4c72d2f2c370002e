#include "TileRegion.h"

#include <algorithm>

namespace iplug::igraphics {

void TileRegion::Reset(int width, int height)
{
  mWidth = std::max(width, 0);
  mHeight = std::max(height, 0);
  mColumns = (mWidth + kTile - 1) / kTile;
  mRows = (mHeight + kTile - 1) / kTile;
  mMarked.assign(size_t(mColumns) * size_t(mRows), 0);
}

void TileRegion::Add(int x, int y, int width, int height)
{
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = int(std::min(int64_t(x) + width, int64_t(mWidth)));
  const int y1 = int(std::min(int64_t(y) + height, int64_t(mHeight)));
  if (x1 <= x0 || y1 <= y0) return;
  for (int row = y0 / kTile; row <= (y1 - 1) / kTile; ++row)
    std::fill_n(mMarked.begin() + std::ptrdiff_t(size_t(row) * size_t(mColumns) + size_t(x0 / kTile)),
                (x1 - 1) / kTile - x0 / kTile + 1, uint8_t(1));
}

void TileRegion::AddAll() { std::fill(mMarked.begin(), mMarked.end(), uint8_t(1)); }

void TileRegion::Add(const TileRegion& other)
{
  if (other.mWidth != mWidth || other.mHeight != mHeight) {
    AddAll();
    return;
  }
  for (size_t i = 0; i < mMarked.size(); ++i) mMarked[i] |= other.mMarked[i];
}

bool TileRegion::Empty() const { return std::find(mMarked.begin(), mMarked.end(), uint8_t(1)) == mMarked.end(); }

std::vector<TileRegion::Rect> TileRegion::Rects() const
{
  // Runs of one row of tiles, in tiles; a run equal to one in the row above makes that one taller.
  struct Run {
    int first, last, top, rows;
  };
  std::vector<Run> done, open, next;
  for (int row = 0; row < mRows; ++row) {
    next.clear();
    const uint8_t* marks = mMarked.data() + size_t(row) * size_t(mColumns);
    for (int c = 0; c < mColumns;) {
      if (!marks[c]) {
        ++c;
        continue;
      }
      int end = c;
      while (end + 1 < mColumns && marks[end + 1]) ++end;
      const auto above = std::find_if(open.begin(), open.end(), [&](const Run& r) { return r.first == c && r.last == end; });
      if (above != open.end()) {
        ++above->rows;
        next.push_back(*above);
        open.erase(above);
      } else {
        next.push_back({c, end, row, 1});
      }
      c = end + 1;
    }
    done.insert(done.end(), open.begin(), open.end());
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  std::vector<Rect> rects;
  rects.reserve(done.size());
  for (const Run& r : done) {
    const int x = r.first * kTile, y = r.top * kTile;
    rects.push_back({x, y, std::min((r.last + 1) * kTile, mWidth) - x, std::min((r.top + r.rows) * kTile, mHeight) - y});
  }
  return rects;
}

}  // namespace iplug::igraphics
