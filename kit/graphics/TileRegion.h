#pragma once
// Which parts of a picture in pixels a frame touched, as a grid of square tiles: a rectangle marks every tile it
// meets, so the region holds it whole, rounded out to the tiles.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace iplug::igraphics {

class TileRegion {
public:
  static constexpr int kTile = 32;

  // Empty, over a picture of that size.
  void Reset(int width, int height);
  // Clipped to the picture; an empty rectangle adds nothing.
  void Add(int x, int y, int width, int height);
  void AddAll();
  // Another region over a picture of the same size (else the whole picture).
  void Add(const TileRegion& other);
  bool Empty() const;
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Rectangles in pixels, clipped to the picture, that cover the marked tiles together without overlapping: runs
  // along each row of tiles, joined with the rows below while they run alike, then joined further where that takes
  // in at most `spare` unmarked tiles for each rectangle it saves (for a copy whose rectangles cost more than its
  // pixels); with `most`, the rectangles whose union takes in the fewest unmarked tiles are joined further until at
  // most that many are left (for a copy of which each rectangle costs a round trip).
  struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
  };
  std::vector<Rect> Rects(int spare = 0, size_t most = 0) const;

private:
  int mWidth = 0, mHeight = 0, mColumns = 0, mRows = 0;
  std::vector<uint8_t> mMarked;
};

}  // namespace iplug::igraphics
