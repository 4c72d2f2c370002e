// The float helpers of the vectorised picture and curve loops: the exponential's accuracy and range, and the
// clamps and comparisons done through the bits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "kit/graphics/VectorFloat.h"

using namespace vector_float;

TEST(VectorFloat, ExpFollowsTheLibraryAcrossItsRange)
{
  double worst = 0;
  for (double x = -87; x <= 87; x += 0.00731) {
    const double want = std::exp(double(float(x)));
    worst = std::max(worst, std::fabs(double(Exp(float(x))) - want) / want);
  }
  EXPECT_LT(worst, 6e-7);
  // The glow pictures rely on e^0 being exactly 1: an empty cell keeps its base colour byte for byte.
  EXPECT_EQ(Exp(0.0f), 1.0f);
  EXPECT_EQ(Exp(-0.0f), 1.0f);
  // Outside the range, and for what is not a number, a finite normal value instead of 0, infinity or garbage.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float x : {-1000.0f, 1000.0f, -std::numeric_limits<float>::infinity(), nan, -nan}) {
    const float v = Exp(x);
    EXPECT_TRUE(std::isnormal(v)) << x << " gives " << v;
  }
  EXPECT_NEAR(Exp(-1000.0f) / std::exp(-87.0), 1, 1e-6);
  // A corrupt level must not become a huge power: not a number is next to nothing, whatever its sign bit.
  EXPECT_EQ(Exp(nan), Exp(-87.0f));
  EXPECT_EQ(Exp(-nan), Exp(-87.0f));
}

TEST(VectorFloat, ClampsAndComparisonsThroughTheBits)
{
  struct Case {
    float x, nonNegative, clamped;  // clamped: magnitude limited to 87
  } cases[] = {{-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0.5f}, {-0.0f, 0, -0.0f}, {200, 200, 87}, {-200, 0, -87}, {87, 87, 87}};
  for (const Case& c : cases) {
    EXPECT_EQ(NonNegative(c.x), c.nonNegative) << c.x;
    EXPECT_FALSE(std::signbit(NonNegative(c.x))) << c.x;
    EXPECT_EQ(ClampMagnitude(c.x, 87), c.clamped) << c.x;
  }
  EXPECT_EQ(std::fabs(ClampMagnitude(std::numeric_limits<float>::quiet_NaN(), 87)), 87.0f);
  EXPECT_EQ(MaxNonNegative(0.25f, 0.5f), 0.5f);
  EXPECT_EQ(MaxNonNegative(3e-30f, 0.0f), 3e-30f);
  EXPECT_TRUE(LessNonNegative(0.0f, 1e-30f));
  EXPECT_FALSE(LessNonNegative(2.0f, 1.5f));
  EXPECT_EQ(FlushBelow(9e-21f, 1e-20f), 0.0f);
  EXPECT_EQ(FlushBelow(2e-20f, 1e-20f), 2e-20f);
}

TEST(VectorFloat, PixelWordsLieInMemoryAsRedGreenBlueAlpha)
{
  const uint32_t word = PixelWord(1, 2, 3, 255);
  uint8_t bytes[4];
  std::memcpy(bytes, &word, 4);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 255);
}
