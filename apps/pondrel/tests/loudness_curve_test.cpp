/*
 * Checks how the loudness curve is sampled during a measurement and how it is then reduced for
 * display. CurveSampler is fed block lengths and asks a probe for momentary and short-term
 * loudness; FakeMeter supplies that probe with fixed answers, so no audio is needed. Low sample
 * rates such as 10 Hz let one frame stand for 100 ms. The reduce_curve tests feed plain vectors
 * and look at the 600-point limit, the bucket maxima and the floor of -60.
 */
#include "loudness_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace pondrel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A meter stand-in whose answers the test sets, counting how often it was asked.
struct FakeMeter {
  std::optional<double> momentaryValue = -20.0;
  std::optional<double> shortTermValue = -18.0;
  int shortTermQuestions = 0;

  // Both functions capture `this`, so the meter must outlive its probe and must not be moved. They
  // read the fields when asked, not when the probe is made.
  LoudnessProbe probe() {
    return {[this] { return momentaryValue; }, [this] {
              ++shortTermQuestions;
              return shortTermValue;
            }};
  }
};

TEST(PondrelCurveSampler, TakesAPointWhenAHundredMillisecondsHavePassed) {
  FakeMeter meter;
  const auto probe = meter.probe();
  CurveSampler sampler(48000);
  // The restart from 0 decides the second point. If the surplus of 960 frames were carried over,
  // four more blocks would make 5,568 and the point would come after block 9 instead of 10.
  for (int block = 1; block <= 10; ++block) {
    sampler.afterBlock(1152, probe);
    // 4 blocks are 4,608 frames, short of 4,800; the fifth makes 5,760 and the counter restarts from 0.
    EXPECT_EQ(sampler.points().size(), static_cast<std::size_t>(block / 5)) << "after block " << block;
  }
  EXPECT_EQ(sampler.totalFrames(), 11520u);
}

TEST(PondrelCurveSampler, FiftyNineSecondsOfSmallBlocksGive590Points) {
  FakeMeter meter;
  const auto probe = meter.probe();
  CurveSampler sampler(48000);
  // 480 frames are 10 ms, so ten blocks reach 4,800 exactly: 5,900 blocks give 590 points, which
  // is under 600 and passes through the reduction unchanged.
  for (int block = 0; block < 59 * 100; ++block) sampler.afterBlock(480, probe);
  EXPECT_EQ(sampler.points().size(), 590u);
  EXPECT_EQ(reduce_curve(sampler.points()).size(), 590u);
}

TEST(PondrelCurveSampler, ShowsMomentaryLoudnessForTheFirstThreeSeconds) {
  FakeMeter meter;
  const auto probe = meter.probe();
  CurveSampler sampler(10);  // one frame per 100 ms keeps the arithmetic plain
  for (int frame = 0; frame < 40; ++frame) sampler.afterBlock(1, probe);
  const auto& points = sampler.points();
  ASSERT_EQ(points.size(), 40u);
  EXPECT_EQ(points[28], -20.0f);  // 2.9 s: momentary
  EXPECT_EQ(points[29], -18.0f);  // 3.0 s: short-term
  // Short-term loudness is asked for once per point from index 29 to 39, which makes 11, and not
  // at all before 3 s have passed.
  EXPECT_EQ(meter.shortTermQuestions, 11);
  EXPECT_EQ(sampler.maxMomentary(), -20.0);
  EXPECT_EQ(sampler.maxShortTerm(), -18.0);
}

TEST(PondrelCurveSampler, SilenceErrorsAndNaNKeepTheFloorAndMaxima) {
  struct Case {
    const char* name;
    std::optional<double> answer;
    float expectedPoint;
  };
  const Case cases[] = {
      {"silence", -kInf, -60.0f},
      {"meter error", std::nullopt, -60.0f},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), -60.0f},
      {"below the floor", -75.5, -60.0f},
      {"rounded to float", -23.000000001, -23.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both windows give the same answer. With 35 frames the first point is a momentary one and the
    // last a short-term one, so the two checks below cover both paths.
    FakeMeter meter{c.answer, c.answer};
    const auto probe = meter.probe();
    CurveSampler sampler(10);
    for (int frame = 0; frame < 35; ++frame) sampler.afterBlock(1, probe);
    ASSERT_EQ(sampler.points().size(), 35u);
    EXPECT_EQ(sampler.points().front(), c.expectedPoint);
    EXPECT_EQ(sampler.points().back(), c.expectedPoint);
    const bool usable = c.answer && !std::isnan(*c.answer);
    // The floor applies to the points only: for -75.5 the curve shows -60 while the maximum stays
    // -75.5. The maximum also keeps the full double. Without a usable answer it stays at its
    // starting value of minus infinity.
    EXPECT_EQ(sampler.maxMomentary(), usable ? *c.answer : -kInf);
  }
}

