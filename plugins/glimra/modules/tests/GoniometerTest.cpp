// The goniometer's mapping, balance text, correlation colours and the view-side blocks and zoom.
#include <gtest/gtest.h>

#include <cmath>

#include "Goniometer.h"
#include "Snapshot.h"

using namespace glimra_modules;

TEST(Goniometer, MonoStandsAndOppositeLies)
{
  const GoniometerGeometry g = GoniometerGeometryOf({0, 0, 400, 300}, false);
  EXPECT_FLOAT_EQ(g.square.w, g.square.h);
  EXPECT_FLOAT_EQ(g.r, g.square.w / 2 - 3);
  const GoniometerXY mono = GoniometerPoint(g, 1, 1, 1);
  EXPECT_FLOAT_EQ(mono.x, g.cx);
  EXPECT_FLOAT_EQ(mono.y, g.cy - g.r);  // full-scale mono reaches the top of the circle
  const GoniometerXY opposite = GoniometerPoint(g, 1, 0.5f, -0.5f);
  EXPECT_FLOAT_EQ(opposite.y, g.cy);
  EXPECT_LT(opposite.x, g.cx);
  const GoniometerXY left = GoniometerPoint(g, 2, 0.5f, 0);  // zoom 2 doubles the figure
  EXPECT_FLOAT_EQ(left.x - g.cx, -(g.r * 0.5f));
  EXPECT_FLOAT_EQ(left.y - g.cy, -(g.r * 0.5f));
}

TEST(Goniometer, BalanceText)
{
  struct Case {
    bool valid;
    double dB;
    const char* text;
  } cases[] = {{true, 0.2, "C"}, {true, -0.25, "C"}, {true, 3.4, "R3.4"}, {true, -12, "L9.9"}, {false, 5, "-.-"}};
  for (const Case& c : cases) {
    GoniometerData d;
    d.balanceValid = c.valid;
    d.balanceDb = c.dB;
    char text[16];
    FormatBalance(d, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.dB;
  }
}

TEST(Goniometer, CorrelationColourRamp)
{
  ColourSet set{};
  set[20] = {0, 200, 100};  // in phase
  set[21] = {100, 100, 100};  // wide
  set[22] = {250, 0, 0};    // out of phase
  struct Case {
    double c;
    Rgb want;
  } cases[] = {{1, {0, 200, 100}},  {0.5, {0, 200, 100}}, {0.25, {50, 150, 100}},
               {0, {100, 100, 100}}, {-0.15, {175, 50, 50}}, {-0.3, {250, 0, 0}}, {-1, {250, 0, 0}}};
  for (const Case& k : cases) EXPECT_EQ(CorrelationColour(set, k.c), k.want) << k.c;
}

TEST(Goniometer, BlocksKeepTheAfterglowAndZoomFollowsTheLevel)
{
  spectrum::Snapshot s;
  for (size_t i = 0; i < s.scopeL.size(); ++i) s.scopeL[i] = s.scopeR[i] = 0.5f * float(std::sin(0.05 * double(i)));
  s.rmsL = s.rmsR = -9;
  GoniometerData d;
  for (int frame = 0; frame < 8; ++frame) {
    s.measuredSeconds += 1.0 / 60;
    d.Update(s, 1, 2, 1.0 / 60);  // Medium afterglow, Medium speed
  }
  ASSERT_EQ(d.blocks.size(), 5u);
  EXPECT_EQ(d.blocks.back().size(), 2u * 800);  // 800 samples analysed at 48 kHz in a 60th of a second
  EXPECT_LT(d.zoom, 2.0f);  // a peak near 0.5 aims at 1.7
  EXPECT_GT(d.zoom, 1.6f);
  EXPECT_TRUE(d.balanceValid);
  EXPECT_NEAR(d.balance, 0, 1e-9);
  // No audio analysed since the last frame: no new block, the afterglow stays.
  d.Update(s, 1, 2, 1.0 / 60);
  EXPECT_FALSE(d.newBlock);
  EXPECT_EQ(d.blocks.size(), 5u);
  // 50 ms at 48 kHz: 2400 samples taken every second one.
  s.measuredSeconds += 0.05;
  d.Update(s, 1, 2, 0.05);
  EXPECT_TRUE(d.newBlock);
  EXPECT_EQ(d.blocks.back().size(), 2u * 1200);
  GoniometerData silent;
  spectrum::Snapshot quiet;
  quiet.measuredSeconds = 1.0 / 60;
  silent.Update(quiet, 0, 0, 1.0 / 60);
  EXPECT_EQ(silent.zoom, 16.0f);
  EXPECT_FALSE(silent.balanceValid);
  EXPECT_EQ(silent.blocks.front().size(), 2u * 800);
}

TEST(Goniometer, ZoomAndScopeGainFallAtOnceAndRiseSlowly)
{
  std::vector<std::vector<float>> frames = {{0.5f, -0.1f, 0.1f, 0.2f}};
  EXPECT_FLOAT_EQ(GoniometerAutoZoom({}), 16.0f);
  EXPECT_FLOAT_EQ(GoniometerAutoZoom(frames), 1.7f);  // the 98th percentile of two points is the larger
  EXPECT_FLOAT_EQ(GoniometerAutoZoom({{2.0f, 0.0f}}), 1.0f);
  std::vector<float> left(8192, 0.0f), right(8192, 0.0f);
  left[0] = 1.0f;  // older than the newest 4096 samples: not counted
  EXPECT_FLOAT_EQ(ScopeAutoGain(left, right), 16.0f);
  right[8000] = -0.1f;
  EXPECT_FLOAT_EQ(ScopeAutoGain(left, right), 8.0f);

  spectrum::Snapshot s;
  ScopeData scope;
  scope.Update(s, 0.1);  // silence: rises towards 16 by 1.2 dt per frame
  EXPECT_NEAR(scope.gain, 1 + 15 * 0.12f, 1e-5);
  for (float& v : s.scopeL) v = 0.4f;  // aims at 2: halfway at once
  const float before = scope.gain;
  scope.Update(s, 0.1);
  EXPECT_NEAR(scope.gain, before + (2 - before) / 2, 1e-5);
}
