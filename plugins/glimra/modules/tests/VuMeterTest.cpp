// The VU meter's scale law, its Horizon colours and the vintage lamp's flicker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VintageVuParts.h"
#include "VuMeter.h"

using namespace glimra_modules;

// The position is 10^((vu - 3) / 20), so +3 VU is full scale and 0 VU gives 10^-0.15 = 0.708. It
// stops at 1.05, which +5 VU reaches. The angle is (position - 0.5) * 1.68, so 0.708 gives 0.349.
// NaN and minus infinity rest at the left end, -0.84.
TEST(VuScale, PositionsAndNeedleAngles)
{
  struct Case {
    double vu;
    float position, angle;
  } cases[] = {
      {0.0, 0.70795f, 0.34935f},  {3.0, 1.0f, 0.84f},   {5.0, 1.05f, 0.924f}, {-20.0, 0.070795f, -0.72107f},
      {std::numeric_limits<double>::quiet_NaN(), 0.0f, -0.84f},
      {-std::numeric_limits<double>::infinity(), 0.0f, -0.84f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(VuScalePosition(c.vu), c.position, 1e-5) << c.vu;
    EXPECT_NEAR(VuNeedleAngle(VuScalePosition(c.vu)), c.angle, 1e-4) << c.vu;
  }
}

// NaN takes the same blue as -20 VU, and from 2.2 VU up the colour is the caller's hot one.
TEST(VuScale, HorizonColourRamp)
{
  const NVGcolor hot = nvgRGB(255, 0, 0);
  struct Case {
    double vu;
    int r, g, b;
  } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 60, 110, 255},
               {-20, 60, 110, 255},
               {-1, 110, 205, 255},
               {0.5, 255, 168, 60},
               {2.2, 255, 0, 0},
               {10, 255, 0, 0}};
  for (const Case& c : cases) {
    const NVGcolor k = HorizonVuColour(c.vu, hot);
    EXPECT_NEAR(k.r * 255, c.r, 0.6) << c.vu;
    EXPECT_NEAR(k.g * 255, c.g, 0.6) << c.vu;
    EXPECT_NEAR(k.b * 255, c.b, 0.6) << c.vu;
  }
}

TEST(VuLamp, FlickerIsOffByDefaultAndShortBumpsOtherwise)
{
  int flickering = 0, samples = 0;
  for (double t = 0; t < 900; t += 0.005) {
    EXPECT_EQ(VintageLampFlicker(t, 0), 1.0f);
    const float f = VintageLampFlicker(t, 2);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 1.16f + 1e-5f);
    ++samples;
    if (f > 1.0f) ++flickering;
    // Asking again for the same time must give the same value, so the flicker depends on the time
    // and not on earlier calls.
    EXPECT_EQ(f, VintageLampFlicker(t, 2));
  }
  // Bumps of 45 ms, two to four in about 65 % of the 3.5 s periods.
  EXPECT_GT(flickering, 0);
  // Even four bumps fill only 180 ms of 3.5 s, and at 65 % of the periods that is about 3.3 % of
  // the time.
  EXPECT_LT(double(flickering) / samples, 0.05);
}