TEST(PondrelCurveSampler, ShortTermMaximumStaysUnsetBeforeThreeSeconds) {
  FakeMeter meter;
  const auto probe = meter.probe();
  CurveSampler sampler(48000);
  // The block spans twenty intervals of 100 ms, yet the sampler can ask the meter only once it is
  // over. At 2 s the short-term window is not yet full.
  sampler.afterBlock(2 * 48000, probe);  // one long block gives exactly one point
  EXPECT_EQ(sampler.points().size(), 1u);
  EXPECT_EQ(sampler.maxShortTerm(), -kInf);
  EXPECT_EQ(meter.shortTermQuestions, 0);
}

TEST(PondrelReduceCurve, ShortCurvesStayUnchanged) {
  for (const std::size_t n : {0u, 1u, 2u, 599u, 600u}) {
    std::vector<float> points(n);
    // Rising values from -59 stay above the floor and differ from one another, so clamping,
    // merging or reordering would show.
    std::iota(points.begin(), points.end(), -59.0f);
    EXPECT_EQ(reduce_curve(points), points) << n << " points";
  }
}

TEST(PondrelReduceCurve, TenMinutesBecome600BucketMaxima) {
  std::vector<float> points(6000, -30.0f);
  // 6,000 points in 600 buckets are 10 each, so index 4321 falls into bucket 432. Its neighbours
  // must stay at -30.
  points[4321] = -5.0f;  // a short loud passage stays visible
  const auto reduced = reduce_curve(points);
  ASSERT_EQ(reduced.size(), 600u);
  EXPECT_EQ(reduced[432], -5.0f);
  EXPECT_EQ(reduced[431], -30.0f);
  EXPECT_EQ(reduced[433], -30.0f);
}

TEST(PondrelReduceCurve, With601PointsOneBucketCoversTwo) {
  std::vector<float> points(601);
  // The curve rises throughout, so the maximum of a bucket is its last point, and a value tells
  // which input index it came from.
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = -60.0f + 0.05f * static_cast<float>(i);
  const auto reduced = reduce_curve(points);
  ASSERT_EQ(reduced.size(), 600u);
  // Every output is the larger end of its bucket; exactly one bucket skips an input point.
  std::size_t skipped = 0;
  std::size_t next = 0;
  for (const float value : reduced) {
    // Turns a value back into its index: -59.9 gives 0.1 / 0.05 = 2. Rounding absorbs the float
    // error. If index 4 follows index 2, `next` is 3 and one point counts as skipped.
    const auto index = static_cast<std::size_t>(std::lround((value + 60.0f) / 0.05f));
    skipped += index - next;
    next = index + 1;
  }
  EXPECT_EQ(skipped, 1u);
  EXPECT_EQ(reduced.back(), points.back());
}

TEST(PondrelReduceCurve, IgnoresNaNAndNeverGoesBelowTheFloor) {
  std::vector<float> points(1200, -80.0f);
  // 1,200 points make buckets of two. The NaN comes first in bucket 0, where a maximum that
  // started from the first element would keep it; the -80 beside it is lifted to -60. Index 3
  // belongs to bucket 1.
  points[0] = std::numeric_limits<float>::quiet_NaN();
  points[3] = -12.0f;
  const auto reduced = reduce_curve(points);
  ASSERT_EQ(reduced.size(), 600u);
  EXPECT_EQ(reduced[0], -60.0f);
  EXPECT_EQ(reduced[1], -12.0f);
  EXPECT_EQ(reduced[599], -60.0f);
}

}  // namespace
}  // namespace pondrel
