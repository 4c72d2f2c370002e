#include "kit/window/FrameRateCap.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using iplug::window::FrameRateCap;
using namespace std::chrono_literals;

// Frames in a second of ticks that come `tick` apart, or alternately `tick - swing` and `tick + swing` apart, every
// one of which finds a change to show.
int FramesInASecond(int fps, std::chrono::microseconds tick, std::chrono::microseconds swing = 0us)
{
  FrameRateCap::Clock::time_point now = FrameRateCap::Clock::time_point{} + 7ms;
  FrameRateCap cap(fps, [&] { return now; });
  int frames = 0;
  for (int i = 0; now < FrameRateCap::Clock::time_point{} + 7ms + 1s; ++i) {
    if (cap.Due(false)) {
      cap.Started();
      ++frames;
    }
    now += tick + (i % 2 ? swing : -swing);
  }
  return frames;
}

TEST(FrameRateCap, KeepsTheEditorsRateOnAFasterTimer)
{
  const struct {
    int fps;
    std::chrono::microseconds tick, swing;
    int atLeast, atMost;
  } cases[] = {
      {30, 16ms, 0us, 30, 32},      // the timer the host is asked for
      {30, 16667us, 0us, 30, 32},
      {30, 1ms, 0us, 30, 32},
      {30, 32ms, 12ms, 30, 32},     // a busy host loop's turns, 20 and 44 ms: a frame at each
      {30, 40ms, 0us, 25, 25},      // slower than the rate: every tick
      {60, 16667us, 0us, 60, 62},
      {0, 16ms, 0us, 63, 63},       // no rate: every tick
  };
  for (const auto& c : cases) {
    const int frames = FramesInASecond(c.fps, c.tick, c.swing);
    EXPECT_GE(frames, c.atLeast) << c.fps << " fps on " << c.tick.count() << " us ticks";
    EXPECT_LE(frames, c.atMost) << c.fps << " fps on " << c.tick.count() << " us ticks";
  }
}

TEST(FrameRateCap, InputIsAnsweredAtOnceAndCounts)
{
  FrameRateCap::Clock::time_point now = FrameRateCap::Clock::time_point{} + 1s;
  FrameRateCap cap(30, [&] { return now; });
  ASSERT_TRUE(cap.Due(false));
  cap.Started();
  now += 1ms;
  ASSERT_TRUE(cap.Due(false));  // one frame's catching up
  cap.Started();
  now += 1ms;
  EXPECT_FALSE(cap.Due(false));
  EXPECT_TRUE(cap.Due(true));
  cap.Started();
  now += 34ms;
  EXPECT_FALSE(cap.Due(false)) << "the input's frame took the room";
  now += 34ms;
  EXPECT_TRUE(cap.Due(false));
}

TEST(FrameRateCap, TheHostTimerTicksAtLeastSixtyTimesASecond)
{
  EXPECT_EQ(FrameRateCap::TimerIntervalMs(30), 16);
  EXPECT_EQ(FrameRateCap::TimerIntervalMs(60), 16);
  EXPECT_EQ(FrameRateCap::TimerIntervalMs(100), 10);
  EXPECT_EQ(FrameRateCap::TimerIntervalMs(0), 16);
}

}  // namespace
