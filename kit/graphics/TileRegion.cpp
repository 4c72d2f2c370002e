#include "TileRegion.h"

#include <algorithm>
#include <utility>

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

namespace {

// Tiles [x0, x1) x [y0, y1), `marked` of them marked.
struct TileBox {
  int x0, y0, x1, y1, marked;
  int Area() const { return (x1 - x0) * (y1 - y0); }
  int Unmarked() const { return Area() - marked; }
  bool Meets(const TileBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Holds(const TileBox& o) const { return x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1; }
  TileBox Joined(const TileBox& o) const
  {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1), marked + o.marked};
  }
};

// Joins the boxes, from the top down: a box joins the joined one it adds fewest unmarked tiles to, at most `spare`,
// where their union meets no other joined box and every box still to come that it meets lies wholly inside it (which
// then joins it as it is). So the joined boxes stay apart, and each took in at most `spare` tiles per box it saved.
std::vector<TileBox> JoinBoxes(std::vector<TileBox> boxes, int spare)
{
  std::sort(boxes.begin(), boxes.end(), [](const TileBox& a, const TileBox& b) {
    return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
  });
  std::vector<TileBox> joined;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const TileBox& box = boxes[i];
    const auto inside = std::find_if(joined.begin(), joined.end(), [&](const TileBox& j) { return j.Meets(box); });
    if (inside != joined.end()) {
      inside->marked += box.marked;
      continue;
    }
    size_t into = joined.size();
    int fewest = spare + 1;
    for (size_t o = 0; o < joined.size(); ++o) {
      const TileBox u = joined[o].Joined(box);
      const int added = u.Unmarked() - joined[o].Unmarked();
      if (added >= fewest) continue;
      bool apart = true;
      for (size_t k = 0; k < joined.size() && apart; ++k) apart = k == o || !u.Meets(joined[k]);
      for (size_t k = i + 1; k < boxes.size() && apart; ++k) apart = !u.Meets(boxes[k]) || u.Holds(boxes[k]);
      if (apart) {
        fewest = added;
        into = o;
      }
    }
    if (into == joined.size()) joined.push_back(box);
    else joined[into] = joined[into].Joined(box);
  }
  return joined;
}

// Joins the two boxes whose union takes in the fewest unmarked tiles, and the boxes that union meets, until at most
// `most` are left; the boxes stay apart.
void JoinToAtMost(std::vector<TileBox>& boxes, size_t most)
{
  while (boxes.size() > std::max<size_t>(most, 1)) {
    size_t first = 0, second = 1;
    int fewest = -1;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const int added = boxes[i].Joined(boxes[j]).Unmarked() - boxes[i].Unmarked() - boxes[j].Unmarked();
        if (fewest < 0 || added < fewest) {
          fewest = added;
          first = i;
          second = j;
        }
      }
    TileBox joined = boxes[first].Joined(boxes[second]);
    boxes.erase(boxes.begin() + std::ptrdiff_t(second));
    boxes.erase(boxes.begin() + std::ptrdiff_t(first));
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t k = 0; k < boxes.size(); ++k) {
        if (!joined.Meets(boxes[k])) continue;
        joined = joined.Joined(boxes[k]);
        boxes.erase(boxes.begin() + std::ptrdiff_t(k));
        grew = true;
        break;
      }
    }
    boxes.push_back(joined);
  }
}

}  // namespace

std::vector<TileRegion::Rect> TileRegion::Rects(int spare, size_t most) const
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
  std::vector<TileBox> boxes;
  boxes.reserve(done.size());
  for (const Run& r : done) boxes.push_back({r.first, r.top, r.last + 1, r.top + r.rows, (r.last + 1 - r.first) * r.rows});
  if (spare > 0) boxes = JoinBoxes(std::move(boxes), spare);
  if (most > 0) JoinToAtMost(boxes, most);
  std::vector<Rect> rects;
  rects.reserve(boxes.size());
  for (const TileBox& b : boxes) {
    const int x = b.x0 * kTile, y = b.y0 * kTile;
    rects.push_back({x, y, std::min(b.x1 * kTile, mWidth) - x, std::min(b.y1 * kTile, mHeight) - y});
  }
  return rects;
}

}  // namespace iplug::igraphics
