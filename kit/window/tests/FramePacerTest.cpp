#include "kit/window/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using iplug::window::FramePacer;
using namespace std::chrono_literals;

struct FakeTime {
  FramePacer::Clock::time_point now{};
  FramePacer::Clock::duration threadUsed{};  // the CPU time of the pacer's thread
  FramePacer Pacer()
  {
    return FramePacer([this] { return now; }, [this] { return threadUsed; });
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

// An editor's own periodic timer for one second: the ticks stay on their grid, and one that falls inside a frame
// fires as the frame ends. Between the editor's frames the host and other editors keep the thread busy for
// `othersShare` of the time.
int FramesOnAPeriodicTimer(std::chrono::microseconds frameTakes, std::chrono::microseconds tick,
                           double othersShare = 0, bool holdAtFloor = false)
{
  FakeTime time;
  FramePacer pacer = time.Pacer();
  pacer.HoldCheapFramesAtTheFloor(holdAtFloor);
  int frames = 0;
  const auto end = time.now + 1s;
  for (auto next = time.now; next < end; next += tick) {
    if (next + tick <= time.now) continue;  // a timer fires once for the ticks a frame covered
    if (next > time.now) {
      time.threadUsed += std::chrono::duration_cast<FramePacer::Clock::duration>((next - time.now) * othersShare);
      time.now = next;
    }
    if (pacer.Due(false)) {
      pacer.Run([&] {
        time.now += frameTakes;
        time.threadUsed += frameTakes;
      });
      ++frames;
    }
  }
  return frames;
}

TEST(FramePacer, TheFloorIsTwentyFiveFramesASecondOnA60HzTimer)
{
  for (const std::chrono::microseconds tick : {16000us, 16667us}) {
    for (int ms = 7; ms <= 20; ++ms) {
      const int frames = FramesOnAPeriodicTimer(std::chrono::milliseconds(ms), tick);
      EXPECT_GE(frames, 25) << ms << " ms frames on " << tick.count() << " us ticks";
      EXPECT_LE(frames, 32) << "a frame waits as long as the floor allows: " << ms << " ms on " << tick.count();
    }
  }
  EXPECT_EQ(FramesOnAPeriodicTimer(10ms, 16667us), 26) << "the first at once, then every second or third tick";
  EXPECT_EQ(FramesOnAPeriodicTimer(3ms, 16667us), 60) << "cheap frames still draw at every tick";
  EXPECT_EQ(FramesOnAPeriodicTimer(30ms, 16667us), 15) << "slow frames still leave half the thread";
}

TEST(FramePacer, OnAThreadMoreThanTwoFifthsBusyCheapFramesComeAtTheFloor)
{
  const struct {
    std::chrono::microseconds frameTakes, tick;
    double othersShare;
    int frames;
  } cases[] = {
      {3ms, 16000us, 0.2, 63},    // a thread with time to spare (35 % busy): every tick
      {3ms, 16667us, 0.2, 60},
      {3ms, 16667us, 0.35, 26},   // 47 % busy: the floor, so the host keeps more than half of its thread
      {3ms, 16000us, 0.6, 26},    // ten editors on the host's thread: the first at once, then the floor
      {3ms, 16667us, 0.7, 26},
      {3ms, 16667us, 1.0, 26},
      {10ms, 16667us, 0.7, 26},
      {30ms, 16667us, 0.7, 15},   // slow frames have no floor: they still leave half the thread
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FramesOnAPeriodicTimer(c.frameTakes, c.tick, c.othersShare), c.frames)
        << c.frameTakes.count() << " us frames on " << c.tick.count() << " us ticks, others " << c.othersShare;
  }
}

TEST(FramePacer, HeldAtTheFloorCheapFramesComeAtItOnAQuietThread)
{
  for (const std::chrono::microseconds tick : {16000us, 16667us}) {
    for (const std::chrono::microseconds frameTakes : {1000us, 3000us, 6500us, 10000us}) {
      EXPECT_EQ(FramesOnAPeriodicTimer(frameTakes, tick, 0, true), 26)
          << frameTakes.count() << " us frames on " << tick.count() << " us ticks";
    }
  }
  EXPECT_EQ(FramesOnAPeriodicTimer(30ms, 16667us, 0, true), 15) << "slow frames still leave half the thread";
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
