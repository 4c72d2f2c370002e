// The spectrum's colour scales, plot points, keyboard geometry, stereo axes and the box blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BoxBlur.h"
#include "PianoKeyboard.h"
#include "SpectrumCurves.h"
#include "StereoSpectrumScales.h"

using namespace glimra_modules;

namespace {

// Holds the spectrum's drawing helpers to worked values: level and frequency colours, curve
// points, piano keys, the stereo axes and the box blur. The tests are independent of each other;
// the colour ramps share Bytes, which rounds float channels to 8 bits so that colours can be
// compared exactly. The blur is also checked against a slow direct calculation, so its faster path
// can change as long as the means agree.
std::vector<uint8_t> Bytes(NVGcolor c)
{
  return {uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)), uint8_t(std::lround(c.b * 255)),
          uint8_t(std::lround(c.a * 255))};
}

}  // namespace

// Frequencies outside 20 Hz to 20 kHz take the colour of the nearer end, and NaN takes that of the
// low end.
TEST(VisibleLight, ColoursAlongTheScale)
{
  struct Case {
    double f;
    ByteRgb rgb;
  } cases[] = {{19, {232, 58, 64}},     {20, {232, 58, 64}},       {60, {255, 112, 62}},
               {1000, {105, 224, 117}}, {20000, {188, 108, 255}}, {96000, {188, 108, 255}},
               {NAN, {232, 58, 64}}};
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleLightColour(c.f), c.rgb) << c.f;
  }
}

TEST(LevelColours, RampsAroundTheBase)
{
  const NVGcolor base = nvgRGBA(62, 232, 242, 255);
  // Both styles leave the base colour untouched at -40 and -30 dB; they differ in how fast they
  // move away from it on either side.
  for (bool classic : {false, true}) {
    EXPECT_EQ(Bytes(SpectrumLevelColour(-40, base, classic)), Bytes(base));
    EXPECT_EQ(Bytes(SpectrumLevelColour(-30, base, classic)), Bytes(base));
  }
  // Half way between the dark colour and the base.
  EXPECT_EQ(Bytes(SpectrumLevelColour(-70, base, true)), (std::vector<uint8_t>{36, 123, 127, 255}));
  EXPECT_EQ(Bytes(SpectrumLevelColour(-90, base, false)), (std::vector<uint8_t>{36, 122, 128, 255}));
  EXPECT_EQ(Bytes(SpectrumLevelColour(-2, base, true)), (std::vector<uint8_t>{255, 62, 46, 255}));
  // The hot end is already reached at -2 dB, so a level above 0 dB must not run past it.
  EXPECT_EQ(Bytes(SpectrumLevelColour(3, base, true)), (std::vector<uint8_t>{255, 62, 46, 255}));
  EXPECT_EQ(Bytes(SpectrumLevelColour(-20, base, true)), (std::vector<uint8_t>{190, 255, 70, 255}));
  EXPECT_EQ(Bytes(SpectrumLevelColour(-10, base, false)), (std::vector<uint8_t>{255, 136, 44, 255}));
}

TEST(CurvePoints, LevelsMapOntoThePlotAndClamp)
{
  const float v[3] = {6, -200, -48};
  // The rectangle is x, y, width, height. Three values spread evenly over its width, at 10, 110
  // and 210; 6 dB lies on the top edge, and -200 is held at the bottom edge along with -48.
  const CurvePoints p = LevelsToCurvePoints(3, {10, 20, 200, 100}, -48, 6, v);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_FLOAT_EQ(p[0].x, 10);
  EXPECT_FLOAT_EQ(p[1].x, 110);
  EXPECT_FLOAT_EQ(p[2].x, 210);
  EXPECT_FLOAT_EQ(p[0].y, 20);
  EXPECT_FLOAT_EQ(p[1].y, 120);
  EXPECT_FLOAT_EQ(p[2].y, 120);
}

