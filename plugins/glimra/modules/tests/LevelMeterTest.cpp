// The level module's scale, readout rules and the view-side hold and crest factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "LevelMeter.h"
#include "ModuleMeters.h"
#include "Snapshot.h"
#include "ViewLayout.h"

using namespace glimra_modules;

// Pins down the numbers the level drawers depend on, without opening a graphics context. The
// scale, colour and geometry tests call free functions with fixed inputs, so each expectation
// stands alone. The display tests instead feed one LevelDisplayData a run of Update calls, and
// there the order and length of the frames matter, because the held peak carries over from one
// call to the next.
TEST(LevelScale, PixelsAndLabelSteps)
{
  const ViewRect r{100, 50, 200, 100};
  EXPECT_FLOAT_EQ(LevelToPixel(-60, 0, r, true, -30), 200);
  EXPECT_FLOAT_EQ(LevelToPixel(-60, 0, r, true, -90), 100);  // clamped to the scale
  EXPECT_FLOAT_EQ(LevelToPixel(-60, 0, r, false, 0), 50);     // tall: 0 dB at the top
  EXPECT_FLOAT_EQ(LevelToPixel(-60, 0, r, false, -60), 150);
  // Range 60 over 200 px: 5 dB is 16.7 px, 10 dB 33 px, 20 dB 67 px.
  EXPECT_EQ(ChooseLevelScaleStep(60, 200, 20), 10);
  // 10 dB gives 33 px, less than the 38 px asked for, so the step moves up to 20.
  EXPECT_EQ(ChooseLevelScaleStep(60, 200, 38), 20);
  // Here even 20 dB covers just 13 px. The step stays at 20 instead of growing further or failing.
  EXPECT_EQ(ChooseLevelScaleStep(60, 40, 38), 20);
  EXPECT_EQ(ChooseLevelScaleStep(24, 400, 20), 5);
}

TEST(LevelScale, ReadoutsAndVintageLedCounts)
{
  // The dashes start just below -99: -99 itself still prints as a number, -99.01 does not. NaN and
  // minus infinity take the same path as a very low level.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{-3.04, "-3.0"}, {-99, "-99.0"}, {-99.01, "-.-"}, {-240, "-.-"},
               {std::numeric_limits<double>::quiet_NaN(), "-.-"}, {-std::numeric_limits<double>::infinity(), "-.-"}};
  for (const Case& c : cases) {
    char text[16];
    FormatLevelReadout(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  EXPECT_EQ(LevelLedCount(-240, -60, 9), 0);
  EXPECT_EQ(LevelLedCount(0, -60, 9), 9);
  EXPECT_EQ(LevelLedCount(-30, -60, 9), 5);  // 4.5 rounds up
  EXPECT_EQ(LevelLedCount(std::numeric_limits<double>::quiet_NaN(), -60, 9), 0);
}

TEST(LevelScale, CrestColourBlendsFromOverToCurve)
{
  // Pure blue, green and red make each channel of the result equal to one colour's share of the
  // blend.
  const LevelColours c{-60, nvgRGB(0, 0, 255), nvgRGB(0, 255, 0), nvgRGB(255, 0, 0)};
  EXPECT_EQ(CrestColour(8, c).r, 1.0f);
  // The blend passes through green: halfway from red at 8.5, halfway to blue at 9.5, fully blue by
  // 12.
  EXPECT_NEAR(CrestColour(8.5, c).g, 0.5f, 1e-5);
  EXPECT_NEAR(CrestColour(9.5, c).b, 0.5f, 1e-5);
  EXPECT_EQ(CrestColour(12, c).b, 1.0f);
  // NaN gives a neutral value with red at 88 of 255, not a mix of the three colours.
  EXPECT_NEAR(CrestColour(std::numeric_limits<double>::quiet_NaN(), c).r * 255, 88, 0.01);
}

TEST(LevelDisplay, PeakHoldWaitsThenFallsAndCrestNeedsSignal)
{
  LevelDisplayData d;
  spectrum::Snapshot s;
  // Frames of dt seconds, each with as much audio analysed.
  const auto frame = [&](double dt) {
    s.measuredSeconds += dt;
    d.Update(s, 1.0, dt);
  };
  s.peakL = -6;
  s.rmsL = -20;
  // A frame of zero length still takes over the peak, so the hold starts at -6.
  frame(0.0);
  EXPECT_EQ(d.peakHold[0], -6);
  s.peakL = -30;
  for (int i = 0; i < 10; ++i) frame(0.1);  // 1 s: still held
  EXPECT_EQ(d.peakHold[0], -6);
  // The eleventh 0.1 s frame is the first past the 1 s hold: -6 - 20 x 0.1 = -8.
  frame(0.1);
  EXPECT_NEAR(d.peakHold[0], -8, 1e-9);  // then 20 dB per second
  // Another 3 s at 20 dB per second would reach -68, so this shows the stop at -30.
  for (int i = 0; i < 30; ++i) frame(0.1);
  EXPECT_EQ(d.peakHold[0], -30);  // never below the live peak
  EXPECT_TRUE(std::isfinite(d.crest[0]));
  EXPECT_TRUE(std::isnan(d.crest[1])) << "a silent channel has no crest factor";
  d.Reset();
  EXPECT_TRUE(std::isinf(d.peakHold[0]));
  EXPECT_TRUE(std::isnan(d.crest[0]));
}

TEST(LevelDisplay, HoldTimeIsClamped)
{
  LevelDisplayData d;
  spectrum::Snapshot s;
  s.peakL = -6;
  d.Update(s, 0.0, 0.0);
  s.peakL = -40;
  // Five frames use up the 0.5 s and the sixth falls by 2 dB, from -6 to -8.
  for (int i = 0; i < 6; ++i) d.Update(s, 0.0, 0.1);  // 0 s hold acts as 0.5 s
  EXPECT_NEAR(d.peakHold[0], -8, 1e-9);
}

TEST(LevelScale, GeometryTheDrawersRelyOn)
{
  const LevelGeometry g = LevelModuleGeometry({0, 0, 400, 200}, false);
  EXPECT_TRUE(g.wide);
  const ViewRect want[2] = {{202, 12, 90, 22}, {28, 44, 102, 54}};
  const ViewRect got[2] = {g.button, g.bars[0]};
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
    EXPECT_FLOAT_EQ(got[i].w, want[i].w) << i;
    EXPECT_FLOAT_EQ(got[i].h, want[i].h) << i;
  }
  // The wide form starts at a width of 320, but width alone is not enough: 400 x 400 is refused.
  EXPECT_FALSE(LevelModuleGeometry({0, 0, 319, 200}, false).wide);
  EXPECT_TRUE(LevelModuleGeometry({0, 0, 320, 200}, false).wide);
  EXPECT_FALSE(LevelModuleGeometry({0, 0, 400, 400}, false).wide);
}
