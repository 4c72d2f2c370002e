#pragma once
// Keeps an editor to its frame rate on a host timer that ticks faster than that. A host whose loop is busy (other
// editors' frames, its own redraw) fires a timer at most once per turn of the loop, and one whose interval is the
// frame period only at a turn that begins after it is due: an editor of 30 frames a second, on a 33 ms timer in a
// loop whose turns took 20 to 50 ms, got a tick every other turn and drew 20 a second. The host is asked for ticks
// of kTimerIntervalMs at most, and frames keep to the rate on average: a frame is due once the rate leaves room for
// it, and a tick that comes early after one that came late may catch up by one frame. A frame that answers input is
// due at once, and counts.
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace iplug::window {

class FrameRateCap {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kTimerIntervalMs = 16;

  // No cap for fps of 0 or less.
  explicit FrameRateCap(int fps, std::function<Clock::time_point()> clock = Clock::now)
      : mPeriod(fps > 0 ? std::chrono::nanoseconds(1000000000 / fps) : Clock::duration::zero()),
        mClock(std::move(clock))
  {
  }

  // The host timer's interval for this frame rate.
  static int TimerIntervalMs(int fps)
  {
    return fps > 0 ? std::clamp(1000 / fps, 1, kTimerIntervalMs) : kTimerIntervalMs;
  }

  // Whether a frame is due at this tick; `answersInput` frames always are.
  bool Due(bool answersInput) const { return answersInput || !mStarted || mClock() + mPeriod >= mNext; }
  // A frame starts now. Frames in any span of time T stay below T x fps + 2.
  void Started()
  {
    const Clock::time_point now = mClock();
    mNext = (mStarted ? std::max(mNext, now) : now) + mPeriod;
    mStarted = true;
  }

private:
  Clock::duration mPeriod;
  std::function<Clock::time_point()> mClock;
  bool mStarted = false;
  // When the rate has room for the next frame: one period after the last frame, or later where frames came early.
  Clock::time_point mNext{};
};

}  // namespace iplug::window