TEST(PianoKeys, RangeAndPlacement)
{
  // At A4 = 440 Hz, 20 Hz falls at note 15.49 and 20 kHz at 135.08, so the range reaches beyond
  // both.
  const KeyRange r = KeyboardRange(440);
  EXPECT_EQ(r.lo, 14);
  EXPECT_EQ(r.hi, 137);
  const float px = 100, pw = 600;
  const KeySpan a4 = WhiteKeySpan(69, 440, px, pw);
  EXPECT_NEAR((a4.left + a4.right) / 2, FrequencyX(440, px, pw), 1e-3);
  // A's edges lie under the middles of G# and A#.
  EXPECT_NEAR(a4.left, FrequencyX(NoteFrequency(68, 440), px, pw), 1e-4);
  EXPECT_NEAR(a4.right, FrequencyX(NoteFrequency(70, 440), px, pw), 1e-4);
  // E/F and B/C meet half a semitone from each key's centre.
  const double halfStep = std::pow(2.0, 1.0 / 24.0);
  EXPECT_NEAR(WhiteKeySpan(64, 440, px, pw).right, FrequencyX(NoteFrequency(64, 440) * halfStep, px, pw), 1e-4);
  // Neighbouring white keys with no black key between them must share one edge, leaving neither
  // gap nor overlap.
  EXPECT_NEAR(WhiteKeySpan(65, 440, px, pw).left, WhiteKeySpan(64, 440, px, pw).right, 1e-3);
  EXPECT_NEAR(WhiteKeySpan(72, 440, px, pw).left, WhiteKeySpan(71, 440, px, pw).right, 1e-3);
  // Another tuning moves every key by the same distance.
  const float shift = FrequencyX(480, px, pw) - FrequencyX(440, px, pw);
  // This holds because the frequency axis is logarithmic: a tuning ratio of 480 / 440 becomes one
  // fixed offset in pixels.
  for (int m : {21, 60, 108}) {
    EXPECT_NEAR(WhiteKeySpan(m, 480, px, pw).left - WhiteKeySpan(m, 440, px, pw).left, shift, 1e-3);
  }
  EXPECT_TRUE(IsBlackKey(61));
  EXPECT_FALSE(IsBlackKey(60));
  // Notes below 0 must wrap into the octave: -2 counts as 10 (A#) and -1 as 11 (B), whereas C++'s
  // % alone would leave them negative.
  EXPECT_TRUE(IsBlackKey(-2));
  EXPECT_FALSE(IsBlackKey(-1));
}

TEST(PianoKeys, NoteNames)
{
  EXPECT_EQ(FormatNoteName(69), "A4");
  EXPECT_EQ(FormatNoteName(60), "C4");
  EXPECT_EQ(FormatNoteName(61), "C#4");
  // 14 is one octave plus 2, and octaves count from -1, hence D0.
  EXPECT_EQ(FormatNoteName(14), "D0");
  EXPECT_EQ(std::lround(NoteValue(440, 440)), 69);
  // The tuning is held between 400 and 480 Hz, and NaN falls back to 440.
  EXPECT_EQ(TuningA4(300), 400);
  EXPECT_EQ(TuningA4(500), 480);
  EXPECT_EQ(TuningA4(NAN), 440);
}

TEST(StereoAxes, FrequencyAxisAndBalanceWarp)
{
  const PiecewiseRamp& axis = StereoFrequencyAxis();
  ASSERT_EQ(axis.count, 4);
  struct Case {
    double t, f;
  } knots[] = {{0, 20}, {0.4, 100}, {0.75, 1000}, {1, 10000}, {0.2, 44.72}};
  // Between knots the axis is logarithmic: position 0.2, half way from 20 to 100 Hz, gives sqrt(20
  // * 100) = 44.72. Each pair is checked in both directions, so the two functions stay inverses.
  for (const Case& c : knots) {
    EXPECT_NEAR(axis.ValueAt(c.t), c.f, c.f * 1e-4) << c.t;
    EXPECT_NEAR(axis.PositionOf(c.f), c.t, 1e-4) << c.f;
  }
  // The warp widens the middle of the axis while keeping 0 and both ends fixed; input beyond -1
  // and 1 is clamped.
  EXPECT_NEAR(StereoWarp(0.5), 0.68777, 1e-5);
  EXPECT_DOUBLE_EQ(StereoWarp(-1), -1);
  EXPECT_DOUBLE_EQ(StereoWarp(3), 1);
  EXPECT_DOUBLE_EQ(StereoWarp(-3), -1);
  EXPECT_DOUBLE_EQ(StereoWarp(0), 0);
  // -6 dB is an amplitude ratio of 0.501, and (0.501 - 1) / (0.501 + 1) gives -0.3323.
  EXPECT_NEAR(StereoPositionOfBalance(-6), -0.3323, 1e-4);
  EXPECT_NEAR(StereoWarp(StereoPositionOfBalance(-6)), -0.552, 1e-3);
}

