// The editor's frame on the real plug-in, rendered offscreen: hit regions, overlays and the mouse handlers.
#include "EditorFixture.h"

namespace kelvara::ui {
namespace {

using duovex_test::EditorFixture;

TEST_F(EditorFixture, HitRegionsLastDrawnFirstHalfOpenAndZeroNeverHit)
{
  if (!Open()) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  v.hitRegions.clear();
  std::vector<int> hits;
  v.AddHitRegion(ig::IRECT(), [&](float, float, const ig::IMouseMod&) { hits.push_back(0); });
  v.AddHitRegion(ig::IRECT(10, 10, 50, 50), [&](float, float, const ig::IMouseMod&) { hits.push_back(1); });
  v.AddHitRegion(ig::IRECT(30, 30, 70, 70), [&](float, float, const ig::IMouseMod&) { hits.push_back(2); });
  BindAction(v, ig::IRECT(100, 100, 120, 120), [&] { hits.push_back(3); });
  struct Case {
    float x, y;
    bool right;
    int hit;  // -1: none
  };
  const Case cases[] = {
      {0, 0, false, -1},    {20, 20, false, 1},  {40, 40, false, 2},  {69.9f, 69.9f, false, 2},
      {70, 40, false, -1},  {40, 70, false, -1}, {50, 20, false, -1}, {110, 110, false, 3},
      {110, 110, true, -1}, {120, 110, false, -1},
  };
  for (const Case& c : cases) {
    hits.clear();
    v.OnMouseDown(c.x, c.y, ig::IMouseMod(!c.right, c.right));
    if (c.hit < 0)
      EXPECT_TRUE(hits.empty()) << c.x << "," << c.y;
    else
      EXPECT_EQ(hits, std::vector<int>{c.hit}) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace kelvara::ui
