/*
 * Checks with tables of rates and delays how times become whole samples. The latency rounds down
 * and stops at 8192, while a single delay rounds to the nearest sample and is held between minus
 * the latency and 192000. For both, a rate that is zero or not a number counts as 48000.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DelayRange.h"

namespace kelvara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DelayRange, LatencyIsTenMillisecondsRoundedDown)
{
  struct Case {
    double rate;
    int latency;
  };
  // 22050.5 gives 220.505 and so 220, where rounding half up from 220.5 would give 221.
  for (const Case c : {Case{44100.0, 441}, Case{48000.0, 480}, Case{96000.0, 960}, Case{192000.0, 1920},
                       Case{22050.5, 220}, Case{1e9, 8192}, Case{0.0, 480}, Case{-44100.0, 480}, Case{kNaN, 480},
                       Case{kInf, 480}}) {
    EXPECT_EQ(LatencyForSampleRate(c.rate), c.latency) << c.rate;
  }
}

TEST(DelayRange, DelaysAreWholeSamplesFromMinusLatencyTo192000)
{
  struct Case {
    double delay, rate;
    int64_t samples;
  };
  // A delay that isn't finite becomes 0, so minus infinity does not end up at the lower limit.
  for (const Case c : {Case{0.0, 48000.0, 0}, Case{-8192.0, 48000.0, -480}, Case{-8192.0, 44100.0, -441},
                       Case{-300.0, 48000.0, -300}, Case{192000.0, 48000.0, 192000}, Case{1e12, 48000.0, 192000},
                       Case{2.5, 48000.0, 3}, Case{-2.5, 48000.0, -3}, Case{2.49, 48000.0, 2},
                       Case{kNaN, 48000.0, 0}, Case{-kInf, 48000.0, 0}, Case{-1000.0, 0.0, -480},
                       Case{-1000.0, kNaN, -480}}) {
    EXPECT_EQ(ClampDelay(c.delay, c.rate), c.samples) << c.delay << " at " << c.rate;
  }
}

TEST(DelayRange, TenMillisecondsRoundsHalfAwayFromZero)
{
  EXPECT_EQ(TenMilliseconds(44100.0), 441);
  EXPECT_EQ(TenMilliseconds(48000.0), 480);
  EXPECT_EQ(TenMilliseconds(22050.0), 221);  // 220.5
  EXPECT_EQ(TenMilliseconds(0.0), 0);        // the rate counts as 1
}

}  // namespace
}  // namespace kelvara
