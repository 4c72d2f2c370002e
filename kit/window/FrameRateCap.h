#pragma once
// Keeps an editor to its frame rate on a host timer that ticks faster than that. A host whose loop is busy (other
// editors' frames, its own redraw) fires a timer at most once per turn of the loop, and one whose interval is the
// frame period only at a turn that begins after it is due: an editor of 30 frames a second, on a 33 ms timer in a
// loop whose turns took 20 to 50 ms, got a tick every other turn and drew 20 a second. The host is asked for ticks
// of kTimerIntervalMs at most, and frames keep to the rate on average (RatePace). A frame that answers input is due
// at once, and counts.
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "kit/core/RatePace.h"

namespace iplug::window {

class FrameRateCap {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kTimerIntervalMs = 16;

  // No cap for fps of 0 or less.
  explicit FrameRateCap(int fps, std::function<Clock::time_point()> clock = Clock::now)
      : mPace(fps > 0 ? 1.0 / fps : 0.0), mClock(std::move(clock))
  {
  }

  // The host timer's interval for this frame rate.
  static int TimerIntervalMs(int fps)
  {
    return fps > 0 ? std::clamp(1000 / fps, 1, kTimerIntervalMs) : kTimerIntervalMs;
  }

  // Whether a frame is due at this tick; `answersInput` frames always are.
  bool Due(bool answersInput) const { return answersInput || mPace.Due(Now()); }
  // A frame starts now.
  void Started() { mPace.Ran(Now()); }

private:
  double Now() const { return std::chrono::duration<double>(mClock().time_since_epoch()).count(); }

  RatePace mPace;
  std::function<Clock::time_point()> mClock;
};

}  // namespace iplug::window
