// The tiles a region marks and the rectangles that cover them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kit/graphics/TileRegion.h"

namespace iplug::igraphics::test {
namespace {

using Rect = TileRegion::Rect;

// The 100 by 70 picture is no whole number of tiles either way. With 32-pixel tiles, the size that
// the last test's expected rectangles show, it has 4 columns and 3 rows, the last column 4 pixels
// wide and the last row 6 high. The order of the expected rectangles counts too, as the vectors
// are compared whole.
TEST(TileRegionTest, RectanglesRoundOutToTilesAndJoinAlongAndDown)
{
  constexpr int T = TileRegion::kTile;
  struct Case {
    const char* name;
    std::function<void(TileRegion&)> mark;
    std::vector<Rect> rects;
  };
  const Case cases[] = {
    {"nothing", [](TileRegion&) {}, {}},
    {"an empty rectangle", [](TileRegion& r) { r.Add(10, 10, 0, 5); }, {}},
    {"one pixel", [](TileRegion& r) { r.Add(T + 3, 5, 1, 1); }, {{T, 0, T, T}}},
    {"across a tile edge", [](TileRegion& r) { r.Add(T - 1, T - 1, 2, 2); }, {{0, 0, 2 * T, 2 * T}}},
    {"clipped to the picture, the last tiles cut", [](TileRegion& r) { r.Add(-50, 60, 500, 500); },
     {{0, T, 100, 70 - T}}},
    {"wholly outside", [](TileRegion& r) { r.Add(100, 0, 10, 10); }, {}},
    {"all", [](TileRegion& r) { r.AddAll(); }, {{0, 0, 100, 70}}},
    // Two runs in the top row; the second row's run matches neither, so it stands alone.
    {"runs that differ stay apart",
     [](TileRegion& r) {
       r.Add(0, 0, 1, 1);
       r.Add(2 * T, 0, 1, 1);
       r.Add(0, T, 2 * T, 1);
     },
     {{0, 0, T, T}, {2 * T, 0, T, T}, {0, T, 2 * T, T}}},
    {"an equal run below joins",
     [](TileRegion& r) {
       // The middle row is marked last and by two single pixels, so the result must depend on the
       // tiles marked and not on how they were added. Three rows of 32 would end at 96; the joined
       // rectangle stops at the picture's 70.
       r.Add(T, 0, 2 * T, 1);
       r.Add(T, 2 * T, 2 * T, 1);
       r.Add(T, T, 1, 1);
       r.Add(2 * T, T, 1, 1);
     },
     {{T, 0, 2 * T, 70}}},
  };
  for (const Case& c : cases) {
    TileRegion region;
    region.Reset(100, 70);
    c.mark(region);
    EXPECT_EQ(region.Empty(), c.rects.empty()) << c.name;
    EXPECT_EQ(region.Rects(), c.rects) << c.name;
  }
}

// Tiles covered by the rectangles, each once at most; -1 where two overlap.
std::vector<int> CoverCount(const std::vector<Rect>& rects, int columns, int rows)
{
  constexpr int T = TileRegion::kTile;
  // One count per tile, row by row; an overlap gives 2, which the callers' check for at most 1
  // catches.
  std::vector<int> count(size_t(columns) * size_t(rows), 0);
  // The start rounds down and the end rounds up, so a last tile cut by the picture's edge still
  // counts: y 64 with height 6 covers rows from 64 / 32 = 2 up to, not including, (70 + 31) / 32 =
  // 3.
  for (const Rect& r : rects)
    for (int y = r.y / T; y < (r.y + r.height + T - 1) / T; ++y)
      for (int x = r.x / T; x < (r.x + r.width + T - 1) / T; ++x) ++count[size_t(y) * size_t(columns) + size_t(x)];
  return count;
}

TEST(TileRegionTest, SpareTilesJoinNearRectanglesThatStayApartAndCoverEveryMarkedTile)
{
  constexpr int T = TileRegion::kTile, kColumns = 40, kRows = 24, kSpare = 16;
  struct Case {
    const char* name;
    std::function<void(TileRegion&)> mark;
    size_t most;  // rectangles at most with spare tiles
  };
  const Case cases[] = {
    // A curve across the picture marks a ragged band: row by row runs that differ, one rectangle each without
    // spare tiles.
    {"a ragged band",
     [](TileRegion& r) {
       // Row 0 marks tiles 0 and 1, row 1 tiles 1 to 3, row 2 tiles 3 to 6. No two rows start
       // alike, so 24 exact rectangles must come down to 12 or fewer.
       for (int row = 0; row < kRows; ++row) r.Add((row * 3 / 2) * T, row * T, (2 + row % 3) * T, 1);
     },
     12},
    {"spots far apart stay apart",
     [](TileRegion& r) {
       // Joining two spots in a row would take in 29 unmarked tiles, two in a column 19; both are
       // more than the 16 spare.
       r.Add(0, 0, 1, 1);
       r.Add(30 * T, 0, 1, 1);
       r.Add(0, 20 * T, 1, 1);
       r.Add(30 * T, 20 * T, 1, 1);
     },
     4},
    {"a frame around a hole too big to take in",
     [](TileRegion& r) {
       // The hole is 18 by 18 tiles, 324 in all, far beyond what 16 spare tiles per join can pay
       // for.
       r.Add(0, 0, 20 * T, T);
       r.Add(0, 19 * T, 20 * T, T);
       r.Add(0, T, T, 18 * T);
       r.Add(19 * T, T, T, 18 * T);
     },
     4},
    {"scattered tiles",
     [](TileRegion& r) {
       // A fixed seed marks the same tiles in every run, and unsigned arithmetic wraps by rule, so
       // a failure can be repeated.
       unsigned seed = 58;
       for (int i = 0; i < 120; ++i) {
         seed = seed * 1103515245u + 12345u;
         r.Add(int(seed >> 8) % (kColumns * T), int(seed >> 20) % (kRows * T), 1, 1);
       }
     },
     120},
  };
  for (const Case& c : cases) {
    TileRegion region;
    region.Reset(kColumns * T, kRows * T);
    c.mark(region);
    const std::vector<Rect> exact = region.Rects(), joined = region.Rects(kSpare);
    const std::vector<int> marked = CoverCount(exact, kColumns, kRows), covered = CoverCount(joined, kColumns, kRows);
    int taken = 0;
    for (size_t i = 0; i < covered.size(); ++i) {
      EXPECT_LE(covered[i], 1) << c.name << ": rectangles overlap at tile " << i;
      EXPECT_GE(covered[i], marked[i]) << c.name << ": marked tile " << i << " left out";
      taken += covered[i] - marked[i];
    }
    EXPECT_LE(joined.size(), c.most) << c.name;
    EXPECT_LE(joined.size(), exact.size()) << c.name;
    // Each join lowers the number of rectangles by one and may take in 16 unmarked tiles: going
    // from 24 to 12 allows 192.
    EXPECT_LE(taken, kSpare * int(exact.size() - joined.size())) << c.name;
  }
  // Far apart, nothing is worth joining.
  TileRegion apart;
  apart.Reset(kColumns * T, kRows * T);
  apart.Add(0, 0, 1, 1);
  apart.Add(30 * T, 20 * T, 1, 1);
  EXPECT_EQ(apart.Rects(kSpare), apart.Rects());
}

TEST(TileRegionTest, AtMostSoManyRectanglesJoinTheCheapestFirstAndStillCoverEveryMarkedTileOnce)
{
  constexpr int T = TileRegion::kTile, kColumns = 40, kRows = 24;
  TileRegion scattered;
  scattered.Reset(kColumns * T, kRows * T);
  unsigned seed = 58;
  for (int i = 0; i < 120; ++i) {
    seed = seed * 1103515245u + 12345u;
    scattered.Add(int(seed >> 8) % (kColumns * T), int(seed >> 20) % (kRows * T), 1, 1);
  }
  const std::vector<int> marked = CoverCount(scattered.Rects(), kColumns, kRows);
  for (const size_t most : {size_t(1), size_t(2), size_t(4), size_t(7)}) {
    // The limit outranks the spare tiles: to reach one rectangle everything must join, whatever
    // that takes in, so unmarked tiles are not counted here.
    const std::vector<Rect> joined = scattered.Rects(16, most);
    EXPECT_LE(joined.size(), most);
    const std::vector<int> covered = CoverCount(joined, kColumns, kRows);
    for (size_t i = 0; i < covered.size(); ++i) {
      EXPECT_LE(covered[i], 1) << most << " at most: rectangles overlap at tile " << i;
      EXPECT_GE(covered[i], marked[i]) << most << " at most: marked tile " << i << " left out";
    }
  }
  // Four spots at a rectangle's corners, twice as wide as tall: two rectangles join each side's pair, the short way.
  TileRegion corners;
  corners.Reset(kColumns * T, kRows * T);
  for (const int x : {0, 30 * T})
    for (const int y : {0, 14 * T}) corners.Add(x, y, 1, 1);
  // With no spare tiles only the limit of 2 forces joins. A pair down a side takes in 13 unmarked
  // tiles, a pair along the top 29, so the cheapest joins are the two upright ones.
  EXPECT_EQ(corners.Rects(0, 2), (std::vector<Rect>{{0, 0, T, 15 * T}, {30 * T, 0, T, 15 * T}}));
  EXPECT_EQ(corners.Rects(0, 4).size(), 4u) << "no more joined than asked";
}

TEST(TileRegionTest, AnotherRegionAddsItsTilesOrAllWhenItsSizeDiffers)
{
  TileRegion a, b, other;
  a.Reset(64, 64);
  b.Reset(64, 64);
  // One pixel more in width is enough to differ. Nothing is marked in this region, yet adding it
  // marks all of the other.
  other.Reset(65, 64);
  a.Add(0, 0, 1, 1);
  b.Add(40, 40, 1, 1);
  a.Add(b);
  EXPECT_EQ(a.Rects(), (std::vector<Rect>{{0, 0, 32, 32}, {32, 32, 32, 32}}));
  a.Add(other);
  EXPECT_EQ(a.Rects(), (std::vector<Rect>{{0, 0, 64, 64}}));
  a.Reset(64, 64);
  EXPECT_TRUE(a.Empty());
}

}  // namespace
}  // namespace iplug::igraphics::test
