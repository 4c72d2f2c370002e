// The loudness module's target rows, scale and value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GlimraParams.h"
#include "LoudnessMeter.h"

using namespace glimra_modules;

namespace {

// Checks how parameter values turn into a loudness target, a scale and printed texts. Each test
// starts from the parameter table's defaults, overwrites the slots it is about and passes the
// state on. A scale is derived anew with LoudnessScaleOf after a unit or range change.
ViewState Defaults()
{
  ViewState s;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  return s;
}

}  // namespace

TEST(LoudnessTarget, RowsRoundHalfAwayAndClamp)
{
  // The item is rounded, then clamped to the rows 0 to 5, so 9 lands on CUSTOM and -3 on STREAM.
  // The custom value counts for row 5 alone. Compact text drops the decimal: -18.5 shows as -18.
  struct Case {
    double item, custom;
    double target;
    const char* wide;
    const char* compact;
  } cases[] = {
      {2, -14, -23, "EBU  -23", "-23"},         {5, -18.5, -18.5, "CUSTOM  -18.5", "-18"},
      {0, -14, -14, "STREAM  -14", "-14"},      {1.5, -14, -23, "EBU  -23", "-23"},  // 1.5 rounds to 2
      {4.49, -14, -8, "CLUB  -8", "-8"},        {9, -30, -30, "CUSTOM  -30.0", "-30"},
      {-3, -14, -14, "STREAM  -14", "-14"},
  };
  for (const Case& c : cases) {
    ViewState s = Defaults();
    s.params[12] = c.item;
    s.params[13] = c.custom;
    EXPECT_EQ(TargetLoudness(s), c.target) << c.item;
    EXPECT_EQ(LoudnessTargetText(s, false), c.wide) << c.item;
    EXPECT_EQ(LoudnessTargetText(s, true), c.compact) << c.item;
  }
}

TEST(LoudnessTarget, ScaleAndTextsInBothUnits)
{
  ViewState s = Defaults();
  s.params[12] = 0;   // -14
  s.params[18] = 60;  // graph range
  s.params[17] = 1;   // LU
  const LoudnessScale lu = LoudnessScaleOf(s);
  // The top lies 10 above the target, -14 + 10 = -4, and the bottom one range lower, -4 - 60 =
  // -64.
  EXPECT_EQ(lu.hi, -4);
  EXPECT_EQ(lu.lo, -64);
  // In LU the text is relative to the target: -15.2 + 14 = -1.2.
  EXPECT_EQ(FormatLoudnessValue(-15.2, lu), "-1.2");
  EXPECT_EQ(FormatLoudnessValue(-70, lu), "-.-");
  EXPECT_EQ(FormatLoudnessValue(-std::numeric_limits<double>::infinity(), lu), "-.-");
  s.params[17] = 0;
  const LoudnessScale lufs = LoudnessScaleOf(s);
  EXPECT_EQ(FormatLoudnessValue(-15.2, lufs), "-15.2");
  // The bars do not move with the unit; the range is clamped to 12..72.
  EXPECT_EQ(LoudnessY(-34, lu, 0, 60), LoudnessY(-34, lufs, 0, 60));
  // -34 is 30 below the top of a 60 range, so it lands halfway down the 60 px.
  EXPECT_FLOAT_EQ(LoudnessY(-34, lufs, 0, 60), 30);
  s.params[18] = 100;
  EXPECT_EQ(LoudnessScaleOf(s).lo, -4 - 72);
}
