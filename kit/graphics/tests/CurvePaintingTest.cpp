// The smoothing of plot points the curves are drawn and painted through.
#include <gtest/gtest.h>

#include <vector>

#include "kit/graphics/CurvePainting.h"

using namespace iplug::igraphics;

TEST(CurvePoints, SmoothingKeepsEndsAndShortCurves)
{
  const std::vector<float> ones(5, 1.0f);
  for (size_t n : {1u, 2u}) {
    CurvePoints p;
    for (size_t i = 0; i < n; ++i) p.push_back({float(i), 10.0f * float(i)});
    const CurvePoints q = SmoothCurvePoints(ones, p);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(q[i].y, p[i].y);
    }
  }
  // A spike: two passes of 1-2-1, each from the values of the pass before.
  const CurvePoints spike = SmoothCurvePoints(ones, {{0, 0}, {1, 0}, {2, 16}, {3, 0}, {4, 0}});
  const float expected[5] = {0, 4, 6, 4, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(spike[size_t(i)].y, expected[i]) << i;
    EXPECT_FLOAT_EQ(spike[size_t(i)].x, float(i));
  }
  // A weight of zero leaves its point alone.
  const CurvePoints held = SmoothCurvePoints({1, 1, 0, 1, 1}, {{0, 0}, {1, 0}, {2, 16}, {3, 0}, {4, 0}});
  EXPECT_FLOAT_EQ(held[2].y, 16);
}
