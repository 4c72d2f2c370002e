#include "kit/window/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using iplug::window::FramePacer;
using namespace std::chrono_literals;

struct FakeTime {
  FramePacer::Clock::time_point now{};
  FramePacer Pacer()
  {
    return FramePacer([this] { return now; });
  }
};

// A host timer that fires every `tick` (or at once again when a frame outlasted it) for one second; with
// `inputEveryTick` each tick brings input the frame answers.
int FramesInASecond(std::chrono::milliseconds frameTakes, std::chrono::milliseconds tick, bool inputEveryTick = false)
{
  FakeTime time;
  FramePacer pacer = time.Pacer();
  int frames = 0;
  const auto end = time.now + 1s;
  while (time.now < end) {
    if (pacer.Due(inputEveryTick)) {
      pacer.Run([&] { time.now += frameTakes; });
      ++frames;
    }
    time.now += tick;
  }
  return frames;
}

TEST(FramePacer, FramesWithinTheIntervalRunOnEveryTickAndSlowOnesLeaveHalfTheThread)
{
  const struct {
    std::chrono::milliseconds frameTakes, tick;
    int frames;
  } cases[] = {
      {5ms, 33ms, 27},   // 38 ms per turn: every tick draws
      {0ms, 16ms, 63},   // a frame that costs nothing
      {3ms, 16ms, 53},   // 3 ms frames keep to a 60 Hz timer: their 12 ms pause ends before the next tick
      {4ms, 1ms, 50},    // cheap frames on a fast timer: four times their time apart, 20 ms a turn
      {8ms, 1ms, 25},    // four times as long only as far as 25 a second: 40 ms a turn
      {15ms, 1ms, 25},   // 40 ms a turn
      {50ms, 1ms, 10},   // a timer due again almost at once: a frame, then 50 ms of skipped ticks
      {100ms, 1ms, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FramesInASecond(c.frameTakes, c.tick), c.frames)
        << c.frameTakes.count() << " ms frames on " << c.tick.count() << " ms ticks";
  }
}

TEST(FramePacer, AFrameAnsweringInputIsDueAtOnceAfterASlowOne)
{
  EXPECT_EQ(FramesInASecond(50ms, 10ms, true), 17) << "every tick draws: 60 ms per turn";
  FakeTime time;
  FramePacer pacer = time.Pacer();
  pacer.Run([&] { time.now += 100ms; });
  EXPECT_FALSE(pacer.Due(false));
  EXPECT_TRUE(pacer.Due(true));
}

TEST(FramePacer, NoFrameIsDueWhileOneRuns)
{
  FakeTime time;
  FramePacer pacer = time.Pacer();
  bool dueInside = true;
  pacer.Run([&] { dueInside = pacer.Due(true) || !pacer.InFrame(); });
  EXPECT_FALSE(dueInside);
  EXPECT_FALSE(pacer.InFrame());
  EXPECT_TRUE(pacer.Due(false)) << "after a frame that took no time";
}

}  // namespace
