// The vintage kit's arithmetic: wear noise, seven-segment cells and brightness, the afterglow cache, the LED bar
// and the look a module kind is drawn in.
#include <gtest/gtest.h>

#include <cmath>

#include "ColourSettings.h"
#include "ModuleDrawers.h"
#include "VintageKit.h"

using namespace glimra_modules;

TEST(WearNoise, HashIsTheDocumentedMix)
{
  // Exact values, so a changed constant or step in the mix fails here even if its output still
  // looks random.
  EXPECT_EQ(WearHash(1), 0xED345605u);
  EXPECT_EQ(WearHash(0), 0u);
  for (uint32_t v : {1u, 77u, 0xFFFFFFFFu}) {
    const double u = WearUnit(v);
    // The unit value must stay below 1 even for the largest input.
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

// A point takes no cell of its own but marks the digit before it: "12.5" fills three cells, with
// the point on the 2. Short text is padded with blanks on the left; text that is too long loses
// its leading characters, so "12345" in three cells shows 345.
TEST(SevenSegment, CellsAreRightAlignedAndKeepTheLastOnes)
{
  struct Case {
    const char* text;
    int cells;
    std::vector<SevenSegmentCell> want;
  } cases[] = {
      {"12.5", 3, {{'1', false}, {'2', true}, {'5', false}}},
      {"-3", 4, {{' ', false}, {' ', false}, {'-', false}, {'3', false}}},
      {"12345", 3, {{'3', false}, {'4', false}, {'5', false}}},
      {".5x", 2, {{' ', false}, {'5', false}}},  // a leading point has no cell; unknown bytes are dropped
      {"20.0", 3, {{'2', false}, {'0', true}, {'0', false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SevenSegmentCells(c.text, c.cells), c.want) << c.text;
  EXPECT_EQ(SevenSegmentPattern('8'), 0x7F);
  EXPECT_EQ(SevenSegmentPattern('-'), 0x40);
  EXPECT_EQ(SevenSegmentPattern(' '), 0x00);
}

TEST(SevenSegment, BrightnessDependsOnSeedCellAndSegmentAndWear)
{
  int weak[3] = {}, dead[3] = {}, total = 0;
  // The ends, 0.35 and 1.8, are the wear factors VintageDetailsFrom gives for its lowest and
  // highest setting.
  const float wears[3] = {0.35f, 1.0f, 1.8f};
  for (uint32_t seed = 0; seed < 400; ++seed)
    for (int cell = 0; cell < 4; ++cell)
      for (int seg = 0; seg < 8; ++seg) {
        ++total;
        for (int w = 0; w < 3; ++w) {
          const int step = SevenSegmentStep(seed, cell, seg, 12.0, wears[w]);
          ASSERT_GE(step, 1);
          ASSERT_LE(step, 8);
          // Steps run from 1 to 8; below 7 counts as visibly weak and 1 as dead.
          if (step < 7) ++weak[w];
          if (step == 1) ++dead[w];
          if (w == 2) {
            // Except for the rare flickering segments the same segment looks the same at any time.
            const int later = SevenSegmentStep(seed, cell, seg, 512.5, wears[w]);
            if (later != step) {
              // Repeats the kit's own draw for flickering, so the constants here have to match the
              // kit's. The threshold is 1 - 0.009 = 0.991: under one segment in a hundred may
              // change with time.
              EXPECT_GT(WearUnit((seed * 0x9E3779B1u) ^ ((0x4823032Du - uint32_t(seg) * 0x3D4D51C3u) ^
                                                                        (0xC1CF3FC3u + uint32_t(cell) * 0x85EBCA77u))),
                                         1.0 - 0.005 * 1.8);
            }
          }
        }
      }
  EXPECT_LT(weak[0], total / 50);  // LIGHT: almost every segment at step 7 or 8
  EXPECT_GT(weak[2], weak[1]);
  EXPECT_GT(weak[1], weak[0]);
  // Of the 12800 segments sampled, this allows about 85 to 238 dead ones.
  EXPECT_NEAR(double(dead[2]) / total, 0.0126, 0.006);
}

TEST(LedAfterglow, DecaysWithinAFrameGapAndRestartsAfterAPause)
{
  // Serves only as a cache key. No context exists at this address, so the cache must never
  // dereference it.
  NVGcontext* vg = reinterpret_cast<NVGcontext*>(0x1234);
  std::vector<float>& a = GetLedAfterglow(vg, 7, 4, 10.0);
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], 0.0f);
  a[1] = 1.0f;
  EXPECT_EQ(GetLedAfterglow(vg, 7, 4, 10.0)[1], 1.0f);  // same frame: unchanged
  // 0.07 s is the decay's time constant, so one such gap leaves exp(-1) = 0.37 of the light.
  EXPECT_NEAR(GetLedAfterglow(vg, 7, 4, 10.07)[1], std::exp(-1.0), 1e-5);
  EXPECT_EQ(GetLedAfterglow(vg, 8, 4, 10.07)[1], 0.0f);  // another key is another array
  GetLedAfterglow(vg, 7, 4, 10.07)[2] = 1.0f;
  // Decay alone would leave exp(-0.6 / 0.07), about 0.0002, so the exact zero proves a restart.
  EXPECT_EQ(GetLedAfterglow(vg, 7, 4, 10.67)[2], 0.0f);  // after 0.6 s it starts again
  GetLedAfterglow(vg, 7, 4, 10.67)[0] = 1.0f;
  const std::vector<float>& resized = GetLedAfterglow(vg, 7, 6, 10.68);
  // A new size clears the array: the 1.0 set 0.01 s earlier would otherwise still be about 0.87.
  EXPECT_EQ(resized, std::vector<float>(6, 0.0f));
  GetLedAfterglow(vg, 7, 6, 10.68)[0] = 1.0f;
  EXPECT_EQ(GetLedAfterglow(vg, 7, 6, 10.0)[0], 0.0f);  // a clock going back clears
}

// The value -1 to 1 maps to LED 10 + 10 * value, 0 to 20. Rounding acts on that sum, so 0.05 gives
// 10.5 and lights 11, while -0.05 gives 9.5 and lights 10. Invalid or NaN input gives -1, no LED.
TEST(LedBar, LitIndexRoundsHalfAwayAndClamps)
{
  struct Case {
    double value;
    bool valid;
    int lit;
  } cases[] = {{0.0, false, -1}, {-1.0, true, 0}, {1.0, true, 20}, {0.0, true, 10},
               {-5.0, true, 0},  {0.05, true, 11}, {-0.05, true, 10}, {-0.06, true, 9}, {NAN, true, -1}};
  for (const Case& c : cases) EXPECT_EQ(LedBarLitIndex(c.value, c.valid), c.lit) << c.value;
  EXPECT_EQ(LedStep(0.25), 2);
  EXPECT_EQ(LedStep(0.0), 1);
  EXPECT_EQ(LedStep(3.0), 8);
}

TEST(VintageDetails, SettingsMapToFactorsAndClamp)
{
  const VintageDetails heavy = VintageDetailsFrom(2, 2, 2, 2);
  EXPECT_FLOAT_EQ(heavy.wear, 1.8f);
  EXPECT_FLOAT_EQ(heavy.glow, 1.6f);
  EXPECT_FLOAT_EQ(heavy.lamp, 1.12f);
  EXPECT_EQ(heavy.flicker, 2);
  // Settings outside 0 to 2 are clamped: -4 gives the wear of 0, and 9 the flicker of 2.
  const VintageDetails low = VintageDetailsFrom(-4, 0, 0, 9);
  EXPECT_FLOAT_EQ(low.wear, 0.35f);
  EXPECT_FLOAT_EQ(low.glow, 0.5f);
  EXPECT_FLOAT_EQ(low.lamp, 0.84f);
  EXPECT_EQ(low.flicker, 2);
}

// Only look 1 is vintage. An override of 2 still beats a vintage default and gives the modern
// face; a negative one falls back to the default.
TEST(ModuleLook, OverrideByteWinsUnlessNegative)
{
  ColourSettings c;
  struct Case {
    int defaultLook;
    int8_t override;
    bool vintage;
  } cases[] = {{1, -1, true}, {0, -1, false}, {1, 2, false}, {0, 1, true}, {1, 0, false}, {7, -1, false}};
  for (const Case& k : cases) {
    c.skin = k.defaultLook;
    c.moduleSkin[4] = k.override;
    EXPECT_EQ(ModuleLookIsVintage(c, 4), k.vintage) << k.defaultLook << " " << int(k.override);
  }
}