TEST(BoxBlur, RunningMeansWithEdgeCells)
{
  std::vector<float> impulse = {0, 0, 3, 0, 0};
  // The arguments after the data are width, height, horizontal radius and vertical radius; radius
  // 1 averages three cells.
  BoxBlur(impulse.data(), 5, 1, 1, 0);
  EXPECT_EQ(impulse, (std::vector<float>{0, 1, 1, 1, 0}));
  // Beyond the ends the end cell counts again.
  std::vector<float> edge = {3, 0, 0};
  // The first cell sees itself twice: (3 + 3 + 0) / 3 = 2.
  BoxBlur(edge.data(), 3, 1, 1, 0);
  EXPECT_EQ(edge, (std::vector<float>{2, 1, 0}));
  // Columns blur down, a constant stays constant at any radius.
  std::vector<float> column = {0, 3, 0};
  BoxBlur(column.data(), 1, 3, 0, 1);
  EXPECT_EQ(column, (std::vector<float>{1, 1, 1}));
  std::vector<float> flat(12 * 7, 0.5f);
  // Both radii exceed the picture's size, so the windows are made up largely of repeated edge
  // cells.
  BoxBlur(flat.data(), 12, 7, 40, 9);
  for (float v : flat) {
    EXPECT_NEAR(v, 0.5f, 1e-6);
  }
  // A null buffer must return without being touched, even with a size given; getting past this
  // call is the whole check.
  BoxBlur(nullptr, 3, 3, 1, 1);
}

TEST(BoxBlur, MatchesTheWindowMeansInPlaceOrIntoAnotherBuffer)
{
  // Window means over clamped cells, worked out directly: rows first, then columns.
  auto reference = [](const std::vector<float>& in, int w, int h, int rx, int ry) {
    // Clamping the coordinates repeats the edge cells, the same rule the blur follows at its
    // borders.
    auto at = [&](const std::vector<double>& b, int x, int y) {
      return b[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
    };
    std::vector<double> a(in.begin(), in.end()), rows(a.size()), out(a.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int k = -rx; k <= rx; ++k) sum += at(a, x + k, y);
        rows[size_t(y * w + x)] = sum / (2 * rx + 1);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int k = -ry; k <= ry; ++k) sum += at(rows, x, y + k);
        out[size_t(y * w + x)] = sum / (2 * ry + 1);
      }
    return out;
  };
  struct Case {
    int w, h, rx, ry;
  };
  // Small heights against large radii: fewer rows than the window keeps.
  const Case cases[] = {{9, 13, 2, 3}, {17, 5, 4, 7}, {6, 1, 1, 2}, {1, 8, 0, 3}, {5, 4, 9, 1}, {12, 30, 0, 0}};
  uint32_t seed = 7;
  for (const Case& c : cases) {
    std::vector<float> source(size_t(c.w * c.h));
    // The unsigned seed wraps by definition, so the data repeat on each run. The shift leaves 24
    // bits, which a float holds exactly, giving values from 0 up to but not including 1.
    for (float& v : source) v = float((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f;
    const std::vector<float> original = source;
    const std::vector<double> want = reference(source, c.w, c.h, c.rx, c.ry);
    // The target starts at -1, a value no mean of these inputs can have, so a cell left unwritten
    // shows up.
    std::vector<float> target(source.size(), -1.0f), inPlace = source;
    BoxBlur(source.data(), target.data(), c.w, c.h, c.rx, c.ry);
    BoxBlur(inPlace.data(), c.w, c.h, c.rx, c.ry);
    EXPECT_EQ(source, original);
    // Equality is exact here: both overloads must round alike, while the reference in double is
    // allowed a small tolerance.
    EXPECT_EQ(target, inPlace);
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_NEAR(target[i], want[i], 1e-5) << c.w << " x " << c.h << " r " << c.rx << ", " << c.ry << " cell " << i;
    }
  }
}

TEST(BoxBlur, EmptyRowsStayEmptyBesideLitOnes)
{
  // Only row 5 holds anything: the column pass spreads it to rows 4 to 6, the row pass over five cells; row groups
  // that are partly or wholly empty take their own way through the blur and must agree.
  constexpr int kW = 9, kH = 10;
  std::vector<float> cells(kW * kH, 0.0f);
  cells[5 * kW + 4] = 9;
  BoxBlur(cells.data(), kW, kH, 2, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The 9 spreads over 5 x 3 cells, 9 / 15 = 0.6 each.
      const bool lit = y >= 4 && y <= 6 && x >= 2 && x <= 6;
      if (lit) {
        ASSERT_NEAR(cells[size_t(y * kW + x)], 0.6f, 1e-6) << x << ", " << y;
      } else {
        // Exactly zero, not merely close: a running sum must leave no residue once the lit cell
        // has left its window.
        ASSERT_EQ(cells[size_t(y * kW + x)], 0.0f) << x << ", " << y;
      }
    }
}
