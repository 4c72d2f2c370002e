// The tiles a region marks and the rectangles that cover them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kit/graphics/TileRegion.h"

namespace iplug::igraphics::test {
namespace {

using Rect = TileRegion::Rect;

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

TEST(TileRegionTest, AnotherRegionAddsItsTilesOrAllWhenItsSizeDiffers)
{
  TileRegion a, b, other;
  a.Reset(64, 64);
  b.Reset(64, 64);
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
