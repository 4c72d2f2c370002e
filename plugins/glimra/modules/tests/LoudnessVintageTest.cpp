// The vintage loudness look's zones, numbers and the way it shares out its readout rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "GlimraParams.h"
#include "LoudnessMeter.h"
#include "VintageKit.h"

using namespace glimra_modules;

TEST(LoudnessVintage, ZonesAroundTheTarget)
{
  struct Case {
    double integrated;
    int zone;
  } cases[] = {{-14.0, kLedYellow}, {-14.1, kLedYellow}, {-15.0, kLedYellow}, {-15.5, kLedGreen},
               {-12.9, kLedRed},    {-13.0, kLedYellow}};
  for (const Case& c : cases) EXPECT_EQ(LoudnessZone(c.integrated, -14, 1), c.zone) << c.integrated;

  ViewState s;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  s.params[12] = 0;  // -14
  s.params[17] = 1;  // LU
  const LoudnessScale lu = LoudnessScaleOf(s);
  EXPECT_EQ(FormatLoudnessValueVintage(-15.2, lu), "-1.2");  // no plus sign in the vintage numbers
  EXPECT_EQ(FormatLoudnessValueVintage(-10, lu), "4.0");
  EXPECT_EQ(FormatLoudnessValueVintage(-70, lu), "-.-");
  EXPECT_EQ(FormatLoudnessValueVintage(NAN, lu), "-.-");
}

TEST(LoudnessVintage, CompactShrinksThenDropsTheBars)
{
  struct Case {
    ViewRect readout;
    bool compact;
    float D, B, L;
    bool stacked, wide;
  } cases[] = {
      // 106 px short: the digits give 10, the bars 16, the displays 6, still 74 short: no bars.
      {{0, 0, 200, 150}, true, 34, 10, 30, false, false},
      // Just enough room: nothing shrinks or grows.
      {{0, 0, 200, 256}, true, 34, 18, 30, true, false},
      // Far more room than the stack needs: upright bars side by side.
      {{0, 0, 300, 420}, true, 44, 18, 30, true, true},
      // Wide modules grow the bars first, then the displays and the digits.
      {{0, 0, 400, 400}, false, 70, 34.5f, 48, true, false},
  };
  for (const Case& c : cases) {
    const VintageLoudnessArrangement a = ArrangeVintageLoudness(c.readout, c.compact);
    EXPECT_FLOAT_EQ(a.D, c.D) << c.readout.h;
    EXPECT_FLOAT_EQ(a.B, c.B) << c.readout.h;
    EXPECT_FLOAT_EQ(a.L, c.L) << c.readout.h;
    EXPECT_EQ(a.stacked, c.stacked) << c.readout.h;
    EXPECT_EQ(a.wide, c.wide) << c.readout.h;
  }
}
